/*
 * Turns each anomaly the checks report into French text. kControles pairs every Controle with a
 * title and a function that formats the values that kind of anomaly carries, and titreControle and
 * detailAnomalie look a check up there. colonnesAnomalies builds its column list once and turns a
 * store code and an anomaly into one cell per column. imprimerAnomaliesProduit keeps only the
 * columns that do not name the store or the product and prints them with imprimerTableau. Columns
 * read from a movement stay empty for an anomaly that has none.
 */
#include "Anomalies.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "LibellesMouvement.h"
#include "Tableau.h"

namespace {

using A = const Anomalie&;
using F = FormatCsv;

// Every number a detail shows goes through here, so all of them share the same precision argument
// and the given format.
std::string n(double x, F f) { return texteNombre(x, 4, f); }

// A text as the database holds it: quoted, or NULL.
std::string lu(const std::string& texte) { return texte == "NULL" ? texte : "« " + texte + " »"; }

// How far the cost moved: "× 4,00" up, "÷ 3,77" down; nothing to 0 or to the other sign.
std::string facteur(double avant, double apres, F f) {
    // A cost that goes to zero or changes sign gets no ratio, since there is nothing meaningful to
    // divide or compare.
    if (apres == 0 || (avant < 0) != (apres < 0)) return {};
    const double a = std::fabs(avant);
    const double b = std::fabs(apres);
    // The ratio is always the larger magnitude over the smaller, so it is at least 1, and the sign
    // gives the direction: avant 2, apres 8 gives "× " and 8/2 = 4, while avant 10, apres 2.5
    // gives "÷ " and 10/2.5 = 4.
    return std::string(" (") + (b > a ? "× " : "÷ ") + texteNombre(std::max(a, b) / std::min(a, b), 2, f) + ")";
}

// One entry per check: its title, and a function pointer built from a captureless lambda that
// turns the anomaly's values into the detail text.
struct DescriptionControle {
    Controle controle;
    const char* titre;
    std::string (*detail)(A a, F f);
};

// Each lambda reads only the fields its check fills (texte, avant and apres, or the movement). The
// lambdas that dereference mouvement need the check to have attached a movement.
const DescriptionControle kControles[] = {
    {Controle::PrixNul, "Prix d'entrée nul",
     [](A a, F f) { return "prix " + a.texte + ", quantité " + n(a.mouvement->QTE, f); }},
    {Controle::QuantiteNulle, "Quantité d'entrée nulle",
     [](A a, F f) {
         return "quantité (× coefficient) " + a.texte + ", prix " + n(a.mouvement->PUHT, f) +
                " : l'entrée ne compte pas dans le coût";
     }},
    {Controle::StockNegatif, "Stock négatif",
     [](A a, F f) {
         // An anomaly without a movement is the opening stock, so only apres is shown.
         return (a.mouvement ? "stock " + n(a.avant, f) + " → " + n(a.apres, f) : "stock d'ouverture " + n(a.apres, f)) +
                " : l'entrée suivante donne son prix au coût, sans moyenne";
     }},
    {Controle::TransfertSurLuiMeme, "Transfert du magasin vers lui-même",
     [](A a, F f) { return "quantité " + n(a.mouvement->QTE, f) + " reçue et envoyée par le même bon"; }},
    {Controle::ProduitNonGere, "Produit non géré en stock",
     [](A a, F f) { return "GERE " + lu(a.texte) + " : mouvement rejoué, quantité " + n(a.mouvement->QTE, f); }},
    {Controle::DateFuture, "Date après le jour du recalcul",
     [](A a, F) { return "bon du " + dateFrancaise(a.mouvement->DATE_BON) + ", recalcul du " + dateFrancaise(a.texte); }},
    {Controle::SautDeCout, "Saut de coût",
     [](A a, F f) { return "PMUP " + n(a.avant, f) + " → " + n(a.apres, f) + facteur(a.avant, a.apres, f); }},
    {Controle::NonValide, "Bon non validé, hors du recalcul",
     [](A a, F f) { return "VALIDE " + lu(a.texte) + ", quantité " + n(a.mouvement->QTE, f); }},
    {Controle::QuantiteStock, "Quantité différente du stock",
     [](A a, F f) {
         // The gap is the recalculated stock minus the database's stock: base 10 and recalculated
         // 7 give an écart of -3.
         return "stock de la base " + n(a.avant, f) + ", recalculé " + n(a.apres, f) + ", écart " + n(a.apres - a.avant, f);
     }},
    {Controle::CoutDuRecalcul, "Coût très changé par le recalcul",
     [](A a, F f) {
         return "PMUP avant " + n(a.avant, f) + " → après " + n(a.apres, f) + facteur(a.avant, a.apres, f);
     }},
};

// A linear search over the table. Every Controle needs an entry here, because the result of
// find_if is dereferenced without checking it against the end.
const DescriptionControle& description(Controle controle) {
    return *std::find_if(std::begin(kControles), std::end(kControles),
                         [&](const DescriptionControle& d) { return d.controle == controle; });
}

// A movement's field, empty for an anomaly of the product as a whole.
template <typename Champ>
std::string duMouvement(A a, Champ champ) {
    // Cells for an anomaly of the whole product, which has a null mouvement, come back empty
    // instead of reading a movement.
    return a.mouvement ? champ(*a.mouvement) : std::string();
}

}  // namespace

std::string_view titreControle(Controle controle) { return description(controle).titre; }

std::string detailAnomalie(const Anomalie& anomalie, FormatCsv format) {
    return description(anomalie.controle).detail(anomalie, format);
}

// The day is today's local date as year-month-day, taken when the rules are built, so a run that
// goes past midnight keeps the day it started.
ReglesControle reglesDuJour(double facteurCout) {
    const std::time_t maintenant = std::time(nullptr);
    std::tm local{};
    localtime_r(&maintenant, &local);
    char jour[16];
    std::strftime(jour, sizeof jour, "%Y-%m-%d", &local);
    return {facteurCout, jour};
}

const std::vector<ColonneAnomalie>& colonnesAnomalies() {
    using M = const std::string&;
    using L = const LigneMouvement&;
    // The static vector is built on the first call, and every caller gets the same vector. Only
    // the first column uses the store argument, and the trailing true marks the store and product
    // columns.
    static const std::vector<ColonneAnomalie> colonnes = {
        {"Magasin", false, [](M m, A, F) { return m; }, true},
        {"Produit", false, [](M, A a, F) { return a.produit; }, true},
        {"Contrôle", false, [](M, A a, F) { return std::string(titreControle(a.controle)); }},
        {"Date", false, [](M, A a, F) { return duMouvement(a, [](L l) { return dateFrancaise(l.DATE_BON); }); }},
        {"Pièce", false, [](M, A a, F) { return duMouvement(a, [](L l) { return l.PIECE; }); }},
        {"Mouvement", false,
         [](M, A a, F) { return duMouvement(a, [](L l) { return std::string(libelleMouvement(l.PIECE)); }); }},
        {"Bon", true, [](M, A a, F) { return duMouvement(a, [](L l) { return std::to_string(l.NUMBON); }); }},
        {"Ligne", true, [](M, A a, F) { return duMouvement(a, [](L l) { return std::to_string(l.ORDRE); }); }},
        {"Composant", true, [](M, A a, F) { return duMouvement(a, [](L l) { return std::to_string(l.ORDRE2); }); }},
        {"Détail", false, [](M, A a, F f) { return detailAnomalie(a, f); }},
    };
    return colonnes;
}

// The store column is dropped, so each cell is asked for with an empty store. Headers and cells
// come from the same filtered loop, so their order always matches.
void imprimerAnomaliesProduit(std::ostream& sortie, const std::vector<Anomalie>& anomalies) {
    std::vector<ColonneTableau> colonnes;
    for (const ColonneAnomalie& c : colonnesAnomalies())
        if (!c.magasinOuProduit) colonnes.push_back({c.titre, c.nombre});
    std::vector<std::vector<std::string>> lignes;
    for (const Anomalie& a : anomalies) {
        lignes.emplace_back();
        for (const ColonneAnomalie& c : colonnesAnomalies())
            if (!c.magasinOuProduit) lignes.back().push_back(c.cellule({}, a, FormatCsv::Francais));
    }
    imprimerTableau(sortie, colonnes, lignes);
}
