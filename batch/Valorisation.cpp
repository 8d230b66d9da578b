/*
 * Values a company's stock at one day, or at twelve month-ends, by replaying each managed
 * product's cost history in each store, and presents the result as terminal tables or CSV.
 * valoriser fills a Valorisation with one line per store and product, grouped by store then
 * family, and with the month-end sums for the curve when asked; the presenting functions work from
 * that result alone. Family subtotals and store and company totals are all rebuilt from the lines
 * through sousTotaux, so they add up the values the table shows. ecrireFichierPrive writes an
 * output file readable by its owner only.
 */
#include "Valorisation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "Anomalies.h"
#include "Explication.h"
#include "Historique.h"
#include "LibellesMouvement.h"
#include "Lot.h"
#include "Requete.h"
#include "Societe.h"
#include "Systeme.h"
#include "Tableau.h"
#include "USTOCK.h"

namespace {

using namespace std::chrono;

// Zero-padded ISO form, for example 2025-03-09. For the years 1 to 9999 that lireDateFrancaise
// lets through, comparing these strings orders them by date, which the comparisons of days below
// rely on.
std::string texteJour(const year_month_day& jour) {
    char texte[16];
    std::snprintf(texte, sizeof texte, "%04d-%02u-%02u", int(jour.year()), unsigned(jour.month()),
                  unsigned(jour.day()));
    return texte;
}

// The scope's choices as given: the scope's statement reads them; there is nothing to show or to ask.
class PorteeDonnee final : public ChoixDonnes {
public:
    using ChoixDonnes::ChoixDonnes;
    void magasinCommence(int, const std::string&) override {}
    void produitCommence(const std::string&) override {}
    void produitsRestants(int) override {}
    // Nothing is asked through this window; any question gets No.
    bool confirmer(const std::string&) override { return false; }
    void informer(const std::string&) override {}
    void passeTerminee(const std::string&) override {}
};

// What the valuation needs of a product.
struct Produit {
    std::string description, famille;
    // Set only when the product's column reads exactly OUI; every other product is dropped from
    // the valuation.
    bool gere = false;
};

// Every product with its family, and the families' names: one statement.
void lireProduits(Connexion& base, std::map<std::string, Produit>& produits,
                  std::map<std::string, std::string>& familles) {
    // The left join keeps a product whose family has no row in famil.
    Requete liste(base, "select p.c_produit, p.d1_prod, p.famille, p.gere, f.d_famil from produit p left join famil f "
                        "on f.c_famil = p.famille");
    for (liste.open(); !liste.eof(); liste.next()) {
        // emplace keeps the first row read when a code appears twice.
        produits.emplace(liste.texte(0), Produit{liste.texte(1), liste.texte(2), liste.texte(3) == "OUI"});
        // A product without a family adds no entry; a family met again keeps the first name read.
        if (!liste.texte(2).empty()) familles.emplace(liste.texte(2), liste.texte(4));
    }
}

// An anomaly counts in a valuation at the day when its movement is dated up to it; one of the product as a whole
// when the day reaches the end of its journal, but for a stock opening below zero, which is there from the start.
bool compteAuJour(const Anomalie& anomalie, const std::string& jour, bool finDuJournal) {
    // Dates compare as ISO strings, so a movement dated on the day itself counts.
    if (anomalie.mouvement) return anomalie.mouvement->DATE_BON <= jour;
    return finDuJournal || anomalie.controle == Controle::StockNegatif;
}

// Quantity × cost in cents, as the table shows it: the subtotals and totals add up what is shown.
double valeurAuCentime(const EtatCout& etat) { return RoundTo(etat.Qte.versReel() * etat.Pmup.versReel(), -2); }

std::string date(const std::string& iso) { return dateFrancaise(iso); }

// Example: 1 gives « 1 produit », 0 gives « 0 produit » and 3 gives « 3 produits ».
std::string nombreProduits(int n) { return std::to_string(n) + " produit" + (n > 1 ? "s" : ""); }

// The anomalies as a run's report holds them, for the report's own count and lists.
Rapport anomaliesEnRapport(const Valorisation& v) {
    // Each valued line becomes one product of the report, with its store, code, description and
    // anomalies, so a product valued in two stores appears twice.
    Rapport rapport;
    rapport.controles = v.controles;
    for (const LigneValorisation& l : v.lignes) {
        BilanProduit bilan;
        bilan.code = l.produit;
        bilan.anomalies = l.anomalies;
        rapport.produits.push_back({l.magasin, std::move(bilan), l.description});
    }
    return rapport;
}

// Every column.
const std::vector<ColonneValorisation>& toutesLesColonnes() {
    using L = const LigneValorisation&;
    using V = const Valorisation&;
    using S = const SousTotalFamille&;
    using F = FormatCsv;
    static const std::vector<ColonneValorisation> colonnes = {
        {"Magasin", [](L l, F) { return l.magasin; }, nullptr, [](V, S s, F) { return s.magasin; }, true},
        {"Famille", [](L l, F) { return l.famille; }, nullptr, [](V, S s, F) { return s.famille; }},
        {"Produit", [](L l, F) { return l.produit; }},
        {"Désignation", [](L l, F) { return l.description; }, nullptr,
         [](V v, S s, F) {
             // Example: a family F1 named Fruits with three products, one of them negative, is
             // labelled « Total F1 Fruits (3 produits, dont 1 à quantité négative, hors total) ».
             const std::string negatifs =
                 s.somme.negatifs ? ", dont " + std::to_string(s.somme.negatifs) + " à quantité négative, hors total"
                                  : std::string();
             return "Total " + nomFamille(v, s.famille) + " (" + nombreProduits(s.somme.produits) + negatifs + ")";
         }},
        {"Quantité", [](L l, F f) { return texteNombre(l.quantite, 4, f); }, [](L l) { return l.quantite; }},
        {"PMUP", [](L l, F f) { return texteNombre(l.cout, 4, f); }, [](L l) { return l.cout; }},
        {"Valeur", [](L l, F f) { return texteNombre(l.valeur, 2, f); }, [](L l) { return l.valeur; },
         [](V, S s, F f) { return texteNombre(s.somme.valeur, 2, f); }},
        {"Anomalies", [](L l, F) { return std::to_string(l.anomalies.size()); },
         [](L l) { return static_cast<double>(l.anomalies.size()); }, nullptr, false, true},
    };
    return colonnes;
}

// A column marked magasin shows only when more than one store is valued, and a column marked
// controles only when checks were asked.
bool montree(const Valorisation& v, const ColonneValorisation& c) {
    return (!c.magasin || v.magasins.size() > 1) && (!c.controles || v.controles);
}

std::vector<std::string> titres(const Valorisation& v) {
    std::vector<std::string> t;
    // Built from the same filtered list as the rows, so the titles and the cells stay aligned.
    for (const ColonneValorisation& c : colonnesValorisation(v)) t.push_back(c.titre);
    return t;
}

// The table's rows: each family's products, then its subtotal.
std::vector<std::vector<std::string>> rangees(const Valorisation& v, FormatCsv format) {
    const std::vector<ColonneValorisation> colonnes = colonnesValorisation(v);
    std::vector<std::vector<std::string>> lignes;
    std::size_t suivante = 0;
    for (const SousTotalFamille& s : sousTotaux(v)) {
        // The lines are already grouped by store then family in the subtotals' order, since
        // sousTotaux is built from these same lines. Each inner loop therefore takes exactly its
        // group's lines before that group's subtotal row.
        for (; suivante < v.lignes.size() && v.lignes[suivante].magasin == s.magasin &&
               v.lignes[suivante].famille == s.famille;
             ++suivante) {
            lignes.emplace_back();
            for (const ColonneValorisation& c : colonnes)
                lignes.back().push_back(c.cellule(v.lignes[suivante], format));
        }
        lignes.emplace_back();
        for (const ColonneValorisation& c : colonnes)
            lignes.back().push_back(c.sousTotal ? c.sousTotal(v, s, format) : std::string());
    }
    return lignes;
}

// The curve's columns: the total, each store's when several, each family's; then its rows, one a reading.
std::vector<std::string> titresCourbe(const Valorisation& v) {
    std::vector<std::string> t = {"Date", "Total"};
    if (v.magasins.size() > 1)
        for (const auto& [code, nom] : v.magasins) t.push_back("Magasin " + code);
    // Requires v.courbe to hold a value. parFamille is a map, so the families follow key order,
    // and the empty family, sorted first, is titled Sans famille.
    for (const auto& [famille, sommes] : v.courbe->parFamille) t.push_back(famille.empty() ? "Sans famille" : famille);
    return t;
}
std::vector<std::vector<std::string>> rangeesCourbe(const Valorisation& v, FormatCsv format) {
    const CourbeValorisation& c = *v.courbe;
    std::vector<std::vector<std::string>> lignes;
    for (std::size_t i = 0; i < c.jours.size(); ++i) {
        // Cells follow titresCourbe's order: the date, the total, each store when there are
        // several, then each family. parMagasin.at finds every store, since valoriser gives each
        // one its entry.
        std::vector<std::string> ligne = {date(c.jours[i]), texteNombre(c.total[i].valeur, 2, format)};
        if (v.magasins.size() > 1)
            for (const auto& [code, nom] : v.magasins)
                ligne.push_back(texteNombre(c.parMagasin.at(code)[i].valeur, 2, format));
        for (const auto& [famille, sommes] : c.parFamille) ligne.push_back(texteNombre(sommes[i].valeur, 2, format));
        lignes.push_back(std::move(ligne));
    }
    return lignes;
}
// A day asked after today, said after a heading.
std::string apresAujourdhui(const Valorisation& v) {
    // The two differ only when a day after today was asked, since valoriser keeps the earlier of
    // the two.
    if (v.jourDemande == v.jour) return {};
    return " ; le " + date(v.jourDemande) + " demandé est après aujourd'hui : l'état donné est celui d'aujourd'hui";
}

std::string enteteCourbe(const Valorisation& v) {
    return "Valeur du stock en fin de mois sur les douze mois jusqu'au " + date(v.jour) +
           " (quantités négatives à part) — société " + v.societe + apresAujourdhui(v);
}

// What a file for a French spreadsheet starts with: UTF-8's byte order mark.
constexpr const char* kMarqueUtf8 = "\xEF\xBB\xBF";

// Kept without the mark so that the curve can follow the valuation inside one CSV file, where a
// second mark would sit in the middle of the file.
void ecrireCourbeSansMarque(std::ostream& sortie, const Valorisation& v, FormatCsv format) {
    ecrireLigneCsv(sortie, {enteteCourbe(v)}, format);
    ecrireLigneCsv(sortie, titresCourbe(v), format);
    for (const std::vector<std::string>& ligne : rangeesCourbe(v, format)) ecrireLigneCsv(sortie, ligne, format);
}

void imprimer(std::ostream& sortie, const std::vector<std::string>& titresColonnes,
              const std::vector<bool>& aDroite, const std::vector<std::vector<std::string>>& lignes) {
    std::vector<ColonneTableau> colonnes;
    // aDroite must have an entry for every title.
    for (std::size_t i = 0; i < titresColonnes.size(); ++i) colonnes.push_back({titresColonnes[i], aDroite[i]});
    imprimerTableau(sortie, colonnes, lignes);
}

}  // namespace

// Example: 31/12/2025 gives 2025-12-31. The form is checked before any stoi, so stoi never sees a
// non-digit, and the size of 10 is checked first so that chiffres stays in bounds. 31/02/2025 has
// the form but fails ok() and is rejected, as is the year 0000.
std::string lireDateFrancaise(const std::string& texte) {
    const auto chiffres = [&](std::size_t debut, std::size_t n) {
        return std::all_of(texte.begin() + static_cast<std::ptrdiff_t>(debut),
                           texte.begin() + static_cast<std::ptrdiff_t>(debut + n),
                           [](unsigned char c) { return c >= '0' && c <= '9'; });
    };
    const bool forme = texte.size() == 10 && texte[2] == '/' && texte[5] == '/' && chiffres(0, 2) && chiffres(3, 2) &&
                       chiffres(6, 4);
    const year_month_day jour = forme ? year_month_day{year(std::stoi(texte.substr(6, 4))),
                                                       month(static_cast<unsigned>(std::stoi(texte.substr(3, 2)))),
                                                       day(static_cast<unsigned>(std::stoi(texte.substr(0, 2))))}
                                      : year_month_day{};
    if (!forme || !jour.ok() || jour.year() < year(1))
        throw ErreurSaisie("date incorrecte : « " + texte + " » ; une date JJ/MM/AAAA est attendue, par exemple "
                           "31/12/2025");
    return texteJour(jour);
}

std::string aujourdhui() { return reglesDuJour().jour; }

ChoixLot choixDe(const FenetreLot& fenetre) {
    ChoixLot choix;
    choix.portee = fenetre.Portee();
    choix.magasin = fenetre.codeMagasin();
    choix.nomMagasin = fenetre.nomMagasin();
    // ChoixLot keeps a single pair of bounds: the families' for a scope by families and the
    // products' otherwise. ChoixDonnes hands that same pair back for both.
    const bool familles = choix.portee == PorteeFamilles;
    choix.de = familles ? fenetre.familleDebut() : fenetre.produitDebut();
    choix.a = familles ? fenetre.familleFin() : fenetre.produitFin();
    choix.bon = fenetre.numeroBon();
    return choix;
}

// Twelve readings in rising order: the last day of each of the eleven months before jour's month,
// then jour itself. Example: 2025-03-15 gives 2024-04-30, 2024-05-31, …, 2025-02-28, 2025-03-15.
// The month arithmetic crosses the year, and the last day of February follows leap years. jour
// must be in ISO form.
std::vector<std::string> finsDeMois(const std::string& jour) {
    const year_month mois{year(std::stoi(jour.substr(0, 4))),
                          month(static_cast<unsigned>(std::stoi(jour.substr(5, 2))))};
    std::vector<std::string> fins;
    for (int avant = 11; avant >= 1; --avant) {
        const year_month m = mois - months(avant);
        fins.push_back(texteJour(year_month_day{year_month_day_last(m.year(), month_day_last(m.month()))}));
    }
    fins.push_back(jour);
    return fins;
}

// Every product counts in produits. A negative quantity's value goes only to valeurNegatifs, so
// valeur holds the non-negative stock; a zero quantity counts as non-negative.
void Somme::ajouter(double quantite, double valeurProduit) {
    ++produits;
    if (quantite < 0) {
        ++negatifs;
        valeurNegatifs += valeurProduit;
    } else {
        valeur += valeurProduit;
    }
}

std::string nomFamille(const Valorisation& v, const std::string& famille) {
    // Example: F1 named Fruits gives « F1 Fruits »; F1 with no name, or absent from famil, gives «
    // F1 ».
    if (famille.empty()) return "(sans famille)";
    const auto nom = v.familles.find(famille);
    return nom == v.familles.end() || nom->second.empty() ? famille : famille + " " + nom->second;
}

std::vector<SousTotalFamille> sousTotaux(const Valorisation& v) {
    std::vector<SousTotalFamille> sousTotaux;
    for (const LigneValorisation& l : v.lignes) {
        // A new subtotal opens whenever the store or the family differs from the previous line, so
        // a family split across non-adjacent lines would get two. valoriser sorts each store's
        // products by family to keep them together.
        if (sousTotaux.empty() || sousTotaux.back().magasin != l.magasin || sousTotaux.back().famille != l.famille)
            sousTotaux.push_back({l.magasin, l.famille, {}});
        sousTotaux.back().somme.ajouter(l.quantite, l.valeur);
    }
    return sousTotaux;
}

void Somme::ajouter(const Somme& autre) {
    valeur += autre.valeur;
    produits += autre.produits;
    negatifs += autre.negatifs;
    valeurNegatifs += autre.valeurNegatifs;
}

Somme totalMagasin(const Valorisation& v, const std::string& magasin) {
    Somme total;
    // Rebuilds the subtotals on each call, so the store's total is the sum of the subtotal rows
    // shown.
    for (const SousTotalFamille& s : sousTotaux(v))
        if (s.magasin == magasin) total.ajouter(s.somme);
    return total;
}

Somme totalSociete(const Valorisation& v) {
    Somme total;
    for (const auto& [code, nom] : v.magasins) total.ajouter(totalMagasin(v, code));
    return total;
}

Valorisation valoriser(TForm1& form1, const std::string& societe, const DemandeValorisation& demande,
                       const SuiviValorisation& suivi) {
    Valorisation v;
    v.societe = societe;
    v.controles = demande.controles.has_value();
    const std::string jourMeme = aujourdhui();
    // A day after today is valued as today; jourDemande keeps the day asked so that the headings
    // can say so.
    v.jourDemande = demande.jour.empty() ? jourMeme : demande.jour;
    v.jour = std::min(v.jourDemande, jourMeme);
    // Read in the reading order; the last is the day valued.
    const std::vector<std::string> lectures = demande.parMois ? finsDeMois(v.jour) : std::vector<std::string>{v.jour};
    // The curve's values by store and family, added up in the table's order: its totals are the table's.
    std::map<std::string, std::map<std::string, std::vector<Somme>>> courbe;

    std::string sujet = "les magasins, les produits et leurs familles";
    // sujet is updated before each step, so a database error caught below names what was being
    // read when it failed.
    try {
        const std::map<std::string, std::string> noms = magasinsDeLaSociete(form1.dbsource);
        for (const std::string& code : demande.magasins) {
            const auto nom = noms.find(code);
            // Stores keep the order asked. A code unknown in the company stops everything before
            // any product is read.
            if (nom == noms.end()) throw ErreurSaisie("magasin inconnu dans la société " + societe + " : " + code);
            v.magasins.emplace_back(code, nom->second);
        }
        std::map<std::string, Produit> produits;
        lireProduits(form1.dbsource, produits, v.familles);
        // The scope is resolved through a window that shows nothing and asks nothing.
        std::vector<std::string> codes = produitsDeLaPortee(form1, PorteeDonnee(demande.portee));
        // Managed products only, in the order of their family, then of their code.
        std::erase_if(codes, [&](const std::string& code) {
            const auto produit = produits.find(code);
            return produit == produits.end() || !produit->second.gere;
        });
        // The sort is stable, so inside a family the codes keep the order the scope returned.
        std::stable_sort(codes.begin(), codes.end(), [&](const std::string& a, const std::string& b) {
            return produits.at(a).famille < produits.at(b).famille;
        });

        // Products times stores: the number of lines the progress callback counts toward.
        const int total = static_cast<int>(codes.size() * v.magasins.size());
        int faits = 0;
        for (const auto& [magasin, nom] : v.magasins) {
            // Left empty when no checks are asked.
            HorsJournalMagasin horsJournal;
            if (demande.controles) {
                sujet = "les lignes que le recalcul laisse de côté dans le magasin " + magasin;
                horsJournal = form1.LireHorsJournal(magasin);
            }
            for (std::size_t i = 0; i < codes.size(); ++i) {
                const std::string& code = codes[i];
                // Read ahead by groups, each product's stock row and journal, with one statement a group.
                if (i % kProduitsLusEnsemble == 0) {
                    sujet = "les produits du magasin " + magasin;
                    form1.rejeu.lireProduits({codes.begin() + static_cast<std::ptrdiff_t>(i),
                                        codes.begin() + static_cast<std::ptrdiff_t>(std::min(i + kProduitsLusEnsemble,
                                                                                             codes.size()))},
                                       magasin);
                }
                // Checked before each product, so a stop request throws before any result exists.
                if (suivi.arret && suivi.arret())
                    throw ErreurArret("Valorisation arrêtée à la demande : rien n'est affiché, rien n'a été "
                                      "écrit.");
                sujet = "le produit " + code + " du magasin " + magasin;
                const Produit& produit = produits.at(code);
                std::optional<ControleProduit> controle;
                if (demande.controles) {
                    const auto hors = horsJournal.find(code);
                    // The check gets this product's lines that the recalculation leaves aside, or
                    // a null pointer when it has none.
                    controle.emplace(*demande.controles, code, hors == horsJournal.end() ? nullptr : &hors->second);
                }
                const Historique h = form1.HistoriqueProduit(code, magasin, controle ? &*controle : nullptr);

                // The state at each reading: the opening stock, then each movement dated up to it.
                EtatCout etat = h.ouverture;
                std::size_t suivant = 0;
                std::vector<Somme>& famille = courbe[magasin][produit.famille];
                // Resizing to the same size leaves the sums of earlier products in place.
                famille.resize(lectures.size());
                // Movements are walked once across all readings: suivant carries over, and each
                // reading takes the state after the last movement dated up to it, or the opening
                // state. Example: movements on 2025-03-10 and 2025-04-05 with readings 2025-03-31
                // and 2025-04-30 give the 03-10 state, then the 04-05 state.
                for (std::size_t r = 0; r < lectures.size(); ++r) {
                    for (; suivant < h.mouvements.size() && h.mouvements[suivant].first.DATE_BON <= lectures[r];
                         ++suivant)
                        etat = h.mouvements[suivant].second;
                    famille[r].ajouter(etat.Qte.versReel(), valeurAuCentime(etat));
                }
                LigneValorisation ligne;
                ligne.magasin = magasin;
                ligne.famille = produit.famille;
                ligne.produit = code;
                ligne.description = produit.description;
                // After the loop, etat is the state at the last reading, which is v.jour.
                ligne.quantite = etat.Qte.versReel();
                ligne.cout = etat.Pmup.versReel();
                ligne.valeur = valeurAuCentime(etat);
                for (const Anomalie& a : h.bilan.anomalies)
                    if (compteAuJour(a, v.jour, suivant == h.mouvements.size())) ligne.anomalies.push_back(a);
                // Only the movements after v.jour are looked at, and of those only the ones after
                // today count as future. With a past day asked, movements between that day and
                // today are neither valued nor reported.
                const auto futurs = std::count_if(h.mouvements.begin() + static_cast<std::ptrdiff_t>(suivant),
                                                  h.mouvements.end(),
                                                  [&](const auto& m) { return m.first.DATE_BON > jourMeme; });
                if (futurs > 0) {
                    v.mouvementsFuturs += static_cast<int>(futurs);
                    v.produitsFuturs.push_back(magasin + " " + code);
                }
                v.lignes.push_back(std::move(ligne));
                if (suivi.avance) suivi.avance(++faits, total);
            }
        }
    } catch (const ErreurBase& erreur) {
        // Database errors leave here rewritten with sujet, and the curve is built only when the
        // loops ran to the end.
        throw expliquerErreur(erreur, sujet);
    }
    if (!demande.parMois) return v;
    CourbeValorisation& c = v.courbe.emplace();
    c.jours = lectures;
    c.total.resize(lectures.size());
    // Each store's family sums are added to that store's column and to the company-wide column of
    // the family, so a family present in several stores gets one column summing them. The total is
    // the sum of the store columns.
    for (const auto& [magasin, nom] : v.magasins) {
        std::vector<Somme>& duMagasin = c.parMagasin[magasin];
        duMagasin.resize(lectures.size());
        for (const auto& [code, sommes] : courbe[magasin]) {
            std::vector<Somme>& famille = c.parFamille[code];
            famille.resize(lectures.size());
            for (std::size_t r = 0; r < lectures.size(); ++r) {
                duMagasin[r].ajouter(sommes[r]);
                famille[r].ajouter(sommes[r]);
            }
        }
        for (std::size_t r = 0; r < lectures.size(); ++r) c.total[r].ajouter(duMagasin[r]);
    }
    return v;
}

std::vector<ColonneValorisation> colonnesValorisation(const Valorisation& v) {
    std::vector<ColonneValorisation> colonnes;
    for (const ColonneValorisation& c : toutesLesColonnes())
        if (montree(v, c)) colonnes.push_back(c);
    return colonnes;
}

std::string enteteValorisation(const Valorisation& v) {
    std::string magasins;
    for (const auto& [code, nom] : v.magasins) magasins += (magasins.empty() ? "" : ", ") + code;
    // With one store, its code and name are shown; with several, only the codes, joined by commas.
    return "Valorisation du stock au " + date(v.jour) + " en fin de journée — société " + v.societe +
           (v.magasins.size() == 1 ? ", magasin " + magasins + " (" + v.magasins.front().second + ")"
                                   : ", magasins " + magasins) +
           apresAujourdhui(v);
}

std::vector<std::string> lignesTotauxValorisation(const Valorisation& v, FormatCsv f) {
    std::vector<std::string> lignes;
    // The value appears only when some product is negative.
    const auto negatifs = [&](const Somme& s) {
        return "Produits à quantité négative, valorisés à part (hors de cette valeur) : " +
               std::to_string(s.negatifs) +
               (s.negatifs ? ", valeur " + texteNombre(s.valeurNegatifs, 2, f) : std::string());
    };
    for (const auto& [code, nom] : v.magasins) {
        const Somme s = totalMagasin(v, code);
        lignes.push_back("Valeur du stock du magasin " + code + " (" + nom + ") : " + texteNombre(s.valeur, 2, f) +
                         ", " + nombreProduits(s.produits));
        lignes.push_back(negatifs(s));
    }
    // The company lines appear only when there are several stores, since with one store they would
    // repeat that store's lines.
    if (v.magasins.size() > 1) {
        const Somme s = totalSociete(v);
        lignes.push_back("Valeur du stock de la société " + v.societe + " : " + texteNombre(s.valeur, 2, f) + ", " +
                         std::to_string(v.magasins.size()) + " magasins");
        lignes.push_back(negatifs(s));
    }
    if (v.mouvementsFuturs > 0) {
        std::string produits;
        for (const std::string& p : v.produitsFuturs) produits += (produits.empty() ? "" : ", ") + p;
        lignes.push_back("Mouvements datés après aujourd'hui, comptés à aucune date : " +
                         std::to_string(v.mouvementsFuturs) + " (" + produits + ")");
    }
    // The anomaly count is added only when checks were asked.
    if (v.controles) lignes.push_back(compteAnomalies(totaux(anomaliesEnRapport(v))));
    return lignes;
}

void imprimerValorisation(std::ostream& sortie, const Valorisation& v) {
    std::vector<bool> aDroite;
    // Columns whose nombre() holds are right-aligned.
    for (const ColonneValorisation& c : colonnesValorisation(v)) aDroite.push_back(c.nombre());
    sortie << enteteValorisation(v) << "\n\n";
    imprimer(sortie, titres(v), aDroite, rangees(v, FormatCsv::Francais));
    sortie << '\n';
    for (const std::string& ligne : lignesTotauxValorisation(v, FormatCsv::Francais)) sortie << ligne << '\n';
    imprimerAnomalies(sortie, anomaliesEnRapport(v));
}

void ecrireValorisationCsv(std::ostream& sortie, const Valorisation& v, FormatCsv format) {
    // The mark is written only for the French format, once, at the start of the file.
    if (format == FormatCsv::Francais) sortie << kMarqueUtf8;
    ecrireLigneCsv(sortie, {enteteValorisation(v)}, format);
    ecrireLigneCsv(sortie, titres(v), format);
    for (const std::vector<std::string>& ligne : rangees(v, format)) ecrireLigneCsv(sortie, ligne, format);
    for (const std::string& total : lignesTotauxValorisation(v, format)) ecrireLigneCsv(sortie, {total}, format);
    ecrireAnomaliesCsv(sortie, anomaliesEnRapport(v), format);
    if (!v.courbe) return;
    // An empty line separates the valuation from the curve.
    ecrireLigneCsv(sortie, {}, format);
    ecrireCourbeSansMarque(sortie, v, format);
}

void imprimerCourbe(std::ostream& sortie, const Valorisation& v) {
    const std::vector<std::string> t = titresCourbe(v);
    // Every column is right-aligned except the dates.
    std::vector<bool> aDroite(t.size(), true);
    aDroite.front() = false;
    sortie << enteteCourbe(v) << "\n\n";
    imprimer(sortie, t, aDroite, rangeesCourbe(v, FormatCsv::Francais));
}

void ecrireCourbeCsv(std::ostream& sortie, const Valorisation& v, FormatCsv format) {
    if (format == FormatCsv::Francais) sortie << kMarqueUtf8;
    ecrireCourbeSansMarque(sortie, v, format);
}

void ecrireFichierPrive(const std::string& chemin, const std::string& texte) {
    const auto echec = [&](int code) {
        throw ErreurRapport("Impossible d'écrire le fichier « " + chemin + " » : " + raisonSysteme(code) + ".");
    };
    // The mode given to open applies only when the file is created, so fchmod brings an existing
    // file to 0600 as well. O_CLOEXEC keeps the descriptor from passing to a program started with
    // exec.
    Descripteur fichier(::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fichier.get() < 0 || ::fchmod(fichier.get(), 0600) != 0) echec(errno);
    // Loops over short writes; an EINTR failure retries without advancing.
    for (std::size_t ecrit = 0; ecrit < texte.size();) {
        const ssize_t n = ::write(fichier.get(), texte.data() + ecrit, texte.size() - ecrit);
        if (n < 0 && errno != EINTR) echec(errno);
        if (n > 0) ecrit += static_cast<std::size_t>(n);
    }
    // fsync runs before closing so that a failure to reach the disk is reported. On any throw,
    // Descripteur closes the descriptor itself.
    if (::fsync(fichier.get()) != 0 || fichier.fermer() != 0) echec(errno);
}
