// The data module: the company-list connection and its list, the current company's connection,
// the purchase-price flag and the price-derivation statements, all living for the whole run.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "Connexion.h"
#include "ErreurBase.h"
#include "Executeur.h"
#include "Requete.h"

// The company list's attachment: the alias "mabase", on the configured server when there is one.
std::string baseListeSocietes(const std::string& adresseServeur);

class Tdatam {
public:
    // Shows an error raised during creation; creation goes on all the same.
    using RapportErreur = std::function<void(const std::exception&)>;

    // adresseServeur is the configured server address, empty for local connections; delaiConnexion how long
    // both connections wait for a server that does not answer, in seconds.
    Tdatam(std::string adresseServeur, const RapportErreur& rapport, int delaiConnexion = kDelaiConnexionParDefaut);
    // The company list left closed, for a caller that attaches it later (reprendreListe) beside its window.
    struct SansListe {};
    Tdatam(std::string adresseServeur, SansListe, int delaiConnexion = kDelaiConnexionParDefaut);
    Tdatam(const Tdatam&) = delete;
    Tdatam& operator=(const Tdatam&) = delete;

    Connexion societe;
    Requete socsource{societe, "select * from societes"};
    Connexion dbsource;
    Requete entete{dbsource, "SELECT MAJPRIXACHATPRODUIT FROM entete"};
    Executeur upprod;   // every product's purchase price from its stock cost in a store
    Executeur upprod1;  // the distributor price from the purchase price and its margin
    Executeur upprod2;  // sale price 1
    Executeur upprod3;  // sale price 2
    Executeur upprod4;  // sale price 3
    Executeur upprod5;  // sale price 4
    Executeur upprod6;  // sale price 5

    const std::string& adresseServeur() const { return adresseServeur_; }
    // The company list attached on that server address: later than creation, or again after the user corrected
    // the settings.
    void reprendreListe(std::string adresseServeur);

private:
    void DataModuleCreate();

    std::string adresseServeur_;
};
