// The movement journal of one product in one store, on a company database built for each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "Essai.h"
#include "USTOCK.h"

namespace {

using Attendu = std::tuple<std::string, double, double, std::string, int, int, int>;  // piece..ordre2

// Fixture for the journal cases. gtest builds a new one for each case, so every case starts from
// its own company with stores M1 and M2 and products P, K and F. Each case adds its documents
// through soc and reads a journal back through journal().
class JournalTest : public ::testing::Test {
protected:
    // Declared before soc because members are built in declaration order and destroyed in reverse.
    // The company is made inside this folder, so the folder must exist before soc is built and
    // must outlive it.
    DossierEssai dossier{"journal"};
    SocieteEssai soc{dossier / "soc1"};
    // Left unconnected here. SetUp hands it to soc.connecter, and every TForm1 that journal()
    // builds runs its query on it.
    Connexion dbsource;

    void SetUp() override {
        soc.magasin("M1", "Magasin un");
        soc.magasin("M2", "Magasin deux");
        soc.produit("P", "Produit suivi");
        soc.produit("K", "Kit");
        soc.produit("F", "Produit fini");
        soc.connecter(dbsource);
    }

    // Sets the store and product parameters on the replay query PROD, opens it, and walks every
    // row it returns. LecteurJournal decodes each row into a LigneMouvement, and the seven fields
    // the cases compare are kept in the query's own order. C_PRODUIT is checked on each row
    // instead of being kept, since it must equal the product asked for.
    std::vector<Attendu> journal(const std::string& produit, const std::string& magasin) {
        // A new form for each call, so its query starts closed and takes the parameters set just
        // below.
        TForm1 form1(dbsource);
        form1.rejeu.PROD.setTexte("mag", magasin);
        form1.rejeu.PROD.setTexte("prod", produit);
        // Both parameters are set before open(), since the query's rows are chosen when it opens.
        form1.rejeu.PROD.open();
        LecteurJournal lecteur(form1.rejeu.PROD);
        std::vector<Attendu> lignes;
        // A single LigneMouvement is reused across rows. Each row is read into it and copied out
        // before the next row is read.
        LigneMouvement l;
        for (; !form1.rejeu.PROD.eof(); form1.rejeu.PROD.next()) {
            lecteur.lire(l);
            EXPECT_EQ(l.C_PRODUIT, produit);
            // The fields go in the order of Attendu, so a whole journal compares with one
            // EXPECT_EQ.
            lignes.emplace_back(l.PIECE, l.QTE, l.PUHT, l.DATE_BON, l.NUMBON, l.ORDRE, l.ORDRE2);
        }
        return lignes;
    }
};

// One document of each kind touches P in M1, on rising dates, so the expected list follows date
// then code. The numbers are traced from the calls: the entry's 5 and 2 come out as QTE 10, the
// delivery's 2 and 1.5 as 3, and a component's 3 under K's line of 1 and 2 as 6.
TEST_F(JournalTest, ChaqueCodeAvecSaQuantiteSonPrixEtSesIdentifiants) {
    // In the expected list this document shows as 00BT in M1. Document 8, whose two stores are
    // given the other way round, shows as 70BT.
    soc.bonTransfert(1, "2026-01-10", "M2", "M1");
    soc.ligneTransfert(1, "P", 4, 2.5);
    soc.bonEntree(2, "2026-01-10", "M1");
    soc.ligneEntree(2, 3, "P", 5, 2, 1.25);
    // P on this production line is counted in M1, the first store given. Document 6 gives its
    // stores the other way round and lists its component P in M1 as 50CO.
    soc.bonProduction(3, "2026-01-11", "M1", "M2");
    soc.ligneProduction(3, 1, "P", 2, 3, 7.5);
    soc.bonRetour(4, "2026-01-12", "M1");
    soc.ligneRetour(4, 2, "P", 3, 2, 1.75);
    soc.ligneRetour(4, 5, "K", 1, 2, 0);
    soc.composantRetour(4, 5, 1, "P", 3, 1.8);
    // The header carries a time of day, but the journal row keeps only the date: 2026-01-13.
    soc.bonLivraison(5, "2026-01-13 17:45:00", "M1");
    soc.ligneLivraison(5, 1, "P", 2, 1.5, 1.9);
    soc.ligneLivraison(5, 2, "K", 1, 2, 0);
    soc.composantLivraison(5, 2, 7, "P", 3, 1.95);
    soc.bonProduction(6, "2026-01-14", "M2", "M1");
    soc.ligneProduction(6, 4, "F", 1, 1, 0);
    soc.composantProduction(6, 4, 2, "P", 6, 2.05);
    soc.bonSortie(7, "2026-01-15", "M1");
    // This line and the next are 1×2 and 2×1 of the same exit. They come out as two identical 60BS
    // rows, neither merged nor dropped.
    soc.ligneSortie(7, "P", 1, 2, 2.1);
    soc.ligneSortie(7, "P", 2, 1, 2.1);
    soc.bonTransfert(8, "2026-01-16", "M1", "M2");
    soc.ligneTransfert(8, "P", 1, 2.2);

    // Each tuple holds piece, QTE, PUHT, DATE_BON, NUMBON, ORDRE and ORDRE2. ORDRE2 is nonzero
    // only on the component rows 31RE, 41BL and 50CO. Transfers and exits carry ORDRE 0.
    const std::vector<Attendu> attendu = {
        {"00BT", 4, 2.5, "2026-01-10", 1, 0, 0},  {"10BE", 10, 1.25, "2026-01-10", 2, 3, 0},
        {"20PR", 6, 7.5, "2026-01-11", 3, 1, 0},  {"30RE", 3, 1.75, "2026-01-12", 4, 2, 0},
        {"31RE", 6, 1.8, "2026-01-12", 4, 5, 1},  {"40BL", 3, 1.9, "2026-01-13", 5, 1, 0},
        {"41BL", 6, 1.95, "2026-01-13", 5, 2, 7}, {"50CO", 6, 2.05, "2026-01-14", 6, 4, 2},
        {"60BS", 2, 2.1, "2026-01-15", 7, 0, 0},  {"60BS", 2, 2.1, "2026-01-15", 7, 0, 0},
        {"70BT", 1, 2.2, "2026-01-16", 8, 0, 0},
    };
    EXPECT_EQ(journal("P", "M1"), attendu);
}

// The documents are inserted out of order. The entry of 02-28 is listed first. On 03-01 the
// entry's 10BE comes before the delivery's 40BL, although the delivery was stamped 08:00 and the
// entry has no time, so the time of day takes no part in the order.
TEST_F(JournalTest, DateSansHeurePuisCodeEntreesAvantSorties) {
    soc.bonLivraison(1, "2026-03-01 08:00:00", "M1");
    soc.ligneLivraison(1, 1, "P", 1, 1, 0);
    soc.bonEntree(9, "2026-03-01", "M1");
    soc.ligneEntree(9, 1, "P", 1, 1, 3);
    soc.bonEntree(2, "2026-02-28", "M1");
    soc.ligneEntree(2, 1, "P", 1, 1, 2);
    std::vector<std::string> ordre;
    // Piece and date are joined as piece@date so that only the order is compared.
    for (const Attendu& l : journal("P", "M1")) ordre.push_back(std::get<0>(l) + "@" + std::get<3>(l));
    EXPECT_EQ(ordre, (std::vector<std::string>{"10BE@2026-02-28", "10BE@2026-03-01", "40BL@2026-03-01"}));
}

// Every document carries the same date, so only VALIDE and the store decide which rows come out.
TEST_F(JournalTest, SeulsLesBonsValidesDeChaqueGenreEtLeMagasinDemande) {
    // One document of every kind moving P in M1, its header's VALIDE set by each case.
    soc.bonTransfert(1, "2026-01-01", "M1", "M2");
    soc.ligneTransfert(1, "P", 1, 1);
    soc.bonTransfert(2, "2026-01-01", "M2", "M1");
    soc.ligneTransfert(2, "P", 1, 1);
    soc.bonEntree(3, "2026-01-01", "M1");
    soc.ligneEntree(3, 1, "P", 1, 1, 1);
    // Both stores are M1, so the production's own line P (20PR) and its component P under F (50CO)
    // both belong to M1's journal.
    soc.bonProduction(4, "2026-01-01", "M1", "M1");
    soc.ligneProduction(4, 1, "P", 1, 1, 1);
    soc.ligneProduction(4, 2, "F", 1, 1, 1);
    soc.composantProduction(4, 2, 1, "P", 1, 1);
    soc.bonRetour(5, "2026-01-01", "M1");
    soc.ligneRetour(5, 1, "P", 1, 1, 1);
    soc.ligneRetour(5, 2, "K", 1, 1, 1);
    soc.composantRetour(5, 2, 1, "P", 1, 1);
    soc.bonLivraison(6, "2026-01-01", "M1");
    soc.ligneLivraison(6, 1, "P", 1, 1, 1);
    soc.ligneLivraison(6, 2, "K", 1, 1, 1);
    soc.composantLivraison(6, 2, 1, "P", 1, 1);
    soc.bonSortie(7, "2026-01-01", "M1");
    soc.ligneSortie(7, "P", 1, 1, 1);
    // Each header table is paired with the piece codes its rows give. Transfers, productions,
    // returns and deliveries each give two codes: the two sides of a transfer, or a line and a
    // component.
    const std::vector<std::pair<std::string, std::set<std::string>>> entetes = {
        {"bon_transf", {"00BT", "70BT"}}, {"bon_entr", {"10BE"}},         {"bon_assemb", {"20PR", "50CO"}},
        {"bon_ret", {"30RE", "31RE"}},    {"bon_livr", {"40BL", "41BL"}}, {"bon_sort", {"60BS"}}};
    const struct {
        const char* valide;
        std::size_t lignes;
    } cas[] = {{"'OUI'", 10}, {"'NON'", 0}, {"NULL", 0}, {"'oui'", 0}, {"'Oui'", 0}, {"' OU'", 0}};
    for (const auto& c : cas) {
        // Names the VALIDE value in any failure message of this iteration.
        SCOPED_TRACE(c.valide);
        // All six headers are set to the case's value at once.
        for (const auto& [entete, pieces] : entetes) soc.sql("update " + entete + " set valide=" + c.valide);
        EXPECT_EQ(journal("P", "M1").size(), c.lignes);
        // Each kind of document alone set so lists its own rows only.
        for (const auto& [entete, pieces] : entetes) {
            // Every header is reset to 'NON' first, so the set read back belongs to one kind of
            // document only.
            for (const auto& autre : entetes) soc.sql("update " + autre.first + " set valide='NON'");
            soc.sql("update " + entete + " set valide=" + c.valide);
            std::set<std::string> lues;
            for (const Attendu& l : journal("P", "M1")) lues.insert(std::get<0>(l));
            // With 'OUI' the codes of that kind are expected exactly; with any other value, none
            // at all.
            EXPECT_EQ(lues, c.lignes ? pieces : std::set<std::string>{}) << entete;
        }
    }
    // Every document is made valid again before the store filter is checked.
    for (const auto& [entete, pieces] : entetes) soc.sql("update " + entete + " set valide='OUI'");
    soc.bonEntree(8, "2026-01-01", "M2");
    soc.ligneEntree(8, 1, "P", 1, 1, 1);
    // In M2 the entry 8 joins transfers 1 and 2, which each touch both stores. The documents that
    // concern only M1 drop out.
    EXPECT_EQ(journal("P", "M2").size(), 3u) << "the entry and both transfers";
    EXPECT_TRUE(journal("P", "XX").empty()) << "a store missing from MAGASINS yields nothing";
}

// N is made with a third argument of 'non'. Only its rows as a kit's component (41BL, 31RE, 50CO)
// and its production line (20PR) remain, in date order. Its entry, its direct delivery and return
// lines, its exit and its transfer are all left out.
TEST_F(JournalTest, ProduitNonGereNeGardeQueComposantsEtProduction) {
    soc.produit("N", "Non géré", "non");
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "N", 1, 1, 1);
    soc.bonLivraison(2, "2026-01-02", "M1");
    soc.ligneLivraison(2, 1, "N", 1, 1, 0);
    soc.ligneLivraison(2, 2, "K", 1, 1, 0);
    soc.composantLivraison(2, 2, 1, "N", 1, 0);
    soc.bonRetour(3, "2026-01-03", "M1");
    soc.ligneRetour(3, 1, "N", 1, 1, 0);
    soc.ligneRetour(3, 2, "K", 1, 1, 0);
    soc.composantRetour(3, 2, 1, "N", 1, 0);
    soc.bonProduction(4, "2026-01-04", "M1", "M1");
    soc.ligneProduction(4, 1, "N", 1, 1, 0);
    soc.composantProduction(4, 1, 1, "N", 1, 0);
    soc.bonSortie(5, "2026-01-05", "M1");
    soc.ligneSortie(5, "N", 1, 1, 0);
    soc.bonTransfert(6, "2026-01-06", "M1", "M1");
    soc.ligneTransfert(6, "N", 1, 0);
    std::vector<std::string> pieces;
    for (const Attendu& l : journal("N", "M1")) pieces.push_back(std::get<0>(l));
    EXPECT_EQ(pieces, (std::vector<std::string>{"41BL", "31RE", "20PR", "50CO"}));
}

// A component under a parent line whose coefficient is NULL keeps its row with quantity 0. A
// component whose parent line does not exist is not listed. A NULL quantity on an entry line gives
// QTE 0 and keeps the line's price.
TEST_F(JournalTest, ComposantsSansParentEtCoefficientNul) {
    soc.bonLivraison(1, "2026-01-01", "M1");
    soc.ligneLivraison(1, 1, "K", 1, std::nullopt, 0);
    soc.composantLivraison(1, 1, 1, "P", 3, 0);   // parent coeff NULL: quantity 0
    soc.composantLivraison(1, 9, 1, "P", 3, 0);   // no parent line 9: never listed
    soc.bonEntree(2, "2026-01-02", "M1");
    soc.ligneEntree(2, 1, "P", std::nullopt, 2, 1);
    // The component row carries PUHT 0, ORDRE 1 and ORDRE2 1. The entry row carries PUHT 1 and
    // ORDRE 1, with ORDRE2 0, as on every row that is not a component.
    const std::vector<Attendu> attendu = {{"41BL", 0, 0, "2026-01-01", 1, 1, 1}, {"10BE", 0, 1, "2026-01-02", 2, 1, 0}};
    EXPECT_EQ(journal("P", "M1"), attendu);
}

// A transfer from M1 to M1 gives two rows of the same document, 00BT before 70BT, with the same
// quantity and the same price.
TEST_F(JournalTest, TransfertDansLeMemeMagasinEntreePuisSortie) {
    soc.bonTransfert(1, "2026-01-01", "M1", "M1");
    soc.ligneTransfert(1, "P", 2, 3);
    const std::vector<Attendu> attendu = {{"00BT", 2, 3, "2026-01-01", 1, 0, 0}, {"70BT", 2, 3, "2026-01-01", 1, 0, 0}};
    EXPECT_EQ(journal("P", "M1"), attendu);
}

// What a company run keeps of the journals: the rows as read, only while followed, the received lines of one
// transfer taking its new price, never a journal whose order the engine chooses, and no more rows than its bound.
TEST(JournauxGardes, GardesRelusMisAJourEtBornes) {
    // Builds a MouvementLu for P with QTE 2.5, ORDRE 3, ORDRE2 4 and no field marked NULL. Only
    // the piece, the date, the document number and the price vary.
    const auto ligne = [](const char* piece, const char* date, std::int32_t numbon, double puht) {
        return MouvementLu{{piece, 2.5, puht, date, "P", numbon, 3, 4}, {}};
    };
    // Five rows over two days. The first two are the received and the sent side of transfer 7.
    std::vector<MouvementLu> lignes = {ligne("00BT", "2026-01-01", 7, 1.25), ligne("70BT", "2026-01-01", 7, 2),
                                       ligne("00BT", "2026-01-02", 8, 3), ligne("10BE", "2026-01-02", 7, 3.5),
                                       ligne("40BL", "2026-01-02", 7, 4)};
    // Row 0 has QTE and PUHT both marked NULL, and row 2 only its PUHT, so the NULL flags must
    // survive being kept and read back.
    lignes[0].nuls = {true, true};
    lignes[2].nuls.PUHT = true;
    using Champs = std::tuple<std::string, double, double, std::string, int, int, int, bool, bool>;
    // Flattens rows into tuples that include both NULL flags, so whole journals compare at once.
    // C_PRODUIT is checked along the way.
    const auto champs = [](const std::vector<MouvementLu>& l) {
        std::vector<Champs> c;
        for (const auto& [m, nuls] : l) {
            EXPECT_EQ(m.C_PRODUIT, "P");
            c.emplace_back(m.PIECE, m.QTE, m.PUHT, m.DATE_BON, m.NUMBON, m.ORDRE, m.ORDRE2, nuls.QTE, nuls.PUHT);
        }
        return c;
    };
    JournauxGardes journaux;
    std::vector<MouvementLu> lues;
    // Before suivre() nothing is kept.
    journaux.garder("M1", "P", lignes);
    EXPECT_FALSE(journaux.lire("M1", "P", lues)) << "not followed";

    journaux.suivre();
    journaux.garder("M1", "P", lignes);
    ASSERT_TRUE(journaux.lire("M1", "P", lues));
    EXPECT_EQ(champs(lues), champs(lignes));
    // Journals are kept per store and product, so M2 has none.
    EXPECT_FALSE(journaux.lire("M2", "P", lues));

    // Only the 00BT row of document 7 in M1 takes 9.5 and loses its NULL price flag. The 70BT row
    // of the same document keeps 2, the 00BT row of document 8 keeps 3 and its NULL flag, and the
    // call for M2 changes nothing here.
    journaux.prixTransfertRecu("M1", "P", 7, 9.5);
    journaux.prixTransfertRecu("M2", "P", 8, 9.5);
    ASSERT_TRUE(journaux.lire("M1", "P", lues));
    std::vector<std::pair<double, bool>> prix;
    for (const MouvementLu& m : lues) prix.emplace_back(m.ligne.PUHT, m.nuls.PUHT);
    EXPECT_EQ(prix, (std::vector<std::pair<double, bool>>{{9.5, false}, {2, false}, {3, true}, {3.5, false}, {4, false}}))
        << "only the document's received line, no longer NULL";

    // Rows of one day and kind in an order that matters and may change: two received lines, two deliveries of
    // part of a ten-thousandth. Two whole deliveries leave the same state in either order; entries' lines are
    // never rewritten, so they come in the same order.
    const struct {
        MouvementLu ligne;
        bool garde;
    } memeJour[] = {{ligne("00BT", "2026-01-01", 9, 5), false},
                    {ligne("40BL", "2026-01-02", 9, 5), true},
                    {ligne("10BE", "2026-01-02", 9, 5), true},
                    {MouvementLu{{"40BL", 1.00005, 5, "2026-01-02", "P", 9, 1, 0}, {}}, false}};
    // For each case the row is inserted just after the first row with the same date and piece.
    // Then lignes is kept and deux is kept over it, and c.garde says whether lire still finds a
    // journal.
    for (const auto& c : memeJour) {
        std::vector<MouvementLu> deux = lignes;
        deux.insert(std::find_if(deux.begin(), deux.end(),
                                 [&](const MouvementLu& l) {
                                     return l.ligne.DATE_BON == c.ligne.ligne.DATE_BON &&
                                            l.ligne.PIECE == c.ligne.ligne.PIECE;
                                 }) + 1,
                    c.ligne);
        // lignes is kept first, so a refused journal is seen to remove the earlier one rather than
        // leave it readable.
        journaux.garder("M1", "P", lignes);
        journaux.garder("M1", "P", deux);
        EXPECT_EQ(journaux.lire("M1", "P", lues), c.garde) << c.ligne.ligne.PIECE << " " << c.ligne.ligne.QTE;
    }
    // Rows of several codes, a date not of the journal's form: read again.
    for (const auto& [champ, valeur] : {std::pair{&LigneMouvement::C_PRODUIT, "p"}, {&LigneMouvement::DATE_BON, ""}}) {
        std::vector<MouvementLu> autre = lignes;
        autre.back().ligne.*champ = valeur;
        journaux.garder("M1", "P", lignes);
        journaux.garder("M1", "P", autre);
        EXPECT_FALSE(journaux.lire("M1", "P", lues)) << valeur;
    }

    journaux.garder("M1", "P", lignes);
    // oublier with a store and a product drops that one journal.
    journaux.oublier("M1", "P");
    EXPECT_FALSE(journaux.lire("M1", "P", lues));

    // Up to the bound in journals of a thousand rows, then nothing more until some are dropped.
    std::vector<MouvementLu> mille;
    // Each jour gives a distinct date with a two-digit month and day that rises with jour; for
    // example jour 29 gives 2026-11-11. No two rows share a day.
    for (int jour = 1; jour <= 1000; ++jour) {
        const std::string date = "2026-" + std::to_string(10 + jour / 28) + "-" + std::to_string(10 + jour % 28);
        mille.push_back(ligne("10BE", date.c_str(), jour, 1));
    }
    // As many thousand-row journals as kLignesAuPlus holds, by integer division, all kept for
    // store M1.
    const std::size_t journauxAuPlus = JournauxGardes::kLignesAuPlus / mille.size();
    for (std::size_t i = 0; i < journauxAuPlus; ++i) journaux.garder("M1", "K" + std::to_string(i), mille);
    EXPECT_TRUE(journaux.lire("M1", "K0", lues));
    // At the bound, one more journal is not kept.
    journaux.garder("M2", "K0", mille);
    EXPECT_FALSE(journaux.lire("M2", "K0", lues)) << "past the bound";
    // Dropping one journal frees its thousand rows, so the refused journal now fits.
    journaux.oublier("M1", "K0");
    journaux.garder("M2", "K0", mille);
    EXPECT_TRUE(journaux.lire("M2", "K0", lues));
    // oublier() without arguments drops every journal.
    journaux.oublier();
    EXPECT_FALSE(journaux.lire("M2", "K0", lues));
    // After arreter(), journals are no longer kept, just as before suivre().
    journaux.arreter();
    journaux.garder("M1", "P", lignes);
    EXPECT_FALSE(journaux.lire("M1", "P", lues));
}

}  // namespace
