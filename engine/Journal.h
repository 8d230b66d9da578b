// The movement journal of one product in one store: every validated stock line, in replay order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// The ten of them; sorted as text, a day's incoming kinds come before its outgoing ones.
inline constexpr std::array<std::string_view, 10> kCodesPiece = {
    kTransfertRecu, kBonEntree,          kProduction,   kRetourClient, kRetourComposant,
    kLivraison,     kLivraisonComposant, kConsommation, kBonSortie,    kTransfertEnvoye};

// The incoming kinds: a day's come before its outgoing ones.
inline bool estEntrant(std::string_view piece) { return piece < kLivraison; }

// The statement of the journal query PROD; parameters :mag and :prod, both text.
extern const char* const kSqlJournal;
// What the journal leaves out in a store (parameter :mag, text), every product at once, by product: the lines
// it would replay but for their documents not being validated, read as it reads its rows, with the document's
// VALIDE; and the products whose stock is not managed (only C_PRODUIT and GERE).
extern const char* const kSqlHorsJournal;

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
