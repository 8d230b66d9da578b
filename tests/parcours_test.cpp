// Road tests: the program started as it starts, on the demo company DURAND, then driven the whole way by
// mouse and keyboard events alone, one scope per test: the company window, Activer, the access code, the
// wizard's pages, the summary read, Appliquer, the confirmation answered and every notice acknowledged. The
// company's database is then compared, value by value, with a copy of it recalculated by the batch directly
// with the same choices. Run offscreen and on an X server.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApplicationEssai.h"
#include "Demarrage.h"
#include "FenetreApercu.h"
#include "FenetreHistorique.h"
#include "FenetreProgression.h"
#include "Demo.h"
#include "Essai.h"
#include "FenetreLotEssai.h"
#include "Geste.h"
#include "ListeDeTest.h"
#include "Lot.h"
#include "MajTarifs.h"
#include "Requete.h"
#include "USTOCK.h"
#include "base.h"
#include "transfert.h"
#include "uacces.h"

// Readable texts in failure messages.
void PrintTo(const QString& texte, std::ostream* sortie) { *sortie << '"' << texte.toStdString() << '"'; }

namespace {

namespace fs = std::filesystem;

const QString kDurand = QStringLiteral("Brico Durand SARL");
const QString kConfirmation = QStringLiteral(
    "Etes vous sûr de vouloir recalculer le pmup et la qte pour les produits choisi  Dans le magasin %1?");
const QString kEffectuee = QStringLiteral("Mise à Jour des pmup effectuée !");

// The shown, visible window of that class, when no other modal window stands over it; made the active
// window first, as a person clicks on a window before working in it.
template <class Fenetre>
Fenetre* devant() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* fenetre = dynamic_cast<Fenetre*>(w);
        if (!fenetre || !fenetre->isVisible()) continue;
        const QWidget* modale = QApplication::activeModalWidget();
        if (QApplication::activePopupWidget() || (modale && modale != fenetre)) return nullptr;
        if (QApplication::activeWindow() != fenetre) {
            fenetre->activateWindow();
            return nullptr;
        }
        return fenetre;
    }
    return nullptr;
}

TFMajTarifs* assistantSur(int page) {
    TFMajTarifs* f = devant<TFMajTarifs>();
    return f && f->Notebook->currentIndex() == page ? f : nullptr;
}

// A person at the screen, following a script: each step waits until what it needs is in front, then acts
// on it with the mouse or the keyboard. Message boxes are read as they come and answered by the script's
// gesture. Steps run from a timer, so inside the program's event loop and inside every modal loop it opens;
// a step is counted as done before it acts, so that a step whose gesture opens a modal window lets the next
// ones run inside it.
class Personne final {
public:
    struct Etape {
        const char* nom;
        std::function<bool()> pret;
        std::function<void()> agir;
    };

    Personne(std::vector<Etape> etapes, std::function<void(QMessageBox&)> repondre)
        : etapes_(std::move(etapes)), repondre_(std::move(repondre)) {
        depuis_.start();
        regarderBientot();
    }

    const QStringList& boites() const { return boites_; }

private:
    static constexpr qint64 kPatience = 60000;

    // A timer of its own each time: a timer whose handler has not returned (it opened a modal window) does
    // not fire again in the modal loop.
    void regarderBientot() {
        QTimer::singleShot(20, &contexte_, [this] { regarder(); });
    }

    void regarder() {
        regarderBientot();
        if (auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (boite == repondue_ || !boite->isVisible()) return;
            if (QApplication::activeWindow() != boite) {
                boite->activateWindow();
                return;
            }
            repondue_ = boite;
            boites_ << boite->text();
            depuis_.restart();
            repondre_(*boite);
            return;
        }
        if (suivante_ == etapes_.size()) return;
        const Etape& etape = etapes_[suivante_];
        if (!etape.pret()) {
            // Stuck: the program never showed what the step waits for. The modal loops it is in cannot be
            // left cleanly, so the failure is reported and the test program ends here.
            if (depuis_.elapsed() > kPatience) {
                ADD_FAILURE() << "rien ne vient à l'étape « " << etape.nom << " »";
                std::fflush(stdout);
                std::_Exit(1);
            }
            return;
        }
        ++suivante_;
        depuis_.restart();
        etape.agir();
    }

    std::vector<Etape> etapes_;
    std::function<void(QMessageBox&)> repondre_;
    std::size_t suivante_ = 0;
    QObject contexte_;  // its going cancels the look still planned
    QElapsedTimer depuis_;
    QPointer<QMessageBox> repondue_;
    QStringList boites_;
};

// DURAND picked in the company list with the mouse, then Activer clicked.
Personne::Etape durandALaSouris() {
    return {"choisir la société, Activer", [] { return devant<TFtransfert>() != nullptr; }, [] {
                TFtransfert* f = devant<TFtransfert>();
                geste::choisir(f->choixSociete, kDurand);
                QTest::mouseClick(f->bouton, Qt::LeftButton);
            }};
}

// A scope's radio item clicked on its round button.
void cliquerPortee(TFMajTarifs& f, PorteeRecalcul portee) {
    QRadioButton* item = f.RIntervalle->findChildren<QRadioButton*>().at(portee);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
}

// The boxes answered with the mouse: Oui to the confirmation, OK to every notice.
void cliquerOuiEtOk(QMessageBox& boite) {
    QAbstractButton* oui = boite.button(QMessageBox::Yes);
    QTest::mouseClick(oui ? oui : boite.button(QMessageBox::Ok), Qt::LeftButton);
}

// The boxes answered with the keyboard: Alt+O for "&Oui", Enter for OK.
void taperOuiEtEntree(QMessageBox& boite) {
    if (boite.button(QMessageBox::Yes))
        geste::taper(&boite, Qt::Key_O, Qt::AltModifier);
    else
        geste::taper(&boite, Qt::Key_Return);
}

// What the batch is given when it runs directly: the choices the person made in the wizard.
FenetreLotEssai choixDirects(PorteeRecalcul portee, const std::string& magasin, const std::string& nom) {
    FenetreLotEssai choix;
    choix.portee = portee;
    choix.magasin = magasin;
    choix.nom = nom;
    return choix;
}

// The confirmation and the notices of a direct run, as boxes would show them.
QStringList boites(const FenetreLotEssai& direct) {
    QStringList textes;
    for (const std::string& e : direct.evenements)
        if (e.starts_with("? ") || e.starts_with("!")) textes << QString::fromStdString(e.substr(e.find(' ') + 1));
    return textes;
}

// Every value a run writes, table by table in key order, one row a line.
QStringList valeursEcrites(const std::string& fichier) {
    static const struct {
        const char* select;
        int colonnes;
    } kEcrits[] = {
        {"select c_produit, codemagasin, puht, ancpuht from stock order by 1, 2", 4},
        {"select c_produit, puht, p_distht, p_vent1ht, p_vent2ht, prix_vent3, prix_vent4, prix_vent5 from produit "
         "order by 1",
         8},
        {"select numbon, ordre, c_produit, pmup from d_livr order by 1, 2, 3, 4", 4},
        {"select numpiece, ordreens, ordre, c_produit, pmup from d_ensl order by 1, 2, 3, 4, 5", 5},
        {"select numbon, ordre, c_produit, pump from d_ret order by 1, 2, 3, 4", 4},
        {"select numpiece, ordreens, ordre, c_produit, pmup from d_ensr order by 1, 2, 3, 4, 5", 5},
        {"select numbon, c_produit, puht from d_sort order by 1, 2, 3", 3},
        {"select numbon, ordre, c_produit, pmup from d_assemb order by 1, 2, 3, 4", 4},
        {"select numpiece, ordreens, ordre, c_produit, pmup from d_ensa order by 1, 2, 3, 4, 5", 5},
        {"select numbon, c_produit, puht from d_transf order by 1, 2, 3", 3},
        {"select numbon, valeurstock, tvastock from bon_livr order by 1", 3},
        {"select numbon, totalht, tva, totalttc from bon_sort order by 1", 4},
        {"select numbon, totalht, tva, totalttc from bon_transf order by 1", 4},
    };
    Connexion base;
    base.setDatabase(fichier);
    base.connect();
    QStringList valeurs;
    for (const auto& ecrit : kEcrits) {
        Requete lignes(base, ecrit.select);
        for (lignes.open(); !lignes.eof(); lignes.next()) {
            QStringList champs{QString::fromLatin1(ecrit.select).section(QLatin1String(" from "), 1).section(' ', 0, 0)};
            for (int i = 0; i < ecrit.colonnes; ++i) champs << QString::fromStdString(lignes.texte(i));
            valeurs << champs.join('|');
        }
    }
    return valeurs;
}

// The first line where two lists of values part, for a failure message.
std::string premiereDifference(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i)) return (a.value(i) + "  /  " + b.value(i)).toStdString();
    return {};
}

class ParcoursTest : public ::testing::Test {
protected:
    // The demo, made once for the test program and never written to.
    static inline std::unique_ptr<DossierEssai> demo;
    static void SetUpTestSuite() {
        demo = std::make_unique<DossierEssai>("parcours-demo");
        creerDemo(demo->chemin(), kGraineDemo);
    }
    static void TearDownTestSuite() { demo.reset(); }

    DossierEssai dossier{"parcours"};
    const std::string fenetres = dossier / "fenetres";  // DURAND as the windows recalculate it
    const std::string directe = dossier / "directe";    // DURAND as the batch recalculates it directly

    void SetUp() override {
        for (const std::string& chemin : {fenetres, directe})
            fs::copy_file(SocieteEssai::fichier(*demo / "durand"), SocieteEssai::fichier(chemin));
        ecrireListeSocietes();
        // Beside the executable: the settings of local connections, so that the settings dialog stays away.
        std::ofstream(dossier.chemin() / "Veridoru.txt", std::ios::binary) << "0\r\n0\r\nmabase";
    }
    void TearDown() override { fs::remove(fichierListeSocietes()); }

    // The company list the program opens at start-up: DURAND on the copy driven through the windows,
    // LEMOINE as the demo made it.
    void ecrireListeSocietes() {
        fs::remove(fichierListeSocietes());
        ListeSocietesEssai societes(fichierListeSocietes());
        societes.societe("DURAND", kDurand.toStdString(), fenetres);
        societes.societe("LEMOINE", "Comptoir Lemoine et Fils", *demo / "lemoine");
    }

    // Starts the program and lets the person follow the script up to the summary (which is read), presses
    // Appliquer with the gesture given, waits for the run's end and closes the main window. Then runs the
    // batch directly with the same choices on the other copy, and compares.
    void parcourir(std::vector<Personne::Etape> etapes, const std::function<void(TFMajTarifs&)>& appliquer,
                   const std::function<void(QMessageBox&)>& repondre, const QStringList& resume,
                   FenetreLotEssai& direct) {
        QStringList lu;
        bool fini = false;
        etapes.push_back({"le résumé, puis Appliquer", [] { return assistantSur(4) != nullptr; }, [&] {
                              TFMajTarifs* f = assistantSur(4);
                              lu = f->MResume->toPlainText().split('\n');
                              appliquer(*f);  // returns once the run and its notices are over
                              fini = true;
                          }});
        etapes.push_back({"fermer la fenêtre des sociétés", [&] { return fini && devant<TFtransfert>(); },
                          [] { devant<TFtransfert>()->close(); }});
        const ui::Dialogues dialogues(QStringLiteral("Pmupstock"));
        Personne personne(std::move(etapes), repondre);
        EXPECT_EQ(demarrer(ApplicationEssai::instance(), dialogues, dossier.chemin()), 0);
        EXPECT_TRUE(fini);
        EXPECT_EQ(lu, resume);

        {
            Tdatam datam("", nullptr);
            datam.dbsource.setDatabase(SocieteEssai::fichier(directe));
            datam.dbsource.connect();
            TForm1 form1(datam.dbsource);
            form1.Modele.open();
            form1.produit.open();  // as the company window leaves it
            RecalculLot(datam, form1).appliquer(direct);
        }
        // The windows end with what the run did and its report; the boxes before are the batch's own.
        const QStringList vues = personne.boites();
        EXPECT_EQ(vues.mid(0, vues.size() - 1), boites(direct));
        EXPECT_TRUE(vues.back().startsWith(QStringLiteral("Produits recalculés : "))) << vues.back().toStdString();
        EXPECT_TRUE(vues.back().contains(QStringLiteral("\nRapport du recalcul :\n") +
                                         QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")) +
                                         QStringLiteral("/pmupstock/rapports/DURAND-") +
                                         QString::fromStdString(direct.magasin)))
            << vues.back().toStdString();
        ASSERT_EQ(personne.boites().value(0), kConfirmation.arg(QString::fromStdString(direct.magasin)));
        EXPECT_EQ(personne.boites().value(1), kEffectuee);

        const QStringList avant = valeursEcrites(SocieteEssai::fichier(*demo / "durand"));
        const QStringList parLesFenetres = valeursEcrites(SocieteEssai::fichier(fenetres));
        const QStringList parLeLot = valeursEcrites(SocieteEssai::fichier(directe));
        EXPECT_FALSE(parLesFenetres == avant) << "the run wrote nothing";
        EXPECT_TRUE(parLesFenetres == parLeLot) << "the windows' run and the batch's part at: "
                                                << premiereDifference(parLesFenetres, parLeLot);
    }
};

// With the keyboard alone: a letter in the company box, Enter for Activer, the code and Alt+O, a letter in
// the store box, Enter for Suivant then for Appliquer, Alt+O on the confirmation, Enter on every notice.
TEST_F(ParcoursTest, TousAuClavier) {
    std::vector<Personne::Etape> etapes = {
        {"choisir la société", [] { return devant<TFtransfert>() != nullptr; }, [] {
             TFtransfert* f = devant<TFtransfert>();
             geste::taper(f, "b");
             EXPECT_EQ(f->choixSociete->currentText(), kDurand);
             geste::taper(f, Qt::Key_Return);
         }},
        {"le code d'accès", [] { return devant<TFacces>() != nullptr; }, [] {
             TFacces* f = devant<TFacces>();
             geste::taper(f, "1234");
             geste::taper(f, Qt::Key_O, Qt::AltModifier);
         }},
        {"le magasin, TOUS, Suivant", [] { return assistantSur(0) != nullptr; }, [] {
             TFMajTarifs* f = assistantSur(0);
             geste::taper(f, "v");
             geste::taper(f, Qt::Key_Return);
         }},
    };
    FenetreLotEssai direct = choixDirects(PorteeTous, "M02", "Villeurbanne Gratte-Ciel");
    parcourir(etapes, [](TFMajTarifs& f) { geste::taper(&f, Qt::Key_Return); }, taperOuiEtEntree,
              {"Magasin Villeurbanne Gratte-Ciel", "Produits concernés par la mise à jour : TOUS", ""}, direct);
}

// With the mouse: the company and both families clicked in their lists, every button clicked.
TEST_F(ParcoursTest, FamillesALaSouris) {
    std::vector<Personne::Etape> etapes = {
        durandALaSouris(),
        {"le code d'accès", [] { return devant<TFacces>() != nullptr; }, [] {
             TFacces* f = devant<TFacces>();
             QTest::mouseClick(f->Password, Qt::LeftButton);
             QTest::keyClicks(f->Password, "1234");
             QTest::mouseClick(f->okbtn, Qt::LeftButton);
         }},
        {"le magasin, Quelques Familles, Suivant", [] { return assistantSur(0) != nullptr; }, [] {
             TFMajTarifs* f = assistantSur(0);
             geste::choisir(f->mag, "Lyon Croix-Rousse");
             cliquerPortee(*f, PorteeFamilles);
             QTest::mouseClick(f->BSuiv, Qt::LeftButton);
         }},
        {"les familles, Suivant", [] { return assistantSur(1) != nullptr; }, [] {
             TFMajTarifs* f = assistantSur(1);
             geste::choisir(f->FamDeb, "Électricité");
             geste::choisir(f->FamFin, "Plomberie");
             QTest::mouseClick(f->BSuiv, Qt::LeftButton);
         }},
    };
    FenetreLotEssai direct = choixDirects(PorteeFamilles, "M01", "Lyon Croix-Rousse");
    direct.famDeb = "ELE";
    direct.famFin = "PLO";
    parcourir(etapes, [](TFMajTarifs& f) { QTest::mouseClick(f.BApp, Qt::LeftButton); }, cliquerOuiEtOk,
              {"Magasin Lyon Croix-Rousse", "Intervalle de Familles :",
               "De la Famille :Électricité A la Famille :Plomberie"},
              direct);
}

// With the keyboard: arrows on the scope, the first product typed in its closed box, the last chosen in
// the opened list with letters, arrows and Enter.
TEST_F(ParcoursTest, ProduitsAuClavier) {
    std::vector<Personne::Etape> etapes = {
        {"choisir la société", [] { return devant<TFtransfert>() != nullptr; }, [] {
             TFtransfert* f = devant<TFtransfert>();
             geste::taper(f, Qt::Key_Down);
             geste::taper(f, Qt::Key_Return);
         }},
        {"le code d'accès", [] { return devant<TFacces>() != nullptr; }, [] {
             TFacces* f = devant<TFacces>();
             geste::taper(f, "1234");
             geste::taper(f, Qt::Key_Tab);
             geste::taper(f, Qt::Key_Space);  // on Ok
         }},
        {"Quelques Produits, Suivant", [] { return assistantSur(0) != nullptr; }, [] {
             TFMajTarifs* f = assistantSur(0);
             geste::taper(f, Qt::Key_Tab);
             geste::taper(f, Qt::Key_Down);
             geste::taper(f, Qt::Key_Down);
             geste::taper(f, Qt::Key_S, Qt::AltModifier);
         }},
        {"les produits, Suivant", [] { return assistantSur(2) != nullptr; }, [] {
             TFMajTarifs* f = assistantSur(2);
             geste::taper(f, "ate011");
             geste::taper(f, Qt::Key_Tab);
             geste::taper(f, Qt::Key_Down, Qt::AltModifier);
             geste::taper(f, "ele02");
             geste::taper(f, Qt::Key_Down);
             geste::taper(f, Qt::Key_Return);
             geste::taper(f, Qt::Key_Return);
         }},
    };
    FenetreLotEssai direct = choixDirects(PorteeProduits, "M01", "Lyon Croix-Rousse");
    direct.prDeb = "ATE011";
    direct.prFin = "ELE022";
    parcourir(etapes, [](TFMajTarifs& f) { geste::taper(&f, Qt::Key_Return); }, taperOuiEtEntree,
              {"Magasin Lyon Croix-Rousse", "Intervalle de Produits :", "Du Produit :ATE011 Au Produit :ELE022"},
              direct);
}

// Mouse and keyboard together: the scope clicked, the voucher's number typed over the box's text.
TEST_F(ParcoursTest, BonDEntreeALaSourisEtAuClavier) {
    std::vector<Personne::Etape> etapes = {
        durandALaSouris(),
        {"le code d'accès", [] { return devant<TFacces>() != nullptr; }, [] {
             TFacces* f = devant<TFacces>();
             geste::taper(f, "1234");
             QTest::mouseClick(f->okbtn, Qt::LeftButton);
         }},
        {"Les produits d'un Bon d'entrée, Suivant", [] { return assistantSur(0) != nullptr; }, [] {
             TFMajTarifs* f = assistantSur(0);
             cliquerPortee(*f, PorteeBonEntree);
             QTest::mouseClick(f->BSuiv, Qt::LeftButton);
         }},
        {"le numéro du bon, Suivant", [] { return assistantSur(3) != nullptr; }, [] {
             TFMajTarifs* f = assistantSur(3);
             geste::taper(f, Qt::Key_A, Qt::ControlModifier);
             geste::taper(f, "3");
             QTest::mouseClick(f->BSuiv, Qt::LeftButton);
         }},
    };
    FenetreLotEssai direct = choixDirects(PorteeBonEntree, "M01", "Lyon Croix-Rousse");
    direct.bon = "3";
    parcourir(etapes, [](TFMajTarifs& f) { QTest::mouseClick(f.BApp, Qt::LeftButton); }, cliquerOuiEtOk,
              {"Magasin Lyon Croix-Rousse", "Tout les produits du :", "Be N° :3"}, direct);
}

// The progress window shown, with a title that begins so.
TFProgression* progression(const QString& debut) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* p = dynamic_cast<TFProgression*>(w);
        if (p && p->isVisible() && p->windowTitle().startsWith(debut)) return p;
    }
    return nullptr;
}

// A store that takes seconds, generated by the benchmark's generator: the preview followed on its progress
// window, a finished product's history opened with Enter from it and equal to it, then Appliquer stopped
// with Alt+A from its progress window. The database is then what the batch leaves when stopped after the
// same product: the products before committed whole, the rest untouched; the report is marked stopped.
TEST(ParcoursLong, ApercuHistoriqueEtArretAltA) {
    DossierEssai dossier("parcours-long");
    const std::string fenetres = dossier / "fenetres";
    const std::string directe = dossier / "directe";
    const std::string commande = std::string(BENCH_GENERER) + " societe '" + SocieteEssai::fichier(fenetres) +
                                 "' --lignes 30000 > /dev/null";
    ASSERT_EQ(std::system(commande.c_str()), 0) << commande;
    fs::copy_file(SocieteEssai::fichier(fenetres), SocieteEssai::fichier(directe));
    fs::remove(fichierListeSocietes());
    ListeSocietesEssai(fichierListeSocietes()).societe("GRAND", "Grand Magasin", fenetres);
    std::ofstream(dossier.chemin() / "Veridoru.txt", std::ios::binary) << "0\r\n0\r\nmabase";
    const QStringList avant = valeursEcrites(SocieteEssai::fichier(fenetres));

    bool progressionApercu = false, progressionRecalcul = false, fini = false;
    QString produitApercu, coutApercu, coutHistorique, titreHistorique, barreDEtat;
    const auto apercu = [] { return devant<TFApercu>(); };
    std::vector<Personne::Etape> etapes = {
        {"choisir la société, Activer", [] { return devant<TFtransfert>() != nullptr; }, [] {
             TFtransfert* f = devant<TFtransfert>();
             geste::taper(f, "g");
             geste::taper(f, Qt::Key_Return);
         }},
        {"le code d'accès", [] { return devant<TFacces>() != nullptr; },
         [] { geste::taper(devant<TFacces>(), Qt::Key_O, Qt::AltModifier); }},
        {"TOUS, Suivant", [] { return assistantSur(0) != nullptr; },
         [] { geste::taper(assistantSur(0), Qt::Key_Return); }},
        {"Aperçu", [] { return assistantSur(4) != nullptr; },
         [] { QTest::mouseClick(assistantSur(4)->BApercu, Qt::LeftButton); }},
        {"la progression de l'aperçu", [] { return progression(QStringLiteral("Aperçu")) != nullptr; },
         [&] { progressionApercu = true; }},
        {"un produit fini de l'aperçu, Entrée", [&] { return apercu() != nullptr; }, [&] {
             QTableView* t = apercu()->Tableau;
             int ligne = 0;
             while (ligne < t->model()->rowCount() && !t->model()->index(ligne, 1).data().toString().startsWith('F'))
                 ++ligne;
             ASSERT_LT(ligne, t->model()->rowCount());
             produitApercu = t->model()->index(ligne, 1).data().toString();
             coutApercu = t->model()->index(ligne, 4).data().toString();
             t->scrollTo(t->model()->index(ligne, 1));
             QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(ligne, 2)).center());
             QTest::keyClick(t, Qt::Key_Return);
         }},
        {"l'historique selon l'aperçu", [] { return devant<TFHistorique>() != nullptr; }, [&] {
             TFHistorique* h = devant<TFHistorique>();
             titreHistorique = h->windowTitle();
             const int derniere = h->Mouvements->rowCount() - 1;
             coutHistorique = h->Mouvements->item(derniere, h->Mouvements->columnCount() - 1)->text();
             QTest::mouseClick(h->Fermer, Qt::LeftButton);
         }},
        {"fermer l'aperçu", [&] { return apercu() != nullptr; },
         [&] { QTest::mouseClick(apercu()->Fermer, Qt::LeftButton); }},
        {"Appliquer", [] { return assistantSur(4) != nullptr; },
         [] { QTest::mouseClick(assistantSur(4)->BApp, Qt::LeftButton); }},
        {"Alt+A dans la progression du recalcul", [&] {
             TFProgression* p = progression(QStringLiteral("Recalcul"));
             if (!p || p->Barre->value() < 20) return false;
             if (QApplication::activeWindow() != p) p->activateWindow();
             return QApplication::activeWindow() == p;
         },
         [&] {
             progressionRecalcul = true;
             geste::taper(progression(QStringLiteral("Recalcul")), Qt::Key_A, Qt::AltModifier);
         }},
        {"lire la barre d'état", [&] { return progressionRecalcul && assistantSur(4) != nullptr; },
         [&] { barreDEtat = assistantSur(4)->StatusBar2->texte(0); }},
        {"fermer la fenêtre des sociétés", [&] { return devant<TFtransfert>() != nullptr; }, [&] {
             fini = true;
             devant<TFtransfert>()->close();
         }},
    };
    const ui::Dialogues dialogues(QStringLiteral("Pmupstock"));
    Personne personne(std::move(etapes), cliquerOuiEtOk);
    EXPECT_EQ(demarrer(ApplicationEssai::instance(), dialogues, dossier.chemin()), 0);
    ASSERT_TRUE(fini);
    EXPECT_TRUE(progressionApercu);
    EXPECT_TRUE(progressionRecalcul);
    EXPECT_EQ(titreHistorique, "Historique du coût selon l'aperçu : " + produitApercu + ", magasin M01");
    EXPECT_EQ(coutHistorique, coutApercu) << produitApercu.toStdString();

    // The stop's box names the product it stopped after, then the report, marked as stopped.
    const QString arret = personne.boites().back();
    const QString marque = QStringLiteral("arrêté à la demande après le produit ");
    ASSERT_NE(arret.indexOf(marque), -1) << arret.toStdString();
    const QString dernier = arret.mid(arret.indexOf(marque) + marque.size()).section(' ', 0, 0);
    EXPECT_EQ(barreDEtat, "Recalcul arrêté après le produit " + dernier);
    const QStringList lignes = arret.split('\n');
    QFile rapport(lignes.value(lignes.indexOf("Rapport du recalcul interrompu :") + 1));
    ASSERT_TRUE(rapport.open(QIODevice::ReadOnly)) << arret.toStdString();
    EXPECT_TRUE(QString::fromUtf8(rapport.readLine()).contains("ARRÊTÉ À LA DEMANDE"));

    {
        Tdatam datam("", nullptr);
        datam.dbsource.setDatabase(SocieteEssai::fichier(directe));
        datam.dbsource.connect();
        TForm1 form1(datam.dbsource);
        form1.Modele.open();
        form1.produit.open();
        FenetreLotEssai direct = choixDirects(PorteeTous, "M01", "Magasin mesuré");
        direct.arretApres = dernier.toStdString();
        EXPECT_THROW(RecalculLot(datam, form1).appliquer(direct), ErreurArret);
    }
    const QStringList parLesFenetres = valeursEcrites(SocieteEssai::fichier(fenetres));
    const QStringList parLeLot = valeursEcrites(SocieteEssai::fichier(directe));
    EXPECT_FALSE(parLesFenetres == avant) << "the products before the stop are written";
    EXPECT_TRUE(parLesFenetres == parLeLot) << "the windows' run and the batch's part at: "
                                            << premiereDifference(parLesFenetres, parLeLot);
    // The products after the one it stopped at keep their stock rows.
    QStringList apresArret, apresArretAvant;
    for (const QString& v : parLesFenetres)
        if (v.startsWith("stock|") && v.section('|', 1, 1) > dernier) apresArret << v;
    for (const QString& v : avant)
        if (v.startsWith("stock|") && v.section('|', 1, 1) > dernier) apresArretAvant << v;
    EXPECT_FALSE(apresArret.isEmpty());
    EXPECT_EQ(apresArret, apresArretAvant);
    fs::remove(fichierListeSocietes());
}

}  // namespace
