/*
 * Keeps a run's progress for display. The batch calls magasinCommence and passeCommence as stores
 * and passes begin, then attenteCommence and attenteFinie around each wait, which pushes both
 * start times later by the time waited. ecoule and reste read the time through horloge, which
 * stays frozen at a wait's start while that wait lasts.
 */
#include "Avancement.h"

#include <cstdio>

using std::chrono::duration_cast;
using std::chrono::seconds;

void Avancement::magasinCommence(int tour, const std::string& magasin) {
    tour_ = tour;
    magasin_ = magasin;
}

void Avancement::passeCommence(int passe, int produits, Horloge::time_point maintenant) {
    passe_ = passe;
    total_ = restants_ = produits;
    produit_.clear();
    debutPasse_ = maintenant;
    // Only the first pass sets debut_, so ecoule counts across all later passes.
    if (!debut_) debut_ = maintenant;
}

void Avancement::attenteCommence(Horloge::time_point maintenant) {
    // A second call during the same wait keeps the first moment.
    if (!attenteDepuis_) attenteDepuis_ = maintenant;
}

void Avancement::attenteFinie(Horloge::time_point maintenant) {
    if (!attenteDepuis_) return;
    const auto attente = maintenant - *attenteDepuis_;
    if (debut_) *debut_ += attente;
    debutPasse_ += attente;
    attenteDepuis_.reset();
}

seconds Avancement::ecoule(Horloge::time_point maintenant) const {
    return debut_ ? duration_cast<seconds>(horloge(maintenant) - *debut_) : seconds(0);
}

std::optional<seconds> Avancement::reste(Horloge::time_point maintenant) const {
    if (faits() <= 0) return std::nullopt;
    // The pace so far is extended to the products left: 4 done in 60 s with 6 remaining gives 15 s
    // each, so 90 s left.
    const auto parProduit = (horloge(maintenant) - debutPasse_) / faits();
    return duration_cast<seconds>(parProduit * restants_);
}

std::string dureeFrancaise(seconds duree) {
    const long long s = duree.count();
    char texte[32];
    if (s < 60)
        std::snprintf(texte, sizeof texte, "%lld s", s);
    else if (s < 3600)
        std::snprintf(texte, sizeof texte, "%lld min %02lld s", s / 60, s % 60);
    else
        std::snprintf(texte, sizeof texte, "%lld h %02lld min", s / 3600, s % 3600 / 60);
    return texte;
}
