// The thread the windows' slow work runs on, beside the window's own: opening a company, a run, a preview, a
// history. One piece of work at a time, in the order started. The work knows no widget: what it tells the
// window goes to the window's thread queued, in the order told (annoncer), a box it needs answered is shown
// there while the work waits for the answer (demander), and it checks arretDemande() between its units. While
// a piece of work runs, the windows shown before it take no input (SaisieBloquee) and nothing reads what it
// touches; the window's thread shows its progress, takes the stop and shows the boxes it asks for.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "Connexion.h"
#include "SaisieBloquee.h"

namespace ui {

class FilDeTravail final {
public:
    FilDeTravail();
    // The work in hand is asked to stop, its statement cut short, and waited for.
    ~FilDeTravail();
    FilDeTravail(const FilDeTravail&) = delete;
    FilDeTravail& operator=(const FilDeTravail&) = delete;

    // Runs travail on the work's thread; once it is over, fin runs on the window's thread with the error it
    // raised, null when none.
    void lancer(std::function<void()> travail, std::function<void(std::exception_ptr)> fin);
    // Work started whose end has not been handled yet.
    bool occupe() const { return enCours_ > 0; }

    // The user asks the work in hand to stop: arretDemande() turns true for it; a statement still running
    // kDelaiArret later is interrupted, and one still running kDelaiCoupure after that has its link to the
    // server cut, so that no stop waits on a server that does not answer.
    void arreter();
    // Read by the work between its units: the user's stop, or a signal of the end.
    bool arretDemande() const;
    // From the work: the connection whose statements a stop cuts short.
    void surveiller(Annulation annulation);

    // From the work: runs nouvelle on the window's thread, after everything told before it, without waiting.
    void annoncer(std::function<void()> nouvelle);
    // From the work: runs question on the window's thread, after everything told before it, and waits for its
    // answer (a box the user answers). Throws when the windows went before it could be asked.
    template <class R>
    R demander(std::function<R()> question) {
        auto reponse = std::make_shared<std::promise<R>>();
        std::future<R> attendue = reponse->get_future();
        annoncer([reponse, question = std::move(question)] {
            try {
                reponse->set_value(question());
            } catch (...) {
                reponse->set_exception(std::current_exception());
            }
        });
        try {
            return attendue.get();
        } catch (const std::future_error&) {
            throw std::runtime_error("La fenêtre s'est fermée avant de répondre.");
        }
    }

    static constexpr int kDelaiArret = 2000;    // ms: the product in hand ends in that time as a rule
    static constexpr int kDelaiCoupure = 3000;  // ms: an interrupted statement ends in that time unless the server
                                                // is gone

private:
    void terminer(const std::function<void(std::exception_ptr)>& fin, std::exception_ptr erreur);

    QThread fil_;
    QObject* executant_;  // lives on fil_: the work runs from its thread's event loop
    std::unique_ptr<QObject> fenetre_;  // lives on the window's thread: what the work tells is run there
    int enCours_ = 0;   // works started whose end is not yet handled
    int surLeFil_ = 0;  // works started and not yet over on the work's thread
    int numero_ = 0;    // of the last work started, so that a stop's later steps touch no later work
    std::unique_ptr<SaisieBloquee> saisieBloquee_;
    std::atomic<bool> arret_{false};
    mutable std::mutex verrou_;  // the annulation and fenetre_, shared with the work's thread
    Annulation annulation_;
};

}  // namespace ui
