// What the stock of a store was worth at the end of a day, with the wizard's scope: the day chosen in a calendar
// box (today at first); each family with its subtotal and its products under it, sorted again by any column's
// header; the store's total, its products with a negative quantity valued apart; a chart of the stock's value at
// the month ends of the year up to the day, in total and per family, a point telling its value under the pointer;
// the table and the month ends exported to CSV. The valuation runs beside the window (TravailValorisation), again
// at each day chosen; nothing is written.
#pragma once

#include <QChartView>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "Dialogues.h"
#include "TravailValorisation.h"

class TFValorisation final : public QDialog {
public:
    // The store's stock with the scope given (the wizard's choices), on an attachment of its own to base's
    // database; societe names the company in the headings and the export's file name.
    TFValorisation(const Connexion& base, const std::string& societe, ChoixLot portee, const ui::Dialogues& dialogues,
                   QWidget* parent = nullptr);
    ~TFValorisation() override;
    TFValorisation(const TFValorisation&) = delete;
    TFValorisation& operator=(const TFValorisation&) = delete;

    QDateEdit* Date;
    QLabel* Entete;
    QLabel* Etat;  // the work in hand, or why there is nothing to show
    QProgressBar* Barre;
    QTreeView* Tableau;
    QLabel* Totaux;
    QChartView* Courbe;
    std::vector<QLineSeries*> Series;  // the total first, then each family
    QPushButton* Exporter;
    QPushButton* Fermer;

    // The valuation shown; none before the first one is done.
    const Valorisation* valorisation() const { return valorisation_.get(); }

protected:
    // The pointer resting over the chart.
    bool eventFilter(QObject* cible, QEvent* evenement) override;
    void done(int resultat) override;

private:
    void construireTableau();
    void construireCourbe();
    void disposer();

    void DateChange();
    void ExporterClick();
    // The work's news.
    void avance(int faits, int total);
    void montrer(std::shared_ptr<const Valorisation> valorisation);
    void echec(const std::string& message);
    void arrete();

    void remplirTableau();
    void remplirCourbe();
    // The value axis over the series shown.
    void ajusterValeurs();
    // The point nearest the pointer (at vue on the chart's viewport), within reach, is told beside it.
    void survoler(const QPoint& vue, const QPoint& ecran);

    const ui::Dialogues& dialogues_;
    std::string societe_;
    ChoixLot portee_;
    QStandardItemModel* lignes_;
    QSortFilterProxyModel* tri_;
    std::shared_ptr<const Valorisation> valorisation_;
    TravailValorisation travail_;
};
