// The demo databases: the same seed gives the same databases, both companies open as the program opens
// them, the showcase product's journal holds every kind of movement, and the checks of a recalculation find
// the story's slips of entry and nothing else.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "Catalogue.h"
#include "Demo.h"
#include "Essai.h"
#include "FenetreLotEssai.h"
#include "Lot.h"
#include "Requete.h"
#include "USTOCK.h"
#include "base.h"

namespace {

// The demo's two companies; empreinte opens each one in turn.
const std::vector<std::string> kSocietes = {"DURAND", "LEMOINE"};

// Every table the seed fills, with the columns that identify and value its rows.
const std::vector<std::pair<std::string, std::string>> kTables = {
    {"PRODUIT", "c_produit,gere,famille,puht,marg_dist,marg_vent1,marg_vent5,p_distht"},
    {"STOCK", "c_produit,codemagasin,pmup,q_stockdebex,puht"},
    {"BON_ENTR", "numbon,date_bon,valide,codemagasin"},
    {"D_ENTR", "numbon,ordre,c_produit,qte,coeff,puht"},
    {"BON_LIVR", "numbon,date_bon,valide,codemagasin,valeurstock,tvastock"},
    {"D_LIVR", "numbon,ordre,c_produit,qte,coeff,pmup,tva"},
    {"D_ENSL", "numpiece,ordreens,ordre,c_produit,qte,pmup"},
    {"BON_RET", "numbon,date_bon,valide,codemagasin"},
    {"D_RET", "numbon,ordre,c_produit,qte,coeff,pump"},
    {"D_ENSR", "numpiece,ordreens,ordre,c_produit,qte,pmup"},
    {"BON_SORT", "numbon,date_bon,valide,codemagasin,totalht,tva,totalttc"},
    {"D_SORT", "numbon,c_produit,qte,coeff,puht,tva"},
    {"BON_ASSEMB", "numbon,date_bon,valide,magensemble,magcomposant"},
    {"D_ASSEMB", "numbon,ordre,c_produit,qte,coeff,pmup"},
    {"D_ENSA", "numpiece,ordreens,ordre,c_produit,qte,pmup"},
    {"BON_TRANSF", "numbon,date_bon,valide,magsource,magdest,totalht,tva,totalttc"},
    {"D_TRANSF", "numbon,c_produit,qte,puht,tva"},
};

using Empreinte = std::vector<std::tuple<std::string, std::string, int, std::uint64_t>>;  // company, table, rows, hash

// Row counts and a hash of every row's text, rows in the order of all their columns.
Empreinte empreinte(const std::filesystem::path& dossier) {
    // For each company and table, records the row count and a hash of the listed columns.
    Empreinte resultat;
    for (const std::string& societe : kSocietes) {
        Connexion base;
        connecterSociete(base, dossier, societe);
        for (const auto& [table, colonnes] : kTables) {
            // One more column than commas, e.g. "numbon,ordre,c_produit" gives 3.
            const int nombreColonnes = static_cast<int>(std::count(colonnes.begin(), colonnes.end(), ',')) + 1;
            std::string tri;
            // Produces "order by 1,2,…,n", so rows sort on every listed column and the hash does
            // not depend on insertion order.
            for (int i = 1; i <= nombreColonnes; ++i) tri += (i > 1 ? "," : "") + std::to_string(i);
            Requete q(base, "select " + colonnes + " from " + table + " order by " + tri);
            q.open();
            int lignes = 0;
            // A 64-bit multiply-xor hash over each column's text. The "|" appended after each
            // value keeps "ab","c" apart from "a","bc".
            std::uint64_t hachage = 14695981039346656037ull;
            for (; !q.eof(); q.next(), ++lignes)
                for (int i = 0; i < nombreColonnes; ++i)
                    for (unsigned char c : q.texte(i) + "|") hachage = (hachage ^ c) * 1099511628211ull;
            resultat.emplace_back(societe, table, lignes, hachage);
        }
    }
    return resultat;
}

// One demo is built once for the whole suite and shared read-only. Tests that write or need
// another copy create their own subfolder (encore, autre, ecart, droits) under the same test
// folder. The raw pointer is owned by the suite and deleted in TearDownTestSuite.
class DemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dossier_ = new DossierEssai("demo");
        bilans_ = creerDemo(dossier_->chemin() / "demo", kGraineDemo);
    }
    static void TearDownTestSuite() { delete dossier_; }

    static std::filesystem::path demo() { return dossier_->chemin() / "demo"; }

    static inline DossierEssai* dossier_ = nullptr;
    static inline std::vector<BilanDemo> bilans_;
};

// The row counts that creerDemo reports must match what is actually in the tables, and no table
// may be empty. Building again with the same seed must reproduce the fingerprint exactly, a
// different seed must change it, and building over an existing demo must throw.
TEST_F(DemoTest, LaMemeGraineDonneLesMemesBasesEtUneAutreGraineDAutres) {
    const Empreinte attendue = empreinte(demo());
    for (const BilanDemo& bilan : bilans_)
        for (const CompteTable& t : bilan.tables) {
            const auto trouve = std::find_if(attendue.begin(), attendue.end(), [&](const auto& e) {
                return std::get<0>(e) == bilan.societe && std::get<1>(e) == t.table;
            });
            ASSERT_NE(trouve, attendue.end()) << t.table;
            EXPECT_EQ(std::get<2>(*trouve), t.lignes) << bilan.societe << " " << t.table << ": every row written";
            EXPECT_GT(t.lignes, 0) << bilan.societe << " " << t.table;
        }

    // A fresh folder, since creerDemo refuses a path that already holds a demo.
    creerDemo(dossier_->chemin() / "encore", kGraineDemo);
    EXPECT_EQ(empreinte(dossier_->chemin() / "encore"), attendue);
    creerDemo(dossier_->chemin() / "autre", kGraineDemo + 1);
    EXPECT_NE(empreinte(dossier_->chemin() / "autre"), attendue);

    EXPECT_THROW(creerDemo(demo(), kGraineDemo), std::runtime_error) << "an existing demo is never overwritten";
}

// Each company's header holds the expected password and product-price-update flag.
TEST_F(DemoTest, LesDeuxSocietesSOuvrentCommeLeProgrammeEtLeProduitVedetteATousLesMouvements) {
    std::set<std::string> tousLesCodes;
    for (const GenreMouvement& genre : genresMouvement()) tousLesCodes.emplace(genre.code);
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> attendus = {
        {"DURAND", "durand", "1234", "OUI"}, {"LEMOINE", "lemoine", "", "NON"}};
    for (const auto& [societe, dossier, motDePasse, majPrixAchat] : attendus) {
        EXPECT_TRUE(std::filesystem::exists(demo() / (dossier + "\\CONTACT.DTK"))) << societe;
        Connexion base;
        connecterSociete(base, demo(), societe);
        Requete entete(base, "select MOTDEPASSE, MAJPRIXACHATPRODUIT from ENTETE");
        entete.open();
        EXPECT_EQ(entete.texte("MOTDEPASSE"), motDePasse) << societe;
        EXPECT_EQ(entete.texte("MAJPRIXACHATPRODUIT"), majPrixAchat) << societe;

        std::set<std::string> codes;
        // The showcase product's journal in the showcase store must hold exactly the set of
        // movement kind codes, with none missing and none extra.
        for (const auto& [l, etat] : TForm1(base).HistoriqueProduit(kProduitVedette, kMagasinVedette).mouvements)
            codes.insert(l.PIECE);
        EXPECT_EQ(codes, tousLesCodes) << societe;
    }
}

// Each query must count at least one row in each company, so a recalculation of the demo meets
// every one of these situations.
TEST_F(DemoTest, LaDemoContientCeQuUnRecalculDoitRencontrer) {
    const std::vector<std::pair<const char*, const char*>> cas = {
        {"documents non validés", "select count(*) from bon_livr where valide = 'NON'"},
        {"documents sans validation", "select count(*) from bon_livr where valide is null"},
        {"produits non gérés", "select count(*) from produit where gere is distinct from 'OUI'"},
        {"entrée et livraison le même jour au même magasin",
         "select count(*) from bon_entr e join bon_livr l on cast(l.date_bon as date) = e.date_bon "
         "and l.codemagasin = e.codemagasin where e.valide = 'OUI' and l.valide = 'OUI'"},
        {"transfert d'un magasin à l'autre",
         "select count(*) from bon_transf where magsource = 'M02' and magdest = 'M01'"},
        {"retours de kits", "select count(*) from d_ensr"},
        {"kit livré par deux", "select count(*) from d_ensl c join d_livr l on l.numbon = c.numpiece "
                               "and l.ordre = c.ordreens where l.coeff = 2"},
        {"produit fabriqué consommé par un autre", "select count(*) from d_ensa a join produit p on "
                                                   "p.c_produit = a.c_produit where p.famille = 'ATE'"},
        {"production dans un magasin avec les composants d'un autre",
         "select count(*) from bon_assemb where magensemble <> magcomposant"},
        {"stocks au coût déjà recalculé", "select count(*) from stock where puht is not null"},
        {"stocks encore sans coût", "select count(*) from stock where puht is null"},
    };
    for (const BilanDemo& bilan : bilans_) {
        // Exactly one negative stock per company, from the story's sale before the goods arrived.
        EXPECT_EQ(bilan.stocksNegatifs, 1) << bilan.societe << ": the story's sale before the goods, and no other";
        Connexion base;
        connecterSociete(base, demo(), bilan.societe);
        for (const auto& [quoi, sql] : cas) {
            Requete q(base, sql);
            q.open();
            EXPECT_GT(q.entier(0), 0) << bilan.societe << " : " << quoi;
        }
    }
}

// Every store's preview with the checks: the showcase store's anomalies are the story's, each on its product
// (the price entered in cents also leaves the cost far from the one before; the price left empty makes the cost
// jump at its entry, and in DURAND again when the next transfer brings it back); the other stores have none.
TEST_F(DemoTest, LesControlesTrouventLHistoireDeLaDemoEtRienDAutre) {
    using Paire = std::pair<Controle, std::string>;
    // The (check, product) pairs the story expects in the showcase store. In the first company,
    // the transfer that brings back the product without a price adds a second SautDeCout with the
    // same pair, so only the second company's total is pinned.
    const std::set<Paire> histoire = {
        {Controle::PrixNul, kSansPrix},           {Controle::SautDeCout, kSansPrix},
        {Controle::PrixNul, kPrixZero},           {Controle::QuantiteNulle, kSansCoefficient},
        {Controle::StockNegatif, kVenduAvant},    {Controle::SautDeCout, kPrixCentimes},
        {Controle::CoutDuRecalcul, kPrixCentimes}, {Controle::CoutDuRecalcul, kCoutAncien},
        {Controle::QuantiteStock, kInventaireFaux},
        {Controle::ProduitNonGere, kKitVedette},  {Controle::NonValide, kDevis},
        {Controle::NonValide, kSansValidation},   {Controle::NonValide, kAnnoncee},
        {Controle::DateFuture, kDateFuture},
    };
    for (const std::string& societe : kSocietes)
        for (const char* magasin : {"M01", "M02", "DEP"}) {
            Tdatam datam("", nullptr);
            connecterSociete(datam.dbsource, demo(), societe);
            // The product the story transfers from the store to itself is the first the store ran out of.
            Requete surLuiMeme(datam.dbsource, "select dt.c_produit from d_transf dt join bon_transf bt on bt.numbon = "
                                               "dt.numbon where bt.magsource = bt.magdest");
            surLuiMeme.open();
            ASSERT_FALSE(surLuiMeme.eof());
            std::set<Paire> attendues = histoire;
            attendues.insert({Controle::TransfertSurLuiMeme, surLuiMeme.texte(0)});
            // Closed before the batch opens its own queries on the same data source.
            surLuiMeme.close();
            TForm1 form1(datam.dbsource);
            form1.produit.open();
            RecalculLot lot(datam, form1);
            lot.setApercu(true);
            lot.setControles(ReglesControle{3, "2026-06-30"});
            FenetreLotEssai fenetre;
            fenetre.magasin = fenetre.nom = magasin;
            lot.appliquer(fenetre);
            std::set<Paire> trouvees;
            int nombre = 0;
            for (const LigneRapport& ligne : lot.rapport().produits)
                for (const Anomalie& a : ligne.bilan.anomalies) {
                    trouvees.insert({a.controle, a.produit});
                    ++nombre;
                }
            // Only the showcase store may report anomalies; every other store must report none.
            EXPECT_EQ(trouvees, magasin == std::string(kMagasinVedette) ? attendues : std::set<Paire>{})
                << societe << " " << magasin;
            if (societe == "LEMOINE" && magasin == std::string(kMagasinVedette)) {
                // 15 is one anomaly for each of the 14 story pairs plus the self transfer, with no
                // duplicates in this company.
                EXPECT_EQ(nombre, 15);
            }
        }
}

// The lines whose cost a run writes, as the products' journals in the store hold them: by product, kind,
// document, line and component line, each key with its rows' costs.
using CoutsDesLignes = std::map<std::tuple<std::string, std::string, int, int, int>, std::vector<double>>;
// Collects, for the kinds of line whose cost a run writes, each line's PUHT under its product,
// kind, document, line and component key. Values are sorted so that before and after are compared
// by value, whatever order the journal returns them in.
CoutsDesLignes coutsDesLignes(TForm1& form1, const std::vector<std::string>& produits, const std::string& magasin) {
    const std::set<std::string> coutEcrit = {"30RE", "31RE", "40BL", "41BL", "50CO", "60BS", "70BT"};
    CoutsDesLignes couts;
    for (const std::string& produit : produits)
        for (const auto& [l, etat] : form1.HistoriqueProduit(produit, magasin).mouvements)
            if (coutEcrit.count(l.PIECE)) couts[{produit, l.PIECE, l.NUMBON, l.ORDRE, l.ORDRE2}].push_back(l.PUHT);
    for (auto& [cle, valeurs] : couts) std::sort(valeurs.begin(), valeurs.end());
    return couts;
}

// Every product's lines changed and largest change, in the report of a preview and of the real run that follows,
// equal what a dump of the lines before and after the run shows: also for the finished products recalculated in
// both passes, whose second replay reads what the first wrote.
TEST_F(DemoTest, LEcartDuRapportEstCeluiDUnVidageAvantEtApres) {
    // A separate demo copy, because this test runs a real recalculation that writes.
    const auto dossier = dossier_->chemin() / "ecart";
    creerDemo(dossier, kGraineDemo);
    for (const std::string& societe : kSocietes) {
        Tdatam datam("", nullptr);
        connecterSociete(datam.dbsource, dossier, societe);
        TForm1 form1(datam.dbsource);
        form1.produit.open();
        std::vector<std::string> produits;
        for (form1.produit.first(); !form1.produit.eof(); form1.produit.next())
            produits.push_back(form1.produit.texte("C_PRODUIT"));
        const CoutsDesLignes avant = coutsDesLignes(form1, produits, kMagasinVedette);

        // Indexed by the preview flag: [1] holds the preview, [0] the real run. The preview runs
        // first and writes nothing, so the real run starts from the same state as the "before"
        // dump.
        std::map<std::string, BilanProduit> rapports[2];
        std::size_t finis = 0;
        for (const bool apercu : {true, false}) {
            RecalculLot lot(datam, form1);
            lot.setApercu(apercu);
            FenetreLotEssai fenetre;
            fenetre.magasin = fenetre.nom = kMagasinVedette;
            lot.appliquer(fenetre);
            for (const LigneRapport& ligne : lot.rapport().produits) rapports[apercu][ligne.bilan.code] = ligne.bilan;
            // Kept from the last pass, the real run.
            finis = lot.produitsFinis().size();
        }
        ASSERT_GT(finis, 0u) << societe << ": finished products recalculated in both passes";
        const CoutsDesLignes apres = coutsDesLignes(form1, produits, kMagasinVedette);

        std::map<std::string, std::pair<int, double>> vidage;  // by product: lines changed, largest change
        // Only keys present before are compared; apres.at throws if a line vanished, and the size
        // check fails if rows appeared or disappeared.
        for (const auto& [cle, valeurs] : avant) {
            const std::vector<double>& nouvelles = apres.at(cle);
            ASSERT_EQ(nouvelles.size(), valeurs.size());
            // A product's entry starts at zero lines and zero change.
            auto& [lignes, ecart] = vidage[std::get<0>(cle)];
            for (std::size_t i = 0; i < valeurs.size(); ++i)
                if (nouvelles[i] != valeurs[i]) {
                    ++lignes;
                    ecart = std::max(ecart, std::fabs(nouvelles[i] - valeurs[i]));
                }
        }
        for (const bool apercu : {true, false})
            for (const auto& [code, bilan] : rapports[apercu]) {
                // Products with no changed lines get the default zeros, so their report must show
                // 0 lines and a 0 largest change.
                const auto [lignes, ecart] = vidage[code];
                EXPECT_EQ(bilan.lignesModifiees, lignes) << societe << " " << code << (apercu ? " (aperçu)" : "");
                EXPECT_NEAR(bilan.plusGrandEcart, ecart, 1e-9) << societe << " " << code << (apercu ? " (aperçu)" : "");
            }
    }
}

// The demo's files, once scripts/run gave them their rights: the group firebird's (the embedded engine and the
// server), no other account's.
TEST_F(DemoTest, LesFichiersDeLaDemoNeSontQuAuGroupeFirebird) {
    const auto dossier = dossier_->chemin() / "droits";
    creerDemo(dossier, kGraineDemo);
    // Runs the rights script named by DROITS_DEMO on the folder, both paths single-quoted, and
    // requires a zero exit status.
    ASSERT_EQ(std::system(("'" DROITS_DEMO "' '" + dossier.string() + "'").c_str()), 0);
    const group* firebird = getgrnam("firebird");
    int fichiers = 0;
    for (const auto& entree : std::filesystem::recursive_directory_iterator(dossier)) {
        struct stat etat {};
        ASSERT_EQ(stat(entree.path().c_str(), &etat), 0);
        // Directories must be 02770 (setgid, group read/write/search) and files 0660, with nothing
        // for other accounts.
        EXPECT_EQ(etat.st_mode & 07777, entree.is_directory() ? 02770u : 0660u) << entree.path();
        // The group owner is checked only when a group of that name exists on the machine.
        if (firebird) {
            EXPECT_EQ(etat.st_gid, firebird->gr_gid) << entree.path();
        }
        fichiers += entree.is_regular_file();
    }
    // At least three regular files: the company list and one database per company.
    EXPECT_GE(fichiers, 3) << "the company list and both companies";
}

// The printed journal must show the product's label, a French movement label and a closing line
// whose count equals the journal's movement count.
TEST_F(DemoTest, LeJournalAfficheSeLitEnFrancais) {
    std::ostringstream sortie;
    afficherJournal(sortie, demo(), "LEMOINE", kProduitVedette, kMagasinVedette);
    Connexion base;
    connecterSociete(base, demo(), "LEMOINE");
    const std::size_t mouvements = TForm1(base).HistoriqueProduit(kProduitVedette, kMagasinVedette).mouvements.size();
    EXPECT_NE(sortie.str().find("Jardinière bois 80 cm"), std::string::npos) << sortie.str();
    EXPECT_NE(sortie.str().find("Retour client (composant de kit)"), std::string::npos);
    EXPECT_NE(sortie.str().find("\n" + std::to_string(mouvements) + " mouvements, stock en fin de journal : "),
              std::string::npos);

    try {
        // An unknown store must raise runtime_error with exactly this message; reaching the next
        // line means no exception was thrown.
        afficherJournal(sortie, demo(), "LEMOINE", kProduitVedette, "ZZZ");
        ADD_FAILURE() << "an unknown store must be refused";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Magasin inconnu : ZZZ");
    }
}

}  // namespace
