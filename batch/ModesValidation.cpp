/*
 * Lists the ways a run's work can be committed, parses the command line's choice into a
 * Validation, maps a Validation back to its mode, and builds the --help text for them. Every
 * function goes through the one table kModes, whose entry without a Validation stands for any
 * count of products.
 */
#include "ModesValidation.h"

#include <algorithm>

namespace {

// Order matters: the first entry is the default (modeParDefaut), the help lists the modes in this
// order, and the entry with no Validation is the one modeNombre returns.
constexpr ModeValidation kModes[] = {
    {"temps", "Produits entiers groupés (défaut)",
     "des produits entiers ensemble, une demi-seconde au moins après\n"
     "l'enregistrement précédent (plus quand enregistrer est long) : un\n"
     "arrêt ou une panne perd au plus ce travail, une erreur garde les\n"
     "produits d'avant ;",
     Validation{1, kIntervalleValidation}},
    {"produit", "Après chaque produit",
     "après chaque produit : les autres utilisateurs n'attendent que sur\n"
     "les lignes d'un produit, mais le recalcul est bien plus long ;",
     Validation{1}},
    {"lot", "À la fin du recalcul (tout ou rien)",
     "à la fin seulement : tout ou rien (avec --tous-magasins, toute la\n"
     "société), mais les lignes écrites restent bloquées pour les autres\n"
     "utilisateurs jusqu'à la fin du recalcul ;",
     Validation{0}},
    {"N", "Tous les N produits", "tous les N produits, entre les deux.", std::nullopt},
};

// The names' column in --help, after two blanks.
constexpr std::size_t kColonneNoms = 9;

bool meme(const Validation& a, const Validation& b) {
    return a.produits == b.produits && a.intervalle == b.intervalle;
}

// find_if's result is dereferenced unchecked, so kModes must keep an entry without a Validation.
const ModeValidation& modeNombre() {
    return *std::find_if(std::begin(kModes), std::end(kModes), [](const ModeValidation& m) { return !m.validation; });
}

}  // namespace

std::span<const ModeValidation> modesValidation() { return kModes; }

const ModeValidation& modeParDefaut() { return kModes[0]; }

// Named modes are tried first, so "lot" gives {0}, while the digits "0" are refused by the >= 1
// test below.
Validation lireValidation(const std::string& texte) {
    for (const ModeValidation& mode : kModes)
        if (mode.validation && texte == mode.nom) return *mode.validation;
    // At most nine digits keeps std::stoi within int; "12" gives Validation{12} with a zero
    // interval.
    const bool entier =
        !texte.empty() && texte.size() <= 9 && texte.find_first_not_of("0123456789") == std::string::npos;
    if (entier && std::stoi(texte) >= 1) return {std::stoi(texte)};
    std::string noms;
    for (const ModeValidation& mode : kModes)
        if (mode.validation) noms += std::string(mode.nom) + ", ";
    // Replaces the trailing ", " so the message reads "temps, produit, lot ou un nombre de
    // produits".
    noms.replace(noms.size() - 2, 2, " ou un nombre de produits");
    throw ErreurSaisie("validation inconnue : « " + texte + " » ; " + noms + " attendu");
}

// Both fields must match: {1, 0ms} is produit, not temps (500ms), and {5} falls to the N entry.
const ModeValidation& modeDe(const Validation& validation) {
    for (const ModeValidation& mode : kModes)
        if (mode.validation && meme(*mode.validation, validation)) return mode;
    return modeNombre();
}

const std::string& aideValidation() {
    static const std::string aide = [] {
        std::string texte = "quand le travail est enregistré dans la base (par défaut : la 4e ligne du fichier\n"
                            "de paramètres, sinon " + std::string(modeParDefaut().nom) +
                            ") ; un produit est toujours écrit entier ou pas du tout :";
        for (const ModeValidation& mode : kModes) {
            std::string tete = "  " + std::string(mode.nom);
            tete.resize(2 + kColonneNoms, ' ');
            // Each line of the mode's text becomes its own help line: the first carries the name
            // padded to column 11, the later ones blanks. The <= test also takes the last line,
            // which has no newline.
            for (std::size_t debut = 0; debut <= mode.sens.size();) {
                const std::size_t fin = std::min(mode.sens.find('\n', debut), mode.sens.size());
                texte += "\n" + tete + std::string(mode.sens.substr(debut, fin - debut));
                tete.assign(2 + kColonneNoms, ' ');
                debut = fin + 1;
            }
        }
        return texte;
    }();
    return aide;
}
