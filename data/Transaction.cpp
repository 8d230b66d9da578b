#include "Transaction.h"

#include <string>

#include "ApiFirebird.h"
#include "Connexion.h"
#include "ErreurBase.h"

namespace {

constexpr const char* kPoint = "PMUPSTOCK_REPRISE";

}  // namespace

TransactionExplicite::TransactionExplicite(Connexion& connexion, int attenteVerrou) : connexion_(connexion) {
    if (!connexion_.connected()) throw ErreurBase("La connexion à la base de données n'est pas ouverte");
    if (connexion_.transactionExplicite_) throw ErreurBase("Une transaction est déjà ouverte sur cette connexion");
    std::string tpb = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version};
    if (attenteVerrou > 0) {
        tpb += {isc_tpb_wait, isc_tpb_lock_timeout, 4};
        for (int octet = 0; octet < 4; ++octet) tpb += static_cast<char>(attenteVerrou >> (8 * octet) & 0xFF);
    } else {
        tpb += isc_tpb_nowait;
    }
    ISC_STATUS_ARRAY statut;
    isc_tr_handle transaction = 0;
    api().start(statut, &transaction, 1, &connexion_.base_poignee_, static_cast<unsigned short>(tpb.size()),
                tpb.data());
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

void TransactionExplicite::pointDeReprise() {
    signaler(Enregistreur::Etape::PointDeReprise);
    executer((std::string("SAVEPOINT ") + kPoint).c_str());
}

void TransactionExplicite::revenirAuPoint() {
    signaler(Enregistreur::Etape::RetourAuPoint);
    executer((std::string("ROLLBACK TO SAVEPOINT ") + kPoint).c_str());
}

void TransactionExplicite::executer(const char* sql) {
    ISC_STATUS_ARRAY statut;
    api().executerImmediat(statut, &connexion_.base_poignee_, &connexion_.transactionExplicite_, 0, sql,
                           SQL_DIALECT_V6, nullptr);
    verifier(statut);
}
