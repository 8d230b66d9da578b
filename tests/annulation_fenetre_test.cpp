// Taking a run back from the window as a person does it, on the demo's LEMOINE after a real run of its store M01
// from the wizard: the wizard's button opens the list of runs, a click chooses one, Aperçu says what would come
// back, a stray Enter on the question takes nothing back, Oui takes back every value to the last bit and the box
// tells it; a product edited since is left and named; a file damaged since the list, or a company now in
// another database, is refused with nothing written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "ApplicationEssai.h"
#include "BaseSqlite.h"
#include "Demo.h"
#include "Essai.h"
#include "FenetreAnnulation.h"
#include "FenetreProgression.h"
#include "FilDeTravail.h"
#include "Geste.h"
#include "ListeDeTest.h"
#include "MajTarifs.h"
#include "Ouverture.h"
#include "USTOCK.h"
#include "base.h"

// Readable texts in failure messages.
void PrintTo(const QString& texte, std::ostream* sortie) { *sortie << '"' << texte.toStdString() << '"'; }

namespace {

namespace fs = std::filesystem;

QString texte(const std::string& s) { return QString::fromStdString(s); }

// What a person does with a box once it shows.
using GesteBoite = std::function<void(QMessageBox&)>;
GesteBoite clic(QMessageBox::StandardButton bouton) {
    return [bouton](QMessageBox& boite) { QTest::mouseClick(boite.button(bouton), Qt::LeftButton); };
}
void entree(QMessageBox& boite) { geste::taper(&boite, Qt::Key_Return); }

class AnnulationFenetreTest : public ::testing::Test {
protected:
    // The demo, made once for the test program and copied by each test.
    static inline std::unique_ptr<DossierEssai> demo;
    static void SetUpTestSuite() {
        demo = std::make_unique<DossierEssai>("annulation-fenetre-demo");
        creerDemo(demo->chemin(), kGraineDemo);
    }
    static void TearDownTestSuite() { demo.reset(); }

    DossierEssai dossier{"annulation-fenetre"};
    fs::path rapports = dossier.chemin() / "donnees" / "pmupstock" / "rapports";
    // Each box as the person saw it ("? " a question, "x " an error, "! " a notice, then its text), and what they
    // do with the next ones: the gestures given, then Enter.
    QStringList boites;
    std::deque<GesteBoite> gestes;
    ui::FilDeTravail fil;  // outlives the windows
    ui::Dialogues dialogues{QStringLiteral("Pmupstock"), [this](QMessageBox& boite) {
                                boites << (boite.icon() == QMessageBox::Question   ? "? "
                                           : boite.icon() == QMessageBox::Critical ? "x "
                                                                                    : "! ") +
                                              boite.text();
                                GesteBoite geste = entree;
                                if (!gestes.empty()) {
                                    geste = std::move(gestes.front());
                                    gestes.pop_front();
                                }
                                geste::quandApparait<QMessageBox>([geste](QMessageBox* b) { geste(*b); });
                                return static_cast<QMessageBox::StandardButton>(boite.exec());
                            }};
    std::unique_ptr<Tdatam> datam;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TFMajTarifs> f;

    // LEMOINE on a copy of its own, opened as Activer opens it, the wizard shown; the reports in a folder of
    // the test's own.
    void SetUp() override {
        setenv("XDG_DATA_HOME", (dossier.chemin() / "donnees").c_str(), 1);
        fs::copy_file(SocieteEssai::fichier(*demo / "lemoine"), SocieteEssai::fichier(dossier / "lemoine"));
        ouvrir("lemoine");
    }
    void TearDown() override {
        f.reset();
        form1.reset();
        datam.reset();
        fs::remove(fichierListeSocietes());
    }

    // The company list naming LEMOINE in that folder, the company opened, a new wizard over it.
    void ouvrir(const std::string& dossierSociete) {
        f.reset();
        form1.reset();
        datam.reset();
        fs::remove(fichierListeSocietes());
        ListeSocietesEssai(fichierListeSocietes())
            .societe("LEMOINE", "Comptoir Lemoine et Fils", dossier / dossierSociete);
        datam = std::make_unique<Tdatam>("", nullptr);
        ASSERT_TRUE(datam->socsource.locate("SOCIETE", "LEMOINE"));
        form1 = std::make_unique<TForm1>(datam->dbsource);
        ouvrirSociete(datam->socsource, "", *form1);
        f = std::make_unique<TFMajTarifs>(*datam, *form1, dialogues, fil);
        f->show();
        // Active before the store is chosen: its activation sets the store box from the store list.
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }

    std::string vidage(const std::string& dossierSociete = "lemoine") {
        AccesEssai lemoine(SocieteEssai::fichier(dossier / dossierSociete));
        return lemoine.vidageExact();
    }

    void cliquer(QAbstractButton* bouton) {
        geste::puisAttendre(fil, [bouton] { QTest::mouseClick(bouton, Qt::LeftButton); });
    }

    // The store M01 recalculated from the wizard, its question and notices answered as they come.
    void recalculer() {
        geste::choisir(f->mag, QStringLiteral("Bordeaux Chartrons"));
        cliquer(f->BSuiv);
        cliquer(f->BApp);
        ASSERT_TRUE(boites.value(0).startsWith("? ")) << boites.join('\n').toStdString();
        ASSERT_TRUE(boites.back().contains("Rapport du recalcul :")) << boites.join('\n').toStdString();
        boites.clear();
    }

    // The window as the wizard's button opens it, once its list is read; geste runs while it is shown.
    void ouvrirFenetre(const std::function<void(TFAnnulation&)>& geste) {
        bool vue = false;
        geste::quandApparait<TFAnnulation>([&](TFAnnulation* fenetre) {
            vue = true;
            ASSERT_TRUE(QTest::qWaitFor([&] { return !fil.occupe(); }, geste::kPatience));
            geste(*fenetre);
            fenetre->grab().save(texte(dossier / "annulation.png"));
            QTest::mouseClick(fenetre->Fermer, Qt::LeftButton);
        });
        QTest::mouseClick(f->BAnnulerRecalcul, Qt::LeftButton);
        EXPECT_TRUE(vue) << "the button opened no window";
    }

    // Clicks the run's row in the list.
    static void choisir(TFAnnulation& fenetre, int ligne) {
        QTreeWidgetItem* item = fenetre.Liste->topLevelItem(ligne);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(fenetre.Liste->viewport(), Qt::LeftButton, {},
                          fenetre.Liste->visualItemRect(item).center());
    }

    static QString cellule(const TFAnnulation& fenetre, int ligne, const char* titre) {
        const QTreeWidgetItem* entetes = fenetre.Liste->headerItem();
        for (int c = 0; c < entetes->columnCount(); ++c)
            if (entetes->text(c) == QString::fromUtf8(titre)) return fenetre.Liste->topLevelItem(ligne)->text(c);
        ADD_FAILURE() << "no column " << titre;
        return {};
    }
};

TEST_F(AnnulationFenetreTest, LaListeLAperçuPuisOuiRemettentChaqueValeurDAvantLeRecalcul) {
    const std::string avant = vidage();
    recalculer();
    const std::string apres = vidage();
    ASSERT_NE(apres, avant) << "the run changed something";
    ASSERT_TRUE(f->BAnnulerRecalcul->isVisible()) << "beside the summary's other buttons";

    ouvrirFenetre([&](TFAnnulation& fenetre) {
        ASSERT_EQ(fenetre.recalculs().size(), 1u);
        const RecalculConnu run = fenetre.recalculs().front();  // the list is read again after the undo
        ASSERT_EQ(fenetre.Liste->topLevelItemCount(), 1);
        EXPECT_EQ(cellule(fenetre, 0, "Société"), "LEMOINE");
        EXPECT_EQ(cellule(fenetre, 0, "Magasin"), "M01");
        EXPECT_EQ(cellule(fenetre, 0, "Portée"), "tous les produits");
        EXPECT_EQ(cellule(fenetre, 0, "Produits changés"), QString::number(run.produits));
        EXPECT_GT(run.produits, 100);
        EXPECT_EQ(cellule(fenetre, 0, "État"), "");
        EXPECT_EQ(cellule(fenetre, 0, "Date"),
                  QDateTime::fromString(texte(run.entete.debut), "yyyy-MM-dd HH:mm:ss").toString("dd/MM/yyyy HH:mm"));
        EXPECT_TRUE(fenetre.Liste->topLevelItem(0)->isSelected()) << "the company's latest run, chosen at first";
        EXPECT_TRUE(fenetre.BApercu->isEnabled());

        // Chosen, then previewed: what would come back, nothing written; only then can it be taken back.
        choisir(fenetre, 0);
        EXPECT_FALSE(fenetre.BAnnuler->isEnabled());
        cliquer(fenetre.BApercu);
        const QString apercu = fenetre.Detail->toPlainText();
        EXPECT_TRUE(apercu.startsWith("Aperçu de l'annulation du recalcul du ")) << apercu.toStdString();
        EXPECT_TRUE(apercu.contains(QString::number(run.produits) + " produits seraient rétablis, 0 laissés"))
            << apercu.toStdString();
        EXPECT_TRUE(apercu.contains("\nProduits à rétablir : ")) << apercu.toStdString();
        EXPECT_TRUE(fenetre.BAnnuler->isEnabled());
        EXPECT_EQ(vidage(), apres) << "a preview writes nothing";
        EXPECT_TRUE(boites.isEmpty()) << boites.join('\n').toStdString();

        // A stray Enter on the question answers Non: nothing comes back, the preview stays.
        bool arretPropose = false;
        gestes.push_back([&](QMessageBox& question) {
            // The undo's progress window stands under its question, its button the run's.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = dynamic_cast<TFProgression*>(w); p && p->isVisible())
                    arretPropose = p->Arreter->text() == "&Arrêter" && p->Arreter->isEnabled();
            entree(question);
        });
        cliquer(fenetre.BAnnuler);
        EXPECT_TRUE(arretPropose);
        ASSERT_EQ(boites.size(), 1) << boites.join('\n').toStdString();
        EXPECT_EQ(boites[0], "? Annuler le recalcul du " +
                                 QDateTime::fromString(texte(run.entete.debut), "yyyy-MM-dd HH:mm:ss")
                                     .toString("dd/MM/yyyy à HH:mm") +
                                 " (société LEMOINE, magasin M01, tous les produits) : rétablir " +
                                 QString::number(run.produits) + " produits ?");
        EXPECT_EQ(vidage(), apres);
        EXPECT_EQ(fenetre.Detail->toPlainText(), apercu);
        EXPECT_TRUE(fenetre.BAnnuler->isEnabled());

        // Oui: every value back; the box tells it as a run's end, the list says it is taken back.
        boites.clear();
        gestes.push_back(clic(QMessageBox::Yes));
        cliquer(fenetre.BAnnuler);
        ASSERT_EQ(boites.size(), 2) << boites.join('\n').toStdString();
        EXPECT_TRUE(boites[1].startsWith("! Annulation du recalcul du ")) << boites[1].toStdString();
        EXPECT_TRUE(boites[1].contains("\n" + QString::number(run.produits) +
                                       " produits rétablis, 0 laissés (changés depuis le recalcul).\n\n"
                                       "Rapport du recalcul, qui le dit annulé :\n" +
                                       texte(run.entete.rapport)))
            << boites[1].toStdString();
        EXPECT_EQ(vidage(), avant);
        EXPECT_TRUE(fenetre.Detail->toPlainText().contains("\nProduits rétablis : "));
        EXPECT_FALSE(fenetre.BAnnuler->isEnabled());
        EXPECT_EQ(cellule(fenetre, 0, "État"), "déjà annulé");
        std::ifstream rapport(run.entete.rapport);
        const std::string lignes((std::istreambuf_iterator<char>(rapport)), std::istreambuf_iterator<char>());
        EXPECT_NE(lignes.find("Recalcul annulé le "), std::string::npos);

        // Once more: nothing left to take back.
        boites.clear();
        cliquer(fenetre.BApercu);
        EXPECT_TRUE(fenetre.Detail->toPlainText().contains("Ce recalcul est déjà annulé : rien n'est à rétablir"))
            << fenetre.Detail->toPlainText().toStdString();
        EXPECT_FALSE(fenetre.BAnnuler->isEnabled());
        EXPECT_TRUE(boites.isEmpty()) << boites.join('\n').toStdString();
    });
    EXPECT_EQ(vidage(), avant);
}

// A line edited after the run: its product is left whole and named, every other one comes back; another
// company's run is listed after the company's own and cannot be chosen.
TEST_F(AnnulationFenetreTest, UnProduitChangeDepuisEstLaisseEtNommeEtLaSocieteOuverteVientDAbord) {
    const auto stock = [&](const char* produit) {
        AccesEssai lemoine(SocieteEssai::fichier(dossier / "lemoine"));
        return lemoine.reel(std::string("select puht from stock where codemagasin = 'M01' and c_produit = '") +
                            produit + "'");
    };
    const double autreAvant = stock("BOI042");
    recalculer();
    const double laisseApres = stock("ATE011");
    std::string ligne;
    {
        AccesEssai lemoine(SocieteEssai::fichier(dossier / "lemoine"));
        const std::string cle = lemoine.texte(
            "select first 1 cast(d.numbon as varchar(10)) || ',' || cast(d.ordre as varchar(10)) from d_livr d "
            "join bon_livr b on b.numbon = d.numbon where d.c_produit = 'ATE011' and b.codemagasin = 'M01' "
            "order by d.numbon, d.ordre");
        ligne = "NUMBON " + cle.substr(0, cle.find(',')) + ", ORDRE " + cle.substr(cle.find(',') + 1);
        lemoine.sql("update d_livr set pmup = 123.5 where numbon = " + cle.substr(0, cle.find(',')) +
                    " and ordre = " + cle.substr(cle.find(',') + 1));
    }
    // Another company's run, later than this one.
    const fs::path autre = rapports / "DURAND-M01-20991231-235959.annulation";
    for (const auto& entree : fs::directory_iterator(rapports))
        if (entree.path().extension() == ".annulation") fs::copy_file(entree.path(), autre);
    {
        BaseSqlite base(autre, BaseSqlite::Ouverture::Ecrire);
        base.executer("UPDATE pmupstock_annulation SET societe = 'DURAND', debut = '2099-12-31 23:59:59'");
    }

    ouvrirFenetre([&](TFAnnulation& fenetre) {
        ASSERT_EQ(fenetre.Liste->topLevelItemCount(), 2);
        EXPECT_EQ(cellule(fenetre, 0, "Société"), "LEMOINE");
        EXPECT_EQ(cellule(fenetre, 1, "Société"), "DURAND");
        choisir(fenetre, 1);
        EXPECT_EQ(fenetre.Liste->selectedItems(), QList{fenetre.Liste->topLevelItem(0)})
            << "another company's run is not chosen here";
        cliquer(fenetre.BApercu);
        const std::string nomme = "ATE011 à laisser tel quel : D_LIVR (" + ligne + ") : PMUP vaut 123,5000";
        EXPECT_NE(fenetre.Detail->toPlainText().toStdString().find(nomme), std::string::npos)
            << fenetre.Detail->toPlainText().toStdString();
        EXPECT_TRUE(fenetre.Detail->toPlainText().contains(" produits seraient rétablis, 1 laissés"));

        gestes.push_back(clic(QMessageBox::Yes));
        cliquer(fenetre.BAnnuler);
        ASSERT_EQ(boites.size(), 2) << boites.join('\n').toStdString();
        EXPECT_TRUE(boites[0].endsWith(" produits, en laisser 1 changés depuis ?")) << boites[0].toStdString();
        EXPECT_TRUE(boites[1].contains("Produit ATE011 laissé tel quel : D_LIVR (" + texte(ligne) + ")"))
            << boites[1].toStdString();
        EXPECT_TRUE(boites[1].contains(" produits rétablis, 1 laissés (changés depuis le recalcul)."));
    });
    EXPECT_EQ(stock("ATE011"), laisseApres) << "the product left keeps every value of the run";
    EXPECT_EQ(stock("BOI042"), autreAvant) << "another product is back";
}

// Refused with a French message, nothing written: a file damaged after the list was read, and the company
// opened on another database than the one the run wrote to.
TEST_F(AnnulationFenetreTest, UnFichierEndommageOuUneAutreBaseSontRefuses) {
    recalculer();
    const auto annulation = [&] {
        for (const auto& entree : fs::directory_iterator(rapports))
            if (entree.path().extension() == ".annulation") return entree.path();
        return fs::path();
    };
    const fs::path bon = annulation();
    const fs::path garde = dossier.chemin() / "garde.annulation";
    fs::copy_file(bon, garde);
    const std::string apres = vidage();

    ouvrirFenetre([&](TFAnnulation& fenetre) {
        choisir(fenetre, 0);
        std::fstream fichier(bon, std::ios::in | std::ios::out | std::ios::binary);
        fichier.seekp(static_cast<std::streamoff>(fs::file_size(bon) / 2));
        const std::string bruit(4096, '\x5a');
        fichier.write(bruit.data(), static_cast<std::streamsize>(bruit.size()));
        fichier.close();
        cliquer(fenetre.BApercu);
        ASSERT_EQ(boites.size(), 1);
        EXPECT_TRUE(boites[0].startsWith("x Ce recalcul ne peut pas être annulé : " + texte(bon.string()) +
                                         " n'est pas un fichier d'annulation lisible"))
            << boites[0].toStdString();
        EXPECT_FALSE(fenetre.BAnnuler->isEnabled());
    });
    EXPECT_EQ(vidage(), apres);

    // The company moved to a copy of its database since the run.
    fs::copy_file(garde, bon, fs::copy_options::overwrite_existing);
    fs::create_directories(dossier.chemin() / "deplacee");
    fs::copy_file(SocieteEssai::fichier(dossier / "lemoine"), SocieteEssai::fichier(dossier / "deplacee"));
    ouvrir("deplacee");
    boites.clear();
    ouvrirFenetre([&](TFAnnulation& fenetre) {
        choisir(fenetre, 0);
        cliquer(fenetre.BApercu);
        ASSERT_EQ(boites.size(), 1);
        EXPECT_EQ(boites[0], texte("x Ce recalcul ne peut pas être annulé : la société LEMOINE est aujourd'hui dans "
                                   "la base " +
                                   SocieteEssai::fichier(dossier / "deplacee") +
                                   ", le recalcul de ce fichier a écrit dans " +
                                   SocieteEssai::fichier(dossier / "lemoine") + " : rien n'est modifié."));
    });
    EXPECT_EQ(vidage("deplacee"), apres);
}

// Closed while it reads its list, it goes at once; the reading ends beside it, telling nobody.
TEST_F(AnnulationFenetreTest, FermeePendantLaLectureElleNAttendPas) {
    recalculer();
    {
        TFAnnulation fenetre(*datam, fil, dialogues);
        fenetre.show();
        ASSERT_TRUE(fil.occupe()) << "the reading's end not yet told";
        QTest::mouseClick(fenetre.Fermer, Qt::LeftButton);
        EXPECT_FALSE(fenetre.isVisible());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fil.occupe(); }, geste::kPatience));
    EXPECT_TRUE(boites.isEmpty()) << boites.join('\n').toStdString();
}

}  // namespace
