/*
 * Opens one demo company's database and prints a product's movement journal for one store.
 * connecterSociete looks the company up in the companies list file, fails with a message naming it
 * if absent, and hands the found row to ouvrirSociete so that dbsource is connected.
 * afficherJournal then loads the history through a form bound to that connection and prints it.
 */
#include <stdexcept>

#include "Demo.h"
#include "Ouverture.h"
#include "Historique.h"
#include "Requete.h"
#include "USTOCK.h"

namespace {

// Opens a lookup of one row; finding none is an error naming what is missing.
void exigerLigne(Requete& requete, const std::string& manque) {
    requete.open();
    if (requete.eof()) throw std::runtime_error(manque);
}

}  // namespace

void connecterSociete(Connexion& dbsource, const std::filesystem::path& dossier, const std::string& societe) {
    Connexion liste;
    liste.setDatabase((dossier / kFichierSocietes).string());
    liste.connect();
    Requete chemin(liste, "select SOCIETE, CHEMIN from SOCIETES where SOCIETE = :societe");
    chemin.setTexte("societe", societe);
    exigerLigne(chemin, "Société inconnue dans la démonstration : " + societe);
    TForm1 form1(dbsource);
    ouvrirSociete(chemin, "", form1);
}

void afficherJournal(std::ostream& sortie, const std::filesystem::path& dossier, const std::string& societe,
                     const std::string& produit, const std::string& magasin) {
    Connexion dbsource;
    connecterSociete(dbsource, dossier, societe);
    TForm1 form1(dbsource);
    imprimerHistorique(sortie, chargerHistorique(form1, produit, magasin));
}
