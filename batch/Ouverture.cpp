#include "Ouverture.h"

#include "Requete.h"
#include "USTOCK.h"

std::string fichierSociete(const std::string& chemin) { return chemin + "\\CONTACT.DTK"; }

void ouvrirSociete(const Requete& listeSocietes, const std::string& adresseServeur, TForm1& form1) {
    Connexion& dbsource = form1.dbsource;
    if (!adresseServeur.empty()) dbsource.setHostName(adresseServeur);
    dbsource.setCacheMaximal(kCacheSociete);
    dbsource.disconnect();
    dbsource.setDatabase(fichierSociete(listeSocietes.texte("CHEMIN")));
    dbsource.connect();
    form1.Modele.open();
    form1.produit.open();
}
