// The recalculation of one product in one store, on company databases built for each case.
#include <gtest/gtest.h>

#include "ErreurBase.h"
#include "Essai.h"
#include "USTOCK.h"

namespace {

// Fixture that gives each test a fresh company database with two stores, M1 and M2, and five
// products whose purchase price is 99. Later tests read that 99 back to show a price was left
// alone.
class RecalculTest : public ::testing::Test {
protected:
    DossierEssai dossier{"recalcul"};
    SocieteEssai soc{dossier / "soc1"};
    Connexion dbsource;

    // The stores and products are created before `connecter` so that `dbsource` opens a database
    // that already holds them.
    void SetUp() override {
        soc.magasin("M1", "Centre");
        soc.magasin("M2", "Nord");
        for (const char* p : {"P", "Q", "K", "F", "C"}) soc.produit(p, p, "OUI", {}, 99);
        soc.connecter(dbsource);
    }

    // A new `TForm1` is built on the shared connection for every call, so no cost state carries
    // over from one recalculation to the next. `maj` is passed through as given, and only the
    // exact text "OUI" updates the product's purchase price.
    void recalculer(const std::string& produit, const std::string& magasin = "M1", const std::string& maj = "NON") {
        TForm1 form1(dbsource);
        form1.RecalculerProduit(produit, magasin, maj);
    }

    // The query text is built by concatenation from the caller's strings. The callers only pass
    // fixed column, product and store names.
    double stock(const std::string& colonne, const std::string& produit = "P", const std::string& magasin = "M1") {
        return soc.reel("select " + colonne + " from stock where c_produit='" + produit + "' and codemagasin='" +
                        magasin + "'");
    }
};

TEST_F(RecalculTest, RejeuCompletDesDixMouvements) {
    // The stock row opens with a cost of 2.004, an opening quantity of 10 and `q_stock` 77. At the
    // end, `pmup` still reads 2.004 and `q_stock` still reads 77, so the replay starts from these
    // values but never rewrites those two columns.
    soc.stock("P", "M1", 2.004, 10, 77);
    // Day 1: incoming transfer then entry.
    soc.bonTransfert(1, "2026-01-01", "M2", "M1");
    soc.ligneTransfert(1, "P", 10, 3, 20);
    soc.bonEntree(2, "2026-01-01", "M1");
    soc.ligneEntree(2, 1, "P", 5, 2, 2.8);
    // Day 2: production of P, a return and a returned kit component.
    soc.bonProduction(3, "2026-01-02", "M1", "M2");
    soc.ligneProduction(3, 1, "P", 2, 1, 4.2);
    soc.bonRetour(4, "2026-01-02", "M1");
    soc.ligneRetour(4, 1, "P", 3, 1, 9);
    soc.ligneRetour(4, 2, "K", 1, 2, 0);
    soc.composantRetour(4, 2, 1, "P", 1, 5);
    // Day 3: delivery with a kit, consumption, exit, outgoing transfer.
    soc.bonLivraison(5, "2026-01-03 18:30:00", "M1");
    soc.ligneLivraison(5, 1, "P", 4, 2, 0, 20);
    soc.ligneLivraison(5, 2, "K", 1, 1, 0, 20);
    soc.composantLivraison(5, 2, 1, "P", 3, 0);
    soc.bonProduction(6, "2026-01-03", "M2", "M1");
    soc.ligneProduction(6, 1, "F", 2, 1, 0);
    soc.composantProduction(6, 1, 1, "P", 4, 0);
    soc.composantProduction(6, 1, 2, "Q", 2, 1.5);
    soc.bonSortie(7, "2026-01-03", "M1");
    // The exit is 2 at 2.7, or 5.4. The asserted total of 5.94 includes the 10 rate given here.
    soc.ligneSortie(7, "P", 2, 1, 0, 10);
    soc.bonTransfert(8, "2026-01-03", "M1", "M2");
    // The outgoing transfer gets the running cost of 2.7 as `puht`, but its header total stays
    // NULL. Only the incoming transfer, bon 1, gets totals: 10 × 3 = 30, with tva 6 and ttc 36.
    soc.ligneTransfert(8, "P", 5, 0, 20);
    // Day 4: entry, then a delivery taking the stock below zero.
    soc.bonEntree(9, "2026-01-04", "M1");
    soc.ligneEntree(9, 1, "P", 15, 1, 3.3);
    soc.bonLivraison(10, "2026-01-04", "M1");
    soc.ligneLivraison(10, 1, "P", 40, 1, 0, 20);
    // Day 5: an entry that leaves the stock negative, then one that brings it back above zero.
    soc.bonEntree(11, "2026-01-05", "M1");
    soc.ligneEntree(11, 1, "P", 4, 1, 5);
    soc.bonEntree(12, "2026-01-05", "M1");
    soc.ligneEntree(12, 1, "P", 10, 1, 2.12345);
    // Bon 13 is created with "NON", and its 100 at 100 shows up nowhere in the results below.
    soc.bonEntree(13, "2026-01-05", "M1", "NON");
    soc.ligneEntree(13, 1, "P", 100, 1, 100);

    recalculer("P", "M1", "OUI");

    // Opening 10 at 2.00; 00BT +10 at 3 → 2.5; 10BE +10 at 2.8 → 2.6; 20PR +2 at 4.2 → 2.7; returns keep 2.7.
    const struct {
        const char* select;
        double attendu;
    } lectures[] = {
        {"select totalht from bon_transf where numbon=1", 30},
        {"select tva from bon_transf where numbon=1", 6},
        {"select totalttc from bon_transf where numbon=1", 36},
        {"select puht from d_transf where numbon=1", 3},
        {"select pump from d_ret where numbon=4 and ordre=1", 2.7},
        {"select pmup from d_ensr where numpiece=4", 2.7},
        {"select pmup from d_livr where numbon=5 and ordre=1", 2.7},
        {"select pmup from d_ensl where numpiece=5", 2.7},
        {"select valeurstock from bon_livr where numbon=5", 21.6},
        {"select tvastock from bon_livr where numbon=5", 4.32},
        {"select pmup from d_ensa where numpiece=6 and ordre=1", 2.7},
        {"select pmup from d_assemb where numbon=6", 6.9},
        {"select puht from d_sort where numbon=7", 2.7},
        {"select totalttc from bon_sort where numbon=7", 5.94},
        {"select puht from d_transf where numbon=8", 2.7},
        {"select pmup from d_livr where numbon=10", 3},  // 15 at 3.3 into 15 at 2.7
        {"select puht from stock where c_produit='P'", 2.1234},
        {"select ancpuht from stock where c_produit='P'", 3},
        {"select q_stock from stock where c_produit='P'", 77},
        {"select pmup from stock where c_produit='P'", 2.004},
        {"select puht from produit where c_produit='P'", 2.12345},
        {"select puht from d_entr where numbon=12", 2.12345},
    };
    // The query text is streamed into the failure message, so a failing row names itself.
    for (const auto& l : lectures) EXPECT_DOUBLE_EQ(soc.reel(l.select), l.attendu) << l.select;
    EXPECT_TRUE(soc.estNul("select totalht from bon_transf where numbon=8"));
}

TEST_F(RecalculTest, EtatInitialDepuisLaLigneDeStock) {
    const struct {
        double pmup, qteDebut, attenduPuht, attenduAvecEntree;
    } cas[] = {
        {1.23456, 10.00005, 1.23, 1.615},  // (10 × 2 + 10 × 1.23) / 20: the quantity is 10.0000
        {0.375, 10, 0.37, 1.185},
    };
    for (const auto& c : cas) {
        // Each case starts from an empty stock and no entries, so the entry added by the previous
        // case cannot shift this one.
        soc.sql("delete from stock; delete from d_entr; delete from bon_entr");
        soc.stock("P", "M1", c.pmup, c.qteDebut);
        recalculer("P");
        EXPECT_EQ(stock("puht"), c.attenduPuht);
        EXPECT_EQ(stock("ancpuht"), c.attenduPuht);
        soc.bonEntree(1, "2026-01-01", "M1");
        soc.ligneEntree(1, 1, "P", 10, 1, 2);
        recalculer("P");
        EXPECT_EQ(stock("puht"), c.attenduAvecEntree);
        EXPECT_EQ(stock("ancpuht"), c.attenduPuht);
    }
}

// With no entry at all, both the delivery and the exit take the opening cost of 1.456 rounded to
// 1.46. The stock row ends with the same value in `puht` and `ancpuht`.
TEST_F(RecalculTest, SortiesSeulementAuCoutDOuverture) {
    soc.stock("P", "M1", 1.456, 5);
    soc.bonLivraison(1, "2026-01-01", "M1");
    soc.ligneLivraison(1, 1, "P", 2, 1, 0);
    soc.bonSortie(2, "2026-01-02", "M1");
    soc.ligneSortie(2, "P", 1, 1, 0);
    recalculer("P");
    EXPECT_EQ(soc.reel("select pmup from d_livr"), 1.46);
    EXPECT_EQ(soc.reel("select puht from d_sort"), 1.46);
    EXPECT_EQ(stock("puht"), 1.46);
    EXPECT_EQ(stock("ancpuht"), 1.46);
}

// A line is left alone when it holds its cost already; one without any (NULL reads as 0) takes a cost of 0, by a
// replay as by a handler alone.
TEST_F(RecalculTest, UneLigneSansCoutRecoitUnCoutNul) {
    soc.stock("P", "M1", 0, 5);
    soc.bonLivraison(1, "2026-01-01", "M1");
    soc.ligneLivraison(1, 1, "P", 1, 1, std::nullopt);
    soc.ligneLivraison(1, 2, "P", 1, 1, 0);
    soc.bonSortie(2, "2026-01-02", "M1");
    soc.ligneSortie(2, "P", 1, 1, std::nullopt);
    soc.bonLivraison(3, "2026-01-02", "M1");
    soc.ligneLivraison(3, 1, "Q", 1, 1, std::nullopt);
    recalculer("P");
    // Both lines of bon 1 hold 0: the NULL one and the explicit zero. The opening cost here is 0,
    // so the two cases cannot be told apart by value.
    EXPECT_EQ(soc.compte("d_livr", "numbon = 1 and pmup = 0"), 2);
    EXPECT_EQ(soc.reel("select puht from d_sort"), 0);
    EXPECT_FALSE(soc.estNul("select puht from d_sort"));
    // Recalculating P does not touch Q's delivery line. Here the handler is called on its own,
    // with a fresh `EtatCout`, to check that it alone also fills that NULL cost.
    TForm1 form1(dbsource);
    EtatCout etat;
    form1.Traite40BL(etat, {"40BL", 1, 0, "2026-01-02", "Q", 3, 1, 0});
    EXPECT_FALSE(soc.estNul("select pmup from d_livr where numbon = 3"));
}

// P has a stock row only in M2. The M1 lines still get the cost of 3 from the entry, and the
// delivery value is 1 × 3. No stock row is created for M1.
TEST_F(RecalculTest, SansLigneDeStockLesLignesSontQuandMemeReecrites) {
    soc.stock("P", "M2", 4, 4);
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P", 2, 1, 3);
    soc.bonLivraison(2, "2026-01-02", "M1");
    soc.ligneLivraison(2, 1, "P", 1, 1, 0);
    recalculer("P");
    EXPECT_EQ(soc.reel("select pmup from d_livr"), 3);
    EXPECT_EQ(soc.reel("select valeurstock from bon_livr"), 3);
    EXPECT_EQ(soc.compte("stock"), 1);
    EXPECT_TRUE(soc.estNul("select puht from stock where codemagasin='M2'")) << "another store's row is untouched";
}

TEST_F(RecalculTest, SuiviDuPrixAchatSeulementPourOUIExact) {
    soc.stock("P", "M1", 1, 1);
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P", 1, 1, 2.123456);
    soc.bonLivraison(2, "2026-01-02", "M1");
    soc.ligneLivraison(2, 1, "P", 1, 1, 0);
    soc.bonRetour(3, "2026-01-03", "M1");
    soc.ligneRetour(3, 1, "P", 1, 1, 8);
    // A lowercase, empty or trailing-space "OUI" leaves the product price at 99.
    for (const char* maj : {"NON", "oui", "", "OUI "}) {
        recalculer("P", "M1", maj);
        EXPECT_EQ(soc.reel("select puht from produit where c_produit='P'"), 99) << maj;
    }
    // With "OUI", the product takes the last entry's price of 2.123456 unrounded. The later return
    // at 8 does not replace it.
    recalculer("P", "M1", "OUI");
    EXPECT_EQ(soc.reel("select puht from produit where c_produit='P'"), 2.123456) << "returns do not carry it";
}

// The transfer is listed after the entry on the same day, yet the product price ends at the
// entry's 5.5 rather than 4.4.
TEST_F(RecalculTest, EntreeEtTransfertLeMemeJourFinissentAuPrixDeLEntree) {
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P", 1, 1, 5.5);
    soc.bonTransfert(2, "2026-01-01", "M2", "M1");
    soc.ligneTransfert(2, "P", 1, 4.4);
    recalculer("P", "M1", "OUI");
    EXPECT_EQ(soc.reel("select puht from produit where c_produit='P'"), 5.5);
}

// Recalculating C writes the component cost, 3, and the finished line's cost, 2 × 3 / 1 = 6. F is
// recalculated afterwards, and its stock cost then reads 6.
TEST_F(RecalculTest, ProductionLeProduitFiniReprendLeCoutDeSesComposants) {
    soc.stock("C", "M1", 3, 10);
    soc.stock("F", "M1", 0, 0);
    soc.bonProduction(20, "2026-02-01", "M1", "M1");
    soc.ligneProduction(20, 1, "F", 1, 1, 0);
    soc.composantProduction(20, 1, 1, "C", 2, 0);
    recalculer("C");
    EXPECT_EQ(soc.reel("select pmup from d_ensa where numpiece=20"), 3);
    EXPECT_EQ(soc.reel("select pmup from d_assemb where numbon=20"), 6);
    recalculer("F");
    EXPECT_EQ(stock("puht", "F"), 6);
}

// The check constraint refuses any exit cost of 0.5 or more. Writing the exit at the running cost
// of (10 × 1 + 10 × 3) / 20 = 2 therefore fails. The delivery written before the failure stays
// written. The stock row keeps its earlier 7 and 6, because it is only written after the replay.
TEST_F(RecalculTest, UneErreurArreteLeProduitEtGardeSaLigneDeStock) {
    soc.stock("P", "M1", 1, 10);
    soc.sql("update stock set puht=7, ancpuht=6");
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P", 10, 1, 3);
    soc.bonLivraison(2, "2026-01-02", "M1");
    soc.ligneLivraison(2, 1, "P", 1, 1, 0);
    soc.bonSortie(3, "2026-01-03", "M1");
    soc.ligneSortie(3, "P", 1, 1, 0);
    soc.sql("alter table d_sort add constraint refus check (puht < 0.5)");
    EXPECT_THROW(recalculer("P"), ErreurBase);
    EXPECT_EQ(soc.reel("select pmup from d_livr"), 2) << "written before the failure, kept";
    EXPECT_EQ(stock("puht"), 7);
    EXPECT_EQ(stock("ancpuht"), 6);
}

}  // namespace
