// pmupstock-lot run as a scheduled job would run it, on a company list reached through the alias.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "Connexion.h"
#include "Demo.h"
#include "Enregistrement.h"
#include "Essai.h"
#include "Lancement.h"
#include "TablesClient.h"

namespace {

// A TCP relay of the test's own on 127.0.0.1: each connection it accepts goes on to the server's port, until
// geler(), from which it passes nothing more either way and holds the connections open, as a frozen server
// does; with no server port, it accepts and never answers at all.
class RelaisEssai {
public:
    explicit RelaisEssai(int portServeur = 0) : portServeur_(portServeur) {
        ecoute_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t taille = sizeof adresse;
        if (bind(ecoute_, reinterpret_cast<sockaddr*>(&adresse), taille) != 0 || listen(ecoute_, 8) != 0 ||
            getsockname(ecoute_, reinterpret_cast<sockaddr*>(&adresse), &taille) != 0)
            throw std::runtime_error("relais : pas de port");
        port_ = ntohs(adresse.sin_port);
        // The accept thread is always the first in fils_; the pumping threads are added after it.
        fils_.emplace_back([this] { accepter(); });
    }
    // The order matters. fin_ is set and every relayed socket is shut down under the lock, so
    // pumps blocked in recv return and frozen pumps wake on the notify. Shutting down the
    // listening socket makes accept4 fail, which ends the accept loop. Descriptors are closed only
    // after every join, so no thread is still using them.
    ~RelaisEssai() {
        {
            const std::lock_guard verrou(verrou_);
            fin_ = true;
            for (int s : sockets_) shutdown(s, SHUT_RDWR);
        }
        evenement_.notify_all();
        shutdown(ecoute_, SHUT_RDWR);
        for (std::thread& fil : fils_) fil.join();
        for (int s : sockets_) close(s);
        close(ecoute_);
    }
    RelaisEssai(const RelaisEssai&) = delete;
    RelaisEssai& operator=(const RelaisEssai&) = delete;

    // Host and port in the form the settings file's second line takes, as Installation::serveur
    // writes it.
    std::string adresse() const { return "127.0.0.1/" + std::to_string(port_); }
    // From now on each pump stops forwarding at its next received chunk, and every connection
    // stays open.
    void geler() {
        const std::lock_guard verrou(verrou_);
        gele_ = true;
    }
    // Until a connection is taken.
    void attendreConnexion() {
        std::unique_lock verrou(verrou_);
        // Returns once the accept loop has stored at least one client socket.
        evenement_.wait(verrou, [this] { return !sockets_.empty(); });
    }

private:
    // Runs on the first thread. For each client it opens a connection to the server port, when
    // there is one, and starts two pumps, one per direction. Both sockets are recorded under the
    // lock so that the destructor shuts them down. A client accepted after fin_ is closed instead.
    void accepter() {
        for (;;) {
            const int client = accept4(ecoute_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            int serveur = -1;
            // With portServeur_ at 0 no server socket is opened. The client is kept open and
            // nothing is ever sent to it.
            if (portServeur_) {
                serveur = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in adresse{};
                adresse.sin_family = AF_INET;
                adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                adresse.sin_port = htons(static_cast<std::uint16_t>(portServeur_));
                connect(serveur, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
            }
            const std::lock_guard verrou(verrou_);
            if (fin_) {
                close(client);
                if (serveur >= 0) close(serveur);
                return;
            }
            sockets_.push_back(client);
            if (serveur >= 0) {
                sockets_.push_back(serveur);
                fils_.emplace_back([this, client, serveur] { pomper(client, serveur); });
                fils_.emplace_back([this, client, serveur] { pomper(serveur, client); });
            }
            // Wakes attendreConnexion.
            evenement_.notify_all();
        }
    }
    // Passes what one side sends to the other; once frozen, waits for the end without reading.
    void pomper(int de, int vers) {
        // 64 KiB on this thread's stack; each recv fills at most one chunk of this size.
        std::array<char, 65536> tampon{};
        for (;;) {
            const ssize_t n = recv(de, tampon.data(), tampon.size(), 0);
            // recv returns 0 on end of stream or after shutdown, and a negative value on error;
            // either way the pump ends.
            if (n <= 0) return;
            std::unique_lock verrou(verrou_);
            if (gele_) {
                // Frozen: the chunk just read is not forwarded, and the thread waits for the
                // destructor instead of reading again. The peer sees a connection that is open but
                // silent.
                evenement_.wait(verrou, [this] { return fin_; });
                return;
            }
            verrou.unlock();
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process. A short
            // or failed send ends the pump.
            if (send(vers, tampon.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
        }
    }

    // 0 means there is no server; the relay then accepts connections and stays mute.
    int portServeur_;
    int ecoute_ = -1;
    int port_ = 0;
    std::mutex verrou_;
    std::condition_variable evenement_;
    // gele_ and fin_ are read and written only under verrou_.
    bool gele_ = false;
    bool fin_ = false;
    // The client and server descriptors of every relayed connection, kept open until the
    // destructor.
    std::vector<int> sockets_;
    std::vector<std::thread> fils_;  // the first accepts; the others pump
};

// The batch installed in a folder of its own, beside a settings file of its own.
struct Installation {
    // Declared before programme, which is built from this folder's path.
    DossierEssai dossier{"installation"};
    std::string programme = dossier / "pmupstock-lot";
    // Copies the built PMUPSTOCK_LOT into this folder, so the copy runs beside this folder's own
    // settings file.
    Installation() { std::filesystem::copy_file(PMUPSTOCK_LOT, programme); }
    // Written in binary mode, so CR LF and every other byte are stored exactly as given.
    void parametres(const std::string& octets) const {
        std::ofstream(dossier.chemin() / "Veridoru.txt", std::ios::binary) << octets;
    }
    // The settings of a server at that address.
    void serveur(const std::string& adresse) const { parametres("1\r\n" + adresse + "\r\nmabase"); }
    // Runs the installed copy with an empty text as its input.
    Resultat lancerInstalle(const std::string& arguments) const { return lancer(arguments, "", programme); }
};

// Products Q001 to Qnnn, each bought then delivered: a product written whole has its stock row's cost and its
// delivery line's cost, one never written has neither.
void produitsLivres(SocieteEssai& soc, int nombre) {
    soc.bonLivraison(2, "2026-01-02", "M1");
    for (int i = 1; i <= nombre; ++i) {
        char code[8];
        // Zero padding makes the codes sort in number order: Q020 comes before Q150.
        std::snprintf(code, sizeof code, "Q%03d", i);
        soc.produit(code, "Article");
        // Cost 2 and quantity 10, then a bought line of 10 at 4. The recalculated cost is (2×10 +
        // 4×10) / 20 = 3, as for P1.
        soc.stock(code, "M1", 2, 10);
        soc.ligneEntree(1, i + 1, code, 10, 1, 4);
        // The delivery line's cost stays 0 until the run writes it. The cases check (s.puht is
        // null) <> (d.pmup = 0) to catch a product written only in part.
        soc.ligneLivraison(2, i, code, 1, 1, 0);
    }
}

// Before each case, builds a company list at the path the program reads under PMUP_FBROOT. LIBRE
// and GARDEE are made alike, while PERDUE names a folder that holds no database. The list is
// removed again after each case.
class LotCommandeTest : public ::testing::Test {
protected:
    DossierEssai dossier{"lot-commande"};
    // Every case uses this same path, which is why SetUp and TearDown both remove the file.
    std::string liste = std::string(std::getenv("PMUP_FBROOT")) + "/data/societes.fdb";
    std::optional<ListeSocietesEssai> societes;
    // Held in optional so that SetUp can build them after the list.
    std::optional<SocieteEssai> libre, gardee;

    void SetUp() override {
        std::filesystem::remove(liste);
        societes.emplace(liste);
        societes->societe("LIBRE", "Épicerie du Centre", dossier / "libre");
        societes->societe("GARDEE", "Quincaillerie", dossier / "gardee");
        societes->societe("PERDUE", "Base déplacée", dossier / "ailleurs");
        // Both companies get the same store, product, stock (cost 2, quantity 10) and entry of 10
        // at 4, so a recalculation gives a stock cost of 3 in either.
        for (auto* soc : {&libre, &gardee}) {
            soc->emplace(dossier / (soc == &libre ? "libre" : "gardee"));
            (*soc)->magasin("M1", "Centre");
            (*soc)->produit("P1", "Farine");
            (*soc)->stock("P1", "M1", 2, 10);
            (*soc)->bonEntree(1, "2026-01-01", "M1");
            (*soc)->ligneEntree(1, 1, "P1", 10, 1, 4);
        }
        // LIBRE has flag OUI and no access code. GARDEE has flag NON and the code s3cret, which
        // its runs must be given through --code-stdin.
        libre->entete("OUI", std::nullopt);
        gardee->entete("NON", "s3cret");
        societes->connexion().disconnect();
    }
    void TearDown() override { std::filesystem::remove(liste); }
};

TEST_F(LotCommandeTest, RecalculTermineSansTerminal) {
    // --oui answers the confirmation question in advance, so the run needs no terminal.
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_NE(r.sortie.find("Recalcul du pmup pour le produit P1"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("Mise à Jour des pmup effectuée !"), std::string::npos);
    // The stock cost is (2×10 + 4×10) / 20 = 3.
    EXPECT_EQ(libre->reel("select puht from stock"), 3);
    // With flag OUI the product's purchase price is 4, the entry's price, not the stock cost of 3.
    EXPECT_EQ(libre->reel("select puht from produit"), 4);
}

// The record the benchmark replays holds the plan the engine chose for each statement as the run prepared it,
// the journal's among them (read after the production lines are read whole), and replays past the plans.
TEST_F(LotCommandeTest, LEnregistrementPorteLePlanDeChaqueInstructionEtSeRejoue) {
    const std::string chemin = dossier / "recalcul.enregistrement";
    // The path is in single quotes because lancer's arguments pass through a shell, as the
    // $(printf) cases below show.
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui --enregistrer '" + chemin + "'");
    ASSERT_EQ(r.statut, 0) << r.sortie;
    const std::string texte = contenu(chemin);
    std::smatch journal;
    // Finds the journal's select; group 1 captures its statement number.
    ASSERT_TRUE(std::regex_search(texte, journal, std::regex("\nS (\\d+) \\d+:select PIECE")));
    const std::size_t plan = texte.find("\nP " + journal[1].str() + " ");
    ASSERT_NE(plan, std::string::npos);
    // The plan text after the colon of that statement's P line starts with PLAN SORT.
    EXPECT_EQ(texte.compare(texte.find(':', plan) + 1, 10, "PLAN SORT "), 0) << texte.substr(plan, 80);
    // The production lines' count is read before the journal's statement.
    EXPECT_LT(texte.find("select count(*) from d_assemb"), journal.position(0));

    // Reading the record back through LecteurEnregistrement must go past its plan lines.
    LecteurEnregistrement lecteur(chemin);
    EvenementEnregistre evenement;
    std::size_t executions = 0;
    while (lecteur.lire(evenement)) executions += evenement.estExecution ? 1 : 0;
    std::size_t lignesE = 0;
    for (std::size_t i = texte.find("\nE "); i != std::string::npos; i = texte.find("\nE ", i + 1)) ++lignesE;
    EXPECT_EQ(executions, lignesE);
    EXPECT_GT(executions, 0u);
}

// At the question on a terminal: the end of the input is no answer, and changes nothing; Non says what it does
// before doing it (the prices only); a stop or a kill leaves nothing, not even a report begun under its name.
TEST_F(LotCommandeTest, LaQuestionSurUnTerminal) {
    // A margin of 10 on P1, so that deriving prices writes a distributor price where there was
    // none.
    libre->marges("P1", 10, 0, 0, 0, 0, 0);
    const struct {
        const char* cas;
        std::string touches;  // typed at the question; none: the signal
        int signal;
        int statut;  // -1: killed
        const char* message;
        bool prixDerives;
    } cas[] = {
        {"fin de l'entrée", "\x04", 0, 2,
         "pas de réponse à la confirmation (fin de l'entrée) : rien n'est modifié. Répondez o ou n, ou ajoutez --oui.",
         false},
        {"non", "n\r", 0, 0,
         "Réponse Non : aucun produit n'est recalculé ; les prix des produits (distributeur et vente) sont dérivés de "
         "nouveau de leur prix d'achat actuel",
         true},
        {"SIGTERM", "", SIGTERM, 5, "arrêté à la demande (SIGTERM) avant toute écriture : rien n'est modifié.", false},
        {"SIGKILL", "", SIGKILL, -1, "[o/N] ", false},
    };
    // Each case starts again with p_distht NULL and a fresh data folder, which is where reports
    // go.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        libre->sql("update produit set p_distht = null");
        DossierEssai donnees("donnees");
        // There is no --oui, so the program stops at its [o/N] question on the terminal that
        // LotEnFond gives it.
        LotEnFond lot({"--societe", "LIBRE", "--magasin", "M1"}, donnees.chemin());
        ASSERT_TRUE(lot.attendre("[o/N] ")) << lot.sortie();
        // Each case either signals the program at the question or types at it. \x04 is the
        // terminal's end of input, and n followed by CR answers no.
        if (c.signal)
            lot.signaler(c.signal);
        else
            lot.taper(c.touches);
        EXPECT_EQ(lot.terminer(), c.statut) << lot.sortie();
        EXPECT_NE(lot.sortie().find(c.message), std::string::npos) << lot.sortie();
        // In every case the stock cost stays NULL, because no product is recalculated.
        EXPECT_TRUE(libre->estNul("select puht from stock")) << "no product recalculated";
        // Only the Non case writes distributor prices.
        EXPECT_EQ(libre->estNul("select p_distht from produit"), !c.prixDerives);
        // A kill leaves the report begun under its hidden temporary name only; Non, the file that takes its price
        // statements back; anything else, nothing.
        const auto rapports = donnees / "pmupstock/rapports";
        // A case that never created the reports folder has nothing more to check.
        if (!std::filesystem::exists(rapports)) continue;
        for (const auto& entree : std::filesystem::directory_iterator(rapports)) {
            EXPECT_TRUE((c.signal == SIGKILL && entree.path().filename().string().starts_with(".")) ||
                        (c.prixDerives && entree.path().extension() == ".annulation"))
                << entree.path();
        }
    }
}

TEST_F(LotCommandeTest, CodeDAcces) {
    // The code is compared as typed: upper case is refused with status 3 and nothing is written.
    Resultat r = lancer("--societe GARDEE --magasin M1 --oui --code-stdin", "S3CRET\n");
    EXPECT_EQ(r.statut, 3);
    EXPECT_NE(r.sortie.find("ERREUR: Code Accès Incorrect, Accès pour Utilisateur :\n Refusé ...!"), std::string::npos)
        << r.sortie;
    EXPECT_TRUE(gardee->estNul("select puht from stock"));
    // Read from a file written on Windows, the line ends in CR LF.
    r = lancer("--societe GARDEE --magasin M1 --oui --code-stdin", "s3cret\r\n");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    // The CR is dropped from the code, so the run goes through and writes the cost of 3.
    EXPECT_EQ(gardee->reel("select puht from stock"), 3);
    EXPECT_EQ(gardee->reel("select puht from produit"), 3) << "flag NON: the stock cost";
}

TEST_F(LotCommandeTest, ErreursDUsageEtDeChoixSansRienEcrire) {
    // Two families are made and P1 is put in A, so the family range cases have families to name.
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
        // In the server's order, Windows-1252: é is E9, Œ is 8C (in UTF-8, é comes first).
        {"--societe LIBRE --magasin M1 --portee familles --de é --a Œ --oui", 2, "intervalle inversé : « é » vient après « Œ »"},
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
        {"--societe LIBRE --magasin M1 --attente 0 --oui", 2, "--attente attend un nombre de secondes de 1 à 9999 : « 0 »"},
        {"--societe LIBRE --magasin M1 --historique P1 --passer-bloques", 2, "--historique s'emploie seul"},
        {"--societe LIBRE --societe GARDEE --magasin M1 --oui", 2, "l'option --societe est donnée deux fois"},
        {"--societe LIBRE --magasin M1 --magasin M2 --oui", 2, "l'option --magasin est donnée deux fois"},
        {"--societe LIBRE --magasin M1 --oui --oui", 2, "l'option --oui est donnée deux fois"},
        {"--societe LIBRE --magasin M1 --apercu --sortie-anomalies", 2, "ne servent qu'avec --controles"},
        {"--societe LIBRE --magasin M1 --apercu --facteur-cout 5", 2, "ne servent qu'avec --controles"},
        {"--societe LIBRE --magasin M1 --apercu --controles --facteur-cout 1", 2,
         "--facteur-cout attend un nombre plus grand que 1 (3 par défaut) : « 1 »"},
        {"--societe LIBRE --magasin M1 --apercu --controles --facteur-cout 2x", 2, "« 2x »"},
        {"--societe LIBRE --tous-magasins --magasin M1 --oui", 2,
         "--tous-magasins recalcule chaque magasin : --magasin ne s'emploie pas avec lui"},
        {"--societe LIBRE --magasin M1 --delai-connexion 0 --oui", 2, "--delai-connexion attend un nombre de secondes"},
        {"--societe LIBRE --magasin M1 --historique ZZZ", 2, "Produit inconnu : ZZZ"},
        {"--societe LIBRE --magasin M1 --historique ABCDEFGHIJKLMNOPQRSTU", 2,
         "Produit inconnu : ABCDEFGHIJKLMNOPQRSTU (ce code est plus long que ceux de la base)"},
        // What an argument holds is shown, never obeyed by the terminal nor read as a line of its own.
        {"--societe \"$(printf 'A\\033[2JB')\" --magasin M1 --oui", 2, "société inconnue : A\\x1B[2JB\n"},
        {"--societe \"$(printf 'LEM\\nFAUSSE LIGNE')\" --magasin M1 --oui", 2,
         "société inconnue : LEM\\x0AFAUSSE LIGNE\n"},
        {"--societe \"$(printf 'A\\377B\\303')\" --magasin M1 --oui", 2, "société inconnue : A\\xFFB\\xC3\n"},
        {"--societe LIBRE --magasin M1 --portee produits --de P1 --a $(printf 'Z%.0s' $(seq 5000)) --oui", 2,
         "Code de produit trop long : 5000 caractères, 20 au plus (PRODUIT.C_PRODUIT)"},
        {"--societe LIBRE --magasin M1 --portee familles --de $(printf 'A%.0s' $(seq 11)) --a Z --apercu", 2,
         "Code de famille trop long : 11 caractères, 10 au plus (PRODUIT.FAMILLE)"},
        // Past what the client library's 16-bit length can carry, and where it wraps to 0.
        {"--societe LIBRE --magasin M1 --historique $(printf 'A%.0s' $(seq 32768))", 2,
         "(ce code est plus long que ceux de la base)"},
        {"--societe LIBRE --magasin M1 --historique $(printf 'A%.0s' $(seq 65536))", 2,
         "(ce code est plus long que ceux de la base)"},
        {"--help", 0, "Usage : pmupstock-lot"},
    };
    // Each case must exit with its own status and message and must never print the completion
    // message.
    for (const auto& c : cas) {
        const Resultat r = lancer(c.arguments);
        EXPECT_EQ(r.statut, c.statut) << c.arguments << "\n" << r.sortie;
        EXPECT_NE(r.sortie.find(c.message), std::string::npos) << c.arguments << "\n" << r.sortie;
        EXPECT_EQ(r.sortie.find("effectuée"), std::string::npos) << c.arguments << "\n" << r.sortie;
    }
    // After all the cases, no stock cost and no price has been written.
    EXPECT_TRUE(libre->estNul("select puht from stock"));
    EXPECT_TRUE(libre->estNul("select p_distht from produit")) << "no price statement ran";
}

TEST_F(LotCommandeTest, ControlesDeLApercuDeLHistoriqueEtDuRecalculAvecLeurCodeDeSortie) {
    // P1: an entry dated far ahead, and a stock row holding 0 where the movements make 21.
    libre->bonEntree(3, "2099-01-02", "M1");
    libre->ligneEntree(3, 1, "P1", 1, 1, 4);
    const std::string future = "Date après le jour du recalcul";
    const std::string quantite = "Quantité différente du stock";
    // A preview with checks finds 2 anomalies on P1 but exits 0, because without
    // --sortie-anomalies they leave the status alone.
    Resultat r = lancer("--societe LIBRE --magasin M1 --apercu --controles");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    for (const std::string& attendu : std::vector<std::string>{
             "Plus grand écart ligne  Anomalies\n", "Anomalies trouvées par les contrôles : 2, sur 1 produit\n",
             "\nMagasin  Produit  Contrôle", future + "  02/01/2099  10BE   Bon d'entrée", quantite})
        EXPECT_NE(r.sortie.find(attendu), std::string::npos) << attendu << "\n" << r.sortie;
    // With --sortie-anomalies the same preview exits 7.
    EXPECT_EQ(lancer("--societe LIBRE --magasin M1 --apercu --controles --sortie-anomalies").statut, 7);
    // A decimal comma in --facteur-cout is accepted.
    EXPECT_EQ(lancer("--societe LIBRE --magasin M1 --apercu --controles --facteur-cout 2,5 --format csv-point").statut, 0);
    r = lancer("--societe LIBRE --magasin M1 --apercu --controles --format csv-point");
    // csv-point separates fields with commas and uses decimal points. P1's cost 3.0476 is (2×10 +
    // 4×10 + 4×1) / 21 = 64/21, with the 2099 entry included in the 21.
    EXPECT_NE(r.sortie.find(",Plus grand écart ligne,Anomalies\r\nM1,P1,Farine,,3.0476,,0.0000,21.0000,0,0.0000,2\r\n"),
              std::string::npos) << r.sortie;
    // The anomaly list follows the product table after a blank line. Its Détail field holds a
    // comma, so the field is quoted.
    EXPECT_NE(r.sortie.find("\r\n\r\nMagasin,Produit,Contrôle,Date,Pièce,Mouvement,Bon,Ligne,Composant,Détail\r\n"
                            "M1,P1," + future + ",02/01/2099,10BE,Bon d'entrée,3,1,0,\"bon du 02/01/2099, recalcul du "),
              std::string::npos) << r.sortie;

    // The history of P1 with checks reports the same 2 anomalies and exits 7.
    r = lancer("--societe LIBRE --magasin M1 --historique P1 --controles --sortie-anomalies");
    EXPECT_EQ(r.statut, 7) << r.sortie;
    EXPECT_NE(r.sortie.find("Anomalies trouvées par les contrôles : 2\n\nContrôle"), std::string::npos) << r.sortie;
    // Without --controles the history prints no anomalies.
    EXPECT_EQ(lancer("--societe LIBRE --magasin M1 --historique P1").sortie.find("Anomalies"), std::string::npos);

    // A real run: its anomalies before its report's path, in the report too; its own exit status unless asked.
    DossierEssai donnees("donnees");
    const std::string rapport = donnees / "rapport.csv";
    r = lancer("--societe LIBRE --magasin M1 --oui --controles --sortie-anomalies --rapport '" + rapport + "'");
    EXPECT_EQ(r.statut, 7) << r.sortie;
    EXPECT_NE(r.sortie.find("Anomalies trouvées par les contrôles : 2, sur 1 produit\n\nMagasin  Produit  Contrôle"),
              std::string::npos) << r.sortie;
    // The report's path is the last line of the output.
    EXPECT_TRUE(r.sortie.ends_with("Rapport du recalcul : " + rapport + "\n")) << r.sortie;
    const std::string csv = contenu(rapport);
    EXPECT_NE(csv.find("Anomalies trouvées par les contrôles : 2, sur 1 produit\r\n\r\nMagasin;Produit;Contrôle;"),
              std::string::npos) << csv;
    // The report's anomaly list uses semicolons, like its table.
    EXPECT_NE(csv.find("M1;P1;" + quantite), std::string::npos) << csv;
    // Without --sortie-anomalies the same run exits 0, even though it still finds the anomalies.
    EXPECT_EQ(lancer("--societe LIBRE --magasin M1 --oui --controles").statut, 0) << "the run's own status";
}

TEST_F(LotCommandeTest, UnChoixSansProduitRederiveQuandMemeLesPrix) {
    // Flag NON: every product's price becomes its stock cost in the store, which the run does not recalculate
    // (a recalculation of P1 would make it 3).
    libre->sql("update entete set majprixachatproduit='NON'");
    libre->sql("update stock set puht=3.5");
    libre->marges("P1", 10, 0, 0, 0, 0, 0);
    // None of these choices selects P1: codes Q1 to Q9, families X to Y, Œ to é (a valid range in
    // the server's order), and entry document 77.
    for (const char* choix : {"--portee produits --de Q1 --a Q9", "--portee familles --de X --a Y",
                              "--portee familles --de Œ --a é", "--portee bon --bon 77"}) {
        // Reset before each choice, so every run must write the prices again.
        libre->sql("update produit set puht=1, p_distht=null");
        const Resultat r = lancer(std::string("--societe LIBRE --magasin M1 --oui ") + choix);
        EXPECT_EQ(r.statut, 0) << choix << "\n" << r.sortie;
        EXPECT_EQ(r.sortie.find("Recalcul du pmup pour le produit"), std::string::npos) << choix << "\n" << r.sortie;
        EXPECT_NE(r.sortie.find("Mise à Jour des pmup effectuée !"), std::string::npos) << choix << "\n" << r.sortie;
        EXPECT_EQ(libre->reel("select puht from stock"), 3.5) << choix;
        EXPECT_EQ(libre->reel("select puht from produit"), 3.5) << choix << ": upprod under NON";
        // 3.5 raised by P1's margin of 10 is 3.85.
        EXPECT_EQ(libre->reel("select p_distht from produit"), 3.85) << choix << ": upprod1";
    }
}

TEST_F(LotCommandeTest, AnnonceDeFinSeulementQuandToutEstFait) {
    libre->marges("P1", 10, 0, 0, 0, 0, 0);
    // The constraint allows p_distht only to be NULL or below 1, so the database refuses the
    // prices the run derives after it recalculates.
    libre->sql("alter table produit add constraint refus check (p_distht is null or p_distht < 1)");
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    // No completion message is printed when the prices were refused.
    EXPECT_EQ(r.sortie.find("effectuée"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("\nLa base de données a refusé une opération sur les prix des produits. Les coûts recalculés "
                            "sont enregistrés, pas les prix.\nDétail : "),
              std::string::npos) << r.sortie;
    EXPECT_EQ(libre->reel("select puht from stock"), 3) << "the recalculation itself went through";
}

TEST_F(LotCommandeTest, VerrouDUnAutreUtilisateurExpliqueSurSaLigne) {
    std::optional<VerrouAutreUtilisateur> autre;
    // Another connection holds an update of P1's stock row while the run tries to write it.
    // reset() releases it once the run has ended.
    autre.emplace(SocieteEssai::fichier(dossier / "libre"), "update stock set q_stock=q_stock where c_produit='P1'");
    // The checks' anomalies (P1's stock row) never hide a failure behind status 7.
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui --controles --sortie-anomalies");
    autre.reset();
    // The failure's status 1 wins over 7, even with --sortie-anomalies given.
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("\nUn autre utilisateur modifie le produit P1"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("réessayez plus tard"), std::string::npos) << r.sortie;
    // P1 is the first product: there is nothing recalculated before it to speak of.
    EXPECT_NE(r.sortie.find("Rien du produit P1 n'a été enregistré : c'était le premier du recalcul, rien n'est "
                            "modifié."),
              std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("\nDétail : "), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("update conflicts with concurrent update"), std::string::npos) << r.sortie;
}

TEST_F(LotCommandeTest, ProduitsBloquesPassesNommesEtCodeDeSortie) {
    // P2 is made with a fifth argument of 2 and given a margin of 10. Its derived distributor
    // price of 2.2 matches 2 raised by 10 percent.
    libre->produit("P2", "Sel", "OUI", {}, 2);
    libre->marges("P2", 10, 0, 0, 0, 0, 0);
    libre->stock("P2", "M1", 1, 1);
    DossierEssai donnees("donnees");
    const std::string rapport = donnees / "rapport.csv";
    std::optional<VerrouAutreUtilisateur> autre;
    autre.emplace(SocieteEssai::fichier(dossier / "libre"), "update stock set q_stock=q_stock where c_produit='P1'");
    // With --attente 1 and --passer-bloques the run waits one second for P1's row and then goes on
    // without it.
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui --attente 1 --passer-bloques --controles "
                              "--sortie-anomalies --rapport " + rapport);
    autre.reset();
    // 8, not 7.
    EXPECT_EQ(r.statut, 8) << r.sortie << "\nanomalies found never hide the products passed over";
    const std::string ligne = "Produits passés, bloqués par un autre utilisateur : 1 — M1 P1 (transaction ";
    EXPECT_NE(r.sortie.find("\n" + ligne), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("relancez le recalcul"), std::string::npos) << r.sortie;
    // The same line about passed products appears in the report.
    EXPECT_NE(contenu(rapport).find(ligne), std::string::npos) << contenu(rapport);
    EXPECT_TRUE(libre->estNul("select puht from stock where c_produit='P1'")) << "left as it was";
    EXPECT_EQ(libre->reel("select puht from stock where c_produit='P2'"), 1) << "the others recalculated";
    EXPECT_EQ(libre->reel("select p_distht from produit where c_produit='P2'"), 2.2) << "prices derived at the end";
}

TEST_F(LotCommandeTest, SigtermArreteApresLeProduitEnCours) {
    constexpr int kProduits = 150;
    // 150 delivered products come after P1: enough progress lines to fill a one-page pipe before
    // the run ends.
    produitsLivres(*libre, kProduits);
    libre->marges("P1", 10, 0, 0, 0, 0, 0);
    DossierEssai donnees("donnees");
    const std::string rapport = donnees / "rapport.csv";

    // The run writes a progress line per product into a pipe of one page that nobody reads yet, so it waits on
    // one of them, mid-run: SIGTERM reaches it there.
    LotEnFond lot({"--societe", "LIBRE", "--magasin", "M1", "--oui", "--controles", "--sortie-anomalies", "--rapport",
                   rapport},
                  PMUPSTOCK_LOT, true);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // FIONREAD gives the bytes waiting in the pipe. Once they are within 100 bytes of a full
    // 4096-byte page, the next progress line blocks the program, so SIGTERM reaches it mid-run.
    // The assertion ends the case after 120 s instead of spinning forever.
    for (int enAttente = 0; ioctl(lot.tube(), FIONREAD, &enAttente) == 0 && enAttente < 4096 - 100;)
        ASSERT_LT(std::chrono::steady_clock::now(), limite) << "the run never filled its pipe";
    lot.signaler(SIGTERM);
    const int statut = lot.terminer();
    const std::string& sortie = lot.sortie();

    // 5 is the status of a stop on request.
    EXPECT_EQ(statut, 5) << sortie;
    EXPECT_NE(sortie.find("Recalcul arrêté à la demande après le produit Q"), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("les prix d'achat et de vente des produits ne sont pas encore dérivés"), std::string::npos);
    EXPECT_EQ(sortie.find("effectuée"), std::string::npos) << sortie;
    const int ecrits = libre->compte("stock", "puht is not null");
    // More than P1 is written, and fewer than all 151 stock rows.
    EXPECT_GT(ecrits, 1);
    EXPECT_LT(ecrits, kProduits + 1);
    // Products in code order: those written come before the stop, the others are untouched.
    EXPECT_LT(libre->texte("select max(c_produit) from stock where puht is not null"),
              libre->texte("select min(c_produit) from stock where puht is null"));
    EXPECT_EQ(libre->compte("stock s join d_livr d on d.c_produit = s.c_produit", "(s.puht is null) <> (d.pmup = 0)"),
              0) << "a product half-written";
    EXPECT_TRUE(libre->estNul("select p_distht from produit where c_produit='P1'")) << "no price derived";
    const std::string texte = contenu(rapport);
    EXPECT_NE(texte.find("RECALCUL ARRÊTÉ À LA DEMANDE"), std::string::npos) << texte.substr(0, 200);
    // The products' table, the checks' list apart.
    const std::string tableau = texte.substr(0, texte.find("Produits recalculés"));
    // Counts the table's rows, each of which starts a line with store M1.
    int lignes = 0;
    for (std::size_t i = tableau.find("\nM1;"); i != std::string::npos; i = tableau.find("\nM1;", i + 1)) ++lignes;
    EXPECT_EQ(lignes, ecrits) << "one row per written product";
}

TEST_F(LotCommandeTest, ValidationParLotSousVerrouNeChangeRien) {
    // P0 sorts before P1, so it is recalculated first and would be written first if each product
    // were committed on its own.
    libre->produit("P0", "Sel");
    libre->stock("P0", "M1", 1, 1);
    // A dump of the database, compared before and after the run.
    const std::string avant = libre->vidage(true);
    std::optional<VerrouAutreUtilisateur> autre;
    autre.emplace(SocieteEssai::fichier(dossier / "libre"), "update stock set q_stock=q_stock where c_produit='P1'");
    // --validation lot commits the whole run at once, so the block on P1 keeps P0 from being
    // written too.
    const Resultat r = lancer("--societe LIBRE --magasin M1 --validation lot --oui");
    autre.reset();
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("Rien de ce recalcul n'a été enregistré."), std::string::npos) << r.sortie;
    EXPECT_EQ(libre->vidage(true), avant) << "P0, recalculated before P1, is not written either";
}

TEST_F(LotCommandeTest, BaseDeSocieteIntrouvableOuEndommageeNommeeSansServeur) {
    // PERDUE's folder holds no database. The message names the file looked for, CONTACT.DTK,
    // joined to the folder with a backslash.
    Resultat r = lancer("--societe PERDUE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("le fichier « " + (dossier / "ailleurs") + "\\CONTACT.DTK » est introuvable ou "
                            "illisible sur ce poste"),
              std::string::npos) << r.sortie;

    // A company file that is no database (overwritten, damaged): said so, not as a refusal of a server.
    std::ofstream(SocieteEssai::fichier(dossier / "ailleurs"), std::ios::binary) << std::string(40000, '\xA5');
    r = lancer("--societe PERDUE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("le fichier n'est pas une base de données lisible : il est endommagé, ou ce n'est pas une "
                            "base Firebird."),
              std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("\nDétail : "), std::string::npos) << r.sortie;

    // A file of another on-disk structure, as a Firebird 2.5 server leaves it (its header's version 11): the
    // local engine cannot open it, its server can.
    libre->connexion().disconnect();
    const std::string fichier = SocieteEssai::fichier(dossier / "libre");
    {
        std::fstream base(fichier, std::ios::in | std::ios::out | std::ios::binary);
        base.seekp(18);  // the header page's ODS version, after its page header and page size
        const char ods11[] = {0x0B, static_cast<char>(0x80)};
        base.write(ods11, 2);
    }
    r = lancer("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("ce fichier a été créé par un serveur Firebird d'une autre version (une base Firebird 2.5, "
                            "par exemple), que le moteur local de ce poste ne sait pas ouvrir. Atteignez-la par son "
                            "serveur"),
              std::string::npos) << r.sortie;
}

// A company database set read-only by its administrator: said so, with what to do, not as a missing right.
TEST_F(LotCommandeTest, BaseEnLectureSeuleNommeeCommeTelle) {
    const std::string fichier = SocieteEssai::fichier(dossier / "libre");
    libre->connexion().disconnect();
    // gfix makes the file read-only. It is made writable again before any check, so a failed
    // expectation cannot leave it read-only for later cases.
    ASSERT_EQ(std::system(("gfix -mode read_only '" + fichier + "'").c_str()), 0);
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui");
    ASSERT_EQ(std::system(("gfix -mode read_write '" + fichier + "'").c_str()), 0);
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("est en lecture seule"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("gfix -mode read_write"), std::string::npos) << r.sortie;
    // The message must not speak of a right.
    EXPECT_EQ(r.sortie.find("droit"), std::string::npos) << r.sortie;
}

// An account without the rights the local engine needs, as a newly created user meets it: as root the program
// runs as the user "nobody" (65534), otherwise as this account.
Resultat lancerSansDroits(const std::string& arguments, const std::string& environnement = "") {
    // When not root, the program runs as this account, under the given environment prefix.
    if (geteuid() != 0) return lancer(arguments, "", PMUPSTOCK_LOT, environnement);
    // As root, setpriv runs the program with uid and gid 65534 and no supplementary groups.
    return lancer(arguments, "", "setpriv --reuid=65534 --regid=65534 --clear-groups " PMUPSTOCK_LOT, environnement);
}

TEST_F(LotCommandeTest, CompteQuiNePeutQueLireLaBaseOuHorsDuGroupeFirebird) {
    // The company list open to every account, the company database only readable.
    std::filesystem::permissions(liste, std::filesystem::perms::all & ~std::filesystem::perms::others_exec &
                                            ~std::filesystem::perms::group_exec & ~std::filesystem::perms::owner_exec);
    const std::string base = SocieteEssai::fichier(dossier / "libre");
    libre->connexion().disconnect();
    // The company database becomes readable by all and writable by none.
    std::filesystem::permissions(base, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // A lock folder open to everyone, passed through FIREBIRD_LOCK so that the engine gets past
    // its locks to the point where it must write.
    DossierEssai verrous("verrous");
    std::filesystem::permissions(verrous.chemin(), std::filesystem::perms::all);
    Resultat r = lancerSansDroits("--societe LIBRE --magasin M1 --oui",
                                  "FIREBIRD_LOCK='" + verrous.chemin().string() + "' ");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("« " + base + " » : ce compte n'a que le droit de lire le fichier, et le recalcul doit y "
                            "écrire."),
              std::string::npos) << r.sortie;

    // The engine's own lock folder, which only the group firebird may use.
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the program as an account outside the group firebird";
    // Without the prefix, the engine uses the folder that FIREBIRD_LOCK names in the test's own
    // environment.
    r = lancerSansDroits("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("le moteur local ne peut pas utiliser son dossier de verrous « " +
                            std::string(std::getenv("FIREBIRD_LOCK")) + " ». Le compte nobody n'est pas dans le groupe "
                            "firebird, à qui ce dossier est réservé : faites-le ajouter au groupe (en root : adduser "
                            "nobody firebird), puis ouvrez une nouvelle session."),
              std::string::npos) << r.sortie;
}

TEST_F(LotCommandeTest, ApercuEnCsvPuisRapportDuRecalculReel) {
    libre->produit("P2", "Pâte à crêpes");
    libre->stock("P2", "M1", 1.5, 2);
    // P2's stock cost column is set to 1, so the preview has a value before. P2 is then delivered
    // once at 0.25.
    libre->sql("update stock set puht=1 where c_produit='P2'");
    libre->bonLivraison(2, "2026-01-02", "M1");
    libre->ligneLivraison(2, 1, "P2", 1, 1, 0.25);
    // The preview must leave this dump unchanged.
    const std::string avant = libre->vidage(true);
    // The table alone on the standard output, the progress on the error output.
    const std::string commande = std::string(PMUPSTOCK_LOT) + " --societe LIBRE --magasin M1 --apercu --format csv";
    // Runs through the shell with the error output thrown away, so only the table is read.
    FILE* flux = popen((commande + " 2>/dev/null").c_str(), "r");
    std::string csv;
    std::array<char, 4096> tampon{};
    while (std::size_t n = std::fread(tampon.data(), 1, tampon.size(), flux)) csv.append(tampon.data(), n);
    EXPECT_EQ(pclose(flux), 0);
    EXPECT_EQ(libre->vidage(true), avant) << "a preview writes nothing";
    // The output starts with the UTF-8 byte order mark, then the company and store line, with CR
    // LF line ends and semicolons.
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
    // XDG_DATA_HOME moves the default report folder into this data folder.
    const Resultat r = lancer("--societe LIBRE --magasin M1 --oui", "", PMUPSTOCK_LOT,
                              "XDG_DATA_HOME='" + donnees.chemin().string() + "' ");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    const std::string prefixe = "Rapport du recalcul : " + (donnees / "pmupstock/rapports/LIBRE-M1-");
    ASSERT_NE(r.sortie.rfind(prefixe), std::string::npos) << r.sortie;
    // 22 is the byte length of "Rapport du recalcul : ". Subtracting 23 drops that prefix and the
    // final newline, leaving the path.
    const std::string chemin = r.sortie.substr(r.sortie.rfind(prefixe) + 22, r.sortie.size() - r.sortie.rfind(prefixe) - 23);
    EXPECT_TRUE(r.sortie.ends_with(".csv\n")) << r.sortie;
    const std::string rapport = contenu(chemin);
    // Rows are split on CR LF and sorted, since the report may list them in another order than the
    // preview.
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
    const Installation installation;
    // Unreadable (here a folder of that name): an error, not a run on local files.
    std::filesystem::create_directory(installation.dossier / "Veridoru.txt");
    Resultat r = installation.lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("Fichier de paramètres illisible ou incorrect"), std::string::npos) << r.sortie;
    EXPECT_TRUE(libre->estNul("select puht from stock"));
    std::filesystem::remove(installation.dossier / "Veridoru.txt");

    // A pipe nobody writes to, or a link to an endless device: refused at once, not waited for nor read forever.
    ASSERT_EQ(mkfifo((installation.dossier / "Veridoru.txt").c_str(), 0600), 0);
    r = installation.lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("n'est pas un fichier ordinaire"), std::string::npos) << r.sortie;
    std::filesystem::remove(installation.dossier / "Veridoru.txt");
    // A link to /dev/zero, which never ends when read.
    std::filesystem::create_symlink("/dev/zero", installation.dossier / "Veridoru.txt");
    r = installation.lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("n'est pas un fichier ordinaire"), std::string::npos) << r.sortie;
    EXPECT_TRUE(libre->estNul("select puht from stock"));
    std::filesystem::remove(installation.dossier / "Veridoru.txt");

    // Bytes of anything but a settings file: said so, without taking them for an address nor echoing them.
    installation.parametres(std::string("\x7F" "ELF\x02\x01\r\n\x1B[2J\x9B\x00\x01zz\r\n", 16));
    r = installation.lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("Le fichier \"" + (installation.dossier / "Veridoru.txt") +
                            "\" n'est pas un fichier de paramètres de Pmupstock : il contient des caractères de "
                            "contrôle."),
              std::string::npos) << r.sortie;
    // No byte below 0x20 other than newline, and no DEL, may reach the output.
    EXPECT_TRUE(std::none_of(r.sortie.begin(), r.sortie.end(),
                             [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F; }))
        << r.sortie;
    // Nor the UTF-8 form of U+009B, so the C1 control is not passed on in another encoding.
    EXPECT_EQ(r.sortie.find("\xC2\x9B"), std::string::npos) << r.sortie;

    // A server address: the company list and the company database are reached through the server.
    installation.serveur(adresseServeurEssai());
    r = installation.lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_EQ(libre->reel("select puht from stock"), 3);

    // An address nothing answers at names the server, not a local file.
    installation.serveur("127.0.0.1/1");
    r = installation.lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("le serveur 127.0.0.1/1 ne répond pas"), std::string::npos) << r.sortie;

    // A fourth line that names no way of committing: refused as the window refuses it, nothing written.
    for (const char* validation : {"abc", "0"}) {
        // The same valid settings plus a fourth line holding an unknown validation.
        installation.parametres("1\r\n" + adresseServeurEssai() + "\r\nmabase\r\n" + validation);
        // The cost is reset so that the check below shows nothing was written.
        libre->sql("update stock set puht=null");
        r = installation.lancerInstalle("--societe LIBRE --magasin M1 --oui");
        EXPECT_EQ(r.statut, 1) << r.sortie;
        EXPECT_NE(r.sortie.find("Fichier de paramètres illisible ou incorrect : le recalcul n'est pas lancé.\n"),
                  std::string::npos) << r.sortie;
        EXPECT_NE(r.sortie.find(std::string("4e ligne : validation inconnue : « ") + validation + " »"),
                  std::string::npos) << r.sortie;
        EXPECT_TRUE(libre->estNul("select puht from stock"));
    }

    // A line of blanks is no address.
    installation.parametres("1\r\n   \r\nmabase");
    libre->sql("update stock set puht=null");
    r = installation.lancerInstalle("--societe LIBRE --magasin M1 --oui");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_EQ(libre->reel("select puht from stock"), 3);
}

TEST_F(LotCommandeTest, UnServeurQuiPrendLaConnexionSansRepondreNeRetientPasLeProgramme) {
    const Installation installation;
    // No server port: the relay accepts connections and never answers them.
    const RelaisEssai muet;
    installation.serveur(muet.adresse());

    // Its wait runs out: the cause is named.
    const auto debut = std::chrono::steady_clock::now();
    // --delai-connexion 1 caps the wait at 1 s.
    const Resultat r = installation.lancerInstalle("--societe LIBRE --magasin M1 --oui --delai-connexion 1");
    EXPECT_EQ(r.statut, 1) << r.sortie;
    EXPECT_NE(r.sortie.find("Impossible d'ouvrir la base de données « " + muet.adresse() + ":mabase » : le serveur " +
                            muet.adresse() + " ne répond pas : il a pris la connexion mais n'a rien répondu en 1 s."),
              std::string::npos) << r.sortie;
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(14)) << "not the default 15 s";

    // SIGTERM while it waits (15 s by default) ends it at once, nothing having been written.
    RelaisEssai muet2;
    installation.serveur(muet2.adresse());
    LotEnFond lot({"--societe", "LIBRE", "--magasin", "M1", "--oui"}, installation.programme);
    // SIGTERM is sent only once the relay holds the program's connection, so the program is surely
    // waiting on it.
    muet2.attendreConnexion();
    const auto signal = std::chrono::steady_clock::now();
    lot.signaler(SIGTERM);
    EXPECT_EQ(lot.terminer(), 5) << lot.sortie();
    // The stop must come well before a 15 s wait would end.
    EXPECT_LT(std::chrono::steady_clock::now() - signal, std::chrono::seconds(10));
    EXPECT_NE(lot.sortie().find("pmupstock-lot : arrêté à la demande (SIGTERM) avant toute écriture : rien n'est "
                                "modifié."),
              std::string::npos) << lot.sortie();
    EXPECT_TRUE(libre->estNul("select puht from stock"));
}

TEST_F(LotCommandeTest, UnServeurGeleEnPleinRecalculSArreteSurSigtermSansRienLaisserAMoitie) {
    constexpr int kProduits = 150;
    produitsLivres(*libre, kProduits);
    const Installation installation;
    // Relays to the real server, so the link can be frozen in the middle of a run.
    RelaisEssai relais(portServeurEssai());
    installation.serveur(relais.adresse());
    DossierEssai donnees("donnees");
    const std::string rapport = donnees / "rapport.csv";

    // One commit per product: the products before the freeze are committed (grouped in time, they could all
    // still be pending and go with the cut link).
    LotEnFond lot({"--societe", "LIBRE", "--magasin", "M1", "--oui", "--validation", "produit", "--rapport", rapport},
                  installation.programme);
    // Seeing Q020 means P1 and Q001 to Q019 have been handled, so freezing now cuts the link with
    // the run under way.
    ASSERT_TRUE(lot.attendre("Recalcul du pmup pour le produit Q020")) << lot.sortie();
    relais.geler();
    lot.signaler(SIGTERM);
    EXPECT_EQ(lot.terminer(), 5) << lot.sortie();
    EXPECT_NE(lot.sortie().find("Recalcul arrêté à la demande pendant le produit Q"), std::string::npos) << lot.sortie();
    EXPECT_NE(lot.sortie().find("Rapport du recalcul interrompu : " + rapport), std::string::npos) << lot.sortie();

    // Each product written whole or not at all, those written first in code order.
    const int ecrits = libre->compte("stock", "puht is not null");
    // --validation produit commits each product, so at least those 20 stay written.
    EXPECT_GE(ecrits, 20);
    EXPECT_LT(ecrits, kProduits + 1);
    EXPECT_EQ(libre->compte("stock s join d_livr d on d.c_produit = s.c_produit",
                            "(s.puht is null) <> (d.pmup = 0)"), 0)
        << "a product half-written";
    const std::string texte = contenu(rapport);
    EXPECT_NE(texte.find("RECALCUL ARRÊTÉ À LA DEMANDE"), std::string::npos) << texte.substr(0, 200);
}

// The test's private server stopped (SIGSTOP) for as long as it lives, as a server that freezes; resumed after.
class ServeurArrete {
public:
    // Reads the test server's process id from server.pid under PMUP_FBROOT and stops the server
    // with SIGSTOP. The destructor sends SIGCONT, so the server resumes however the scope is left.
    ServeurArrete() : pid_(std::stoi(contenu(std::string(std::getenv("PMUP_FBROOT")) + "/server.pid"))) {
        kill(pid_, SIGSTOP);
    }
    ~ServeurArrete() { kill(pid_, SIGCONT); }
    ServeurArrete(const ServeurArrete&) = delete;
    ServeurArrete& operator=(const ServeurArrete&) = delete;

private:
    pid_t pid_;
};

// A server that stops answering in the middle of a run, nobody there to stop the program: the statement waited
// for is interrupted past its delay and the link cut; the run ends naming the server and what stays committed,
// each product whole, and the program exits within a bound.
TEST_F(LotCommandeTest, UnServeurQuiNeRepondPlusEstCoupeApresLeDelaiSansRienLaisserAMoitie) {
    constexpr int kProduits = 150;
    produitsLivres(*libre, kProduits);
    const Installation installation;
    installation.serveur(adresseServeurEssai());
    DossierEssai donnees("donnees");
    const std::string rapport = donnees / "rapport.csv";
    LotEnFond lot({"--societe", "LIBRE", "--magasin", "M1", "--oui", "--validation", "produit",
                   "--delai-instruction", "2", "--rapport", rapport},
                  installation.programme);
    ASSERT_TRUE(lot.attendre("Recalcul du pmup pour le produit Q020")) << lot.sortie();
    int statut = 0;
    {
        // While the server is stopped, terminer waits up to 60 s for the program to end on its
        // own. The server resumes when arret leaves scope, after the program has ended.
        const ServeurArrete arret;
        statut = lot.terminer(std::chrono::seconds(60));
    }
    EXPECT_EQ(statut, 1) << lot.sortie();
    EXPECT_NE(lot.sortie().find("Le serveur « " + adresseServeurEssai() + ":"), std::string::npos) << lot.sortie();
    EXPECT_NE(lot.sortie().find(" n'a pas répondu en 2 s pendant le travail sur le produit Q"), std::string::npos)
        << lot.sortie();
    // Cut during the product's writes or during their commit: either way those before stay.
    EXPECT_TRUE(std::regex_search(lot.sortie(), std::regex("n'a été enregistré ; (les produits recalculés avant lui|ceux "
                                                           "d'avant) le sont\\.")))
        << lot.sortie();
    EXPECT_NE(lot.sortie().find("Rapport du recalcul interrompu : " + rapport), std::string::npos) << lot.sortie();

    const int ecrits = libre->compte("stock", "puht is not null");
    // As in the frozen-relay case, the 20 products handled before Q020 stay committed.
    EXPECT_GE(ecrits, 20);
    EXPECT_LT(ecrits, kProduits + 1);
    EXPECT_EQ(libre->compte("stock s join d_livr d on d.c_produit = s.c_produit", "(s.puht is null) <> (d.pmup = 0)"),
              0)
        << "a product half-written";
}

TEST_F(LotCommandeTest, UnRapportQuiNePeutEtreCreeArreteAvantToutEcriture) {
    const std::string avant = libre->vidage(true);
    DossierEssai donnees("donnees");
    // A plain file that blocks the default report folder, and a FIFO with no reader for --rapport.
    std::ofstream(donnees / "fichier") << "x";
    mkfifo((donnees / "tube").c_str(), 0600);
    const struct {
        std::string arguments, environnement, message;
    } cas[] = {
        {"--rapport /dev/full", "", "Impossible de créer le rapport « /dev/full » : Le disque est plein."},
        // The default folder under a file: it cannot be made.
        {"", "XDG_DATA_HOME='" + (donnees / "fichier") + "' ",
         "Impossible de créer le rapport « " + (donnees / "fichier") + "/pmupstock/rapports/LIBRE-M1-"},
        {"--rapport '" + (donnees / "tube") + "'", "",
         "« " + (donnees / "tube") + " » : Aucun programme ne lit à l'autre bout du tube ou du périphérique."},
    };
    // Each case must stop with status 2 before touching the database.
    for (const auto& c : cas) {
        const Resultat r = lancer("--societe LIBRE --magasin M1 --oui " + c.arguments, "", PMUPSTOCK_LOT, c.environnement);
        EXPECT_EQ(r.statut, 2) << c.arguments << "\n" << r.sortie;
        EXPECT_NE(r.sortie.find(c.message), std::string::npos) << r.sortie;
        EXPECT_NE(r.sortie.find("Le recalcul n'est pas lancé : rien n'est modifié."), std::string::npos) << r.sortie;
    }
    // The dump is unchanged after all three cases.
    EXPECT_EQ(libre->vidage(true), avant);
}

TEST_F(LotCommandeTest, UnRapportQuiNePeutEtreEcritALaFinLaisseLesDonneesEtDitPourquoi) {
    produitsLivres(*libre, 150);
    DossierEssai donnees("donnees");
    const std::string tube = donnees / "tube";
    ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
    // A reader of one page that goes away once the run has recalculated its last product: the report, longer
    // than a page, cannot be written whole.
    const int lecteur = open(tube.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GT(fcntl(lecteur, F_SETPIPE_SZ, 4096), 0);
    LotEnFond lot({"--societe", "LIBRE", "--magasin", "M1", "--oui", "--controles", "--sortie-anomalies", "--rapport",
                   tube});
    // Q150 is the last product, so once the reader is closed the program writes its report to a
    // pipe that has no reader.
    ASSERT_TRUE(lot.attendre("Recalcul du pmup pour le produit Q150")) << lot.sortie();
    close(lecteur);
    // 6: the data are committed but the report failed.
    EXPECT_EQ(lot.terminer(), 6) << lot.sortie();
    EXPECT_NE(lot.sortie().find("Le recalcul est enregistré dans la base, mais son rapport n'a pas pu être écrit : "
                                "Impossible d'écrire le rapport « " + tube + " » : Le programme qui lisait à l'autre "
                                "bout du tube s'est arrêté."),
              std::string::npos) << lot.sortie();
    EXPECT_EQ(libre->compte("stock", "puht is null"), 0) << "the data are saved";
}

// A rerun straight after a run: its report says that nothing changed, and values the same stock alike.
void rienAChanger(const std::string& arguments, const std::string& code = "") {
    DossierEssai donnees("donnees");
    const std::string fichier = donnees / "rapport.csv";
    // The code, when given, goes to standard input for --code-stdin.
    const Resultat r = lancer(arguments + " --rapport '" + fichier + "'", code);
    ASSERT_EQ(r.statut, 0) << r.sortie;
    const std::string rapport = contenu(fichier);
    // The report must show no product and no line changed.
    EXPECT_NE(rapport.find("\r\nProduits modifiés : 0\r\nLignes modifiées : 0\r\n"), std::string::npos) << arguments;
    const std::string valeur = "Valeur du stock (quantité recalculée × coût) : ";
    const std::size_t debut = rapport.find(valeur) + valeur.size();
    const std::size_t fleche = rapport.find(" → ", debut);
    ASSERT_NE(fleche, std::string::npos) << rapport.substr(rapport.size() - 300);
    // The value before and the value after must be equal. The first runs from the colon to the
    // arrow, the second from the arrow to CR LF. 5 is the byte length of " → ", since the arrow
    // takes three bytes in UTF-8.
    EXPECT_EQ(rapport.substr(debut, fleche - debut),
              rapport.substr(fleche + std::string(" → ").size(), rapport.find("\r\n", fleche) - fleche - 5))
        << rapport.substr(rapport.size() - 300);
}

// Three stores that transfer to each other (the first also to itself), produce from each other's
// components, and hold every kind of document, kits and a document not validated among them.
constexpr const char* kDocumentsClient = R"sql(
insert into magasins (codemagasin, magasin, localisation) values ('M1', 'Centre', 'Lyon');
insert into magasins (codemagasin, magasin, localisation) values ('M2', 'Nord', 'Lille');
insert into magasins (codemagasin, magasin, localisation) values ('M3', 'Sud', 'Nice');
insert into famil (c_famil, d_famil) values ('A', 'Atelier');
insert into famil (c_famil, d_famil) values ('B', 'Bricolage');
insert into entete (majprixachatproduit, motdepasse) values ('NON', null);
insert into produit (c_produit, d1_prod, gere, famille, puht, marg_dist, marg_vent1, marg_vent5) values ('P1', 'Vis', 'OUI', 'A', 1, 10, 20, 50);
insert into produit (c_produit, d1_prod, gere, famille, puht, marg_dist) values ('P2', 'Écrou', 'OUI', 'A', 1, 15);
insert into produit (c_produit, d1_prod, gere, famille, puht, marg_vent2) values ('P3', 'Clou', 'OUI', 'B', 1, 30);
insert into produit (c_produit, d1_prod, gere, famille, puht) values ('K', 'Kit', 'OUI', 'A', 1);
insert into produit (c_produit, d1_prod, gere, famille, puht, marg_dist) values ('F', 'Établi', 'OUI', 'B', 1, 25);
insert into produit (c_produit, d1_prod, gere, famille, puht) values ('N', 'Sac', 'NON', 'A', 1);
insert into stock (c_produit, codemagasin, pmup, q_stockdebex, q_stock) values ('P1', 'M1', 2, 10, 10);
insert into stock (c_produit, codemagasin, pmup, q_stockdebex, q_stock) values ('P1', 'M2', 3, 2, 2);
insert into stock (c_produit, codemagasin, pmup, q_stockdebex, q_stock) values ('P1', 'M3', 2.5, 1, 1);
insert into stock (c_produit, codemagasin, pmup, q_stockdebex, q_stock) values ('P2', 'M1', 5, 4, 4);
insert into stock (c_produit, codemagasin, pmup, q_stockdebex, q_stock) values ('P3', 'M2', 7, 1, 1);
insert into stock (c_produit, codemagasin, pmup, q_stockdebex, q_stock) values ('K', 'M1', 12, 3, 3);
insert into stock (c_produit, codemagasin, pmup, q_stockdebex, q_stock) values ('F', 'M2', 0, 0, 0);
insert into stock (c_produit, codemagasin, pmup, q_stockdebex, q_stock) values ('N', 'M1', 1, 1, 1);
insert into bon_entr (numbon, date_bon, valide, codemagasin) values (1, '2026-01-01', 'OUI', 'M1');
insert into d_entr (numbon, ordre, c_produit, qte, coeff, puht) values (1, 1, 'P1', 10, 1, 4);
insert into d_entr (numbon, ordre, c_produit, qte, coeff, puht) values (1, 2, 'P2', 5, 1, 6.5);
insert into bon_entr (numbon, date_bon, valide, codemagasin) values (2, '2026-01-02', 'OUI', 'M2');
insert into d_entr (numbon, ordre, c_produit, qte, coeff, puht) values (2, 1, 'P3', 3, 1, 9);
insert into bon_livr (numbon, date_bon, valide, codemagasin) values (3, '2026-01-03 15:30:00', 'OUI', 'M1');
insert into d_livr (numbon, ordre, c_produit, qte, coeff, pmup, tva) values (3, 1, 'P1', 2, 1, 0, 20);
insert into d_livr (numbon, ordre, c_produit, qte, coeff, pmup, tva) values (3, 2, 'K', 1, 2, 0, 20);
insert into d_ensl (numpiece, ordreens, ordre, c_produit, qte, pmup) values (3, 2, 1, 'P2', 1, 0);
insert into bon_ret (numbon, date_bon, valide, codemagasin) values (4, '2026-01-04', 'OUI', 'M1');
insert into d_ret (numbon, ordre, c_produit, qte, coeff, pump) values (4, 1, 'P1', 1, 1, 0);
insert into d_ret (numbon, ordre, c_produit, qte, coeff, pump) values (4, 2, 'K', 1, 2, 0);
insert into d_ensr (numpiece, ordreens, ordre, c_produit, qte, pmup) values (4, 2, 1, 'P2', 1, 0);
insert into bon_sort (numbon, date_bon, valide, codemagasin) values (5, '2026-01-04', 'OUI', 'M1');
insert into d_sort (numbon, c_produit, qte, coeff, puht, tva) values (5, 'P2', 1, 1, 0, 20);
insert into d_sort (numbon, c_produit, qte, coeff, puht, tva) values (5, 'P2', 2, 1, 0, 20);
insert into bon_assemb (numbon, date_bon, valide, magensemble, magcomposant) values (6, '2026-01-05', 'OUI', 'M2', 'M1');
insert into d_assemb (numbon, ordre, c_produit, qte, coeff, pmup) values (6, 1, 'F', 1, 1, 0);
insert into d_ensa (numpiece, ordreens, ordre, c_produit, qte, pmup) values (6, 1, 1, 'P1', 2, 0);
insert into d_ensa (numpiece, ordreens, ordre, c_produit, qte, pmup) values (6, 1, 2, 'P2', 1, 0);
insert into bon_transf (numbon, date_bon, valide, magsource, magdest) values (7, '2026-01-02', 'OUI', 'M1', 'M2');
insert into d_transf (numbon, c_produit, qte, puht, tva) values (7, 'P1', 1, 0, 20);
insert into d_transf (numbon, c_produit, qte, puht, tva) values (7, 'P1', 2, 0, 20);
insert into bon_transf (numbon, date_bon, valide, magsource, magdest) values (8, '2026-01-03', 'OUI', 'M2', 'M1');
insert into d_transf (numbon, c_produit, qte, puht, tva) values (8, 'P1', 1, 0, 20);
insert into bon_transf (numbon, date_bon, valide, magsource, magdest) values (9, '2026-01-03', 'OUI', 'M1', 'M1');
insert into d_transf (numbon, c_produit, qte, puht, tva) values (9, 'P1', 1, 0, 20);
insert into bon_transf (numbon, date_bon, valide, magsource, magdest) values (10, '2026-01-06', 'OUI', 'M2', 'M3');
insert into d_transf (numbon, c_produit, qte, puht, tva) values (10, 'P1', 1, 0, 20);
insert into bon_livr (numbon, date_bon, valide, codemagasin) values (11, '2026-01-06', 'NON', 'M1');
insert into d_livr (numbon, ordre, c_produit, qte, coeff, pmup, tva) values (11, 1, 'P1', 5, 1, 0, 20);
)sql";

// Both databases start from the same rows in kDocumentsClient, and valeursClient must read them
// alike before any run.
TEST(BaseDuClient, ChaqueCheminSurLesSeulesColonnesDesTables) {
    // The same company twice: CLIENT built from the tables' column lists alone, PROJET by our own schema.
    // Every road runs on both and must leave both alike, and say the same.
    DossierEssai dossier("client");
    const std::string liste = std::string(std::getenv("PMUP_FBROOT")) + "/data/societes.fdb";
    std::filesystem::remove(liste);
    {
        AccesEssai societes(liste);
        creerBase(liste);
        // Three columns, with SOCIETE alone NOT NULL.
        societes.sql("create table SOCIETES (CHEMIN VARCHAR(200), RAISONSOCIALE VARCHAR(40), SOCIETE VARCHAR(10) NOT NULL)");
        societes.sql("insert into societes (societe, raisonsociale, chemin) values ('CLIENT', 'Client', '" +
                     (dossier / "client") + "')");
        societes.sql("insert into societes (societe, raisonsociale, chemin) values ('PROJET', 'Projet', '" +
                     (dossier / "projet") + "')");
    }
    AccesEssai client(SocieteEssai::fichier(dossier / "client"));
    // CLIENT's tables come from creerTablesClient and PROJET's from SocieteEssai; the same inserts
    // run on both.
    creerTablesClient(client);
    client.sql(kDocumentsClient);
    SocieteEssai projet(dossier / "projet");
    projet.sql(kDocumentsClient);
    const std::string avant = valeursClient(client);
    // The two must already match before any run.
    ASSERT_EQ(valeursClient(projet), avant);

    // Each road, the report it writes (none for the preview and the history), and what its output shows once
    // it has gone its whole way.
    const struct {
        std::string arguments, rapport, marque;
    } chemins[] = {
        {"--magasin M1 --portee familles --de A --a B --oui", "familles",
         "Mise à Jour des pmup Pour les produits finis  effectuée !"},
        {"--magasin M1 --portee produits --de K --a P2 --oui", "produits", "Mise à Jour des pmup effectuée !"},
        {"--magasin M2 --portee bon --bon 2 --oui", "bon", "Mise à Jour des pmup effectuée !"},
        {"--magasin M1 --apercu", "", "\nLignes modifiées : 4\n"},
        {"--magasin M1 --historique P1", "", "\n9 mouvements, stock en fin de journal : "},
        {"--magasin M1 --apercu --controles", "", "Anomalies trouvées par les contrôles : "},
        {"--magasin M1 --historique P1 --controles", "", "Anomalies trouvées par les contrôles : "},
        {"--magasin M1 --oui --controles", "controles", "Anomalies trouvées par les contrôles : "},
        {"--magasin M2 --oui", "tous", "Mise à Jour des pmup Pour les produits finis  effectuée !"},
        {"--tous-magasins --oui", "societe", "Ordre des magasins : M1 ↔ M2 → M3\n"},
    };
    // A company's output or report, its code put aside.
    const auto anonyme = [](std::string texte) {
        // Each company code is replaced by SOC, so the outputs and reports of the two companies
        // compare directly.
        for (const std::string societe : {"CLIENT", "PROJET"})
            for (std::size_t p; (p = texte.find(societe)) != std::string::npos;) texte.replace(p, societe.size(), "SOC");
        return texte;
    };
    // Each road runs on CLIENT and then on PROJET, in the order listed, so later roads start from
    // what earlier roads wrote, on both alike.
    for (const auto& chemin : chemins) {
        SCOPED_TRACE(chemin.arguments);
        std::string sorties[2], rapports[2];
        for (int i = 0; i < 2; ++i) {
            const std::string societe = i == 0 ? "CLIENT" : "PROJET";
            const std::string rapport = dossier / (societe + "-" + chemin.rapport + ".csv");
            const Resultat r = lancer("--societe " + societe + " " + chemin.arguments +
                                      (chemin.rapport.empty() ? "" : " --rapport '" + rapport + "'"));
            // Every road must end with status 0 on both companies.
            EXPECT_EQ(r.statut, 0) << r.sortie;
            sorties[i] = anonyme(r.sortie);
            if (!chemin.rapport.empty()) rapports[i] = anonyme(contenu(rapport));
        }
        EXPECT_NE(sorties[0].find(chemin.marque), std::string::npos) << sorties[0];
        EXPECT_EQ(sorties[0], sorties[1]);
        // A report exists exactly for the roads that name one.
        EXPECT_EQ(rapports[0].empty(), chemin.rapport.empty());
        EXPECT_EQ(rapports[0], rapports[1]);
        // After every road the two databases must still hold the same values.
        EXPECT_EQ(valeursClient(client), valeursClient(projet));
    }
    // After all the roads, the data must differ from where they started.
    EXPECT_NE(valeursClient(client), avant) << "the runs wrote";
    client.connexion().disconnect();
    projet.connexion().disconnect();
    std::filesystem::remove(liste);
}

TEST(LotCommandeDemo, SocieteDeDemonstrationGardeeParSonCode) {
    DossierEssai dossier("lot-demo");
    // A demonstration company set generated from kGraineDemo. Its own list file is copied over the
    // path the program reads.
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
    // A wrong code gives 3, the right code with an unknown store gives 2, and the right code with
    // store M01 recalculates.
    for (const auto& c : cas) {
        const Resultat r = lancer(c.arguments, c.code);
        EXPECT_EQ(r.statut, c.statut) << c.arguments << "\n" << r.sortie;
        EXPECT_NE(r.sortie.find(c.message), std::string::npos) << r.sortie;
    }
    // A rerun right after the successful run changes nothing.
    rienAChanger("--societe DURAND --magasin M01 --oui --code-stdin", "1234\n");
    AccesEssai durand(SocieteEssai::fichier(dossier / "durand"));
    // No stock row of M01 is left without a cost.
    EXPECT_EQ(durand.compte("stock s join produit p on p.c_produit=s.c_produit",
                            "s.codemagasin='M01' and s.puht is null"), 0)
        << "every product of the store recalculated";

    // The featured product (production, returns, transfers both ways): its history ends at the cost the
    // run stored.
    const Resultat h = lancer("--societe DURAND --magasin M01 --historique ATE011 --code-stdin", "1234\n");
    EXPECT_EQ(h.statut, 0) << h.sortie;
    for (const char* genre : {"Production (produit fini)", "Retour client", "Transfert reçu", "Transfert envoyé"})
        EXPECT_NE(h.sortie.find(genre), std::string::npos) << genre;
    // The stored cost printed with four decimals, its point turned into a comma: the form the
    // history ends with.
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
    Resultat r = lancer("--societe LEMOINE --tous-magasins --tours-max 1 --oui --controles --sortie-anomalies");
    EXPECT_EQ(r.statut, 4) << r.sortie;
    EXPECT_NE(r.sortie.find("Les prix du magasin DEP vers lui-même bougent encore après 1 tours ; lignes encore en "
                            "mouvement :\n  P "),
              std::string::npos) << r.sortie;

    DossierEssai donnees("donnees");
    // Without a cap on rounds the run goes on until prices are stable and exits 0.
    r = lancer("--societe LEMOINE --tous-magasins --oui --rapport '" + (donnees / "rapport.csv") + "'");
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_NE(r.sortie.find("Ordre des magasins : DEP → M01 ↔ M02\n"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("Prix des produits depuis le magasin DEP (le premier par code)."), std::string::npos);
    const std::string rapport = contenu(donnees / "rapport.csv");
    // ATE011 has a row in each of the three stores' sections of the report.
    for (const char* magasin : {"\nDEP;ATE011;", "\nM01;ATE011;", "\nM02;ATE011;"})
        EXPECT_NE(rapport.find(magasin), std::string::npos) << magasin;
    // A rerun across all stores changes nothing and values the stock alike.
    rienAChanger("--societe LEMOINE --tous-magasins --oui");
}

}  // namespace
