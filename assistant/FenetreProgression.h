// The window that stands over the others while work runs beside them: for a run, the store and round of a
// whole-company run, the pass, the product in hand, n of N with a bar, the time spent and the time left; for
// other work (opening a company, reading a history), what it does. Its button ("&Arrêter" for a run) asks the
// work to stop, after the product in hand for a run. Modal, shown at once; the run's boxes come over it; it
// goes when the work is over, before the boxes that tell its end.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <exception>
#include <functional>
#include <string>

#include "Avancement.h"
#include "FilDeTravail.h"

class TFProgression final : public QDialog {
public:
    enum class Montrer { Aussitot, ApresUnMoment };
    // Runs travail on the work's thread under a progress window over parent; fin then runs on the window's
    // thread once the work is over and the window gone, with the error it raised (null when none). Without
    // tache, a run's window, shown at once and returned for the run's news; with it, a window that says it,
    // its button "&Annuler", shown at once or only once the work lasts. The button asks arreter, by default
    // the work's stop (FilDeTravail::arreter).
    static QPointer<TFProgression> travailler(ui::FilDeTravail& fil, QWidget& parent, const QString& titre,
                                              const QString& tache, Montrer montrer, std::function<void()> travail,
                                              std::function<void(std::exception_ptr)> fin,
                                              std::function<void()> arreter = {});

    // titre: "Recalcul…", "Aperçu…"; arreter: what the button (or closing the window) asks of the work.
    TFProgression(const QString& titre, std::function<void()> arreter, QWidget* parent);
    TFProgression(const TFProgression&) = delete;
    TFProgression& operator=(const TFProgression&) = delete;

    // Work that is not a run: what it does, and the button's caption.
    void decrire(const QString& tache, const QString& bouton);

    // The run's news (FenetreLot), as they come.
    void magasinCommence(int tour, const std::string& magasin);
    void passeCommence(int passe, int produits);
    void produitCommence(const std::string& code);
    void produitsRestants(int nombre);
    // One of the run's boxes waits for the user's answer (true), then was answered: the time in between is
    // not the run's.
    void attendreReponse(bool enAttente);

    QLabel* Magasin;  // the store and round of a whole-company run
    QLabel* Passe;
    QLabel* Produit;
    QProgressBar* Barre;
    QLabel* Temps;
    QPushButton* Arreter;

protected:
    // Closing it, by its close box or Escape, asks for the stop as its button does.
    void reject() override;
    void closeEvent(QCloseEvent* evenement) override;

private:
    void ArreterClick();
    // The news shown now, or at the next tick when the last showing is too recent.
    void suivre();
    void afficher();

    std::function<void()> arreter_;
    Avancement avancement_;
    bool arretDemande_ = false;
    QElapsedTimer depuisAffichage_;
    QTimer affichage_;  // the news held back, then each second the time while the run works
};
