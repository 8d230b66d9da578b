/*
 * Builds a product's cost history in a store and prints it. chargerHistorique checks through
 * lireUnique that the product and the store exist. It then copies the preview's replay when one is
 * given, or replays the journal, watched by the checks when rules are given. colonnesHistorique
 * holds one column list that both the printed table and the one-movement note read, so their
 * titles and cells always match.
 */
#include "Historique.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "Anomalies.h"
#include "Explication.h"
#include "LibellesMouvement.h"
#include "Lot.h"
#include "Requete.h"
#include "Tableau.h"

namespace {

// The one field of a lookup's row; finding none, or being given a code longer than any the column holds, is a
// choice to correct, naming what is missing.
std::string lireUnique(Connexion& base, const std::string& sql, const std::string& nom, const std::string& valeur,
                       const std::string& manque) {
    Requete requete(base, sql);
    requete.setTexte(nom, valeur);
    try {
        requete.open();
    } catch (const ErreurBase& erreur) {
        // Only a value too long for the column becomes a choice to correct; any other database
        // error propagates as it is.
        if (natureErreur(erreur) != NatureErreur::ValeurTropLongue) throw;
        throw ErreurSaisie(manque + " (ce code est plus long que ceux de la base)");
    }
    // No row means the code is unknown; otherwise the first field of the first row is returned.
    if (requete.eof()) throw ErreurSaisie(manque);
    return requete.texte(0);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> produitsGeres(Connexion& base) {
    std::vector<std::pair<std::string, std::string>> produits;
    Requete liste(base, "select C_PRODUIT, D1_PROD from PRODUIT where GERE = 'OUI' order by C_PRODUIT");
    for (liste.open(); !liste.eof(); liste.next()) produits.emplace_back(liste.texte(0), liste.texte(1));
    return produits;
}

const std::vector<ColonneHistorique>& colonnesHistorique() {
    using L = const LigneMouvement&;
    using E = const EtatCout&;
    // Built once, on the first call, so the reference returned stays valid for the program's life.
    static const std::vector<ColonneHistorique> colonnes = {
        {"Date", false, [](L l, E, bool) { return dateFrancaise(l.DATE_BON); }},
        {"Pièce", false, [](L l, E, bool) { return l.PIECE; }},
        {"Mouvement", false, [](L l, E, bool) { return std::string(libelleMouvement(l.PIECE)); }},
        {"Bon", true, [](L l, E, bool) { return std::to_string(l.NUMBON); }},
        {"Ligne", true, [](L l, E, bool) { return std::to_string(l.ORDRE); }},
        {"Composant", true, [](L l, E, bool) { return std::to_string(l.ORDRE2); }},
        {"Quantité", true,
         [](L l, E, bool m) { return nombreFrancais(estEntrant(l.PIECE) ? l.QTE : -l.QTE, 4, true, m); }},
        {"Prix unitaire", true, [](L l, E, bool m) { return nombreFrancais(l.PUHT, 4, false, m); }},
        {"Stock", true, [](L, E e, bool m) { return nombreFrancais(e.Qte.versReel(), 4, false, m); }},
        {"PMUP", true, [](L, E e, bool m) { return nombreFrancais(e.Pmup.versReel(), 4, false, m); }},
    };
    return colonnes;
}

std::string decrireMouvement(const LigneMouvement& ligne, const EtatCout& apres) {
    std::string texte;
    // The separator goes only between entries, so the text neither starts nor ends with a line
    // break; numbers get thousands apart.
    for (const ColonneHistorique& c : colonnesHistorique())
        texte += (texte.empty() ? "" : "\n") + c.titre + " : " + c.cellule(ligne, apres, true);
    return texte;
}

HistoriqueProduit chargerHistorique(TForm1& form1, const std::string& produit, const std::string& magasin,
                                    const Historique* rejeuApercu, const ReglesControle* controles) {
    HistoriqueProduit h;
    h.produit = produit;
    h.magasin = magasin;
    h.description = lireUnique(form1.dbsource, "select D1_PROD from PRODUIT where C_PRODUIT = :prod", "prod", produit,
                               "Produit inconnu : " + produit);
    h.nomMagasin = lireUnique(form1.dbsource, "select MAGASIN from MAGASINS where CODEMAGASIN = :mag", "mag",
                              magasin, "Magasin inconnu : " + magasin);
    // The flags follow the pointers given, so with both a preview and rules, controles is set
    // without a new replay here.
    h.apercu = rejeuApercu != nullptr;
    h.controles = controles != nullptr;
    if (rejeuApercu) {
        h.historique = *rejeuApercu;
    } else if (controles) {
        // The store's lines left out of the journal are read, and only this product's entry is
        // passed on, or null when it has none.
        const HorsJournalMagasin horsJournal = form1.LireHorsJournal(magasin);
        const auto duProduit = horsJournal.find(produit);
        ControleProduit controle(*controles, produit, duProduit == horsJournal.end() ? nullptr : &duProduit->second);
        h.historique = form1.HistoriqueProduit(produit, magasin, &controle);
    } else {
        h.historique = form1.HistoriqueProduit(produit, magasin);
    }
    return h;
}

void imprimerHistorique(std::ostream& sortie, const HistoriqueProduit& h) {
    const EtatCout& ouverture = h.historique.ouverture;
    sortie << "Historique du coût du produit " << h.produit << " (" << h.description << ")\n"
           << "Magasin " << h.magasin << " (" << h.nomMagasin << ")\n"
           << "Stock d'ouverture : " << nombreFrancais(ouverture.Qte.versReel(), 4) << " au coût de "
           << nombreFrancais(ouverture.Pmup.versReel(), 4) << "\n\n";
    std::vector<ColonneTableau> colonnes;
    for (const ColonneHistorique& c : colonnesHistorique()) colonnes.push_back({c.titre, c.nombre});
    std::vector<std::vector<std::string>> lignes;
    for (const auto& [l, etat] : h.historique.mouvements) {
        lignes.emplace_back();
        // The table's cells are built without thousands apart, unlike the note's.
        for (const ColonneHistorique& c : colonnesHistorique()) lignes.back().push_back(c.cellule(l, etat, false));
    }
    imprimerTableau(sortie, colonnes, lignes);
    const BilanProduit& fin = h.historique.bilan;
    // The plural applies only above one: 0 and 1 both print "mouvement".
    sortie << '\n' << lignes.size() << " mouvement" << (lignes.size() > 1 ? "s" : "")
           << ", stock en fin de journal : " << nombreFrancais(fin.quantiteRecalculee, 4) << " au coût de "
           << nombreFrancais(fin.coutApres, 4) << '\n';
    // The anomaly count is printed only when the checks ran, and their list only when there is at
    // least one.
    if (!h.controles) return;
    sortie << kAnomaliesTrouvees << fin.anomalies.size() << '\n';
    if (fin.anomalies.empty()) return;
    sortie << '\n';
    imprimerAnomaliesProduit(sortie, fin.anomalies);
}
