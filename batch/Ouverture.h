// Opening a company, the one way every front end does it: the company's database on the configured server
// (or this machine's engine), its store and product lists open; the access code is then the caller's to ask
// (Acces.h).
#pragma once

#include <string>

class Requete;
class TForm1;

// The company database of a list's CHEMIN: the folder, as the server sees it, then "\CONTACT.DTK".
std::string fichierSociete(const std::string& chemin);

// What Activer does for the company of the list's current row: the connection of form1 pointed at the server
// address (when one is configured) and at the company's database, connected again (which closes every list
// open on it), then the store list and the product list opened.
void ouvrirSociete(const Requete& listeSocietes, const std::string& adresseServeur, TForm1& form1);
