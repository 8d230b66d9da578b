// What a run changed, product by product, with its totals: the table a preview shows and the report a run
// leaves. Written as an aligned table for a terminal, or as CSV for a spreadsheet.
#pragma once

#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "USTOCK.h"

// Numbers with a decimal comma (a French spreadsheet, the windows, the terminal) or a point (scripts).
enum class FormatCsv { Francais, Point };

struct LigneRapport {
    std::string magasin;
    BilanProduit bilan;
    std::string description;
};

struct Rapport {
    std::string societe;
    std::string magasin;  // the store, or every store of a whole-company run
    bool complet = true;  // false: the run stopped; its rows are what it had committed
    bool arrete = false;  // it stopped on request, not on an error
    std::vector<LigneRapport> produits;
};

struct TotauxRapport {
    int recalcules = 0;
    int modifies = 0;     // products whose cost or some line's cost changed
    int lignes = 0;       // lines whose cost changed
    double valeurAvant = 0;  // stock value: the recalculated quantity at the cost before, and after
    double valeurApres = 0;
};

bool estModifie(const BilanProduit& bilan);
// A product recalculated again (in the finished products' pass, or in another round of a company run):
// its state before the first run and after the last, the most lines changed and the largest line change.
void prolonger(BilanProduit& premier, BilanProduit suivant);
// The columns' titles, a product's cells and the totals' lines, as every form of the report shows them.
const std::vector<std::string>& titresRapport();
std::vector<std::string> cellulesRapport(const LigneRapport& ligne, FormatCsv format);
std::vector<std::string> lignesTotaux(const Rapport& rapport, FormatCsv format);
// The change of cost a preview ranks products by: none (-1) for a product whose stock row had no cost.
double ecartClasse(const BilanProduit& bilan);
TotauxRapport totaux(const Rapport& rapport);
// Largest change of cost first, then the products whose stock row had no cost; by code among equals.
void trierParEcart(Rapport& rapport);

// CSV for a French spreadsheet (";" between fields, decimal comma, UTF-8 with its byte order mark), or for
// scripts (",", decimal point, no mark).
void ecrireCsv(std::ostream& sortie, const Rapport& rapport, FormatCsv format);
void imprimerRapport(std::ostream& sortie, const Rapport& rapport);

// Where a run's report goes when no file is named: the user's data folder, named by company, store and time;
// a preview's export is offered there too, its name starting with "apercu-".
std::filesystem::path cheminRapportParDefaut(const std::string& societe, const std::string& magasin, std::time_t quand,
                                             const std::string& prefixe = {});
// Writes the report file, creating its folder; throws naming the file when it cannot.
void ecrireRapport(const std::filesystem::path& chemin, const Rapport& rapport, FormatCsv format);
