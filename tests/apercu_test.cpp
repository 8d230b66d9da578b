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
#include <QScrollBar>
#include <algorithm>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QMouseEvent>
#include <QCategoryAxis>
#include <QValueAxis>
#include <cmath>
#include <fstream>
#include <iterator>

#include "ApplicationEssai.h"
#include "Essai.h"
#include "FenetreApercu.h"
#include "FenetreHistorique.h"
#include "FenetreLotEssai.h"
#include "Geste.h"
#include "Lot.h"
#include "RepondeurScripte.h"
#include "USTOCK.h"
#include "base.h"

namespace {

// Fixture whose members build in declaration order: the folder before the company inside it, and
// repondeur before dialogues, which holds it by reference and is destroyed first. SetUp writes the
// data before connecting, so the form and its product list see every row.
class ApercuTest : public ::testing::Test {
protected:
    DossierEssai dossier{"apercu-fenetre"};
    SocieteEssai soc{dossier / "soc1"};
    Tdatam datam{"", nullptr};
    std::unique_ptr<TForm1> form1;
    ui::RepondeurScripte repondeur;
    // std::ref keeps a reference to repondeur, not a copy, so answers scripted on repondeur later
    // in a test reach this dialogue object.
    ui::Dialogues dialogues{QStringLiteral("Pmupstock"), std::ref(repondeur)};

    void SetUp() override {
        soc.petitCommerce();
        // Copies each stock row's pmup into puht before any movement is written, so the preview
        // starts from costs that agree.
        soc.sql("update stock set puht = pmup");
        soc.bonEntree(1, "2026-01-01", "M1");
        // With P1's 10 in stock at 2, buying 10 at 4 gives (10×2 + 10×4) / 20 = 3; the delivery
        // below then leaves 18.
        soc.ligneEntree(1, 1, "P1", 10, 1, 4);   // P1 from 2 to 3
        // With P2's 1 in stock at 5, buying 1 at 5.5 gives (5 + 5.5) / 2 = 5.25.
        soc.ligneEntree(1, 2, "P2", 1, 1, 5.5);  // P2 from 5 to 5.25
        soc.bonLivraison(2, "2026-01-02", "M1");
        soc.ligneLivraison(2, 1, "P1", 2, 1, 0);
        soc.ligneLivraison(2, 2, "P2", 1, 1, 0);
        // Connected only after every row is written; the form is built on that connection and its
        // product list opened, which apercu() relies on.
        soc.connecter(datam.dbsource);
        form1 = std::make_unique<TForm1>(datam.dbsource);
        form1->produit.open();
    }

    // Runs a recalculation in preview mode through a test window and returns its report. Products
    // absent from form1's product list when it runs are not in it.
    Rapport apercu() {
        RecalculLot lot(datam, *form1);
        lot.setApercu(true);
        FenetreLotEssai fenetre;
        lot.appliquer(fenetre);
        return lot.rapport();
    }

    // Reads through the view's current model, so after a header click or a filter it returns the
    // rows in the order now shown.
    static QStringList colonne(const QTableView& tableau, int c) {
        QStringList textes;
        for (int r = 0; r < tableau.model()->rowCount(); ++r) textes << tableau.model()->index(r, c).data().toString();
        return textes;
    }
};

TEST_F(ApercuTest, TableauTrieExporteEtHistoriqueAuDoubleClicEtAEntree) {
    soc.produit("P4", "Huile", "OUI", "A", 1);
    // The product code, the store, a cost of 9 and one unit; buying one at 8 then gives (9 + 8) /
    // 2 = 8.5, a change of −0.5.
    soc.stock("P4", "M1", 9, 1);
    soc.sql("update stock set puht = pmup where c_produit = 'P4'");
    soc.ligneEntree(1, 3, "P4", 1, 1, 8);  // P4 from 9 to 8.5
    // With no opening quantity the entry's price alone becomes P2's cost: 5.5 − 1 234 567.89 = −1
    // 234 562.39, the largest change by far.
    soc.sql("update stock set pmup = 1234567.89, puht = 1234567.89, q_stockdebex = 0 where c_produit = 'P2'");
    // Reopened so that P4, added after SetUp, is among the products the preview recalculates.
    form1->produit.close();
    form1->produit.open();
    std::vector<std::pair<std::string, std::string>> ouverts;
    // The callback records each product and store the preview asks to open; no history window is
    // built here.
    TFApercu apercuFenetre(apercu(), dialogues, [&](const std::string& p, const std::string& m) { ouverts.push_back({p, m}); });
    apercuFenetre.show();
    QTableView& tableau = *apercuFenetre.Tableau;
    // Largest change first, as an absolute value; the products whose stock row had no cost after.
    EXPECT_EQ(colonne(tableau, 1), (QStringList{"P2", "P1", "P4", "N1", "P3"}));
    EXPECT_EQ(colonne(tableau, 5), (QStringList{QString::fromUtf8("-1\u202F234\u202F562,3900"), "1,0000", "-0,5000",
                                                "", ""}))
        << "N1 and P3 have no stock row in M1; thousands set apart";
    EXPECT_TRUE(tableau.isColumnHidden(0)) << "one store: named in the heading";
    EXPECT_EQ(tableau.horizontalHeader()->sortIndicatorSection(), -1) << "no sort arrow over the absolute order";
    EXPECT_LE(tableau.verticalHeader()->defaultSectionSize(), tableau.fontMetrics().height() + 8) << "dense rows";
    EXPECT_LE(apercuFenetre.width(), 1180);
    // A maximum of 0 means the horizontal scroll bar has no range to move over.
    EXPECT_EQ(tableau.horizontalScrollBar()->maximum(), 0) << "every column in sight";

    // A click on a header sorts on that column, a second click the other way; "Écart PMUP" on its sign.
    const QHeaderView& entetes = *tableau.horizontalHeader();
    // Clicks 5 pixels inside the section's left edge, at mid height, so the click lands on that
    // column's header and not on its neighbour's.
    const auto cliquerEntete = [&](int c) {
        QTest::mouseClick(entetes.viewport(), Qt::LeftButton, {},
                          QPoint(entetes.sectionViewportPosition(c) + 5, entetes.height() / 2));
    };
    // The direction of the first click is not fixed. The check accepts either direction as long as
    // the second click gives the reverse order.
    cliquerEntete(1);
    const QStringList premier = colonne(tableau, 1);
    cliquerEntete(1);
    const QStringList second = colonne(tableau, 1);
    const QStringList croissant{"N1", "P1", "P2", "P3", "P4"};
    QStringList decroissant = croissant;
    std::reverse(decroissant.begin(), decroissant.end());
    EXPECT_TRUE((premier == croissant && second == decroissant) || (second == croissant && premier == decroissant));
    // Clicked a second time only if the first click sorted ascending, so the column always ends up
    // descending: 1 > −0.5 > −1 234 562.39 gives P1, P4, P2.
    cliquerEntete(5);
    if (entetes.sortIndicatorOrder() == Qt::AscendingOrder) cliquerEntete(5);
    EXPECT_EQ(colonne(tableau, 1).mid(0, 3), (QStringList{"P1", "P4", "P2"})) << "signed, largest first";
    // Classer brings back the order by absolute change that the header clicks replaced.
    QTest::mouseClick(apercuFenetre.Classer, Qt::LeftButton);
    EXPECT_EQ(colonne(tableau, 1), (QStringList{"P2", "P1", "P4", "N1", "P3"}));

    // A double click on P4's row, then Enter on P1's.
    const auto rectangle = [&](const char* produit) {
        // Looks the product up in the current order on each call, because the sorts above moved
        // the rows. Column 2 is used so the click lands inside the row.
        return tableau.visualRect(tableau.model()->index(static_cast<int>(colonne(tableau, 1).indexOf(produit)), 2));
    };
    // A double click comes after the first click of its pair.
    QTest::mouseClick(tableau.viewport(), Qt::LeftButton, {}, rectangle("P4").center());
    QTest::mouseDClick(tableau.viewport(), Qt::LeftButton, {}, rectangle("P4").center());
    // A single click selects P1's row, so the Return below acts on P1 and not on P4.
    QTest::mouseClick(tableau.viewport(), Qt::LeftButton, {}, rectangle("P1").center());
    QTest::keyClick(&tableau, Qt::Key_Return);
    EXPECT_EQ(ouverts, (std::vector<std::pair<std::string, std::string>>{{"P4", "M1"}, {"P1", "M1"}}));
    EXPECT_TRUE(apercuFenetre.isVisible()) << "Enter opens the history, it does not close the preview";

    // Exporter…: the program's own dialog offers a name in the reports' folder, which the user takes.
    QString chemin;
    // Polls every 10 ms for the export's file dialog. When it appears, the timer reads the offered
    // path and presses Save. Only ticks without a file dialog are counted: after 500 of them,
    // about 5 s, any other modal window is closed so the test cannot hang.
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
    // Clicked once the timer is running, so the dialog is answered as soon as it appears.
    QTest::mouseClick(apercuFenetre.Exporter, Qt::LeftButton);
    EXPECT_LE(essais, 500) << "the file dialog never showed";
    // The offered name lies under XDG_DATA_HOME in the reports folder, and starts with the
    // preview's prefix and the store.
    EXPECT_TRUE(chemin.startsWith(QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")) + "/pmupstock/rapports/apercu--M1-"))
        << chemin.toStdString();
    std::ifstream fichier(chemin.toStdString(), std::ios::binary);
    // Reads the whole file as raw bytes, so the line ends and the first bytes can be checked
    // exactly as written.
    const std::string csv((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" "Société ")) << csv;
    // One line per row, fields split by semicolons: store, product, name, cost before, cost after,
    // change. For P1 that is 2 → 3, a change of 1.
    EXPECT_NE(csv.find("\r\nM1;P1;Farine;2,0000;3,0000;1,0000;"), std::string::npos) << csv;
    EXPECT_LT(csv.find(";P2;"), csv.find(";P1;")) << "largest change first";
    // The export's notice is the only message box the test sees; it names the same path the dialog
    // offered.
    ASSERT_EQ(repondeur.boites().size(), 1u);
    EXPECT_EQ(repondeur.boites()[0].texte, "Aperçu exporté dans le fichier :\n" + chemin);
    EXPECT_NE(apercuFenetre.Totaux->text().indexOf("Produits recalculés : 5"), -1);
    // A picture of the window is left in the test folder.
    apercuFenetre.grab().save(QString::fromStdString(dossier / "apercu.png"));
    QTest::mouseClick(apercuFenetre.Fermer, Qt::LeftButton);
    EXPECT_FALSE(apercuFenetre.isVisible());
}

// The column of the history's table that bears that title.
int colonneTitree(const QTableWidget& tableau, const QString& titre) {
    for (int c = 0; c < tableau.columnCount(); ++c)
        if (tableau.horizontalHeaderItem(c)->text() == titre) return c;
    return -1;
}

// Returns the y values in the series' own point order, so step charts can be compared point by
// point.
QList<double> ordonnees(const QXYSeries& serie) {
    QList<double> y;
    for (const QPointF& p : serie.points()) y << p.y();
    return y;
}

// Round ticks: both ends of the axis fall on its tick interval.
bool graduationRonde(const QValueAxis& axe) {
    // Example: from 0 to 20 with 5 ticks, the step is 5; 0/5 and 20/5 are whole numbers, so the
    // result is true. The 1e-6 margin allows for floating-point error in the quotient.
    const double pas = (axe.max() - axe.min()) / (axe.tickCount() - 1);
    const auto multiple = [pas](double x) { return std::abs(x / pas - std::round(x / pas)) < 1e-6; };
    return multiple(axe.min()) && multiple(axe.max());
}

TEST_F(ApercuTest, HistoriqueTableauEtCourbeEnMarches) {
    // Reads P1's movements in M1 from the database as it stands, with no preview.
    TFHistorique historique(chargerHistorique(*form1, "P1", "M1"));
    historique.show();
    const QTableWidget& t = *historique.Mouvements;
    EXPECT_EQ(historique.windowTitle(), "Historique du coût : P1, magasin M1");
    EXPECT_NE(historique.Entete->text().indexOf("La base telle qu'elle est"), -1);
    // Two movements: the entry, then the delivery of 2, which leaves the cost at 3.
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.item(0, colonneTitree(t, "Mouvement"))->text(), "Bon d'entrée");
    EXPECT_EQ(t.item(1, colonneTitree(t, "Quantité"))->text(), "-2,0000");
    EXPECT_EQ(t.item(1, colonneTitree(t, "PMUP"))->text(), "3,0000");
    // Steps: the opening the day before, each movement's value from its day on, the last held a day more.
    EXPECT_EQ(ordonnees(*historique.SeriePmup), (QList<double>{2, 2, 3, 3, 3, 3}));
    // The stock goes 10 → 20 at the entry and 20 → 18 at the delivery. Each change is drawn as two
    // points on the same day, which the x checks below confirm.
    EXPECT_EQ(ordonnees(*historique.SerieStock), (QList<double>{10, 10, 20, 20, 18, 18}));
    const QList<QPointF> p = historique.SeriePmup->points();
    EXPECT_EQ(p[1].x(), p[2].x());
    EXPECT_EQ(p[3].x(), p[4].x());
    // The markers hold one value per movement, the cost after it: 3 after the entry, and still 3
    // after the delivery.
    EXPECT_EQ(ordonnees(*historique.PointsPmup), (QList<double>{3, 3})) << "one point a movement";
    // The highest stock, 20, falls on a round tick: the axes go beyond their highest points, drawn whole.
    for (QAbstractAxis* axe : historique.Courbe->chart()->axes(Qt::Vertical)) {
        // The vertical axes are matched to their series by title, so each axis's maximum is
        // compared with the highest value of its own curve.
        const auto* valeurs = qobject_cast<QValueAxis*>(axe);
        ASSERT_NE(valeurs, nullptr);
        const QList<double> y =
            ordonnees(valeurs->titleText() == "PMUP" ? *historique.SeriePmup : *historique.SerieStock);
        EXPECT_GT(valeurs->max(), *std::max_element(y.begin(), y.end())) << valeurs->titleText().toStdString();
    }
    // The stock never goes below zero here, so the negative-stock series stays empty.
    EXPECT_EQ(historique.StockNegatif->count(), 0);
    EXPECT_NE(historique.Entete->text().indexOf("en fin de journal 18,0000 au coût de 3,0000"), -1);
    // Time ticks on month starts around the movements.
    // Pointing at the second movement's cost tells that movement.
    historique.resize(1000, 700);
    QApplication::processEvents();
    QChart& graphique = *historique.Courbe->chart();
    // Maps a value to a point on the chart, then to the scene, then to the view's coordinates,
    // where the mouse events are delivered.
    const QPointF point = graphique.mapToPosition(historique.PointsPmup->at(1), historique.PointsPmup);
    const QPoint vue = historique.Courbe->mapFromScene(graphique.mapToScene(point));
    QTest::mouseMove(historique.Courbe->viewport(), vue);
    // A move event is also built at the same point, with its global position, so the view's
    // handler gets a move even if QTest::mouseMove delivers none.
    QMouseEvent survol(QEvent::MouseMove, QPointF(vue), historique.Courbe->viewport()->mapToGlobal(QPointF(vue)),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(historique.Courbe->viewport(), &survol);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("Pièce : 40BL")) << QToolTip::text().toStdString();
    auto* temps = qobject_cast<QCategoryAxis*>(historique.Courbe->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(temps, nullptr);
    // One label per month, in two-digit month/year form: the movements' month in the middle, with
    // one month on each side.
    EXPECT_EQ(temps->categoriesLabels(), (QStringList{"12/25", "01/26", "02/26"}));
}

// An opening cost without stock stays off the chart; a stock below zero is marked, in the table too; the
// thousands are set apart; a preview's replay says so.
TEST_F(ApercuTest, HistoriqueStockNulNegatifEtApercu) {
    soc.produit("Z", "Vis", "OUI", "A", 1);
    // Z starts with a cost of 500 and no stock. The movements below take it to 2 at 10, then −3
    // after delivering 5, then 1 997 after buying 2 000.
    soc.stock("Z", "M1", 500, 0);
    soc.bonEntree(3, "2026-02-01", "M1");
    soc.ligneEntree(3, 1, "Z", 2, 1, 10);
    soc.bonLivraison(4, "2026-02-02", "M1");
    soc.ligneLivraison(4, 1, "Z", 5, 1, 0);
    soc.bonEntree(5, "2026-02-03", "M1");
    soc.ligneEntree(5, 1, "Z", 2000, 1, 12.34);
    HistoriqueProduit h = chargerHistorique(*form1, "Z", "M1");
    // Only the flag is changed: the same movements are shown, with the title and heading of a
    // preview.
    h.apercu = true;
    TFHistorique historique(h);
    historique.show();
    EXPECT_EQ(historique.windowTitle(), "Historique du coût selon l'aperçu : Z, magasin M1");
    EXPECT_NE(historique.Entete->text().indexOf("Selon l'aperçu"), -1);
    // With no stock to carry it, the opening cost of 500 is never drawn.
    EXPECT_FALSE(ordonnees(*historique.SeriePmup).contains(500)) << "no cost was held at stock 0";
    EXPECT_EQ(ordonnees(*historique.StockNegatif), QList<double>{-3});
    const QTableWidget& t = *historique.Mouvements;
    // Row 1, the delivery, leaves −3 in stock, so its stock cell is painted red.
    EXPECT_EQ(t.item(1, colonneTitree(t, "Stock"))->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(t.item(2, colonneTitree(t, "Stock"))->text(), QString::fromUtf8("1\u202F997,0000"));
    for (QAbstractAxis* axe : historique.Courbe->chart()->axes(Qt::Vertical)) {
        auto* valeurs = qobject_cast<QValueAxis*>(axe);
        ASSERT_NE(valeurs, nullptr);
        EXPECT_TRUE(graduationRonde(*valeurs)) << valeurs->min() << " " << valeurs->max();
        // Each axis reaches at least its lowest value: 10 for the cost, −3 for the stock. Together
        // with graduationRonde, both ends also fall on whole ticks.
        EXPECT_LE(valeurs->min(), 0.0 + (valeurs->titleText() == "PMUP" ? 10 : -3));
    }
}

// With the checks: the Anomalies column, each product's anomalies over its row, the box keeping the products with
// some, clicked and then by its Alt key; the history lists them and marks their movements, a click on one
// showing its movement.
TEST(ApercuControles, AnomaliesFiltreesDansLApercuEtMarqueesDansLHistorique) {
    // Builds its own company with anomalies of each kind and runs a preview with the checks,
    // outside the fixture.
    DossierEssai dossier("apercu-controles");
    SocieteEssai soc(dossier / "soc");
    soc.anomaliesDeChaqueSorte();
    Tdatam datam("", nullptr);
    soc.connecter(datam.dbsource);
    TForm1 form1(datam.dbsource);
    form1.produit.open();
    const ReglesControle regles{3, "2026-06-30"};
    RecalculLot lot(datam, form1);
    lot.setApercu(true);
    lot.setControles(regles);
    FenetreLotEssai fenetreLot;
    lot.appliquer(fenetreLot);
    ui::RepondeurScripte repondeur;
    ui::Dialogues dialogues(QStringLiteral("Pmupstock"), std::ref(repondeur));
    std::vector<std::string> ouverts;
    // Only the product is recorded; the store argument is ignored.
    TFApercu apercu(lot.rapport(), dialogues, [&](const std::string& p, const std::string&) { ouverts.push_back(p); });
    apercu.show();
    QTableView& tableau = *apercu.Tableau;
    const QAbstractItemModel& modele = *tableau.model();
    // Finds the Anomalies column by its header text; the value stays −1 if no column bears it.
    int anomalies = -1;
    for (int c = 0; c < modele.columnCount(); ++c)
        if (modele.headerData(c, Qt::Horizontal).toString() == "Anomalies") anomalies = c;
    ASSERT_NE(anomalies, -1);
    EXPECT_TRUE(apercu.AvecAnomalies->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(tableau.horizontalScrollBar()->maximum(), 0) << "every column in sight, the checks' too";
    EXPECT_LE(apercu.width(), 1180) << "the checks' column too";
    // The description takes what the numbers leave; the checks' count is no wider than its title.
    EXPECT_GT(tableau.columnWidth(2), tableau.columnWidth(anomalies)) << "the description, not the count, is wide";
    // The count column may be at most 2 pixels wider than its title needs.
    EXPECT_LE(tableau.columnWidth(anomalies), tableau.horizontalHeader()->sectionSizeHint(anomalies) + 2);
    EXPECT_NE(apercu.Totaux->text().indexOf("Anomalies trouvées par les contrôles : 18, sur 12 produits"), -1);
    const int tous = modele.rowCount();
    // 16 rows in all; the filter below keeps the 12 products that the totals line says have
    // anomalies.
    EXPECT_EQ(tous, 16);
    // Searches the model's current rows, so it returns −1 for a product that the filter hides, as
    // with BON below.
    const auto rangee = [&](const char* produit) {
        for (int r = 0; r < modele.rowCount(); ++r)
            if (modele.index(r, 1).data().toString() == produit) return r;
        return -1;
    };
    EXPECT_EQ(modele.index(rangee("NEG"), anomalies).data().toString(), "2");
    // Each anomaly of a product is shown in the tooltip of its description cell; BON, which has
    // none, gets an empty tooltip.
    EXPECT_TRUE(modele.index(rangee("NEG"), 2).data(Qt::ToolTipRole).toString().contains(
        "Stock négatif : stock 10,0000 → -2,0000"));
    EXPECT_TRUE(modele.index(rangee("BON"), 2).data(Qt::ToolTipRole).toString().isEmpty());

    // Clicked 8 pixels from the left edge, on the check box's square rather than its text.
    QTest::mouseClick(apercu.AvecAnomalies, Qt::LeftButton, {}, QPoint(8, apercu.AvecAnomalies->height() / 2));
    ASSERT_TRUE(apercu.AvecAnomalies->isChecked());
    EXPECT_EQ(modele.rowCount(), 12);
    for (int r = 0; r < modele.rowCount(); ++r) EXPECT_NE(modele.index(r, anomalies).data().toString(), "0");
    EXPECT_EQ(rangee("BON"), -1);
    // Enter on NEG's row, among the filtered rows, opens NEG's history.
    tableau.setFocus();
    tableau.selectRow(rangee("NEG"));
    // The selection is on a filtered row, and Return still opens NEG's history, so the row is
    // mapped back to its product.
    QTest::keyClick(&tableau, Qt::Key_Return);
    EXPECT_EQ(ouverts, std::vector<std::string>{"NEG"});
    // The window must be active for the Alt+A accelerator to reach the box; unchecking it brings
    // all 16 rows back.
    apercu.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&apercu));
    geste::taper(&apercu, Qt::Key_A, Qt::AltModifier);
    EXPECT_FALSE(apercu.AvecAnomalies->isChecked());
    EXPECT_EQ(modele.rowCount(), tous);

    // Loaded with the preview's replay for NEG and the same rules, which together bring the
    // anomaly list and its marks into the history.
    TFHistorique historique(chargerHistorique(form1, "NEG", "M1", lot.rejeuApercu("NEG"), &regles));
    historique.resize(1000, 760);
    historique.show();
    QApplication::processEvents();
    EXPECT_NE(historique.Entete->text().indexOf("Anomalies trouvées par les contrôles : 2 : listées ci-dessous"), -1);
    const QTableWidget& liste = *historique.Anomalies;
    EXPECT_TRUE(liste.isVisible());
    ASSERT_EQ(liste.rowCount(), 2);
    EXPECT_EQ(liste.item(1, colonneTitree(liste, "Bon"))->text(), "7");
    EXPECT_EQ(liste.item(1, colonneTitree(liste, "Détail"))->text(),
              "stock 3,0000 → -1,0000 : l'entrée suivante donne son prix au coût, sans moyenne");
    const QTableWidget& mouvements = *historique.Mouvements;
    for (const int r : {0, 1, 2})
        EXPECT_EQ(mouvements.item(r, 0)->background().style() != Qt::NoBrush, r != 1) << "the movements named";
    EXPECT_EQ(ordonnees(*historique.PointsAnomalies), (QList<double>{2, 2}));
    // A click on the second anomaly shows the third movement.
    QTest::mouseClick(liste.viewport(), Qt::LeftButton, {},
                      liste.visualItemRect(liste.item(1, colonneTitree(liste, "Détail"))).center());
    EXPECT_EQ(mouvements.currentRow(), 2);
    // Pointing at a marked movement tells its anomaly.
    QChart& graphique = *historique.Courbe->chart();
    // Maps the second anomaly marker to view coordinates and sends a move there, in the same way
    // as in the cost-history test.
    const QPointF point = graphique.mapToPosition(historique.PointsAnomalies->at(1), historique.PointsAnomalies);
    const QPoint vue = historique.Courbe->mapFromScene(graphique.mapToScene(point));
    QMouseEvent survol(QEvent::MouseMove, QPointF(vue), historique.Courbe->viewport()->mapToGlobal(QPointF(vue)),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(historique.Courbe->viewport(), &survol);
    EXPECT_TRUE(QToolTip::text().contains("Stock négatif : stock 3,0000 → -1,0000")) << QToolTip::text().toStdString();
    historique.grab().save(QString::fromStdString(dossier / "historique.png"));

    // Without the checks, nothing of them.
    TFHistorique sansControles(chargerHistorique(form1, "NEG", "M1"));
    sansControles.show();
    EXPECT_FALSE(sansControles.Anomalies->isVisible());
    EXPECT_EQ(sansControles.PointsAnomalies->count(), 0);
    EXPECT_EQ(sansControles.Entete->text().indexOf("Anomalies"), -1);
}

}  // namespace
