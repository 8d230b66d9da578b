/*
 * Runs the windows' work on one thread and brings what it tells back to the window's thread.
 * lancer queues each piece on executant_; once it is over, annoncer queues terminer on fenetre_,
 * which lifts the input block when nothing is left on the thread and then runs fin. arreter
 * escalates a stop over two timers, and the destructor cuts the statement and waits. verrou_
 * guards annulation_ and fenetre_, which both threads touch.
 */
#include "FilDeTravail.h"

#include <QTimer>

#include "Application.h"

namespace ui {

// fenetre_ belongs to the constructing (window) thread, so calls queued on it run there.
FilDeTravail::FilDeTravail() : executant_(new QObject), fenetre_(std::make_unique<QObject>()) {
    executant_->moveToThread(&fil_);
    fil_.start();
}

FilDeTravail::~FilDeTravail() {
    arret_ = true;
    {
        // What the work would still tell or ask goes nowhere; a question waiting fails, which ends the work.
        const std::lock_guard verrou(verrou_);
        if (surLeFil_ > 0) annulation_.couper();
        fenetre_.reset();
    }
    fil_.quit();
    fil_.wait();
    // Deleted only once the thread has stopped, so no work still runs on it.
    delete executant_;
}

void FilDeTravail::lancer(std::function<void()> travail, std::function<void(std::exception_ptr)> fin) {
    // A fresh start only when the thread is idle: the stop flag and the annulation are reset. Work
    // queued behind running work shares its stop.
    if (surLeFil_ == 0) {
        arret_ = false;
        const std::lock_guard verrou(verrou_);
        annulation_ = Annulation();
    }
    if (!saisieBloquee_) saisieBloquee_ = std::make_unique<SaisieBloquee>();
    ++enCours_;
    ++surLeFil_;
    ++numero_;
    QMetaObject::invokeMethod(
        executant_,
        [this, travail = std::move(travail), fin = std::move(fin)] {
            std::exception_ptr erreur;
            try {
                travail();
            } catch (...) {
                erreur = std::current_exception();
            }
            annoncer([this, fin, erreur] { terminer(fin, erreur); });
        },
        Qt::QueuedConnection);
}

void FilDeTravail::terminer(const std::function<void(std::exception_ptr)>& fin, std::exception_ptr erreur) {
    // Over on its thread: the windows may take input and read the lists again while its end is handled.
    if (--surLeFil_ == 0) saisieBloquee_.reset();
    fin(erreur);
    // Decremented after fin, so occupe() stays true while fin runs.
    --enCours_;
}

void FilDeTravail::arreter() {
    // exchange makes a second request ignored while the first one's timers run.
    if (surLeFil_ == 0 || arret_.exchange(true)) return;
    const int numero = numero_;
    const auto enCours = [this, numero] { return numero == numero_ && surLeFil_ > 0; };
    // Example: a stop of work 3; if work 4 has started before the 2000 ms are up, numero_ is 4,
    // not 3, and nothing is interrupted.
    QTimer::singleShot(kDelaiArret, fenetre_.get(), [this, enCours] {
        if (!enCours()) return;
        {
            const std::lock_guard verrou(verrou_);
            annulation_.interrompre();
        }
        QTimer::singleShot(kDelaiCoupure, fenetre_.get(), [this, enCours] {
            if (!enCours()) return;
            const std::lock_guard verrou(verrou_);
            annulation_.couper();
        });
    });
}

bool FilDeTravail::arretDemande() const { return arret_ || finParSignal(); }

void FilDeTravail::surveiller(Annulation annulation) {
    const std::lock_guard verrou(verrou_);
    annulation_ = annulation;
}

void FilDeTravail::annoncer(std::function<void()> nouvelle) {
    const std::lock_guard verrou(verrou_);
    // Once the destructor reset fenetre_, the news is dropped, and with it any promise a question
    // holds.
    if (fenetre_) QMetaObject::invokeMethod(fenetre_.get(), std::move(nouvelle), Qt::QueuedConnection);
}

}  // namespace ui
