// The whole-company run: the order of the stores, the fixed point it reaches, the price store, the cap on
// rounds; on small companies whose stores feed each other.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>

#include "Essai.h"
#include "FenetreLotEssai.h"
#include "Societe.h"
#include "USTOCK.h"
#include "base.h"

namespace {

TEST(OrdreDesMagasins, ChaineCycleEtMagasinsIsoles) {
    using Groupes = std::vector<std::vector<std::string>>;
    const struct {
        std::vector<std::string> magasins;
        std::vector<LienMagasins> liens;
        Groupes attendu;
    } cas[] = {
        {{"C", "B", "A"}, {}, {{"A"}, {"B"}, {"C"}}},
        {{"A", "B", "C"}, {{"C", "B"}, {"B", "A"}}, {{"C"}, {"B"}, {"A"}}},
        {{"A", "B", "C"}, {{"A", "B"}, {"B", "C"}, {"C", "B"}}, {{"A"}, {"B", "C"}}},
        {{"Z", "Y", "X"}, {{"Z", "Y"}, {"Y", "X"}, {"X", "Y"}}, {{"Z"}, {"X", "Y"}}},
        {{"A", "B", "C", "D"}, {{"D", "A"}, {"A", "D"}, {"B", "C"}, {"A", "A"}}, {{"A", "D"}, {"B"}, {"C"}}},
        {{"A", "B", "C"}, {{"A", "B"}, {"B", "C"}, {"C", "A"}}, {{"A", "B", "C"}}},
    };
    for (const auto& c : cas) EXPECT_EQ(ordreDesMagasins(c.magasins, c.liens), c.attendu);
}

// Three stores: the first feeds the second, which feeds the third and is fed back by it, the product P
// moving both ways between them on one day; components leave the second store for a production in the
// third. The first store also transfers to itself, which moves that line's price at each of its runs, and
// the third makes a two-level assembly of its own, the finished products coming first by code. The stores'
// codes come in the order given, so that the chain runs against or along them.
void garnir(SocieteEssai& soc, const std::string& amont, const std::string& milieu, const std::string& aval,
            const Texte& drapeau) {
    soc.entete(drapeau, {});
    for (const auto& [code, nom] : {std::pair{amont, "Dépôt"}, {milieu, "Centre"}, {aval, "Annexe"}})
        soc.magasin(code, nom);
    soc.produit("P", "Peinture", "OUI", "X", 1);
    soc.produit("Q", "Kit peinture", "OUI", "X", 1);
    soc.produit("R", "Rouleau", "OUI", "X", 1);
    soc.marges("P", 10, 0, 0, 0, 0, 0);
    soc.stock("P", amont, 10, 5);
    soc.stock("P", milieu, 12, 2);
    soc.stock("P", aval, 11, 1);
    soc.stock("R", milieu, 3, 10);
    soc.stock("Q", aval, 20, 2);
    soc.bonEntree(1, "2026-01-01", amont);
    soc.ligneEntree(1, 1, "P", 10, 1, 14);
    soc.bonTransfert(2, "2026-01-02", amont, milieu);
    soc.ligneTransfert(2, "P", 6, 0, 20);
    soc.bonTransfert(3, "2026-01-03", milieu, aval);
    soc.ligneTransfert(3, "P", 3, 0, 20);
    soc.bonTransfert(4, "2026-01-03", aval, milieu);
    soc.ligneTransfert(4, "P", 2, 0, 20);
    soc.bonEntree(5, "2026-01-03", aval);
    soc.ligneEntree(5, 1, "P", 1, 1, 17.5);
    soc.bonLivraison(6, "2026-01-04", milieu);
    soc.ligneLivraison(6, 1, "P", 2, 1, 0, 20);
    soc.bonLivraison(7, "2026-01-04", aval);
    soc.ligneLivraison(7, 1, "P", 1, 1, 0, 20);
    soc.bonProduction(8, "2026-01-05", aval, milieu);
    soc.ligneProduction(8, 1, "Q", 1, 1, 0);
    soc.composantProduction(8, 1, 1, "R", 2, 0);
    soc.composantProduction(8, 1, 2, "P", 1, 0);
    soc.bonLivraison(9, "2026-01-06", aval);
    soc.ligneLivraison(9, 1, "Q", 1, 1, 0, 20);
    soc.bonTransfert(10, "2026-01-02", amont, amont);
    soc.ligneTransfert(10, "P", 3, 0, 20);
    soc.produit("E", "Étagère", "OUI", "X", 1);
    soc.produit("G", "Coffret", "OUI", "X", 1);
    soc.stock("E", aval, 0, 0);
    soc.stock("G", aval, 0, 0);
    soc.bonProduction(11, "2026-01-07", aval, aval);
    soc.ligneProduction(11, 1, "G", 1, 1, 0);
    soc.composantProduction(11, 1, 1, "Q", 1, 0);
    soc.bonProduction(12, "2026-01-08", aval, aval);
    soc.ligneProduction(12, 1, "E", 1, 1, 0);
    soc.composantProduction(12, 1, 1, "G", 1, 0);
}

// The batch of the company window on one company database.
struct Batch {
    explicit Batch(SocieteEssai& soc) {
        soc.connecter(datam.dbsource);
        form1.Modele.open();
    }
    // What a user gets running the stores one at a time, from a fresh program each time.
    void magasin(const std::string& code) {
        form1.produit.close();
        form1.produit.setSql(kSqlProduitsDemarrage);
        form1.produit.open();
        FenetreLotEssai fenetre;
        fenetre.magasin = fenetre.nom = code;
        RecalculLot(datam, form1).appliquer(fenetre);
    }
    BilanSociete societe(const ChoixSociete& choix = {}, Validation validation = {}) {
        FenetreLotEssai fenetre;
        RecalculSociete recalcul(datam, form1);
        return recalcul.appliquer(fenetre, choix, validation);
    }

    Tdatam datam{"", nullptr};
    TForm1 form1{datam.dbsource};
};

// A dump without the rows of PRODUIT.
std::string sansLesPrix(const std::string& vidage) {
    const std::size_t debut = vidage.find("== PRODUIT\n");
    return vidage.substr(0, debut) + vidage.substr(vidage.find("== ", debut + 1));
}

// By hand: every store in code order, again and again until a whole round changes nothing, then the store the
// prices come from (the first by code) once more for its prices. The store runs it took.
int pointFixeALaMain(SocieteEssai& soc, const std::vector<std::string>& parCode) {
    Batch aLaMain(soc);
    int executions = 0;
    for (std::string avant; avant != soc.vidage();) {
        avant = soc.vidage();
        for (const std::string& m : parCode) aLaMain.magasin(m), ++executions;
    }
    aLaMain.magasin(parCode.front());
    return executions;
}

class SocieteTest : public ::testing::Test {
protected:
    DossierEssai dossier{"societe"};
    int bases_ = 0;

    std::unique_ptr<SocieteEssai> societe(const std::vector<std::string>& magasins, const Texte& drapeau = "NON") {
        auto soc = std::make_unique<SocieteEssai>(dossier / ("soc" + std::to_string(bases_++)));
        garnir(*soc, magasins[0], magasins[1], magasins[2], drapeau);
        return soc;
    }

    // Two companies alike: one for the fixed point by hand, one for the company run.
    std::array<std::unique_ptr<SocieteEssai>, 2> deuxSocietes(const std::function<void(SocieteEssai&)>& garnirUne) {
        std::array<std::unique_ptr<SocieteEssai>, 2> bases;
        for (auto& soc : bases) {
            soc = std::make_unique<SocieteEssai>(dossier / ("soc" + std::to_string(bases_++)));
            soc->entete("NON", {});
            garnirUne(*soc);
        }
        return bases;
    }
};

TEST_F(SocieteTest, LeRecalculDeLaSocieteAtteintLePointFixeDesRecalculsRepetes) {
    // The chain along the codes, and against them.
    for (const std::vector<std::string>& magasins : {std::vector<std::string>{"A", "B", "C"}, {"Z", "Y", "X"}}) {
        SCOPED_TRACE(magasins[0] + magasins[1] + magasins[2]);
        auto repetee = societe(magasins);
        auto entiere = societe(magasins);
        std::vector<std::string> parCode = magasins;
        std::sort(parCode.begin(), parCode.end());

        const int executions = pointFixeALaMain(*repetee, parCode);

        const BilanSociete bilan = Batch(*entiere).societe();
        // The same costs everywhere; the product prices differ by design: by hand each store's run gave its
        // own costs to the products it stocks, the company run takes them from one store only.
        EXPECT_EQ(sansLesPrix(entiere->vidage()), sansLesPrix(repetee->vidage()));
        EXPECT_EQ(bilan.magasinPrix, parCode.front());
        EXPECT_EQ(bilan.groupes, (std::vector<std::vector<std::string>>{
                                     {magasins[0]}, {std::min(magasins[1], magasins[2]), std::max(magasins[1], magasins[2])}}));
        EXPECT_LT(bilan.executions, executions) << "fewer store runs than blind rounds";
        EXPECT_GE(bilan.tours.size(), 4u) << "the group ran again";
        EXPECT_GE(std::count_if(bilan.tours.begin(), bilan.tours.end(),
                                [&](const TourMagasins& t) { return t.magasins == std::vector{magasins[0]}; }),
                  2)
            << "the first store ran again for its transfer to itself";
        // The product prices come from the first store's costs; a product it does not stock keeps its price.
        EXPECT_EQ(entiere->compte("produit p", "p.puht is distinct from coalesce((select s.puht from stock s where "
                                               "s.c_produit = p.c_produit and s.codemagasin = '" + parCode.front() +
                                               "'), 1)"),
                  0);
        EXPECT_EQ(entiere->reel("select p_distht from produit where c_produit='P'"),
                  repetee->reel("select p_distht from produit where c_produit='P'"));

        // At the fixed point, a company run changes nothing, each group's stores running once.
        const std::string pointFixe = entiere->vidage();
        const BilanSociete encore = Batch(*entiere).societe();
        EXPECT_EQ(entiere->vidage(), pointFixe);
        EXPECT_EQ(encore.tours.size(), encore.groupes.size());
        for (const TourMagasins& tour : encore.tours) EXPECT_EQ(tour.prixModifies, 0);
    }
}

// A finished product's line takes its cost from the store its components are consumed in: when that cost moves
// in a later round, the finished product's store runs again, though no transfer into it moved.
TEST_F(SocieteTest, UneLigneDeProductionQuiBougeRenvoieLeMagasinDuProduitFini) {
    const auto bases = deuxSocietes([](SocieteEssai& soc) {
        soc.magasin("B", "Atelier");
        soc.magasin("C", "Magasin");
        soc.produit("K", "Planche", "OUI", "X", 1);
        soc.produit("F", "Banc", "OUI", "X", 1);
        soc.stock("K", "B", 1, 0);
        soc.stock("K", "C", 10, 5);
        soc.stock("F", "C", 0, 0);
        soc.bonEntree(1, "2026-01-01", "C");
        soc.ligneEntree(1, 1, "K", 5, 1, 30);
        soc.bonTransfert(2, "2026-01-02", "C", "B");
        soc.ligneTransfert(2, "K", 2, 0);
        soc.bonProduction(3, "2026-01-03", "C", "B");
        soc.ligneProduction(3, 1, "F", 1, 1, 0);
        soc.composantProduction(3, 1, 1, "K", 2, 0);
    });
    pointFixeALaMain(*bases[0], {"B", "C"});
    const BilanSociete bilan = Batch(*bases[1]).societe();
    EXPECT_EQ(sansLesPrix(bases[1]->vidage()), sansLesPrix(bases[0]->vidage()));
    EXPECT_EQ(bases[1]->reel("select pmup from d_assemb where numbon = 3"), 40) << "two planks at C's cost of 20";
    ASSERT_EQ(bilan.tours.size(), 2u);
    EXPECT_EQ(bilan.tours[1].magasins, (std::vector<std::string>{"B", "C"})) << "C again for the moved finished line";
}

// A store run again reads back what its previous run wrote into its lines: the delivery's cost goes back to its
// first value, and the return, whose cost it takes once the stock's cost is 0, takes the one written before.
// A receives X from B, which comes after it by code: its first run takes the transfer's stale price of 5.
TEST_F(SocieteTest, UnMagasinRecalculeDeNouveauRelitCeQueSonPassagePrecedentAEcrit) {
    const auto bases = deuxSocietes([](SocieteEssai& soc) {
        soc.magasin("A", "Boutique");
        soc.magasin("B", "Entrepôt");
        soc.produit("X", "Vis", "OUI", "X", 1);
        soc.produit("Y", "Clou", "OUI", "X", 1);
        soc.stock("X", "A", 0, 0);
        soc.stock("X", "B", 0, 10);
        soc.stock("Y", "A", 3, 4);
        soc.stock("Y", "B", 0, 0);
        soc.bonTransfert(1, "2026-01-01", "B", "A");
        soc.ligneTransfert(1, "X", 2, 5);
        soc.bonLivraison(2, "2026-01-02", "A");
        soc.ligneLivraison(2, 1, "X", 2, 1, 0);
        soc.bonRetour(3, "2026-01-03", "A");
        soc.ligneRetour(3, 1, "X", 1, 1, 9);
        soc.bonTransfert(4, "2026-01-05", "A", "B");
        soc.ligneTransfert(4, "Y", 1, 3);
    });
    pointFixeALaMain(*bases[0], {"A", "B"});
    const BilanSociete bilan = Batch(*bases[1]).societe();
    EXPECT_EQ(sansLesPrix(bases[1]->vidage()), sansLesPrix(bases[0]->vidage()));
    ASSERT_EQ(bilan.tours.size(), 2u);
    EXPECT_EQ(bilan.tours[1].magasins, std::vector<std::string>{"A"});
    EXPECT_EQ(bases[1]->reel("select pmup from d_livr where numbon = 2"), 0) << "back to the line's first cost";
    EXPECT_EQ(bases[1]->reel("select pump from d_ret where numbon = 3"), 5) << "the cost A's first run wrote";
    EXPECT_EQ(bases[1]->reel("select puht from stock where c_produit = 'X' and codemagasin = 'A'"), 5);
}

TEST_F(SocieteTest, ApresSonPremierPassageUnMagasinNeRefaitQueCeQueSesPrixEntrantsFontBouger) {
    auto soc = societe({"A", "B", "C"});
    Batch batch(*soc);
    FenetreLotEssai fenetre;
    RecalculSociete(batch.datam, batch.form1).appliquer(fenetre, {}, {});
    // The products each store run recalculated, in order.
    std::vector<std::pair<std::string, std::set<std::string>>> executions;
    for (const std::string& e : fenetre.evenements) {
        if (e.starts_with("== ")) executions.push_back({e.substr(e.rfind(' ') + 1), {}});
        if (e.starts_with("[0] ")) executions.back().second.insert(e.substr(4));
    }
    const std::set<std::string> tous = {"E", "G", "P", "Q", "R"};
    std::set<std::string> dejaVus;
    int refaites = 0;
    for (const auto& [magasin, produits] : executions) {
        SCOPED_TRACE(magasin);
        if (dejaVus.insert(magasin).second) {
            EXPECT_EQ(produits, tous) << "a store's first run recalculates every product";
        } else {
            EXPECT_LT(produits.size(), tous.size());
            ++refaites;
        }
    }
    EXPECT_GE(refaites, 3) << "stores ran again";
}

TEST_F(SocieteTest, PrixDUnSeulMagasinAppliquesUneFoisALaFin) {
    // Purchase prices following the incoming movements: only those of the store the prices come from.
    auto soc = societe({"A", "B", "C"}, "OUI");
    Batch(*soc).societe({"C", 20});
    EXPECT_EQ(soc->reel("select puht from produit where c_produit='P'"), 17.5) << "C's entry, not A's";
    EXPECT_EQ(soc->reel("select p_distht from produit where c_produit='P'"), 19.25);
    EXPECT_EQ(soc->reel("select puht from produit where c_produit='R'"), 1) << "nothing comes into C";

    auto autre = societe({"A", "B", "C"});
    EXPECT_THROW(Batch(*autre).societe({"Q", 20}), ErreurSaisie);
}

// Landing whole, the company's run is one transaction: the same values as store by store when it ends; nothing of
// any store when it fails in its last store or stops in its first, and a report and a message that say so.
TEST_F(SocieteTest, EnUnSeulLotLaSocieteEntiereEstEnregistreeOuRienNeLEst) {
    auto parMagasin = societe({"A", "B", "C"});
    auto enUnLot = societe({"A", "B", "C"});
    Batch(*parMagasin).societe();
    Batch(*enUnLot).societe({}, Validation{0});
    EXPECT_EQ(enUnLot->vidage(), parMagasin->vidage());

    const struct {
        const char* cas;
        const char* verrou;  // a row of C's first run that another user holds
        const char* arretApres;
        const char* message;
    } cas[] = {
        {"échec au dernier magasin", "update stock set q_stock = q_stock where c_produit = 'Q' and codemagasin = 'C'",
         "", "Recalcul de tous les magasins arrêté au magasin C (tour 1) ; rien de ce recalcul n'est enregistré "
             "(validation en un seul lot)."},
        {"arrêt au premier magasin", nullptr, "P",
         "Recalcul de tous les magasins arrêté à la demande au magasin A (tour 1) ; rien de ce recalcul n'est "
         "enregistré (validation en un seul lot)."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        auto soc = societe({"A", "B", "C"});
        const std::string avant = soc->vidage();
        std::unique_ptr<VerrouAutreUtilisateur> verrou;
        if (c.verrou)
            verrou = std::make_unique<VerrouAutreUtilisateur>(
                SocieteEssai::fichier(dossier / ("soc" + std::to_string(bases_ - 1))), c.verrou);
        Batch batch(*soc);
        FenetreLotEssai fenetre;
        fenetre.arretApres = c.arretApres;
        RecalculSociete recalcul(batch.datam, batch.form1);
        try {
            recalcul.appliquer(fenetre, {}, Validation{0});
            ADD_FAILURE() << "the run went through";
        } catch (const std::exception& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
            EXPECT_EQ(std::string(e.what()).find("restent enregistrés"), std::string::npos) << e.what();
        }
        verrou.reset();
        EXPECT_EQ(soc->vidage(), avant) << "no store's work committed";
        EXPECT_TRUE(recalcul.rapport().produits.empty()) << "the report lists nothing as committed";
    }
}

TEST_F(SocieteTest, AuDelaDuNombreDeToursLeRecalculSArreteEnNommantLesLignes) {
    const struct {
        bool autoTransfert;  // the first store's transfer to itself counts
        const char* debut;
        std::vector<std::string> lignes;  // the lines the last round moved into stores still to run
    } cas[] = {
        // It has not settled when the first store's one round is over.
        {true, "Les prix du magasin A vers lui-même", {"T 10 P (A → A) : "}},
        // Without it, the two stores that feed each other, the third one's own assembly with them.
        {false,
         "Les prix entre les magasins B à C",
         {"P 11/1 G (C → C) : ", "P 12/1 E (C → C) : ", "P 8/1 Q (B → C) : ", "T 3 P (B → C) : ",
          "T 4 P (C → B) : "}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.debut);
        auto soc = societe({"A", "B", "C"});
        if (!c.autoTransfert) soc->sql("update bon_transf set valide = 'NON' where numbon = 10");
        try {
            Batch(*soc).societe({"", 1});
            ADD_FAILURE() << "the prices settled within the cap";
        } catch (const ErreurTours& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with(std::string(c.debut) + " bougent encore après 1 tours ; lignes encore en "
                                                                   "mouvement :"))
                << message;
            std::size_t lignes = 0;
            for (std::size_t i = message.find("\n  "); i != std::string::npos; i = message.find("\n  ", i + 1)) ++lignes;
            EXPECT_EQ(lignes, c.lignes.size()) << message;
            for (const std::string& ligne : c.lignes) EXPECT_NE(message.find("\n  " + ligne), std::string::npos) << message;
            // A transfer of a store to itself among them: why it settles slowly, and what to do.
            EXPECT_EQ(message.find("--tours-max 500") != std::string::npos, c.autoTransfert) << message;
        }
    }
}

}  // namespace
