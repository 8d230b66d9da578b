/*
 * Shows one product's cost history in one store: a heading with its opening and closing states,
 * the anomalies' table, the movements' table and a chart of PMUP and stock after each movement.
 * The constructor's steps are ordered: construireAnomalies fills anomaliesDuMouvement_, one text
 * per movement, which construireMouvements uses to mark rows and chart points and survoler uses in
 * its tooltips. construireMouvements makes the series that construireCourbe places on the chart,
 * and disposer lays out widgets the earlier steps built. Moving over the chart's viewport finds
 * the movement point under the pointer and tells it; choosing an anomaly selects its movement in
 * the table.
 */
#include "FenetreHistorique.h"

#include <QCursor>
#include <QDateTime>
#include <QHelpEvent>
#include <QCategoryAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QLocale>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Anomalies.h"
#include "BulleCourbe.h"
#include "Tableau.h"

namespace {

// One day in milliseconds, the unit of the chart's time axis.
constexpr qint64 kJour = 86400000;
// Of the values' span, beyond them on a value axis.
constexpr double kMargeAxe = 0.04;
const QColor kFondAnomalie(255, 224, 178);  // a movement an anomaly names

QString texte(const std::string& s) { return QString::fromStdString(s); }

// A movement's day as a moment of the chart: midnight of that date.
qint64 moment(const std::string& dateIso) {
    // Read as local midnight, the same clock the month ticks of axeDesMois use, so a point dated
    // on a month's first day sits on its tick.
    return QDateTime(QDate::fromString(texte(dateIso), Qt::ISODate), QTime(0, 0)).toMSecsSinceEpoch();
}

// A value axis over the values, on round ticks; with zero when asked.
QValueAxis* axeRond(const QString& titre, const QList<QPointF>& points, bool avecZero, const QString& format) {
    // Zero asked starts both ends at 0, keeping it in range; otherwise each end starts at its
    // opposite extreme so the first point sets both.
    double bas = avecZero ? 0 : std::numeric_limits<double>::max();
    double haut = avecZero ? 0 : std::numeric_limits<double>::lowest();
    for (const QPointF& p : points) {
        bas = std::min(bas, p.y());
        haut = std::max(haut, p.y());
    }
    // No points and no zero: both ends at 0, then widened below.
    if (points.isEmpty() && !avecZero) bas = haut = 0;
    // A flat range would give an empty axis: every PMUP at 12.5 becomes 11.5 to 13.5.
    if (haut - bas < 1e-9) {
        bas -= 1;
        haut += 1;
    }
    // Room beyond the extreme values, so that a point on a round tick is not cut by the chart's edge; none
    // under a zero, the stock's natural floor.
    const double marge = (haut - bas) * kMargeAxe;
    haut += marge;
    // An end at exactly 0, asked or reached by the values, keeps no margin below.
    if (bas != 0) bas -= marge;
    auto* axe = new QValueAxis;
    axe->setTitleText(titre);
    axe->setLabelFormat(format);
    axe->setRange(bas, haut);
    // Rounding may widen the range further, to reach round tick values.
    axe->applyNiceNumbers();
    return axe;
}

// The time axis on month starts, round dates: one a month, or every few months over a long history.
QCategoryAxis* axeDesMois(qint64 debut, qint64 fin) {
    auto* axe = new QCategoryAxis;
    axe->setTitleText(QStringLiteral("Date"));
    axe->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const QDate premier = QDateTime::fromMSecsSinceEpoch(debut).date();
    const QDate dernier = QDateTime::fromMSecsSinceEpoch(fin).date();
    // Months spanned counting both ends: November 2025 to February 2026 gives 1 × 12 + 2 − 11 + 1
    // = 4.
    const int mois = (dernier.year() - premier.year()) * 12 + dernier.month() - premier.month() + 1;
    // Keeps the labels to about a dozen: 4 months give a step of 1, 30 months a step of 3.
    const int pas = std::max(1, (mois + 11) / 12);
    QDate graduation(premier.year(), premier.month(), 1);
    // The axis starts on the first month's first day, at or before the first point.
    const qint64 bas = QDateTime(graduation, QTime(0, 0)).toMSecsSinceEpoch();
    qint64 haut = bas;
    // Month starts are added until one reaches or passes fin, so the last label is at or beyond
    // the last point.
    while (haut < fin) {
        haut = QDateTime(graduation, QTime(0, 0)).toMSecsSinceEpoch();
        axe->append(graduation.toString(QStringLiteral("MM/yy")), static_cast<qreal>(haut));
        graduation = graduation.addMonths(pas);
    }
    // At least a day wide, for a history that ends on the axis's first day.
    axe->setRange(static_cast<qreal>(bas), static_cast<qreal>(std::max(haut, bas + kJour)));
    return axe;
}

// Steps: at each moment the value before holds until the moment itself, then the new one.
void ajouterMarche(QLineSeries& serie, qint64 quand, double valeur) {
    // The previous value repeated at the new moment draws a vertical step rather than a slope: 10
    // then 12 at t gives (t, 10) and (t, 12). The first point has no previous value.
    if (serie.count() > 0) serie.append(quand, serie.at(serie.count() - 1).y());
    serie.append(quand, valeur);
}

}  // namespace

TFHistorique::TFHistorique(const HistoriqueProduit& h, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      historique_(h) {
    setObjectName(QStringLiteral("FHistorique"));
    setWindowTitle(texte((h.apercu ? "Historique du coût selon l'aperçu : " : "Historique du coût : ") + h.produit +
                         ", magasin " + h.magasin));
    resize(1080, 720);
    // Must run before construireMouvements and survoler, which index anomaliesDuMouvement_ by
    // movement.
    construireEntete();
    construireAnomalies();
    construireMouvements();
    construireCourbe();
    disposer();
}

// The product, its store and the opening and closing states, what the values are, and the anomalies' count.
void TFHistorique::construireEntete() {
    const HistoriqueProduit& h = historique_;
    const EtatCout& ouverture = h.historique.ouverture;
    const BilanProduit& fin = h.historique.bilan;
    // Every number of the heading goes through the same formatting.
    const auto n = [](double x) { return nombreFrancais(x, 4, false, true); };
    Entete = new QLabel(
        texte(h.produit + " — " + h.description + "\nMagasin " + h.magasin + " (" + h.nomMagasin +
              ") ; stock d'ouverture " + n(ouverture.Qte.versReel()) + " au coût de " + n(ouverture.Pmup.versReel()) +
              " ; en fin de journal " + n(fin.quantiteRecalculee) + " au coût de " + n(fin.coutApres) + "\n") +
            (h.apercu ? QStringLiteral("Selon l'aperçu : les valeurs que le recalcul écrirait, les coûts venant "
                                       "d'autres produits (composants, transferts) recalculés d'abord. Rien n'a été "
                                       "enregistré.")
                      : QStringLiteral("La base telle qu'elle est : les coûts venant d'autres produits (composants, "
                                       "transferts) y sont ceux qu'elle tient, pas encore recalculés.")) +
            (h.controles ? texte("\n" + std::string(kAnomaliesTrouvees) + std::to_string(fin.anomalies.size()) +
                                 (fin.anomalies.empty() ? std::string()
                                                        : " : listées ci-dessous, leurs mouvements marqués dans le "
                                                          "tableau et sur la courbe."))
                         : QString()),
        this);
    Entete->setWordWrap(true);
}

// The anomalies, one a row; those of a movement told over it too.
void TFHistorique::construireAnomalies() {
    const HistoriqueProduit& h = historique_;
    const BilanProduit& fin = h.historique.bilan;
    const auto& mouvements = h.historique.mouvements;
    // One text per movement, empty when no anomaly names it; sized before any use so indexing by
    // movement is in range.
    anomaliesDuMouvement_.resize(mouvements.size());
    std::vector<const ColonneAnomalie*> colonnesControle;
    // The columns naming store or product are left out: the window shows one product in one store.
    for (const ColonneAnomalie& c : colonnesAnomalies())
        if (!c.magasinOuProduit) colonnesControle.push_back(&c);
    Anomalies = new QTableWidget(static_cast<int>(fin.anomalies.size()), static_cast<int>(colonnesControle.size()), this);
    Anomalies->setObjectName(QStringLiteral("Anomalies"));
    QStringList titresControle;
    for (const ColonneAnomalie* c : colonnesControle) titresControle << texte(c->titre);
    Anomalies->setHorizontalHeaderLabels(titresControle);
    for (int i = 0; i < static_cast<int>(fin.anomalies.size()); ++i) {
        const Anomalie& a = fin.anomalies[static_cast<std::size_t>(i)];
        for (int c = 0; c < static_cast<int>(colonnesControle.size()); ++c) {
            const ColonneAnomalie& colonne = *colonnesControle[static_cast<std::size_t>(c)];
            auto* cellule = new QTableWidgetItem(texte(colonne.cellule(h.magasin, a, FormatCsv::Lecture)));
            if (colonne.nombre) cellule->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Anomalies->setItem(i, c, cellule);
        }
        // An anomaly whose rang is not a movement's index is listed but tied to no movement.
        if (a.rang < 0 || a.rang >= static_cast<int>(mouvements.size())) continue;
        QString& duMouvement = anomaliesDuMouvement_[static_cast<std::size_t>(a.rang)];
        // Several anomalies on one movement are joined one per line.
        duMouvement += (duMouvement.isEmpty() ? QString() : QStringLiteral("\n")) +
                       texte(std::string(titreControle(a.controle)) + " : " + detailAnomalie(a, FormatCsv::Lecture));
    }
    Anomalies->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Anomalies->setSelectionBehavior(QAbstractItemView::SelectRows);
    Anomalies->setSelectionMode(QAbstractItemView::SingleSelection);
    Anomalies->setWordWrap(false);
    Anomalies->verticalHeader()->hide();
    Anomalies->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Anomalies->verticalHeader()->setDefaultSectionSize(Anomalies->fontMetrics().height() + 6);
    Anomalies->horizontalHeader()->setStretchLastSection(true);
    Anomalies->resizeColumnsToContents();
    // Hidden when the product has none, its room going to the other panes.
    Anomalies->setVisible(!fin.anomalies.empty());
}

// The movements' table, and the chart's points after each movement.
void TFHistorique::construireMouvements() {
    const EtatCout& ouverture = historique_.historique.ouverture;
    const auto& mouvements = historique_.historique.mouvements;
    const std::vector<ColonneHistorique>& colonnes = colonnesHistorique();
    Mouvements = new QTableWidget(static_cast<int>(mouvements.size()), static_cast<int>(colonnes.size()), this);
    Mouvements->setObjectName(QStringLiteral("Mouvements"));
    QStringList titres;
    for (const ColonneHistorique& c : colonnes) titres << texte(c.titre);
    Mouvements->setHorizontalHeaderLabels(titres);
    Mouvements->verticalHeader()->hide();
    Mouvements->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Mouvements->verticalHeader()->setDefaultSectionSize(Mouvements->fontMetrics().height() + 6);
    Mouvements->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Mouvements->setSelectionBehavior(QAbstractItemView::SelectRows);
    Mouvements->setAlternatingRowColors(true);

    // Made without a parent; addSeries in construireCourbe gives each to the chart.
    SeriePmup = new QLineSeries;
    SeriePmup->setName(QStringLiteral("PMUP"));
    SerieStock = new QLineSeries;
    SerieStock->setName(QStringLiteral("Quantité en stock"));
    PointsPmup = new QScatterSeries;
    PointsStock = new QScatterSeries;
    StockNegatif = new QScatterSeries;
    StockNegatif->setName(QStringLiteral("Stock négatif"));
    StockNegatif->setColor(Qt::red);
    StockNegatif->setMarkerSize(9);
    PointsAnomalies = new QScatterSeries;
    PointsAnomalies->setName(QStringLiteral("Anomalie"));
    PointsAnomalies->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    PointsAnomalies->setColor(QColor(255, 140, 0));
    PointsAnomalies->setBorderColor(QColor(120, 60, 0));
    PointsAnomalies->setMarkerSize(13);
    for (QScatterSeries* points : {PointsPmup, PointsStock}) points->setMarkerSize(6);
    if (!mouvements.empty()) {
        // The opening state the day before the first movement; an opening cost without stock is no cost
        // the product had, and stays off the chart.
        const qint64 veille = moment(mouvements.front().first.DATE_BON) - kJour;
        if (ouverture.Qte.versReel() != 0) SeriePmup->append(veille, ouverture.Pmup.versReel());
        // The stock starts the curve even at zero, unlike the PMUP.
        SerieStock->append(veille, ouverture.Qte.versReel());
    }
    for (int i = 0; i < static_cast<int>(mouvements.size()); ++i) {
        const auto& [l, etat] = mouvements[static_cast<std::size_t>(i)];
        const double stock = etat.Qte.versReel();
        const QString& anomalies = anomaliesDuMouvement_[static_cast<std::size_t>(i)];
        for (int c = 0; c < static_cast<int>(colonnes.size()); ++c) {
            const ColonneHistorique& colonne = colonnes[static_cast<std::size_t>(c)];
            auto* cellule = new QTableWidgetItem(texte(colonne.cellule(l, etat, true)));
            if (colonne.nombre) cellule->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A negative stock reddens every cell of its row.
            if (stock < 0) cellule->setForeground(Qt::red);
            if (!anomalies.isEmpty()) {
                cellule->setBackground(kFondAnomalie);
                cellule->setToolTip(anomalies);
            }
            Mouvements->setItem(i, c, cellule);
        }
        const qint64 quand = moment(l.DATE_BON);
        ajouterMarche(*SeriePmup, quand, etat.Pmup.versReel());
        ajouterMarche(*SerieStock, quand, stock);
        PointsPmup->append(quand, etat.Pmup.versReel());
        PointsStock->append(quand, stock);
        // A negative stock also gets a red marker over its stock point.
        if (stock < 0) StockNegatif->append(quand, stock);
        // The triangle sits on the movement's PMUP, so it is tied to the cost axis in
        // construireCourbe.
        if (!anomalies.isEmpty()) PointsAnomalies->append(quand, etat.Pmup.versReel());
    }
    // The last values held one more day, so that they read as a level.
    for (QLineSeries* serie : {SeriePmup, SerieStock})
        if (serie->count() > 0) serie->append(serie->at(serie->count() - 1).x() + kJour, serie->at(serie->count() - 1).y());
    Mouvements->resizeColumnsToContents();
}

// Needs the series and marks built by construireMouvements.
void TFHistorique::construireCourbe() {
    auto* graphique = new QChart;
    graphique->setTitle(QStringLiteral("PMUP et quantité en stock après chaque mouvement"));
    // Decimal commas on the axes, like every number the program shows.
    graphique->setLocale(QLocale(QLocale::French, QLocale::France));
    graphique->setLocalizeNumbers(true);
    for (QAbstractSeries* serie : std::initializer_list<QAbstractSeries*>{SeriePmup, SerieStock, PointsPmup, PointsStock,
                                                                          StockNegatif, PointsAnomalies})
        graphique->addSeries(serie);
    // Points take their line's colour so they read as one series; only the lines are named in the
    // legend.
    PointsPmup->setColor(SeriePmup->color());
    PointsStock->setColor(SerieStock->color());
    for (QScatterSeries* points : {PointsPmup, PointsStock}) graphique->legend()->markers(points).front()->setVisible(false);
    // The negative-stock and anomaly entries appear in the legend only when they hold points.
    for (QScatterSeries* marques : {StockNegatif, PointsAnomalies})
        graphique->legend()->markers(marques).front()->setVisible(marques->count() > 0);

    // SerieStock is empty only with no movements; the time axis then covers the current month.
    const qint64 maintenant = QDateTime::currentMSecsSinceEpoch();
    // From the day before the first movement to the day after the last, the ends the stock series
    // was given.
    QCategoryAxis* temps = axeDesMois(SerieStock->count() ? static_cast<qint64>(SerieStock->at(0).x()) : maintenant,
                                      SerieStock->count() ? static_cast<qint64>(SerieStock->points().back().x())
                                                          : maintenant);
    graphique->addAxis(temps, Qt::AlignBottom);
    // The cost axis leaves zero out and the quantity axis keeps it; the step series hold the same
    // values as the points.
    QValueAxis* cout = axeRond(QStringLiteral("PMUP"), SeriePmup->points(), false, QStringLiteral("%.2f"));
    graphique->addAxis(cout, Qt::AlignLeft);
    QValueAxis* quantite = axeRond(QStringLiteral("Quantité"), SerieStock->points(), true, QStringLiteral("%.0f"));
    graphique->addAxis(quantite, Qt::AlignRight);
    // Anomaly triangles share the cost axis, their height being the PMUP.
    for (QAbstractSeries* serie : std::initializer_list<QAbstractSeries*>{SeriePmup, PointsPmup, PointsAnomalies}) {
        serie->attachAxis(temps);
        serie->attachAxis(cout);
    }
    for (QAbstractSeries* serie : std::initializer_list<QAbstractSeries*>{SerieStock, PointsStock, StockNegatif}) {
        serie->attachAxis(temps);
        serie->attachAxis(quantite);
    }
    Courbe = new QChartView(graphique, this);
    Courbe->setObjectName(QStringLiteral("Courbe"));
    Courbe->setRenderHint(QPainter::Antialiasing);
    // Tracking sends MouseMove with no button pressed, so eventFilter can follow the pointer.
    Courbe->viewport()->setMouseTracking(true);
    Courbe->viewport()->installEventFilter(this);
}

// The table, the anomalies and the chart one above the other, the button under them.
void TFHistorique::disposer() {
    Fermer = new QPushButton(QStringLiteral("&Fermer"), this);
    Fermer->setDefault(true);
    connect(Fermer, &QPushButton::clicked, this, &QDialog::accept);
    // The chart takes the room; the table keeps a dozen dense rows.
    auto* partage = new QSplitter(Qt::Vertical, this);
    partage->addWidget(Mouvements);
    partage->addWidget(Anomalies);
    partage->addWidget(Courbe);
    partage->setStretchFactor(0, 1);
    partage->setStretchFactor(1, 0);
    partage->setStretchFactor(2, 2);
    const int rangee = Mouvements->verticalHeader()->defaultSectionSize();
    // First heights: 13 rows for the movements, up to 5 anomaly rows plus two rows' room, 440 for
    // the chart; e.g. rows of 20 pixels and 8 anomalies give 260, 140 and 440.
    partage->setSizes({rangee * 13, rangee * (std::min(Anomalies->rowCount(), 5) + 2), 440});
    connect(Anomalies, &QTableWidget::itemSelectionChanged, this, &TFHistorique::AnomaliesClick);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(Fermer);
    auto* cadre = new QVBoxLayout(this);
    cadre->addWidget(Entete);
    cadre->addWidget(partage, 1);
    cadre->addLayout(boutons);
}

bool TFHistorique::eventFilter(QObject* cible, QEvent* evenement) {
    // Only the chart's viewport is handled here; other objects pass on.
    if (cible != Courbe->viewport()) return QDialog::eventFilter(cible, evenement);
    // Told as the pointer comes, and again when it rests there, that event stopped here (BulleCourbe.h).
    switch (evenement->type()) {
        case QEvent::MouseMove: {
            const auto* souris = static_cast<QMouseEvent*>(evenement);
            survoler(souris->position().toPoint(), souris->globalPosition().toPoint());
            // The move is not consumed, so the view still gets it.
            return false;
        }
        case QEvent::ToolTip: {
            const auto* aide = static_cast<QHelpEvent*>(evenement);
            survoler(aide->pos(), aide->globalPos());
            // Consumed, so the chart view does not take away the tooltip just shown.
            return true;
        }
        default:
            return QDialog::eventFilter(cible, evenement);
    }
}

void TFHistorique::survoler(const QPoint& vue, const QPoint& ecran) {
    constexpr int kRayon = 6;  // pixels around a point
    QChart& graphique = *Courbe->chart();
    // In the chart item's coordinates, the same space mapToPosition returns below.
    const QPointF pointeur = pointeurSurCourbe(*Courbe, vue);
    const auto& mouvements = historique_.historique.mouvements;
    // The first movement in table order whose PMUP or stock point lies within kRayon pixels in
    // both x and y is told; PMUP is tried before stock.
    for (std::size_t i = 0; i < mouvements.size(); ++i) {
        const auto& [ligne, etat] = mouvements[i];
        const double quand = static_cast<double>(moment(ligne.DATE_BON));
        for (const auto& [serie, valeur] : {std::pair(PointsPmup, etat.Pmup.versReel()),
                                            std::pair(PointsStock, etat.Qte.versReel())}) {
            // Mapped through the series' own axes, so PMUP and stock use their own vertical
            // scales.
            const QPointF point = graphique.mapToPosition(QPointF(quand, valeur), serie);
            if (std::abs(point.x() - pointeur.x()) <= kRayon && std::abs(point.y() - pointeur.y()) <= kRayon) {
                const QString& anomalies = anomaliesDuMouvement_[i];
                direPres(*Courbe, point, kRayon, ecran,
                         texte(decrireMouvement(ligne, etat)) +
                             (anomalies.isEmpty() ? QString() : QStringLiteral("\n\n") + anomalies));
                return;
            }
        }
    }
    // Away from every point the tooltip is hidden, also ending one an earlier move showed.
    QToolTip::hideText();
}

void TFHistorique::AnomaliesClick() {
    const int choisie = Anomalies->currentRow();
    const auto& anomalies = historique_.historique.bilan.anomalies;
    // No row chosen gives −1, and nothing is selected.
    if (choisie < 0 || choisie >= static_cast<int>(anomalies.size())) return;
    const int rang = anomalies[static_cast<std::size_t>(choisie)].rang;
    // An anomaly tied to no movement selects nothing.
    if (rang < 0) return;
    Mouvements->selectRow(rang);
    // The movement's row is centred, so a movement far down the table comes into sight.
    Mouvements->scrollToItem(Mouvements->item(rang, 0), QAbstractItemView::PositionAtCenter);
}
