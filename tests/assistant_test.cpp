// The recalculation wizard on offscreen Qt over a fresh company database: navigation, the summary, the
// product boxes as their list changes, activation after a reconnection, Appliquer end to end, placement.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QImage>
#include <QInputDialog>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "ApplicationEssai.h"
#include "Essai.h"
#include "Geste.h"
#include "FenetreApercu.h"
#include "FenetreHistorique.h"
#include "FenetreProgression.h"
#include "MajTarifs.h"
#include "Ouverture.h"
#include "Placement.h"
#include "RepondeurScripte.h"
#include "SaisieBloquee.h"
#include "USTOCK.h"
#include "base.h"

// Readable texts in failure messages.
void PrintTo(const QString& texte, std::ostream* sortie) { *sortie << '"' << texte.toStdString() << '"'; }

namespace {

enum Page { Intervalle = 0, Familles = 1, Produits = 2, Periode = 3, Resume = 4 };

// The label shows its whole text in the room its window gives it, on as many lines as it may take.
bool texteEntier(const QLabel& etiquette) {
    const QRect place = etiquette.contentsRect();
    const int lignes = etiquette.wordWrap() ? Qt::TextWordWrap : 0;
    return place.contains(
        etiquette.fontMetrics().boundingRect(place, Qt::AlignLeft | Qt::AlignTop | lignes, etiquette.text()));
}

class AssistantTest : public ::testing::Test {
protected:
    DossierEssai dossier{"assistant"};
    SocieteEssai soc{dossier / "soc1"};
    Tdatam datam{"", nullptr};
    std::unique_ptr<TForm1> form1;
    // The message boxes as "?" (confirmation), "x" (error) or "!" and their text, with each new text the
    // status bar's panels are painted with once spied on, in the order the user would see them.
    QStringList evenements;
    ui::RepondeurScripte repondeur;
    std::function<void(const QMessageBox&)> pendantUneBoite;
    ui::FilDeTravail fil;  // outlives the wizard
    ui::Dialogues dialogues{QStringLiteral("Pmupstock"), [this](QMessageBox& boite) {
                                const char* genre = boite.icon() == QMessageBox::Question  ? "? "
                                                    : boite.icon() == QMessageBox::Critical ? "x "
                                                                                             : "! ";
                                evenements << genre + boite.text();
                                if (pendantUneBoite) pendantUneBoite(boite);
                                return repondeur(boite);
                            }};
    std::unique_ptr<TFMajTarifs> f;

    void SetUp() override {
        soc.petitCommerce();
        form1 = std::make_unique<TForm1>(datam.dbsource);
        activer();
        nouvelAssistant();
    }

    // What the company window's Activer does before it shows the wizard: every list on the connection closed
    // by the reconnection, then the store and product lists opened.
    void unProduitFiniDeP1();

    void activer() {
        Requete societe(soc.connexion(), "select '" + (dossier / "soc1") + "' as CHEMIN from rdb$database");
        societe.open();
        ouvrirSociete(societe, "", *form1);
    }

    void nouvelAssistant() {
        f.reset();
        f = std::make_unique<TFMajTarifs>(datam, *form1, dialogues, fil);
        montrer();
    }

    void montrer() {
        f->show();
        activerFenetre();
    }

    // The wizard becomes the active window again, after another one was.
    void activerFenetre() {
        QWidget autre;
        autre.show();
        autre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&autre));
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }

    void cliquer(QAbstractButton* bouton) {
        geste::puisAttendre(fil, [bouton] { QTest::mouseClick(bouton, Qt::LeftButton); });
    }
    void choisirPortee(PorteeRecalcul portee) {
        QRadioButton* item = f->RIntervalle->findChildren<QRadioButton*>().at(portee);
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));  // on its round button
    }

    // The rows a box offers when the user opens it.
    static QStringList offerts(ui::BoiteRecherche* boite) {
        QFocusEvent entree(QEvent::FocusIn);
        QApplication::sendEvent(boite, &entree);
        QStringList lignes;
        for (int i = 0; i < boite->count(); ++i) lignes << boite->itemText(i);
        return lignes;
    }

    QStringList resume() const { return f->MResume->toPlainText().split('\n'); }

    // Records a panel of the status bar each time it is painted with a new text.
    void espionnerBarreDEtat() {
        QApplication::processEvents();
        const QList<QLabel*> panneaux = f->StatusBar2->findChildren<QLabel*>();
        for (int i = 0; i < panneaux.size(); ++i) {
            auto* espion = new Espion(panneaux[i], [this, i, p = panneaux[i], peint = panneaux[i]->text()]() mutable {
                if (p->text() != peint) evenements << QString("[%1] %2").arg(i).arg(peint = p->text());
            });
            panneaux[i]->installEventFilter(espion);
        }
    }

    class Espion final : public QObject {
    public:
        Espion(QObject* parent, std::function<void()> peint) : QObject(parent), peint_(std::move(peint)) {}
        bool eventFilter(QObject*, QEvent* evenement) override {
            if (evenement->type() == QEvent::Paint) peint_();
            return false;
        }

    private:
        std::function<void()> peint_;
    };
};

TEST_F(AssistantTest, ALaCreation) {
    f = std::make_unique<TFMajTarifs>(datam, *form1, dialogues, fil);
    EXPECT_EQ(f->size(), QSize(465, 372));
    EXPECT_EQ(f->Notebook->size(), QSize(465, 289));
    EXPECT_EQ(f->Notebook->currentIndex(), Intervalle);
    EXPECT_EQ(f->Portee, PorteeTous);
    EXPECT_TRUE(f->RIntervalle->findChildren<QRadioButton*>().at(0)->isChecked());
    EXPECT_FALSE(f->BApp->isEnabled());
    EXPECT_TRUE(f->LigneMagasin.isEmpty());
    EXPECT_TRUE(f->LignePortee.isEmpty());
    EXPECT_TRUE(f->LigneIntervalle.isEmpty());
    EXPECT_EQ(f->ben->text(), "1");
    EXPECT_EQ(f->MResume->toPlainText(), "MResume");
    for (QPushButton* b : {f->BPrec, f->BSuiv, f->BApp, f->BAnn}) EXPECT_EQ(b->size(), QSize(80, 24));
    EXPECT_EQ(f->StatusBar2->texte(0), "Message");
    EXPECT_EQ(f->StatusBar2->texte(1), "Compteur");
}

TEST_F(AssistantTest, Navigation) {
    const struct {
        PorteeRecalcul portee;
        int page;
        bool precedentActif, suivantActif;
        int apresSuivant, apresPrecedent;  // the page itself when the button does nothing
    } cas[] = {
        {PorteeTous, Intervalle, false, true, Resume, Intervalle},
        {PorteeFamilles, Intervalle, false, true, Familles, Intervalle},
        {PorteeProduits, Intervalle, false, true, Produits, Intervalle},
        {PorteeBonEntree, Intervalle, false, true, Periode, Intervalle},
        {PorteeFamilles, Familles, true, true, Resume, Intervalle},
        {PorteeProduits, Produits, true, true, Resume, Intervalle},
        {PorteeBonEntree, Periode, true, true, Resume, Intervalle},
        {PorteeTous, Resume, true, false, Resume, Intervalle},
        {PorteeFamilles, Resume, true, false, Resume, Familles},
        {PorteeProduits, Resume, true, false, Resume, Produits},
        {PorteeBonEntree, Resume, true, false, Resume, Intervalle},
    };
    const auto amener = [this](PorteeRecalcul portee, int page) {
        nouvelAssistant();
        choisirPortee(portee);
        while (f->Notebook->currentIndex() != page && f->BSuiv->isEnabled()) cliquer(f->BSuiv);
        ASSERT_EQ(f->Notebook->currentIndex(), page);
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << "portee " << c.portee << ", page " << c.page);
        amener(c.portee, c.page);
        EXPECT_EQ(f->Portee, c.portee);
        EXPECT_EQ(f->BPrec->isEnabled(), c.precedentActif);
        EXPECT_EQ(f->BSuiv->isEnabled(), c.suivantActif);
        EXPECT_EQ(f->BApp->isEnabled(), c.page == Resume);
        cliquer(f->BSuiv);
        EXPECT_EQ(f->Notebook->currentIndex(), c.apresSuivant);
        amener(c.portee, c.page);
        cliquer(f->BPrec);
        EXPECT_EQ(f->Notebook->currentIndex(), c.apresPrecedent);
        EXPECT_EQ(f->BApp->isEnabled(), c.apresPrecedent == Resume);
    }
}

TEST_F(AssistantTest, Resume) {
    const struct {
        const char* nom;
        std::function<void()> parcours;  // from the first page to the summary
        QStringList lignes;
    } cas[] = {
        {"TOUS sans page d'intervalle", [&] { cliquer(f->BSuiv); },
         {"Magasin Centre", "Produits concernés par la mise à jour : TOUS", ""}},
        {"les descriptions des familles",
         [&] {
             choisirPortee(PorteeFamilles);
             cliquer(f->BSuiv);
             geste::choisir(f->FamDeb, "Boissons");
             geste::choisir(f->FamFin, "Conserves");
             cliquer(f->BSuiv);
         },
         {"Magasin Centre", "Intervalle de Familles :", "De la Famille :Boissons A la Famille :Conserves"}},
        {"aucune famille choisie",
         [&] {
             choisirPortee(PorteeFamilles);
             cliquer(f->BSuiv);
             cliquer(f->BSuiv);
         },
         {"Magasin Centre", "Intervalle de Familles :", "De la Famille : A la Famille :"}},
        {"Familles vue, puis TOUS",
         [&] {
             choisirPortee(PorteeFamilles);
             cliquer(f->BSuiv);
             geste::choisir(f->FamDeb, "Alimentation");
             geste::choisir(f->FamFin, "Boissons");
             cliquer(f->BSuiv);
             cliquer(f->BPrec);
             cliquer(f->BPrec);
             choisirPortee(PorteeTous);
             cliquer(f->BSuiv);
         },
         {"Magasin Centre", "Produits concernés par la mise à jour : TOUS",
          "De la Famille :Alimentation A la Famille :Boissons"}},
        // Leaving by Précedent rebuilds nothing: the line is the one made on arrival.
        {"familles choisies puis quittées par Précedent",
         [&] {
             choisirPortee(PorteeFamilles);
             cliquer(f->BSuiv);
             geste::choisir(f->FamDeb, "Alimentation");
             cliquer(f->BPrec);
             choisirPortee(PorteeTous);
             cliquer(f->BSuiv);
         },
         {"Magasin Centre", "Produits concernés par la mise à jour : TOUS", "De la Famille : A la Famille :"}},
        {"le bon d'entrée",
         [&] {
             choisirPortee(PorteeBonEntree);
             cliquer(f->BSuiv);
             f->ben->selectAll();
             QTest::keyClicks(f->ben, "42");
             cliquer(f->BSuiv);
         },
         {"Magasin Centre", "Tout les produits du :", "Be N° :42"}},
        // Last: the store chosen stays the store list's current row, which the next wizard takes.
        {"produits dans un autre magasin",
         [&] {
             geste::choisir(f->mag, "Nord");
             choisirPortee(PorteeProduits);
             cliquer(f->BSuiv);
             geste::choisir(f->PrDeb, "P1");
             geste::choisir(f->PrFin, "P3");
             cliquer(f->BSuiv);
         },
         {"Magasin Nord", "Intervalle de Produits :", "Du Produit :P1 Au Produit :P3"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        nouvelAssistant();
        c.parcours();
        ASSERT_EQ(f->Notebook->currentIndex(), Resume);
        EXPECT_EQ(resume(), c.lignes);
    }
}

// The whole wizard with the keyboard alone: letters in the boxes, arrows on the scope, Tab, Enter for the
// default button, the accelerators, Escape for Annuler.
TEST_F(AssistantTest, AuClavierSeul) {
    QWidget* fenetre = f.get();
    // Once work the key started is over, its window gone, the keys go on to the wizard when it has them again
    // (on an X server a moment later).
    const auto taper = [this, fenetre](auto... touche) {
        if (geste::puisAttendre(fil, [&] { geste::taper(fenetre, touche...); })) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre));
        }
    };
    const auto focus = [] { return QApplication::focusWidget(); };
    QList<QRadioButton*> items = f->RIntervalle->findChildren<QRadioButton*>();

    ASSERT_EQ(focus(), f->mag);
    taper("n");
    EXPECT_EQ(f->mag->valeur(), "M2");
    taper(Qt::Key_Tab);
    EXPECT_EQ(focus(), items[PorteeTous]);
    taper(Qt::Key_Down);
    EXPECT_TRUE(items[PorteeFamilles]->isChecked());
    EXPECT_EQ(f->Portee, PorteeFamilles);
    taper(Qt::Key_Return);
    ASSERT_EQ(f->Notebook->currentIndex(), Familles);
    EXPECT_EQ(focus(), f->FamDeb);
    taper("b");
    taper(Qt::Key_Tab);
    EXPECT_EQ(focus(), f->FamFin);
    taper(Qt::Key_F4);
    taper("c");
    taper(Qt::Key_Return);  // in the opened list: chooses the row
    EXPECT_EQ(f->Notebook->currentIndex(), Familles);
    taper(Qt::Key_Return);  // then Suivant
    ASSERT_EQ(f->Notebook->currentIndex(), Resume);
    EXPECT_EQ(resume(), (QStringList{"Magasin Nord", "Intervalle de Familles :",
                                     "De la Famille :Boissons A la Famille :Conserves"}));
    EXPECT_TRUE(f->BApp->isDefault());

    repondeur.repondre(QMessageBox::No);
    taper(Qt::Key_Return);  // Appliquer, up to its confirmation
    EXPECT_EQ(evenements.value(0),
              "? Etes vous sûr de vouloir recalculer le pmup et la qte pour les produits choisi  Dans le magasin M2?");

    taper(Qt::Key_P, Qt::AltModifier);  // < &Précedent
    EXPECT_EQ(f->Notebook->currentIndex(), Familles);
    taper(Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(f->Notebook->currentIndex(), Intervalle);
    taper(Qt::Key_I, Qt::AltModifier);  // &Intervalle de Produits
    EXPECT_EQ(focus(), items[PorteeFamilles]);
    taper(Qt::Key_Down);
    taper(Qt::Key_Down);
    EXPECT_EQ(f->Portee, PorteeBonEntree);
    taper(Qt::Key_S, Qt::AltModifier);  // &Suivant
    ASSERT_EQ(f->Notebook->currentIndex(), Periode);
    EXPECT_EQ(focus(), f->ben);
    taper(Qt::Key_A, Qt::ControlModifier);
    taper("42");
    taper(Qt::Key_Up);
    taper(Qt::Key_Tab);  // leaving the box rewrites its text
    EXPECT_EQ(f->ben->text(), "43");
    taper(Qt::Key_N, Qt::AltModifier);  // &N° Bon d'entré: to its box
    EXPECT_EQ(focus(), f->ben);
    taper(Qt::Key_Return);
    ASSERT_EQ(f->Notebook->currentIndex(), Resume);
    EXPECT_EQ(resume(), (QStringList{"Magasin Nord", "Tout les produits du :", "Be N° :43"}));

    taper(Qt::Key_Escape);  // Annuler
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(form1->produit.active()) << "closed as Annuler closes it";
}

TEST_F(AssistantTest, FermerCacheEtRevientTelQuel) {
    choisirPortee(PorteeProduits);
    cliquer(f->BSuiv);
    geste::choisir(f->PrDeb, "P2");
    cliquer(f->BSuiv);
    const QStringList lignes = resume();
    cliquer(f->BAnn);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(form1->produit.active());
    // The list left for the company window to open: the managed products.
    QStringList produits;
    for (form1->produit.open(); !form1->produit.eof(); form1->produit.next())
        produits << QString::fromStdString(form1->produit.texte("C_PRODUIT"));
    form1->produit.close();
    EXPECT_EQ(produits, (QStringList{"P1", "P2", "P3"}));

    montrer();
    EXPECT_EQ(f->Notebook->currentIndex(), Resume);
    EXPECT_TRUE(f->BApp->isEnabled());
    EXPECT_EQ(resume(), lignes);
    EXPECT_EQ(f->PrDeb->currentText(), "P2");
    EXPECT_EQ(offerts(f->PrDeb), (QStringList{"P1", "P2", "P3"})) << "every managed product";
}

TEST_F(AssistantTest, LesBoitesDeProduitsApresUneExecution) {
    EXPECT_EQ(offerts(f->PrDeb), (QStringList{"N1", "P1", "P2", "P3"})) << "the list as the company window opened it";
    geste::choisir(f->mag, "Nord");
    cliquer(f->BSuiv);
    cliquer(f->BApp);
    ASSERT_EQ(evenements.value(0).left(2), "? ");
    EXPECT_EQ(offerts(f->PrDeb), QStringList{"P3"}) << "the managed products with a stock row in M2";
    EXPECT_EQ(offerts(f->PrFin), QStringList{"P3"});
}

TEST_F(AssistantTest, SansMagasinAppliquerSArreteAuControle) {
    soc.sql("delete from magasins");
    form1->Modele.close();
    form1->Modele.open();
    activerFenetre();
    EXPECT_EQ(f->mag->currentText(), "");
    EXPECT_TRUE(offerts(f->mag).isEmpty());

    choisirPortee(PorteeProduits);
    cliquer(f->BSuiv);
    geste::choisir(f->PrDeb, "P1");
    geste::choisir(f->PrFin, "P2");
    cliquer(f->BSuiv);
    cliquer(f->BApp);
    EXPECT_EQ(evenements, QStringList{"x Veuillez selectioner un magasin!!!!"});
    EXPECT_EQ(offerts(f->PrDeb), (QStringList{"P1", "P2"})) << "the products of the range";
    EXPECT_EQ(f->StatusBar2->texte(1), "Compteur");
    EXPECT_TRUE(f->BApp->isEnabled());
}

TEST_F(AssistantTest, ActiverDeNouveauPendantQuIlEstMontre) {
    EXPECT_EQ(offerts(f->FamDeb).size(), 3);
    geste::choisir(f->mag, "Nord");
    activerFenetre();
    EXPECT_EQ(f->mag->currentText(), "Nord") << "activation keeps the store chosen";

    activer();
    montrer();  // already shown: not shown anew
    EXPECT_FALSE(form1->famille.active());
    EXPECT_TRUE(offerts(f->FamDeb).isEmpty());
    EXPECT_EQ(f->mag->valeur(), "M1") << "the first store of the reopened list";
    EXPECT_EQ(f->mag->currentText(), "Centre");

    f->close();
    montrer();
    EXPECT_EQ(offerts(f->FamFin).size(), 3);
}

// P1 bought in M1, then two of it made into the finished product F: a run of P1 alone has a second pass for
// F. The wizard is on the summary of that run.
void AssistantTest::unProduitFiniDeP1() {
    soc.entete("NON", {});
    soc.produit("F", "Pain", "OUI", "A", 0);
    soc.stock("F", "M1", 0, 0);
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P1", 10, 1, 4);
    soc.bonProduction(2, "2026-01-02", "M1", "M1");
    soc.ligneProduction(2, 1, "F", 1, 1, 0);
    soc.composantProduction(2, 1, 1, "P1", 2, 0);
    nouvelAssistant();

    choisirPortee(PorteeProduits);
    cliquer(f->BSuiv);
    geste::choisir(f->PrDeb, "P1");
    geste::choisir(f->PrFin, "P1");
    cliquer(f->BSuiv);
}

TEST_F(AssistantTest, AppliquerDeBoutEnBout) {
    unProduitFiniDeP1();
    // The user presses Annuler while the run waits on its first notice: nothing is taken.
    pendantUneBoite = [this](const QMessageBox& boite) {
        if (boite.text() == "Mise à Jour des pmup effectuée !") cliquer(f->BAnn);
    };
    espionnerBarreDEtat();
    cliquer(f->BApp);

    const QStringList attendu = {
        "? Etes vous sûr de vouloir recalculer le pmup et la qte pour les produits choisi  Dans le magasin M1?",
        "[1] 1",
        "[0] Recalcul du pmup pour le produit P1",
        "[1] 0",
        "! Mise à Jour des pmup effectuée !",
        "! Quelque produits ont contribué à la production .Reclaculer le Pmup pour les produits finis",
        "[1] 1",
        "[0] Recalcul du pmup pour le produit F",
        "[1] 0",
        "! Mise à Jour des pmup Pour les produits finis  effectuée !",
    };
    // Then what the run did, and its report named last on a line of its own.
    ASSERT_EQ(evenements.size(), attendu.size() + 1);
    EXPECT_EQ(evenements.mid(0, attendu.size()), attendu);
    const QStringList fin = evenements.back().split('\n');
    EXPECT_EQ(fin.mid(0, 3), (QStringList{"! Produits recalculés : 2", "Produits modifiés : 2", "Lignes modifiées : 1"}))
        << evenements.back().toStdString();
    ASSERT_EQ(fin.value(fin.size() - 2), "Rapport du recalcul :") << evenements.back().toStdString();
    QFile fichier(fin.back());
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly)) << fin.back().toStdString();
    const QString csv = QString::fromUtf8(fichier.readAll());
    EXPECT_TRUE(csv.contains("\r\nM1;P1;") && csv.contains("\r\nM1;F;")) << csv.toStdString();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->BApp->isEnabled());
    EXPECT_EQ(f->StatusBar2->texte(0), "Recalcul du pmup pour le produit F");
    // P1: 10 at 2 then 10 at 4 → 3; two consumed → the finished line 6 → F's cost and purchase price 6.
    EXPECT_EQ(soc.reel("select puht from stock where c_produit='F'"), 6);
    EXPECT_EQ(soc.reel("select puht from produit where c_produit='F'"), 6);

    evenements.clear();
    pendantUneBoite = nullptr;
    repondeur.repondre(QMessageBox::No);
    cliquer(f->BApp);
    EXPECT_EQ(evenements.size(), 1) << "started again, answered Non";
}

// The first pass's notice left open a while: the progress window's time spent, shown again at the second pass,
// goes on from where the notice stopped it.
TEST_F(AssistantTest, UneBoiteLaisseeOuverteNeComptePasDansLeTempsEcoule) {
    unProduitFiniDeP1();
    QString temps;
    pendantUneBoite = [&](const QMessageBox& boite) {
        if (boite.text() == "Mise à Jour des pmup effectuée !") QTest::qWait(2500);  // read slowly
        if (boite.text().startsWith("Mise à Jour des pmup Pour les produits finis"))
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progression = dynamic_cast<TFProgression*>(w)) temps = progression->Temps->text();
    };
    cliquer(f->BApp);
    const QRegularExpressionMatch ecoule = QRegularExpression("^Écoulé : (\\d+) s ;").match(temps);
    ASSERT_TRUE(ecoule.hasMatch()) << temps.toStdString();
    EXPECT_LT(ecoule.captured(1).toInt(), 2) << temps.toStdString();
}

// A choice that holds no product still derives every product's prices again, and the end says so. After the
// end's box no button takes Enter: two stray presses start no second run. Shown again, the wizard's status bar
// holds no run's texts.
TEST_F(AssistantTest, ApresUnRecalculSansProduit) {
    soc.entete("OUI", {});
    soc.marges("P1", 10, 0, 0, 0, 0, 0);
    soc.sql("update produit set puht = 100, p_distht = 0 where c_produit = 'P1'");
    nouvelAssistant();
    choisirPortee(PorteeBonEntree);
    cliquer(f->BSuiv);
    f->ben->selectAll();
    QTest::keyClicks(f->ben, "999");
    cliquer(f->BSuiv);
    cliquer(f->BApp);
    const QStringList fin = evenements.back().split('\n');
    EXPECT_TRUE(fin.contains("Produits modifiés : 0")) << evenements.back().toStdString();
    EXPECT_TRUE(fin.contains("Prix de vente de tous les produits dérivés de nouveau de leur prix d'achat et de leurs "
                             "marges."))
        << evenements.back().toStdString();
    EXPECT_EQ(soc.reel("select p_distht from produit where c_produit='P1'"), 110);

    const qsizetype boites = evenements.size();
    EXPECT_FALSE(f->BApp->isDefault());
    EXPECT_NE(QApplication::focusWidget(), f->BApp);
    for (int fois = 0; fois < 2; ++fois) geste::puisAttendre(fil, [this] { geste::taper(f.get(), Qt::Key_Return); });
    EXPECT_EQ(evenements.size(), boites) << "no second run";
    EXPECT_EQ(f->Notebook->currentIndex(), Resume);

    f->close();
    montrer();
    EXPECT_EQ(f->StatusBar2->texte(0), "Message");
    EXPECT_EQ(f->StatusBar2->texte(1), "Compteur");
}

TEST_F(AssistantTest, PlacementEcritEnFermantEtEnDetruisantReluAChaqueAffichage) {
    // Centred as a whole, title bar and borders included.
    const auto centree = [this] {
        return (f->frameGeometry().center() - f->screen()->availableGeometry().center()).manhattanLength() <=
               f->frameGeometry().width() - f->width();
    };
    EXPECT_TRUE(centree()) << "the first show";

    f->move(40, 50);
    const QRect fermee = f->geometry();
    f->close();
    QWidget lu;
    ASSERT_TRUE(ui::lirePlacement(lu, "TFMajTarifs"));
    EXPECT_EQ(lu.geometry(), fermee);

    lu.move(70, 80);
    ui::ecrirePlacement(lu, "TFMajTarifs");
    montrer();
    EXPECT_EQ(f->geometry(), lu.geometry()) << "read back before it shows";

    f->move(90, 100);
    const QRect detruite = f->geometry();
    f.reset();
    ASSERT_TRUE(ui::lirePlacement(lu, "TFMajTarifs"));
    EXPECT_EQ(lu.geometry(), detruite);

    nouvelAssistant();
    EXPECT_TRUE(centree()) << "the first show of the next run, whatever was stored";
}

TEST_F(AssistantTest, EntetesEnGrasMarronSurChaquePage) {
    for (int page = Intervalle; page <= Resume; ++page) {
        SCOPED_TRACE(page);
        auto* entete = f->Notebook->widget(page)->findChild<QLabel*>();
        ASSERT_NE(entete, nullptr);
        EXPECT_TRUE(entete->font().bold());
        const QImage image = entete->grab().toImage();
        bool marron = false;
        for (int y = 0; y < image.height() && !marron; ++y)
            for (int x = 0; x < image.width() && !marron; ++x) marron = image.pixelColor(x, y) == QColor(128, 0, 0);
        EXPECT_TRUE(marron);
    }
    EXPECT_EQ(f->MResume->palette().color(QPalette::Text), QColor(128, 0, 0));
}

TEST_F(AssistantTest, ApercuPuisHistoriqueSansRienEcrireEtTousLesMagasins) {
    soc.sql("update stock set puht = pmup");
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P1", 10, 1, 4);
    nouvelAssistant();
    cliquer(f->BSuiv);
    ASSERT_EQ(f->Notebook->currentIndex(), Resume);
    EXPECT_TRUE(f->BApercu->isEnabled());
    const std::string avant = soc.vidage(true);

    // Aperçu: the table of the changes, largest first; a double click on P1's row shows its history.
    QStringList produits, mouvements;
    geste::quandApparait<TFApercu>([&](TFApercu* apercu) {
        for (int r = 0; r < apercu->Tableau->model()->rowCount(); ++r)
            produits << apercu->Tableau->model()->index(r, 1).data().toString();
        geste::quandApparait<TFHistorique>([&](TFHistorique* historique) {
            for (int r = 0; r < historique->Mouvements->rowCount(); ++r)
                mouvements << historique->Mouvements->item(r, 2)->text() + " " + historique->Mouvements->item(r, 9)->text();
            cliquer(historique->Fermer);
        });
        const QRect ligne = apercu->Tableau->visualRect(apercu->Tableau->model()->index(0, 1));
        QTest::mouseClick(apercu->Tableau->viewport(), Qt::LeftButton, {}, ligne.center());
        QTest::mouseDClick(apercu->Tableau->viewport(), Qt::LeftButton, {}, ligne.center());
        // The history is read beside the window: its window comes, and goes with Fermer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mouvements.isEmpty() && !ui::SaisieBloquee::enCours(); }));
        cliquer(apercu->Fermer);
    });
    cliquer(f->BApercu);
    EXPECT_EQ(produits.value(0), "P1");
    EXPECT_EQ(mouvements, QStringList{"Bon d'entrée 3,0000"});
    EXPECT_EQ(soc.vidage(true), avant) << "a preview writes nothing";
    EXPECT_TRUE(evenements.isEmpty()) << "no question, no notice";

    // Historique…: a product chosen by its first letters in the list the button offers.
    QString titre;
    geste::quandApparait<QInputDialog>([&](QInputDialog* choix) {
        // Typed once the list has the keyboard, and Enter once it shows the product typed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(choix));
        geste::taper(choix, QStringLiteral("P2"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return choix->textValue().startsWith("P2"); }));
        geste::quandApparait<TFHistorique>([&](TFHistorique* historique) {
            titre = historique->windowTitle();
            cliquer(historique->Fermer);
        });
        geste::taper(choix, Qt::Key_Return);
    });
    cliquer(f->BHist);
    EXPECT_EQ(titre, "Historique du coût : P2, magasin M1");

    // Every store: the store box then says it gives the prices; no preview, and the summary says why; the
    // run over both stores ends with its report, and the store chosen stays chosen.
    cliquer(f->BPrec);
    geste::choisir(f->mag, "Nord");
    EXPECT_FALSE(f->LMagasinPrix->isVisible());
    QTest::mouseClick(f->CTousMagasins, Qt::LeftButton, {}, QPoint(6, f->CTousMagasins->height() / 2));
    EXPECT_TRUE(f->LMagasinPrix->isVisible());
    geste::choisir(f->mag, "Centre");
    cliquer(f->BSuiv);
    EXPECT_FALSE(f->BApercu->isEnabled());
    EXPECT_TRUE(f->LApercu->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteEntier(*f->LApercu); }, 1000))
        << "beside the buttons: " << f->LApercu->text().toStdString();
    EXPECT_EQ(resume().value(3), "Tous les magasins, dans l'ordre des transferts ; prix depuis le magasin M1");
    cliquer(f->BApp);
    ASSERT_FALSE(evenements.isEmpty());
    EXPECT_EQ(evenements.value(0),
              "? Etes vous sûr de vouloir recalculer le pmup et la qte pour les produits choisi  Dans tous les magasins?");
    // The end says the order of the stores, the rounds and the price store, what the run did, then names
    // the report.
    const QStringList fin = evenements.back().split('\n');
    EXPECT_EQ(fin.value(0), "! Ordre des magasins : M1 → M2") << evenements.back().toStdString();
    EXPECT_EQ(fin.value(3), "2 recalculs de magasin. Prix des produits depuis le magasin M1.");
    EXPECT_FALSE(fin.filter(QRegularExpression("^Produits recalculés : \\d+$")).isEmpty())
        << evenements.back().toStdString();
    EXPECT_EQ(fin.value(fin.size() - 2), "Rapport du recalcul :");
    EXPECT_TRUE(fin.back().contains("-tous-")) << evenements.back().toStdString();
    EXPECT_EQ(soc.reel("select puht from stock where c_produit='P1' and codemagasin='M1'"), 3);
    activerFenetre();
    EXPECT_EQ(f->mag->valeur(), "M1") << "the run walked the stores; the choice stays";
    EXPECT_EQ(form1->Modele.texte("CODEMAGASIN"), "M1");
}

// The progress window ends each pass on its last product, n of n, not one past it; its button asks the stop
// once.
TEST(Progression, ChaquePasseFinitSurSonDernierProduit) {
    int arrets = 0;
    TFProgression progression(QStringLiteral("Recalcul…"), [&] { ++arrets; }, nullptr);
    EXPECT_TRUE(progression.isVisible()) << "shown at once";
    progression.passeCommence(1, 9);
    for (int i = 1; i <= 9; ++i) {
        progression.produitCommence("P" + std::to_string(i));
        progression.produitsRestants(9 - i);
    }
    EXPECT_EQ(progression.Produit->text(), "Produit P9 : 9 sur 9");
    EXPECT_EQ(progression.Barre->value(), progression.Barre->maximum());
    QTest::mouseClick(progression.Arreter, Qt::LeftButton);
    progression.close();
    EXPECT_EQ(arrets, 1);
    EXPECT_EQ(progression.Arreter->text(), "Arrêt demandé…");
}

// Two stores, the first feeding the second, whose product prices differ by the store they come from, and
// a third store, last in the store list, with nothing in it.
void garnirTroisMagasins(SocieteEssai& soc) {
    soc.magasin("M3", "Sud");
    soc.entete("NON", {});
    soc.marges("P1", 10, 0, 0, 0, 0, 0);
    soc.stock("P1", "M2", 6, 1);
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P1", 10, 1, 4);
    soc.bonTransfert(2, "2026-01-02", "M1", "M2");
    soc.ligneTransfert(2, "P1", 5, 0, 20);
    soc.bonEntree(3, "2026-01-03", "M2");
    soc.ligneEntree(3, 1, "P3", 1, 1, 9);
}

TEST_F(AssistantTest, TousLesMagasinsCommeLaLigneDeCommandeEtLeMagasinChoisiReste) {
    // The same company twice, one run from the window, one from the command line, both given M2 for the
    // prices: a store neither first by code nor last in the list.
    SocieteEssai copie(dossier / "soc2");
    copie.petitCommerce();
    for (SocieteEssai* societe : {&soc, &copie}) garnirTroisMagasins(*societe);
    activer();
    nouvelAssistant();
    geste::choisir(f->mag, QStringLiteral("Nord"));
    QTest::mouseClick(f->CTousMagasins, Qt::LeftButton, {}, QPoint(6, f->CTousMagasins->height() / 2));
    cliquer(f->BSuiv);
    EXPECT_EQ(resume().value(3), "Tous les magasins, dans l'ordre des transferts ; prix depuis le magasin M2");
    cliquer(f->BApp);
    ASSERT_FALSE(evenements.isEmpty());
    EXPECT_TRUE(evenements.back().contains("Prix des produits depuis le magasin M2.\n")) << evenements.back().toStdString();

    const std::string liste = std::string(std::getenv("PMUP_FBROOT")) + "/data/societes.fdb";
    std::filesystem::remove(liste);
    {
        ListeSocietesEssai societes(liste);
        societes.societe("COPIE", "Copie", dossier / "soc2");
    }
    const int statut =
        std::system((std::string(PMUPSTOCK_LOT) + " --societe COPIE --tous-magasins --prix-depuis M2 --oui >/dev/null").c_str());
    std::filesystem::remove(liste);
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(soc.vidage(), copie.vidage());
    EXPECT_EQ(soc.reel("select puht from produit where c_produit='P1'"),
              soc.reel("select puht from stock where c_produit='P1' and codemagasin='M2'"));

    // The run leaves the user's store where it was, for the next run.
    activerFenetre();
    EXPECT_EQ(f->mag->valeur(), "M2");
    EXPECT_EQ(f->mag->currentText(), "Nord");
    // Its last product whole in the status bar's panel, the stores and rounds told by the progress window.
    EXPECT_TRUE(f->StatusBar2->texte(0).startsWith(kPrefixeRecalcul)) << f->StatusBar2->texte(0).toStdString();
    EXPECT_EQ(f->StatusBar2->findChildren<QLabel*>().value(0)->text(), f->StatusBar2->texte(0));
}

// The history's chart tells the movement under the pointer as it comes, and goes on telling it while the pointer
// rests there: the rest asks the chart for the notes of its own items, which have none.
TEST_F(AssistantTest, LaCourbeDeLHistoireDitSonPointTantQueLePointeurYReste) {
    soc.bonEntree(1, "2026-01-01", "M1");
    soc.ligneEntree(1, 1, "P1", 10, 1, 4);
    TFHistorique historique(chargerHistorique(*form1, "P1", "M1"));
    historique.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&historique));
    QChart& graphique = *historique.Courbe->chart();
    QWidget* vue = historique.Courbe->viewport();
    const QPoint point = historique.Courbe->mapFromScene(
        graphique.mapToScene(graphique.mapToPosition(historique.PointsPmup->at(0), historique.PointsPmup)));
    // Moved there (the offscreen platform moves no pointer: the move it would make, sent).
    QTest::mouseMove(vue, point);
    QMouseEvent venue(QEvent::MouseMove, QPointF(point), vue->mapToGlobal(QPointF(point)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vue, &venue);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    const QString note = QToolTip::text();
    EXPECT_TRUE(note.contains("Mouvement : Bon d'entrée")) << note.toStdString();

    // What the application sends the widget under a pointer that rests; a note taken away goes within Qt's
    // fading time (300 ms).
    QHelpEvent repos(QEvent::ToolTip, point, vue->mapToGlobal(point));
    QApplication::sendEvent(vue, &repos);
    EXPECT_FALSE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 1000));
    EXPECT_EQ(QToolTip::text(), note);
}

}  // namespace
