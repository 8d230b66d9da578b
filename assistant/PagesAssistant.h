// The recalculation wizard's five pages, each a widget that builds its own content under its bold maroon
// heading and makes its own line of the summary, as the pages of Qt's wizards do: the store and the scope,
// the range of families, the range of products, the entry voucher, and the summary.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "BoiteRecherche.h"
#include "Dialogues.h"
#include "Lot.h"
#include "SpinEntier.h"

class Requete;

// Page 0: the store (from the store list), the scope, and every store at once.
class PageIntervalle final : public QWidget {
public:
    PageIntervalle(Requete& magasins, const ui::Dialogues& dialogues);

    PorteeRecalcul portee() const { return static_cast<PorteeRecalcul>(items->checkedId()); }
    // The summary's first two lines: the store shown, and the scope.
    QString ligneMagasin() const;
    static QString lignePortee(PorteeRecalcul portee);
    // With every store, the store box chooses where the prices come from.
    void montrerTousLesMagasins(bool tous);

    ui::BoiteRecherche* mag;
    QLabel* LMagasinPrix;  // shown with every store
    QGroupBox* RIntervalle;
    QButtonGroup* items;  // RIntervalle's items, by scope
    QCheckBox* CTousMagasins;  // every store in the order of the transfers, this one giving the prices
};

// Page 1: the first and the last family (from the family list).
class PageFamilles final : public QWidget {
public:
    PageFamilles(Requete& familles, const ui::Dialogues& dialogues);
    QString ligneIntervalle() const;

    ui::BoiteRecherche* FamDeb;
    ui::BoiteRecherche* FamFin;
};

// Page 2: the first and the last product (from the product list).
class PageProduits final : public QWidget {
public:
    PageProduits(Requete& produits, const ui::Dialogues& dialogues);
    QString ligneIntervalle() const;

    ui::BoiteRecherche* PrDeb;
    ui::BoiteRecherche* PrFin;
};

// Page 3: the entry voucher whose products are recalculated.
class PagePeriode final : public QWidget {
public:
    PagePeriode();
    QString ligneIntervalle() const;

    ui::SpinEntier* ben;
};

// Page 4: the summary, and the buttons of a product's history, the valuation and the undo of a run.
class PageResume final : public QWidget {
public:
    PageResume();
    // Without preview with every store: the reason said over the buttons.
    void montrerTousLesMagasins(bool tous);

    QPlainTextEdit* MResume;
    QPushButton* BHist;  // a product's cost history in the store
    QPushButton* BValorisation;  // the store's stock valued at a day, with the scope chosen
    QPushButton* BAnnulerRecalcul;  // a run of the company taken back
    QLabel* LApercu;     // why there is no preview of every store
};
