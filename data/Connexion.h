// One attachment to a Firebird database and the auto-commit transaction it starts when a statement needs one;
// while an explicit transaction is open on it (TransactionExplicite), every statement runs in that one instead
// and the auto-commit one is ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FinTransaction.h"
#include "Observateur.h"
#include "Temoin.h"
#include "Poignees.h"

// How long an attachment waits for a server that does not answer, in seconds, unless told otherwise.
inline constexpr int kDelaiConnexionParDefaut = 15;
// How long a call to the server may go without an answer once attached before it is interrupted and its link cut,
// in seconds: far more than any statement of a run takes on a living server (the price statements of a large
// company take seconds), far less than a night.
inline constexpr int kDelaiInstructionParDefaut = 300;

// Cancels, from another thread, the call an attachment is running: a statement the server is slow to end, or
// one a frozen server will never answer. Taken while the connection is attached; harmless once it is not.
class Annulation {
public:
    explicit Annulation(std::uint32_t attachement = 0) : attachement_(attachement) {}
    // The statement running fails at once with the server's "operation was cancelled"; nothing when none runs.
    void interrompre() const noexcept;
    // The link to the server is cut: the running call fails at once and the server rolls back what the
    // attachment had not committed (a server attachment only; the local engine has no link to cut).
    void couper() const noexcept;

private:
    std::uint32_t attachement_;
};

class Connexion {
public:
    Connexion() = default;
    ~Connexion();
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;

    void setHostName(std::string hote) { hote_ = std::move(hote); }
    const std::string& hostName() const { return hote_; }
    void setPort(int port) { port_ = port; }
    int port() const { return port_; }
    void setDatabase(std::string base) { base_ = std::move(base); }
    const std::string& database() const { return base_; }
    // A page cache of the attachment's own, taken at the next connect(): room for every page of the database
    // and a quarter more, within that many bytes of memory; 0 (the default) leaves the server's. A server
    // whose cache other attachments already share keeps its own.
    void setCacheMaximal(std::size_t octets) { cacheMaximal_ = octets; }

    // What the server is given: "base", "hote:base", or "hote/port:base" (port 0 stands for 3050).
    std::string chaineAttachement() const;
    // How long connect() waits for a server that does not answer before it fails, in seconds.
    void setDelaiConnexion(int secondes) { delaiConnexion_ = secondes; }
    // How long each later call may wait for the server's answer before it is interrupted, then the link cut,
    // and the call fails as a server without answer (ErreurBase::sansReponse); 0: without bound.
    void setDelaiInstruction(int secondes);

    // Attaches; nothing when already connected. The auto-commit transaction starts with the first statement.
    void connect();
    // Closes every query open on it (ignoring their errors) and drops its statements, rolls back an explicit
    // transaction still open, commits and detaches; nothing when not connected.
    void disconnect();
    bool connected() const { return static_cast<bool>(attachement_); }
    Annulation annulation() const { return Annulation(attachement_.valeur()); }

    // What the server says of the attached database: its page size and pages, the attachment's page
    // cache, and the pages read from and written to the file since the database was opened.
    struct Etat {
        long taillePage = 0;
        long pages = 0;
        long pagesCache = 0;
        long lectures = 0;
        long ecritures = 0;
    };
    Etat etat() const;

    void setObservateur(std::shared_ptr<Observateur> observateur) { observateur_ = std::move(observateur); }
    Observateur* observateur() const { return observateur_.get(); }

    // Told of the writes and commits of the connection (see TemoinEcritures); not owned.
    void setTemoin(TemoinEcritures* temoin) { temoin_ = temoin; }
    TemoinEcritures* temoin() const { return temoin_; }

    bool transactionExplicite() const { return explicite_ != nullptr; }

    // For the statements, queries and explicit transactions of the connection.
    std::uint32_t poigneeAttachement() const { return attachement_.valeur(); }
    // The transaction statements run in now: the explicit one, else the auto-commit one, started when needed.
    std::uint32_t transactionCourante();
    // Ends the auto-commit transaction, after telling the queries reading in it, before an explicit one
    // starts. Its commits retain their context, so that for as long as it lives it keeps the database's oldest
    // snapshot where it stood at its start: the versions every later commit leaves behind could not be
    // collected until the next attachment reads them.
    void terminerAuto();
    // Until it ends (or the connection closes, which rolls it back), statements run in that transaction.
    void commencerExplicite(Transaction& transaction) { explicite_ = &transaction; }
    void finirExplicite(const Transaction& transaction) noexcept {
        if (explicite_ == &transaction) explicite_ = nullptr;
    }
    AvisFinTransaction& finTransaction() { return finTransaction_; }

private:
    std::string hote_;
    int port_ = 0;
    std::string base_;
    std::size_t cacheMaximal_ = 0;
    int delaiConnexion_ = kDelaiConnexionParDefaut;
    int delaiInstruction_ = kDelaiInstructionParDefaut;
    Attachement attachement_;
    Transaction auto_;
    Transaction* explicite_ = nullptr;
    AvisFinTransaction finTransaction_;
    std::shared_ptr<Observateur> observateur_;
    TemoinEcritures* temoin_ = nullptr;
};

// True when the attachment string names no server: the database is opened by this machine's embedded engine
// only, never handed to a server on localhost.
bool estLocale(std::string_view chaine);

// Creates an empty database (user SYSDBA, WIN1252 text) at the attachment string given.
void creerBase(const std::string& chaine);
