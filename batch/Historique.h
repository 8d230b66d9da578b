// A product's cost history in a store: its movement journal replayed by the recalculation's own engine,
// nothing written, with the quantity and the cost reached after each movement.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "USTOCK.h"

// What a movement kind is, in French ("Livraison", "Bon d'entrée"...).
std::string_view libelleMouvement(std::string_view piece);
bool estEntrant(std::string_view piece);

struct HistoriqueProduit {
    std::string produit, description, magasin, nomMagasin;
    Historique historique;
};

// The managed products, code and description, in code order: those whose history can be asked for.
std::vector<std::pair<std::string, std::string>> produitsGeres(Connexion& base);

// Replays the product in the store; an unknown product or store is an error naming it.
HistoriqueProduit chargerHistorique(TForm1& form1, const std::string& produit, const std::string& magasin);
// The history as an aligned French table, the opening state first and the end state last.
void imprimerHistorique(std::ostream& sortie, const HistoriqueProduit& historique);
