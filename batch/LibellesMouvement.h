// A movement of the journal as the operator reads it, for a product's history and for the checks' anomalies
// alike: its kind and its date in French.
#pragma once

#include <string>
#include <string_view>

// What a movement kind is, in French ("Livraison", "Bon d'entrée"...).
std::string_view libelleMouvement(std::string_view piece);
// A date of the journal, YYYY-MM-DD, as French writes it: DD/MM/YYYY.
std::string dateFrancaise(const std::string& iso);
