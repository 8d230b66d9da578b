#include "TravailValorisation.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <optional>

#include "Connexion.h"
#include "Ouverture.h"
#include "USTOCK.h"

// One work's state, shared by its thread and the window's: the stop asked for, and the cancellation of its
// attachment while it is attached (a handle no longer attached could be another attachment's by then).
struct TravailValorisation::Etat {
    std::atomic<bool> arret = false;
    std::mutex verrou;
    std::optional<Annulation> annulation;

    void arreter() {
        arret = true;
        const std::lock_guard garde(verrou);
        if (annulation) annulation->interrompre();
    }
    // Offered while the work is attached, withdrawn before it detaches.
    void offrir(Annulation offerte) {
        const std::lock_guard garde(verrou);
        annulation = offerte;
        // Asked to stop while it attached: its first statement fails at once.
        if (arret) annulation->interrompre();
    }
    void retirer() {
        const std::lock_guard garde(verrou);
        annulation.reset();
    }
};

TravailValorisation::TravailValorisation(QObject& fenetre, const Connexion& base, std::string societe,
                                         Nouvelles nouvelles)
    : fenetre_(fenetre),
      hote_(base.hostName()),
      base_(base.database()),
      societe_(std::move(societe)),
      port_(base.port()),
      nouvelles_(std::move(nouvelles)) {}

TravailValorisation::~TravailValorisation() {
    arreter();
    for (const QPointer<QThread>& fil : fils_)
        if (fil) fil->wait();
}

void TravailValorisation::arreter() {
    if (courant_) courant_->arreter();
}

void TravailValorisation::lancer(DemandeValorisation demande) {
    arreter();
    std::erase_if(fils_, [](const QPointer<QThread>& fil) { return fil.isNull(); });
    auto etat = std::make_shared<Etat>();
    courant_ = etat;
    // The news, told on the window's thread; that of a work no longer the current one is dropped there.
    const auto dire = [this, etat](std::function<void()> nouvelle) {
        QMetaObject::invokeMethod(
            &fenetre_,
            [this, etat, nouvelle = std::move(nouvelle)] {
                if (etat == courant_) nouvelle();
            },
            Qt::QueuedConnection);
    };
    QThread* fil = QThread::create([this, etat, dire, demande = std::move(demande), hote = hote_, chemin = base_,
                                    port = port_, societe = societe_] {
        try {
            Connexion base;
            base.setHostName(hote);
            base.setPort(port);
            base.setDatabase(chemin);
            // The company's page cache, as Activer gives its connection: each product's journal reads lines
            // other products' journals read too.
            base.setCacheMaximal(kCacheSociete);
            base.connect();
            std::shared_ptr<const Valorisation> valorisation;
            {
                etat->offrir(base.annulation());
                struct Retrait {
                    Etat& etat;
                    ~Retrait() { etat.retirer(); }
                } retrait{*etat};
                TForm1 form1(base);
                form1.produit.open();
                SuiviValorisation suivi;
                suivi.avance = [&](int faits, int total) {
                    dire([this, faits, total] { nouvelles_.avance(faits, total); });
                };
                suivi.arret = [&] { return etat->arret.load(); };
                valorisation = std::make_shared<const Valorisation>(valoriser(form1, societe, demande, suivi));
            }
            dire([this, valorisation] { nouvelles_.fini(valorisation); });
        } catch (const std::exception& erreur) {
            if (etat->arret)
                dire([this] { nouvelles_.arrete(); });
            else
                dire([this, message = std::string(erreur.what())] { nouvelles_.echec(message); });
        }
    });
    QObject::connect(fil, &QThread::finished, fil, &QObject::deleteLater);
    fils_.emplace_back(fil);
    fil->start();
}
