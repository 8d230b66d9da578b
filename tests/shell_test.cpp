// The connection settings dialog on real files, and start-up in its order, on offscreen Qt. Start-up
// points the company list at a closed port so that its connection fails at once with a box to read.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "ApplicationEssai.h"
#include "Demarrage.h"
#include "Dialogues.h"
#include "Essai.h"
#include "FenetreProgression.h"
#include "Geste.h"
#include "ListeDeTest.h"
#include "RepondeurScripte.h"
#include "SaisieBloquee.h"
#include "Uconnection.h"
#include "MajTarifs.h"
#include "transfert.h"
#include "uacces.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kServeurInjoignable = "127.0.0.1/1";

void ecrireFichier(const fs::path& chemin, const std::string& octets) {
    std::ofstream(chemin, std::ios::binary) << octets;
}

std::string lireFichier(const fs::path& chemin) {
    std::ostringstream octets;
    octets << std::ifstream(chemin, std::ios::binary).rdbuf();
    return octets.str();
}

std::vector<std::string> nomsDans(const fs::path& dossier) {
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier)) noms.push_back(e.path().filename().string());
    return noms;
}

// The user's choices, as keys typed into the boxes: Home picks the first entry, End the last.
void choisir(QComboBox* boite, Qt::Key touche) { QTest::keyClick(boite, touche); }

class ReglagesTest : public ::testing::Test {
protected:
    DossierEssai dossier{"reglages"};
    ui::RepondeurScripte repondeur;
    ui::Dialogues dialogues{QStringLiteral("Pmupstock"), std::ref(repondeur)};

    // A folder of its own for each case of a table.
    fs::path sousDossier(int cas) {
        const fs::path d = dossier.chemin() / std::to_string(cas);
        fs::create_directory(d);
        return d;
    }
};

TEST_F(ReglagesTest, LectureDuFichier) {
    const struct {
        const char* nom;  // nullptr: no file
        std::string octets;
        const char* ser;
        const char* eip;
        bool adresseActive;
        const char* conf;
    } cas[] = {
        {nullptr, "", "Local", "", false, "Configue1"},
        {"Veridoru.txt", "0\r\n0\r\nmabase", "Local", "", false, "Configue1"},
        {"Veridoru.txt", "1\r\n0\r\nmabase", "Distant", "", true, "Configue1"},
        {"Veridoru.txt", "0\r\n192.168.1.1\r\nmabase", "Local", "192.168.1.1", false, "Configue1"},
        {"Veridoru.txt", "", "Distant", "", true, "Configue1"},
        {"Veridoru.txt", "1", "Distant", "", true, "Configue1"},
        {"Veridoru.txt", "1\r\n192.168.1.1\r\nMABASE1", "Distant", "192.168.1.1", true, "Configue1"},
        {"Veridoru.txt", "1\r\n192.168.1.1\r\nmabase1", "Distant", "192.168.1.1", true, "Configue2"},
        {"Veridoru.txt", "1\n10.0.0.2\nmabase1", "Distant", "10.0.0.2", true, "Configue2"},
        {"Veridoru.txt", "1\r10.0.0.2\rmabase1", "Distant", "10.0.0.2", true, "Configue2"},
        {"Veridoru.txt", "1\r\n10.0.0.2 \r\nmabase\r\n", "Distant", "10.0.0.2 ", true, "Configue1"},
        {"Veridoru.txt", " 0\r\n0", "Distant", "", true, "Configue1"},
        {"Veridoru.txt", "2\r\nserveur-\xe9t\xe9", "Distant", "serveur-été", true, "Configue1"},
        {"veridoru.txt", "1\r\n10.0.0.3\r\nmabase1", "Distant", "10.0.0.3", true, "Configue2"},
        {"VERIDORU.TXT", "0\r\n10.0.0.4\r\nmabase1", "Local", "10.0.0.4", false, "Configue2"},
    };
    int n = 0;
    for (const auto& c : cas) {
        const fs::path d = sousDossier(n++);
        if (c.nom) ecrireFichier(d / c.nom, c.octets);
        TFConnection FConnection(d, dialogues, ApplicationEssai::instance());
        SCOPED_TRACE(c.octets);
        EXPECT_EQ(FConnection.SER->currentText(), c.ser);
        EXPECT_EQ(FConnection.EIP->text(), QString::fromUtf8(c.eip));
        EXPECT_EQ(FConnection.EIP->isEnabled(), c.adresseActive);
        EXPECT_EQ(FConnection.LIP->isEnabled(), c.adresseActive);
        EXPECT_EQ(FConnection.LExemple->isEnabled(), c.adresseActive);
        EXPECT_EQ(FConnection.Conf->currentText(), c.conf);
    }
    EXPECT_TRUE(repondeur.boites().empty());
}

TEST_F(ReglagesTest, OkEcritLesTroisLignes) {
    const struct {
        std::function<void(TFConnection&)> saisie;
        std::string attendu;
    } cas[] = {
        {[](TFConnection&) {}, std::string("0\r\n0\r\nmabase", 12)},
        {[](TFConnection& f) { choisir(f.SER, Qt::Key_End); }, "1\r\n0\r\nmabase"},
        {[](TFConnection& f) {  // both boxes chosen with the mouse in their lists
             geste::choisir(f.SER, "Distant");
             QTest::mouseClick(f.EIP, Qt::LeftButton);
             QTest::keyClicks(f.EIP, "192.168.1.1");
             geste::choisir(f.Conf, "Configue2");
         },
         "1\r\n192.168.1.1\r\nmabase1"},
        {[](TFConnection& f) {
             choisir(f.SER, Qt::Key_End);
             QTest::keyClicks(f.EIP, "10.0.0.9 ");
         },
         "1\r\n10.0.0.9 \r\nmabase"},
        {[](TFConnection& f) {
             choisir(f.SER, Qt::Key_End);
             QTest::keyClicks(f.EIP, "10.0.0.9");
             choisir(f.SER, Qt::Key_Home);
         },
         "0\r\n0\r\nmabase"},
        // The validation: a fourth line only when it is not the default, grouped in time.
        {[](TFConnection& f) { geste::choisir(f.Valid, "Après chaque produit"); }, "0\r\n0\r\nmabase\r\nproduit"},
        {[](TFConnection& f) {
             geste::choisir(f.Valid, "Après chaque produit");
             geste::choisir(f.Valid, "Produits entiers groupés (défaut)");
         },
         "0\r\n0\r\nmabase"},
        {[](TFConnection& f) { geste::choisir(f.Valid, "À la fin du recalcul (tout ou rien)"); },
         "0\r\n0\r\nmabase\r\nlot"},
        {[](TFConnection& f) {
             geste::choisir(f.Valid, "Tous les N produits");
             QTest::mouseClick(f.ValidN, Qt::LeftButton);
             QTest::keyClick(f.ValidN, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(f.ValidN, "25");
         },
         "0\r\n0\r\nmabase\r\n25"},
    };
    int n = 0;
    for (const auto& c : cas) {
        const fs::path d = sousDossier(n++);
        TFConnection FConnection(d, dialogues, ApplicationEssai::instance());
        FConnection.show();
        c.saisie(FConnection);
        QTest::mouseClick(FConnection.ValiderSociete, Qt::LeftButton);
        SCOPED_TRACE(c.attendu);
        EXPECT_EQ(nomsDans(d), std::vector<std::string>{"veridoru.txt"});
        EXPECT_EQ(lireFichier(d / "veridoru.txt"), c.attendu);
        EXPECT_FALSE(FConnection.isVisible());
        EXPECT_EQ(FConnection.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(repondeur.boites().empty());
}

TEST_F(ReglagesTest, TabulationDansLOrdreDuDialogueEtLibelleDuNombre) {
    TFConnection f(dossier.chemin(), dialogues, ApplicationEssai::instance());
    f.show();
    QApplication::setActiveWindow(&f);
    f.SER->setFocus();
    const auto parcours = [&f] {
        std::vector<QWidget*> vus{QApplication::focusWidget()};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            vus.push_back(QApplication::focusWidget());
        }
        return vus;
    };
    // The dialog's own order, Serveur, the address, Annuler, OK, Config, then the validation. With "Local" the
    // address box is disabled and skipped, and so is the number of products of a validation by groups until
    // that validation is chosen.
    EXPECT_EQ(parcours(), (std::vector<QWidget*>{f.SER, f.RzBitBtn2, f.ValiderSociete, f.Conf, f.Valid, f.SER}));
    f.SER->setFocus();
    choisir(f.SER, Qt::Key_End);
    EXPECT_EQ(parcours(), (std::vector<QWidget*>{f.SER, f.EIP, f.RzBitBtn2, f.ValiderSociete, f.Conf, f.Valid}));
    geste::choisir(f.Valid, "Tous les N produits");
    QTest::keyClick(f.Valid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.ValidN);
    // The number box has its label, whose accelerator leads to it.
    f.SER->setFocus();
    QTest::keyClick(&f, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.ValidN);
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(ReglagesTest, ValidationLueEnQuatriemeLigne) {
    const struct {
        const char* ligne;
        int choix;
        int produits;
        bool groupes;
    } cas[] = {{"", 0, 1, true},         {"\r\ntemps", 0, 1, true},   {"\r\nproduit", 1, 1, false},
               {"\r\nlot", 2, 0, false}, {"\r\n25", 3, 25, false}, {"\r\nautre chose", 0, 1, true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne);
        ecrireFichier(dossier.chemin() / "Veridoru.txt", std::string("0\r\n0\r\nmabase") + c.ligne);
        TFConnection f(dossier.chemin(), dialogues, ApplicationEssai::instance());
        EXPECT_EQ(f.Valid->currentIndex(), c.choix);
        EXPECT_EQ(f.ValidN->isEnabled(), c.choix == 3);
        EXPECT_EQ(f.validation().produits, c.produits);
        EXPECT_EQ(f.validation().intervalle.count() > 0, c.groupes);
        EXPECT_EQ(f.refusValidation().empty(), std::string(c.ligne) != "\r\nautre chose");
    }
}

TEST_F(ReglagesTest, OkEcritSurLeFichierTrouveQuelleQueSoitLaCasse) {
    ecrireFichier(dossier.chemin() / "VeriDoru.TXT", "1\r\n1.2.3.4\r\nmabase1\r\nligne en trop\r\n");
    TFConnection FConnection(dossier.chemin(), dialogues, ApplicationEssai::instance());
    choisir(FConnection.SER, Qt::Key_Home);
    QTest::mouseClick(FConnection.ValiderSociete, Qt::LeftButton);
    EXPECT_EQ(nomsDans(dossier.chemin()), std::vector<std::string>{"VeriDoru.TXT"});
    EXPECT_EQ(lireFichier(dossier.chemin() / "VeriDoru.TXT"), "0\r\n0\r\nmabase1");
}

TEST_F(ReglagesTest, ServeurEtConfigPartagentSERChange) {
    TFConnection FConnection(dossier.chemin(), dialogues, ApplicationEssai::instance());
    choisir(FConnection.SER, Qt::Key_End);
    EXPECT_TRUE(FConnection.EIP->isEnabled());
    EXPECT_TRUE(FConnection.LIP->isEnabled());
    EXPECT_TRUE(FConnection.LExemple->isEnabled());
    QTest::keyClicks(FConnection.EIP, "10.1.1.1");
    choisir(FConnection.Conf, Qt::Key_End);
    EXPECT_EQ(FConnection.EIP->text(), "10.1.1.1");
    choisir(FConnection.SER, Qt::Key_Home);
    EXPECT_FALSE(FConnection.EIP->isEnabled());
    EXPECT_FALSE(FConnection.LIP->isEnabled());
    EXPECT_FALSE(FConnection.LExemple->isEnabled());
    EXPECT_EQ(FConnection.EIP->text(), "");

    // "Local" with an address from the file: any change of Conf empties it.
    ecrireFichier(dossier.chemin() / "Veridoru.txt", "0\r\n192.168.1.1\r\nmabase");
    TFConnection relu(dossier.chemin(), dialogues, ApplicationEssai::instance());
    EXPECT_EQ(relu.EIP->text(), "192.168.1.1");
    choisir(relu.Conf, Qt::Key_End);
    EXPECT_EQ(relu.EIP->text(), "");
}

TEST_F(ReglagesTest, FichierIllisibleRestitueLEtatInitial) {
    fs::create_directory(dossier.chemin() / "Veridoru.txt");
    TFConnection FConnection(dossier.chemin(), dialogues, ApplicationEssai::instance());
    ASSERT_EQ(repondeur.boites().size(), 1u);
    const ui::RepondeurScripte::Boite& boite = repondeur.boites()[0];
    EXPECT_EQ(boite.titre, "Pmupstock");
    EXPECT_EQ(boite.icone, QMessageBox::Critical);
    EXPECT_EQ(boite.texte, QString::fromStdString("Impossible d'ouvrir le fichier \"" +
                                                  (dossier.chemin() / "Veridoru.txt").string() +
                                                  "\". Le nom désigne un dossier."));
    EXPECT_EQ(FConnection.SER->currentText(), "Local");
    EXPECT_EQ(FConnection.EIP->text(), "");
    EXPECT_EQ(FConnection.Conf->currentText(), "Configue1");
}

TEST_F(ReglagesTest, DossierSansEcritureGardeLeDialogueOuvert) {
    const fs::path absent = dossier.chemin() / "absent";
    TFConnection FConnection(absent, dialogues, ApplicationEssai::instance());
    FConnection.show();
    QTest::mouseClick(FConnection.ValiderSociete, Qt::LeftButton);
    ASSERT_EQ(repondeur.boites().size(), 1u);
    EXPECT_EQ(repondeur.boites()[0].texte,
              QString::fromStdString("Impossible de créer le fichier \"" + (absent / "veridoru.txt").string() +
                                     "\". Le fichier ou le dossier est introuvable."));
    EXPECT_TRUE(FConnection.isVisible());

    fs::create_directory(absent);  // the user may try again
    QTest::mouseClick(FConnection.ValiderSociete, Qt::LeftButton);
    EXPECT_FALSE(FConnection.isVisible());
    EXPECT_EQ(lireFichier(absent / "veridoru.txt"), "0\r\n0\r\nmabase");
}

// The program's windows that exist at one moment, each with whether it is shown.
using Fenetres = std::map<std::string, bool>;

Fenetres fenetres() {
    Fenetres f;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (dynamic_cast<TFConnection*>(w)) f["FConnection"] = w->isVisible();
        if (dynamic_cast<TFtransfert*>(w)) f["Ftransfert"] = w->isVisible();
        if (dynamic_cast<TFacces*>(w)) f["Facces"] = w->isVisible();
        if (dynamic_cast<TFMajTarifs*>(w)) f["FMajTarifs"] = w->isVisible();
    }
    return f;
}

class DemarrageTest : public ReglagesTest {
protected:
    ui::RepondeurScripte repondeurDemarrage;
    std::vector<Fenetres> aLaBoite;        // at each box
    std::vector<Fenetres> auDialogue;      // at each showing of the settings dialog
    std::vector<Fenetres> dansLaBoucle;    // when the event loop ran
    QStringList societesOffertes;          // by the company box then
    std::function<void()> aLaQuestion;  // what happens elsewhere while the question is asked
    ui::Dialogues dialoguesDemarrage{QStringLiteral("Pmupstock"), [this](QMessageBox& boite) {
                                         if (boite.windowTitle() == "Confirmation") {
                                             aLaBoite.push_back(fenetres());
                                             if (aLaQuestion) std::exchange(aLaQuestion, nullptr)();
                                         }
                                         return repondeurDemarrage(boite);
                                     }};

    // The questions asked, leaving out the errors shown (the company box, opened, tells why the list it
    // tries again cannot be reached).
    std::vector<ui::RepondeurScripte::Boite> questions() const {
        std::vector<ui::RepondeurScripte::Boite> q;
        for (const auto& boite : repondeurDemarrage.boites())
            if (boite.titre == "Confirmation") q.push_back(boite);
        return q;
    }
    // What the user does at each showing of the settings dialog, in turn.
    std::deque<std::function<void(TFConnection&)>> gestes;

    // Runs start-up as the user meets it: each showing of the settings dialog takes the next gesture, once
    // the dialog is up, from the dialog's own loop; once the event loop runs, the windows and the companies
    // the company box offers are noted and the main window is closed.
    int demarrer(bool montrerParametres = false) {
        AuDialogue attente(*this);
        QTimer boucle;
        QObject::connect(&boucle, &QTimer::timeout, [this, &boucle] {
            // The program's own loop: every window created, no modal one over them.
            if (QApplication::activeModalWidget() || !fenetres().count("FMajTarifs")) return;
            boucle.stop();
            dansLaBoucle.push_back(fenetres());
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = dynamic_cast<TFtransfert*>(w)) {
                    // A list still closed is opened beside the window first, then drops down.
                    QAbstractItemView* liste = geste::ouvrir(f->choixSociete);
                    (void)QTest::qWaitFor([] { return !ui::SaisieBloquee::enCours(); }, geste::kPatience);
                    for (int i = 0; i < liste->model()->rowCount(); ++i)
                        societesOffertes << liste->model()->index(i, 0).data().toString();
                    geste::taper(f, Qt::Key_Escape);
                    f->close();
                }
        });
        boucle.start(10);
        return ::demarrer(ApplicationEssai::instance(), dialoguesDemarrage, dossier.chemin(), montrerParametres);
    }

    // Waits for each showing of the settings dialog, then plays the next gesture in it from its loop.
    class AuDialogue final : public QObject {
    public:
        explicit AuDialogue(DemarrageTest& test) : test_(test) { qApp->installEventFilter(this); }
        ~AuDialogue() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* cible, QEvent* evenement) override {
            auto* d = dynamic_cast<TFConnection*>(cible);
            if (d && evenement->type() == QEvent::Show && !evenement->spontaneous() && !test_.gestes.empty()) {
                test_.auDialogue.push_back(fenetres());
                auto geste = test_.gestes.front();
                test_.gestes.pop_front();
                QTimer::singleShot(0, d, [d, geste] { geste(*d); });
            }
            return false;
        }

    private:
        DemarrageTest& test_;
    };

    // The boxes so far: at each start, the company list that could not be reached, with the offer to
    // correct the settings.
    void verifierBoitesDeLaListe(std::size_t demarrages) {
        ASSERT_EQ(questions().size(), demarrages);
        const ui::RepondeurScripte::Boite boite = questions().back();
        EXPECT_TRUE(boite.boutons.contains("&Réessayer"));
        EXPECT_EQ(boite.titre, "Confirmation");
        EXPECT_EQ(boite.icone, QMessageBox::Question);
        EXPECT_TRUE(boite.texte.contains("127.0.0.1")) << boite.texte.toStdString();
        EXPECT_TRUE(boite.texte.endsWith(QString::fromUtf8(kOffre))) << boite.texte.toStdString();
    }

    static constexpr const char* kOffre =
        "Voulez-vous ouvrir les paramètres de connexion pour corriger l'adresse du serveur ?";
};

const Fenetres kAvantLaListe{{"FConnection", false}, {"Ftransfert", true}};
const Fenetres kToutCree{{"FConnection", false}, {"Ftransfert", true}, {"Facces", false}, {"FMajTarifs", false}};
const Fenetres kSeul{{"FConnection", true}};  // before any other window
const Fenetres kAvecLaFenetrePrincipale{{"FConnection", true}, {"Ftransfert", true}};

// The settings typed in the dialog: the remote server at that address, then OK.
std::function<void(TFConnection&)> serveur(const char* adresse) {
    return [adresse](TFConnection& f) {
        choisir(f.SER, Qt::Key_End);
        f.EIP->selectAll();
        QTest::keyClicks(f.EIP, adresse);
        QTest::mouseClick(f.ValiderSociete, Qt::LeftButton);
    };
}

TEST_F(DemarrageTest, PremierDemarrageDemandeLesReglagesPuisLeDemarrageSuivantNon) {
    gestes = {serveur(kServeurInjoignable)};
    repondeurDemarrage.repondre(QMessageBox::No);
    EXPECT_EQ(demarrer(), 0);
    EXPECT_EQ(auDialogue, std::vector<Fenetres>{kSeul});
    EXPECT_EQ(lireFichier(dossier.chemin() / "veridoru.txt"), "1\r\n127.0.0.1/1\r\nmabase");
    verifierBoitesDeLaListe(1);
    EXPECT_EQ(aLaBoite, std::vector<Fenetres>{kAvantLaListe});
    EXPECT_EQ(dansLaBoucle, std::vector<Fenetres>{kToutCree});
    EXPECT_TRUE(fenetres().empty());

    // Next start: the file is there, the dialog stays hidden, and line 2 is the address used.
    repondeurDemarrage.repondre(QMessageBox::No);
    EXPECT_EQ(demarrer(), 0);
    EXPECT_EQ(auDialogue.size(), 1u);
    verifierBoitesDeLaListe(2);
    EXPECT_EQ(aLaBoite, (std::vector<Fenetres>{kAvantLaListe, kAvantLaListe}));
}

TEST_F(DemarrageTest, AnnulerFinitLeDemarrageSansBoucleNiFichier) {
    gestes = {[](TFConnection& f) {
        choisir(f.SER, Qt::Key_End);
        QTest::keyClicks(f.EIP, kServeurInjoignable);
        QTest::mouseClick(f.RzBitBtn2, Qt::LeftButton);
    }};
    repondeurDemarrage.repondre(QMessageBox::No);
    EXPECT_EQ(demarrer(), 0);
    verifierBoitesDeLaListe(1);  // the company list is still tried, with its box
    EXPECT_EQ(aLaBoite, std::vector<Fenetres>{kAvantLaListe});
    EXPECT_TRUE(dansLaBoucle.empty());
    EXPECT_TRUE(nomsDans(dossier.chemin()).empty());
    EXPECT_TRUE(fenetres().empty());
    // The loop never ran: let the close the box asked for run now, while this test is still here.
    QApplication::processEvents();
}

TEST_F(DemarrageTest, BoutonFermerContinueSansFichier) {
    gestes = {[](TFConnection& f) {
        choisir(f.SER, Qt::Key_End);
        QTest::keyClicks(f.EIP, kServeurInjoignable);
        f.close();
    }};
    repondeurDemarrage.repondre(QMessageBox::No);
    EXPECT_EQ(demarrer(), 0);
    verifierBoitesDeLaListe(1);
    EXPECT_EQ(dansLaBoucle, std::vector<Fenetres>{kToutCree});
    EXPECT_TRUE(nomsDans(dossier.chemin()).empty());
}

// A wrong server saved: the list cannot be reached, and the user is offered the settings until it can.
TEST_F(DemarrageTest, ListeInjoignableLesReglagesCorrigesLOuvrent) {
    const std::string liste = fichierListeSocietes();
    std::filesystem::remove(liste);
    ListeSocietesEssai(liste).societe("S1", "Épicerie du Centre", dossier / "s1");
    ecrireFichier(dossier.chemin() / "Veridoru.txt", "1\r\n127.0.0.1/1\r\nmabase");

    gestes = {serveur("127.0.0.1/2"),  // still wrong: offered again
              [](TFConnection& f) {
                  choisir(f.SER, Qt::Key_Home);  // the databases are on this machine
                  QTest::keyClick(f.Conf, Qt::Key_Return);  // Enter presses OK
              }};
    repondeurDemarrage.repondre(QMessageBox::Yes);
    repondeurDemarrage.repondre(QMessageBox::Yes);
    EXPECT_EQ(demarrer(), 0);
    ASSERT_EQ(repondeurDemarrage.boites().size(), 2u);
    EXPECT_TRUE(repondeurDemarrage.boites()[0].texte.contains("127.0.0.1/1"));
    EXPECT_TRUE(repondeurDemarrage.boites()[1].texte.contains("127.0.0.1/2"));
    EXPECT_EQ(auDialogue, (std::vector<Fenetres>{kAvecLaFenetrePrincipale, kAvecLaFenetrePrincipale}));
    EXPECT_EQ(lireFichier(dossier.chemin() / "Veridoru.txt"), "0\r\n0\r\nmabase");
    EXPECT_EQ(dansLaBoucle, std::vector<Fenetres>{kToutCree});
    EXPECT_EQ(societesOffertes, QStringList{"Épicerie du Centre"});
    std::filesystem::remove(liste);
}

// The list's database missing at the first try (another program may have held it): once it is there,
// Réessayer opens it with the same settings; or, after Non, the company box reads it when it is opened.
TEST_F(DemarrageTest, ReessayerOuLaBoiteDesSocietesRouvrentLaListe) {
    const std::string liste = fichierListeSocietes();
    ecrireFichier(dossier.chemin() / "Veridoru.txt", "0\r\n0\r\nmabase");
    for (const QMessageBox::StandardButton reponse : {QMessageBox::Retry, QMessageBox::No}) {
        SCOPED_TRACE(reponse);
        std::filesystem::remove(liste);
        societesOffertes.clear();
        aLaQuestion = [&] { ListeSocietesEssai(liste).societe("S1", "Épicerie du Centre", dossier / "s1"); };
        repondeurDemarrage.repondre(reponse);
        const std::size_t avant = questions().size();
        EXPECT_EQ(demarrer(), 0);
        EXPECT_EQ(questions().size(), avant + 1);
        EXPECT_TRUE(auDialogue.empty());
        EXPECT_EQ(societesOffertes, QStringList{"Épicerie du Centre"});
    }
    std::filesystem::remove(liste);
}

// A settings file the batch refuses: the user is told, and offered the dialog, whose OK writes a file the
// batch reads.
TEST_F(DemarrageTest, FichierDeReglagesRefuseOffreLeDialogue) {
    ecrireFichier(dossier.chemin() / "Veridoru.txt", "1\r\n127.0.0.1/1\r\nmabase\r\nabc");
    gestes = {[](TFConnection& f) { QTest::mouseClick(f.ValiderSociete, Qt::LeftButton); }};
    repondeurDemarrage.repondre(QMessageBox::Yes);  // the settings file: open the dialog
    repondeurDemarrage.repondre(QMessageBox::No);   // the list cannot be reached
    EXPECT_EQ(demarrer(), 0);
    ASSERT_EQ(questions().size(), 2u);
    EXPECT_TRUE(questions()[0].texte.contains("4e ligne") && questions()[0].texte.contains("« abc »"))
        << questions()[0].texte.toStdString();
    EXPECT_TRUE(questions()[0].texte.endsWith("Voulez-vous ouvrir les paramètres de connexion pour le corriger ?"));
    EXPECT_EQ(auDialogue, std::vector<Fenetres>{kSeul});
    EXPECT_EQ(lireFichier(dossier.chemin() / "Veridoru.txt"), "1\r\n127.0.0.1/1\r\nmabase");
}

TEST_F(DemarrageTest, OffreRefuseeOuReglagesAnnules) {
    ecrireFichier(dossier.chemin() / "Veridoru.txt", "1\r\n127.0.0.1/1\r\nmabase");
    repondeurDemarrage.repondre(QMessageBox::No);
    EXPECT_EQ(demarrer(), 0);
    EXPECT_TRUE(auDialogue.empty());
    EXPECT_EQ(dansLaBoucle, std::vector<Fenetres>{kToutCree});
    EXPECT_TRUE(societesOffertes.isEmpty());

    // Escape in the settings dialog is Annuler: the program ends, the file as it was.
    gestes = {[](TFConnection& f) { QTest::keyClick(f.SER, Qt::Key_Escape); }};
    repondeurDemarrage.repondre(QMessageBox::Yes);
    EXPECT_EQ(demarrer(), 0);
    EXPECT_EQ(auDialogue.size(), 1u);
    EXPECT_EQ(dansLaBoucle.size(), 1u) << "the loop did not run";
    EXPECT_EQ(lireFichier(dossier.chemin() / "Veridoru.txt"), "1\r\n127.0.0.1/1\r\nmabase");
    QApplication::processEvents();
}

// The list's server takes the connection and never answers: the main window says at once where the list is
// looked for, goes on answering, and its Quitter ends the program within a second, nothing else asked.
TEST_F(DemarrageTest, ServeurMuetLaFenetreDitOuEtQuitterFinitDansLaSeconde) {
    const ServeurMuet muet;
    ecrireFichier(dossier.chemin() / "Veridoru.txt", "1\r\n" + muet.adresse() + "\r\nmabase");
    QString tache, bouton;
    QElapsedTimer chrono;
    geste::quandApparait<TFProgression>([&](TFProgression* attente) {
        tache = attente->Passe->text();
        bouton = attente->Arreter->text();
        // Once the server holds the connection, which it never answers.
        if (!QTest::qWaitFor([&] { return muet.connexionEnAttente(); })) return;
        chrono.start();
        QTest::mouseClick(attente->Arreter, Qt::LeftButton);
    });
    EXPECT_EQ(demarrer(), 0);
    ASSERT_TRUE(chrono.isValid()) << "no window said the connection";
    EXPECT_LT(chrono.elapsed(), 1000);
    EXPECT_EQ(tache, QStringLiteral("Connexion à la liste des sociétés, sur le serveur %1 :\nmabase")
                         .arg(QString::fromStdString(muet.adresse())));
    EXPECT_EQ(bouton, "&Quitter");
    EXPECT_TRUE(repondeurDemarrage.boites().empty()) << "given up: nothing to say";
    EXPECT_TRUE(dansLaBoucle.empty()) << "the loop did not run";
    EXPECT_TRUE(fenetres().empty());
}

TEST_F(DemarrageTest, OptionParametresMontreLeDialogueMalgreLeFichier) {
    ecrireFichier(dossier.chemin() / "Veridoru.txt", "0\r\n0\r\nmabase");
    gestes = {serveur(kServeurInjoignable)};
    repondeurDemarrage.repondre(QMessageBox::No);
    EXPECT_EQ(demarrer(true), 0);
    EXPECT_EQ(auDialogue, std::vector<Fenetres>{kSeul});
    EXPECT_EQ(lireFichier(dossier.chemin() / "Veridoru.txt"), "1\r\n127.0.0.1/1\r\nmabase");
    verifierBoitesDeLaListe(1);
}

}  // namespace

// The program itself, as a desktop session or a service manager ends it: SIGTERM closes it as its main window's
// close box would, whether it waits in its main window or in the settings dialog of a first start.
TEST(FinParSignal, SigtermFermeLeProgramme) {
    const std::string liste = std::string(std::getenv("PMUP_FBROOT")) + "/data/societes.fdb";
    std::filesystem::remove(liste);
    ListeSocietesEssai(liste).societe("S1", "Société", "/nulle/part");
    const fs::path reglages = fs::path(std::getenv("XDG_CONFIG_HOME")) / "pmupstock";
    for (const bool premierDemarrage : {false, true}) {
        fs::remove_all(reglages);
        if (!premierDemarrage) {
            fs::create_directories(reglages);
            ecrireFichier(reglages / "Veridoru.txt", "0\r\n0\r\nmabase");
        }
        const pid_t pid = fork();
        if (pid == 0) {
            execl(PMUPSTOCK, PMUPSTOCK, static_cast<char*>(nullptr));
            _exit(127);
        }
        // The signals are taken by the program once it blocks them for its own thread.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto bloques = [pid] {
            std::ifstream etat("/proc/" + std::to_string(pid) + "/status");
            for (std::string ligne; std::getline(etat, ligne);)
                if (ligne.starts_with("SigBlk:")) return std::stoull(ligne.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1));
            return 0ull;
        };
        while (!bloques()) ASSERT_LT(std::chrono::steady_clock::now(), limite) << "the program never started";
        kill(pid, SIGTERM);
        int statut = 0;
        while (waitpid(pid, &statut, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limite) {
                kill(pid, SIGKILL);
                waitpid(pid, &statut, 0);
                FAIL() << "SIGTERM did not end the program (first start: " << premierDemarrage << ")";
            }
        }
        EXPECT_TRUE(WIFEXITED(statut)) << "first start: " << premierDemarrage;
        EXPECT_EQ(WEXITSTATUS(statut), 0) << "first start: " << premierDemarrage;
    }
    std::filesystem::remove(liste);
}
