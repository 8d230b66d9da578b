// The valuation's work on a thread beside the window that shows it. Each work opens an attachment of its own to
// the company's database (the attachment string and the account of the company's connection), values, and
// closes it: nothing else uses that attachment, and the company's connection is never touched off its thread.
// What the work has to tell (how far it is, its valuation, its error, its stop) reaches the window as calls
// queued to the window's thread; the window never waits for it. Asked to stop, the work stops after the product
// in hand, its statement in progress interrupted.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Valorisation.h"

class Connexion;

class TravailValorisation final {
public:
    // What the window is told, on its own thread.
    struct Nouvelles {
        std::function<void(int faits, int total)> avance;
        std::function<void(std::shared_ptr<const Valorisation> valorisation)> fini;
        std::function<void(const std::string& message)> echec;  // an error stopped it
        std::function<void()> arrete;                          // stopped as asked
    };

    // fenetre: the object whose thread hears the news, and which outlives this object; base: the company's
    // connection, whose attachment string is read now.
    TravailValorisation(QObject& fenetre, const Connexion& base, std::string societe, Nouvelles nouvelles);
    // Stops the works still running and waits for their end, which the interrupted statement makes prompt.
    ~TravailValorisation();
    TravailValorisation(const TravailValorisation&) = delete;
    TravailValorisation& operator=(const TravailValorisation&) = delete;

    // Starts a valuation on a thread of its own; one already running is asked to stop first.
    void lancer(DemandeValorisation demande);
    // Asks the work running to stop.
    void arreter();

private:
    struct Etat;

    QObject& fenetre_;
    std::string hote_, base_, societe_;
    int port_;
    Nouvelles nouvelles_;
    std::shared_ptr<Etat> courant_;
    std::vector<QPointer<QThread>> fils_;
};
