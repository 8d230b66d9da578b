// A product's cost history in a store: each movement with the quantity and the cost the replay reached after
// it, in a table and as a chart of the cost and the stock quantity over time, both as steps (a value holds
// until the next movement). Hovering a movement's point tells it; a stock below zero is marked. It says
// whether it shows a preview's own replay or the database as it is. When the checks watched the replay, their
// anomalies are listed, and their movements marked in the table and on the chart. Nothing is written.
#pragma once

#include <QChartView>
#include <QDialog>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <vector>

#include "Historique.h"

class TFHistorique final : public QDialog {
public:
    explicit TFHistorique(const HistoriqueProduit& historique, QWidget* parent = nullptr);
    TFHistorique(const TFHistorique&) = delete;
    TFHistorique& operator=(const TFHistorique&) = delete;

    QLabel* Entete;
    QTableWidget* Mouvements;
    QTableWidget* Anomalies;  // the checks' anomalies; a click shows the movement an anomaly names
    QChartView* Courbe;
    QLineSeries* SeriePmup;
    QLineSeries* SerieStock;
    QScatterSeries* PointsPmup;    // one point a movement, the cost after it
    QScatterSeries* PointsStock;   // the stock after it
    QScatterSeries* StockNegatif;  // the points where the stock is below zero
    QScatterSeries* PointsAnomalies;  // the cost after each movement an anomaly names
    QPushButton* Fermer;

protected:
    bool eventFilter(QObject* cible, QEvent* evenement) override;

private:
    // The constructor's parts, in the order it builds them.
    void construireEntete();
    void construireAnomalies();
    void construireMouvements();
    void construireCourbe();
    void disposer();

    // The movement whose point lies under the pointer (at vue on the chart's viewport) is told beside it.
    void survoler(const QPoint& vue, const QPoint& ecran);
    // The anomaly chosen in its list: the movement it names chosen in theirs.
    void AnomaliesClick();

    HistoriqueProduit historique_;
    std::vector<QString> anomaliesDuMouvement_;  // by movement, one anomaly a line; empty for none
};
