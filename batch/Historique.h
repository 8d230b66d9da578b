// A product's cost history in a store: its movement journal replayed by the recalculation's own engine,
// nothing written, with the quantity and the cost reached after each movement.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "USTOCK.h"

struct HistoriqueProduit {
    std::string produit, description, magasin, nomMagasin;
    Historique historique;
    // The preview's own replay (the values the run would write, the costs coming from other products
    // recalculated first), not the database as it is.
    bool apercu = false;
    bool controles = false;  // the checks watched the replay: its account holds their anomalies
};

// A column of a history's table: its title, whether it holds a number, and its cell for a movement and the
// state the replay reached after it (thousands apart when milliers). One list for every form of the table.
struct ColonneHistorique {
    std::string titre;
    bool nombre;
    std::string (*cellule)(const LigneMouvement& ligne, const EtatCout& apres, bool milliers);
};
const std::vector<ColonneHistorique>& colonnesHistorique();
// The movement on one line per column, "Titre : cellule", for a note about one point of the chart.
std::string decrireMouvement(const LigneMouvement& ligne, const EtatCout& apres);

// The managed products, code and description, in code order: those whose history can be asked for.
std::vector<std::pair<std::string, std::string>> produitsGeres(Connexion& base);

// Replays the product in the store as the database holds it, or takes the preview's replay when one is
// given; an unknown product or store is an error naming it. With controles, the checks watch the replay (the
// preview's ran with them).
HistoriqueProduit chargerHistorique(TForm1& form1, const std::string& produit, const std::string& magasin,
                                    const Historique* rejeuApercu = nullptr,
                                    const ReglesControle* controles = nullptr);
// The history as an aligned French table, the opening state first and the end state last; then the anomalies
// when the checks ran.
void imprimerHistorique(std::ostream& sortie, const HistoriqueProduit& historique);
