// pmupstock-lot run as a scheduled job would run it, on a company list reached through the alias.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "Demo.h"
#include "Essai.h"

namespace {

struct Resultat {
    int statut;
    std::string sortie;  // standard output and error
};

Resultat lancer(const std::string& arguments, const std::string& entree = "",
                const std::string& programme = PMUPSTOCK_LOT, const std::string& environnement = "") {
    const std::string commande =
        "printf '%s' '" + entree + "' | " + environnement + programme + " " + arguments + " 2>&1";
    FILE* flux = popen(commande.c_str(), "r");
    std::string sortie;
    std::array<char, 4096> tampon{};
    while (std::size_t n = std::fread(tampon.data(), 1, tampon.size(), flux)) sortie.append(tampon.data(), n);
    const int statut = pclose(flux);
    return {WIFEXITED(statut) ? WEXITSTATUS(statut) : -1, sortie};
}

std::string contenu(const std::string& chemin) {
    std::ifstream fichier(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>()};
}

class LotCommandeTest : public ::testing::Test {
protected:
    DossierEssai dossier{"lot-commande"};
    std::string liste = std::string(std::getenv("PMUP_FBROOT")) + "/data/societes.fdb";
    std::optional<ListeSocietesEssai> societes;
    std::optional<SocieteEssai> libre, gardee;

    void SetUp() override {
        std::filesystem::remove(liste);
        societes.emplace(liste);
        societes->societe("LIBRE", "Épicerie du Centre", dossier / "libre");
        societes->societe("GARDEE", "Quincaillerie", dossier / "gardee");
        societes->societe("PERDUE", "Base déplacée", dossier / "ailleurs");
        for (auto* soc : {&libre, &gardee}) {
            soc->emplace(dossier / (soc == &libre ? "libre" : "gardee"));
            (*soc)->magasin("M1", "Centre");
            (*soc)->produit("P1", "Farine");
            (*soc)->stock("P1", "M1", 2, 10);
            (*soc)->bonEntree(1, "2026-01-01", "M1");
            (*soc)->ligneEntree(1, 1, "P1", 10, 1, 4);
        }
        libre->entete("OUI", std::nullopt);
        gardee->entete("NON", "s3cret");
        societes->connexion().disconnect();
    }
    void TearDown() override { std::filesystem::remove(liste); }
};

TEST_F(LotCommandeTest, RecalculTermineSansTerminal) {
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_NE(r.sortie.find("Recalcul du pmup pour le produit P1"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("Mise à Jour des pmup effectuée !"), std::string::npos);
    EXPECT_EQ(libre->reel("select puht from stock"), 3);
    EXPECT_EQ(libre->reel("select puht from produit"), 4);
}

TEST_F(LotCommandeTest, CodeDAcces) {
    Resultat r = lancer("--societe GARDEE --magasin M1 --oui --code-stdin", "S3CRET\n");
    EXPECT_EQ(r.statut, 3);
    EXPECT_NE(r.sortie.find("ERREUR: Code Accès Incorrect, Accès pour Utilisateur :\n Refusé ...!"), std::string::npos)
        << r.sortie;
    EXPECT_TRUE(gardee->estNul("select puht from stock"));
    r = lancer("--societe GARDEE --magasin M1 --oui --code-stdin", "s3cret\n");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_EQ(gardee->reel("select puht from stock"), 3);
    EXPECT_EQ(gardee->reel("select puht from produit"), 3) << "flag NON: the stock cost";
}

TEST_F(LotCommandeTest, ErreursDUsageEtDeChoixSansRienEcrire) {
    libre->famille("A", "Atelier");
    libre->famille("B", "Bricolage");
    libre->sql("update produit set famille='A'");
    const struct {
        const char* arguments;
        int statut;
        const char* message;
    } cas[] = {
        {"--societe LIBRE --magasin M1", 2, "ajoutez --oui"},
        {"--magasin M1 --oui", 2, "--societe est obligatoire"},
        {"--societe LIBRE --magasin M1 --portee toutes --oui", 2, "portée inconnue : toutes"},
        {"--societe GARDEE --magasin M1 --oui", 2, "--code-stdin"},
        {"--societe AUTRE --magasin M1 --oui", 2, "société inconnue : AUTRE"},
        {"--societe LIBRE --magasin ZZ --oui", 2, "magasin inconnu dans la société LIBRE : ZZ"},
        {"--societe LIBRE --magasin M1 --portee familles --de B --a A --oui", 2, "intervalle inversé : « B » vient après « A »"},
        {"--societe LIBRE --magasin M1 --portee produits --de P2 --a P1 --oui", 2, "intervalle inversé"},
        {"--societe LIBRE --magasin M1 --portee familles --de A --oui", 2, "--de et --a sont obligatoires"},
        {"--societe LIBRE --magasin M1 --portee produits --de '' --a P1 --oui", 2, "--de et --a sont obligatoires"},
        {"--societe LIBRE --magasin M1 --de A --a B --oui", 2, "--de et --a ne servent qu'avec"},
        {"--societe LIBRE --magasin M1 --bon 1 --oui", 2, "--bon ne sert qu'avec --portee bon"},
        {"--societe LIBRE --magasin M1 --portee bon --bon 1x --oui", 2, "numéro de bon d'entrée incorrect : « 1x »"},
        {"--societe LIBRE --magasin M1 --portee bon --bon '' --oui", 2, "numéro de bon d'entrée incorrect : «  »"},
        {"--societe LIBRE --magasin M1 --portee bon --bon -3 --oui", 2, "numéro de bon d'entrée incorrect : « -3 »"},
        {"--societe LIBRE --magasin M1 --portee bon --bon 0 --oui", 2, "un entier positif est attendu"},
        {"--societe LIBRE --magasin M1 --portee bon --bon 99999999999 --oui", 2, "numéro de bon d'entrée incorrect"},
        {"--societe LIBRE --magasin M1 --validation 0 --oui", 2, "validation inconnue : « 0 »"},
        {"--societe LIBRE --societe GARDEE --magasin M1 --oui", 2, "l'option --societe est donnée deux fois"},
        {"--societe LIBRE --magasin M1 --magasin M2 --oui", 2, "l'option --magasin est donnée deux fois"},
        {"--societe LIBRE --magasin M1 --oui --oui", 2, "l'option --oui est donnée deux fois"},
        {"--help", 0, "Usage : pmupstock-lot"},
    };
    for (const auto& c : cas) {
        const Resultat r = lancer(c.arguments);
        EXPECT_EQ(r.statut, c.statut) << c.arguments << "\n" << r.sortie;
        EXPECT_NE(r.sortie.find(c.message), std::string::npos) << c.arguments << "\n" << r.sortie;
        EXPECT_EQ(r.sortie.find("effectuée"), std::string::npos) << c.arguments << "\n" << r.sortie;
    }
    EXPECT_TRUE(libre->estNul("select puht from stock"));
    EXPECT_TRUE(libre->estNul("select p_distht from produit")) << "no price statement ran";
}

TEST_F(LotCommandeTest, UnChoixSansProduitRederiveQuandMemeLesPrix) {
    // Flag NON: every product's price becomes its stock cost in the store, which the run does not recalculate
    // (a recalculation of P1 would make it 3).
    libre->sql("update entete set majprixachatproduit='NON'");
    libre->sql("update stock set puht=3.5");
    libre->marges("P1", 10, 0, 0, 0, 0, 0);
    for (const char* choix : {"--portee produits --de Q1 --a Q9", "--portee familles --de X --a Y",
                              "--portee bon --bon 77"}) {
        libre->sql("update produit set puht=1, p_distht=null");
        const Resultat r = lancer(std::string("--societe LIBRE --magasin M1 --oui ") + choix);
        EXPECT_EQ(r.statut, 0) << choix << "\n" << r.sortie;
        EXPECT_EQ(r.sortie.find("Recalcul du pmup pour le produit"), std::string::npos) << choix << "\n" << r.sortie;
        EXPECT_NE(r.sortie.find("Mise à Jour des pmup effectuée !"), std::string::npos) << choix << "\n" << r.sortie;
        EXPECT_EQ(libre->reel("select puht from stock"), 3.5) << choix;
        EXPECT_EQ(libre->reel("select puht from produit"), 3.5) << choix << ": upprod under NON";
        EXPECT_EQ(libre->reel("select p_distht from produit"), 3.85) << choix << ": upprod1";
    }
}

TEST_F(LotCommandeTest, AnnonceDeFinSeulementQuandToutEstFait) {
    libre->marges("P1", 10, 0, 0, 0, 0, 0);
    libre->sql("alter table produit add constraint refus check (p_distht is null or p_distht < 1)");
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_EQ(r.sortie.find("effectuée"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("\nLa base de données a refusé une opération sur les prix des produits. Les coûts recalculés "
                            "sont enregistrés, pas les prix.\nDétail : "),
              std::string::npos) << r.sortie;
    EXPECT_EQ(libre->reel("select puht from stock"), 3) << "the recalculation itself went through";
}

TEST_F(LotCommandeTest, VerrouDUnAutreUtilisateurExpliqueSurSaLigne) {
    std::optional<VerrouAutreUtilisateur> autre;
    autre.emplace(SocieteEssai::fichier(dossier / "libre"), "update stock set q_stock=q_stock where c_produit='P1'");
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui");
    autre.reset();
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("\nUn autre utilisateur modifie le produit P1"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("réessayez plus tard"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("\nDétail : "), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("update conflicts with concurrent update"), std::string::npos) << r.sortie;
}

TEST_F(LotCommandeTest, SigtermArreteApresLeProduitEnCours) {
    constexpr int kProduits = 150;
    for (int i = 1; i <= kProduits; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "Q%03d", i);
        libre->produit(code, "Article");
        libre->stock(code, "M1", 2, 10);
        libre->ligneEntree(1, i + 1, code, 10, 1, 4);
    }
    libre->marges("P1", 10, 0, 0, 0, 0, 0);
    DossierEssai donnees("donnees");
    const std::string rapport = donnees / "rapport.csv";

    // The run writes a progress line per product into a pipe of one page that nobody reads yet, so it waits on
    // one of them, mid-run: SIGTERM reaches it there.
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    ASSERT_GT(fcntl(tube[1], F_SETPIPE_SZ, 4096), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(tube[1], STDOUT_FILENO);
        dup2(tube[1], STDERR_FILENO);
        close(tube[0]);
        execl(PMUPSTOCK_LOT, PMUPSTOCK_LOT, "--societe", "LIBRE", "--magasin", "M1", "--oui", "--rapport",
              rapport.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(tube[1]);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int enAttente = 0; ioctl(tube[0], FIONREAD, &enAttente) == 0 && enAttente < 4096 - 100;)
        ASSERT_LT(std::chrono::steady_clock::now(), limite) << "the run never filled its pipe";
    kill(pid, SIGTERM);
    std::string sortie;
    std::array<char, 4096> tampon{};
    for (ssize_t n; (n = read(tube[0], tampon.data(), tampon.size())) > 0;) sortie.append(tampon.data(), n);
    close(tube[0]);
    int statut = 0;
    waitpid(pid, &statut, 0);

    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 5) << sortie;
    EXPECT_NE(sortie.find("Recalcul arrêté à la demande après le produit Q"), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("les prix d'achat et de vente des produits ne sont pas encore dérivés"), std::string::npos);
    EXPECT_EQ(sortie.find("effectuée"), std::string::npos) << sortie;
    const int ecrits = libre->compte("stock", "puht is not null");
    EXPECT_GT(ecrits, 1);
    EXPECT_LT(ecrits, kProduits + 1);
    // Products in code order: those written come before the stop, the others are untouched.
    EXPECT_LT(libre->texte("select max(c_produit) from stock where puht is not null"),
              libre->texte("select min(c_produit) from stock where puht is null"));
    EXPECT_TRUE(libre->estNul("select p_distht from produit where c_produit='P1'")) << "no price derived";
    const std::string texte = contenu(rapport);
    EXPECT_NE(texte.find("RECALCUL ARRÊTÉ À LA DEMANDE"), std::string::npos) << texte.substr(0, 200);
    int lignes = 0;
    for (std::size_t i = texte.find("\nM1;"); i != std::string::npos; i = texte.find("\nM1;", i + 1)) ++lignes;
    EXPECT_EQ(lignes, ecrits) << "one row per written product";
}

TEST_F(LotCommandeTest, ValidationParLotSousVerrouNeChangeRien) {
    libre->produit("P0", "Sel");
    libre->stock("P0", "M1", 1, 1);
    const std::string avant = libre->vidage(true);
    std::optional<VerrouAutreUtilisateur> autre;
    autre.emplace(SocieteEssai::fichier(dossier / "libre"), "update stock set q_stock=q_stock where c_produit='P1'");
    const Resultat r = lancer("--societe LIBRE --magasin M1 --validation lot --oui");
    autre.reset();
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("Rien de ce recalcul n'a été enregistré."), std::string::npos) << r.sortie;
    EXPECT_EQ(libre->vidage(true), avant) << "P0, recalculated before P1, is not written either";
}

TEST_F(LotCommandeTest, BaseDeSocieteIntrouvableNommeeSansServeur) {
    const Resultat r = lancer("--societe PERDUE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("le fichier « " + (dossier / "ailleurs") + "\\CONTACT.DTK » est introuvable ou "
                            "illisible sur ce poste"),
              std::string::npos) << r.sortie;
}

TEST_F(LotCommandeTest, ApercuEnCsvPuisRapportDuRecalculReel) {
    libre->produit("P2", "Pâte à crêpes");
    libre->stock("P2", "M1", 1.5, 2);
    libre->sql("update stock set puht=1 where c_produit='P2'");
    libre->bonLivraison(2, "2026-01-02", "M1");
    libre->ligneLivraison(2, 1, "P2", 1, 1, 0.25);
    const std::string avant = libre->vidage(true);
    // The table alone on the standard output, the progress on the error output.
    const std::string commande = std::string(PMUPSTOCK_LOT) + " --societe LIBRE --magasin M1 --apercu --format csv";
    FILE* flux = popen((commande + " 2>/dev/null").c_str(), "r");
    std::string csv;
    std::array<char, 4096> tampon{};
    while (std::size_t n = std::fread(tampon.data(), 1, tampon.size(), flux)) csv.append(tampon.data(), n);
    EXPECT_EQ(pclose(flux), 0);
    EXPECT_EQ(libre->vidage(true), avant) << "a preview writes nothing";
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" "Société LIBRE, magasin M1\r\nMagasin;Produit;Désignation;PMUP avant;PMUP après;"))
        << csv;
    // Largest change first: P2 from 1 to 1.5, then P1 whose stock row had no cost.
    EXPECT_NE(csv.find("\r\nM1;P2;Pâte à crêpes;1,0000;1,5000;0,5000;0,0000;1,0000;1;1,2500\r\nM1;P1;Farine;;3,0000;;"
                       "0,0000;20,0000;0;0,0000\r\n"),
              std::string::npos) << csv;
    // Like with like: P1 had no cost before, so it is counted apart rather than as worth nothing before.
    EXPECT_NE(csv.find("Valeur du stock (quantité recalculée × coût) : 1,00 → 1,50\r\nProduits sans coût avant le "
                       "recalcul, hors de la valeur du stock : 1\r\n"),
              std::string::npos) << csv;

    // The real run writes the same table to the report file it names last.
    DossierEssai donnees("donnees");
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui", "", PMUPSTOCK_LOT,
                              "XDG_DATA_HOME='" + donnees.chemin().string() + "' ");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    const std::string prefixe = "Rapport du recalcul : " + (donnees / "pmupstock/rapports/LIBRE-M1-");
    ASSERT_NE(r.sortie.rfind(prefixe), std::string::npos) << r.sortie;
    const std::string chemin = r.sortie.substr(r.sortie.rfind(prefixe) + 22, r.sortie.size() - r.sortie.rfind(prefixe) - 23);
    EXPECT_TRUE(r.sortie.ends_with(".csv\n")) << r.sortie;
    const std::string rapport = contenu(chemin);
    const auto lignesTriees = [](const std::string& texte) {
        std::vector<std::string> lignes;
        for (std::size_t debut = 0, fin; (fin = texte.find("\r\n", debut)) != std::string::npos; debut = fin + 2)
            lignes.push_back(texte.substr(debut, fin - debut));
        std::sort(lignes.begin(), lignes.end());
        return lignes;
    };
    EXPECT_EQ(lignesTriees(rapport), lignesTriees(csv)) << "the same rows as the preview, in the run's order";
}

TEST_F(LotCommandeTest, FichierDeParametres) {
    // The batch beside a settings file of its own, as installed in a folder of its own.
    DossierEssai installation("installation");
    const std::string programme = installation / "pmupstock-lot";
    std::filesystem::copy_file(PMUPSTOCK_LOT, programme);
    const auto lancerInstalle = [&](const std::string& arguments) {
        return lancer(arguments, "", programme);
    };

    // Unreadable (here a folder of that name): an error, not a run on local files.
    std::filesystem::create_directory(installation / "Veridoru.txt");
    Resultat r = lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("Fichier de paramètres illisible ou incorrect"), std::string::npos) << r.sortie;
    EXPECT_TRUE(libre->estNul("select puht from stock"));
    std::filesystem::remove(installation / "Veridoru.txt");

    // A server address: the company list and the company database are reached through the server.
    const auto ecrire = [&](const std::string& contenu) {
        std::ofstream(installation / "Veridoru.txt", std::ios::binary) << contenu;
    };
    ecrire("1\r\n" + adresseServeurEssai() + "\r\nmabase");
    r = lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_EQ(libre->reel("select puht from stock"), 3);

    // An address nothing answers at names the server, not a local file.
    ecrire("1\r\n127.0.0.1/1\r\nmabase");
    r = lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("le serveur ne répond pas"), std::string::npos) << r.sortie;

    // A fourth line that names no way of committing: refused as the window refuses it, nothing written.
    for (const char* validation : {"abc", "0"}) {
        ecrire("1\r\n" + adresseServeurEssai() + "\r\nmabase\r\n" + validation);
        libre->sql("update stock set puht=null");
        r = lancerInstalle("--societe LIBRE --magasin M1 --oui");
        EXPECT_EQ(r.statut, 1) << r.sortie;
        EXPECT_NE(r.sortie.find("Fichier de paramètres illisible ou incorrect : le recalcul n'est pas lancé.\n"),
                  std::string::npos) << r.sortie;
        EXPECT_NE(r.sortie.find(std::string("4e ligne : validation inconnue : « ") + validation + " »"),
                  std::string::npos) << r.sortie;
        EXPECT_TRUE(libre->estNul("select puht from stock"));
    }

    // A line of blanks is no address.
    ecrire("1\r\n   \r\nmabase");
    libre->sql("update stock set puht=null");
    r = lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_EQ(libre->reel("select puht from stock"), 3);
}

TEST(LotCommandeDemo, SocieteDeDemonstrationGardeeParSonCode) {
    DossierEssai dossier("lot-demo");
    creerDemo(dossier.chemin(), kGraineDemo);
    const std::string liste = std::string(std::getenv("PMUP_FBROOT")) + "/data/societes.fdb";
    std::filesystem::copy_file(dossier / kFichierSocietes, liste, std::filesystem::copy_options::overwrite_existing);
    const struct {
        const char* arguments;
        const char* code;
        int statut;
        const char* message;
    } cas[] = {
        {"--societe DURAND --magasin M01 --oui --code-stdin", "4321\n", 3, " Refusé ...!"},
        {"--societe DURAND --magasin XYZ --oui --code-stdin", "1234\n", 2, "magasin inconnu dans la société DURAND : XYZ"},
        {"--societe DURAND --magasin M01 --oui --code-stdin", "1234\n", 0, "Mise à Jour des pmup effectuée !"},
    };
    for (const auto& c : cas) {
        const Resultat r = lancer(c.arguments, c.code);
        EXPECT_EQ(r.statut, c.statut) << c.arguments << "\n" << r.sortie;
        EXPECT_NE(r.sortie.find(c.message), std::string::npos) << r.sortie;
    }
    AccesEssai durand(SocieteEssai::fichier(dossier / "durand"));
    EXPECT_EQ(durand.compte("stock s join produit p on p.c_produit=s.c_produit",
                            "s.codemagasin='M01' and s.puht is null"), 0)
        << "every product of the store recalculated";

    // The featured product (production, returns, transfers both ways): its history ends at the cost the
    // run stored.
    const Resultat h = lancer("--societe DURAND --magasin M01 --historique ATE011 --code-stdin", "1234\n");
    EXPECT_EQ(h.statut, 0) << h.sortie;
    for (const char* genre : {"Production (produit fini)", "Retour client", "Transfert reçu", "Transfert envoyé"})
        EXPECT_NE(h.sortie.find(genre), std::string::npos) << genre;
    char attendu[64];
    std::snprintf(attendu, sizeof attendu, "%.4f\n",
                  durand.reel("select puht from stock where c_produit='ATE011' and codemagasin='M01'"));
    std::string fin = attendu;
    std::replace(fin.begin(), fin.end(), '.', ',');
    EXPECT_TRUE(h.sortie.ends_with(" au coût de " + fin)) << h.sortie.substr(h.sortie.size() - 200);
    durand.connexion().disconnect();
    std::filesystem::remove(liste);
}

TEST(LotCommandeDemo, TousLesMagasinsJusquAuxPrixStablesOuArretAuPlafond) {
    DossierEssai dossier("lot-societe");
    creerDemo(dossier.chemin(), kGraineDemo);
    const std::string liste = std::string(std::getenv("PMUP_FBROOT")) + "/data/societes.fdb";
    std::filesystem::copy_file(dossier / kFichierSocietes, liste, std::filesystem::copy_options::overwrite_existing);

    // DEP makes products from its own components: one run of it moves the prices it reads itself.
    Resultat r = lancer("--societe LEMOINE --tous-magasins --tours-max 1 --oui");
    EXPECT_EQ(r.statut, 4) << r.sortie;
    EXPECT_NE(r.sortie.find("Les prix du magasin DEP vers lui-même bougent encore après 1 tours ; lignes encore en "
                            "mouvement :\n  P "),
              std::string::npos) << r.sortie;

    DossierEssai donnees("donnees");
    r = lancer("--societe LEMOINE --tous-magasins --oui --rapport '" + (donnees / "rapport.csv") + "'");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_NE(r.sortie.find("Ordre des magasins : DEP → M01 ↔ M02\n"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("Prix des produits depuis le magasin DEP (le premier par code)."), std::string::npos);
    const std::string rapport = contenu(donnees / "rapport.csv");
    for (const char* magasin : {"\nDEP;ATE011;", "\nM01;ATE011;", "\nM02;ATE011;"})
        EXPECT_NE(rapport.find(magasin), std::string::npos) << magasin;
}

}  // namespace
