#include "Societe.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>

#include "Explication.h"
#include "Transaction.h"
#include "USTOCK.h"
#include "base.h"

namespace {

// The prices that a store's run writes and a store's run reads: transfer lines, and finished-product lines
// written from their components' costs. Only validated documents move stock. A store that sends to itself
// (a transfer, or a production that consumes and makes in the same store) reads at its next run what its
// last run wrote, like any other store. A transfer's lines of one product are written together and have no
// line number of their own: they are told apart by document and product.
// The source store's run writes them (a transfer's lines when it sends, a finished line when its components are
// consumed): after a store's run, only the lines it sends are read again ([T] and [P] stand for that condition).
constexpr const char* kSqlPrixCroises =
    "select 'T', dt.numbon, 0, dt.c_produit, dt.puht, bt.magsource, bt.magdest from d_transf dt "
    "join bon_transf bt on bt.numbon = dt.numbon where bt.valide = 'OUI'[T] "
    "union all "
    "select 'P', da.numbon, da.ordre, da.c_produit, da.pmup, ba.magcomposant, ba.magensemble from d_assemb da "
    "join bon_assemb ba on ba.numbon = da.numbon where ba.valide = 'OUI'[P]";

struct PrixCroise {
    bool transfert = false;  // else a finished line
    std::int32_t numbon = 0;
    std::string source, destination;
    std::string produit;  // the product that receives the price in the destination store
    // Each line's value, NULL as "NULL", in text order; written in the fewest digits that give the same
    // double back, so that equal texts are equal values.
    std::vector<std::string> valeurs;
};

// By kind, document, line (a production's) and product: "T 12 P1", "P 7/2 F".
using PrixCroises = std::map<std::string, PrixCroise>;

std::string texteExact(double x) {
    char texte[32];
    const auto fin = std::to_chars(texte, texte + sizeof texte, x).ptr;
    return std::string(texte, fin);
}

// Every line, or those the store sends.
PrixCroises lirePrixCroises(Connexion& base, const std::string& source = {}) {
    PrixCroises prix;
    const bool parSource = !source.empty();
    const std::string sql = remplacerTout(kSqlPrixCroises, "[T]", parSource ? " and bt.magsource = :mag" : "");
    Requete requete(base, remplacerTout(sql, "[P]", parSource ? " and ba.magcomposant = :mag" : ""));
    if (parSource) requete.setTexte("mag", source);
    for (requete.open(); !requete.eof(); requete.next()) {
        const std::string genre = requete.texte(0);
        const std::string cle = genre + " " + requete.texte(1) + (genre == "P" ? "/" + requete.texte(2) : "") +
                                " " + requete.texte(3);
        PrixCroise& p = prix[cle];
        p.transfert = genre == "T";
        p.numbon = requete.entier(1);
        p.source = requete.texte(5);
        p.destination = requete.texte(6);
        p.produit = requete.texte(3);
        p.valeurs.push_back(requete.estNul(4) ? "NULL" : texteExact(requete.reel(4)));
    }
    for (auto& [cle, p] : prix) std::sort(p.valeurs.begin(), p.valeurs.end());
    return prix;
}

// A journal the destination store keeps takes a transfer's new price, the value each of the product's lines of
// the transfer now holds; with any other price moved it is read again at its next run.
void prixRecu(JournauxGardes& journaux, const PrixCroise& p) {
    double valeur = 0;
    const bool uneValeur = p.transfert && !p.valeurs.empty() && p.valeurs.front() != "NULL" &&
                           std::adjacent_find(p.valeurs.begin(), p.valeurs.end(), std::not_equal_to<>()) ==
                               p.valeurs.end() &&
                           std::from_chars(p.valeurs.front().data(), p.valeurs.front().data() +
                                           p.valeurs.front().size(), valeur).ec == std::errc();
    if (uneValeur)
        journaux.prixTransfertRecu(p.destination, p.produit, p.numbon, valeur);
    else
        journaux.oublier(p.destination, p.produit);
}

// The finished products each component's consumption feeds, as the finished products' pass finds them.
std::map<std::string, std::set<std::string>> lireFinisDesComposants(Connexion& base) {
    std::map<std::string, std::set<std::string>> finis;
    Requete requete(base, "select distinct p.c_produit, f.c_produit from d_assemb f inner join d_ensa p "
                          "on(p.numpiece=f.numbon and(p.ordreens=f.ordre))");
    for (requete.open(); !requete.eof(); requete.next()) finis[requete.texte(0)].insert(requete.texte(1));
    return finis;
}

// A store's run again: the products whose incoming prices moved since its last run, then in the finished
// products' pass those too and the finished products their components feed. Every other product of the store
// would be recalculated from the same values to the same values.
ProduitsARefaire aRefaire(const std::set<std::string>& produits,
                          const std::map<std::string, std::set<std::string>>& finisDe) {
    ProduitsARefaire refaire{produits, produits};
    for (const std::string& composant : produits)
        if (const auto finis = finisDe.find(composant); finis != finisDe.end())
            refaire.secondePasse.insert(finis->second.begin(), finis->second.end());
    return refaire;
}

std::string joindre(const std::vector<std::string>& morceaux, const std::string& entre) {
    std::string texte;
    for (const std::string& morceau : morceaux) texte += (texte.empty() ? "" : entre) + morceau;
    return texte;
}

// The window the store runs see: the company's window, but for the store and the answers; the notices of
// each pass are left out, the company run giving its own at the end.
class FenetreMagasin final : public FenetreLot {
public:
    FenetreMagasin(FenetreLot& fenetre, std::string magasin, std::string nom)
        : f_(fenetre), magasin_(std::move(magasin)), nom_(std::move(nom)) {}
    PorteeRecalcul Portee() const override { return f_.Portee(); }
    std::string codeMagasin() const override { return magasin_; }
    std::string nomMagasin() const override { return nom_; }
    std::string familleDebut() const override { return f_.familleDebut(); }
    std::string familleFin() const override { return f_.familleFin(); }
    std::string produitDebut() const override { return f_.produitDebut(); }
    std::string produitFin() const override { return f_.produitFin(); }
    std::string numeroBon() const override { return f_.numeroBon(); }
    void magasinCommence(int tour, const std::string& magasin) override { f_.magasinCommence(tour, magasin); }
    void passeCommence(int passe, int produits) override { f_.passeCommence(passe, produits); }
    void produitCommence(const std::string& code) override { f_.produitCommence(code); }
    void produitsRestants(int nombre) override { f_.produitsRestants(nombre); }
    bool confirmer(const std::string&) override { return true; }
    void informer(const std::string&) override {}
    void passeTerminee(const std::string&) override {}
    bool arretDemande() const override { return f_.arretDemande(); }

private:
    FenetreLot& f_;
    std::string magasin_, nom_;
};

// Why a cap on rounds is met by transfers of a store to itself, and what to do.
constexpr const char* kTransfertsSurEuxMemes =
    "\nParmi elles, des transferts d'un magasin vers lui-même : chaque tour rapproche leur prix du coût qu'il "
    "fait lui-même, si bien qu'ils ne se stabilisent que lentement (souvent en plusieurs dizaines de tours, parfois "
    "quelques centaines). Relancez avec un plafond plus haut (--tours-max 500 en ligne de commande), ou corrigez "
    "ces transferts, que --controles liste (« Transfert du magasin vers lui-même »).";

// The whole company's work committed at once.
void validerToutOuRien(TransactionExplicite& transaction) {
    try {
        transaction.valider();
    } catch (const ErreurBase& erreur) {
        throw expliquerErreur(erreur, "l'enregistrement du recalcul", "Rien de ce recalcul n'a été enregistré.");
    }
}

// Adds a store run's rows to the company's report.
void ajouter(Rapport& total, const Rapport& execution) {
    // Each row's place by store and product: a company's store runs hold thousands of rows each.
    std::map<std::pair<std::string, std::string>, std::size_t> places;
    for (std::size_t i = 0; i < total.produits.size(); ++i)
        places.emplace(std::pair(total.produits[i].magasin, total.produits[i].bilan.code), i);
    for (const LigneRapport& ligne : execution.produits) {
        const auto [place, nouvelle] =
            places.emplace(std::pair(ligne.magasin, ligne.bilan.code), total.produits.size());
        if (nouvelle) {
            total.produits.push_back(ligne);
            continue;
        }
        prolonger(total.produits[place->second].bilan, ligne.bilan);
    }
    // A product passed over in an earlier round and recalculated in this one is no longer passed over.
    std::erase_if(total.bloques, [&](const ProduitBloque& b) {
        return std::any_of(execution.produits.begin(), execution.produits.end(),
                           [&](const LigneRapport& l) { return l.magasin == b.magasin && l.bilan.code == b.code; });
    });
    for (const ProduitBloque& b : execution.bloques)
        if (std::none_of(total.bloques.begin(), total.bloques.end(),
                         [&](const ProduitBloque& t) { return t.magasin == b.magasin && t.code == b.code; }))
            total.bloques.push_back(b);
}

}  // namespace

std::vector<std::vector<std::string>> ordreDesMagasins(const std::vector<std::string>& magasins,
                                                      const std::vector<LienMagasins>& liens) {
    std::vector<std::string> codes = magasins;
    std::sort(codes.begin(), codes.end());
    std::map<std::string, std::set<std::string>> suivants;
    for (const LienMagasins& lien : liens)
        if (lien.source != lien.destination) suivants[lien.source].insert(lien.destination);

    // The groups: stores that reach each other (strongly connected, Tarjan's walk).
    std::map<std::string, int> indice, remonte;
    std::vector<std::string> pile;
    std::set<std::string> surLaPile;
    std::vector<std::vector<std::string>> groupes;
    int prochain = 0;
    std::function<void(const std::string&)> visiter = [&](const std::string& m) {
        indice[m] = remonte[m] = prochain++;
        pile.push_back(m);
        surLaPile.insert(m);
        for (const std::string& s : suivants[m]) {
            if (!indice.count(s)) {
                visiter(s);
                remonte[m] = std::min(remonte[m], remonte[s]);
            } else if (surLaPile.count(s)) {
                remonte[m] = std::min(remonte[m], indice[s]);
            }
        }
        if (remonte[m] != indice[m]) return;
        std::vector<std::string> groupe;
        std::string s;
        do {
            s = pile.back();
            pile.pop_back();
            surLaPile.erase(s);
            groupe.push_back(s);
        } while (s != m);
        std::sort(groupe.begin(), groupe.end());
        groupes.push_back(groupe);
    };
    for (const std::string& m : codes)
        if (!indice.count(m)) visiter(m);

    // The groups in the order of the links: a group once every group feeding it is placed, the smallest
    // code first among those ready.
    std::map<std::string, std::size_t> groupeDe;
    for (std::size_t g = 0; g < groupes.size(); ++g)
        for (const std::string& m : groupes[g]) groupeDe[m] = g;
    std::vector<std::set<std::size_t>> avant(groupes.size());
    for (const auto& [source, destinations] : suivants)
        for (const std::string& d : destinations)
            if (groupeDe.count(source) && groupeDe.count(d) && groupeDe[source] != groupeDe[d])
                avant[groupeDe[d]].insert(groupeDe[source]);
    std::vector<std::vector<std::string>> ordre;
    std::vector<bool> place(groupes.size(), false);
    while (ordre.size() < groupes.size()) {
        std::size_t choisi = groupes.size();
        for (std::size_t g = 0; g < groupes.size(); ++g) {
            const bool pret = !place[g] && std::all_of(avant[g].begin(), avant[g].end(),
                                                       [&](std::size_t a) { return place[a]; });
            if (pret && (choisi == groupes.size() || groupes[g].front() < groupes[choisi].front())) choisi = g;
        }
        place[choisi] = true;
        ordre.push_back(groupes[choisi]);
    }
    return ordre;
}

std::map<std::string, std::string> magasinsDeLaSociete(Connexion& base) {
    std::map<std::string, std::string> magasins;
    Requete liste(base, "select codemagasin, magasin from magasins");
    for (liste.open(); !liste.eof(); liste.next()) magasins.emplace(liste.texte(0), liste.texte(1));
    return magasins;
}

std::string magasinDesPrix(const std::map<std::string, std::string>& magasins, const std::string& demande) {
    if (magasins.empty()) throw ErreurSaisie(kMessageMagasin);
    if (demande.empty()) return magasins.begin()->first;
    if (!magasins.count(demande)) throw ErreurSaisie("Magasin des prix inconnu dans la société : " + demande);
    return demande;
}

std::string decrireBilan(const BilanSociete& bilan) {
    std::vector<std::string> groupes;
    for (const auto& groupe : bilan.groupes) groupes.push_back(joindre(groupe, " ↔ "));
    std::string texte = "Ordre des magasins : " + joindre(groupes, " → ") + "\n";
    for (const TourMagasins& tour : bilan.tours)
        texte += "Tour " + std::to_string(tour.tour) + " : " + joindre(tour.magasins, ", ") + " ; " +
                 std::to_string(tour.prixModifies) + " prix entre magasins modifiés\n";
    if (bilan.executions > 0)
        texte += std::to_string(bilan.executions) + " recalculs de magasin. Prix des produits depuis le magasin " +
                 bilan.magasinPrix + (bilan.magasinPrixParDefaut ? " (le premier par code)" : "") + ".\n";
    return texte;
}

RecalculSociete::RecalculSociete(Tdatam& datam, TForm1& form1) : datam_(datam), form1_(form1) {}

BilanSociete RecalculSociete::appliquer(FenetreLot& fenetre, const ChoixSociete& choix, Validation validation) {
    rapport_ = Rapport();
    rapport_.societe = datam_.socsource.texte("SOCIETE");
    rapport_.magasin = "tous";
    rapport_.complet = false;
    rapport_.controles = controles_.has_value();
    recalculFait_ = false;
    std::map<std::string, std::string> noms;
    PrixCroises prix;
    std::map<std::string, std::set<std::string>> finisDe;
    try {
        noms = magasinsDeLaSociete(datam_.dbsource);
        prix = lirePrixCroises(datam_.dbsource);
        finisDe = lireFinisDesComposants(datam_.dbsource);
    } catch (const ErreurBase& erreur) {
        throw expliquerErreur(erreur, "les magasins, les transferts et les productions entre eux");
    }
    BilanSociete bilan;
    bilan.magasinPrix = magasinDesPrix(noms, choix.magasinPrix);
    bilan.magasinPrixParDefaut = choix.magasinPrix.empty();
    std::vector<std::string> magasins;
    for (const auto& [code, nom] : noms) magasins.push_back(code);
    std::vector<LienMagasins> liens;
    for (const auto& [cle, p] : prix) liens.push_back({p.source, p.destination});
    bilan.groupes = ordreDesMagasins(magasins, liens);

    recalculFait_ = fenetre.confirmer("Etes vous sûr de vouloir recalculer le pmup et la qte pour les produits choisi  "
                                      "Dans tous les magasins?");
    if (!recalculFait_) {
        fenetre.reponduNon("rien n'est recalculé ni modifié.");
        return bilan;
    }

    const SuiviTotaux suivi(form1_.rejeu.totauxAJour);
    const SuiviValeursAvant suiviAvant(form1_.rejeu.valeursAvant);
    // Landing whole (validation lot): every store's work and the prices in one transaction, committed at the end.
    std::optional<TransactionExplicite> toutOuRien;
    if (validation.produits == 0) toutOuRien.emplace(datam_.dbsource, verrous_.attente);
    TransactionExplicite* const transaction = toutOuRien ? &*toutOuRien : nullptr;
    // What stays of the stores run before the one that stops.
    const auto resteAvant = [&] {
        if (toutOuRien) return std::string(" ; rien de ce recalcul n'est enregistré (validation en un seul lot)");
        return bilan.executions > 1 ? std::string(" ; les magasins recalculés avant restent enregistrés")
                                    : std::string(" ; c'était le premier magasin du recalcul");
    };
    // A run landing whole that does not reach its end leaves nothing committed: its report holds no product.
    const auto rienNEstEnregistre = [&] {
        if (!toutOuRien) return;
        rapport_.produits.clear();
        rapport_.bloques.clear();
    };
    for (const std::vector<std::string>& groupe : bilan.groupes) {
        // The group's store runs keep their journals for the products they run again.
        const SuiviJournaux journaux(form1_.rejeu.journauxGardes);
        std::set<std::string> aRecalculer(groupe.begin(), groupe.end());
        // By store, the products whose incoming prices moved since its last run; a store not yet run runs whole.
        std::map<std::string, std::set<std::string>> bouges;
        std::map<std::string, std::vector<std::string>> finisDuMagasin;  // by store run once
        std::set<std::string> enMouvement;  // the lines into the group its last round changed
        for (int tour = 1; !aRecalculer.empty(); ++tour) {
            if (tour > choix.toursMax) {
                rienNEstEnregistre();
                std::string lignes;
                bool versLuiMeme = false;
                for (const std::string& cle : enMouvement)
                    if (aRecalculer.count(prix[cle].destination)) {
                        lignes += "\n  " + cle + " (" + prix[cle].source + " → " + prix[cle].destination +
                                  ") : " + joindre(prix[cle].valeurs, ", ");
                        versLuiMeme = versLuiMeme || (prix[cle].transfert && prix[cle].source == prix[cle].destination);
                    }
                throw ErreurTours((groupe.size() == 1 ? "Les prix du magasin " + groupe.front() + " vers lui-même"
                                                      : "Les prix entre les magasins " + groupe.front() + " à " +
                                                            groupe.back()) +
                                  " bougent encore après " + std::to_string(choix.toursMax) +
                                  " tours ; lignes encore en mouvement :" + lignes +
                                  (versLuiMeme ? kTransfertsSurEuxMemes : ""));
            }
            enMouvement.clear();
            TourMagasins passage{tour, {}, 0};
            for (const std::string& magasin : groupe) {
                if (!aRecalculer.erase(magasin)) continue;
                const std::string ou = "au magasin " + magasin + " (tour " + std::to_string(tour) + ")";
                if (fenetre.arretDemande()) {
                    rapport_.arrete = true;
                    rienNEstEnregistre();
                    throw ErreurArret("Recalcul de tous les magasins arrêté à la demande avant de commencer " + ou +
                                      (bilan.executions > 0 && !toutOuRien ? " : les magasins recalculés avant "
                                                                             "restent enregistrés"
                                                                           : " : rien n'est modifié") +
                                      " ; les prix des produits ne sont pas encore dérivés. Relancez le recalcul "
                                      "pour le terminer.");
                }
                passage.magasins.push_back(magasin);
                ++bilan.executions;
                fenetre.magasinCommence(tour, magasin);
                // Every store's run over every product, as a first run after start-up.
                if (fenetre.Portee() == PorteeTous) {
                    form1_.produit.close();
                    form1_.produit.setSql(kSqlProduitsDemarrage);
                    form1_.produit.open();
                }
                FenetreMagasin fenetreMagasin(fenetre, magasin, noms.at(magasin));
                RecalculLot lot(datam_, form1_);
                lot.setValidation(validation);
                lot.setVerrous(verrous_);
                lot.setControles(controles_);
                lot.setParmiLesMagasins(magasin == bilan.magasinPrix);
                lot.setTransactionSociete(transaction);
                if (const auto finis = finisDuMagasin.find(magasin); finis != finisDuMagasin.end()) {
                    lot.setARefaire(aRefaire(bouges[magasin], finisDe));
                    lot.setProduitsFinis(finis->second);
                }
                bouges.erase(magasin);
                const std::string avant = resteAvant() + ".\n";
                try {
                    lot.appliquer(fenetreMagasin);
                } catch (const ErreurArret& arret) {
                    ajouter(rapport_, lot.rapport());
                    rapport_.arrete = true;
                    rienNEstEnregistre();
                    throw ErreurArret("Recalcul de tous les magasins arrêté à la demande " + ou + avant + arret.what());
                } catch (const std::exception& erreur) {
                    ajouter(rapport_, lot.rapport());
                    rienNEstEnregistre();
                    throw std::runtime_error("Recalcul de tous les magasins arrêté " + ou + avant + erreur.what());
                }
                ajouter(rapport_, lot.rapport());
                finisDuMagasin.emplace(magasin, lot.produitsFinis());
                // The prices this run changed send their destination stores of the group round again.
                for (auto& [cle, p] : lirePrixCroises(datam_.dbsource, magasin)) {
                    PrixCroise& avant = prix[cle];
                    if (avant.valeurs == p.valeurs) continue;
                    ++passage.prixModifies;
                    prixRecu(form1_.rejeu.journauxGardes, p);
                    if (std::find(groupe.begin(), groupe.end(), p.destination) != groupe.end()) {
                        aRecalculer.insert(p.destination);
                        bouges[p.destination].insert(p.produit);
                        enMouvement.insert(cle);
                    }
                    avant = std::move(p);
                }
            }
            bilan.tours.push_back(passage);
        }
    }
    RecalculLot prixFinaux(datam_, form1_);
    prixFinaux.setTransactionSociete(transaction);
    prixFinaux.setVerrous(verrous_);
    try {
        prixFinaux.prixDepuis(bilan.magasinPrix);
        rapport_.prixBloques = prixFinaux.prixBloques();
        if (toutOuRien) validerToutOuRien(*toutOuRien);
    } catch (const std::exception&) {
        rienNEstEnregistre();
        throw;
    }
    rapport_.complet = true;
    return bilan;
}
