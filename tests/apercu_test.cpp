// The preview's window and the cost history's window on offscreen Qt, over a company database: the table in
// its order and sorted by a header's click, the export, a double click opening a product's history, and
// the history's table and chart.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "ApplicationEssai.h"
#include "Essai.h"
#include "FenetreApercu.h"
#include "FenetreHistorique.h"
#include "FenetreLotEssai.h"
#include "Lot.h"
#include "RepondeurScripte.h"
#include "USTOCK.h"
#include "base.h"

namespace {

class ApercuTest : public ::testing::Test {
protected:
    DossierEssai dossier{"apercu-fenetre"};
    SocieteEssai soc{dossier / "soc1"};
    Tdatam datam{"", nullptr};
    std::unique_ptr<TForm1> form1;
    ui::RepondeurScripte repondeur;
    ui::Dialogues dialogues{QStringLiteral("Pmupstock"), std::ref(repondeur)};

    void SetUp() override {
        soc.petitCommerce();
        soc.sql("update stock set puht = pmup");
        soc.bonEntree(1, "2026-01-01", "M1");
        soc.ligneEntree(1, 1, "P1", 10, 1, 4);   // P1 from 2 to 3
        soc.ligneEntree(1, 2, "P2", 1, 1, 5.5);  // P2 from 5 to 5.25
        soc.bonLivraison(2, "2026-01-02", "M1");
        soc.ligneLivraison(2, 1, "P1", 2, 1, 0);
        soc.ligneLivraison(2, 2, "P2", 1, 1, 0);
        soc.connecter(datam.dbsource);
        form1 = std::make_unique<TForm1>(datam.dbsource);
        form1->produit.open();
    }

    Rapport apercu() {
        RecalculLot lot(datam, *form1);
        lot.setApercu(true);
        FenetreLotEssai fenetre;
        lot.appliquer(fenetre);
        return lot.rapport();
    }

    static QStringList colonne(const QTableView& tableau, int c) {
        QStringList textes;
        for (int r = 0; r < tableau.model()->rowCount(); ++r) textes << tableau.model()->index(r, c).data().toString();
        return textes;
    }
};

TEST_F(ApercuTest, TableauTrieExporteEtHistoriqueAuDoubleClic) {
    std::vector<std::pair<std::string, std::string>> ouverts;
    TFApercu apercuFenetre(apercu(), dialogues, [&](const std::string& p, const std::string& m) { ouverts.push_back({p, m}); });
    apercuFenetre.show();
    QTableView& tableau = *apercuFenetre.Tableau;
    // Largest change first, the products whose stock row had no cost after; every product of M1's list.
    EXPECT_EQ(colonne(tableau, 1), (QStringList{"P1", "P2", "N1", "P3"}));
    EXPECT_EQ(colonne(tableau, 5), (QStringList{"1,0000", "0,2500", "", ""})) << "N1 and P3 have no stock row in M1";

    // A click on a header sorts on that column, a second click the other way.
    const QHeaderView& entetes = *tableau.horizontalHeader();
    const QPoint produit(entetes.sectionViewportPosition(1) + 5, entetes.height() / 2);
    QTest::mouseClick(entetes.viewport(), Qt::LeftButton, {}, produit);
    const QStringList premier = colonne(tableau, 1);
    QTest::mouseClick(entetes.viewport(), Qt::LeftButton, {}, produit);
    const QStringList second = colonne(tableau, 1);
    EXPECT_TRUE((premier == QStringList{"N1", "P1", "P2", "P3"} && second == QStringList{"P3", "P2", "P1", "N1"}) ||
                (second == QStringList{"N1", "P1", "P2", "P3"} && premier == QStringList{"P3", "P2", "P1", "N1"}));

    // A double click on P2's row.
    const int rangee = static_cast<int>(colonne(tableau, 1).indexOf("P2"));
    const QRect rectangle = tableau.visualRect(tableau.model()->index(rangee, 2));
    // A double click comes after the first click of its pair.
    QTest::mouseClick(tableau.viewport(), Qt::LeftButton, {}, rectangle.center());
    QTest::mouseDClick(tableau.viewport(), Qt::LeftButton, {}, rectangle.center());
    EXPECT_EQ(ouverts, (std::vector<std::pair<std::string, std::string>>{{"P2", "M1"}}));

    // Exporter…: the program's own dialog offers a name in the reports' folder, which the user takes.
    QString chemin;
    QTimer attente;
    int essais = 0;
    QObject::connect(&attente, &QTimer::timeout, [&] {
        auto* choix = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!choix) {
            if (++essais > 500 && QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
            return;
        }
        attente.stop();
        chemin = choix->selectedFiles().value(0);
        QTest::mouseClick(choix->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save), Qt::LeftButton);
    });
    attente.start(10);
    QTest::mouseClick(apercuFenetre.Exporter, Qt::LeftButton);
    EXPECT_LE(essais, 500) << "the file dialog never showed";
    EXPECT_TRUE(chemin.startsWith(QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")) + "/pmupstock/rapports/apercu--M1-"))
        << chemin.toStdString();
    std::ifstream fichier(chemin.toStdString(), std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" "Société ")) << csv;
    EXPECT_NE(csv.find("\r\nM1;P1;Farine;2,0000;3,0000;1,0000;"), std::string::npos) << csv;
    EXPECT_LT(csv.find(";P1;"), csv.find(";P2;")) << "largest change first";
    EXPECT_TRUE(repondeur.boites().empty());
    EXPECT_NE(apercuFenetre.Totaux->text().indexOf("Produits recalculés : 4"), -1);
    apercuFenetre.grab().save(QString::fromStdString(dossier / "apercu.png"));
    QTest::mouseClick(apercuFenetre.Fermer, Qt::LeftButton);
    EXPECT_FALSE(apercuFenetre.isVisible());
}

TEST_F(ApercuTest, HistoriqueTableauEtCourbe) {
    TFHistorique historique(chargerHistorique(*form1, "P1", "M1"));
    historique.show();
    EXPECT_EQ(historique.Mouvements->rowCount(), 2);
    EXPECT_EQ(historique.Mouvements->item(0, 2)->text(), "Bon d'entrée");
    EXPECT_EQ(historique.Mouvements->item(1, 4)->text(), "-2,00");
    EXPECT_EQ(historique.Mouvements->item(1, 7)->text(), "3,0000");
    ASSERT_EQ(historique.SeriePmup->count(), 3) << "the opening state and each movement";
    EXPECT_EQ(historique.SeriePmup->at(0).y(), 2);
    EXPECT_EQ(historique.SeriePmup->at(2).y(), 3);
    EXPECT_EQ(historique.SerieStock->at(2).y(), 18);
    EXPECT_NE(historique.Entete->text().indexOf("en fin de journal 18,0000 au coût de 3,0000"), -1);
}

}  // namespace
