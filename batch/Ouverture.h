// Opening a company, the one way every front end does it: the company's database on the configured server
// (or this machine's engine), its store and product lists open; the access code is then the caller's to ask
// (Acces.h).
#pragma once

#include <cstddef>
#include <string>

class Requete;
class TForm1;

// The company database of a list's CHEMIN: the folder, as the server sees it, then "\CONTACT.DTK".
std::string fichierSociete(const std::string& chemin);

// The memory a company's attachment may give its page cache. A run's grouped commits write each page they
// changed once, and the rest of the time pages stay in memory: with the whole database cached a run writes
// little more than its commits. RSS grows only with the pages actually read, so a small database costs
// little.
inline constexpr std::size_t kCacheSociete = 64u << 20;

// What Activer does for the company of the list's current row: the connection of form1 pointed at the server
// address (when one is configured) and at the company's database with a page cache for a run (kCacheSociete),
// connected again (which closes every list open on it), then the store list and the product list opened.
void ouvrirSociete(const Requete& listeSocietes, const std::string& adresseServeur, TForm1& form1);
