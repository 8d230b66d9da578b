// Who keeps the values a run overwrites, so that the run can be taken back: told of each write queued, before
// the queued writes are sent, and around each commit of an explicit transaction. Nobody by default.
#pragma once

#include <string>

class Executeur;

class TemoinEcritures {
public:
    virtual ~TemoinEcritures() = default;
    // The writes from now on belong to that unit of work (a product), which is taken back whole or not at all.
    virtual void unite(const std::string& nom) = 0;
    // Around statements run at once that change many rows of many units (the prices of every product).
    virtual void avantMiseAJourEnsemble() = 0;
    virtual void apresMiseAJourEnsemble() = 0;
    // A write queued with the values its parameters hold now (ProgrammeEcritures::ajouter).
    virtual void ecritureAjoutee(const Executeur& executeur) = 0;
    // The queued writes are about to be sent: nothing of them has reached the server yet.
    virtual void avantEnvoi() = 0;
    // The explicit transaction is about to commit; then it has committed.
    virtual void avantValidation() = 0;
    virtual void apresValidation() = 0;
};
