#include "LibellesMouvement.h"

#include <utility>

#include "Journal.h"

namespace {

// What each piece code of the journal is.
constexpr std::pair<std::string_view, std::string_view> kMouvements[] = {
    {kTransfertRecu, "Transfert reçu"},
    {kBonEntree, "Bon d'entrée"},
    {kProduction, "Production (produit fini)"},
    {kRetourClient, "Retour client"},
    {kRetourComposant, "Retour client (composant de kit)"},
    {kLivraison, "Livraison"},
    {kLivraisonComposant, "Livraison (composant de kit)"},
    {kConsommation, "Production (composant consommé)"},
    {kBonSortie, "Bon de sortie"},
    {kTransfertEnvoye, "Transfert envoyé"},
};

}  // namespace

std::string dateFrancaise(const std::string& iso) {
    return iso.size() == 10 ? iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) : iso;
}

std::string_view libelleMouvement(std::string_view piece) {
    for (const auto& [code, libelle] : kMouvements)
        if (code == piece) return libelle;
    return "?";
}
