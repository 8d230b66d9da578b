// The runs through a server, as a workstation reaches the office's: every road leaves the same tables, and shows the
// same values, as the same road on the local engine. The demo's LEMOINE twice, one copy opened by this machine's
// engine, the other through the test's private server.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Demo.h"
#include "Essai.h"
#include "FenetreLotEssai.h"
#include "Historique.h"
#include "ListeDeTest.h"
#include "Lot.h"
#include "Ouverture.h"
#include "Societe.h"
#include "USTOCK.h"
#include "base.h"

namespace fs = std::filesystem;

namespace {

// A company opened as Activer opens it, locally or through the server.
struct Ouverte {
    Ouverte(const std::string& adresse, const std::string& societe) : adresse(adresse), datam(adresse, nullptr) {
        EXPECT_TRUE(datam.socsource.locate("SOCIETE", societe));
        ouvrirSociete(datam.socsource, adresse, form1);
    }
    RecalculLot lot() { return RecalculLot(datam, form1); }
    std::string adresse;
    Tdatam datam;
    TForm1 form1{datam.dbsource};
};

// What a road leaves or shows, to compare: the tables after it, the rows its report holds.
using Releve = std::string;

class ReseauTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<DossierEssai> demo;
    static void SetUpTestSuite() {
        demo = std::make_unique<DossierEssai>("reseau-demo");
        creerDemo(demo->chemin(), kGraineDemo);
    }
    static void TearDownTestSuite() { demo.reset(); }

    DossierEssai dossier{"reseau"};
    std::unique_ptr<SocieteEssai> locale, distante;

    void SetUp() override {
        for (const char* nom : {"locale", "distante"}) {
            fs::create_directories(dossier / nom);
            fs::copy_file(SocieteEssai::fichier(*demo / "lemoine"), SocieteEssai::fichier(dossier / nom));
        }
        fs::remove(fichierListeSocietes());
        ListeSocietesEssai liste(fichierListeSocietes());
        liste.societe("LOCALE", "Comptoir Lemoine, ici", dossier / "locale");
        liste.societe("DISTANTE", "Comptoir Lemoine, au serveur", dossier / "distante");
        liste.connexion().disconnect();
    }
    void TearDown() override { fs::remove(fichierListeSocietes()); }

    // The road on both copies; then both copies' tables, which must be the same, and what the road showed.
    void comparer(const std::string& nom, const std::function<Releve(Ouverte&)>& chemin) {
        SCOPED_TRACE(nom);
        Releve montre[2];
        std::string tables[2];
        for (int i = 0; i < 2; ++i) {
            {
                Ouverte ouverte(i == 0 ? "" : adresseServeurEssai(), i == 0 ? "LOCALE" : "DISTANTE");
                montre[i] = chemin(ouverte);
            }
            tables[i] = AccesEssai(SocieteEssai::fichier(dossier / (i == 0 ? "locale" : "distante"))).vidage();
        }
        EXPECT_EQ(tables[1], tables[0]) << "the tables the road leaves";
        EXPECT_EQ(montre[1], montre[0]) << "what the road shows";
    }
};

Releve releve(const Rapport& rapport) {
    Releve texte;
    for (const LigneRapport& l : rapport.produits)
        texte += l.magasin + " " + l.bilan.code + " " + std::to_string(l.bilan.coutApres) + " " +
                 std::to_string(l.bilan.quantiteRecalculee) + " " + std::to_string(l.bilan.lignesModifiees) + " " +
                 std::to_string(l.bilan.plusGrandEcart) + " " + std::to_string(l.bilan.stockModifie) + " " +
                 std::to_string(l.bilan.anomalies.size()) + "\n";
    for (const ProduitBloque& b : rapport.bloques) texte += "bloqué " + b.magasin + " " + b.code + "\n";
    return texte;
}

TEST_F(ReseauTest, ChaqueCheminLaisseLesMemesTablesQueLeMoteurLocal) {
    // Each scope, then a rerun straight after; the preview and a history, with the checks; the whole company.
    const std::vector<std::pair<std::string, std::function<void(FenetreLotEssai&)>>> portees = {
        {"familles", [](FenetreLotEssai& f) { f.portee = PorteeFamilles, f.famDeb = "ELE", f.famFin = "PLO"; }},
        {"produits", [](FenetreLotEssai& f) { f.portee = PorteeProduits, f.prDeb = "ATE011", f.prFin = "ATE081"; }},
        {"bon", [](FenetreLotEssai& f) { f.portee = PorteeBonEntree, f.bon = "1"; }},
        {"tous", [](FenetreLotEssai&) {}},
        {"tous encore", [](FenetreLotEssai&) {}},
    };
    for (const auto& [nom, choisir] : portees)
        comparer(nom, [&](Ouverte& o) {
            FenetreLotEssai fenetre;
            fenetre.magasin = fenetre.nom = "M01";
            choisir(fenetre);
            RecalculLot lot = o.lot();
            lot.appliquer(fenetre);
            return releve(lot.rapport());
        });
    comparer("aperçu et historique", [](Ouverte& o) {
        FenetreLotEssai fenetre;
        fenetre.magasin = fenetre.nom = "M02";
        RecalculLot lot = o.lot();
        lot.setApercu(true);
        lot.setControles(ReglesControle{3, "2026-06-30"});
        lot.appliquer(fenetre);
        Releve texte = releve(lot.rapport());
        std::ostringstream historique;
        imprimerHistorique(historique, chargerHistorique(o.form1, "ATE011", "M02"));
        return texte + historique.str();
    });
    comparer("toute la société", [](Ouverte& o) {
        FenetreLotEssai fenetre;
        RecalculSociete societe(o.datam, o.form1);
        const BilanSociete bilan = societe.appliquer(fenetre, {}, {});
        return releve(societe.rapport()) + decrireBilan(bilan);
    });
}

// A stop after a product, and a product another user holds passed over: the same products committed, each whole,
// the same left as they were.
TEST_F(ReseauTest, UnArretEtUnProduitPasseLaissentLesMemesTables) {
    comparer("arrêt", [](Ouverte& o) {
        FenetreLotEssai fenetre;
        fenetre.magasin = fenetre.nom = "M01";
        fenetre.arretApres = "ELE031";
        RecalculLot lot = o.lot();
        EXPECT_THROW(lot.appliquer(fenetre), ErreurArret);
        return releve(lot.rapport());
    });
    comparer("produit passé", [&](Ouverte& o) {
        const std::string base = SocieteEssai::fichier(dossier / (o.adresse.empty() ? "locale" : "distante"));
        VerrouAutreUtilisateur verrou(base, "update stock set q_stock = q_stock where c_produit = 'ATE011' and "
                                            "codemagasin = 'M01'");
        FenetreLotEssai fenetre;
        fenetre.magasin = fenetre.nom = "M01";
        RecalculLot lot = o.lot();
        lot.setVerrous({0, true});
        lot.appliquer(fenetre);
        EXPECT_EQ(lot.rapport().bloques.size(), 1u);
        return releve(lot.rapport());
    });
}

}  // namespace
