/*
 * Supplies the release functions the Poignee owners call and the Transaction operations, each one
 * Firebird client call with a fresh status vector. Transaction calls run inside a veille::Appel on
 * an attachment and check the status through it. Release functions check it only when asked to
 * signal, so an owner going away never throws.
 */
#include "Poignees.h"

#include <string>
#include <type_traits>

#include "ApiFirebird.h"
#include "Veille.h"

// The client library gets the owners' uint32 values by address, so compilation stops here if its
// handle types are anything else.
static_assert(std::is_same_v<isc_db_handle, std::uint32_t> && std::is_same_v<isc_tr_handle, std::uint32_t> &&
              std::is_same_v<isc_stmt_handle, std::uint32_t>);

namespace {

void signalerSi(bool signaler, const ISC_STATUS* statut) {
    if (signaler) verifier(statut);
}

}  // namespace

void detacher(std::uint32_t attachement, bool signaler) {
    ISC_STATUS_ARRAY statut;
    api().detach(statut, &attachement);
    signalerSi(signaler, statut);
}

void annulerTransaction(std::uint32_t transaction, bool signaler) {
    ISC_STATUS_ARRAY statut;
    api().rollback(statut, &transaction);
    signalerSi(signaler, statut);
}

void supprimerInstruction(std::uint32_t instruction, bool signaler) {
    ISC_STATUS_ARRAY statut;
    api().liberer(statut, &instruction, DSQL_drop);
    signalerSi(signaler, statut);
}

void fermerCurseur(std::uint32_t instruction, bool signaler) {
    ISC_STATUS_ARRAY statut;
    api().liberer(statut, &instruction, DSQL_close);
    signalerSi(signaler, statut);
}

Transaction::Transaction(std::uint32_t attachement, std::string_view parametres) : attachement_(attachement) {
    ISC_STATUS_ARRAY statut;
    isc_tr_handle transaction = 0;
    const veille::Appel appel(attachement);
    api().start(statut, &transaction, 1, &attachement, static_cast<unsigned short>(parametres.size()),
                parametres.data());
    appel.verifier(statut);
    poignee_ = Poignee<&annulerTransaction>(transaction);
}

// The handle is forgotten before the commit, so a failed commit leaves nothing for the destructor
// to roll back: the transaction counts as ended either way.
void Transaction::valider() {
    isc_tr_handle transaction = poignee_.valeur();
    poignee_.oublier();
    ISC_STATUS_ARRAY statut;
    const veille::Appel appel(attachement_);
    api().commit(statut, &transaction);
    appel.verifier(statut);
}

void Transaction::validerPuisReprendre(std::uint32_t attachement, std::string_view parametres) {
    isc_tr_handle transaction = poignee_.valeur();
    ISC_STATUS_ARRAY statut;
    {
        const veille::Appel appel(attachement_);
        api().commit(statut, &transaction);
        appel.verifier(statut);
    }
    // Forgotten only once the commit succeeded: if verifier threw, poignee_ still holds the handle
    // and the destructor rolls it back. The move assignment that follows finds a zero handle, so
    // it rolls nothing back.
    poignee_.oublier();
    *this = Transaction(attachement, parametres);
}

void Transaction::annulerEtContinuer() {
    isc_tr_handle transaction = poignee_.valeur();
    ISC_STATUS_ARRAY statut;
    const veille::Appel appel(attachement_);
    api().rollbackRetaining(statut, &transaction);
    appel.verifier(statut);
}

void Transaction::executer(std::uint32_t attachement, const char* sql) {
    isc_tr_handle transaction = poignee_.valeur();
    ISC_STATUS_ARRAY statut;
    const veille::Appel appel(attachement);
    api().executerImmediat(statut, &attachement, &transaction, 0, sql, SQL_DIALECT_V6, nullptr);
    appel.verifier(statut);
}
