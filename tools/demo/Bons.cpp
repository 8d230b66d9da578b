/*
 * Writes generated documents of six kinds into their database tables through prepared inserts.
 * kFormes describes each kind: its header and line tables, its store columns, which totals its
 * header carries, its price column, and whether its lines have an order number, a coefficient, a
 * VAT rate and component lines. EcritureBons prepares one set of inserts per kind when
 * constructed. ecrire numbers each document within its kind, computes the header totals from the
 * lines, then adds the header, the lines and the component lines in that order. vider and comptes
 * go over every kind, and free helpers compute index statistics, switch a database file to
 * asynchronous writes, format dates and round to cents.
 */
#include "Bons.h"

#include <cmath>
#include <cstdio>

#include <spawn.h>
#include <sys/wait.h>

#include "Requete.h"

namespace {

// Which totals a header carries: none, a stock value with its VAT, or pre-tax amount, VAT and
// total including VAT.
enum class Totaux { Aucun, ValeurStock, HtTvaTtc };

// The tables and columns of one kind of document.
struct FormeBon {
    const char* entete;
    std::vector<std::string> magasins;  // header's store columns: the one it concerns, or from and to
    Totaux totaux;
    const char* lignes;
    const char* prix;  // the line's price or cost column
    bool ordre;        // lines numbered in their document: not exit voucher and transfer lines
    // The lines have a COEFF column, and the header totals multiply by it.
    bool coeff;
    bool tva;
    const char* composants;  // component lines under a line, or nullptr
};

// Iterated in key order, which sets the order in which the constructor prepares the inserts and in
// which comptes lists the tables.
const std::map<SorteBon, FormeBon> kFormes = {
    {SorteBon::Entree, {"BON_ENTR", {"CODEMAGASIN"}, Totaux::Aucun, "D_ENTR", "PUHT", true, true, false, nullptr}},
    {SorteBon::Livraison,
     {"BON_LIVR", {"CODEMAGASIN"}, Totaux::ValeurStock, "D_LIVR", "PMUP", true, true, true, "D_ENSL"}},
    {SorteBon::Retour, {"BON_RET", {"CODEMAGASIN"}, Totaux::Aucun, "D_RET", "PUMP", true, true, false, "D_ENSR"}},
    {SorteBon::Sortie, {"BON_SORT", {"CODEMAGASIN"}, Totaux::HtTvaTtc, "D_SORT", "PUHT", false, true, true, nullptr}},
    {SorteBon::Production,
     {"BON_ASSEMB", {"MAGENSEMBLE", "MAGCOMPOSANT"}, Totaux::Aucun, "D_ASSEMB", "PMUP", true, true, false, "D_ENSA"}},
    {SorteBon::Transfert,
     {"BON_TRANSF", {"MAGSOURCE", "MAGDEST"}, Totaux::HtTvaTtc, "D_TRANSF", "PUHT", false, false, true, nullptr}},
};

// The order of these columns must match the order of the values ecrire builds for a header:
// number, date, valid flag, stores, then totals.
std::vector<std::string> colonnesEntete(const FormeBon& forme) {
    std::vector<std::string> colonnes = {"NUMBON", "DATE_BON", "VALIDE"};
    colonnes.insert(colonnes.end(), forme.magasins.begin(), forme.magasins.end());
    if (forme.totaux == Totaux::ValeurStock) colonnes.insert(colonnes.end(), {"VALEURSTOCK", "TVASTOCK"});
    if (forme.totaux == Totaux::HtTvaTtc) colonnes.insert(colonnes.end(), {"TOTALHT", "TVA", "TOTALTTC"});
    return colonnes;
}

// ecrire looks each value up by the names returned here, so a kind's line columns and their order
// are defined in this one place.
std::vector<std::string> colonnesLigne(const FormeBon& forme) {
    std::vector<std::string> colonnes = {"NUMBON"};
    if (forme.ordre) colonnes.push_back("ORDRE");
    colonnes.insert(colonnes.end(), {"C_PRODUIT", "QTE"});
    if (forme.coeff) colonnes.push_back("COEFF");
    colonnes.push_back(forme.prix);
    if (forme.tva) colonnes.push_back("TVA");
    return colonnes;
}

}  // namespace

// Inserts of one kind of document, prepared once.
struct EcritureBons::Insertions {
    Insertions(Connexion& connexion, const FormeBon& forme)
        : entete(connexion, forme.entete, colonnesEntete(forme)),
          lignes(connexion, forme.lignes, colonnesLigne(forme)) {
        // Only kinds with a component table get this insert. ecrire uses it for every line that
        // has components, so lines of the other kinds must have none.
        if (forme.composants)
            composants = std::make_unique<Insertion>(
                connexion, forme.composants,
                std::vector<std::string>{"NUMPIECE", "ORDREENS", "ORDRE", "C_PRODUIT", "QTE", "PMUP"});
    }
    Insertion entete, lignes;
    std::unique_ptr<Insertion> composants;
    // Per kind and per EcritureBons: numbers start at 1 and are not read from the database.
    int dernierNumero = 0;
};

EcritureBons::EcritureBons(Connexion& connexion) {
    for (const auto& [sorte, forme] : kFormes) insertions_[sorte] = std::make_unique<Insertions>(connexion, forme);
}

EcritureBons::~EcritureBons() = default;

void EcritureBons::ecrire(const Bon& bon, const std::string& date) {
    const FormeBon& forme = kFormes.at(bon.sorte);
    Insertions& insertions = *insertions_.at(bon.sorte);
    const int numbon = ++insertions.dernierNumero;

    double ht = 0, tva = 0;
    for (const LigneBon& l : bon.lignes) {
        // The amount is zero when the price is null, or when the kind has a coefficient that is
        // null; otherwise it is quantity × coefficient × price. For example, 3 × 2 × 1.5 = 9, and
        // at a VAT rate of 20 the VAT is 1.8. Sums stay unrounded until centimes is applied when
        // the header is written.
        const double montant = l.prixNul || (forme.coeff && l.coeffNul)
                                   ? 0
                                   : l.mouvement.qte * (forme.coeff ? l.coeff : 1) * l.mouvement.prix;
        ht += montant;
        tva += montant * l.tva / 100;
    }
    std::vector<ValeurColonne> entete = {numbon, date, valeur(bon.valide)};
    entete.insert(entete.end(), bon.magasins.begin(), bon.magasins.end());
    if (forme.totaux == Totaux::ValeurStock) entete.insert(entete.end(), {centimes(ht), centimes(tva)});
    if (forme.totaux == Totaux::HtTvaTtc) entete.insert(entete.end(), {centimes(ht), centimes(tva), centimes(ht + tva)});
    insertions.entete.ajouter(entete);

    for (std::size_t i = 0; i < bon.lignes.size(); ++i) {
        const LigneBon& l = bon.lignes[i];
        // Lines are numbered from 1 in the order they appear in the document.
        const std::int32_t ordre = static_cast<std::int32_t>(i + 1);
        // The line's values by column, written in the columns its table has.
        const std::map<std::string, ValeurColonne> parColonne = {
            {"NUMBON", numbon}, {"ORDRE", ordre}, {"C_PRODUIT", l.mouvement.produit}, {"QTE", l.mouvement.qte},
            {"COEFF", l.coeffNul ? ValeurColonne() : l.coeff},
            {forme.prix, l.prixNul ? ValeurColonne() : l.mouvement.prix},
            {"TVA", l.tva}};
        std::vector<ValeurColonne> valeurs;
        for (const std::string& colonne : colonnesLigne(forme)) valeurs.push_back(parColonne.at(colonne));
        insertions.lignes.ajouter(std::move(valeurs));
        for (std::size_t j = 0; j < l.composants.size(); ++j) {
            const MouvementBon& c = l.composants[j];
            // A component line carries the document number, the order of the line it belongs to,
            // and its own order, counted from 1.
            insertions.composants->ajouter({numbon, ordre, static_cast<std::int32_t>(j + 1), c.produit, c.qte, c.prix});
        }
    }
}

void EcritureBons::vider() {
    for (auto& [sorte, insertions] : insertions_) {
        insertions->entete.vider();
        insertions->lignes.vider();
        if (insertions->composants) insertions->composants->vider();
    }
}

std::vector<CompteTable> EcritureBons::comptes() const {
    std::vector<CompteTable> comptes;
    for (const auto& [sorte, forme] : kFormes) {
        const Insertions& i = *insertions_.at(sorte);
        comptes.push_back({forme.entete, i.entete.lignes()});
        comptes.push_back({forme.lignes, i.lignes.lignes()});
        if (i.composants) comptes.push_back({forme.composants, i.composants->lignes()});
    }
    return comptes;
}

ValeurColonne valeur(const Texte& texte) { return texte ? ValeurColonne(*texte) : ValeurColonne(); }

void calculerStatistiques(Connexion& connexion) {
    // Only user indexes, those whose system flag is 0. Names are trimmed because system tables pad
    // them, and all names are collected before the statistics of any index are recomputed.
    Requete index(connexion, "select trim(rdb$index_name) from rdb$indices where rdb$system_flag = 0");
    std::vector<std::string> noms;
    for (index.open(); !index.eof(); index.next()) noms.push_back(index.texte(0));
    for (const std::string& nom : noms) Executeur(connexion, "set statistics index " + nom).execute();
}

void ecrituresDifferees(const std::string& fichier) {
    // If gfix cannot be started, the function returns silently; the exit status of gfix is not
    // checked.
    const char* const arguments[] = {"gfix", "-write", "async", "-user", "SYSDBA", fichier.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "gfix", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0) return;
    int statut;
    waitpid(pid, &statut, 0);
}

std::string texteDate(std::chrono::sys_days jour) {
    const std::chrono::year_month_day j{jour};
    char texte[16];
    // Gives AAAA-MM-JJ, for example 2026-01-10; the buffer of 16 characters has room for any
    // four-digit year.
    std::snprintf(texte, sizeof texte, "%04d-%02u-%02u", int(j.year()), unsigned(j.month()), unsigned(j.day()));
    return texte;
}

// Rounds to two decimals, halves away from zero: 12.3456 gives 12.35.
double centimes(double x) { return std::round(x * 100) / 100; }
