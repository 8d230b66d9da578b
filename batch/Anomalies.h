// The checks' anomalies as the operator reads them: each check's title and the values it found, the movement it
// names, in one table of columns read by the report's second section, the terminal and the windows.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Controles.h"
#include "Rapport.h"

// Before the number of anomalies the checks found, in a report's totals or under a history.
inline constexpr const char* kAnomaliesTrouvees = "Anomalies trouvées par les contrôles : ";

// The check's title, in French ("Stock négatif"...).
std::string_view titreControle(Controle controle);
// The values the check found, in French, numbers in the format's way.
std::string detailAnomalie(const Anomalie& anomalie, FormatCsv format);

// The checks' rules for a run of today: the run's day, and the cost factor given.
ReglesControle reglesDuJour(double facteurCout = ReglesControle{}.facteurCout);

// A column of the anomalies' table: its title, whether it holds a number, its cell for an anomaly found in a
// store, and whether it names the store or the product (left out of a product's own list).
struct ColonneAnomalie {
    std::string titre;
    bool nombre;
    std::string (*cellule)(const std::string& magasin, const Anomalie& anomalie, FormatCsv format);
    bool magasinOuProduit = false;
};
const std::vector<ColonneAnomalie>& colonnesAnomalies();

// One product's anomalies as an aligned table, without its store and its code.
void imprimerAnomaliesProduit(std::ostream& sortie, const std::vector<Anomalie>& anomalies);
