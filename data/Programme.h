// The write statements of a run sent to the server together. Each statement of a fixed list is queued with the
// values its parameters hold, in the order it is to run; envoyer() has an EXECUTE BLOCK prepared once per
// attachment run them in that order, each as its own text says with those values, one round trip for many
// statements instead of one each. What one block runs lands whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// Selects sent to the server together, the reading counterpart of ProgrammeEcritures: each statement of a fixed
// list ("select c1, ..., cn from ... where ...", its columns numbers) is queued with values for its parameters;
// lire() has an EXECUTE BLOCK prepared once per attachment run them in that order and gives back every row each
// returned, tagged with its place in the queue, its columns as doubles (a scaled column's value comes back as
// the double nearest to it, which written back to the column gives the same value).
class ProgrammeLectures {
public:
    static constexpr std::size_t kColonnesAuPlus = 8;
    explicit ProgrammeLectures(Connexion& connexion);
    ProgrammeLectures(const ProgrammeLectures&) = delete;
    ProgrammeLectures& operator=(const ProgrammeLectures&) = delete;

    // A statement of the list, before the first preparation; its number in the list. avecCleLigne: its last
    // column, after those numbered, is the row's RDB$DB_KEY, which tells apart rows sharing one key.
    std::size_t inscrire(std::string sql, std::size_t colonnes, bool avecCleLigne = false);
    void preparer();

    // Queues the statement with those values for its parameters (by name; a name not given is NULL).
    void ajouter(std::size_t instruction, const Parametres& valeurs);
    bool vide() const { return entrees_.empty(); }
    struct Ligne {
        std::size_t lecture;  // its place in the queue
        std::vector<std::optional<double>> valeurs;
        std::string cleLigne;  // the row's RDB$DB_KEY bytes, for a statement that reads it
    };
    // Runs what is queued, by blocks, and empties the queue.
    std::vector<Ligne> lire();

private:
    struct Inscrite {
        std::unique_ptr<Requete> requete;
        std::size_t colonnes;
        bool avecCleLigne;
    };
    std::string texteBloc() const;

    Connexion& connexion_;
    std::vector<Inscrite> liste_;
    Requete bloc_;
    std::vector<std::string> entrees_;
};
