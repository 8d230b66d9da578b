// The movement journal of one product in one store: every validated stock line, in replay order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Suivi.h"

class Requete;

// The piece codes of the journal.
inline constexpr std::string_view kTransfertRecu = "00BT";
inline constexpr std::string_view kBonEntree = "10BE";
inline constexpr std::string_view kProduction = "20PR";
inline constexpr std::string_view kRetourClient = "30RE";
inline constexpr std::string_view kRetourComposant = "31RE";
inline constexpr std::string_view kLivraison = "40BL";
inline constexpr std::string_view kLivraisonComposant = "41BL";
inline constexpr std::string_view kConsommation = "50CO";
inline constexpr std::string_view kBonSortie = "60BS";
inline constexpr std::string_view kTransfertEnvoye = "70BT";

// A kind of movement the journal reads: its piece code, what the operator calls it, whether it comes in (sorted
// as text, a day's incoming codes come before its outgoing ones), whether its date is checked against the day of
// the run (an entry or a transfer), and its branch of the journal's statement and of the statement of what the
// journal leaves out. Adding a kind is adding one to the table, and its steps to the replay's.
struct GenreMouvement {
    std::string_view code;
    std::string_view libelle;
    bool entrant;
    bool dateControlee;
    const char* brancheJournal;
    const char* brancheHorsJournal;
};
// The ten, in the order of the journal statement's branches.
std::span<const GenreMouvement> genresMouvement();
// The kind of a piece code; none for a code that is not one.
const GenreMouvement* genreMouvement(std::string_view piece);

// The incoming kinds: a day's come before its outgoing ones.
inline bool estEntrant(std::string_view piece) {
    const GenreMouvement* genre = genreMouvement(piece);
    return genre && genre->entrant;
}

// The statement of the journal query PROD; parameters :mag and :prod, both text.
const std::string& sqlJournal();
// What the journal leaves out in a store (parameter :mag, text), every product at once, by product: the lines
// it would replay but for their documents not being validated, read as it reads its rows, with the document's
// VALIDE; and the products whose stock is not managed (only C_PRODUIT and GERE).
const std::string& sqlHorsJournal();

// One row of the journal.
struct LigneMouvement {
    std::string PIECE;
    double QTE = 0;
    double PUHT = 0;
    std::string DATE_BON;  // YYYY-MM-DD
    std::string C_PRODUIT;
    std::int32_t NUMBON = 0;
    std::int32_t ORDRE = 0;
    std::int32_t ORDRE2 = 0;
};

// Which of a row's values the database held as NULL: they read as 0.
struct NulsMouvement {
    bool QTE = false;
    bool PUHT = false;
};

// A row as the journal gave it, with its values read as NULL.
struct MouvementLu {
    LigneMouvement ligne;
    NulsMouvement nuls;
};

// Reads the current row of an open journal query, or of a query with the same columns; the field positions are
// looked up once.
class LecteurJournal {
public:
    explicit LecteurJournal(const Requete& prod);
    void lire(LigneMouvement& ligne) const;
    NulsMouvement nuls() const;

private:
    const Requete& prod_;
    int piece_, qte_, puht_, date_, produit_, numbon_, ordre_, ordre2_;
};

// While a whole company's run follows them: the journals its store runs replayed, each as the journal would
// read it after that run, so that a product run again in a later round replays its rows without the journal's
// statement, which costs most of a product's run. A row's price is what the run wrote into its line, or for a
// transfer received, what the sending store's run wrote (told by the company run after each store's run);
// nothing else in a store's journal changes during a company run, nobody else writing validated documents'
// lines. Forgotten with any work undone, and not kept past a bound, so that memory stays flat: a journal not
// kept is read again.
class JournauxGardes {
public:
    static constexpr std::size_t kLignesAuPlus = 500000;
    void suivre() { journaux_.emplace(); }
    void arreter() {
        journaux_.reset();
        lignes_ = 0;
    }
    bool suivis() const { return journaux_.has_value(); }
    void oublier() {
        if (journaux_) journaux_->clear();
        lignes_ = 0;
    }
    void oublier(const std::string& magasin, const std::string& produit);
    // The journal kept for the product in the store, in replay order; false when none is.
    bool lire(const std::string& magasin, const std::string& produit, std::vector<MouvementLu>& lignes) const;
    // Keeps the journal as the product's next run would read it; not one with rows of one day and kind whose
    // order (the engine's) may matter, rows of several product codes, or a kind or a date it cannot hold.
    void garder(const std::string& magasin, const std::string& produit, const std::vector<MouvementLu>& lignes);
    // The price the sending store's run wrote into a transfer's lines of the product: its received rows take it.
    void prixTransfertRecu(const std::string& magasin, const std::string& produit, std::int32_t numbon,
                           double prix);

private:
    // A row in 40 bytes: a store's journals at a hundred thousand rows hold 4 MB.
    struct Ligne {
        double qte, puht;
        std::int32_t numbon, ordre, ordre2;
        std::int32_t date;   // YYYYMMDD
        std::uint8_t piece;  // its place in the kinds' table
        bool qteNulle, puhtNul;
    };
    struct Journal {
        std::string produit;  // the rows' C_PRODUIT
        std::vector<Ligne> lignes;
    };
    std::optional<std::map<std::pair<std::string, std::string>, Journal>> journaux_;
    std::size_t lignes_ = 0;
};

// The journals kept for as long as it lives: a group of stores' work in a company run.
using SuiviJournaux = Suivi<JournauxGardes>;
