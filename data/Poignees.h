// One owner per handle of the Firebird client library (attachment, transaction, statement, cursor): each gives
// its handle back when it goes, never throwing, and can be moved but not copied.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

// How a handle goes back to the client library: the server's error thrown when signaler is true (an owner
// giving it back on request), ignored otherwise (an owner going away).
using Restitution = void (*)(std::uint32_t poignee, bool signaler);

template <Restitution kRestitution>
class Poignee {
public:
    Poignee() noexcept = default;
    explicit Poignee(std::uint32_t valeur) noexcept : valeur_(valeur) {}
    ~Poignee() {
        if (valeur_) kRestitution(valeur_, false);
    }
    Poignee(Poignee&& autre) noexcept : valeur_(std::exchange(autre.valeur_, 0)) {}
    Poignee& operator=(Poignee&& autre) noexcept {
        if (this != &autre) {
            if (valeur_) kRestitution(valeur_, false);
            valeur_ = std::exchange(autre.valeur_, 0);
        }
        return *this;
    }
    Poignee(const Poignee&) = delete;
    Poignee& operator=(const Poignee&) = delete;

    std::uint32_t valeur() const noexcept { return valeur_; }
    explicit operator bool() const noexcept { return valeur_ != 0; }
    // Gives it back now; the handle is forgotten even when the server's error is thrown.
    void restituer() {
        if (const std::uint32_t valeur = std::exchange(valeur_, 0)) kRestitution(valeur, true);
    }
    // Forgets it without giving it back: the server already took it back with what it belonged to.
    void oublier() noexcept { valeur_ = 0; }

private:
    std::uint32_t valeur_ = 0;
};

void detacher(std::uint32_t attachement, bool signaler);
void annulerTransaction(std::uint32_t transaction, bool signaler);
void supprimerInstruction(std::uint32_t instruction, bool signaler);
void fermerCurseur(std::uint32_t instruction, bool signaler);

// An attachment to a database, detached when it goes.
using Attachement = Poignee<&detacher>;

// A prepared statement, dropped when it goes.
using PoigneeInstruction = Poignee<&supprimerInstruction>;

// A transaction, rolled back when it goes unless it was committed.
class Transaction {
public:
    Transaction() noexcept = default;
    // Starts one on the attachment with that parameter block.
    Transaction(std::uint32_t attachement, std::string_view parametres);

    std::uint32_t poignee() const noexcept { return poignee_.valeur(); }
    bool active() const noexcept { return static_cast<bool>(poignee_); }

    // Commits it; it ends, even when the commit fails (its error thrown).
    void valider();
    // Commits it and starts the next one on the attachment with those parameters; when the commit fails, it
    // stays as it was, to be rolled back.
    void validerPuisReprendre(std::uint32_t attachement, std::string_view parametres);
    // Undoes the work since the last commit and goes on (rollback retaining).
    void annulerEtContinuer();
    // Rolls it back, ignoring the server's error.
    void abandonner() noexcept { poignee_ = {}; }
    // Runs a statement with neither parameter nor row in it (a savepoint).
    void executer(std::uint32_t attachement, const char* sql);

private:
    Poignee<&annulerTransaction> poignee_;
    std::uint32_t attachement_ = 0;  // whose calls are watched (see Veille.h)
};

// The cursor a statement opened in a transaction, closed when it goes.
class Curseur {
public:
    Curseur() noexcept = default;
    Curseur(std::uint32_t instruction, std::uint32_t transaction) noexcept
        : instruction_(instruction), transaction_(transaction) {}

    explicit operator bool() const noexcept { return static_cast<bool>(instruction_); }
    bool ouvertDans(std::uint32_t transaction) const noexcept { return instruction_ && transaction_ == transaction; }
    // Closes it; the server's error is thrown.
    void fermer() { instruction_.restituer(); }
    // Its statement was dropped, which closed it.
    void oublier() noexcept { instruction_.oublier(); }

private:
    Poignee<&fermerCurseur> instruction_;
    std::uint32_t transaction_ = 0;
};
