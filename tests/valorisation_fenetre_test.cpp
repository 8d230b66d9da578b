// The valuation's window as a person uses it, on the demo's LEMOINE after a real run of its store M01: the
// wizard's button opens it, the calendar's clicks choose the days; today each product holds the stock the run
// wrote, three past days each product its history at that day; the families sort on their subtotals, the chart's
// point tells its value, the export is the command line's CSV; closed while it works, it stops at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "ApplicationEssai.h"
#include "Catalogue.h"
#include "Demo.h"
#include "Essai.h"
#include "FenetreLotEssai.h"
#include "FenetreValorisation.h"
#include "FilDeTravail.h"
#include "Geste.h"
#include "Historique.h"
#include "ListeDeTest.h"
#include "MajTarifs.h"
#include "Ouverture.h"
#include "RepondeurScripte.h"
#include "USTOCK.h"
#include "base.h"

// Readable texts in failure messages.
void PrintTo(const QString& texte, std::ostream* sortie) { *sortie << '"' << texte.toStdString() << '"'; }

namespace {

namespace fs = std::filesystem;

QString texte(const std::string& s) { return QString::fromStdString(s); }

// Chooses the day in the date box's calendar as a person does: opens it by its arrow, goes from month to month
// with the calendar's own buttons, and clicks the day's cell (a number of the month before stands in the first
// rows, one of the month after in the last ones).
void choisirJour(QDateEdit* boite, const QDate& jour) {
    QTest::mouseClick(boite, Qt::LeftButton, {}, QPoint(boite->width() - 8, boite->height() / 2));
    QCalendarWidget* calendrier = boite->calendarWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendrier->isVisible(); }, 5000)) << "the calendar did not open";
    auto* precedent = calendrier->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
    auto* suivant = calendrier->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    const QDate mois(jour.year(), jour.month(), 1);
    const auto montre = [&] { return QDate(calendrier->yearShown(), calendrier->monthShown(), 1); };
    while (montre() > mois) QTest::mouseClick(precedent, Qt::LeftButton);
    while (montre() < mois) QTest::mouseClick(suivant, Qt::LeftButton);
    auto* vue = calendrier->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    const int premiereColonne = calendrier->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    for (int r = 1; r < vue->model()->rowCount(); ++r)
        for (int c = premiereColonne; c < vue->model()->columnCount(); ++c) {
            const QModelIndex cellule = vue->model()->index(r, c);
            if (cellule.data().toInt() != jour.day() || (jour.day() < 15) != (r < 4)) continue;
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, vue->visualRect(cellule).center());
            return;
        }
    ADD_FAILURE() << "no cell for " << jour.toString().toStdString();
}

// Waits for the valuation of the day asked to be shown.
bool attendreValorisation(const TFValorisation& fenetre, const QDate& jour) {
    return QTest::qWaitFor(
        [&] {
            const Valorisation* v = fenetre.valorisation();
            return v && v->jourDemande == jour.toString(Qt::ISODate).toStdString() && !fenetre.Etat->isVisible();
        },
        120000);
}

// The product rows of the table: code → its quantity and cost as shown.
std::map<QString, std::pair<QString, QString>> produitsAffiches(const QTreeView& tableau) {
    const QAbstractItemModel& modele = *tableau.model();
    const auto colonne = [&](const char* titre) {
        for (int c = 0; c < modele.columnCount(); ++c)
            if (modele.headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(titre)) return c;
        return -1;
    };
    std::map<QString, std::pair<QString, QString>> produits;
    for (int f = 0; f < modele.rowCount(); ++f) {
        const QModelIndex famille = modele.index(f, 0);
        for (int p = 0; p < modele.rowCount(famille); ++p)
            produits[modele.index(p, colonne("Produit"), famille).data().toString()] = {
                modele.index(p, colonne("Quantité"), famille).data().toString(),
                modele.index(p, colonne("PMUP"), famille).data().toString()};
    }
    return produits;
}

QString nombre(double x, int decimales) { return texte(texteNombre(x, decimales, FormatCsv::Lecture)); }

class ValorisationFenetreTest : public ::testing::Test {
protected:
    // The demo, made once for the test program and never written to.
    static inline std::unique_ptr<DossierEssai> demo;
    static void SetUpTestSuite() {
        demo = std::make_unique<DossierEssai>("valorisation-fenetre-demo");
        creerDemo(demo->chemin(), kGraineDemo);
    }
    static void TearDownTestSuite() { demo.reset(); }

    DossierEssai dossier{"valorisation-fenetre"};
    std::unique_ptr<Tdatam> datam;
    std::unique_ptr<TForm1> form1;
    ui::RepondeurScripte repondeur;
    ui::FilDeTravail fil;  // outlives the wizard
    ui::Dialogues dialogues{QStringLiteral("Pmupstock"), std::ref(repondeur)};
    std::map<std::string, BilanProduit> recalcul;  // what the real run did, by product

    // LEMOINE on a copy of its own, opened as Activer opens it, its store M01 recalculated by a real run.
    void SetUp() override {
        fs::copy_file(SocieteEssai::fichier(*demo / "lemoine"), SocieteEssai::fichier(dossier / "lemoine"));
        fs::remove(fichierListeSocietes());
        ListeSocietesEssai(fichierListeSocietes()).societe("LEMOINE", "Comptoir Lemoine et Fils", dossier / "lemoine");
        datam = std::make_unique<Tdatam>("", nullptr);
        ASSERT_TRUE(datam->socsource.locate("SOCIETE", "LEMOINE"));
        form1 = std::make_unique<TForm1>(datam->dbsource);
        ouvrirSociete(datam->socsource, "", *form1);
        RecalculLot lot(*datam, *form1);
        FenetreLotEssai choix;
        choix.magasin = "M01";
        choix.nom = "Bordeaux Chartrons";
        lot.appliquer(choix);
        for (const LigneRapport& ligne : lot.rapport().produits) recalcul[ligne.bilan.code] = ligne.bilan;
    }
    void TearDown() override {
        form1.reset();
        datam.reset();
        fs::remove(fichierListeSocietes());
    }

    // Each product line of the window's valuation against its history at the day, and against the table.
    void comparerAuxHistoriques(const TFValorisation& fenetre, const std::string& jour) {
        const Valorisation& v = *fenetre.valorisation();
        const auto affiches = produitsAffiches(*fenetre.Tableau);
        ASSERT_EQ(affiches.size(), v.lignes.size());
        for (const LigneValorisation& l : v.lignes) {
            const HistoriqueProduit h = chargerHistorique(*form1, l.produit, "M01");
            EtatCout etat = h.historique.ouverture;
            for (const auto& [mouvement, apres] : h.historique.mouvements)
                if (mouvement.DATE_BON <= jour) etat = apres;
            EXPECT_EQ(l.quantite, etat.Qte.versReel()) << l.produit << " " << jour;
            EXPECT_EQ(l.cout, etat.Pmup.versReel()) << l.produit << " " << jour;
            EXPECT_EQ(affiches.at(texte(l.produit)), std::make_pair(nombre(l.quantite, 4), nombre(l.cout, 4)))
                << l.produit;
        }
    }
};

TEST_F(ValorisationFenetreTest, LeBoutonEtLeCalendrierDonnentLeStockDuRecalculEtLHistoireDeChaqueJour) {
    TFMajTarifs f(*datam, *form1, dialogues, fil);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    geste::choisir(f.mag, QStringLiteral("Bordeaux Chartrons"));
    QTest::mouseClick(f.BSuiv, Qt::LeftButton);
    ASSERT_TRUE(f.BValorisation->isVisible());

    bool vue = false;
    geste::quandApparait<TFValorisation>([&](TFValorisation* fenetre) {
        vue = true;
        const QDate aujourdhuiMeme = QDate::currentDate();
        ASSERT_TRUE(attendreValorisation(*fenetre, aujourdhuiMeme));
        EXPECT_EQ(fenetre->Date->date(), aujourdhuiMeme);
        EXPECT_EQ(fenetre->Date->displayFormat(), QStringLiteral("dd/MM/yyyy"));

        // Today: each product holds what the run wrote (its recalculated quantity and its cost), but the one
        // whose entry is dated 2052, which no day before it counts.
        const Valorisation& v = *fenetre->valorisation();
        ASSERT_GT(v.lignes.size(), 150u);
        Requete stock(datam->dbsource, "select c_produit, puht from stock where codemagasin = 'M01'");
        std::map<std::string, double> couts;
        for (stock.open(); !stock.eof(); stock.next()) couts[stock.texte(0)] = stock.reel(1);
        for (const LigneValorisation& l : v.lignes) {
            if (l.produit == kDateFuture) continue;
            EXPECT_EQ(l.quantite, recalcul.at(l.produit).quantiteRecalculee) << l.produit;
            EXPECT_EQ(l.cout, recalcul.at(l.produit).coutApres) << l.produit;
            EXPECT_EQ(l.cout, couts.at(l.produit)) << l.produit;
        }
        comparerAuxHistoriques(*fenetre, v.jour);
        EXPECT_NE(fenetre->Totaux->text().indexOf(QStringLiteral("Valeur du stock du magasin M01 (Bordeaux Chartrons) : ") +
                                                  nombre(totalMagasin(v, "M01").valeur, 2)),
                  -1)
            << fenetre->Totaux->text().toStdString();

        // Three past days, each chosen in the calendar.
        for (const QDate& jour : {QDate(2025, 9, 30), QDate(2025, 3, 31), QDate(2025, 6, 30)}) {
            choisirJour(fenetre->Date, jour);
            ASSERT_TRUE(attendreValorisation(*fenetre, jour)) << jour.toString().toStdString();
            EXPECT_EQ(fenetre->Date->text(), jour.toString(QStringLiteral("dd/MM/yyyy")));
            comparerAuxHistoriques(*fenetre, jour.toString(Qt::ISODate).toStdString());
        }

        // The families sort on their subtotals at a click on the value's header.
        const Valorisation& juin = *fenetre->valorisation();
        QHeaderView& entetes = *fenetre->Tableau->header();
        const int valeur = static_cast<int>(colonnesValorisation(juin).size()) - 2;  // before Anomalies
        ASSERT_EQ(fenetre->Tableau->model()->headerData(valeur, Qt::Horizontal).toString(), QStringLiteral("Valeur"));
        const QPoint titre(entetes.sectionViewportPosition(valeur) + 5, entetes.height() / 2);
        QTest::mouseClick(entetes.viewport(), Qt::LeftButton, {}, titre);
        if (entetes.sortIndicatorOrder() == Qt::AscendingOrder)
            QTest::mouseClick(entetes.viewport(), Qt::LeftButton, {}, titre);
        std::vector<SousTotalFamille> familles = sousTotaux(juin);
        std::stable_sort(familles.begin(), familles.end(),
                         [](const auto& a, const auto& b) { return a.somme.valeur > b.somme.valeur; });
        const QAbstractItemModel& modele = *fenetre->Tableau->model();
        for (int i = 0; i < modele.rowCount(); ++i)
            EXPECT_EQ(modele.index(i, 0).data().toString(), texte(familles[static_cast<std::size_t>(i)].famille));

        // The chart: the total and each family over the twelve month ends; the total's last point told.
        ASSERT_EQ(fenetre->Series.size(), 1 + juin.courbe->parFamille.size());
        // Each line a colour of its own, a dozen families told apart.
        std::set<QRgb> couleurs;
        for (const QLineSeries* serie : fenetre->Series) couleurs.insert(serie->color().rgb());
        EXPECT_EQ(couleurs.size(), fenetre->Series.size());
        QLineSeries& total = *fenetre->Series.front();
        ASSERT_EQ(total.count(), 12);
        EXPECT_EQ(total.at(11).y(), totalMagasin(juin, "M01").valeur);
        EXPECT_EQ(total.at(0).y(), juin.courbe->total.front().valeur);
        QChart& graphique = *fenetre->Courbe->chart();
        const QPoint point =
            fenetre->Courbe->mapFromScene(graphique.mapToScene(graphique.mapToPosition(total.at(11), &total)));
        QHelpEvent survol(QEvent::ToolTip, point, fenetre->Courbe->viewport()->mapToGlobal(point));
        QApplication::sendEvent(fenetre->Courbe->viewport(), &survol);
        EXPECT_EQ(QToolTip::text(),
                  "Total du magasin M01\nau 30/06/2025 : " + nombre(totalMagasin(juin, "M01").valeur, 2));

        // Exporter…: the program's own dialog offers a name in the reports' folder; the file is the command
        // line's CSV with the month ends after it, readable by its owner only.
        QString chemin;
        geste::quandApparait<QFileDialog>([&](QFileDialog* choix) {
            chemin = choix->selectedFiles().value(0);
            QTest::mouseClick(choix->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save), Qt::LeftButton);
        });
        QTest::mouseClick(fenetre->Exporter, Qt::LeftButton);
        EXPECT_TRUE(chemin.startsWith(QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")) +
                                      "/pmupstock/rapports/valorisation-LEMOINE-M01-"))
            << chemin.toStdString();
        std::ifstream fichier(chemin.toStdString(), std::ios::binary);
        const std::string csv((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
        std::ostringstream attendu;
        ecrireValorisationCsv(attendu, juin, FormatCsv::Francais);
        EXPECT_EQ(csv, attendu.str());
        EXPECT_NE(csv.find("\r\n\r\nValeur du stock en fin de mois sur les douze mois jusqu'au 30/06/2025"),
                  std::string::npos);
        struct stat etat {};
        ASSERT_EQ(stat(chemin.toLocal8Bit().constData(), &etat), 0);
        EXPECT_EQ(etat.st_mode & 0777, 0600u);
        ASSERT_FALSE(repondeur.boites().empty());
        EXPECT_EQ(repondeur.boites().back().texte, "Valorisation exportée dans le fichier :\n" + chemin);

        fenetre->grab().save(QString::fromStdString(dossier / "valorisation.png"));
        QTest::mouseClick(fenetre->Fermer, Qt::LeftButton);
    });
    QTest::mouseClick(f.BValorisation, Qt::LeftButton);
    EXPECT_TRUE(vue) << "the button opened no valuation";
}

TEST_F(ValorisationFenetreTest, UnNouveauJourArreteLeTravailEnCoursEtFermerNAttendPas) {
    ChoixLot portee;
    portee.magasin = "M01";
    portee.nomMagasin = "Bordeaux Chartrons";
    {
        // Two days chosen one after the other: only the last one's valuation is shown.
        TFValorisation fenetre(datam->dbsource, "LEMOINE", portee, dialogues);
        fenetre.show();
        choisirJour(fenetre.Date, QDate(2025, 5, 31));
        choisirJour(fenetre.Date, QDate(2025, 4, 30));
        ASSERT_TRUE(attendreValorisation(fenetre, QDate(2025, 4, 30)));
        QTest::qWait(0);
        EXPECT_EQ(fenetre.valorisation()->jourDemande, "2025-04-30");
        EXPECT_EQ(fenetre.Date->date(), QDate(2025, 4, 30));
    }
    {
        // Closed at once: its work is told to stop and the window goes without waiting for a valuation.
        TFValorisation fenetre(datam->dbsource, "LEMOINE", portee, dialogues);
        fenetre.show();
        QTest::mouseClick(fenetre.Fermer, Qt::LeftButton);
        EXPECT_FALSE(fenetre.isVisible());
    }
    EXPECT_TRUE(repondeur.boites().empty()) << "a stop is no error";
}

}  // namespace
