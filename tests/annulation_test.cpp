// Taking a run back with pmupstock-lot --annuler, on the demo: every table as it was before the run, to the
// last bit, where nothing changed since; a product changed since left and named; a stopped or killed run's
// committed work; a file that cannot be trusted refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Annulation.h"
#include "BaseSqlite.h"
#include "Demo.h"
#include "Essai.h"
#include "Lancement.h"

namespace {

namespace fs = std::filesystem;

class AnnulationTest : public ::testing::Test {
protected:
    DossierEssai dossier{"annulation"};
    std::string liste = std::string(std::getenv("PMUP_FBROOT")) + "/data/societes.fdb";
    fs::path donnees = dossier.chemin() / "donnees";

    // A fresh demo under its own folder, its company list the alias's.
    void demo(const std::string& nom) {
        courante_ = dossier.chemin() / nom;
        creerDemo(courante_, kGraineDemo);
        fs::copy_file(courante_ / kFichierSocietes, liste, fs::copy_options::overwrite_existing);
        fs::remove_all(donnees);
    }
    // The reports and undo files in a folder of the test's own, for the programs it starts too.
    void SetUp() override { setenv("XDG_DATA_HOME", donnees.c_str(), 1); }
    void TearDown() override { fs::remove(liste); }

    std::string vidage(bool versions = false) {
        AccesEssai lemoine(SocieteEssai::fichier((courante_ / "lemoine").string()));
        return versions ? lemoine.vidage(true) : lemoine.vidageExact();
    }
    void sql(const std::string& script) {
        AccesEssai lemoine(SocieteEssai::fichier((courante_ / "lemoine").string()));
        lemoine.sql(script);
    }
    Resultat pmup(const std::string& arguments) { return lancer(arguments); }
    // The undo files of the runs so far.
    std::vector<fs::path> fichiers(const std::string& extension = kExtensionAnnulation) const {
        std::vector<fs::path> trouves;
        const fs::path rapports = donnees / "pmupstock" / "rapports";
        if (fs::exists(rapports))
            for (const auto& entree : fs::directory_iterator(rapports))
                if (entree.path().extension() == extension) trouves.push_back(entree.path());
        return trouves;
    }
    std::string seulFichier() {
        const auto trouves = fichiers();
        EXPECT_EQ(trouves.size(), 1u);
        return trouves.empty() ? std::string() : trouves.front().string();
    }

private:
    fs::path courante_;
};

// Each scope, each way of committing, and the whole company: run, then take back, leaves every table as it was;
// a preview of the undo and a second undo write nothing (not even a new record version).
TEST_F(AnnulationTest, ChaquePorteeRevientAuxValeursDAvantEtUneSecondeAnnulationNeChangeRien) {
    const char* cas[] = {
        "--magasin M01",
        "--magasin M02 --portee familles --de A --a M",
        "--magasin M01 --portee produits --de ATE011 --a LUM099",
        "--magasin M01 --portee bon --bon 1",
        "--magasin M01 --validation produit",
        "--tous-magasins",
        "--tous-magasins --validation lot",
    };
    int n = 0;
    for (const char* portee : cas) {
        SCOPED_TRACE(portee);
        demo("cas" + std::to_string(++n));
        const std::string avant = vidage();
        const Resultat run = pmup(std::string("--societe LEMOINE --oui ") + portee);
        ASSERT_EQ(run.statut, 0) << run.sortie;
        const std::string apres = vidage();
        ASSERT_NE(apres, avant) << "the run changed something";
        const std::string fichier = seulFichier();
        struct stat etat {};
        ASSERT_EQ(stat(fichier.c_str(), &etat), 0);
        EXPECT_EQ(etat.st_mode & 0777, 0600u) << "cost data: its owner's only";

        const Resultat apercu = pmup("--annuler '" + fichier + "' --apercu");
        EXPECT_EQ(apercu.statut, 0) << apercu.sortie;
        EXPECT_NE(apercu.sortie.find("seraient rétablis, 0 laissés"), std::string::npos) << apercu.sortie;
        EXPECT_EQ(vidage(), apres) << "a preview writes nothing";

        const Resultat annulation = pmup("--annuler '" + fichier + "' --oui");
        EXPECT_EQ(annulation.statut, 0) << annulation.sortie;
        EXPECT_EQ(vidage(), avant);

        const std::string versions = vidage(true);
        const Resultat seconde = pmup("--annuler '" + fichier + "' --oui");
        EXPECT_EQ(seconde.statut, 0) << seconde.sortie;
        EXPECT_NE(seconde.sortie.find("déjà annulé"), std::string::npos) << seconde.sortie;
        EXPECT_EQ(vidage(true), versions);
    }
}

// A run taken back, then the same run made again, which writes the very values the first wrote: the first run's
// undo, asked again, leaves the second run's work alone.
TEST_F(AnnulationTest, UneAnnulationRedemandeeNeDefaitPasUnRecalculPlusRecent) {
    demo("refait");
    ASSERT_EQ(pmup("--societe LEMOINE --magasin M01 --oui").statut, 0);
    const std::string premier = seulFichier();
    ASSERT_EQ(pmup("--annuler '" + premier + "' --oui").statut, 0);
    ASSERT_EQ(pmup("--societe LEMOINE --magasin M01 --oui").statut, 0);
    const std::string refait = vidage(true);
    const Resultat encore = pmup("--annuler '" + premier + "' --oui");
    EXPECT_EQ(encore.statut, 0) << encore.sortie;
    EXPECT_NE(encore.sortie.find("déjà annulé"), std::string::npos) << encore.sortie;
    EXPECT_EQ(vidage(true), refait);
}

// A line edited after the run: its product is left whole and named with what changed, every other product is
// put back; once the line holds again what the run wrote, the next undo puts that product back too.
TEST_F(AnnulationTest, UnProduitChangeDepuisEstLaisseEtNommeLesAutresRetablis) {
    demo("ligne");
    const std::string avant = vidage();
    ASSERT_EQ(pmup("--societe LEMOINE --magasin M01 --oui").statut, 0);
    AccesEssai lemoine(SocieteEssai::fichier((dossier.chemin() / "ligne" / "lemoine").string()));
    const std::string ecrit = lemoine.texte(
        "select first 1 cast(d.numbon as varchar(10)) || ',' || cast(d.ordre as varchar(10)) from d_livr d "
        "join bon_livr b on b.numbon = d.numbon where d.c_produit = 'ATE011' and b.codemagasin = 'M01' "
        "order by d.numbon, d.ordre");
    const std::string numbon = ecrit.substr(0, ecrit.find(',')), ordre = ecrit.substr(ecrit.find(',') + 1);
    const std::string ligne = "numbon = " + numbon + " and ordre = " + ordre;
    const double cout = lemoine.reel("select pmup from d_livr where " + ligne);
    lemoine.sql("update d_livr set pmup = 123.5 where " + ligne);
    const double stockAutre = lemoine.reel("select puht from stock where c_produit = 'BOI042' and codemagasin = 'M01'");
    const double stockLaisse = lemoine.reel("select puht from stock where c_produit = 'ATE011' and codemagasin = 'M01'");
    lemoine.connexion().disconnect();

    const Resultat annulation = pmup("--annuler '" + seulFichier() + "' --oui");
    EXPECT_EQ(annulation.statut, 8) << annulation.sortie;
    EXPECT_NE(annulation.sortie.find("Produit ATE011 laissé tel quel : D_LIVR (NUMBON " + numbon + ", ORDRE " + ordre +
                                     ") : PMUP vaut 123,5000"),
              std::string::npos)
        << annulation.sortie;
    EXPECT_NE(annulation.sortie.find(" laissés (changés depuis le recalcul)"), std::string::npos);
    AccesEssai apres(SocieteEssai::fichier((dossier.chemin() / "ligne" / "lemoine").string()));
    EXPECT_EQ(apres.reel("select puht from stock where c_produit = 'ATE011' and codemagasin = 'M01'"), stockLaisse)
        << "the product left keeps every value of the run";
    EXPECT_NE(apres.reel("select puht from stock where c_produit = 'BOI042' and codemagasin = 'M01'"), stockAutre)
        << "another product is put back";

    apres.sql("update d_livr set pmup = " + std::to_string(cout) + " where " + ligne);
    EXPECT_EQ(apres.reel("select pmup from d_livr where " + ligne), cout);
    apres.connexion().disconnect();
    const Resultat encore = pmup("--annuler '" + seulFichier() + "' --oui");
    EXPECT_EQ(encore.statut, 0) << encore.sortie;
    EXPECT_EQ(vidage(), avant);
}

// A run stopped by SIGTERM, and one killed outright, each after some products were committed one by one: taking
// it back leaves every table as before the run.
TEST_F(AnnulationTest, UnRecalculArreteOuTueSeReprendPourCeQuIlAValide) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        demo(signal == SIGTERM ? "arrete" : "tue");
        const std::string avant = vidage();
        LotEnFond lot({"--societe", "LEMOINE", "--magasin", "M01", "--oui", "--validation", "produit"});
        ASSERT_TRUE(lot.attendre("Recalcul du pmup pour le produit LUM")) << lot.sortie();
        lot.signaler(signal);
        const int statut = lot.terminer();
        EXPECT_EQ(statut, signal == SIGTERM ? 5 : -1) << lot.sortie();
        ASSERT_NE(vidage(), avant) << "products were committed before the stop";
        const Resultat annulation = pmup("--annuler '" + seulFichier() + "' --oui");
        EXPECT_EQ(annulation.statut, 0) << annulation.sortie;
        EXPECT_EQ(vidage(), avant);
    }
}

// A row another user holds during the undo: without a wait the undo stops there (what it put back before stays,
// each product whole); with --passer-bloques its product is named and left, the others put back, and a later undo
// finishes the work.
TEST_F(AnnulationTest, UnVerrouPendantLAnnulationLaisseSonProduitEntier) {
    demo("verrou");
    const std::string avant = vidage();
    ASSERT_EQ(pmup("--societe LEMOINE --magasin M01 --oui").statut, 0);
    const std::string fichier = seulFichier();
    const std::string base = SocieteEssai::fichier((dossier.chemin() / "verrou" / "lemoine").string());
    const std::string coutDuRun = "select puht from stock where c_produit='ATE011' and codemagasin='M01'";
    const double ecrit = AccesEssai(base).reel(coutDuRun);
    std::optional<VerrouAutreUtilisateur> autre;
    autre.emplace(base, "update stock set q_stock=q_stock where c_produit='ATE011' and codemagasin='M01'");
    const Resultat arrete = pmup("--annuler '" + fichier + "' --oui");
    EXPECT_EQ(arrete.statut, 1) << arrete.sortie;
    EXPECT_NE(arrete.sortie.find("Un autre utilisateur modifie le produit ATE011"), std::string::npos) << arrete.sortie;
    EXPECT_NE(arrete.sortie.find("produits rétablis avant le restent"), std::string::npos) << arrete.sortie;
    const Resultat passe = pmup("--annuler '" + fichier + "' --oui --passer-bloques");
    EXPECT_EQ(passe.statut, 8) << passe.sortie;
    EXPECT_NE(passe.sortie.find("Produit ATE011 non rétabli : bloqué par un autre utilisateur"), std::string::npos)
        << passe.sortie;
    autre.reset();
    EXPECT_EQ(AccesEssai(base).reel(coutDuRun), ecrit) << "the product held keeps the run's values";
    const Resultat fin = pmup("--annuler '" + fichier + "' --oui");
    EXPECT_EQ(fin.statut, 0) << fin.sortie;
    EXPECT_EQ(vidage(), avant);
}

// A file that cannot be trusted, or that is not there: exit 2, a French message, nothing written.
TEST_F(AnnulationTest, UnFichierDouteuxEstRefuseSansRienEcrire) {
    demo("douteux");
    ASSERT_EQ(pmup("--societe LEMOINE --magasin M01 --oui").statut, 0);
    const fs::path bon = seulFichier();
    const std::string rapport = fichiers(".csv").at(0).string();
    const std::string apres = vidage(true);
    const auto copie = [&](const std::string& nom) {
        const fs::path chemin = dossier.chemin() / (nom + kExtensionAnnulation);
        fs::copy_file(bon, chemin, fs::copy_options::overwrite_existing);
        return chemin;
    };
    const auto endommage = copie("endommage");
    {
        std::fstream f(endommage, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fs::file_size(endommage) / 2));
        const std::string bruit(4096, '\x5a');
        f.write(bruit.data(), static_cast<std::streamsize>(bruit.size()));
    }
    const auto tronque = copie("tronque");
    fs::resize_file(tronque, fs::file_size(tronque) / 3);
    const auto recent = copie("recent");
    {
        BaseSqlite base(recent, BaseSqlite::Ouverture::Ecrire);
        base.executer("UPDATE pmupstock_annulation SET version = 99");
    }
    const auto autreSociete = copie("autre");
    const fs::path rapportSeul = dossier.chemin() / "rapport-seul.csv";
    std::ofstream(rapportSeul) << "un rapport sans fichier d'annulation\n";
    const struct {
        std::string arguments;
        const char* message;
    } cas[] = {
        {"--annuler '" + endommage.string() + "' --oui", "n'est pas un fichier d'annulation lisible"},
        {"--annuler '" + tronque.string() + "' --oui", "n'est pas un fichier d'annulation lisible"},
        {"--annuler '" + recent.string() + "' --oui", "version plus récente du programme"},
        {"--annuler '" + autreSociete.string() + "' --oui --societe DURAND", "celui d'un recalcul de la société LEMOINE, pas de DURAND"},
        {"--annuler '" + (dossier.chemin() / "absent.annulation").string() + "' --oui", "fichier d'annulation introuvable"},
        {"--annuler '" + rapportSeul.string() + "' --oui", "aucun fichier d'annulation à côté du rapport"},
        {"--annuler '" + bon.string() + "' --oui --magasin M01", "--magasin ne s'emploie pas avec lui"},
    };
    for (const auto& c : cas) {
        const Resultat r = pmup(c.arguments);
        EXPECT_EQ(r.statut, 2) << c.arguments << "\n" << r.sortie;
        EXPECT_NE(r.sortie.find(c.message), std::string::npos) << c.arguments << "\n" << r.sortie;
    }
    EXPECT_EQ(vidage(true), apres);
    // The report names its undo file's place: taking the run back by the report's name works.
    const Resultat parLeRapport = pmup("--annuler '" + rapport + "' --apercu");
    EXPECT_EQ(parLeRapport.statut, 0) << parLeRapport.sortie;
}

}  // namespace
