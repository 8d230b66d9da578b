#include "Transaction.h"

#include <string>

#include "ApiFirebird.h"
#include "ErreurBase.h"

namespace {

constexpr const char* kPoint = "PMUPSTOCK_REPRISE";

}  // namespace

TransactionExplicite::TransactionExplicite(Connexion& connexion, int attenteVerrou) : connexion_(connexion) {
    if (!connexion_.connected()) throw ErreurBase("La connexion à la base de données n'est pas ouverte");
    if (connexion_.transactionExplicite()) throw ErreurBase("Une transaction est déjà ouverte sur cette connexion");
    parametres_ = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version};
    if (attenteVerrou > 0) {
        // The server counts a lock wait in whole seconds from the tick it starts in, so that it may give up to a
        // second early: one second more waits at least as long as asked.
        const int secondes = attenteVerrou + 1;
        parametres_ += {isc_tpb_wait, isc_tpb_lock_timeout, 4};
        for (int octet = 0; octet < 4; ++octet) parametres_ += static_cast<char>(secondes >> (8 * octet) & 0xFF);
    } else {
        parametres_ += isc_tpb_nowait;
    }
    connexion_.terminerAuto();
    transaction_ = Transaction(connexion_.poigneeAttachement(), parametres_);
    connexion_.commencerExplicite(transaction_);
    signaler(Observateur::Etape::Debut);
}

void TransactionExplicite::signaler(Observateur::Etape etape) {
    if (Observateur* observateur = connexion_.observateur()) observateur->transaction(etape);
}

TransactionExplicite::~TransactionExplicite() {
    // Inactive when the connection was closed, which rolled it back, or when the next one failed to start.
    if (transaction_.active()) {
        connexion_.finTransaction().annoncer(transaction_.poignee(), false);
        signaler(Observateur::Etape::Fin);
        transaction_.abandonner();
    }
    connexion_.finirExplicite(transaction_);
}

void TransactionExplicite::valider() {
    TemoinEcritures* const temoin = connexion_.temoin();
    if (temoin) temoin->avantValidation();
    signaler(Observateur::Etape::Validation);
    connexion_.finTransaction().annoncer(transaction_.poignee(), false);
    transaction_.validerPuisReprendre(connexion_.poigneeAttachement(), parametres_);
    if (temoin) temoin->apresValidation();
}

void TransactionExplicite::annuler() {
    signaler(Observateur::Etape::Annulation);
    transaction_.annulerEtContinuer();
}

void TransactionExplicite::pointDeReprise() {
    signaler(Observateur::Etape::PointDeReprise);
    transaction_.executer(connexion_.poigneeAttachement(), (std::string("SAVEPOINT ") + kPoint).c_str());
}

void TransactionExplicite::revenirAuPoint() {
    signaler(Observateur::Etape::RetourAuPoint);
    transaction_.executer(connexion_.poigneeAttachement(), (std::string("ROLLBACK TO SAVEPOINT ") + kPoint).c_str());
}
