// An explicit transaction on a connection, for work that must land whole: while it lives, every statement
// of the connection runs in it and nothing is committed until valider(). It reads committed data, records
// versions, and does not wait for another user's lock, like the connection's auto-commit transaction.
#pragma once

#include "Connexion.h"

class TransactionExplicite {
public:
    // Starts it; the connection must be attached and have no other explicit transaction.
    explicit TransactionExplicite(Connexion& connexion);
    // Rolls back what was not committed; the connection's statements run auto-committed again.
    ~TransactionExplicite();
    TransactionExplicite(const TransactionExplicite&) = delete;
    TransactionExplicite& operator=(const TransactionExplicite&) = delete;

    // Commits the work so far and goes on in the same transaction (commit retaining).
    void valider();
    // Undoes the work since the last valider() and goes on (rollback retaining).
    void annuler();

private:
    void signaler(Enregistreur::Etape etape);

    Connexion& connexion_;
};
