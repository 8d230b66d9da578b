// The window a run shows while it works: the store and round of a whole-company run, the pass, the product
// in hand, n of N with a bar, the time spent and the time left, and "&Arrêter", which asks the run to stop
// after the product in hand. It stands over the wizard, modal, from the run's first step to its end; the
// run's own message boxes come over it. Each news from the run repaints the screen and takes the clicks
// waiting on the window, so that the wizard under it never shows a stale box and the stop can be asked for.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "Avancement.h"

class TFProgression final : public QDialog {
public:
    // titre: "Recalcul…" or "Aperçu…".
    TFProgression(const QString& titre, QWidget* parent);
    TFProgression(const TFProgression&) = delete;
    TFProgression& operator=(const TFProgression&) = delete;

    // Shown at the run's first news, then kept up to date; hidden when the run ends.
    void suivre(const Avancement& avancement);
    bool arretDemande() const { return arretDemande_; }

    QLabel* Magasin;  // the store and round of a whole-company run
    QLabel* Passe;
    QLabel* Produit;
    QProgressBar* Barre;
    QLabel* Temps;
    QPushButton* Arreter;

protected:
    // Closing it, by its close box or Escape, asks for the stop as Arrêter does: the run goes on to the end
    // of the product in hand.
    void reject() override;
    void closeEvent(QCloseEvent* evenement) override;

private:
    void ArreterClick();
    void afficher(const Avancement& avancement);

    bool arretDemande_ = false;
    QElapsedTimer depuisAffichage_;
};
