// The stock's valuation at a day, through the library and through pmupstock-lot: on a small company whose every
// value is worked out by hand (each product's state at a day, the families, the stores, the negative quantities
// apart, the scopes, the month ends, the checks, bad input), and on the demo, where each product's line at today
// equals the stock row a real run leaves and at three past days its cost history at that day.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "Anomalies.h"
#include "Catalogue.h"
#include "Demo.h"
#include "Essai.h"
#include "Historique.h"
#include "ListeDeTest.h"
#include "Requete.h"
#include "USTOCK.h"
#include "Valorisation.h"

namespace {

namespace fs = std::filesystem;

// Outcome of one command-line run: statut is the exit code, or -1 when the process did not exit
// normally (for example when killed by a signal); erreurs holds the text written to standard
// error.
struct Resultat {
    int statut;
    std::string sortie;  // the standard output
    std::string erreurs;
};

// Runs PMUPSTOCK_LOT through the shell with the arguments pasted in as they are, so any path that
// could contain spaces must be quoted by the caller, as the demo suite does with the report path.
// Standard error goes to a temporary file named after this process id; it is read back and removed
// once the run has ended.
Resultat lancer(const std::string& arguments) {
    const std::string erreurs = fs::temp_directory_path() / ("valorisation-" + std::to_string(getpid()) + ".err");
    FILE* flux = popen((std::string(PMUPSTOCK_LOT) + " " + arguments + " 2>'" + erreurs + "'").c_str(), "r");
    std::string sortie;
    std::array<char, 4096> tampon{};
    while (std::size_t n = std::fread(tampon.data(), 1, tampon.size(), flux)) sortie.append(tampon.data(), n);
    // pclose waits for the child, so the error file is complete before it is read below.
    const int statut = pclose(flux);
    std::ifstream fichier(erreurs);
    const std::string texte((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
    fs::remove(erreurs);
    return {WIFEXITED(statut) ? WEXITSTATUS(statut) : -1, sortie, texte};
}

// The rows of a csv-point text, fields unquoted.
std::vector<std::vector<std::string>> lireCsv(const std::string& texte) {
    // The table starts as one row holding one empty field. Inside quotes, a doubled quote stands
    // for one quote, and commas, newlines and carriage returns are kept as text. Outside quotes, a
    // comma opens a new field, a newline opens a new row, and a carriage return is dropped. For
    // example, "a,\"b,c\"\r\n" gives the single row {"a", "b,c"}.
    std::vector<std::vector<std::string>> lignes(1, std::vector<std::string>(1));
    bool cite = false;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (cite && c == '"' && i + 1 < texte.size() && texte[i + 1] == '"') {
            lignes.back().back() += '"';
            ++i;
        } else if (c == '"') {
            cite = !cite;
        } else if (!cite && c == ',') {
            lignes.back().emplace_back();
        } else if (!cite && c == '\n') {
            lignes.emplace_back(1);
        } else if (cite || c != '\r') {
            lignes.back().back() += c;
        }
    }
    // A text ending in a newline leaves a last row holding only one empty field; that row is
    // removed, so an empty text gives no rows.
    if (lignes.back() == std::vector<std::string>(1)) lignes.pop_back();
    return lignes;
}

// A product's state at a day: quantity and cost, by store and product code.
using Etats = std::map<std::pair<std::string, std::string>, std::pair<double, double>>;

// Keyed by store and product code; if two lines share a key, the later one wins.
Etats etats(const Valorisation& v) {
    Etats e;
    for (const LigneValorisation& l : v.lignes) e[{l.magasin, l.produit}] = {l.quantite, l.cout};
    return e;
}

// The same from the command line's csv-point table: its product rows, the subtotals (no product) left out; the
// store of a valuation of one store is in its heading, not in a column.
Etats etats(const std::string& csv, const std::string& magasinSeul) {
    const auto lignes = lireCsv(csv);
    // Row 0 is the table's heading line and row 1 its column titles; at() throws if the text has
    // fewer than two rows.
    const std::vector<std::string>& titres = lignes.at(1);
    const auto colonne = [&](const char* titre) {
        return static_cast<std::size_t>(std::find(titres.begin(), titres.end(), titre) - titres.begin());
    };
    Etats e;
    for (std::size_t i = 2; i < lignes.size(); ++i) {
        const auto& l = lignes[i];
        // Rows with a different number of fields, such as the total lines under the table, are
        // skipped, as are subtotal rows, whose product field is empty.
        if (l.size() != titres.size() || l[colonne("Produit")].empty()) continue;
        const std::string magasin = colonne("Magasin") < titres.size() ? l[colonne("Magasin")] : magasinSeul;
        // stod can read these fields because the point format writes decimals with a point, for
        // example 15.0000.
        e[{magasin, l[colonne("Produit")]}] = {std::stod(l[colonne("Quantité")]), std::stod(l[colonne("PMUP")])};
    }
    return e;
}

// Product codes in the table's order, used to check how lines are sorted and which products a
// scope keeps.
std::vector<std::string> produits(const Valorisation& v) {
    std::vector<std::string> codes;
    for (const LigneValorisation& l : v.lignes) codes.push_back(l.produit);
    return codes;
}

// A company of two stores, worked out by hand. In M1, at the end of each day:
//   P1 (A)  10 at 2, an entry of 10 at 4 on 10/01/2026 (20 at 3), a delivery of 5 on 05/02/2026 (15 at 3), and an
//           entry dated 2099 that no day counts;
//   P2 (B)  1 at 5, a delivery of 3 on 05/02/2026: -2 at 5, valued apart;
//   P3 (C)  no stock row in M1, an entry of 2 at 7 on 10/01/2026; 1 at 7 in M2;
//   P4 (B)  4 at 3.456, never moved: its opening cost at two decimals, 3.46;
//   N1 (A)  not managed: never valued.
class ValorisationTest : public ::testing::Test {
protected:
    DossierEssai dossier{"valorisation"};
    SocieteEssai soc{dossier / "soc"};
    Connexion base;
    std::unique_ptr<TForm1> form1;

    // All rows are written through soc before base connects. form1 is then built on that
    // connection, and its product table is opened before any valuation runs.
    void SetUp() override {
        soc.petitCommerce();
        soc.produit("P4", "Sel", "OUI", "B", 1);
        soc.stock("P4", "M1", 3.456, 4);
        soc.stock("N1", "M1", 1, 50);
        soc.bonEntree(1, "2026-01-10", "M1");
        soc.ligneEntree(1, 1, "P1", 10, 1, 4);
        soc.ligneEntree(1, 2, "P3", 2, 1, 7);
        soc.bonLivraison(2, "2026-02-05", "M1");
        soc.ligneLivraison(2, 1, "P1", 5, 1, 0);
        soc.ligneLivraison(2, 2, "P2", 3, 1, 0);
        soc.bonEntree(3, "2099-01-01", "M1");
        soc.ligneEntree(3, 1, "P1", 10, 1, 100);
        soc.connecter(base);
        form1 = std::make_unique<TForm1>(base);
        form1->produit.open();
    }

    // Values the company PETIT. An empty day stands for today, and the rules of the day are
    // attached only when controles is true; every other field of the request keeps its default.
    Valorisation valoriserAu(const std::string& jour, std::vector<std::string> magasins = {"M1"}, ChoixLot portee = {},
                             bool parMois = false, bool controles = false) {
        DemandeValorisation demande;
        demande.jour = jour;
        demande.magasins = std::move(magasins);
        demande.portee = portee;
        demande.parMois = parMois;
        if (controles) demande.controles = reglesDuJour();
        return valoriser(*form1, "PETIT", demande);
    }

    // The company list the command line reads, naming this company PETIT.
    void listerSociete() {
        // The file is removed first, so the list holds PETIT alone and keeps nothing from another
        // test.
        fs::remove(fichierListeSocietes());
        ListeSocietesEssai liste(fichierListeSocietes());
        liste.societe("PETIT", "Petit commerce", dossier / "soc");
    }
};

TEST_F(ValorisationTest, AChaqueJourLEtatQueLeRejeuAtteint) {
    // Today is read once, so every case compares against the same day.
    const std::string aujourdhuiMeme = aujourdhui();
    const struct {
        std::string jour;
        Etats attendus;
    } cas[] = {
        // Before every movement: the opening stock, the cost at two decimals; no stock row: nothing.
        {"2025-12-31", {{{"M1", "P1"}, {10, 2}}, {{"M1", "P2"}, {1, 5}}, {{"M1", "P3"}, {0, 0}}, {{"M1", "P4"}, {4, 3.46}}}},
        {"2026-01-31", {{{"M1", "P1"}, {20, 3}}, {{"M1", "P2"}, {1, 5}}, {{"M1", "P3"}, {2, 7}}, {{"M1", "P4"}, {4, 3.46}}}},
        {"", {{{"M1", "P1"}, {15, 3}}, {{"M1", "P2"}, {-2, 5}}, {{"M1", "P3"}, {2, 7}}, {{"M1", "P4"}, {4, 3.46}}}},
        // After today: today's state, the day asked kept to be said.
        {"2099-12-31", {{{"M1", "P1"}, {15, 3}}, {{"M1", "P2"}, {-2, 5}}, {{"M1", "P3"}, {2, 7}}, {{"M1", "P4"}, {4, 3.46}}}},
    };
    for (const auto& c : cas) {
        const Valorisation v = valoriserAu(c.jour);
        EXPECT_EQ(etats(v), c.attendus) << c.jour;
        // P4 comes before P3 because family B sorts before C. N1, which is not managed, never
        // appears, at any day.
        EXPECT_EQ(produits(v), (std::vector<std::string>{"P1", "P2", "P4", "P3"})) << "by family, then code; N1 left out";
        // ISO dates compare as text in date order, so any day after today, like an empty day, is
        // valued at today.
        EXPECT_EQ(v.jour, c.jour.empty() || c.jour > aujourdhuiMeme ? aujourdhuiMeme : c.jour);
        // The day asked is kept as given; an empty day reads back as today.
        EXPECT_EQ(v.jourDemande, c.jour.empty() ? aujourdhuiMeme : c.jour);
        EXPECT_EQ(enteteValorisation(v).find("est après aujourd'hui") != std::string::npos, c.jour == "2099-12-31");
        // The 2099 entry counts as future even for the day 2099-12-31, because that day is brought
        // back to today before movements are counted.
        EXPECT_EQ(v.mouvementsFuturs, 1) << "the entry dated 2099, counted on no day";
        EXPECT_EQ(v.produitsFuturs, std::vector<std::string>{"M1 P1"});
    }
}

TEST_F(ValorisationTest, LesTotauxSontLaSommeDesFamillesEtLesNegatifsAPart) {
    // The expected values by hand: in M1, A is P1 at 15 × 3 = 45; B is P4 at 4 × 3.46 = 13.84,
    // with P2 at -2 × 5 = -10 kept apart; C is P3 at 2 × 7 = 14. M2 holds only P3, at 1 × 7 = 7,
    // and its other products are at zero.
    const Valorisation v = valoriserAu("", {"M1", "M2"});
    std::vector<std::tuple<std::string, std::string, double, int, int, double>> familles;
    for (const SousTotalFamille& s : sousTotaux(v))
        familles.emplace_back(s.magasin, s.famille, s.somme.valeur, s.somme.produits, s.somme.negatifs,
                              s.somme.valeurNegatifs);
    EXPECT_EQ(familles, (std::vector<std::tuple<std::string, std::string, double, int, int, double>>{
                            {"M1", "A", 45, 1, 0, 0},
                            {"M1", "B", 13.84, 2, 1, -10},
                            {"M1", "C", 14, 1, 0, 0},
                            {"M2", "A", 0, 1, 0, 0},
                            {"M2", "B", 0, 2, 0, 0},
                            {"M2", "C", 7, 1, 0, 0},
                        }));
    // 45 + 13.84 + 14 = 72.84. P2's -10 is counted only among the negatives, never in the value.
    const Somme m1 = totalMagasin(v, "M1");
    EXPECT_DOUBLE_EQ(m1.valeur, 72.84);
    EXPECT_EQ(m1.produits, 4);
    EXPECT_EQ(m1.negatifs, 1);
    EXPECT_DOUBLE_EQ(m1.valeurNegatifs, -10);
    EXPECT_DOUBLE_EQ(totalSociete(v).valeur, 72.84 + 7);
    // French format: decimal commas, one total per store with its negatives line, then the company
    // total over both stores (72.84 + 7 = 79.84), then the future movements, listed as store and
    // product.
    EXPECT_EQ(lignesTotauxValorisation(v, FormatCsv::Francais),
              (std::vector<std::string>{
                  "Valeur du stock du magasin M1 (Centre) : 72,84, 4 produits",
                  "Produits à quantité négative, valorisés à part (hors de cette valeur) : 1, valeur -10,00",
                  "Valeur du stock du magasin M2 (Nord) : 7,00, 4 produits",
                  "Produits à quantité négative, valorisés à part (hors de cette valeur) : 0",
                  "Valeur du stock de la société PETIT : 79,84, 2 magasins",
                  "Produits à quantité négative, valorisés à part (hors de cette valeur) : 1, valeur -10,00",
                  "Mouvements datés après aujourd'hui, comptés à aucune date : 1 (M1 P1)",
              }));

    // The table as the terminal shows it: each family's products, then its subtotal.
    std::ostringstream texte;
    // A table of M1 alone. Its first 18 characters hold the family and product columns, as the
    // expected lines below show, and its last 6 characters the value.
    imprimerValorisation(texte, valoriserAu(""));
    std::vector<std::string> lignes;
    std::istringstream flux(texte.str());
    // Each line's store and family columns and its value.
    for (std::string ligne; std::getline(flux, ligne);)
        if (ligne.size() > 24) lignes.push_back(ligne.substr(0, 18) + "|" + ligne.substr(ligne.size() - 6));
    const std::vector<std::string> familleB = {"B        P2       |-10,00", "B        P4       | 13,84",
                                               "B                 | 13,84"};
    // std::search needs the three lines to be consecutive: P2, then P4, then the family subtotal.
    // The subtotal of 13.84 leaves out P2's -10.
    EXPECT_NE(std::search(lignes.begin(), lignes.end(), familleB.begin(), familleB.end()), lignes.end()) << texte.str();
    EXPECT_NE(texte.str().find("  Total B Boissons (2 produits, dont 1 à quantité négative, hors total)  "),
              std::string::npos);
    std::ostringstream csv;
    ecrireValorisationCsv(csv, v, FormatCsv::Point);
    // The point format ends lines with CRLF, writes quantity and cost with four decimals and the
    // value with two, and puts each subtotal in a row whose product field is empty.
    EXPECT_NE(csv.str().find("\r\nMagasin,Famille,Produit,Désignation,Quantité,PMUP,Valeur\r\nM1,A,P1,Farine,15.0000,3.0000,"
                             "45.00\r\nM1,A,,Total A Alimentation (1 produit),,,45.00\r\n"),
              std::string::npos)
        << csv.str();
}

TEST_F(ValorisationTest, LaPorteeEstCelleDuRecalcul) {
    // bon defaults to "1", the entry voucher of the fixture; the family and product scopes ignore
    // it.
    const auto portee = [](PorteeRecalcul p, std::string de, std::string a, std::string bon = "1") {
        ChoixLot choix;
        choix.portee = p;
        choix.de = std::move(de);
        choix.a = std::move(a);
        choix.bon = std::move(bon);
        return choix;
    };
    const struct {
        ChoixLot choix;
        std::vector<std::string> attendus;
    } cas[] = {
        {portee(PorteeFamilles, "A", "A"), {"P1"}},
        {portee(PorteeFamilles, "B", "C"), {"P2", "P4", "P3"}},
        {portee(PorteeProduits, "P2", "P3"), {"P2", "P3"}},
        {portee(PorteeBonEntree, "", "", "1"), {"P1", "P3"}},
        {portee(PorteeProduits, "X1", "X9"), {}},
    };
    for (const auto& c : cas) EXPECT_EQ(produits(valoriserAu("", {"M1"}, c.choix)), c.attendus) << c.choix.de;

    // A store with no product in the scope: an empty table and a zero total.
    const Valorisation vide = valoriserAu("", {"M1"}, portee(PorteeProduits, "X1", "X9"));
    EXPECT_EQ(totalMagasin(vide, "M1").valeur, 0);
    // With zero products the word stays singular: "0 produit".
    EXPECT_EQ(lignesTotauxValorisation(vide, FormatCsv::Francais).front(),
              "Valeur du stock du magasin M1 (Centre) : 0,00, 0 produit");
}

TEST_F(ValorisationTest, LesFinsDeMoisSontLesValorisationsDeCesJours) {
    // Twelve days: the ends of the eleven months before the day, then the day itself. So
    // 2026-03-15 gives 2025-04-30 up to 2026-02-28, followed by 2026-03-15.
    EXPECT_EQ(finsDeMois("2026-03-15"),
              (std::vector<std::string>{"2025-04-30", "2025-05-31", "2025-06-30", "2025-07-31", "2025-08-31",
                                        "2025-09-30", "2025-10-31", "2025-11-30", "2025-12-31", "2026-01-31",
                                        "2026-02-28", "2026-03-15"}));
    // Index 10 of a series ending 2024-03-31 is February 2024, a leap year, so its last day is the
    // 29th.
    EXPECT_EQ(finsDeMois("2024-03-31")[10], "2024-02-29");
    // The series starts eleven months back: from 2026-01-31, the first month end is 2025-02-28.
    EXPECT_EQ(finsDeMois("2026-01-31")[0], "2025-02-28");

    const Valorisation v = valoriserAu("2026-03-15", {"M1", "M2"}, {}, true);
    ASSERT_TRUE(v.courbe);
    const CourbeValorisation& c = *v.courbe;
    ASSERT_EQ(c.jours.size(), 12u);
    // Index 8 is 2025-12-31, 9 is 2026-01-31, 10 is 2026-02-28 and 11 is the day itself. Each
    // reading is checked against a separate valuation at that day.
    for (const std::size_t i : {std::size_t(0), std::size_t(8), std::size_t(9), std::size_t(10), std::size_t(11)}) {
        const Valorisation auJour = valoriserAu(c.jours[i], {"M1", "M2"});
        EXPECT_DOUBLE_EQ(c.total[i].valeur, totalSociete(auJour).valeur) << c.jours[i];
        EXPECT_EQ(c.total[i].negatifs, totalSociete(auJour).negatifs) << c.jours[i];
        for (const char* magasin : {"M1", "M2"})
            EXPECT_DOUBLE_EQ(c.parMagasin.at(magasin)[i].valeur, totalMagasin(auJour, magasin).valeur) << c.jours[i];
        double familles = 0;
        for (const auto& [code, sommes] : c.parFamille) familles += sommes[i].valeur;
        EXPECT_NEAR(familles, c.total[i].valeur, 1e-9);
    }
    // Before any movement: P1 at 10 × 2 = 20, P2 at 1 × 5 = 5, P4 at 13.84, and P3 only in M2 at
    // 7, since M1 holds none of it yet.
    EXPECT_DOUBLE_EQ(c.total[8].valeur, 20 + 5 + 13.84 + 7);
    // After the January entry: P1 at 20 × 3 = 60, P2 at 5, P3 at 2 × 7 = 14 in M1, P4 at 13.84,
    // and M2 at 7, for a total of 99.84.
    EXPECT_DOUBLE_EQ(c.total[9].valeur, 60 + 5 + 14 + 13.84 + 7);
    EXPECT_DOUBLE_EQ(c.total[10].valeur, 45 + 14 + 13.84 + 7) << "P2 below zero, apart";
    // The comparison is exact: the last reading must be the very value of the table.
    EXPECT_EQ(c.total.back().valeur, totalSociete(v).valeur) << "the last reading is the table's";

    std::ostringstream csv;
    ecrireCourbeCsv(csv, v, FormatCsv::Point);
    const auto lignes = lireCsv(csv.str());
    // Fourteen rows: the heading, the column titles, and one row per day.
    ASSERT_EQ(lignes.size(), 14u) << csv.str();
    EXPECT_EQ(lignes[1], (std::vector<std::string>{"Date", "Total", "Magasin M1", "Magasin M2", "A", "B", "C"}));
    // Row 11 is the tenth day, 31/01/2026. M1 = 60 + 5 + 14 + 13.84 = 92.84. Family B = 5 + 13.84
    // = 18.84, and family C = 14 in M1 + 7 in M2 = 21.
    EXPECT_EQ(lignes[11], (std::vector<std::string>{"31/01/2026", "99.84", "92.84", "7.00", "60.00", "18.84", "21.00"}));
}

TEST_F(ValorisationTest, LesControlesNeComptentQueLesMouvementsJusquAuJour) {
    // Collects the check behind each anomaly on the product's lines, in the order the lines report
    // them.
    const auto anomalies = [](const Valorisation& v, const std::string& produit) {
        std::vector<Controle> controles;
        for (const LigneValorisation& l : v.lignes)
            if (l.produit == produit)
                for (const Anomalie& a : l.anomalies) controles.push_back(a.controle);
        return controles;
    };
    // Checks are attached only when the last argument is true.
    const Valorisation avant = valoriserAu("2026-01-31", {"M1"}, {}, false, true);
    EXPECT_TRUE(anomalies(avant, "P2").empty()) << "the delivery below zero comes later";
    EXPECT_TRUE(anomalies(avant, "P1").empty()) << "the entry dated 2099 is counted at no day";
    const Valorisation apres = valoriserAu("", {"M1"}, {}, false, true);
    // The product's own anomaly (its quantity against the stock row's) once the day reaches its journal's end.
    EXPECT_EQ(anomalies(apres, "P2"), (std::vector<Controle>{Controle::StockNegatif, Controle::QuantiteStock}));
    // P4 already has its anomaly at the earlier day: with no movement, its journal ends before
    // either day asked.
    EXPECT_EQ(anomalies(avant, "P4"), std::vector<Controle>{Controle::QuantiteStock}) << "never moved";
    EXPECT_TRUE(anomalies(apres, "P1").empty()) << "its journal ends in 2099";
    // Three anomalies, P2's two and P4's one, spread over two products.
    EXPECT_EQ(lignesTotauxValorisation(apres, FormatCsv::Francais).back(),
              "Anomalies trouvées par les contrôles : 3, sur 2 produits");
    std::ostringstream texte;
    imprimerValorisation(texte, apres);
    EXPECT_NE(texte.str().find("Anomalies\n"), std::string::npos) << "the column, then the list";
    EXPECT_NE(texte.str().find("M1       P2       Stock négatif"), std::string::npos) << texte.str();
}

TEST_F(ValorisationTest, NEcritRienNePrendAucunVerrouEtPasseLesLignesBloquees) {
    // A full dump of the company, including each row's record version, taken before the valuation.
    const std::string avant = soc.vidage(true);
    {
        // Another user holds P1's stock row and a line of its delivery.
        VerrouAutreUtilisateur autre(soc.connexion().database(),
                                     "update stock set puht = 99 where c_produit = 'P1';\n"
                                     "update d_livr set pmup = 99 where numbon = 2 and ordre = 1");
        // The heaviest request, with both stores, month ends and checks, so that every kind of
        // read meets the held rows.
        const Valorisation v = valoriserAu("", {"M1", "M2"}, {}, true, true);
        // 15 at 3 is the committed state; the other user's uncommitted 99 must not appear.
        EXPECT_EQ(etats(v).at({"M1", "P1"}), std::make_pair(15.0, 3.0)) << "the committed rows, read without waiting";
        // The form and the connection are closed inside the block, before the other user's hold
        // ends with the block.
        form1.reset();
        base.disconnect();
    }
    // Neither the valuation nor the other user's held changes may leave any row or record version
    // different.
    EXPECT_EQ(soc.vidage(true), avant) << "every row and its record version as they were";
}

TEST(LireDateFrancaise, UneDateJJMMAAAAOuUnRefus) {
    // JJ/MM/AAAA becomes the ISO form AAAA-MM-JJ; 29/02 is accepted only in a leap year.
    EXPECT_EQ(lireDateFrancaise("31/12/2025"), "2025-12-31");
    EXPECT_EQ(lireDateFrancaise("29/02/2024"), "2024-02-29");
    EXPECT_EQ(lireDateFrancaise("01/01/2099"), "2099-01-01");
    // Rejected: days that do not exist, day or month out of range, missing leading zeros, other
    // separators or orders, a two-digit year, words, an empty text, a trailing space and an
    // all-zero date.
    for (const char* texte : {"29/02/2025", "31/04/2025", "00/01/2025", "32/01/2025", "15/13/2025", "1/1/2025",
                              "2025-12-31", "31/12/25", "31-12-2025", "aujourd'hui", "", "31/12/2025 ", "00/00/0000"}) {
        try {
            lireDateFrancaise(texte);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << texte << " is no date";
        } catch (const ErreurSaisie& e) {
            // The message quotes the text exactly as given, between French guillemets, and ends
            // with an example.
            EXPECT_EQ(std::string(e.what()), std::string("date incorrecte : « ") + texte +
                                                 " » ; une date JJ/MM/AAAA est attendue, par exemple 31/12/2025");
        }
    }
}

TEST_F(ValorisationTest, LaCommandeRefuseSansRienOuvrirEtAfficheLeTableauEtLesMois) {
    // Nothing is opened: the company asked for does not even exist.
    const struct {
        std::string arguments, message;
    } refus[] = {
        {"--magasin M1 --valorisation --au 31/02/2026", "date incorrecte : « 31/02/2026 »"},
        {"--magasin M1 --valorisation --au 2026-01-31", "date incorrecte : « 2026-01-31 »"},
        {"--magasin M1 --au 31/01/2026", "--au et --par-mois ne servent qu'avec --valorisation"},
        {"--magasin M1 --par-mois", "--au et --par-mois ne servent qu'avec --valorisation"},
        {"--magasin M1 --valorisation --oui", "--valorisation n'écrit rien"},
        {"--magasin M1 --valorisation --apercu", "--valorisation n'écrit rien"},
        {"--magasin M1 --valorisation --rapport x.csv", "--valorisation n'écrit rien"},
    };
    for (const auto& r : refus) {
        // The company INCONNUE does not exist, so each refusal must come from checking the
        // arguments, before anything is opened.
        const Resultat resultat = lancer("--societe INCONNUE " + r.arguments);
        EXPECT_EQ(resultat.statut, 2) << r.arguments;
        // Every message on standard error starts with the program's name and " : ".
        EXPECT_NE(resultat.erreurs.find("pmupstock-lot : " + r.message), std::string::npos) << resultat.erreurs;
        EXPECT_TRUE(resultat.sortie.empty());
    }

    listerSociete();
    // At 31/01/2026, M1 holds 60 + 5 + 14 + 13.84 = 92.84.
    Resultat r = lancer("--societe PETIT --magasin M1 --valorisation --au 31/01/2026");
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_TRUE(r.sortie.starts_with("Valorisation du stock au 31/01/2026 en fin de journée — société PETIT, magasin M1 "
                                     "(Centre)\n\n"))
        << r.sortie;
    EXPECT_NE(r.sortie.find("\nValeur du stock du magasin M1 (Centre) : 92,84, 4 produits\n"), std::string::npos);

    r = lancer("--societe PETIT --magasin M1 --valorisation --au 31/12/2099 --format csv-point");
    EXPECT_EQ(r.statut, 0);
    // A valuation of one store has no Magasin column, so the store is supplied here.
    EXPECT_EQ(etats(r.sortie, "M1"), etats(valoriserAu("2099-12-31")));
    EXPECT_NE(r.sortie.find("est après aujourd'hui : l'état donné est celui d'aujourd'hui"), std::string::npos);

    r = lancer("--societe PETIT --tous-magasins --valorisation --format csv-point");
    // Every store in one table: the Magasin column is present, and the empty store passed in is
    // never used.
    EXPECT_EQ(etats(r.sortie, ""), etats(valoriserAu("", {"M1", "M2"})));
    // The total line contains a comma, so the point format writes it between quotes.
    EXPECT_NE(r.sortie.find("\r\n\"Valeur du stock de la société PETIT : 79.84, 2 magasins\"\r\n"), std::string::npos)
        << r.sortie;

    r = lancer("--societe PETIT --magasin M1 --valorisation --portee produits --de X1 --a X9");
    EXPECT_EQ(r.statut, 0);
    // An empty scope still prints the titles and dashes, then an empty line and a zero total.
    EXPECT_NE(r.sortie.find("Famille  Produit  Désignation  Quantité  PMUP  Valeur\n"
                            "-------  -------  -----------  --------  ----  ------\n\n"
                            "Valeur du stock du magasin M1 (Centre) : 0,00, 0 produit\n"),
              std::string::npos)
        << r.sortie;

    // The plain csv format separates fields with semicolons and writes decimal commas. Its CRLF
    // line ends leave a trailing "\r" on each line read by getline.
    r = lancer("--societe PETIT --magasin M1 --valorisation --par-mois --au 15/03/2026 --format csv");
    const std::vector<std::string> lignes = [&] {
        std::vector<std::string> l;
        std::istringstream flux(r.sortie);
        for (std::string ligne; std::getline(flux, ligne);) l.push_back(ligne);
        return l;
    }();
    ASSERT_EQ(lignes.size(), 14u) << r.sortie;
    EXPECT_EQ(lignes[1], "Date;Total;A;B;C\r");
    // M1 alone at 31/01/2026: A = 60, B = 5 + 13.84 = 18.84, C = 14, total 92.84.
    EXPECT_EQ(lignes[11], "31/01/2026;92,84;60,00;18,84;14,00\r");

    r = lancer("--societe PETIT --magasin M1 --valorisation --controles --sortie-anomalies");
    // Exit status 7 signals anomalies found by the checks when --sortie-anomalies is given; here
    // they come from P2 below zero.
    EXPECT_EQ(r.statut, 7) << "the delivery below zero";
    r = lancer("--societe PETIT --magasin ZZ --valorisation");
    EXPECT_EQ(r.statut, 2);
    // An unknown store gives exit status 2 and this exact single line on standard error.
    EXPECT_EQ(r.erreurs, "pmupstock-lot : magasin inconnu dans la société PETIT : ZZ\n");
    fs::remove(fichierListeSocietes());
}

// The demo's LEMOINE, its store M01 recalculated by a real run of the command line, once for the test program.
class ValorisationDemoTest : public ::testing::Test {
protected:
    // Shared by every test of the suite: the demo and the report of the single run are built once
    // in SetUpTestSuite.
    static inline std::unique_ptr<DossierEssai> dossier;
    static inline std::string rapport;

    static void SetUpTestSuite() {
        dossier = std::make_unique<DossierEssai>("valorisation-demo");
        // Building the demo from the fixed seed kGraineDemo gives the same company on every run.
        creerDemo(dossier->chemin() / "demo", kGraineDemo);
        fs::remove(fichierListeSocietes());
        {
            ListeSocietesEssai liste(fichierListeSocietes());
            liste.societe("LEMOINE", "Comptoir Lemoine et Fils", (dossier->chemin() / "demo" / "lemoine").string());
        }
        rapport = *dossier / "rapport.csv";
        // --oui makes the run write its recalculation to M01. The report path is quoted because
        // lancer hands its arguments to a shell.
        const Resultat r = lancer("--societe LEMOINE --magasin M01 --oui --format csv-point --rapport '" + rapport + "'");
        ASSERT_EQ(r.statut, 0) << r.erreurs;
    }
    static void TearDownTestSuite() {
        fs::remove(fichierListeSocietes());
        dossier.reset();
    }

    Connexion base;
    std::unique_ptr<TForm1> form1;

    void SetUp() override {
        // Each test opens its own connection to the company, after the run has written to it.
        connecterSociete(base, dossier->chemin() / "demo", "LEMOINE");
        form1 = std::make_unique<TForm1>(base);
        form1->produit.open();
    }

    Valorisation valoriserAu(const std::string& jour) {
        DemandeValorisation demande;
        demande.jour = jour;
        demande.magasins = {"M01"};
        return valoriser(*form1, "LEMOINE", demande);
    }
};

TEST_F(ValorisationDemoTest, AujourdhuiChaqueProduitALeStockQueLeRecalculAEcrit) {
    // The run's report: each product's recalculated quantity and cost; the stock rows: the cost it wrote.
    Etats duRecalcul;
    const auto lignes = lireCsv([] {
        std::ifstream fichier(rapport);
        return std::string((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
    }());
    // Rows are read from row 2 for as long as they have the width of the title row, so the totals
    // below the table are left out. Column 1 holds the product, column 4 the cost after the run
    // and column 7 the recalculated quantity, as the assertions after the loop check.
    for (std::size_t i = 2; i < lignes.size() && lignes[i].size() == lignes[1].size(); ++i)
        duRecalcul[{std::string("M01"), lignes[i][1]}] = {std::stod(lignes[i][7]), std::stod(lignes[i][4])};
    ASSERT_EQ(lignes[1][1], "Produit");
    ASSERT_EQ(lignes[1][4], "PMUP après");
    ASSERT_EQ(lignes[1][7], "Qté recalculée");
    std::map<std::string, double> stock;
    // The cost each M01 stock row now holds, as written by the run.
    Requete rangees(base, "select c_produit, puht from stock where codemagasin = 'M01'");
    for (rangees.open(); !rangees.eof(); rangees.next()) stock[rangees.texte(0)] = rangees.reel(1);

    const Valorisation v = valoriserAu("");
    const Etats commande =
        etats(lancer("--societe LEMOINE --magasin M01 --valorisation --format csv-point").sortie, "M01");
    EXPECT_EQ(commande, etats(v));
    ASSERT_GT(v.lignes.size(), 150u);
    // The one product moved after today (the entry dated 2052) is valued without that movement.
    EXPECT_EQ(v.produitsFuturs, std::vector<std::string>{std::string("M01 ") + kDateFuture});
    for (const LigneValorisation& l : v.lignes) {
        ASSERT_TRUE(duRecalcul.count({"M01", l.produit})) << l.produit;
        if (l.produit == kDateFuture) continue;
        // The comparison is exact: the valuation must reach the very quantity and cost the
        // recalculation wrote.
        EXPECT_EQ(std::make_pair(l.quantite, l.cout), duRecalcul.at({"M01", l.produit})) << l.produit;
        EXPECT_EQ(l.cout, stock.at(l.produit)) << l.produit;
        // The value is the quantity times the cost, rounded to cents.
        EXPECT_EQ(l.valeur, RoundTo(l.quantite * l.cout, -2));
    }
    // What the run recalculated besides: the products whose stock is not managed.
    std::set<std::string> autres;
    // Products present in the report but absent from the valuation must be exactly the unmanaged
    // ones. The test "is distinct from 'OUI'" also counts products whose gere is null.
    for (const auto& [cle, etat] : duRecalcul)
        if (!etats(v).count(cle)) autres.insert(cle.second);
    Requete nonGeres(base, "select c_produit from produit where gere is distinct from 'OUI'");
    std::set<std::string> attendus;
    for (nonGeres.open(); !nonGeres.eof(); nonGeres.next()) attendus.insert(nonGeres.texte(0));
    EXPECT_EQ(autres, attendus);
}

TEST_F(ValorisationDemoTest, AuxJoursPassesChaqueLigneEstLHistoriqueDuProduitACeJour) {
    // Each day is passed to the library in ISO form and to the command line in French form.
    for (const auto& [jour, jourFrancais] : {std::pair("2025-03-31", "31/03/2025"), std::pair("2025-06-30", "30/06/2025"),
                                            std::pair("2025-09-30", "30/09/2025")}) {
        const Valorisation v = valoriserAu(jour);
        const Etats commande = etats(
            lancer(std::string("--societe LEMOINE --magasin M01 --valorisation --format csv-point --au ") + jourFrancais)
                .sortie,
            "M01");
        EXPECT_EQ(commande, etats(v)) << jour;
        int bouges = 0;
        for (const LigneValorisation& l : v.lignes) {
            const HistoriqueProduit h = chargerHistorique(*form1, l.produit, "M01");
            EtatCout etat = h.historique.ouverture;
            bool bouge = false;
            // Starts from the opening state and keeps the state after the last listed movement
            // dated on or before the day; ISO dates compare correctly as text.
            for (const auto& [mouvement, apres] : h.historique.mouvements)
                if (mouvement.DATE_BON <= jour) {
                    etat = apres;
                    bouge = true;
                }
            EXPECT_EQ(l.quantite, etat.Qte.versReel()) << l.produit << " " << jour;
            EXPECT_EQ(l.cout, etat.Pmup.versReel()) << l.produit << " " << jour;
            bouges += bouge;
        }
        // If most products have moved by the day, the replay is being checked against real
        // movements, not just opening states.
        EXPECT_GT(bouges, 100) << "most products have moved by then";
    }
}

}  // namespace
