// A record of the statements a run executes, with their values, and of its commits, for replaying them
// elsewhere (the benchmarks compare a run with the same statements executed back to back).
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Observateur.h"
#include "Parametres.h"

// Watches a connection and writes one line per execution or transaction step, the statements' texts once
// each with the plan the engine chose when it prepared them ("P number plan"), and at the end the pages the
// attachment read and wrote ("I reads writes").
class EnregistreurFichier final : public Observateur {
public:
    explicit EnregistreurFichier(const std::string& chemin);
    void preparation(const std::string& sql, const std::string& plan) override;
    void execution(const std::string& sql, const Parametres& parametres) override;
    void transaction(Etape etape) override;
    void fin(long lectures, long ecritures) override;

private:
    // The statement's number, its text written the first time.
    int numero(const std::string& sql);

    std::ofstream fichier_;
    std::map<std::string, int> numeros_;
};

// One line of a record: a statement's execution, or a step of a transaction.
struct EvenementEnregistre {
    bool estExecution = true;
    int instruction = 0;  // index in the texts
    Parametres parametres;
    Observateur::Etape etape = Observateur::Etape::Debut;
};

// Reads a record back one line at a time, so that replaying it holds one execution in memory.
class LecteurEnregistrement {
public:
    explicit LecteurEnregistrement(const std::string& chemin);
    // The next execution or transaction step; false at the end of the record.
    bool lire(EvenementEnregistre& evenement);
    // The statements' texts met so far, by index.
    const std::vector<std::string>& textes() const { return textes_; }

private:
    std::ifstream fichier_;
    std::vector<std::string> textes_;
};
