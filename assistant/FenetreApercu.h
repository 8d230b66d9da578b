// The preview of a run: what it would change, product by product, largest change of cost first, in a dense
// table sorted again by any column's header; the same table exported to CSV; a product's history opened by
// a double click or Enter on its row. The columns are the report's own list. When the checks ran, each product's
// anomalies are counted in their column and told over its row, and a box keeps only the products with some.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Dialogues.h"
#include "Rapport.h"

class TFApercu final : public QDialog {
public:
    // ouvrirHistorique: shows the history of a product in a store.
    using OuvrirHistorique = std::function<void(const std::string& produit, const std::string& magasin)>;

    TFApercu(Rapport rapport, const ui::Dialogues& dialogues, OuvrirHistorique ouvrirHistorique,
             QWidget* parent = nullptr);
    TFApercu(const TFApercu&) = delete;
    TFApercu& operator=(const TFApercu&) = delete;

    QLabel* Entete;
    QTableView* Tableau;
    QLabel* Totaux;
    QCheckBox* AvecAnomalies;  // only the products the checks found anomalies in; shown when they ran
    QPushButton* Classer;      // back to the largest changes of cost first
    QPushButton* Exporter;
    QPushButton* Fermer;

protected:
    bool eventFilter(QObject* cible, QEvent* evenement) override;

private:
    // The constructor's steps, in their order.
    void construireEntete();
    void remplirLignes();
    void construireTableau();
    void construireBasDePage();
    QVBoxLayout* disposer();
    void ajusterColonnes(const QVBoxLayout& cadre);
    void relier();

    void ExporterClick();
    void ClasserClick();
    void AvecAnomaliesClick();
    void ouvrirLigne(const QModelIndex& indice);

    Rapport rapport_;
    const ui::Dialogues& dialogues_;
    OuvrirHistorique ouvrirHistorique_;
    std::vector<ColonneRapport> colonnes_;
    std::set<std::string> magasins_;  // those of the rows
    QStandardItemModel* lignes_;
    QSortFilterProxyModel* tri_;
};
