// A product's cost history in a store: each movement with the quantity and the cost the replay reached after
// it, in a table and as a chart of the cost and the stock quantity over time. Nothing is written.
#pragma once

#include <QChartView>
#include <QDialog>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>

#include "Historique.h"

class TFHistorique final : public QDialog {
public:
    explicit TFHistorique(const HistoriqueProduit& historique, QWidget* parent = nullptr);
    TFHistorique(const TFHistorique&) = delete;
    TFHistorique& operator=(const TFHistorique&) = delete;

    QLabel* Entete;
    QTableWidget* Mouvements;
    QChartView* Courbe;
    QLineSeries* SeriePmup;
    QLineSeries* SerieStock;
    QPushButton* Fermer;
};
