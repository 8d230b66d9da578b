/*
 * Prints columns padded to their widest cell, with the titles first and a dashed rule under them,
 * and formats numbers the French way with a comma and optional thousands separators.
 */
#include "Tableau.h"

#include <algorithm>
#include <cstdio>

namespace {

// Counts every byte except UTF-8 continuation bytes, so each code point counts once: « é » is two
// bytes but width 1.
std::size_t largeur(const std::string& texte) {
    return static_cast<std::size_t>(std::count_if(texte.begin(), texte.end(),
                                                   [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void imprimerTableau(std::ostream& sortie, const std::vector<ColonneTableau>& colonnes,
                     const std::vector<std::vector<std::string>>& lignes) {
    std::vector<std::string> titres, traits;
    std::vector<std::size_t> largeurs;
    for (const ColonneTableau& c : colonnes) {
        titres.push_back(c.titre);
        largeurs.push_back(largeur(c.titre));
    }
    for (const auto& ligne : lignes)
        for (std::size_t i = 0; i < ligne.size(); ++i) largeurs[i] = std::max(largeurs[i], largeur(ligne[i]));
    for (std::size_t l : largeurs) traits.push_back(std::string(l, '-'));

    auto imprimer = [&](const std::vector<std::string>& cellules) {
        std::string texte;
        for (std::size_t i = 0; i < cellules.size(); ++i) {
            const std::string marge(largeurs[i] - largeur(cellules[i]), ' ');
            texte += (i ? "  " : "") + (colonnes[i].aDroite ? marge + cellules[i] : cellules[i] + marge);
        }
        // Trailing spaces are cut, including the padding of a last left-aligned column; an
        // all-blank line becomes empty, since npos + 1 wraps to 0.
        texte.erase(texte.find_last_not_of(' ') + 1);
        sortie << texte << '\n';
    };
    imprimer(titres);
    imprimer(traits);
    for (const auto& ligne : lignes) imprimer(ligne);
}

std::string nombreFrancais(double x, int decimales, bool signe, bool milliers) {
    char texte[48];
    std::snprintf(texte, sizeof texte, signe ? "%+.*f" : "%.*f", decimales, x);
    std::string s = texte;
    std::replace(s.begin(), s.end(), '.', ',');
    if (!milliers) return s;
    constexpr const char* kEspaceFine = "\u202F";
    const std::size_t debut = s.find_first_of("0123456789");
    // Walks left from the comma, or from the end when there are no decimals, inserting a separator
    // before every three digits; inserting at fin - 3 leaves the earlier positions unchanged.
    // Example: 1234567.891 with 2 decimals gives 1 234 567,89. A leading sign is skipped, since
    // debut is the first digit.
    for (std::size_t fin = std::min(s.find(','), s.size()); fin > debut + 3; fin -= 3) s.insert(fin - 3, kEspaceFine);
    return s;
}
