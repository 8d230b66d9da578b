#include "Transaction.h"

#include "ApiFirebird.h"
#include "Connexion.h"
#include "ErreurBase.h"

TransactionExplicite::TransactionExplicite(Connexion& connexion) : connexion_(connexion) {
    if (!connexion_.connected()) throw ErreurBase("La connexion à la base de données n'est pas ouverte");
    if (connexion_.transactionExplicite_) throw ErreurBase("Une transaction est déjà ouverte sur cette connexion");
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    ISC_STATUS_ARRAY statut;
    isc_tr_handle transaction = 0;
    api().start(statut, &transaction, 1, &connexion_.base_poignee_, static_cast<unsigned short>(sizeof tpb), tpb);
    verifier(statut);
    connexion_.transactionExplicite_ = transaction;
    signaler(Enregistreur::Etape::Debut);
}

void TransactionExplicite::signaler(Enregistreur::Etape etape) {
    if (connexion_.enregistreur_) connexion_.enregistreur_->transaction(etape);
}

TransactionExplicite::~TransactionExplicite() {
    if (!connexion_.transactionExplicite_) return;  // the connection was closed, which rolled it back
    connexion_.avantFinDe(connexion_.transactionExplicite_);
    signaler(Enregistreur::Etape::Fin);
    ISC_STATUS_ARRAY statut;
    api().rollback(statut, &connexion_.transactionExplicite_);
    connexion_.transactionExplicite_ = 0;
}

void TransactionExplicite::valider() {
    signaler(Enregistreur::Etape::Validation);
    ISC_STATUS_ARRAY statut;
    api().commitRetaining(statut, &connexion_.transactionExplicite_);
    verifier(statut);
}

void TransactionExplicite::annuler() {
    signaler(Enregistreur::Etape::Annulation);
    ISC_STATUS_ARRAY statut;
    api().rollbackRetaining(statut, &connexion_.transactionExplicite_);
    verifier(statut);
}
