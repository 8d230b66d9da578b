// The write statements of a run sent to the server together. Each statement of a fixed list is queued with the
// values its parameters hold, in the order it is to run; envoyer() has an EXECUTE BLOCK prepared once per
// attachment run them in that order, each as its own text says with those values, one round trip for many
// statements instead of one each. What one block runs lands whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Connexion.h"
#include "Executeur.h"
#include "Requete.h"

class ProgrammeEcritures {
public:
    explicit ProgrammeEcritures(Connexion& connexion);
    ProgrammeEcritures(const ProgrammeEcritures&) = delete;
    ProgrammeEcritures& operator=(const ProgrammeEcritures&) = delete;

    // A statement of the list, before the first preparation.
    void inscrire(Executeur& executeur);
    // Prepares the list's statements and the block that runs them, once per attachment.
    void preparer();

    // Queues an execution of a statement of the list with the values its parameters hold now, told to the
    // connection's observer as it would be executed; with compter, the rows its statements touch are counted,
    // the count's number in the order of those asked for returned.
    std::size_t ajouter(const Executeur& executeur, bool compter = false);
    bool vide() const { return entrees_.empty(); }
    // What one block carries at most: past it, envoyer() runs several blocks, which do not land together.
    static constexpr std::size_t kTailleBloc = 30000;
    std::size_t taille() const { return taille_; }
    // A place in the queue, and the queue cut back to it (what a product queued, dropped).
    std::size_t marque() const { return entrees_.size(); }
    void revenirA(std::size_t marque);
    // Runs what is queued, each block whole; the rows counted, by number. The queue is emptied, also when a block
    // fails: what it ran is undone by the server, the blocks before it stay.
    std::vector<std::int64_t> envoyer();
    // Forgets what is queued.
    void vider();

private:
    struct Entree {
        std::string octets;
        bool compte;
    };
    std::string texteBloc() const;

    Connexion& connexion_;
    std::vector<Executeur*> liste_;
    Requete bloc_;
    std::vector<Entree> entrees_;
    std::size_t taille_ = 0;
    std::size_t comptes_ = 0;  // counts asked for since the last envoyer()
};
