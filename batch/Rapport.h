// What a run changed, product by product, with its totals: the table a preview shows and the report a run
// leaves. Written as an aligned table for a terminal, or as CSV for a spreadsheet.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Systeme.h"
#include "USTOCK.h"

// Numbers with a decimal comma (a French spreadsheet, the terminal), a point (scripts), or a decimal comma
// with the thousands apart (read in the windows).
enum class FormatCsv { Francais, Point, Lecture };

struct LigneRapport {
    std::string magasin;
    BilanProduit bilan;
    std::string description;
};

// A product a run left as it was: another user held one of its rows for longer than the run could wait.
struct ProduitBloque {
    std::string magasin, code;
    std::optional<long> transaction;  // the other user's transaction, when the server named it
};

// The price statements a run left undone: another user held a product's row for longer than it could wait.
struct PrixBloques {
    std::string magasin;              // the store whose costs give the prices
    std::optional<long> transaction;  // the other user's transaction, when the server named it
};

struct Rapport {
    std::string societe;
    std::string magasin;  // the store, or every store of a whole-company run
    bool complet = true;  // false: the run stopped; its rows are what it had committed
    bool arrete = false;  // it stopped on request, not on an error
    std::vector<LigneRapport> produits;
    std::vector<ProduitBloque> bloques;
    bool controles = false;  // the checks ran: each product's account holds their anomalies
    std::optional<PrixBloques> prixBloques;
};

struct TotauxRapport {
    int recalcules = 0;
    int modifies = 0;     // products of which a value written changed (estModifie)
    int lignes = 0;       // lines whose cost changed
    // Stock value: the recalculated quantity at the cost before, and after, over the products whose stock row
    // had a cost, so that both sides count the same products; the others are counted apart.
    double valeurAvant = 0;
    double valeurApres = 0;
    int sansCoutAvant = 0;
    int anomalies = 0;               // found by the checks, when they ran
    int produitsAvecAnomalies = 0;
};

// A value written for the product changed: a line's cost, its stock row's costs or its purchase price.
bool estModifie(const BilanProduit& bilan);
// A product recalculated again (in the finished products' pass, or in another round of a company run):
// its state before the first run and after the last, its lines as the last replay measured them against their
// values before the run.
void prolonger(BilanProduit& premier, BilanProduit suivant);
// The run left something as it was for another user's lock: products passed over, or the prices.
bool aDesBlocages(const Rapport& rapport);
// What it left, one line each (the products with the other user's transaction where known); none when nothing.
std::vector<std::string> lignesBloques(const Rapport& rapport);
// Those lines and what to do about them, as a run's end shows it; empty when nothing was left.
std::string avisBloques(const Rapport& rapport);
// A column of the report: its title, its cell, its sort value when it holds a number (set to the right, sorted
// on that value in a window; a text column sorts on its text), and where it is shown. One table for every form
// of the report: adding a column is adding a row to it.
struct ColonneRapport {
    std::string titre;
    std::string (*cellule)(const LigneRapport& ligne, FormatCsv format);
    double (*valeur)(const LigneRapport& ligne) = nullptr;
    bool magasin = false;    // the store's: a window leaves it out of a report of one store
    bool texteLong = false;  // the first to give way when a window is narrow
    bool controles = false;  // only in a report whose checks ran
    bool nombre() const { return valeur != nullptr; }
};
// The report's columns, the checks' only when they ran.
std::vector<ColonneRapport> colonnesRapport(const Rapport& rapport);
// The columns' titles and a product's cells, as every form of the report shows them; the totals' lines (the
// products passed over last).
std::vector<std::string> titresRapport(const Rapport& rapport);
std::vector<std::string> cellulesRapport(const Rapport& rapport, const LigneRapport& ligne, FormatCsv format);
std::vector<std::string> lignesTotaux(const Rapport& rapport, FormatCsv format);
// The totals' line of the anomalies, when the checks ran: how many, over how many products.
std::string compteAnomalies(const TotauxRapport& totaux);
// The change of cost a preview ranks products by: none (-1) for a product whose stock row had no cost.
double ecartClasse(const BilanProduit& bilan);
TotauxRapport totaux(const Rapport& rapport);
// Largest change of cost first, then the products whose stock row had no cost; by code among equals.
void trierParEcart(Rapport& rapport);

// A number with the format's decimal separator.
std::string texteNombre(double x, int decimales, FormatCsv format);

// One CSV row: the fields separated as the format says (";" for a French spreadsheet, "," otherwise), each quoted
// when it holds the separator, a quote or a line break; ended by CR LF.
void ecrireLigneCsv(std::ostream& sortie, const std::vector<std::string>& champs, FormatCsv format);

// CSV for a French spreadsheet (";" between fields, decimal comma, UTF-8 with its byte order mark), or for
// scripts (",", decimal point, no mark). When the checks ran, their anomalies follow the totals.
void ecrireCsv(std::ostream& sortie, const Rapport& rapport, FormatCsv format);
void imprimerRapport(std::ostream& sortie, const Rapport& rapport);
// The report's second section: the anomalies, product by product, after a blank line; nothing without any.
void ecrireAnomaliesCsv(std::ostream& sortie, const Rapport& rapport, FormatCsv format);
void imprimerAnomalies(std::ostream& sortie, const Rapport& rapport);

// Where a run's report goes when no file is named: the user's data folder, named by company, store and time;
// a preview's export is offered there too, its name starting with "apercu-".
std::filesystem::path cheminRapportParDefaut(const std::string& societe, const std::string& magasin, std::time_t quand,
                                             const std::string& prefixe = {});
// A report file that cannot be created or written: the message names the file and the system's reason.
class ErreurRapport : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A run's report file, taken before the run writes anything so that a report that cannot be written stops the
// run before it changes anything. A device or a pipe receives at once the bytes every report of the company and
// store starts with, so that one refusing them (/dev/full, a pipe nobody reads) is found then too. A file is
// written under a temporary name beside it and takes its own name only once complete, so that a run stopped or
// killed leaves no empty or partial report; it is readable by its owner and group only, and a symbolic link is
// never followed.
class FichierRapport {
public:
    // The file named, its folder created when missing; a file already there is replaced once the report is
    // complete.
    static FichierRapport nomme(const std::filesystem::path& chemin, const std::string& societe,
                                const std::string& magasin, FormatCsv format);
    // A new file at cheminRapportParDefaut, or with "-2", "-3"... after the time when another report has that name.
    static FichierRapport nouveau(const std::string& societe, const std::string& magasin, std::time_t quand,
                                  FormatCsv format);
    FichierRapport(FichierRapport&& autre) noexcept;
    FichierRapport& operator=(FichierRapport&&) = delete;
    // The temporary file of a report never written goes.
    ~FichierRapport();

    // Where the report is once written; before, where it is to go.
    const std::filesystem::path& chemin() const { return chemin_; }
    // The report took the place of a file of that name.
    bool remplace() const { return remplace_; }
    // Writes the report and gives it its name.
    void ecrire(const Rapport& rapport);

private:
    FichierRapport(std::filesystem::path chemin, std::filesystem::path temporaire, Descripteur fichier,
                   bool nomLibre, const std::string& societe, const std::string& magasin, FormatCsv format);
    // The file written takes its name: in place of the one there (nomme), or the first free one (nouveau).
    void nommer();

    std::filesystem::path chemin_;
    std::filesystem::path temporaire_;  // empty for a device or a pipe, written in place
    Descripteur fichier_;
    bool nomLibre_ = false;  // takes no other file's place
    bool remplace_ = false;
    FormatCsv format_;
    std::size_t debutEcrit_ = 0;  // bytes of the report already written, to a device or a pipe
};

// The temporary files of the reports still being written are removed: the program ends at once (a signal).
void effacerRapportsInacheves() noexcept;

// Writes a report file at once (FichierRapport::nomme, then ecrire).
void ecrireRapport(const std::filesystem::path& chemin, const Rapport& rapport, FormatCsv format);
