/*
 * Wraps SQLite's C calls so that any failing return code becomes an ErreurSqlite carrying SQLite's
 * message. BaseSqlite owns the connection and closes it in its destructor. InstructionSqlite
 * prepares on a BaseSqlite, keeps a reference to it to read error messages, and finalizes its
 * statement in its own destructor, so a statement has to be destroyed before its base.
 */
#include "BaseSqlite.h"

#include <sqlite3.h>

namespace {

// A null handle is reported as lack of memory, since there is no connection to ask for a message.
[[noreturn]] void echec(sqlite3* base, const std::string& quoi) {
    throw ErreurSqlite(quoi + " : " + (base ? sqlite3_errmsg(base) : "mémoire insuffisante"));
}

}  // namespace

BaseSqlite::BaseSqlite(const std::filesystem::path& chemin, Ouverture ouverture) {
    int drapeaux = ouverture == Ouverture::Lire ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (ouverture == Ouverture::Creer) drapeaux |= SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE;
    // CREATE together with EXCLUSIVE is what makes Creer fail on a file that already exists.
    // NOFOLLOW refuses a path that is a symbolic link.
    if (sqlite3_open_v2(chemin.c_str(), &base_, drapeaux | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        const std::string message = base_ ? sqlite3_errmsg(base_) : "mémoire insuffisante";
        // SQLite can hand back a handle even when the open fails. It is closed here because the
        // destructor does not run after a constructor throws.
        sqlite3_close(base_);
        base_ = nullptr;
        throw ErreurSqlite("ouverture de " + chemin.string() + " : " + message);
    }
    // A call on a locked file waits up to 5000 ms before it reports busy.
    sqlite3_busy_timeout(base_, 5000);
}

BaseSqlite::~BaseSqlite() { sqlite3_close(base_); }

void BaseSqlite::executer(const std::string& sql) {
    char* erreur = nullptr;
    if (sqlite3_exec(base_, sql.c_str(), nullptr, nullptr, &erreur) != SQLITE_OK) {
        // The message from sqlite3_exec is preferred over the connection's, and it must be
        // released with sqlite3_free.
        const std::string message = erreur ? erreur : sqlite3_errmsg(base_);
        sqlite3_free(erreur);
        throw ErreurSqlite(message);
    }
}

InstructionSqlite::InstructionSqlite(BaseSqlite& base, const std::string& sql) : base_(base) {
    if (sqlite3_prepare_v2(base.poignee(), sql.c_str(), -1, &instruction_, nullptr) != SQLITE_OK)
        echec(base.poignee(), "préparation");
}

InstructionSqlite::~InstructionSqlite() { sqlite3_finalize(instruction_); }

void InstructionSqlite::verifier(int code) const {
    if (code != SQLITE_OK) echec(base_.poignee(), "valeur");
}

InstructionSqlite& InstructionSqlite::lier(int position, std::int64_t valeur) {
    verifier(sqlite3_bind_int64(instruction_, position, valeur));
    return *this;
}

InstructionSqlite& InstructionSqlite::lier(int position, const std::string& texte) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed before the
    // statement is stepped.
    verifier(sqlite3_bind_text(instruction_, position, texte.data(), static_cast<int>(texte.size()), SQLITE_TRANSIENT));
    return *this;
}

InstructionSqlite& InstructionSqlite::lierOctets(int position, const std::string& octets) {
    verifier(sqlite3_bind_blob(instruction_, position, octets.data(), static_cast<int>(octets.size()), SQLITE_TRANSIENT));
    return *this;
}

InstructionSqlite& InstructionSqlite::lierNul(int position) {
    verifier(sqlite3_bind_null(instruction_, position));
    return *this;
}

bool InstructionSqlite::pas() {
    const int code = sqlite3_step(instruction_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Any code other than a row or done throws. echec never returns, so no return is needed after
    // it.
    echec(base_.poignee(), "lecture");
}

void InstructionSqlite::executer() {
    while (pas()) {
    }
    // Any rows are discarded, and the bindings are cleared along with the reset, so the next run
    // must bind every value again.
    reinitialiser();
}

void InstructionSqlite::reinitialiser() {
    sqlite3_reset(instruction_);
    sqlite3_clear_bindings(instruction_);
}

bool InstructionSqlite::estNul(int colonne) const { return sqlite3_column_type(instruction_, colonne) == SQLITE_NULL; }

std::int64_t InstructionSqlite::entier(int colonne) const { return sqlite3_column_int64(instruction_, colonne); }

std::string InstructionSqlite::texte(int colonne) const {
    const auto* octets = static_cast<const char*>(sqlite3_column_blob(instruction_, colonne));
    // Reading the column as a blob returns the stored bytes, zeros included. A null pointer, from
    // a NULL or empty value, gives an empty string.
    return octets ? std::string(octets, static_cast<std::size_t>(sqlite3_column_bytes(instruction_, colonne))) : std::string();
}
