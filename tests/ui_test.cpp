// The widget layer on offscreen Qt: message boxes and the top-level handler, the page manager, the lookup
// box on a real company database, the whole-number box, the status bar, placement storage and the looks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QFocusEvent>
#include <QImage>
#include <QSettings>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionSpinBox>
#include <QTableView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "ApplicationEssai.h"
#include "Abandon.h"
#include "Apparence.h"
#include "BarreEtat.h"
#include "BoiteRecherche.h"
#include "Dialogues.h"
#include "ErreurBase.h"
#include "Essai.h"
#include "FilDeTravail.h"
#include "Geste.h"
#include "GestionnairePages.h"
#include "PanneauDegrade.h"
#include "Placement.h"
#include "RepondeurScripte.h"
#include "Requete.h"
#include "SpinEntier.h"

// Readable texts in failure messages.
void PrintTo(const QString& texte, std::ostream* sortie) { *sortie << '"' << texte.toStdString() << '"'; }

namespace {

// Dialogues whose boxes the test reads and answers.
struct DialoguesEssai {
    ui::RepondeurScripte repondeur;
    // The responder goes in through std::ref so the dialogues work on this member and not on a
    // copy. It is declared first because members are built in declaration order, so it already
    // exists when dialogues is constructed.
    ui::Dialogues dialogues{QStringLiteral("Pmupstock"), std::ref(repondeur)};
    // Each box the dialogues would show is recorded by the scripted responder with its title,
    // text, icon and buttons, and answered from its script; the tests read the record through
    // vues().
    const std::vector<ui::RepondeurScripte::Boite>& vues() const { return repondeur.boites(); }
};

// Each path gives two strings. Take "/opt/MajPmup.v2.exe": the title is the part before the first
// dot with only its first letter in capitals, "Majpmup". The name keeps everything but the last
// extension, "MajPmup.v2".
TEST(Application, TitreEtNomDuProgramme) {
    const struct {
        const char* chemin;
        const char* titre;
        const char* nom;
    } cas[] = {
        {"/opt/pmup/pmupstock", "Pmupstock", "pmupstock"},
        {"C:/Outils/PMUPSTOCK.EXE", "Pmupstock", "PMUPSTOCK"},
        {"/opt/MajPmup.v2.exe", "Majpmup", "MajPmup.v2"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(ui::titreApplication(c.chemin), c.titre) << c.chemin;
        EXPECT_EQ(ui::nomProgramme(c.chemin), c.nom) << c.chemin;
    }
}

// A final point is added unless the message already ends in '!', '.' or ')'. So "Continuer ?"
// becomes "Continuer ?." and "Code 42" becomes "Code 42.". The empty message stays empty.
TEST(Dialogues, BoiteDErreurTitreIconeEtPointFinal) {
    const struct {
        const char* message;
        const char* montre;
    } cas[] = {
        {"Echec de la connexion", "Echec de la connexion."},
        {"Magasin introuvable !", "Magasin introuvable !"},
        {"Fin.", "Fin."},
        {"Valeur (12)", "Valeur (12)"},
        {"Continuer ?", "Continuer ?."},
        {"Code 42", "Code 42."},
        {"Accès refusé", "Accès refusé."},
        {"ERREUR: Code Accès Incorrect, Accès pour Utilisateur :\r Refusé ...!",
         "ERREUR: Code Accès Incorrect, Accès pour Utilisateur :\r Refusé ...!"},
        {"", ""},
    };
    for (const auto& c : cas) {
        DialoguesEssai essai;
        // executer runs the callable and turns the exception it throws into one error box, so the
        // loop goes on after each throw.
        essai.dialogues.executer([&] { throw std::runtime_error(c.message); });
        ASSERT_EQ(essai.vues().size(), 1u) << c.message;
        EXPECT_EQ(essai.vues()[0].texte, QString::fromUtf8(c.montre));
        EXPECT_EQ(essai.vues()[0].titre, "Pmupstock");
        EXPECT_EQ(essai.vues()[0].icone, QMessageBox::Critical);
        EXPECT_EQ(essai.vues()[0].boutons, QStringList{"OK"});
    }
}

// Throwing ui::Abandon shows no box at all. An ErreurBase shows its message with the same final
// point as any other error.
TEST(Dialogues, AbandonSilencieuxEtErreurDeLaBase) {
    DialoguesEssai essai;
    essai.dialogues.executer([] { throw ui::Abandon(); });
    EXPECT_TRUE(essai.vues().empty());
    essai.dialogues.executer([] { throw ErreurBase("deadlock", {335544336}); });
    ASSERT_EQ(essai.vues().size(), 1u);
    EXPECT_EQ(essai.vues()[0].texte, "deadlock.");
}

TEST(Dialogues, ConfirmationEtInformation) {
    // The responder is scripted to answer Yes, then No. confirmer is true only for Yes, and its
    // box uses the fixed title "Confirmation" rather than the program's title.
    for (const auto reponse : {QMessageBox::Yes, QMessageBox::No}) {
        DialoguesEssai essai;
        essai.repondeur.repondre(reponse);
        EXPECT_EQ(essai.dialogues.confirmer("Lancer le recalcul ?"), reponse == QMessageBox::Yes);
        ASSERT_EQ(essai.vues().size(), 1u);
        EXPECT_EQ(essai.vues()[0].titre, "Confirmation");
        EXPECT_EQ(essai.vues()[0].texte, "Lancer le recalcul ?");
        EXPECT_EQ(essai.vues()[0].boutons, (QStringList{"&Oui", "&Non"}));
    }
    DialoguesEssai sansScript;
    EXPECT_TRUE(sansScript.dialogues.confirmer("Lancer le recalcul ?"));  // the default button, Oui

    DialoguesEssai essai;
    essai.dialogues.informer(QString::fromUtf8("Mise à jour terminée"));
    ASSERT_EQ(essai.vues().size(), 1u);
    EXPECT_EQ(essai.vues()[0].titre, "Pmupstock");
    EXPECT_EQ(essai.vues()[0].texte, QString::fromUtf8("Mise à jour terminée"));
    EXPECT_EQ(essai.vues()[0].boutons, QStringList{"OK"});
}

// The file dialog shows the name, the size, the type and the date of each file beside the one offered whole,
// in French, longer than the dialog's own English samples.
TEST(Dialogues, LeDialogueDeFichiersMontreChaqueColonneEntiere) {
    // Two files with long names and different sizes fill the directory, so every column has text
    // wider than the dialog's own default widths.
    QTemporaryDir dossier;
    for (const auto& [nom, taille] : {std::pair("LEMOINE-tous-20261214-004721.csv", 542),
                                      std::pair("apercu-LEMOINE-M01-20261214-004239.csv", 18892)}) {
        QFile fichier(dossier.filePath(QString::fromUtf8(nom)));
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write(QByteArray(taille, 'x'));
    }
    DialoguesEssai essai;
    bool vu = false;
    // The handler runs while the file dialog is open, so its checks see the live dialog. Its
    // Cancel click is what closes the dialog and lets choisirFichierEnregistrement return.
    geste::quandApparait<QFileDialog>([&](QFileDialog* choix) {
        vu = true;
        auto* fichiers = choix->findChild<QTreeView*>();
        ASSERT_NE(fichiers, nullptr);
        // The file list fills in asynchronously after the dialog appears, so the checks wait until
        // both rows are in the model.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fichiers->model()->rowCount(fichiers->rootIndex()) == 2; }));
        // Pending events are processed so that column sizing after the rows arrived has taken
        // effect before widths are compared.
        QCoreApplication::processEvents();
        // sizeHintForColumn is reached through a QAbstractItemView reference, where it is public;
        // QTreeView declares its override protected.
        const QAbstractItemView& cellules = *fichiers;
        // The four columns checked are name, size, type and date. Each must be at least as wide as
        // both its widest cell and its header.
        for (int colonne = 0; colonne < 4; ++colonne) {
            SCOPED_TRACE(fichiers->model()->headerData(colonne, Qt::Horizontal).toString().toStdString());
            EXPECT_GE(fichiers->columnWidth(colonne), cellules.sizeHintForColumn(colonne));
            EXPECT_GE(fichiers->columnWidth(colonne), fichiers->header()->sectionSizeHint(colonne));
        }
        QTest::mouseClick(choix->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    const QString propose = dossier.filePath("valorisation-LEMOINE-M01-20261214-004547.csv");
    // Cancelling gives an empty string instead of the offered path.
    EXPECT_EQ(essai.dialogues.choisirFichierEnregistrement(QStringLiteral("Exporter"), propose,
                                                           QStringLiteral("Tableur (*.csv)")),
              QString());
    // vu proves the handler ran at all; otherwise none of the checks inside it would have been
    // made.
    EXPECT_TRUE(vu);
}

// A handler connected through the layer: its error stops at the top-level handler, never in Qt.
class Fenetre final : public QWidget {
public:
    // The layer's relier connects the handler, so an exception from boutonClick reaches the
    // dialogues' error box instead of escaping into Qt's event loop.
    explicit Fenetre(const ui::Dialogues& dialogues) {
        dialogues.relier(bouton, &QPushButton::clicked, this, &Fenetre::boutonClick);
    }
    // The button has the window as its Qt parent, which deletes it with the window.
    QPushButton* bouton = new QPushButton("Activer", this);
    int clics = 0;

private:
    void boutonClick() {
        ++clics;
        throw std::runtime_error("Connexion impossible");
    }
};

// Two clicks give two clicks counted and two boxes. The first throw therefore left the connection
// working for the second.
TEST(Dialogues, UnGestionnaireRelieSeTermineDansLaBoiteDErreur) {
    DialoguesEssai essai;
    Fenetre fenetre(essai.dialogues);
    QTest::mouseClick(fenetre.bouton, Qt::LeftButton);
    QTest::mouseClick(fenetre.bouton, Qt::LeftButton);
    EXPECT_EQ(fenetre.clics, 2);
    ASSERT_EQ(essai.vues().size(), 2u);
    EXPECT_EQ(essai.vues()[1].texte, "Connexion impossible.");
}

// Five pages; page 0 jumps to the page in `saut`, every other page goes on to 4, and 4 goes back to 0.
class PagesTest : public ::testing::Test {
protected:
    DialoguesEssai essai;
    QStackedWidget pages;
    QPushButton suivant{"&Suivant >"};
    QPushButton precedent{"< &Précedent"};
    int saut = 1;
    QStringList trace;
    std::unique_ptr<ui::GestionnairePages> gestionnaire;

    // Each of the five plain pages belongs to the stack. The three answers are the question for
    // the next page, the question for the previous page, and a notice once a page is shown. Each
    // question gets the current page and a default target it may change.
    void SetUp() override {
        for (int i = 0; i < 5; ++i) pages.addWidget(new QWidget);
        gestionnaire = std::make_unique<ui::GestionnairePages>(
            pages, suivant, precedent,
            ui::GestionnairePages::Reponses{
                [this](int courante, int& nouvelle) {
                    // The trace records the default the manager offered before the answer changes
                    // it. For example "suivante 0 1" means page 0 was offered page 1.
                    trace << QString("suivante %1 %2").arg(courante).arg(nouvelle);
                    // Page 0 jumps to saut, and pages 1 to 3 go to 4. Page 4 keeps the default,
                    // -1, which disables Suivant.
                    if (courante == 0) nouvelle = saut;
                    else if (courante < 4) nouvelle = 4;
                },
                [this](int courante, int& nouvelle) {
                    // The trace records the offered default, such as "precedente 4 3".
                    trace << QString("precedente %1 %2").arg(courante).arg(nouvelle);
                    // Every page above 0 goes back to 0. Page 0 keeps its default of -1, which
                    // disables Précédent.
                    if (courante == 4) nouvelle = 0;
                    else if (courante > 0) nouvelle = 0;
                },
                [this] { trace << QString("page %1").arg(pages.currentIndex()); }},
            essai.dialogues);
    }
};

// At construction only the two questions are asked, previous first, and no "page" notice is given
// for page 0.
TEST_F(PagesTest, PremierePageEtOrdreDesQuestions) {
    EXPECT_EQ(pages.currentIndex(), 0);
    EXPECT_FALSE(precedent.isEnabled());
    EXPECT_TRUE(suivant.isEnabled());
    EXPECT_EQ(trace, (QStringList{"precedente 0 -1", "suivante 0 1"}));

    trace.clear();
    saut = 3;
    QTest::mouseClick(&suivant, Qt::LeftButton);
    EXPECT_EQ(pages.currentIndex(), 3);
    // The click asks the page-0 question again rather than reusing the earlier answer, so the new
    // saut of 3 is used. Then page 3 is announced and both questions are asked for it.
    EXPECT_EQ(trace, (QStringList{"suivante 0 1", "page 3", "precedente 3 2", "suivante 3 4"}));
    EXPECT_TRUE(precedent.isEnabled());
    EXPECT_TRUE(suivant.isEnabled());
}

TEST_F(PagesTest, ReponsesNegativesDesactiventLesBoutons) {
    saut = 4;
    QTest::mouseClick(&suivant, Qt::LeftButton);
    EXPECT_EQ(pages.currentIndex(), 4);
    // Page 4's next question kept -1, so the button is disabled.
    EXPECT_FALSE(suivant.isEnabled());  // default -1 past the last page
    EXPECT_TRUE(precedent.isEnabled());

    trace.clear();
    // A disabled button receives the click but emits nothing, so no question is asked.
    QTest::mouseClick(&suivant, Qt::LeftButton);  // disabled: nothing happens
    EXPECT_EQ(pages.currentIndex(), 4);
    EXPECT_TRUE(trace.isEmpty());

    QTest::mouseClick(&precedent, Qt::LeftButton);
    EXPECT_EQ(pages.currentIndex(), 0);
    EXPECT_FALSE(precedent.isEnabled());
    // Going back gives the previous-question trace for page 4 with its default 3, which the answer
    // turns into 0. Then the notice for page 0 follows, and with it the two questions that leave
    // Précédent disabled.
    EXPECT_EQ(trace, (QStringList{"precedente 4 3", "page 0", "precedente 0 -1", "suivante 0 1"}));
}

TEST_F(PagesTest, UneErreurDansUneReponseVaALaBoiteDErreur) {
    // The first manager is destroyed before a second one is built on the same stack and buttons.
    gestionnaire.reset();
    gestionnaire = std::make_unique<ui::GestionnairePages>(
        pages, suivant, precedent,
        ui::GestionnairePages::Reponses{[](int courante, int&) {
                                            if (courante == 1) throw std::runtime_error("Famille absente");
                                        },
                                        {}, {}},
        essai.dialogues);
    QTest::mouseClick(&suivant, Qt::LeftButton);  // the question about page 1 on arrival fails
    // The page change already happened before the question about page 1 failed, and the error does
    // not undo it.
    EXPECT_EQ(pages.currentIndex(), 1);
    ASSERT_EQ(essai.vues().size(), 1u);
    EXPECT_EQ(essai.vues()[0].texte, "Famille absente.");
}

class BoiteRechercheTest : public ::testing::Test {
protected:
    DossierEssai dossier{"boite"};
    SocieteEssai soc{dossier / "soc1"};
    Connexion dbsource;
    std::unique_ptr<Requete> famille;
    DialoguesEssai essai;
    QWidget fenetre;

    void SetUp() override {
        // Ten families F1 to F10 are created, with F7 named "Boissons". F11 below gets the same
        // name, so choosing must go by key and not by text.
        for (int i = 1; i <= 10; ++i) {
            const QString code = QString("F%1").arg(i);
            soc.famille(code.toStdString(), i == 7 ? "Boissons" : QString("Famille %1").arg(i).toStdString());
        }
        soc.famille("F11", "Boissons");
        // The test connects to the company file just built, and the query over it is opened before
        // any box is made.
        dbsource.setDatabase(SocieteEssai::fichier(dossier / "soc1"));
        dbsource.connect();
        // c_famil is text, so the order is by string: F1, F10, F11, F2 ... F9.
        famille = std::make_unique<Requete>(dbsource, "select * from famil order by c_famil");
        famille->open();
    }

    std::unique_ptr<ui::BoiteRecherche> boite() {
        // C_FAMIL is the key the box reports. The list shows D_FAMIL in its first column and
        // C_FAMIL in its second.
        return std::make_unique<ui::BoiteRecherche>(*famille, "C_FAMIL", std::vector<std::string>{"D_FAMIL", "C_FAMIL"},
                                                    essai.dialogues);
    }

    // A box in a shown window, the focus in it, as the user finds it.
    std::unique_ptr<ui::BoiteRecherche> boiteMontree() {
        auto b = std::make_unique<ui::BoiteRecherche>(
            *famille, "C_FAMIL", std::vector<std::string>{"D_FAMIL", "C_FAMIL"}, essai.dialogues, &fenetre);
        // The sizes are fixed so the list's layout is the same on every run.
        b->setFixedWidth(200);
        fenetre.resize(260, 60);
        fenetre.show();
        // Making the window active lets the key events sent to it reach the focused box.
        QApplication::setActiveWindow(&fenetre);
        b->setFocus();
        return b;
    }

    // The box's popup list is open exactly while its view is visible.
    static bool listeOuverte(const ui::BoiteRecherche& b) { return b.view()->isVisible(); }
    // The row the opened list has as its current one.
    static QString ligneCourante(const ui::BoiteRecherche& b) { return b.view()->currentIndex().data().toString(); }
};

// Rows in key order: F1, F10, F11 "Boissons", F2 ... F7 "Boissons", F8, F9.
TEST_F(BoiteRechercheTest, ChoisirEnCliquantUneLigneDeLaListe) {
    // Row numbers count from 0 in key order, so F5 is row 6, F9 row 10 and F11 row 2.
    const auto b = boiteMontree();
    const struct {
        const char* texte;
        const char* cle;
        int ligne;
    } cas[] = {
        {"Famille 5", "F5", 6},
        {"Famille 9", "F9", 10},  // below the eighth row: the list scrolls to it
        {"Boissons", "F11", 2},   // the first of two rows of that name
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        geste::ouvrir(b.get());
        ASSERT_TRUE(listeOuverte(*b));
        geste::cliquerLigne(b.get(), c.ligne);
        EXPECT_FALSE(listeOuverte(*b));
        EXPECT_EQ(b->valeur(), c.cle);
        EXPECT_EQ(b->currentText(), c.texte);
        // Choosing a row also moves the query onto the chosen key.
        EXPECT_EQ(famille->texte("C_FAMIL"), c.cle);
        // Opened again, the list stands on the chosen row.
        geste::ouvrir(b.get());
        // Reopening the list after a choice, the current row is the chosen row, not the first one.
        EXPECT_EQ(b->view()->currentIndex().row(), c.ligne);
        geste::taper(&fenetre, Qt::Key_Escape);
        EXPECT_FALSE(listeOuverte(*b));
        EXPECT_EQ(b->valeur(), c.cle) << "Escape changes nothing";
    }
    // None of these gestures raised an error box.
    EXPECT_TRUE(essai.vues().empty());
}

TEST_F(BoiteRechercheTest, ChoisirAuClavierDansLaListeOuverte) {
    // F4, Alt+Down and Space all open the list. Traced: F4 with nothing chosen opens on row 0, and
    // two Downs give F11. Alt+Down then opens on F11, row 2, and one Down gives F2. End gives F9,
    // row 10. Two PageUps step eight rows, to row 2, then stop at row 0, F1. One PageDown from row
    // 0 gives row 8, F7.
    const auto b = boiteMontree();
    const struct {
        Qt::Key ouverture;
        Qt::KeyboardModifiers modificateur;
        std::vector<Qt::Key> touches;  // in the opened list, before Enter
        const char* cle;
    } cas[] = {
        {Qt::Key_F4, {}, {Qt::Key_Down, Qt::Key_Down}, "F11"},  // nothing chosen: it opens on the first row
        {Qt::Key_Down, Qt::AltModifier, {Qt::Key_Down}, "F2"},
        {Qt::Key_F4, {}, {Qt::Key_End}, "F9"},
        {Qt::Key_F4, {}, {Qt::Key_PageUp, Qt::Key_PageUp}, "F1"},
        {Qt::Key_F4, {}, {Qt::Key_PageDown}, "F7"},  // eight rows further
        {Qt::Key_Space, {}, {Qt::Key_Home, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}, "F10"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cle);
        geste::taper(&fenetre, c.ouverture, c.modificateur);
        ASSERT_TRUE(listeOuverte(*b));
        for (Qt::Key touche : c.touches) geste::taper(&fenetre, touche);
        geste::taper(&fenetre, Qt::Key_Return);
        EXPECT_FALSE(listeOuverte(*b));
        EXPECT_EQ(b->valeur(), c.cle);
        EXPECT_EQ(famille->texte("C_FAMIL"), c.cle);
    }
    // Moving to another row and pressing Escape leaves the earlier choice, F10, both as value and
    // as text.
    geste::taper(&fenetre, Qt::Key_F4);
    geste::taper(&fenetre, Qt::Key_Home);
    geste::taper(&fenetre, Qt::Key_Escape);
    EXPECT_FALSE(listeOuverte(*b));
    EXPECT_EQ(b->valeur(), "F10") << "Escape leaves the value as it was";
    EXPECT_EQ(b->currentText(), "Famille 10");
}

TEST_F(BoiteRechercheTest, LesPremieresLettresMenentALaPremiereLigneQuiCommenceAinsi) {
    famille->close();
    // With F0 and F12 added the key order is F0, F1, F10, F11, F12, F2 ... F9, so "Boissons" is
    // first found at F11, row 3.
    soc.famille("F0", "Bricolage");  // the first row
    soc.famille("F12", "Électricité");
    famille->open();
    const auto b = boiteMontree();
    // Waiting longer than the keyboard input interval makes the next letter begin a new search
    // instead of adding to the last.
    const auto pause = [] { QTest::qWait(QApplication::keyboardInputInterval() + 50); };
    const struct {
        const char* tape;  // on the closed box, after a pause
        std::vector<const char*> cles;  // after each letter
    } cas[] = {
        {"bo", {"F0", "F11"}},  // the letters add up: "b" alone is Bricolage
        {"bbb", {"F0", "F11", "F7"}},  // the same letter again: the next row with it
        {"fam", {"F1", "F1", "F1"}},  // a new search starts from the top
        {"ELE", {"F12", "F12", "F12"}},  // accents and capitals aside
        {"\xc3\xa9l", {"F12", "F12"}},  // "él"
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.tape);
        pause();
        const QString tape = QString::fromUtf8(c.tape);
        for (std::size_t i = 0; i < c.cles.size(); ++i) {
            // Letters are sent one at a time, and each is checked against the key it leads to. In
            // "bbb", the first b finds F0 Bricolage. Each repeated b moves to the next row
            // beginning with b, F11 and then F7.
            geste::taper(&fenetre, QString(tape[i]));
            EXPECT_EQ(b->valeur(), c.cles[i]) << i;
        }
        EXPECT_EQ(famille->texte("C_FAMIL"), c.cles.back());
    }

    pause();
    geste::taper(&fenetre, Qt::Key_F4);
    // In the open list "boi" only moves the current row to F11. The value stays F12 from the last
    // case until Return chooses it.
    geste::taper(&fenetre, "boi");  // in the opened list the row becomes current; Enter chooses it
    EXPECT_EQ(ligneCourante(*b), "Boissons");
    EXPECT_EQ(b->view()->currentIndex().row(), 3);
    EXPECT_EQ(b->valeur(), "F12") << "nothing chosen before Enter";
    geste::taper(&fenetre, Qt::Key_Return);
    EXPECT_EQ(b->valeur(), "F11");
    EXPECT_EQ(famille->texte("C_FAMIL"), "F11");
}

TEST_F(BoiteRechercheTest, HuitLignesALaFoisEtDesColonnesAssezLarges) {
    famille->close();
    soc.famille("F12", "Fournitures de bureau et informatique");
    famille->open();
    const auto b = boiteMontree();
    // geste::ouvrir returns the list view it opened, which here must be a table.
    QAbstractItemView* vue = geste::ouvrir(b.get());
    ASSERT_TRUE(listeOuverte(*b));
    const auto* table = qobject_cast<QTableView*>(vue);
    ASSERT_NE(table, nullptr);
    int vues = 0;
    for (int i = 0; i < b->count(); ++i)
        if (table->viewport()->rect().contains(table->visualRect(table->model()->index(i, 0)))) ++vues;
    EXPECT_EQ(vues, 8);
    EXPECT_TRUE(table->verticalScrollBar()->isVisible());
    const QFontMetrics mesure(table->font());
    int largeur = 0;
    for (int colonne = 0; colonne < 2; ++colonne) {
        for (int i = 0; i < b->count(); ++i) {
            const QString texte = table->model()->index(i, colonne).data().toString();
            // No text in either column is wider than its column, including the long name added for
            // F12.
            EXPECT_GE(table->columnWidth(colonne), mesure.horizontalAdvance(texte)) << texte.toStdString();
        }
        largeur += table->columnWidth(colonne);
    }
    // The two columns together fit in the viewport, so no column is hidden by horizontal
    // scrolling.
    EXPECT_GE(table->viewport()->width(), largeur) << "every column in sight";
    geste::taper(&fenetre, Qt::Key_Escape);
}

TEST_F(BoiteRechercheTest, CommenceVideEtLitLesLignesSansBougerLaRequete) {
    // Two steps put the query on its third row, F11.
    famille->next();
    famille->next();
    const auto b = boite();
    // recharger reads all eleven rows but leaves the query on F11, and selects nothing: the index
    // is -1 and the text and value are empty.
    b->recharger();
    EXPECT_EQ(b->count(), 11);
    EXPECT_EQ(b->currentIndex(), -1);
    EXPECT_EQ(b->currentText(), "");
    EXPECT_EQ(b->valeur(), "");
    EXPECT_EQ(b->model()->columnCount(), 2);
    EXPECT_EQ(b->maxVisibleItems(), 8);
    EXPECT_EQ(b->itemText(0), "Famille 1");
    // The second model column holds the key of the same row.
    EXPECT_EQ(b->model()->index(0, 1).data().toString(), "F1");
    EXPECT_EQ(famille->texte("C_FAMIL"), "F11");  // third in key order, still current
}

TEST_F(BoiteRechercheTest, ChoisirAuClavierPlaceLaRequeteSurLaCleChoisie) {
    const auto b = boite();
    b->recharger();
    // The rows in key order: F1, F10, F11, F2, ... F7; F11 and F7 share the name "Boissons".
    QTest::keyClick(b.get(), Qt::Key_Down);
    QTest::keyClick(b.get(), Qt::Key_Down);
    QTest::keyClick(b.get(), Qt::Key_Down);
    EXPECT_EQ(b->valeur(), "F11");
    EXPECT_EQ(b->currentText(), "Boissons");
    EXPECT_EQ(famille->texte("C_FAMIL"), "F11");

    // setValeur selects by key. F7 shows the same text as F11, yet the query goes to F7.
    b->setValeur("F7");
    EXPECT_EQ(b->currentText(), "Boissons");
    EXPECT_EQ(famille->texte("C_FAMIL"), "F7");
}

TEST_F(BoiteRechercheTest, SuitLaRequeteFermeePuisRouverte) {
    const auto b = boite();
    // The value is set before the query closes, and it survives the closing.
    b->setValeur("F2");
    famille->close();
    b->recharger();
    // With the query closed, reloading empties the list but keeps the value "F2".
    EXPECT_EQ(b->count(), 0);
    EXPECT_EQ(b->currentText(), "");
    EXPECT_EQ(b->valeur(), "F2");

    soc.famille("F0", "Nouvelle");
    famille->open();
    QFocusEvent focus(QEvent::FocusIn);
    // A focus-in event reloads from the reopened query. The list gains F0, making 12 rows, and the
    // kept key F2 is shown again by its name.
    QApplication::sendEvent(b.get(), &focus);
    EXPECT_EQ(b->count(), 12);
    EXPECT_EQ(b->currentText(), "Famille 2");
}

TEST_F(BoiteRechercheTest, UneErreurDeLectureVaALaBoiteDErreur) {
    // The column ABSENT is not in famil, so reading fails on focus-in and the failure becomes one
    // error box.
    const auto b = std::make_unique<ui::BoiteRecherche>(*famille, "C_FAMIL", std::vector<std::string>{"ABSENT"},
                                                        essai.dialogues);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(b.get(), &focus);
    EXPECT_EQ(essai.vues().size(), 1u);
}

TEST(SpinEntier, SaisieEtReecritureEnQuittant) {
    const struct {
        const char* tape;
        const char* texte;
        int valeur;
    } cas[] = {
        {"", "0", 0},      {"-", "0", 0},          {"42", "42", 42},   {"-7", "-7", -7},
        {"007", "7", 7},   {"4a2b", "42", 42},     {"2147483647", "2147483647", 2147483647},
        {"-2147483648", "-2147483648", -2147483647 - 1},
    };
    // Each case starts from a fresh box at 1. The text is cleared, the keys are typed, and
    // focus-out rewrites the text. Empty or "-" give 0, "007" gives 7, and the letters in "4a2b"
    // are dropped, giving 42.
    for (const auto& c : cas) {
        ui::SpinEntier ben;
        EXPECT_EQ(ben.value(), 1);
        ben.selectAll();
        QTest::keyClick(&ben, Qt::Key_Delete);
        QTest::keyClicks(&ben, c.tape);
        QFocusEvent sortie(QEvent::FocusOut);
        QApplication::sendEvent(&ben, &sortie);
        EXPECT_EQ(ben.text(), c.texte) << c.tape;
        EXPECT_EQ(ben.value(), c.valeur) << c.tape;
    }
}

TEST(SpinEntier, FlechesALaSourisEtAuClavier) {
    QWidget fenetre;
    auto* ben = new ui::SpinEntier(&fenetre);
    ben->resize(120, 24);
    fenetre.show();
    // The arrow positions are asked from the current style, so the clicks land on the arrows
    // whatever the platform draws.
    QStyleOptionSpinBox option;
    option.initFrom(ben);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QPoint haut = ben->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, ben).center();
    const QPoint bas = ben->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, ben).center();
    // Two clicks up from 1 give 3, and four clicks down give -1. Then Up gives 0 and PageUp gives
    // 10.
    QTest::mouseClick(ben, Qt::LeftButton, {}, haut);
    QTest::mouseClick(ben, Qt::LeftButton, {}, haut);
    EXPECT_EQ(ben->text(), "3");
    for (int i = 0; i < 4; ++i) QTest::mouseClick(ben, Qt::LeftButton, {}, bas);
    EXPECT_EQ(ben->text(), "-1") << "no lower bound";
    QTest::keyClick(ben, Qt::Key_Up);
    QTest::keyClick(ben, Qt::Key_PageUp);  // ten steps
    EXPECT_EQ(ben->text(), "10");
}

TEST(BarreEtat, PanneauxDeLargeurFixeAssezLargesPeintsAussitot) {
    QWidget fenetre;
    // Two panels are requested, 300 and 50 pixels wide.
    auto* barre = new ui::BarreEtat({{"Message", 300}, {"Compteur", 50}}, &fenetre);
    barre->resize(465, 22);
    fenetre.show();
    // On an X server a window paints only once mapped and exposed, which a loaded machine may delay.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    EXPECT_EQ(barre->texte(0), "Message");
    EXPECT_EQ(barre->texte(1), "Compteur");

    // The panels' labels come in the order the panels were given.
    auto* message = barre->findChildren<QLabel*>().at(0);
    auto* compteur = barre->findChildren<QLabel*>().at(1);
    EXPECT_EQ(message->width(), 300);
    // 50 pixels do not hold "Compteur" at this type size: the panel is as wide as its text needs.
    EXPECT_GE(compteur->width(), 50);
    EXPECT_GE(compteur->contentsRect().width(), compteur->fontMetrics().horizontalAdvance("Compteur"));
    // Equal minimum and maximum widths keep the panel's width fixed once set.
    EXPECT_EQ(compteur->minimumWidth(), compteur->maximumWidth());
    // The filter only counts paint events. Returning false lets every event go on to the label.
    struct CompteurPeinture final : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } peintures;
    compteur->installEventFilter(&peintures);
    barre->setTexte(1, "1234");
    EXPECT_EQ(barre->texte(1), "1234");
    EXPECT_EQ(peintures.n, 1);  // painted before any return to the event loop

    // Too long for its panel, a text gives way in its middle, its end (the product) in sight, whole over it.
    const QString texteLong = QStringLiteral("M01, tour 12 : Recalcul du pmup pour le produit ATE011-GRAND-FORMAT");
    barre->setTexte(0, texteLong);
    EXPECT_EQ(barre->texte(0), texteLong);
    // The text shown fits in the panel while keeping both its start and its end.
    EXPECT_LE(message->fontMetrics().horizontalAdvance(message->text()), message->contentsRect().width());
    EXPECT_TRUE(message->text().startsWith("M01, tour 12 : ")) << message->text().toStdString();
    EXPECT_TRUE(message->text().endsWith("ATE011-GRAND-FORMAT")) << message->text().toStdString();
    // The tooltip carries the whole text, and the panel keeps its 300 pixels.
    EXPECT_EQ(message->toolTip(), texteLong);
    EXPECT_EQ(message->width(), 300);
}

// Work beside the window: what it tells reaches the window's thread in its order, a question waits there for
// its answer, the error it raised is handed to its end. While it runs the windows shown before it take no
// input, a window shown since does; a stop asked for is seen by the work.
TEST(FilDeTravail, NouvellesQuestionFinSaisieEtArret) {
    ui::FilDeTravail fil;
    QWidget avant;
    auto* bouton = new QPushButton(QStringLiteral("Avant"), &avant);
    avant.show();
    int clicsAvant = 0, clicsDepuis = 0;
    QObject::connect(bouton, &QPushButton::clicked, [&] { ++clicsAvant; });
    QStringList vus;
    std::thread::id filDuTravail;
    std::exception_ptr erreur;
    bool fini = false;
    // lancer takes the work and an end handler. The end handler gets the work's exception, or
    // none.
    fil.lancer(
        [&] {
            // The work records its thread so the test can show it ran off the window's thread.
            filDuTravail = std::this_thread::get_id();
            // annoncer hands a callable to the window's thread. The trace shows these callables
            // run there in the order sent.
            fil.annoncer([&] { vus << "1"; });
            // demander runs its callable on the window's thread and gives its return value, 42,
            // back to the work, which then announces it.
            const int reponse = fil.demander<int>([&] {
                vus << "?";
                QPushButton depuis(QStringLiteral("Depuis"));
                QObject::connect(&depuis, &QPushButton::clicked, [&] { ++clicsDepuis; });
                depuis.show();
                // While the work runs, the window shown before it ignores this click and the
                // button shown since accepts its click.
                QTest::mouseClick(bouton, Qt::LeftButton);
                QTest::mouseClick(&depuis, Qt::LeftButton);
                return 42;
            });
            fil.annoncer([&, reponse] { vus << QString::number(reponse); });
            // This exception reaches the end handler as an exception_ptr, and rethrowing it gives
            // the std::runtime_error.
            throw std::runtime_error("échec");
        },
        [&](std::exception_ptr e) {
            erreur = e;
            fini = true;
        });
    // The thread reports busy right after lancer and idle once the end handler has run.
    EXPECT_TRUE(fil.occupe());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fini; }));
    EXPECT_FALSE(fil.occupe());
    EXPECT_NE(filDuTravail, std::this_thread::get_id());
    EXPECT_EQ(vus, (QStringList{"1", "?", "42"}));
    EXPECT_EQ(clicsAvant, 0) << "the window shown before the work took no click";
    EXPECT_EQ(clicsDepuis, 1);
    ASSERT_TRUE(erreur);
    EXPECT_THROW(std::rethrow_exception(erreur), std::runtime_error);
    // After the end, the earlier window takes clicks again.
    QTest::mouseClick(bouton, Qt::LeftButton);
    EXPECT_EQ(clicsAvant, 1) << "the work over, the window takes clicks again";

    // A stop asked from the window ends work that checks for it.
    fini = false;
    fil.lancer(
        [&] {
            while (!fil.arretDemande()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&](std::exception_ptr) { fini = true; });
    fil.arreter();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fini; }));
    bool arretVu = true;
    fini = false;
    // arretVu starts true, so reading false shows the stop asked of the earlier work was cleared
    // before this one began.
    fil.lancer([&] { arretVu = fil.arretDemande(); }, [&](std::exception_ptr) { fini = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fini; }));
    EXPECT_FALSE(arretVu) << "the next work starts without it";
}

TEST(Placement, EcritEtRelitParUtilisateurSousLeNomDuProgramme) {
    QTemporaryDir dossier;
    // User settings are redirected to a temporary directory, so the test neither reads nor writes
    // the real ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dossier.path());
    QWidget fenetre;
    // No placement is stored yet, so lirePlacement reports false.
    EXPECT_FALSE(ui::lirePlacement(fenetre, "TFMajTarifs"));

    fenetre.setGeometry(120, 90, 465, 400);
    fenetre.show();
    ui::ecrirePlacement(fenetre, "TFMajTarifs");
    QWidget autre;
    ASSERT_TRUE(ui::lirePlacement(autre, "TFMajTarifs"));
    // Another window given the stored placement gets the same geometry.
    EXPECT_EQ(autre.geometry(), fenetre.geometry());

    // The settings file takes the program's name, here ui_test, and holds one group per window
    // name.
    QSettings fichier(dossier.path() + "/ui_test.conf", QSettings::IniFormat);
    EXPECT_EQ(fichier.childGroups(), QStringList{"TFMajTarifs"});
}

TEST(Apparence, BoutonRougeEtChampMasque) {
    QWidget fenetre;
    QPushButton* bouton = ui::boutonRouge("&Annuler", &fenetre);
    bouton->resize(110, 32);
    QLineEdit* champ = ui::champMasque(&fenetre);
    fenetre.show();
    const QImage image = bouton->grab().toImage();
    // Pixel (6, 6) lies inside the button and shows its red background, 187, 0, 0.
    EXPECT_EQ(image.pixelColor(6, 6), QColor(187, 0, 0));
    EXPECT_EQ(bouton->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(bouton->font().bold());

    QTest::keyClicks(champ, "Secret 1");
    EXPECT_EQ(champ->text(), "Secret 1");
    // The field keeps the typed text but shows one star for each of its eight characters.
    EXPECT_EQ(champ->displayText(), "********");
}

TEST(Apparence, PanneauDegradeDuGrisAuGrisClair) {
    ui::PanneauDegrade panneau(QColor(128, 128, 128), QColor(233, 233, 233));
    panneau.resize(640, 248);
    const QImage image = panneau.grab().toImage();
    // The gradient runs from top to bottom. Row 0 has the first colour and the last row, 247, has
    // the second.
    EXPECT_EQ(image.pixelColor(320, 0), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(320, 247), QColor(233, 233, 233));
}

}  // namespace
