// What a database error means to the person running the program, in French: what happened and what to do,
// followed by the server's own text on a line of its own.
#pragma once

#include <string>

#include "ErreurBase.h"

enum class NatureErreur {
    Verrou,               // another user's transaction holds the row
    LiaisonPerdue,        // the server or the connection went away during the work
    ServeurInjoignable,   // nothing answers at the server address
    FichierIntrouvable,   // the database file, or the file behind an alias, cannot be opened
    BaseOccupee,          // another program of this machine holds the file for itself (the engine's Super mode)
    AccesRefuse,          // the server refused the user name or the password
    StructureIncomplete,  // a table or a column the statement names is missing
    BaseEndommagee,       // the file is not a database the engine can read, or its pages are damaged
    AutreStructure,       // a database file of another server version (a Firebird 2.5 file for this engine)
    Interdit,             // no permission: the file (when opening) or the table (the database's own rights)
    Annulee,              // cancelled from another thread (a stop asked for)
    ValeurTropLongue,     // a text longer than its column (a code no row can have)
    SansReponse,          // a call the server did not answer within the connection's delay: cut
    LectureSeule,         // the database is set read-only (gfix -mode read_only)
    Autre,
};

// From the first code of the error's status vector that tells.
NatureErreur natureErreur(const ErreurBase& erreur);

// The error of an attachment to `chaine` that failed; `locale`: opened by this machine's embedded engine;
// `secondesSansReponse`: the wait for the server ran out after that many seconds (0: it did not).
ErreurBase erreurOuverture(const ErreurBase& serveur, const std::string& chaine, bool locale,
                           int secondesSansReponse = 0);

// The error met while working on `sujet` ("le produit P1"), explained, with what the failure left written;
// an explained error is kept as it is.
ErreurBase expliquerErreur(const ErreurBase& erreur, const std::string& sujet, const std::string& consequence = {});

// "Détail : " and the server's text on one line.
std::string ligneDetail(const std::string& texteServeur);
