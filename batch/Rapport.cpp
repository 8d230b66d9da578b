#include "Rapport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "Tableau.h"

namespace {

// The number as text with the format's decimal separator.
std::string nombre(double x, int decimales, FormatCsv format) {
    std::string texte = nombreFrancais(x, decimales);
    if (format == FormatCsv::Point) std::replace(texte.begin(), texte.end(), ',', '.');
    return texte;
}

std::string champCsv(const std::string& texte, char separateur) {
    if (texte.find_first_of(std::string(1, separateur) + "\"\r\n") == std::string::npos) return texte;
    std::string cite = "\"";
    for (char c : texte) cite += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cite + "\"";
}

std::string entete(const Rapport& rapport) {
    return "Société " + rapport.societe + ", magasin " + rapport.magasin +
           (rapport.complet ? ""
            : rapport.arrete ? " — RECALCUL ARRÊTÉ À LA DEMANDE : seuls les produits enregistrés figurent ici"
                             : " — RECALCUL INTERROMPU : seuls les produits enregistrés figurent ici");
}

}  // namespace

const std::vector<std::string>& titresRapport() {
    static const std::vector<std::string> titres = {"Magasin",          "Produit",        "Désignation",
                                                    "PMUP avant",       "PMUP après",     "Écart PMUP",
                                                    "Qté stock (base)", "Qté recalculée", "Lignes modifiées",
                                                    "Plus grand écart ligne"};
    return titres;
}

// A product's row: the cost before is empty when the stock row had none.
std::vector<std::string> cellulesRapport(const LigneRapport& ligne, FormatCsv format) {
    const BilanProduit& b = ligne.bilan;
    const auto avant = [&](double x) { return b.coutAvant ? nombre(x, 4, format) : std::string(); };
    return {ligne.magasin,
            b.code,
            ligne.description,
            avant(b.coutAvant.value_or(0)),
            nombre(b.coutApres, 4, format),
            avant(b.coutApres - b.coutAvant.value_or(0)),
            nombre(b.quantiteBase, 4, format),
            nombre(b.quantiteRecalculee, 4, format),
            std::to_string(b.lignesModifiees),
            nombre(b.plusGrandEcart, 4, format)};
}

std::vector<std::string> lignesTotaux(const Rapport& rapport, FormatCsv format) {
    const TotauxRapport t = totaux(rapport);
    return {"Produits recalculés : " + std::to_string(t.recalcules),
            "Produits modifiés : " + std::to_string(t.modifies),
            "Lignes modifiées : " + std::to_string(t.lignes),
            "Valeur du stock (quantité recalculée × coût) : " + nombre(t.valeurAvant, 2, format) + " → " +
                nombre(t.valeurApres, 2, format)};
}

bool estModifie(const BilanProduit& bilan) {
    return !bilan.coutAvant || *bilan.coutAvant != bilan.coutApres || bilan.lignesModifiees > 0;
}

void prolonger(BilanProduit& premier, BilanProduit suivant) {
    suivant.coutAvant = premier.coutAvant;
    suivant.quantiteBase = premier.quantiteBase;
    suivant.lignesModifiees = std::max(suivant.lignesModifiees, premier.lignesModifiees);
    suivant.plusGrandEcart = std::max(suivant.plusGrandEcart, premier.plusGrandEcart);
    premier = std::move(suivant);
}

TotauxRapport totaux(const Rapport& rapport) {
    TotauxRapport t;
    for (const LigneRapport& ligne : rapport.produits) {
        const BilanProduit& b = ligne.bilan;
        ++t.recalcules;
        if (estModifie(b)) ++t.modifies;
        t.lignes += b.lignesModifiees;
        t.valeurAvant += b.quantiteRecalculee * b.coutAvant.value_or(0);
        t.valeurApres += b.quantiteRecalculee * b.coutApres;
    }
    return t;
}

double ecartClasse(const BilanProduit& bilan) {
    return bilan.coutAvant ? std::fabs(bilan.coutApres - *bilan.coutAvant) : -1.0;
}

void trierParEcart(Rapport& rapport) {
    // A product whose stock row had no cost has no change to rank: it comes after those that had one.
    std::stable_sort(rapport.produits.begin(), rapport.produits.end(),
                     [&](const LigneRapport& a, const LigneRapport& b) {
                         if (ecartClasse(a.bilan) != ecartClasse(b.bilan))
                             return ecartClasse(a.bilan) > ecartClasse(b.bilan);
                         return std::tie(a.bilan.code, a.magasin) < std::tie(b.bilan.code, b.magasin);
                     });
}

void ecrireCsv(std::ostream& sortie, const Rapport& rapport, FormatCsv format) {
    const char separateur = format == FormatCsv::Francais ? ';' : ',';
    const auto ligne = [&](const std::vector<std::string>& champs) {
        for (std::size_t i = 0; i < champs.size(); ++i)
            sortie << (i ? std::string(1, separateur) : std::string()) << champCsv(champs[i], separateur);
        sortie << "\r\n";
    };
    if (format == FormatCsv::Francais) sortie << "\xEF\xBB\xBF";
    ligne({entete(rapport)});
    ligne(titresRapport());
    for (const LigneRapport& produit : rapport.produits) ligne(cellulesRapport(produit, format));
    for (const std::string& total : lignesTotaux(rapport, format)) ligne({total});
}

void imprimerRapport(std::ostream& sortie, const Rapport& rapport) {
    std::vector<ColonneTableau> colonnes;
    for (std::size_t i = 0; i < titresRapport().size(); ++i) colonnes.push_back({titresRapport()[i], i >= 3});
    std::vector<std::vector<std::string>> lignes;
    for (const LigneRapport& produit : rapport.produits) lignes.push_back(cellulesRapport(produit, FormatCsv::Francais));
    sortie << entete(rapport) << "\n\n";
    imprimerTableau(sortie, colonnes, lignes);
    sortie << '\n';
    for (const std::string& total : lignesTotaux(rapport, FormatCsv::Francais)) sortie << total << '\n';
}

std::filesystem::path cheminRapportParDefaut(const std::string& societe, const std::string& magasin,
                                             std::time_t quand, const std::string& prefixe) {
    const char* donnees = std::getenv("XDG_DATA_HOME");
    const char* maison = std::getenv("HOME");
    const std::filesystem::path racine = donnees && *donnees ? std::filesystem::path(donnees)
                                         : std::filesystem::path(maison && *maison ? maison : ".") / ".local/share";
    char horodatage[32];
    std::tm local{};
    localtime_r(&quand, &local);
    std::strftime(horodatage, sizeof horodatage, "%Y%m%d-%H%M%S", &local);
    return racine / "pmupstock" / "rapports" / (prefixe + societe + "-" + magasin + "-" + horodatage + ".csv");
}

void ecrireRapport(const std::filesystem::path& chemin, const Rapport& rapport, FormatCsv format) {
    std::error_code erreur;
    if (chemin.has_parent_path()) std::filesystem::create_directories(chemin.parent_path(), erreur);
    std::ofstream fichier(chemin, std::ios::binary);
    if (fichier) ecrireCsv(fichier, rapport, format);
    if (!fichier.flush())
        throw std::runtime_error("Impossible d'écrire le rapport dans le fichier \"" + chemin.string() + "\"");
}
