// One attachment to a Firebird database and the auto-commit transaction it keeps; while an explicit
// transaction is open on it (TransactionExplicite), every statement runs in that one instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Instruction;
class Requete;
class TransactionExplicite;

// Told of each statement just before it runs, with its text and bound values, and of each step of an
// explicit transaction (a connection has none by default).
class Enregistreur {
public:
    enum class Etape { Debut, Validation, Annulation, Fin };
    virtual ~Enregistreur() = default;
    virtual void execution(const Instruction& instruction) = 0;
    virtual void transaction(Etape etape) = 0;
};

// How long an attachment waits for a server that does not answer, in seconds, unless told otherwise.
inline constexpr int kDelaiConnexionParDefaut = 15;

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

    // What the server is given: "base", "hote:base", or "hote/port:base" (port 0 stands for 3050).
    std::string chaineAttachement() const;
    // How long connect() waits for a server that does not answer before it fails, in seconds.
    void setDelaiConnexion(int secondes) { delaiConnexion_ = secondes; }

    // Attaches and starts the transaction; nothing when already connected.
    void connect();
    // Closes every query open on it (ignoring their errors), rolls back an explicit transaction still open,
    // commits and detaches; nothing when not connected.
    void disconnect();
    bool connected() const { return base_poignee_ != 0; }
    Annulation annulation() const { return Annulation(base_poignee_); }

    void setEnregistreur(std::shared_ptr<Enregistreur> enregistreur) { enregistreur_ = std::move(enregistreur); }

    bool transactionExplicite() const { return transactionExplicite_ != 0; }

private:
    friend class Instruction;
    friend class Requete;
    friend class TransactionExplicite;

    // The transaction statements run in now.
    std::uint32_t* transactionCourante() {
        return transactionExplicite_ ? &transactionExplicite_ : &transactionAuto_;
    }
    // Before a transaction ends, which closes its cursors: each query reading in it keeps what it holds.
    void avantFinDe(std::uint32_t transaction);

    std::string hote_;
    int port_ = 0;
    std::string base_;
    int delaiConnexion_ = kDelaiConnexionParDefaut;
    std::uint32_t base_poignee_ = 0;
    std::uint32_t transactionAuto_ = 0;
    std::uint32_t transactionExplicite_ = 0;
    std::vector<Instruction*> instructions_;
    std::vector<Requete*> requetes_;
    std::shared_ptr<Enregistreur> enregistreur_;
};

// True when the attachment string names no server: the database is opened by this machine's embedded engine
// only, never handed to a server on localhost.
bool estLocale(std::string_view chaine);

// Creates an empty database (user SYSDBA, WIN1252 text) at the attachment string given.
void creerBase(const std::string& chaine);
