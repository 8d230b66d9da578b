// What the stock was worth at the end of a day: each managed product of a run's scope replayed by the
// recalculation's own engine, nothing written (its cost history), up to that day, and valued at the quantity
// and the cost (PMUP) reached; the families' subtotals, the stores' and the company's totals, the products with
// a negative quantity valued apart; the same values at the month ends of the year before. One replay a product
// gives every reading. Written as an aligned table for a terminal, or as CSV.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Controles.h"
#include "Rapport.h"
#include "Terminal.h"

class TForm1;

// "JJ/MM/AAAA" as the journal writes a day, "AAAA-MM-JJ"; anything else (31/02/2025, 1/1/25, a word) is refused
// with ErreurSaisie, naming what was given.
std::string lireDateFrancaise(const std::string& texte);
// Today, as the journal writes a day.
std::string aujourdhui();
// The readings of a curve over the twelve months up to the day: the ends of the eleven months before the day's
// month, then the day itself.
std::vector<std::string> finsDeMois(const std::string& jour);

// A window's choices of scope and store as the command line gives them.
ChoixLot choixDe(const FenetreLot& fenetre);

struct DemandeValorisation {
    std::string jour;                   // AAAA-MM-JJ, the end of that day; after today: today
    std::vector<std::string> magasins;  // in that order
    ChoixLot portee;                    // the scope: its portee, de, a and bon
    bool parMois = false;               // the twelve month ends too
    std::optional<ReglesControle> controles;  // the checks of each product's replay, with these rules
};

// What a product was at the end of the day in a store.
struct LigneValorisation {
    std::string magasin, famille, produit, description;
    double quantite = 0;  // the quantity reached
    double cout = 0;      // the PMUP reached
    double valeur = 0;    // quantity × cost, in cents
    std::vector<Anomalie> anomalies;  // the checks' in the movements up to the day (and the product's own when
                                      // the day reaches the end of its journal)
};

// The values of products added up: those with a negative quantity apart.
struct Somme {
    double valeur = 0;  // of the products whose quantity is not negative
    int produits = 0;   // every product counted
    int negatifs = 0;   // products with a negative quantity
    double valeurNegatifs = 0;
    void ajouter(double quantite, double valeurProduit);
    void ajouter(const Somme& autre);
};

// The stock's value at each reading of the curve (finsDeMois), in total and per store and family.
struct CourbeValorisation {
    std::vector<std::string> jours;
    std::vector<Somme> total;
    std::map<std::string, std::vector<Somme>> parMagasin;
    std::map<std::string, std::vector<Somme>> parFamille;  // every store's products of the family
};

struct Valorisation {
    std::string societe;
    std::string jour;          // the day valued
    std::string jourDemande;   // as asked: later than jour when it was after today
    std::vector<std::pair<std::string, std::string>> magasins;  // code and name, in the order asked
    std::map<std::string, std::string> familles;               // code → name
    std::vector<LigneValorisation> lignes;  // by store, then family and product code
    bool controles = false;                 // the checks ran: each line holds their anomalies
    std::optional<CourbeValorisation> courbe;
    // Movements dated after today, which no reading counts, and the products ("M01 P1") they move.
    int mouvementsFuturs = 0;
    std::vector<std::string> produitsFuturs;
};

// A family's subtotal in a store, in the table's order.
struct SousTotalFamille {
    std::string magasin, famille;
    Somme somme;
};
std::vector<SousTotalFamille> sousTotaux(const Valorisation& valorisation);
// A store's total (the sum of its families), and the company's (the sum of its stores).
Somme totalMagasin(const Valorisation& valorisation, const std::string& magasin);
Somme totalSociete(const Valorisation& valorisation);
// A family's name as the tables show it: "(sans famille)" for a product without one.
std::string nomFamille(const Valorisation& valorisation, const std::string& famille);

// What the valuation tells while it works (products done out of how many), and whether it is asked to stop,
// which it does after the product in hand with ErreurArret.
struct SuiviValorisation {
    std::function<void(int faits, int total)> avance;
    std::function<bool()> arret;
};

// Values the stores of the demand on form1's connection: reads only, takes no lock, writes nothing. An unknown
// store is an ErreurSaisie naming it; a database error stops it, explained.
Valorisation valoriser(TForm1& form1, const std::string& societe, const DemandeValorisation& demande,
                       const SuiviValorisation& suivi = {});

// A column of the table: its title, its cell for a product, its sort value when it holds a number, and its cell
// for a family's subtotal (empty when none); the store's is left out of a valuation of one store, the checks' out
// of one without them. One list for every form.
struct ColonneValorisation {
    std::string titre;
    std::string (*cellule)(const LigneValorisation& ligne, FormatCsv format);
    double (*valeur)(const LigneValorisation& ligne) = nullptr;
    std::string (*sousTotal)(const Valorisation& valorisation, const SousTotalFamille& sousTotal,
                             FormatCsv format) = nullptr;
    bool magasin = false;
    bool controles = false;
    bool nombre() const { return valeur != nullptr; }
};
std::vector<ColonneValorisation> colonnesValorisation(const Valorisation& valorisation);

// The heading: the day, the company and the store(s), and a day asked after today.
std::string enteteValorisation(const Valorisation& valorisation);
// The totals' lines under the table: each store's value and its products with a negative quantity, the
// company's value, movements after today left out, the checks' count.
std::vector<std::string> lignesTotauxValorisation(const Valorisation& valorisation, FormatCsv format);

// The table: each family's products then its subtotal, by store; the totals, then the anomalies when the checks
// ran. In CSV, the curve's values follow after a blank row when they were computed.
void imprimerValorisation(std::ostream& sortie, const Valorisation& valorisation);
void ecrireValorisationCsv(std::ostream& sortie, const Valorisation& valorisation, FormatCsv format);
// The curve's values: one row a reading, the total, each store's (when several) and each family's.
void imprimerCourbe(std::ostream& sortie, const Valorisation& valorisation);
void ecrireCourbeCsv(std::ostream& sortie, const Valorisation& valorisation, FormatCsv format);

// Writes the text into the file, readable by its owner only; ErreurRapport naming the file and the reason.
void ecrireFichierPrive(const std::string& chemin, const std::string& texte);
