// The whole company in one run: every store recalculated in the order in which transfers and productions
// carry costs from one store to another, and each group of stores that feed each other (or a store that
// feeds itself) run again until no price crossing between them changes: the fixed point of repeated store
// runs, or an error past a cap. The product prices come from one store, applied once at the end.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Lot.h"

// A validated transfer or production that carries a cost from one store to another.
struct LienMagasins {
    std::string source, destination;
};

// The stores in groups, in the order they must run: the stores of a group feed each other (or it is one
// store), and a group comes after every group that feeds it. Inside a group and between groups that do
// not depend on each other, by store code.
std::vector<std::vector<std::string>> ordreDesMagasins(const std::vector<std::string>& magasins,
                                                      const std::vector<LienMagasins>& liens);

// The company's stores, code → name, in code order. Read on their own: the store list the windows share keeps
// its current row, which the wizard's store box follows.
std::map<std::string, std::string> magasinsDeLaSociete(Connexion& base);

// The store a whole-company run takes the product prices from, for the window and the command line alike:
// the one asked for (the wizard's store box, --prix-depuis), the first by code when none is. A store the
// company does not have is refused.
std::string magasinDesPrix(const std::map<std::string, std::string>& magasins, const std::string& demande);

struct ChoixSociete {
    std::string magasinPrix;  // the store asked for the product prices, or none (see magasinDesPrix)
    int toursMax = 20;        // runs of one group's stores before giving up on settling
};

// One sweep over a group's stores: those run, and how many crossing prices their runs changed.
struct TourMagasins {
    int tour = 0;
    std::vector<std::string> magasins;
    int prixModifies = 0;
};

struct BilanSociete {
    std::string magasinPrix;
    bool magasinPrixParDefaut = false;  // none was asked for
    std::vector<std::vector<std::string>> groupes;
    std::vector<TourMagasins> tours;
    int executions = 0;  // store runs in all
};

// What a company run did, as its front ends end with it: the order of the stores, each round's store runs
// and changed crossing prices, then (once it ran) the store runs in all and the store the prices came from,
// "(le premier par code)" when nobody named it. One line each.
std::string decrireBilan(const BilanSociete& bilan);

// Past the cap, a group's crossing prices were still moving: the message lists those its last round moved.
class ErreurTours : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RecalculSociete {
public:
    RecalculSociete(Tdatam& datam, TForm1& form1);
    RecalculSociete(const RecalculSociete&) = delete;
    RecalculSociete& operator=(const RecalculSociete&) = delete;

    // The scope and the answers come from the window; its store is not used. Asks once, then runs every
    // store; an error stops it where it is raised, the stores' work committed so far staying written.
    BilanSociete appliquer(FenetreLot& fenetre, const ChoixSociete& choix, Validation validation);
    void setVerrous(Verrous verrous) { verrous_ = verrous; }
    // Checks every store run's replays with these rules, none when empty.
    void setControles(std::optional<ReglesControle> regles) { controles_ = std::move(regles); }

    // Every store run's products, a product run again in a store keeping its state before the first run
    // and after the last; incomplete when the run stopped; the products passed over and not recalculated
    // since.
    const Rapport& rapport() const { return rapport_; }
    // The last run recalculated: its question was answered Oui.
    bool recalculFait() const { return recalculFait_; }

private:
    class Execution;

    Tdatam& datam_;
    TForm1& form1_;
    Verrous verrous_;
    Rapport rapport_;
    bool recalculFait_ = false;
    std::optional<ReglesControle> controles_;
};
