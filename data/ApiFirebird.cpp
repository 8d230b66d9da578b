/*
 * Loads the Firebird client library at run time, fills an ApiFirebird table with its entry points
 * once per process, and turns an error status vector into an ErreurBase exception. The first call
 * to apiDesEssais or api does the loading, and every later call returns the same table. verifier
 * reads a status vector after a call and throws only when that vector holds an error.
 */
#include "ApiFirebird.h"

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <optional>

#include "ErreurBase.h"

namespace {

// The names are tried in order, and the first one that opens is used.
constexpr std::array<const char*, 2> kBibliotheques = {"libfbclient.so.2", "libfbclient.so"};

template <typename F>
void charger(void* bibliotheque, F& fonction, const char* nom) {
    // If a symbol is absent, loading stops with an exception naming it, so a partly filled table
    // is never returned.
    fonction = reinterpret_cast<F>(dlsym(bibliotheque, nom));
    if (!fonction)
        throw ErreurBase(std::string("Fonction ") + nom + " absente de la bibliothèque cliente Firebird");
}

ApiFirebird chargerApi() {
    void* bibliotheque = nullptr;
    std::string essayees;
    for (const char* nom : kBibliotheques) {
        // RTLD_NOW resolves every symbol of the library when it is opened, so an unresolved
        // dependency fails here rather than at a later call.
        bibliotheque = dlopen(nom, RTLD_NOW | RTLD_GLOBAL);
        if (bibliotheque) break;
        // Collects the failed names for the message, giving "libfbclient.so.2, libfbclient.so"
        // when both fail.
        essayees += (essayees.empty() ? "" : ", ") + std::string(nom);
    }
    if (!bibliotheque)
        throw ErreurBase("Aucune bibliothèque cliente Firebird n'a pu être chargée (essayé : " + essayees + ")");
    ApiFirebird a{};
    charger(bibliotheque, a.attach, "isc_attach_database");
    charger(bibliotheque, a.detach, "isc_detach_database");
    charger(bibliotheque, a.infoBase, "isc_database_info");
    charger(bibliotheque, a.start, "isc_start_transaction");
    charger(bibliotheque, a.commit, "isc_commit_transaction");
    charger(bibliotheque, a.rollback, "isc_rollback_transaction");
    charger(bibliotheque, a.rollbackRetaining, "isc_rollback_retaining");
    charger(bibliotheque, a.allouer, "isc_dsql_allocate_statement");
    charger(bibliotheque, a.preparer, "isc_dsql_prepare");
    charger(bibliotheque, a.decrireParametres, "isc_dsql_describe_bind");
    charger(bibliotheque, a.decrireColonnes, "isc_dsql_describe");
    charger(bibliotheque, a.executer2, "isc_dsql_execute2");
    charger(bibliotheque, a.executer, "isc_dsql_execute");
    charger(bibliotheque, a.executerImmediat, "isc_dsql_execute_immediate");
    charger(bibliotheque, a.lire, "isc_dsql_fetch");
    charger(bibliotheque, a.liberer, "isc_dsql_free_statement");
    charger(bibliotheque, a.infoSql, "isc_dsql_sql_info");
    charger(bibliotheque, a.interpreter, "fb_interpret");
    charger(bibliotheque, a.sqlcode, "isc_sqlcode");
    charger(bibliotheque, a.annuler, "fb_cancel_operation");
    return a;
}

}  // namespace

ApiFirebird& apiDesEssais() {
    // A function-local static is built on the first call. If chargerApi throws, it is left
    // uninitialised, and the next call tries the loading again.
    static ApiFirebird instance = chargerApi();
    return instance;
}

const ApiFirebird& api() { return apiDesEssais(); }

void verifier(const ISC_STATUS* statut) {
    // Only a vector that starts with 1 followed by a nonzero code is an error; any other vector
    // returns without throwing.
    if (statut[0] != 1 || statut[1] == 0) return;
    std::string message;
    char ligne[1024];
    const ISC_STATUS* curseur = statut;
    // fb_interpret moves the cursor on and returns a positive length for each message line, so the
    // lines are joined with newlines.
    while (api().interpreter(ligne, sizeof ligne, &curseur) > 0)
        message += (message.empty() ? "" : "\n") + std::string(ligne);
    // The clusters of the vector: a kind, then one value, or two for a counted string; the error codes are
    // those of kind isc_arg_gds.
    std::vector<long> codes;
    std::optional<long> concurrente;
    for (const ISC_STATUS* s = statut; *s != isc_arg_end; s += *s == isc_arg_cstring ? 3 : 2) {
        if (*s != isc_arg_gds) continue;
        codes.push_back(static_cast<long>(s[1]));
        // "concurrent transaction number is N": the number follows in the next cluster, as text from a server
        // whose transaction numbers are 64 bits wide.
        if (s[1] == isc_concurrent_transaction && s[2] == isc_arg_number) concurrente = static_cast<long>(s[3]);
        if (s[1] == isc_concurrent_transaction && s[2] == isc_arg_string)
            concurrente = std::strtol(reinterpret_cast<const char*>(s[3]), nullptr, 10);
    }
    // The SQL code comes from the whole vector. The concurrent transaction number stays empty when
    // no such cluster was found.
    ErreurBase erreur(message, std::move(codes), static_cast<int>(api().sqlcode(statut)));
    erreur.setTransactionConcurrente(concurrente);
    throw erreur;
}
