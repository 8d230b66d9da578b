#include "Historique.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "Explication.h"
#include "Lot.h"
#include "Requete.h"
#include "Tableau.h"

namespace {

// What each piece code of the journal is, in the codes' order.
constexpr std::array<std::string_view, kCodesPiece.size()> kMouvements = {
    "Transfert reçu",   "Bon d'entrée",
    "Production (produit fini)", "Retour client",
    "Retour client (composant de kit)", "Livraison",
    "Livraison (composant de kit)", "Production (composant consommé)",
    "Bon de sortie",    "Transfert envoyé"};

std::string dateFrancaise(const std::string& iso) {  // YYYY-MM-DD
    return iso.size() == 10 ? iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) : iso;
}

// The one field of a lookup's row; finding none, or being given a code longer than any the column holds, is a
// choice to correct, naming what is missing.
std::string lireUnique(Connexion& base, const std::string& sql, const std::string& nom, const std::string& valeur,
                       const std::string& manque) {
    Requete requete(base, sql);
    requete.setTexte(nom, valeur);
    try {
        requete.open();
    } catch (const ErreurBase& erreur) {
        if (natureErreur(erreur) != NatureErreur::ValeurTropLongue) throw;
        throw ErreurSaisie(manque + " (ce code est plus long que ceux de la base)");
    }
    if (requete.eof()) throw ErreurSaisie(manque);
    return requete.texte(0);
}

}  // namespace

std::string_view libelleMouvement(std::string_view piece) {
    const auto trouve = std::find(kCodesPiece.begin(), kCodesPiece.end(), piece);
    return trouve == kCodesPiece.end() ? std::string_view("?") : kMouvements[trouve - kCodesPiece.begin()];
}

// Piece codes sort incoming kinds before outgoing ones; the first outgoing kind is the delivery.
bool estEntrant(std::string_view piece) { return piece < kCodesPiece[5]; }

std::vector<std::pair<std::string, std::string>> produitsGeres(Connexion& base) {
    std::vector<std::pair<std::string, std::string>> produits;
    Requete liste(base, "select C_PRODUIT, D1_PROD from PRODUIT where GERE = 'OUI' order by C_PRODUIT");
    for (liste.open(); !liste.eof(); liste.next()) produits.emplace_back(liste.texte(0), liste.texte(1));
    return produits;
}

HistoriqueProduit chargerHistorique(TForm1& form1, const std::string& produit, const std::string& magasin) {
    HistoriqueProduit h;
    h.produit = produit;
    h.magasin = magasin;
    h.description = lireUnique(form1.dbsource, "select D1_PROD from PRODUIT where C_PRODUIT = :prod", "prod", produit,
                               "Produit inconnu : " + produit);
    h.nomMagasin = lireUnique(form1.dbsource, "select MAGASIN from MAGASINS where CODEMAGASIN = :mag", "mag",
                              magasin, "Magasin inconnu : " + magasin);
    h.historique = form1.HistoriqueProduit(produit, magasin);
    return h;
}

void imprimerHistorique(std::ostream& sortie, const HistoriqueProduit& h) {
    const EtatCout& ouverture = h.historique.ouverture;
    sortie << "Historique du coût du produit " << h.produit << " (" << h.description << ")\n"
           << "Magasin " << h.magasin << " (" << h.nomMagasin << ")\n"
           << "Stock d'ouverture : " << nombreFrancais(ouverture.Qte.versReel(), 4) << " au coût de "
           << nombreFrancais(ouverture.Pmup.versReel(), 4) << "\n\n";
    std::vector<std::vector<std::string>> lignes;
    for (const auto& [l, etat] : h.historique.mouvements)
        lignes.push_back({dateFrancaise(l.DATE_BON), l.PIECE, std::string(libelleMouvement(l.PIECE)),
                          std::to_string(l.NUMBON), std::to_string(l.ORDRE), std::to_string(l.ORDRE2),
                          nombreFrancais(estEntrant(l.PIECE) ? l.QTE : -l.QTE, 2, true), nombreFrancais(l.PUHT, 4),
                          nombreFrancais(etat.Qte.versReel(), 4), nombreFrancais(etat.Pmup.versReel(), 4)});
    imprimerTableau(sortie,
                    {{"Date", false}, {"Pièce", false}, {"Mouvement", false}, {"Bon", true}, {"Ligne", true},
                     {"Composant", true}, {"Quantité", true}, {"Prix unitaire", true}, {"Stock", true},
                     {"PMUP", true}},
                    lignes);
    const BilanProduit& fin = h.historique.bilan;
    sortie << '\n' << lignes.size() << " mouvement" << (lignes.size() > 1 ? "s" : "")
           << ", stock en fin de journal : " << nombreFrancais(fin.quantiteRecalculee, 4) << " au coût de "
           << nombreFrancais(fin.coutApres, 4) << '\n';
}
