// An explicit transaction on a connection, for work that must land whole: while it lives, every statement
// of the connection runs in it and nothing is committed until valider(). It reads committed data and records
// versions like the connection's auto-commit transaction; a row another user holds fails the statement at
// once, or after waiting for it up to the seconds given.
#pragma once

#include <string>

#include "Connexion.h"
#include "Observateur.h"
#include "Poignees.h"

class TransactionExplicite {
public:
    // Starts it; the connection must be attached and have no other explicit transaction. attenteVerrou: the
    // seconds a statement waits for a row another transaction holds (0: it fails at once).
    explicit TransactionExplicite(Connexion& connexion, int attenteVerrou = 0);
    // Rolls back what was not committed, after telling the queries reading in it; the connection's statements
    // run auto-committed again.
    ~TransactionExplicite();
    TransactionExplicite(const TransactionExplicite&) = delete;
    TransactionExplicite& operator=(const TransactionExplicite&) = delete;

    // Commits the work so far and goes on in a new transaction of the same kind, after telling the queries
    // reading in it. Not a commit retaining: that keeps the database's oldest snapshot where it stood, and the
    // versions each later commit leaves behind pile up on the rows until the next attachment collects them.
    void valider();
    // Undoes the work since the last valider() and goes on (rollback retaining).
    void annuler();
    // Marks the point the work can be undone to without undoing what came before it (one point at a time: a
    // new one replaces the last; valider() and annuler() drop it).
    void pointDeReprise();
    // Undoes the work since that point, and goes on.
    void revenirAuPoint();

private:
    void signaler(Observateur::Etape etape);

    Connexion& connexion_;
    std::string parametres_;
    Transaction transaction_;
};
