// The checks of each product's replay: every kind of anomaly on a product of its own, the values and the movement
// each names, the cost factor, and the written tables the same whether the checks run or not.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "Anomalies.h"
#include "Essai.h"
#include "FenetreLotEssai.h"
#include "Historique.h"
#include "Lot.h"
#include "USTOCK.h"
#include "base.h"

namespace {

// The rules every check run here uses: a cost factor of 3 and the recalculation day. The history
// comparisons below reuse this same object, so the batch and the history apply identical rules.
const ReglesControle kRegles{3, "2026-06-30"};

// An anomaly as one line: the check, the movement (piece document/line/component), the values.
std::string ligne(const Anomalie& a) {
    std::string texte(titreControle(a.controle));
    if (a.mouvement)
        texte += " " + a.mouvement->PIECE + " " + std::to_string(a.mouvement->NUMBON) + "/" +
                 std::to_string(a.mouvement->ORDRE) + "/" + std::to_string(a.mouvement->ORDRE2);
    return texte + " : " + detailAnomalie(a, FormatCsv::Francais);
}

// The batch over every product of the company, as after start-up.
struct Lot {
    explicit Lot(SocieteEssai& soc) { soc.connecter(datam.dbsource); }
    Rapport appliquer(bool apercu, std::optional<ReglesControle> controles) {
        // Reloading the product query with the start-up SQL reselects every product before each
        // run, so the batch covers the same products as the program at start-up.
        form1.produit.close();
        form1.produit.setSql(kSqlProduitsDemarrage);
        form1.produit.open();
        lot.setApercu(apercu);
        // An empty optional turns the checks off; the other test relies on this for its run
        // without checks.
        lot.setControles(std::move(controles));
        lot.appliquer(fenetre);
        return lot.rapport();
    }
    Tdatam datam{"", nullptr};
    TForm1 form1{datam.dbsource};
    RecalculLot lot{datam, form1};
    FenetreLotEssai fenetre;
};

// Groups the anomaly lines by product code, keeping the report's order within each product. A
// product without anomalies gets no key at all, so comparing the map with the expectations also
// asserts that the clean products report nothing.
std::map<std::string, std::vector<std::string>> parProduit(const Rapport& rapport) {
    std::map<std::string, std::vector<std::string>> anomalies;
    for (const LigneRapport& produit : rapport.produits)
        for (const Anomalie& a : produit.bilan.anomalies) anomalies[produit.bilan.code].push_back(ligne(a));
    return anomalies;
}

// Cases traced with factor 3: 2→6 is exactly ×3 and does not jump, while 2→6.0002 does; downward,
// 6→2 does not, while 6.0002→2 does. A positive cost falling to zero or changing sign jumps. A
// start from zero, two negatives and an unchanged cost do not.
TEST(CoutSaute, AuDelaDuFacteurVersZeroOuLAutreSigne) {
    const struct {
        double avant, apres;
        bool saute;
    } cas[] = {{2, 6, false}, {2, 6.0002, true}, {6, 2, false}, {6.0002, 2, true}, {2, 0, true},
               {0, 5, false}, {2, -1, true},   {-2, -5, false}, {5, 5, false}};
    for (const auto& c : cas) EXPECT_EQ(coutSaute(c.avant, c.apres, 3), c.saute) << c.avant << " → " << c.apres;
}

TEST(Controles, ChaqueSorteDAnomalieSurSonProduitAvecSonMouvementEtSesValeurs) {
    DossierEssai dossier("controles");
    SocieteEssai soc(dossier / "soc");
    // Seeds products that each carry one kind of anomaly, plus products that should stay clean.
    soc.anomaliesDeChaqueSorte();
    Lot lot(soc);
    const std::string negatif = " : l'entrée suivante donne son prix au coût, sans moyenne";
    const std::map<std::string, std::vector<std::string>> attendues = {
        {"PRIX",
         {"Prix d'entrée nul 10BE 1/1/0 : prix NULL, quantité 5,0000",
          "Prix d'entrée nul 10BE 21/1/0 : prix 0, quantité 5,0000",
          "Prix d'entrée nul 30RE 2/1/0 : prix NULL, quantité 1,0000"}},
        {"QTE",
         {"Quantité d'entrée nulle 10BE 3/1/0 : quantité (× coefficient) NULL, prix 3,0000 : l'entrée ne compte pas "
          "dans le coût",
          "Quantité d'entrée nulle 10BE 4/1/0 : quantité (× coefficient) 0, prix 3,0000 : l'entrée ne compte pas dans "
          "le coût"}},
        {"NEG",
         {"Stock négatif 40BL 5/1/0 : stock 10,0000 → -2,0000" + negatif,
          "Stock négatif 40BL 7/1/0 : stock 3,0000 → -1,0000" + negatif}},
        {"OUV", {"Stock négatif : stock d'ouverture -3,0000" + negatif}},
        {"SOI", {"Transfert du magasin vers lui-même 70BT 8/0/0 : quantité 3,0000 reçue et envoyée par le même bon"}},
        {"NG", {"Produit non géré en stock 50CO 10/1/1 : GERE « NON » : mouvement rejoué, quantité 2,0000"}},
        {"NUL", {"Produit non géré en stock 50CO 10/1/2 : GERE NULL : mouvement rejoué, quantité 2,0000"}},
        {"FUT", {"Date après le jour du recalcul 10BE 11/1/0 : bon du 01/07/2026, recalcul du 30/06/2026"}},
        {"SAUT", {"Saut de coût 10BE 14/1/0 : PMUP 2,0000 → 11,0000 (× 5,50)"}},
        {"AVANT", {"Coût très changé par le recalcul : PMUP avant 40,0000 → après 2,0000 (÷ 20,00)"}},
        {"NV",
         {"Bon non validé, hors du recalcul 40BL 16/1/0 : VALIDE « NON », quantité 3,0000",
          "Bon non validé, hors du recalcul 10BE 17/1/0 : VALIDE NULL, quantité 4,0000",
          "Bon non validé, hors du recalcul 41BL 18/1/1 : VALIDE « oui », quantité 4,0000"}},
        {"QS", {"Quantité différente du stock : stock de la base 7,0000, recalculé 10,0000, écart 3,0000"}},
    };
    // A preview writes nothing, so the history loaded afterwards replays the same database the
    // batch saw.
    const Rapport rapport = lot.appliquer(true, kRegles);
    EXPECT_EQ(parProduit(rapport), attendues) << "nothing for BON, SANS (no stock row), F (made) nor K (kit)";
    const TotauxRapport t = totaux(rapport);
    // 18 is the sum of the expected lines: 3+2+2+1+1+1+1+1+1+1+3+1 over the 12 product keys.
    EXPECT_EQ(t.anomalies, 18);
    EXPECT_EQ(compteAnomalies(t), "Anomalies trouvées par les contrôles : 18, sur 12 produits");

    // The history replays the database as it is with the same checks; a larger factor lets the jumps go.
    for (const auto& [produit, lignes] : attendues) {
        std::vector<std::string> historique;
        for (const Anomalie& a :
             chargerHistorique(lot.form1, produit, "M1", nullptr, &kRegles).historique.bilan.anomalies)
            historique.push_back(ligne(a));
        EXPECT_EQ(historique, lignes) << produit;
    }
    // The SAUT jump is ×5.50, which is under a factor of 6, so no anomaly is expected.
    const ReglesControle large{6, kRegles.jour};
    EXPECT_TRUE(chargerHistorique(lot.form1, "SAUT", "M1", nullptr, &large).historique.bilan.anomalies.empty());
    // An empty day disables the future-date check, so FUT reports nothing.
    const ReglesControle sansJour{3, ""};
    EXPECT_TRUE(chargerHistorique(lot.form1, "FUT", "M1", nullptr, &sansJour).historique.bilan.anomalies.empty());

    // Each anomaly of a replayed movement names its place in the replay.
    const Historique neg = chargerHistorique(lot.form1, "NEG", "M1", nullptr, &kRegles).historique;
    for (const Anomalie& a : neg.bilan.anomalies) {
        // Checked before the cast, because a negative rank converted to size_t would index far
        // outside the movements.
        ASSERT_GE(a.rang, 0);
        EXPECT_EQ(neg.mouvements.at(static_cast<std::size_t>(a.rang)).first.NUMBON, a.mouvement->NUMBON);
    }
}

// Two identical companies, one run with checks and one without, both real runs that write.
TEST(Controles, LesTablesEcritesSontLesMemesAvecOuSansLesControles) {
    DossierEssai dossier("controles-ecrits");
    SocieteEssai avec(dossier / "avec");
    SocieteEssai sans(dossier / "sans");
    for (SocieteEssai* soc : {&avec, &sans}) soc->anomaliesDeChaqueSorte();
    const std::string avant = avec.vidage();
    // Both seeds must match before the run, or comparing the tables afterwards would prove
    // nothing.
    ASSERT_EQ(sans.vidage(), avant);
    Lot lotAvec(avec);
    Lot lotSans(sans);
    const Rapport rapportAvec = lotAvec.appliquer(false, kRegles);
    const Rapport rapportSans = lotSans.appliquer(false, std::nullopt);
    // Makes sure the run really wrote, so the equality below is not just two untouched databases.
    EXPECT_NE(avec.vidage(), avant) << "the run wrote";
    EXPECT_EQ(avec.vidage(), sans.vidage()) << "every table, row by row";
    EXPECT_GT(totaux(rapportAvec).anomalies, 0);

    // The same accounts but for the anomalies, and the same report but for their column and section.
    ASSERT_EQ(rapportAvec.produits.size(), rapportSans.produits.size());
    for (std::size_t i = 0; i < rapportAvec.produits.size(); ++i) {
        // Takes a copy with its anomalies cleared, then compares every other account field by
        // field through std::tie.
        BilanProduit b = rapportAvec.produits[i].bilan;
        b.anomalies.clear();
        const BilanProduit& s = rapportSans.produits[i].bilan;
        EXPECT_EQ(std::tie(b.code, b.coutAvant, b.coutApres, b.quantiteBase, b.quantiteRecalculee, b.lignesModifiees,
                           b.plusGrandEcart, b.stockModifie),
                  std::tie(s.code, s.coutAvant, s.coutApres, s.quantiteBase, s.quantiteRecalculee, s.lignesModifiees,
                           s.plusGrandEcart, s.stockModifie));
        EXPECT_TRUE(s.anomalies.empty());
    }
    std::ostringstream csvAvec, csvSans;
    ecrireCsv(csvAvec, rapportAvec, FormatCsv::Francais);
    ecrireCsv(csvSans, rapportSans, FormatCsv::Francais);
    // Without checks, the report must have no Anomalies column and no anomaly section.
    EXPECT_EQ(csvSans.str().find("Anomalies"), std::string::npos) << "no trace of checks that did not run";
    EXPECT_NE(csvAvec.str().find(";Plus grand écart ligne;Anomalies\r\n"), std::string::npos);
    // With checks, the section follows a blank line (two CRLF) and lists the AVANT anomaly with
    // empty movement columns.
    EXPECT_NE(csvAvec.str().find("\r\n\r\nMagasin;Produit;Contrôle;Date;Pièce;Mouvement;Bon;Ligne;Composant;Détail\r\n"
                                 "M1;AVANT;Coût très changé par le recalcul;;;;;;;PMUP avant 40,0000 → après 2,0000 "
                                 "(÷ 20,00)\r\n"),
              std::string::npos)
        << csvAvec.str();
}

}  // namespace
