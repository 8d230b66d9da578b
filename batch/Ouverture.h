// Opening a company, the one way every front end does it: the company's database on the configured server
// (or this machine's engine), its store and product lists open; the access code is then the caller's to ask
// (Acces.h).
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Connexion.h"

class Requete;
class Tdatam;
class TForm1;

// The company database of a list's CHEMIN: the folder, as the server sees it, then "\CONTACT.DTK".
std::string fichierSociete(const std::string& chemin);

// The memory a company's attachment may give its page cache. A run's grouped commits write each page they
// changed once, and the rest of the time pages stay in memory: with the whole database cached a run writes
// little more than its commits. RSS grows only with the pages actually read, so a small database costs
// little.
inline constexpr std::size_t kCacheSociete = 64u << 20;

// Gives up, from another thread, an opening under way, at once whatever step it is at. The client library
// can cancel nothing on an attachment not yet made, which waits up to the connection's delay on a server that
// takes the connection and never answers: the network links the attachment made are shut, which ends that
// wait. Once attached, its link is cut. An opening given up before it attaches does not attach.
class AbandonOuverture {
public:
    // Any thread. A link the attachment makes just after is shut by the next call.
    void abandonner();
    bool abandonnee() const;

    // For the opening: the attachment is about to be made (the links open now are not its); false when the
    // opening is given up already. Then it is made.
    bool avantAttachement();
    void attachee(Annulation annulation);

private:
    mutable std::mutex verrou_;
    bool abandonnee_ = false;
    bool enCours_ = false;  // between the two steps: the links made since are the attachment's
    std::vector<unsigned long> liensAvant_;  // the sockets open before it, by inode
    std::optional<Annulation> annulation_;
};

// What Activer does for the company of the list's current row: the connection of form1 pointed at the server
// address (when one is configured) and at the company's database with a page cache for a run (kCacheSociete),
// connected again (which closes every list open on it; a link the server lost is only forgotten), then the
// store list and the product list opened. Given up (abandon), the connection is left closed.
void ouvrirSociete(const Requete& listeSocietes, const std::string& adresseServeur, TForm1& form1,
                   AbandonOuverture* abandon = nullptr);

// The company list of datam opened on the server address (when one is configured), its connection attached
// first when it is not. Given up (abandon), the connection is left closed.
void ouvrirListeSocietes(Tdatam& datam, const std::string& adresseServeur, AbandonOuverture* abandon);
