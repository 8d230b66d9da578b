// The batch run over each scope, both passes, the finishing price statements and the failure rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "Avancement.h"
#include "Essai.h"
#include "Execution.h"
#include "FenetreLotEssai.h"
#include "Historique.h"
#include "ModesValidation.h"
#include "Instruction.h"
#include "Lot.h"
#include "TablesClient.h"
#include "Tableau.h"
#include "Transaction.h"
#include "USTOCK.h"
#include "base.h"

namespace {

using FenetreEssai = FenetreLotEssai;

class LotTest : public ::testing::Test {
protected:
    DossierEssai dossier{"lot"};
    SocieteEssai soc{dossier / "soc1"};
    Tdatam datam{"", nullptr};
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<RecalculLot> lot;
    FenetreEssai fenetre;

    void SetUp() override {
        soc.petitCommerce();
        soc.stock("N1", "M1", 1, 1);
        soc.bonEntree(1, "2026-01-01", "M1");
        soc.ligneEntree(1, 1, "P1", 10, 1, 4);
        soc.ligneEntree(1, 2, "P2", 1, 1, 9);
        soc.connecter(datam.dbsource);
        form1 = std::make_unique<TForm1>(datam.dbsource);
        lot = std::make_unique<RecalculLot>(datam, *form1);
        form1->produit.open();  // as the company window leaves it
    }

    // Products whose stock row in M1 was rewritten by the run.
    std::vector<std::string> recalcules() {
        std::vector<std::string> codes;
        Requete q(datam.dbsource, "select c_produit from stock where codemagasin='M1' and puht is not null "
                                  "order by c_produit");
        for (q.open(); !q.eof(); q.next()) codes.push_back(q.texte(0));
        return codes;
    }
};

TEST_F(LotTest, ChaquePorteeSesProduitsEtSesProduitsFinis) {
    // Finished products: F1 from P1 (stock in M1), F2 from P3 (stock only in M2), F3 from the unmanaged N1.
    for (const char* fini : {"F1", "F2", "F3"}) {
        soc.produit(fini, fini, "OUI", "Z", 0);
        soc.stock(fini, "M1", 0, 0);
    }
    soc.bonProduction(20, "2026-02-01", "M1", "M2", "NON");
    soc.ligneProduction(20, 1, "F1", 1, 1, 0);
    soc.composantProduction(20, 1, 1, "P1", 1, 0);
    soc.ligneProduction(20, 2, "F2", 1, 1, 0);
    soc.composantProduction(20, 2, 1, "P3", 1, 0);
    soc.ligneProduction(20, 3, "F3", 1, 1, 0);
    soc.composantProduction(20, 3, 1, "N1", 1, 0);
    soc.ligneEntree(1, 3, "P3", 1, 1, 5);
    const struct {
        const char* nom;
        PorteeRecalcul portee;
        std::string deb, fin;
        std::vector<std::string> premierePasse, finis;
    } cas[] = {
        // The whole list as start-up left it, and every managed product with a stock row in any store.
        {"tous", PorteeTous, "", "", {"F1", "F2", "F3", "N1", "P1", "P2", "P3"}, {"F1", "F2"}},
        // The ranges select managed products anywhere, their finished products only through stock in the store.
        {"familles", PorteeFamilles, "A", "C", {"P1", "P2", "P3"}, {"F1"}},
        {"produits", PorteeProduits, "P2", "P3", {"P2", "P3"}, {}},
        {"produits", PorteeProduits, "N1", "P3", {"P1", "P2", "P3"}, {"F1"}},
        {"bon", PorteeBonEntree, "", "", {"P1", "P2", "P3"}, {"F1"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.nom) + " " + c.deb + ".." + c.fin);
        form1->produit.close();
        form1->produit.setSql(kSqlProduitsDemarrage);
        form1->produit.open();
        fenetre.evenements.clear();
        fenetre.portee = c.portee;
        fenetre.famDeb = fenetre.prDeb = c.deb;
        fenetre.famFin = fenetre.prFin = c.fin;
        lot->appliquer(fenetre);
        std::vector<std::string> passes[2];
        int passe = 0;
        for (const std::string& e : fenetre.evenements) {
            if (e.starts_with("!! ")) ++passe;
            if (e.starts_with("[0] ")) passes[passe].push_back(e.substr(4));
        }
        EXPECT_EQ(passes[0], c.premierePasse);
        std::sort(passes[1].begin(), passes[1].end());
        EXPECT_EQ(passes[1], c.finis);
    }
    EXPECT_EQ(soc.reel("select puht from stock where c_produit='P1'"), 3);
}

TEST_F(LotTest, SequenceDeLaBarreDEtatEtDesMessages) {
    soc.produit("F", "Pain", "OUI", "A", 0);
    soc.stock("F", "M1", 0, 0);
    soc.bonProduction(2, "2026-01-02", "M1", "M1");
    soc.ligneProduction(2, 1, "F", 1, 1, 0);
    soc.composantProduction(2, 1, 1, "P1", 2, 0);
    fenetre.portee = PorteeProduits;
    fenetre.prDeb = "P1";
    fenetre.prFin = "P1";
    lot->appliquer(fenetre);
    const std::vector<std::string> attendu = {
        "? Etes vous sûr de vouloir recalculer le pmup et la qte pour les produits choisi  Dans le magasin M1?",
        "[passe] 1 1",
        "[1] 1",
        "[0] P1",
        "[1] 0",
        "!! Mise à Jour des pmup effectuée !",
        "! Quelque produits ont contribué à la production .Reclaculer le Pmup pour les produits finis",
        "[passe] 2 1",
        "[1] 1",
        "[0] F",
        "[1] 0",
        "!! Mise à Jour des pmup Pour les produits finis  effectuée !",
    };
    EXPECT_EQ(fenetre.evenements, attendu);
    // P1: 10 at 2 then 10 at 4 → 3, consumed 2 → finished line 6 → F's stock cost 6.
    EXPECT_EQ(soc.reel("select pmup from d_assemb"), 6);
    EXPECT_EQ(soc.reel("select puht from stock where c_produit='F'"), 6);
    // The list then holds the managed products with a stock row in the store.
    std::vector<std::string> liste;
    for (form1->produit.first(); !form1->produit.eof(); form1->produit.next())
        liste.push_back(form1->produit.texte("C_PRODUIT"));
    EXPECT_EQ(liste, (std::vector<std::string>{"F", "P1", "P2"}));
}

TEST_F(LotTest, ListeVideEtPorteeInverseeDonnentLeMessageSansProduitEtLesPrix) {
    // Flag NON: the finishing steps set every product's price from its stock cost in the store and derive
    // the sale prices from it; no product is recalculated.
    soc.entete("NON", {});
    soc.sql("update stock set puht = 2.5 where c_produit = 'P1'");
    soc.marges("P1", 10, 0, 0, 0, 0, 0);
    fenetre.portee = PorteeFamilles;
    fenetre.famDeb = "C";
    fenetre.famFin = "A";
    lot->appliquer(fenetre);
    EXPECT_EQ(fenetre.evenements[1], "[passe] 1 0");
    EXPECT_EQ(fenetre.evenements[2], "[1] 0");
    EXPECT_EQ(fenetre.evenements[3], "!! Mise à Jour des pmup effectuée !");
    EXPECT_EQ(fenetre.evenements.size(), 4u) << "nothing found for the second pass";
    EXPECT_EQ(soc.reel("select puht from stock where c_produit='P1' and codemagasin='M1'"), 2.5)
        << "not recalculated (3 if it were)";
    EXPECT_EQ(soc.reel("select puht from produit where c_produit='P1'"), 2.5);
    EXPECT_EQ(soc.reel("select p_distht from produit where c_produit='P1'"), 2.75);
}

TEST_F(LotTest, SansMagasinArretAvantLaConfirmation) {
    lot->setApercu(true);
    lot->appliquer(fenetre);
    ASSERT_TRUE(lot->recalculFait());
    fenetre.evenements.clear();
    fenetre.nom = "";
    fenetre.portee = PorteeProduits;
    fenetre.prDeb = "P1";
    fenetre.prFin = "P2";
    try {
        lot->appliquer(fenetre);
        FAIL();
    } catch (const ErreurSaisie& e) {
        EXPECT_STREQ(e.what(), "Veuillez selectioner un magasin!!!!");
    }
    EXPECT_FALSE(lot->recalculFait()) << "the preview before it is not this run: no report of it";
    EXPECT_TRUE(fenetre.evenements.empty());
    EXPECT_TRUE(form1->produit.active());
    EXPECT_EQ(form1->produit.recordCount(), 2) << "the list keeps the scope's statement";
}

TEST_F(LotTest, ReponseNonRederiveSeulementLesPrix) {
    soc.entete("NON", {});
    // Each price from its own margin, each margin another; a NULL or 0 margin leaves its price as it is.
    soc.marges("P1", 10, 20, 30, 40, 50, 60);
    soc.marges("P2", std::nullopt, 0, std::nullopt, 0, std::nullopt, 0);
    fenetre.reponse = false;
    lot->appliquer(fenetre);
    EXPECT_EQ(fenetre.evenements.size(), 1u);
    EXPECT_TRUE(recalcules().empty());
    EXPECT_EQ(soc.reel("select puht from produit where c_produit='P1'"), 1) << "upprod not run";
    const std::pair<const char*, double> prix[] = {{"p_distht", 1.1},   {"p_vent1ht", 1.2},  {"p_vent2ht", 1.3},
                                                   {"prix_vent3", 1.4}, {"prix_vent4", 1.5}, {"prix_vent5", 1.6}};
    for (const auto& [colonne, attendu] : prix) {
        EXPECT_DOUBLE_EQ(soc.reel(std::string("select ") + colonne + " from produit where c_produit='P1'"), attendu)
            << colonne;
        EXPECT_TRUE(soc.estNul(std::string("select ") + colonne + " from produit where c_produit='P2'")) << colonne;
    }
    EXPECT_FALSE(datam.entete.active());
}

TEST_F(LotTest, DrapeauDuPrixAchat) {
    const struct {
        Texte drapeau;
        double p1, p3;  // PRODUIT.PUHT after a run in M1; P3 has no stock row there
    } cas[] = {{"NON", 3, 1}, {"OUI", 4, 1}, {"non", 1, 1}, {"", 1, 1}, {std::nullopt, 1, 1}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.drapeau.value_or("NULL"));
        soc.sql("delete from entete; update produit set puht=1");
        soc.entete(c.drapeau, {});
        lot->appliquer(fenetre);
        EXPECT_EQ(soc.reel("select puht from produit where c_produit='P1'"), c.p1);
        EXPECT_EQ(soc.reel("select puht from produit where c_produit='P3'"), c.p3);
        EXPECT_FALSE(soc.estNul("select puht from produit where c_produit='P3'"));
    }
}

TEST_F(LotTest, UnIntervalleNEffacePasLesPrixDesProduitsSansCoutDansLeMagasin) {
    // Flag NON: products outside the range whose stock row in the store holds no cost yet keep their
    // purchase price, and so their derived prices; a stock row with a cost still gives it.
    soc.entete("NON", {});
    soc.sql("update produit set puht=4.5, marg_dist=10");
    soc.sql("update stock set puht=7.25 where c_produit='N1'");
    fenetre.portee = PorteeProduits;
    fenetre.prDeb = fenetre.prFin = "P1";
    lot->appliquer(fenetre);
    EXPECT_EQ(soc.reel("select puht from produit where c_produit='P1'"), 3) << "recalculated in the range";
    EXPECT_EQ(soc.reel("select puht from produit where c_produit='N1'"), 7.25) << "its stock row's cost";
    for (const char* garde : {"P2", "P3"}) {
        EXPECT_EQ(soc.reel(std::string("select puht from produit where c_produit='") + garde + "'"), 4.5) << garde;
        EXPECT_EQ(soc.reel(std::string("select p_distht from produit where c_produit='") + garde + "'"), 4.95)
            << garde;
    }
}

TEST_F(LotTest, CodeAvecApostrophe) {
    soc.famille("L'A", "L'Atelier");
    soc.produit("P'4", "Pâte d'amande", "OUI", "L'A", 1);
    soc.stock("P'4", "M1", 8, 1);
    fenetre.portee = PorteeFamilles;
    fenetre.famDeb = "L'A";
    fenetre.famFin = "L'A";
    lot->appliquer(fenetre);
    EXPECT_EQ(soc.reel("select puht from stock where c_produit='P''4'"), 8);
    fenetre.portee = PorteeProduits;
    fenetre.prDeb = "P' or 1=1 --";
    fenetre.prFin = "P'4";
    soc.sql("update stock set puht=NULL");
    lot->appliquer(fenetre);
    EXPECT_EQ(recalcules(), (std::vector<std::string>{"P'4"}));
}

TEST_F(LotTest, NumeroDeBonEntierSeulement) {
    EXPECT_EQ(numeroBonEntree(""), 0);
    EXPECT_EQ(numeroBonEntree("-3"), -3);
    EXPECT_EQ(numeroBonEntree("42"), 42);
    for (const char* refuse : {"1 or 1=1", "-", "1.5", "9999999999999999999"})
        EXPECT_THROW(numeroBonEntree(refuse), ErreurSaisie) << refuse;
}

TEST_F(LotTest, ErreurAuMilieuDeLaPremierePasse) {
    soc.entete("NON", {});
    soc.marges("P1", 10, 0, 0, 0, 0, 0);
    soc.bonLivraison(2, "2026-01-02", "M1");
    soc.ligneLivraison(2, 1, "P2", 1, 1, 0);
    soc.sql("alter table d_livr add constraint refus check (pmup < 0.5)");
    EXPECT_THROW(lot->appliquer(fenetre), ErreurBase);
    EXPECT_EQ(recalcules(), (std::vector<std::string>{"N1", "P1"})) << "products before P2 stay written";
    EXPECT_EQ(fenetre.evenements.back(), "[0] P2");
    EXPECT_TRUE(soc.estNul("select p_distht from produit where c_produit='P1'")) << "no finishing step";
    EXPECT_TRUE(datam.entete.active());
    EXPECT_EQ(form1->produit.sql(), kSqlProduitsDemarrage);
}

// ---------------------------------------------------------------------------------------------------------
// What a run commits: each product whole or not at all, nothing rewritten that holds its value already.

// A company whose documents every kind of write-back touches, built alike in each database.
void garnir(SocieteEssai& soc) {
    soc.petitCommerce();
    soc.entete("NON", {});
    soc.marges("P1", 10, 20, 0, 0, 0, 0);
    soc.marges("P2", 15, 0, 0, 0, 0, 0);
    soc.produit("F", "Pain", "OUI", "A", 0);
    soc.stock("F", "M1", 0, 0);
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P1", 10, 1, 4);
    soc.ligneEntree(1, 2, "P2", 5, 1, 6);
    soc.bonLivraison(2, "2026-01-02", "M1");
    soc.ligneLivraison(2, 1, "P1", 2, 1, 0, 20);
    soc.ligneLivraison(2, 2, "P2", 1, 1, 0, 20);
    soc.bonSortie(3, "2026-01-03", "M1");
    soc.ligneSortie(3, "P2", 1, 1, 0, 20);
    soc.bonTransfert(4, "2026-01-03", "M1", "M2");
    soc.ligneTransfert(4, "P1", 1, 0, 20);
    soc.ligneTransfert(4, "P2", 1, 0, 20);
    soc.bonProduction(5, "2026-01-04", "M1", "M1");
    soc.ligneProduction(5, 1, "F", 1, 1, 0);
    soc.composantProduction(5, 1, 1, "P1", 2, 0);
    soc.composantProduction(5, 1, 2, "P2", 1, 0);
}

// The batch on a database of its own, as the company window leaves it before a run.
struct LotSur {
    explicit LotSur(SocieteEssai& soc) {
        soc.connecter(datam.dbsource);
        form1.produit.open();
    }
    void appliquer(Validation validation = {}) {
        lot.setValidation(validation);
        form1.produit.close();
        form1.produit.setSql(kSqlProduitsDemarrage);
        form1.produit.open();
        lot.appliquer(fenetre);
    }
    Tdatam datam{"", nullptr};
    TForm1 form1{datam.dbsource};
    RecalculLot lot{datam, form1};
    FenetreEssai fenetre;
};

// Counts the times a run undid a product's work, and the documents' totals it executed.
class CompteEtapes final : public Observateur {
public:
    int annulations = 0;
    int totaux = 0;
    std::set<std::pair<std::string, std::int32_t>> documentsTotalises;  // by statement and document
    void preparation(const std::string&, const std::string&) override {}
    void execution(const std::string& sql, const Parametres& parametres) override {
        std::string debut = sql.substr(0, 11);
        std::transform(debut.begin(), debut.end(), debut.begin(), [](unsigned char c) { return std::tolower(c); });
        if (debut != "update bon_") return;
        ++totaux;
        documentsTotalises.emplace(sql, parametres.valeur("NUM").entier);
    }
    void transaction(Etape etape) override {
        if (etape == Etape::Annulation || etape == Etape::RetourAuPoint) ++annulations;
    }
    void fin(long, long) override {}
};

class ValidationTest : public ::testing::Test {
protected:
    DossierEssai dossier{"validation"};

    std::unique_ptr<SocieteEssai> societe(const std::string& nom) {
        auto soc = std::make_unique<SocieteEssai>(dossier / nom);
        garnir(*soc);
        return soc;
    }
    // P2's stock row in M1, held by another user: the run meets it at P2's last write.
    std::unique_ptr<VerrouAutreUtilisateur> verrouSurP2(const std::string& nom) {
        return std::make_unique<VerrouAutreUtilisateur>(
            SocieteEssai::fichier(dossier / nom), "update stock set q_stock=q_stock where c_produit='P2'");
    }
};

TEST_F(ValidationTest, UnProduitBloqueNeLaisseRienDeLuiEtLesPrecedentsRestent) {
    // One commit per product, and whole products grouped in time: all of them are still pending when the lock
    // is met, so the product goes back to its start and those before it are committed.
    for (const Validation validation : {Validation{1}, Validation{1, std::chrono::hours(1)}}) {
        const std::string nom = validation.intervalle.count() ? "groupee" : "produit";
        SCOPED_TRACE(nom);
        auto bloquee = societe(nom + "-bloquee");
        auto reference = societe(nom + "-reference");
        auto propre = societe(nom + "-propre");
        LotSur lot(*bloquee);
        auto verrou = verrouSurP2(nom + "-bloquee");
        try {
            lot.appliquer(validation);
            FAIL() << "the lock was not met";
        } catch (const ErreurBase& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Un autre utilisateur modifie le produit P2")) << e.what();
            EXPECT_NE(std::string(e.what()).find("Rien du produit P2 n'a été enregistré ; les produits recalculés "
                                                 "avant lui le sont."),
                      std::string::npos) << e.what();
        }
        verrou.reset();
        // As if the run had stopped cleanly before P2: the products before it written, nothing of P2 or after.
        {
            Connexion cx;
            reference->connecter(cx);
            TForm1 form1(cx);
            for (const char* code : {"F", "N1", "P1"}) form1.RecalculerProduit(code, "M1", "NON");
        }
        EXPECT_EQ(bloquee->vidage(), reference->vidage());

        // Run again once the lock is gone: the same database as a run never interrupted.
        lot.appliquer(validation);
        LotSur(*propre).appliquer(validation);
        EXPECT_EQ(bloquee->vidage(), propre->vidage());
    }
}

TEST_F(ValidationTest, ValidationParLotToutOuRien) {
    auto soc = societe("lot");
    const std::string avant = soc->vidage(true);
    LotSur lot(*soc);
    auto verrou = verrouSurP2("lot");
    try {
        lot.appliquer({0});
        FAIL() << "the lock was not met";
    } catch (const ErreurBase& e) {
        EXPECT_NE(std::string(e.what()).find("Rien de ce recalcul n'a été enregistré."), std::string::npos) << e.what();
    }
    verrou.reset();
    EXPECT_EQ(soc->vidage(true), avant) << "not a row written";
}

TEST_F(ValidationTest, ValeursIdentiquesQuelleQueSoitLaValidationEtRienDeReecritEnsuite) {
    const Validation modes[] = {{1}, {0}, {2}, {1, kIntervalleValidation}, {1, std::chrono::hours(1)}};
    std::vector<std::string> vidages;
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        SCOPED_TRACE(i);
        auto soc = societe("mode" + std::to_string(i));
        LotSur lot(*soc);
        lot.appliquer(modes[i]);
        vidages.push_back(soc->vidage());
        // A second run over unchanged data finds every value in place and writes no row; it computes each
        // document's total once, the lines it meets again having not changed since.
        const std::string versions = soc->vidage(true);
        const auto etapes = std::make_shared<CompteEtapes>();
        lot.datam.dbsource.setObservateur(etapes);
        lot.appliquer(modes[i]);
        lot.datam.dbsource.setObservateur(nullptr);
        EXPECT_EQ(soc->vidage(true), versions);
        EXPECT_EQ(etapes->totaux, static_cast<int>(etapes->documentsTotalises.size()));
        EXPECT_GT(etapes->totaux, 0);
        EXPECT_EQ(vidages.back(), vidages.front());
    }
}

// The products each commit of a run holds, in order (the price statements' own commit last, with none).
class CompteValidations final : public Observateur {
public:
    std::vector<int> produitsParValidation;
    void preparation(const std::string&, const std::string&) override {}
    void execution(const std::string& sql, const Parametres& parametres) override {
        if (!sql.starts_with("update stock set puht")) return;
        ++produits_;
        ++parProduit_[parametres.valeur("PROD").texte];
    }
    // The times the product's stock row was written.
    int produits(const std::string& code) const {
        const auto n = parProduit_.find(code);
        return n == parProduit_.end() ? 0 : n->second;
    }
    void transaction(Etape etape) override {
        if (etape != Etape::Validation) return;
        produitsParValidation.push_back(produits_);
        produits_ = 0;
    }
    void fin(long, long) override {}

private:
    int produits_ = 0;
    std::map<std::string, int> parProduit_;
};

// Every N products a commit; by default whole products grouped in time, so that many small products make a few
// commits, not one each.
TEST_F(ValidationTest, UneValidationTousLesNProduitsEtParDefautGroupees) {
    auto soc = std::make_unique<SocieteEssai>(dossier / "nombre");
    soc->entete("NON", {});
    soc->magasin("M1", "Centre");
    soc->bonEntree(1, "2026-01-01", "M1");
    constexpr int kProduits = 300;
    for (int i = 1; i <= kProduits; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "Q%03d", i);
        soc->produit(code, "Article");
        soc->stock(code, "M1", 2, 10);
        soc->ligneEntree(1, i, code, 10, 1, 4);
    }
    const struct {
        Validation validation;
        std::vector<int> attendu;  // empty: grouped in time
    } cas[] = {
        {Validation{100}, {100, 100, 100, 0, 0}},
        {Validation{7}, {}},
        {Validation{1, kIntervalleValidation}, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.validation.produits);
        LotSur lot(*soc);
        const auto validations = std::make_shared<CompteValidations>();
        lot.datam.dbsource.setObservateur(validations);
        lot.appliquer(c.validation);
        const std::vector<int>& par = validations->produitsParValidation;
        ASSERT_FALSE(par.empty());
        EXPECT_EQ(par.back(), 0) << "the prices' commit";
        if (!c.attendu.empty()) {
            EXPECT_EQ(par, c.attendu);
        } else if (c.validation.intervalle.count() == 0) {
            // 300 = 42 × 7 + 6.
            EXPECT_EQ(par.size(), 44u);
            EXPECT_TRUE(std::all_of(par.begin(), par.end() - 2, [](int n) { return n == 7; }));
            EXPECT_EQ(par[par.size() - 2], 6);
        } else {
            EXPECT_LT(par.size(), static_cast<std::size_t>(kProduits / 5)) << "not one commit per product";
        }
    }
}

// Every total of the store M1's validated documents, and every finished line's cost, is what its lines add up to.
void totauxEgauxASesLignes(SocieteEssai& soc) {
    const std::pair<const char*, const char*> totaux[] = {
        {"bon_livr b", "b.codemagasin = 'M1' and b.valide = 'OUI' and (b.valeurstock is distinct from cast((select "
                       "sum(d.qte*d.coeff*d.pmup) from d_livr d where d.numbon = b.numbon) as type of column "
                       "bon_livr.valeurstock) or b.tvastock is distinct from cast((select sum(d.qte*d.coeff*d.pmup*"
                       "d.tva/100) from d_livr d where d.numbon = b.numbon) as type of column bon_livr.tvastock))"},
        {"bon_sort b", "b.codemagasin = 'M1' and b.valide = 'OUI' and (b.totalht is distinct from cast((select "
                       "sum(d.qte*d.coeff*d.puht) from d_sort d where d.numbon = b.numbon) as type of column "
                       "bon_sort.totalht) or b.totalttc is distinct from b.totalht + b.tva)"},
        // A transfer is totalled by the store that receives it, before it takes the price.
        {"bon_transf b", "b.magdest = 'M1' and b.valide = 'OUI' and (b.totalht is distinct from "
                         "cast((select sum(d.qte*d.puht) from d_transf d where d.numbon = b.numbon) as type of column "
                         "bon_transf.totalht) or b.totalttc is distinct from b.totalht + b.tva)"},
        {"d_assemb a join bon_assemb b on b.numbon = a.numbon",
         "b.magcomposant = 'M1' and b.valide = 'OUI' and a.pmup is distinct from cast((select sum(d.pmup*d.qte)/"
         "(a.qte*a.coeff) from d_ensa d where d.numpiece = a.numbon and d.ordreens = a.ordre) as type of column "
         "d_assemb.pmup)"},
    };
    for (const auto& [table, ecart] : totaux) EXPECT_EQ(soc.compte(table, ecart), 0) << table;
}

TEST_F(ValidationTest, LesTotauxSuiventQuandUneSeuleLigneChange) {
    auto soc = societe("totaux");
    LotSur lot(*soc);
    lot.appliquer();
    totauxEgauxASesLignes(*soc);
    // The exit voucher's and the delivery's totals were right; a new entry price moves P2's lines only.
    soc->sql("update d_entr set puht=8 where c_produit='P2'");
    lot.appliquer();
    const double p2 = soc->reel("select pmup from d_livr where c_produit='P2'");
    const double p1 = soc->reel("select pmup from d_livr where c_produit='P1'");
    EXPECT_EQ(p2, soc->reel("select puht from stock where c_produit='P2' and codemagasin='M1'"));
    EXPECT_DOUBLE_EQ(soc->reel("select valeurstock from bon_livr"), 2 * p1 + p2);
    EXPECT_DOUBLE_EQ(soc->reel("select totalht from bon_sort"), p2);
    EXPECT_DOUBLE_EQ(soc->reel("select totalttc from bon_sort"), soc->reel("select totalht + tva from bon_sort"));
    EXPECT_DOUBLE_EQ(soc->reel("select totalttc from bon_transf"), soc->reel("select totalht + tva from bon_transf"));
    totauxEgauxASesLignes(*soc);
}

// The columns of a company's tables that a run neither reads nor writes: the windows show them.
const std::set<std::string> kColonnesAffichees = {"MAGASINS.MAGASIN", "MAGASINS.LOCALISATION", "FAMIL.C_FAMIL",
                                                  "FAMIL.D_FAMIL",    "PRODUIT.D1_PROD",       "PRODUIT.D2_PROD",
                                                  "PRODUIT.TVA",      "PRODUIT.MODELE",        "ENTETE.MOTDEPASSE"};

// For every column of every table but those only the windows show, one at a time: the column changed by
// changer, then a run over families (the scope whose statements read the most) that must stop before its
// confirmation when it fails (and fail, naming the column, when doitEchouer); the column put back by remettre.
// Nothing is written by a run that fails.
using ChangementColonne = std::function<std::string(const std::string& table, const std::string& colonne)>;
void chaqueColonneChangee(SocieteEssai& soc, const ChangementColonne& changer, const ChangementColonne& remettre,
                          bool doitEchouer) {
    // The server renames no column of a key: the keys go, which a run does not rely on.
    std::vector<std::pair<std::string, std::string>> cles;
    Requete requete(soc.connexion(), "select trim(rdb$relation_name), trim(rdb$constraint_name) from "
                                     "rdb$relation_constraints where rdb$constraint_type = 'PRIMARY KEY'");
    for (requete.open(); !requete.eof(); requete.next()) cles.emplace_back(requete.texte(0), requete.texte(1));
    requete.close();
    for (const auto& [table, cle] : cles) soc.sql("alter table " + table + " drop constraint " + cle);
    for (const TableClient& t : kTablesClient)
        for (const auto& [colonne, type] : t.colonnes) {
            const std::string& table = t.nom;
            if (kColonnesAffichees.count(table + "." + colonne)) continue;
            SCOPED_TRACE(table + "." + colonne);
            soc.sql(changer(table, colonne));
            const std::string avant = soc.vidage(true);
            {
                Tdatam datam("", nullptr);
                soc.connecter(datam.dbsource);
                TForm1 form1(datam.dbsource);
                FenetreEssai fenetre;
                fenetre.portee = PorteeFamilles;
                fenetre.famDeb = "A";
                fenetre.famFin = "C";
                try {
                    RecalculLot(datam, form1).appliquer(fenetre);
                    if (doitEchouer) ADD_FAILURE() << "the missing column was not seen";
                } catch (const ErreurBase& e) {
                    // Said by the server, or by the product list that sorts on the product code.
                    const std::string message = e.what();
                    if (doitEchouer) {
                        EXPECT_TRUE(message.starts_with("La base de la société n'a pas une table ou une colonne "
                                                        "attendue") ||
                                    message.ends_with("Champ introuvable : " + colonne))
                            << message;
                    }
                    EXPECT_TRUE(fenetre.evenements.empty()) << "stopped before the confirmation";
                    EXPECT_EQ(soc.vidage(true), avant);
                }
            }
            soc.sql(remettre(table, colonne));
        }
}

TEST_F(ValidationTest, UneColonneManquanteArreteAvantToutEcriture) {
    auto soc = societe("incomplete");
    chaqueColonneChangee(
        *soc,
        [](const std::string& t, const std::string& c) { return "alter table " + t + " alter column " + c + " to ABSENTE"; },
        [](const std::string& t, const std::string& c) { return "alter table " + t + " alter column ABSENTE to " + c; },
        true);
}

TEST_F(ValidationTest, UneColonneEnLectureSeuleArreteAvantToutEcriture) {
    // Every statement a run writes with is prepared before its first write, those of every kind of movement
    // included: a column made read-only (computed from the original, so that every read still works) stops
    // the run before its confirmation, whichever statement writes it.
    auto soc = societe("lecture-seule");
    soc->bonRetour(6, "2026-01-05", "M1");
    soc->ligneRetour(6, 1, "P1", 1, 1, 0);
    soc->composantRetour(6, 1, 2, "P2", 1, 0);
    soc->bonLivraison(7, "2026-01-06", "M1");
    soc->composantLivraison(7, 1, 1, "P2", 1, 0);
    chaqueColonneChangee(
        *soc,
        [](const std::string& t, const std::string& c) {
            return "alter table " + t + " alter column " + c + " to ECRITE;\nalter table " + t + " add " + c +
                   " computed by (ECRITE)";
        },
        [](const std::string& t, const std::string& c) {
            return "alter table " + t + " drop " + c + ";\nalter table " + t + " alter column ECRITE to " + c;
        },
        false);
}

TEST(LireValidation, ProduitLotOuNombre) {
    EXPECT_EQ(lireValidation("temps").produits, 1);
    EXPECT_EQ(lireValidation("temps").intervalle, kIntervalleValidation);
    EXPECT_EQ(lireValidation("produit").produits, 1);
    EXPECT_EQ(lireValidation("produit").intervalle.count(), 0);
    EXPECT_EQ(lireValidation("lot").produits, 0);
    EXPECT_EQ(lireValidation("25").produits, 25);
    for (const char* refuse : {"", "0", "-2", "Lot", "1.5", "9999999999"})
        EXPECT_THROW(lireValidation(refuse), ErreurSaisie) << refuse;
    // Every mode of the table read back from its name, a number of products from its number.
    for (const ModeValidation& mode : modesValidation()) {
        if (!mode.validation) continue;
        EXPECT_EQ(modeDe(lireValidation(std::string(mode.nom))).nom, mode.nom);
    }
    EXPECT_EQ(modeDe(lireValidation("25")).nom, "N");
}

// ---------------------------------------------------------------------------------------------------------
// Preview, report and history.

std::string texteRapport(const Rapport& rapport) {
    std::ostringstream texte;
    ecrireCsv(texte, rapport, FormatCsv::Point);
    return texte.str();
}

TEST_F(ValidationTest, LApercuNeLaisseRienEtAnnonceLeRapportDuRecalcul) {
    auto soc = societe("apercu");
    const std::string avant = soc->vidage(true);
    LotSur lot(*soc);
    const auto etapes = std::make_shared<CompteEtapes>();
    lot.datam.dbsource.setObservateur(etapes);
    lot.lot.setApercu(true);
    lot.appliquer();
    EXPECT_EQ(soc->vidage(true), avant) << "not a row written, not even rewritten";
    EXPECT_EQ(etapes->totaux, 0) << "no document's total: nothing a preview shows depends on them";
    EXPECT_TRUE(std::none_of(lot.fenetre.evenements.begin(), lot.fenetre.evenements.end(),
                             [](const std::string& e) { return e.starts_with("? "); }))
        << "no question asked";
    Rapport apercu = lot.lot.rapport();
    EXPECT_EQ(apercu.produits.size(), 5u);
    EXPECT_TRUE(apercu.complet);
    // Each product's replay kept as the run would write it: F, a finished product, after its components.
    ASSERT_NE(lot.lot.rejeuApercu("F"), nullptr);
    EXPECT_EQ(lot.lot.rejeuApercu("Z"), nullptr);
    const Historique rejeuF = *lot.lot.rejeuApercu("F");
    ASSERT_FALSE(rejeuF.mouvements.empty());
    // No lock stays: another user writes every row at once.
    { VerrouAutreUtilisateur autre(SocieteEssai::fichier(dossier / "apercu"), "update d_livr set tva=tva"); }

    lot.lot.setApercu(false);
    lot.appliquer();
    EXPECT_GT(etapes->totaux, 0);
    Rapport reel = lot.lot.rapport();
    EXPECT_EQ(texteRapport(reel), texteRapport(apercu));
    const BilanProduit& p2 = std::find_if(reel.produits.begin(), reel.produits.end(),
                                          [](const LigneRapport& l) { return l.bilan.code == "P2"; })->bilan;
    EXPECT_FALSE(p2.coutAvant.has_value());
    EXPECT_EQ(p2.coutApres, 5.8333);
    EXPECT_EQ(p2.lignesModifiees, 4) << "its delivery, exit, transfer and consumption lines";
    EXPECT_DOUBLE_EQ(p2.plusGrandEcart, 5.8333);
    EXPECT_EQ(p2.quantiteRecalculee, 2);
    EXPECT_EQ(totaux(reel).lignes, 7);
    EXPECT_EQ(rejeuF.mouvements.back().second.Pmup.versReel(),
              soc->reel("select puht from stock where c_produit='F' and codemagasin='M1'"));
    EXPECT_EQ(rejeuF.bilan.coutApres, std::find_if(reel.produits.begin(), reel.produits.end(), [](const LigneRapport& l) {
                                          return l.bilan.code == "F";
                                      })->bilan.coutApres);
}

TEST(Avancement, PassesProduitsEtTempsRestant) {
    using namespace std::chrono_literals;
    const Avancement::Horloge::time_point t0{};
    Avancement a;
    EXPECT_EQ(a.ecoule(t0 + 9s), 0s) << "the question before the run is not counted";
    a.magasinCommence(2, "M02");
    a.passeCommence(1, 10, t0 + 1s);
    EXPECT_EQ(a.tour(), 2);
    EXPECT_EQ(a.magasin(), "M02");
    EXPECT_EQ(a.faits(), 0);
    EXPECT_FALSE(a.reste(t0 + 1s)) << "nothing done, nothing to measure";
    for (int restants = 9; restants >= 6; --restants) a.produitsRestants(restants);
    a.produitCommence("P5");
    EXPECT_EQ(a.faits(), 4);
    EXPECT_EQ(a.total(), 10);
    EXPECT_EQ(a.produit(), "P5");
    EXPECT_EQ(a.ecoule(t0 + 5s), 4s);
    EXPECT_EQ(a.reste(t0 + 5s), 6s) << "4 products in 4 s, 6 left";
    a.passeCommence(2, 3, t0 + 6s);
    EXPECT_EQ(a.passe(), 2);
    EXPECT_EQ(a.faits(), 0);
    EXPECT_EQ(a.produit(), "");
    EXPECT_EQ(a.ecoule(t0 + 7s), 6s) << "from the first pass's start";
}

// A box of the run left open: neither the time spent nor the time left counts the wait, shown stopped while it
// lasts; a wait before the first pass (its question) moves nothing.
TEST(Avancement, LAttenteDUneReponseNeComptePas) {
    using namespace std::chrono_literals;
    const Avancement::Horloge::time_point t0{};
    Avancement a;
    a.attenteCommence(t0);
    a.attenteFinie(t0 + 30s);
    a.passeCommence(1, 4, t0 + 31s);
    a.produitsRestants(3);
    EXPECT_EQ(a.ecoule(t0 + 32s), 1s);
    a.attenteCommence(t0 + 32s);
    EXPECT_EQ(a.ecoule(t0 + 87s), 1s) << "stopped while the box is open";
    EXPECT_EQ(a.reste(t0 + 87s), 3s);
    a.attenteFinie(t0 + 87s);
    EXPECT_EQ(a.ecoule(t0 + 88s), 2s);
    a.produitsRestants(2);
    EXPECT_EQ(a.reste(t0 + 88s), 2s) << "2 products in 2 s of work, 2 left";
    a.passeCommence(2, 2, t0 + 88s);
    EXPECT_EQ(a.ecoule(t0 + 90s), 4s);
}

TEST(Avancement, DureesEtNombresPourLaLecture) {
    using namespace std::chrono_literals;
    EXPECT_EQ(dureeFrancaise(45s), "45 s");
    EXPECT_EQ(dureeFrancaise(185s), "3 min 05 s");
    EXPECT_EQ(dureeFrancaise(3720s), "1 h 02 min");
    const std::string fine = "\u202F";
    EXPECT_EQ(nombreFrancais(29477827.73, 2, false, true), "29" + fine + "477" + fine + "827,73");
    EXPECT_EQ(nombreFrancais(-1000, 2, true, true), "-1" + fine + "000,00");
    EXPECT_EQ(nombreFrancais(999.5, 1, true, true), "+999,5");
    EXPECT_EQ(nombreFrancais(29477827.73, 2), "29477827,73") << "a spreadsheet's numbers stay bare";
}

TEST_F(ValidationTest, UnDixMillemeDeCoutFaitUneLigneModifiee) {
    // Opening stock 1 at 3.0000, an entry of 1 at 3.0002: the delivery after it goes from 3.0000 to 3.0001.
    SocieteEssai soc(dossier / "dix-millieme");
    soc.magasin("M1", "Centre");
    soc.produit("P", "Clou");
    soc.stock("P", "M1", 3, 1);
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P", 1, 1, 3.0002);
    soc.bonLivraison(2, "2026-01-02", "M1");
    soc.ligneLivraison(2, 1, "P", 1, 1, 3);
    LotSur lot(soc);
    for (const bool apercu : {true, false}) {
        SCOPED_TRACE(apercu ? "aperçu" : "rapport");
        lot.lot.setApercu(apercu);
        lot.appliquer();
        const Rapport rapport = lot.lot.rapport();
        ASSERT_EQ(rapport.produits.size(), 1u);
        const std::vector<std::string> cellules = cellulesRapport(rapport, rapport.produits[0], FormatCsv::Francais);
        EXPECT_EQ(cellules[8], "1") << "lines changed";
        EXPECT_EQ(cellules[9], "0,0001") << "largest line change";
        EXPECT_EQ(totaux(rapport).lignes, 1);
    }
    EXPECT_EQ(soc.reel("select pmup from d_livr"), 3.0001);
}

TEST_F(ValidationTest, LeCoutAvantDUnProduitFiniDesDeuxPassesEstCeluiDAvantLeRecalcul) {
    // F, made from P1 and P2, comes first by code: the first pass recalculates it before its components'
    // costs reach its production line, the second pass again after.
    auto soc = societe("deux-passes");
    soc->sql("update stock set puht = 1.25 where c_produit = 'F'");
    LotSur lot(*soc);
    for (const bool apercu : {true, false}) {
        SCOPED_TRACE(apercu ? "aperçu" : "rapport");
        lot.fenetre.evenements.clear();
        lot.lot.setApercu(apercu);
        lot.appliquer();
        EXPECT_EQ(std::count(lot.fenetre.evenements.begin(), lot.fenetre.evenements.end(), "[0] F"), 2);
        const Rapport rapport = lot.lot.rapport();
        const auto f = std::find_if(rapport.produits.begin(), rapport.produits.end(),
                                    [](const LigneRapport& l) { return l.bilan.code == "F"; });
        ASSERT_NE(f, rapport.produits.end());
        EXPECT_EQ(cellulesRapport(rapport, *f, FormatCsv::Francais)[3], "1,2500") << "PMUP avant";
        EXPECT_EQ(f->bilan.coutApres, 11.8333);
    }
    EXPECT_EQ(soc->reel("select puht from stock where c_produit = 'F'"), 11.8333);
}

TEST_F(ValidationTest, UnApercuQuiRencontreUnVerrouNeLaisseRienDerriereLui) {
    auto soc = societe("apercu-verrou");
    const std::string avant = soc->vidage(true);
    LotSur lot(*soc);
    lot.lot.setApercu(true);
    {
        auto verrou = verrouSurP2("apercu-verrou");
        try {
            lot.appliquer();
            FAIL() << "the lock was not met";
        } catch (const ErreurBase& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Un autre utilisateur modifie le produit P2")) << e.what();
            EXPECT_NE(std::string(e.what()).find("c'était un aperçu"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(soc->vidage(true), avant);
    { VerrouAutreUtilisateur autre(SocieteEssai::fichier(dossier / "apercu-verrou"), "update stock set q_stock=1"); }
}

TEST_F(ValidationTest, LeRapportDUnRecalculInterrompuNeGardeQueLEnregistre) {
    auto soc = societe("interrompu");
    LotSur lot(*soc);
    auto verrou = verrouSurP2("interrompu");
    EXPECT_THROW(lot.appliquer(), ErreurBase);
    const Rapport rapport = lot.lot.rapport();
    EXPECT_FALSE(rapport.complet);
    std::vector<std::string> codes;
    for (const LigneRapport& l : rapport.produits) codes.push_back(l.bilan.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"F", "N1", "P1"}));
    EXPECT_NE(texteRapport(rapport).find("RECALCUL INTERROMPU"), std::string::npos);
}

// The reports in the test's data folder (not the files that take runs back: the price statements that follow the
// answer Non have one).
std::vector<std::filesystem::path> rapportsEcrits() {
    std::vector<std::filesystem::path> fichiers;
    std::error_code erreur;
    for (const auto& entree : std::filesystem::directory_iterator(
             std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "pmupstock/rapports", erreur))
        if (entree.path().extension() != kExtensionAnnulation) fichiers.push_back(entree.path());
    return fichiers;
}

TEST_F(ValidationTest, UnRecalculEtSonRapportPuisUneRepriseQuiNeModifieRien) {
    auto soc = societe("execution");
    LotSur lot(*soc);
    const DemandeExecution demande;
    const auto avant = rapportsEcrits();

    // Answered Non: no report, not even an empty file left behind.
    lot.fenetre.reponse = false;
    IssueExecution issue = executerRecalcul(lot.datam, lot.form1, lot.lot, lot.fenetre, demande);
    EXPECT_FALSE(issue.recalculFait);
    EXPECT_EQ(texteFin(issue), "");
    EXPECT_EQ(rapportsEcrits(), avant);

    lot.fenetre.reponse = true;
    issue = executerRecalcul(lot.datam, lot.form1, lot.lot, lot.fenetre, demande);
    ASSERT_EQ(issue.fin, FinExecution::Terminee) << issue.erreur;
    EXPECT_EQ(texteFin(issue), "Rapport du recalcul : " + issue.cheminRapport + "\n");
    EXPECT_GT(issue.totaux.modifies, 0);
    EXPECT_EQ(issue.totaux.recalcules, static_cast<int>(issue.rapport.produits.size()));

    // The same run again changes nothing and says so, its stock value alike on both sides; its report is
    // another file, even within the same second.
    const IssueExecution reprise = executerRecalcul(lot.datam, lot.form1, lot.lot, lot.fenetre, demande);
    ASSERT_EQ(reprise.fin, FinExecution::Terminee) << reprise.erreur;
    EXPECT_EQ(reprise.totaux.modifies, 0);
    EXPECT_EQ(reprise.totaux.lignes, 0);
    EXPECT_EQ(reprise.totaux.valeurAvant, reprise.totaux.valeurApres);
    EXPECT_EQ(reprise.totaux.sansCoutAvant, issue.totaux.sansCoutAvant - 3) << "F, P1 and P2 have a cost now";
    EXPECT_NE(reprise.cheminRapport, issue.cheminRapport);
}

std::string contenuFichier(const std::filesystem::path& chemin) {
    std::ifstream fichier(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>()};
}

// A report takes its name only once complete: two of the same second both, one never written none; it is readable
// by its owner and group only, in a folder of the owner's; it replaces a file of its name, never a link's target.
TEST(FichierRapport, NommeUneFoisCompletLisibleDuSeulProprietaireEtJamaisAuTraversDUnLien) {
    DossierEssai donnees("donnees");
    const std::string avant = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", donnees.chemin().c_str(), 1);
    const std::time_t quand = 1767268800;
    Rapport rapport;
    rapport.societe = "S";
    rapport.magasin = "M1";
    auto premier = FichierRapport::nouveau("S", "M1", quand, FormatCsv::Francais);
    auto second = FichierRapport::nouveau("S", "M1", quand, FormatCsv::Francais);
    std::optional<FichierRapport> jamaisEcrit = FichierRapport::nouveau("S", "M1", quand, FormatCsv::Francais);
    const std::filesystem::path dossier = premier.chemin().parent_path();
    EXPECT_FALSE(std::filesystem::exists(premier.chemin())) << "nothing under the report's name before it is written";
    second.ecrire(rapport);
    premier.ecrire(rapport);
    jamaisEcrit.reset();
    EXPECT_EQ(second.chemin().filename().string(), "S-M1-20260101-120000.csv");
    EXPECT_EQ(premier.chemin().filename().string(), "S-M1-20260101-120000-2.csv");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossier), {}), 2) << "a report never written leaves nothing";
    struct stat etat {};
    ASSERT_EQ(stat(premier.chemin().c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0007, 0u) << "other accounts read no cost";
    ASSERT_EQ(stat(dossier.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0700u);
    setenv("XDG_DATA_HOME", avant.c_str(), 1);

    const std::filesystem::path cible = donnees / "cible", lien = donnees / "lien", existant = donnees / "existant.csv";
    std::ofstream(cible) << "à garder";
    std::filesystem::create_symlink(cible, lien);
    try {
        FichierRapport::nomme(lien, "S", "M1", FormatCsv::Francais);
        ADD_FAILURE() << "a link was taken";
    } catch (const ErreurRapport& erreur) {
        EXPECT_NE(std::string(erreur.what()).find("lien symbolique"), std::string::npos) << erreur.what();
    }
    std::ofstream(existant) << "ancien";
    auto remplacant = FichierRapport::nomme(existant, "S", "M1", FormatCsv::Francais);
    EXPECT_EQ(contenuFichier(existant), "ancien") << "kept until the report is complete";
    remplacant.ecrire(rapport);
    EXPECT_TRUE(remplacant.remplace());
    EXPECT_NE(contenuFichier(existant).find("S"), std::string::npos);
    EXPECT_EQ(contenuFichier(cible), "à garder");
}

TEST_F(ValidationTest, LHistoriqueRejoueSansEcrireEtFinitAuCoutDuRecalcul) {
    auto soc = societe("historique");
    const std::string avant = soc->vidage(true);
    LotSur lot(*soc);
    const Historique h = lot.form1.HistoriqueProduit("P1", "M1");
    EXPECT_EQ(soc->vidage(true), avant);
    std::vector<std::string> pieces;
    for (const auto& [ligne, etat] : h.mouvements) pieces.push_back(ligne.PIECE + "@" + std::to_string(etat.Qte.versReel()).substr(0, 4));
    EXPECT_EQ(pieces, (std::vector<std::string>{"10BE@20.0", "40BL@18.0", "70BT@17.0", "50CO@15.0"}));
    EXPECT_EQ(h.ouverture.Pmup.versReel(), 2);
    EXPECT_EQ(h.mouvements.front().second.Pmup.versReel(), 3);
    lot.appliquer();
    EXPECT_EQ(h.bilan.coutApres, soc->reel("select puht from stock where c_produit='P1'"));
}

TEST_F(ValidationTest, LHistoriqueMontreLeBonDeSortieCommeUneSortie) {
    auto soc = societe("historique-sortie");
    soc->bonEntree(20, "2026-01-05", "M1");
    soc->ligneEntree(20, 1, "P2", 11.007, 1, 5);
    LotSur lot(*soc);
    const HistoriqueProduit h = chargerHistorique(lot.form1, "P2", "M1");
    std::vector<std::string> pieces;
    for (const auto& [ligne, etat] : h.historique.mouvements)
        pieces.push_back(ligne.PIECE + "@" + std::to_string(etat.Qte.versReel()).substr(0, 3));
    EXPECT_EQ(pieces,
              (std::vector<std::string>{"10BE@6.0", "40BL@5.0", "60BS@4.0", "70BT@3.0", "50CO@2.0", "10BE@13."}));
    // Its lines as printed, cells apart: an outgoing movement, the stock after it; a quantity moved to the
    // ten-thousandth, as the stock it adds to.
    std::ostringstream texte;
    imprimerHistorique(texte, h);
    const auto ligneDe = [&](const std::string& debut) {
        std::istringstream lignes(texte.str());
        std::string ligne;
        while (std::getline(lignes, ligne) && !ligne.starts_with(debut)) {
        }
        return std::regex_replace(ligne, std::regex(" {2,}"), "|");
    };
    EXPECT_EQ(ligneDe("03/01/2026  60BS"), "03/01/2026|60BS|Bon de sortie|3|0|0|-1,0000|0,0000|4,0000|5,8333")
        << texte.str();
    EXPECT_EQ(ligneDe("05/01/2026  10BE"), "05/01/2026|10BE|Bon d'entrée|20|1|0|+11,0070|5,0000|13,0070|5,1281")
        << texte.str();
}

// ---------------------------------------------------------------------------------------------------------
// Another user's lock in a run nobody watches: waited for, or the product passed over.

// P4, in documents of its own (an entry and a delivery): no other product's value depends on it.
void ajouterP4(SocieteEssai& soc) {
    soc.produit("P4", "Sel", "OUI", "C", 2);
    soc.stock("P4", "M1", 3, 4);
    soc.bonEntree(10, "2026-01-05", "M1");
    soc.ligneEntree(10, 1, "P4", 6, 1, 5);
    soc.bonLivraison(11, "2026-01-06", "M1");
    soc.ligneLivraison(11, 1, "P4", 2, 1, 0, 20);
}

// The transactions that last wrote the rows a run writes for P4: unchanged while nothing of P4 is written.
std::string versionsDeP4(SocieteEssai& soc) {
    std::string texte;
    for (const char* table : {"stock where c_produit='P4'", "d_livr where numbon=11", "bon_livr where numbon=11",
                              "produit where c_produit='P4'"})
        texte += soc.texte(std::string("select rdb$record_version from ") + table) + " ";
    return texte;
}

class VerrouTest : public ValidationTest {
protected:
    std::unique_ptr<SocieteEssai> societeAvecP4(const std::string& nom) {
        auto soc = societe(nom);
        ajouterP4(*soc);
        return soc;
    }
    std::unique_ptr<VerrouAutreUtilisateur> verrouSurP4(const std::string& nom) {
        return std::make_unique<VerrouAutreUtilisateur>(
            SocieteEssai::fichier(dossier / nom), "update stock set q_stock=q_stock where c_produit='P4'");
    }
};

TEST_F(VerrouTest, UnProduitBloquePasseLaisseLesAutresCommeUnRecalculSansLui) {
    // One commit per product, grouped in time, and the whole run in one: P4 comes last, after the others.
    for (const Validation validation : {Validation{1}, Validation{1, std::chrono::hours(1)}, Validation{0}}) {
        const std::string nom = "passe" + std::to_string(validation.produits) +
                                (validation.intervalle.count() ? "-groupee" : "");
        SCOPED_TRACE(nom);
        auto bloquee = societeAvecP4(nom);
        auto sansP4 = societe(nom + "-sans");
        const std::string avant = versionsDeP4(*bloquee);
        LotSur lot(*bloquee);
        lot.lot.setVerrous({0, true});
        {
            auto verrou = verrouSurP4(nom);
            lot.appliquer(validation);
        }
        const Rapport rapport = lot.lot.rapport();
        ASSERT_EQ(rapport.bloques.size(), 1u);
        EXPECT_EQ(rapport.bloques[0].magasin, "M1");
        EXPECT_EQ(rapport.bloques[0].code, "P4");
        EXPECT_TRUE(rapport.bloques[0].transaction.has_value()) << "the server names the other user's transaction";
        EXPECT_TRUE(rapport.complet);
        EXPECT_TRUE(std::none_of(rapport.produits.begin(), rapport.produits.end(),
                                 [](const LigneRapport& l) { return l.bilan.code == "P4"; }));
        EXPECT_NE(texteRapport(rapport).find("Produits passés, bloqués par un autre utilisateur : 1 — M1 P4 "
                                             "(transaction " + std::to_string(*rapport.bloques[0].transaction) + ")"),
                  std::string::npos) << texteRapport(rapport);
        EXPECT_EQ(versionsDeP4(*bloquee), avant) << "nothing of P4 written, not even rewritten";

        // Every other value as a run on the same company without P4.
        bloquee->sql("delete from d_livr where numbon=11; delete from bon_livr where numbon=11; "
                     "delete from d_entr where numbon=10; delete from bon_entr where numbon=10; "
                     "delete from stock where c_produit='P4'; delete from produit where c_produit='P4'");
        LotSur(*sansP4).appliquer(validation);
        EXPECT_EQ(bloquee->vidage(), sansP4->vidage());
    }
}

// A product passed over takes back, with its work, what the run knew of the totals it had set: the next
// product that meets one of its documents totals it again, as if the passed product had never run.
TEST_F(VerrouTest, UnProduitPasseReprendCeQuOnSavaitDeSesTotaux) {
    auto soc = societeAvecP4("totaux-passes");
    soc->produit("P5", "Poivre", "OUI", "C", 2);
    soc->stock("P5", "M1", 3, 4);
    soc->ligneLivraison(11, 2, "P5", 1, 1, 3, 20);  // already at its cost: P5's run leaves it as it is
    soc->sql("update bon_livr set valeurstock = 999 where numbon = 11");
    LotSur lot(*soc);
    lot.lot.setVerrous({0, true});
    {
        auto verrou = verrouSurP4("totaux-passes");
        lot.appliquer();
    }
    ASSERT_EQ(lot.lot.rapport().bloques.size(), 1u) << texteRapport(lot.lot.rapport());
    EXPECT_EQ(soc->reel("select valeurstock from bon_livr where numbon = 11"), 3) << "P4's line at 0, P5's at 3";
}

TEST_F(VerrouTest, RelanceApresLeVerrouCommeUnRecalculPropre) {
    auto relancee = societeAvecP4("relancee");
    auto propre = societeAvecP4("propre");
    LotSur lot(*relancee);
    lot.lot.setVerrous({0, true});
    {
        auto verrou = verrouSurP4("relancee");
        lot.appliquer();
    }
    lot.appliquer();
    EXPECT_TRUE(lot.lot.rapport().bloques.empty());
    LotSur(*propre).appliquer();
    EXPECT_EQ(relancee->vidage(), propre->vidage());
}

// Ends the other user's lock, saving his work, once a statement of the run starting with debut waits for his row:
// running is not enough, the statement must have met the row, or the lock ends before it and nothing conflicts.
std::thread finirQuandAttendu(VerrouAutreUtilisateur& verrou, const std::string& base, const std::string& debut) {
    return std::thread([&verrou, base, debut] {
        AccesEssai moniteur(base);
        moniteur.connexion().connect();
        // The server's monitoring tables hold still for a transaction: each look in one of its own.
        const auto attend = [&] {
            TransactionExplicite regard(moniteur.connexion());
            return moniteur.compte("mon$statements s join mon$record_stats r on r.mon$stat_id = s.mon$stat_id",
                                   "s.mon$state = 1 and s.mon$sql_text starting with '" + debut +
                                       "' and r.mon$record_waits > 0") > 0;
        };
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        while (!attend() && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        verrou.valider();
    });
}

TEST_F(VerrouTest, UnVerrouQuiFinitPendantLAttenteReprendLeProduit) {
    // The other user saves his work while the run waits on his row: the run's update then conflicts with the
    // newer version, and the product starts again from its beginning. Alone, and grouped with those before.
    for (const Validation validation : {Validation{1}, Validation{1, std::chrono::hours(1)}}) {
        const std::string nom = validation.intervalle.count() ? "attente-groupee" : "attente";
        SCOPED_TRACE(nom);
        auto soc = societeAvecP4(nom);
        auto propre = societeAvecP4(nom + "-propre");
        LotSur lot(*soc);
        lot.lot.setVerrous({60, false});
        const auto ecritures = std::make_shared<CompteValidations>();
        lot.datam.dbsource.setObservateur(ecritures);
        auto verrou = verrouSurP4(nom);
        // The run's writes go in blocks: the one that holds P4's stock row's waits for the row.
        std::thread autre = finirQuandAttendu(*verrou, SocieteEssai::fichier(dossier / nom), "EXECUTE BLOCK");
        lot.appliquer(validation);
        autre.join();
        EXPECT_EQ(ecritures->produits("P4"), 2) << "P4's writes undone once, then done again";
        EXPECT_TRUE(lot.lot.rapport().bloques.empty());
        LotSur(*propre).appliquer(validation);
        EXPECT_EQ(soc->vidage(), propre->vidage());
    }
}

// A lock that lasts is waited for as long as asked, once: the product is tried once, then passed over.
TEST_F(VerrouTest, UnVerrouQuiDureEstAttenduLeTempsDemandeUneFois) {
    auto soc = societeAvecP4("attente-bornee");
    LotSur lot(*soc);
    lot.lot.setVerrous({2, true});
    const auto annulations = std::make_shared<CompteEtapes>();
    lot.datam.dbsource.setObservateur(annulations);
    auto verrou = verrouSurP4("attente-bornee");
    const auto debut = std::chrono::steady_clock::now();
    lot.appliquer();
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::seconds(2)) << "waited as long as asked";
    EXPECT_EQ(annulations->annulations, 1) << "P4 tried once";
    ASSERT_EQ(lot.lot.rapport().bloques.size(), 1u);
}

// A finished product passed over in the products' pass and recalculated in the finished products' pass is no
// longer passed over: the report lists it as recalculated, nowhere as left.
TEST_F(VerrouTest, UnProduitFiniPassePuisRecalculeNEstPlusPasse) {
    auto soc = societe("fini-repris");
    LotSur lot(*soc);
    lot.lot.setVerrous({0, true});
    auto verrou = std::make_unique<VerrouAutreUtilisateur>(SocieteEssai::fichier(dossier / "fini-repris"),
                                                            "update stock set q_stock=q_stock where c_produit='F'");
    lot.fenetre.aLaPasse = [&](int passe) {
        if (passe == 2) verrou.reset();
    };
    lot.appliquer();
    const Rapport rapport = lot.lot.rapport();
    EXPECT_TRUE(rapport.bloques.empty()) << texteRapport(rapport);
    EXPECT_TRUE(std::any_of(rapport.produits.begin(), rapport.produits.end(),
                            [](const LigneRapport& l) { return l.bilan.code == "F"; }));
}

// A store's preview among a whole company's store runs follows its own lines' values before it: the report of a
// finished product recalculated in both passes is the one of the store's preview alone.
TEST_F(ValidationTest, LApercuDUnMagasinParmiLesMagasinsMesureCommeSeul) {
    auto soc = societe("apercu-parmi");
    soc->bonLivraison(30, "2026-01-05", "M1");
    soc->ligneLivraison(30, 1, "F", 1, 1, 7);
    std::map<std::string, BilanProduit> bilans[2];
    for (const bool parmi : {false, true}) {
        LotSur lot(*soc);
        lot.lot.setApercu(true);
        if (parmi) lot.lot.setParmiLesMagasins(true);
        lot.appliquer();
        for (const LigneRapport& ligne : lot.lot.rapport().produits) bilans[parmi][ligne.bilan.code] = ligne.bilan;
    }
    ASSERT_TRUE(bilans[0].count("F"));
    EXPECT_EQ(bilans[1]["F"].lignesModifiees, bilans[0]["F"].lignesModifiees);
    EXPECT_EQ(bilans[1]["F"].plusGrandEcart, bilans[0]["F"].plusGrandEcart);
    EXPECT_EQ(bilans[0]["F"].lignesModifiees, 1);
    // The delivery comes after F is made: its line takes F's last cost, measured against 7.
    EXPECT_DOUBLE_EQ(bilans[0]["F"].plusGrandEcart, std::abs(bilans[0]["F"].coutApres - 7));
}

// The price statements meet another user's product row like a product does: started again when his lock ends
// while they wait, left undone (and said) when it lasts, the costs committed; a rerun then derives them.
TEST_F(VerrouTest, LesPrixAttendentUnVerrouEtSontLaissesSIlDure) {
    const std::string verrouPrix = "update produit set marg_dist = marg_dist where c_produit = 'P1'";
    auto propre = societe("prix-propre");
    LotSur(*propre).appliquer();

    auto laisses = societe("prix-laisses");
    LotSur lot(*laisses);
    lot.lot.setVerrous({1, true});
    {
        VerrouAutreUtilisateur verrou(SocieteEssai::fichier(dossier / "prix-laisses"), verrouPrix);
        lot.appliquer();
    }
    const Rapport rapport = lot.lot.rapport();
    ASSERT_TRUE(rapport.prixBloques.has_value());
    EXPECT_TRUE(rapport.prixBloques->transaction.has_value()) << "the server names the other user's transaction";
    EXPECT_TRUE(rapport.bloques.empty());
    EXPECT_NE(avisBloques(rapport).find("Prix des produits non dérivés (coûts du magasin M1) : un produit est bloqué "
                                        "par un autre utilisateur (transaction "),
              std::string::npos) << avisBloques(rapport);
    EXPECT_EQ(laisses->compte("stock", "codemagasin = 'M1' and puht is null"), 0) << "the costs are committed";
    EXPECT_TRUE(laisses->estNul("select p_distht from produit where c_produit = 'P1'")) << "no price derived";
    lot.appliquer();
    EXPECT_FALSE(lot.lot.rapport().prixBloques.has_value());
    EXPECT_EQ(laisses->vidage(), propre->vidage()) << "the rerun completes it";

    auto attendus = societe("prix-attendus");
    LotSur attente(*attendus);
    attente.lot.setVerrous({60, false});
    VerrouAutreUtilisateur verrou(SocieteEssai::fichier(dossier / "prix-attendus"), verrouPrix);
    std::thread autre = finirQuandAttendu(verrou, SocieteEssai::fichier(dossier / "prix-attendus"), "update produit");
    attente.appliquer();
    autre.join();
    EXPECT_FALSE(attente.lot.rapport().prixBloques.has_value());
    EXPECT_EQ(attendus->vidage(), propre->vidage());
}

}  // namespace
