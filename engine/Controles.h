// The checks of a product's replay: what its movements say is wrong, noticed as the replay goes and from the
// lines the journal leaves out. They read the replay and change nothing of it: no state, no statement.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "EtatCout.h"
#include "Journal.h"

enum class Controle {
    PrixNul,              // an incoming line whose price is NULL or 0
    QuantiteNulle,        // an incoming line whose quantity (× coefficient) is NULL or 0: it counts for nothing
    StockNegatif,         // the stock goes below zero (or opens below it): the next entry's price is copied
    TransfertSurLuiMeme,  // a transfer from the store to itself
    ProduitNonGere,       // a replayed movement of a product whose stock is not managed
    DateFuture,           // an entry voucher or a transfer dated after the run's day
    SautDeCout,           // the cost multiplied or divided by more than the factor at one movement
    NonValide,            // a line of a document not validated, which the journal leaves out
    QuantiteStock,        // the recalculated quantity differs from the stock row's
    CoutDuRecalcul,       // the cost after the run is the one before multiplied or divided by more than the factor
};

// What a check found: the product, the movement when the check is about one, and the values that tell it.
struct Anomalie {
    Controle controle{};
    std::string produit;
    std::optional<LigneMouvement> mouvement;
    int rang = -1;      // the movement's place among the replay's; -1 for a line the journal leaves out
    double avant = 0;   // the stock or the cost before
    double apres = 0;   // and after
    std::string texte;  // a value as the database holds it ("NULL" for NULL): the price or quantity found NULL
                        // or 0, the document's VALIDE, the product's GERE; for a future date, the run's day
};

// What the journal leaves out of a product's replay in a store.
struct HorsJournal {
    std::optional<std::string> gere;  // a product whose stock is not managed: its GERE as read
    std::vector<std::pair<LigneMouvement, std::string>> nonValidees;  // each with its document's VALIDE as read
};
using HorsJournalMagasin = std::map<std::string, HorsJournal>;  // by product

struct ReglesControle {
    double facteurCout = 3;  // a cost multiplied or divided by more than this moves too much
    std::string jour;        // the run's day, YYYY-MM-DD: a later movement is dated in the future
};

// A cost that moves by more than the factor: from a cost other than 0 to 0, to the other sign, or to more
// than factor times it or less than its factor-th part.
bool coutSaute(double avant, double apres, double facteur);

// One product's checks over its replay.
class ControleProduit {
public:
    // horsJournal: what the journal leaves out of this product in the store, or nullptr for nothing.
    ControleProduit(const ReglesControle& regles, std::string produit, const HorsJournal* horsJournal);

    void ouverture(const EtatCout& etat);
    // A replayed movement with the state before and after it; nuls says which of its values were NULL.
    void mouvement(const LigneMouvement& ligne, NulsMouvement nuls, const EtatCout& avant, const EtatCout& apres);
    // The replay's end: the stock row's cost before the run (none when it had none) and its quantity (none
    // without a stock row). Gives every anomaly found: the movements' in their order, the lines left out,
    // then the product's own.
    std::vector<Anomalie> fin(std::optional<double> coutAvant, std::optional<double> quantiteBase,
                              const EtatCout& etat);

private:
    const ReglesControle& regles_;
    std::string produit_;
    const HorsJournal* horsJournal_;
    std::vector<Anomalie> anomalies_;
    std::set<std::int32_t> transfertsRecus_;  // the documents of the incoming transfers replayed so far
    int rang_ = 0;
};
