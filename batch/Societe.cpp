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

namespace {

using Suivants = std::map<std::string, std::set<std::string>>;

// The groups: stores that reach each other (strongly connected, Tarjan's walk), each sorted by code.
std::vector<std::vector<std::string>> groupesDeMagasins(const std::vector<std::string>& codes,
                                                        Suivants& suivants) {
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
    return groupes;
}

// The groups in the order of the links: a group once every group feeding it is placed, the smallest code first
// among those ready.
std::vector<std::vector<std::string>> ordonnerGroupes(const std::vector<std::vector<std::string>>& groupes,
                                                      const Suivants& suivants) {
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

}  // namespace

std::vector<std::vector<std::string>> ordreDesMagasins(const std::vector<std::string>& magasins,
                                                      const std::vector<LienMagasins>& liens) {
    std::vector<std::string> codes = magasins;
    std::sort(codes.begin(), codes.end());
    Suivants suivants;
    for (const LienMagasins& lien : liens)
        if (lien.source != lien.destination) suivants[lien.source].insert(lien.destination);
    return ordonnerGroupes(groupesDeMagasins(codes, suivants), suivants);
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

// One run of the whole company: what it reads of the stores, its transaction when it lands whole, and the steps
// it takes, group after group, round after round, store after store.
class RecalculSociete::Execution {
public:
    Execution(RecalculSociete& recalcul, FenetreLot& fenetre, const ChoixSociete& choix, Validation validation)
        : r_(recalcul), fenetre_(fenetre), choix_(choix), validation_(validation) {}

    // The stores, the prices crossing between them and the finished products their components feed; the order
    // of the groups.
    void lireLiens() {
        try {
            noms_ = magasinsDeLaSociete(r_.datam_.dbsource);
            prix_ = lirePrixCroises(r_.datam_.dbsource);
            finisDe_ = lireFinisDesComposants(r_.datam_.dbsource);
        } catch (const ErreurBase& erreur) {
            throw expliquerErreur(erreur, "les magasins, les transferts et les productions entre eux");
        }
        bilan_.magasinPrix = magasinDesPrix(noms_, choix_.magasinPrix);
        bilan_.magasinPrixParDefaut = choix_.magasinPrix.empty();
        std::vector<std::string> magasins;
        for (const auto& [code, nom] : noms_) magasins.push_back(code);
        std::vector<LienMagasins> liens;
        for (const auto& [cle, p] : prix_) liens.push_back({p.source, p.destination});
        bilan_.groupes = ordreDesMagasins(magasins, liens);
    }

    // Every group in its order, then the product prices; the whole company's work committed at the end when it
    // lands whole.
    void recalculer() {
        const SuiviTotaux suivi(r_.form1_.rejeu.totauxAJour);
        const SuiviValeursAvant suiviAvant(r_.form1_.rejeu.valeursAvant);
        if (validation_.produits == 0) toutOuRien_.emplace(r_.datam_.dbsource, r_.verrous_.attente);
        for (const std::vector<std::string>& groupe : bilan_.groupes) recalculerGroupe(groupe);
        try {
            deriverPrix();
        } catch (const std::exception&) {
            rienNEstEnregistre();
            throw;
        }
    }

    BilanSociete& bilan() { return bilan_; }

private:
    // A group's stores in rounds, each round running the stores whose incoming prices moved, until none does.
    struct Groupe {
        const std::vector<std::string>& magasins;
        std::set<std::string> aRecalculer;
        // By store, the products whose incoming prices moved since its last run; a store not yet run runs whole.
        std::map<std::string, std::set<std::string>> bouges;
        std::map<std::string, std::vector<std::string>> finisDuMagasin;  // by store run once
        std::set<std::string> enMouvement;  // the lines into the group its last round changed
    };

    void recalculerGroupe(const std::vector<std::string>& magasins) {
        // The group's store runs keep their journals for the products they run again.
        const SuiviJournaux journaux(r_.form1_.rejeu.journauxGardes);
        Groupe groupe{magasins, {magasins.begin(), magasins.end()}, {}, {}, {}};
        for (int tour = 1; !groupe.aRecalculer.empty(); ++tour) {
            if (tour > choix_.toursMax) refuserTourDeTrop(groupe);
            groupe.enMouvement.clear();
            TourMagasins passage{tour, {}, 0};
            for (const std::string& magasin : magasins)
                if (groupe.aRecalculer.erase(magasin)) recalculerMagasin(groupe, magasin, passage);
            bilan_.tours.push_back(passage);
        }
    }

    // Past the cap: the lines the last round moved into the stores still to run, and why when they are
    // transfers of a store to itself.
    [[noreturn]] void refuserTourDeTrop(const Groupe& groupe) {
        rienNEstEnregistre();
        std::string lignes;
        bool versLuiMeme = false;
        for (const std::string& cle : groupe.enMouvement) {
            const PrixCroise& p = prix_[cle];
            if (!groupe.aRecalculer.count(p.destination)) continue;
            lignes += "\n  " + cle + " (" + p.source + " → " + p.destination + ") : " + joindre(p.valeurs, ", ");
            versLuiMeme = versLuiMeme || (p.transfert && p.source == p.destination);
        }
        const std::vector<std::string>& magasins = groupe.magasins;
        throw ErreurTours((magasins.size() == 1 ? "Les prix du magasin " + magasins.front() + " vers lui-même"
                                                : "Les prix entre les magasins " + magasins.front() + " à " +
                                                      magasins.back()) +
                          " bougent encore après " + std::to_string(choix_.toursMax) +
                          " tours ; lignes encore en mouvement :" + lignes + (versLuiMeme ? kTransfertsSurEuxMemes : ""));
    }

    // One store's run in the round, then the prices it changed sending their destination stores round again.
    void recalculerMagasin(Groupe& groupe, const std::string& magasin, TourMagasins& passage) {
        const std::string ou = "au magasin " + magasin + " (tour " + std::to_string(passage.tour) + ")";
        if (fenetre_.arretDemande()) {
            r_.rapport_.arrete = true;
            rienNEstEnregistre();
            throw ErreurArret("Recalcul de tous les magasins arrêté à la demande avant de commencer " + ou +
                              (bilan_.executions > 0 && !toutOuRien_ ? " : les magasins recalculés avant restent "
                                                                       "enregistrés"
                                                                     : " : rien n'est modifié") +
                              " ; les prix des produits ne sont pas encore dérivés. Relancez le recalcul pour le "
                              "terminer.");
        }
        passage.magasins.push_back(magasin);
        ++bilan_.executions;
        fenetre_.magasinCommence(passage.tour, magasin);
        // Every store's run over every product, as a first run after start-up.
        if (fenetre_.Portee() == PorteeTous) {
            r_.form1_.produit.close();
            r_.form1_.produit.setSql(kSqlProduitsDemarrage);
            r_.form1_.produit.open();
        }
        FenetreMagasin fenetreMagasin(fenetre_, magasin, noms_.at(magasin));
        RecalculLot lot(r_.datam_, r_.form1_);
        lot.setValidation(validation_);
        lot.setVerrous(r_.verrous_);
        lot.setControles(r_.controles_);
        lot.setParmiLesMagasins(magasin == bilan_.magasinPrix);
        lot.setTransactionSociete(toutOuRien_ ? &*toutOuRien_ : nullptr);
        if (const auto finis = groupe.finisDuMagasin.find(magasin); finis != groupe.finisDuMagasin.end()) {
            lot.setARefaire(aRefaire(groupe.bouges[magasin], finisDe_));
            lot.setProduitsFinis(finis->second);
        }
        groupe.bouges.erase(magasin);
        const std::string avant = resteAvant() + ".\n";
        try {
            lot.appliquer(fenetreMagasin);
        } catch (const ErreurArret& arret) {
            ajouter(r_.rapport_, lot.rapport());
            r_.rapport_.arrete = true;
            rienNEstEnregistre();
            throw ErreurArret("Recalcul de tous les magasins arrêté à la demande " + ou + avant + arret.what());
        } catch (const std::exception& erreur) {
            ajouter(r_.rapport_, lot.rapport());
            rienNEstEnregistre();
            throw std::runtime_error("Recalcul de tous les magasins arrêté " + ou + avant + erreur.what());
        }
        ajouter(r_.rapport_, lot.rapport());
        groupe.finisDuMagasin.emplace(magasin, lot.produitsFinis());
        for (auto& [cle, p] : lirePrixCroises(r_.datam_.dbsource, magasin)) {
            PrixCroise& ancien = prix_[cle];
            if (ancien.valeurs == p.valeurs) continue;
            ++passage.prixModifies;
            prixRecu(r_.form1_.rejeu.journauxGardes, p);
            if (std::find(groupe.magasins.begin(), groupe.magasins.end(), p.destination) != groupe.magasins.end()) {
                groupe.aRecalculer.insert(p.destination);
                groupe.bouges[p.destination].insert(p.produit);
                groupe.enMouvement.insert(cle);
            }
            ancien = std::move(p);
        }
    }

    // The product prices from one store, once; then the whole company's work, when it lands whole.
    void deriverPrix() {
        RecalculLot prixFinaux(r_.datam_, r_.form1_);
        prixFinaux.setTransactionSociete(toutOuRien_ ? &*toutOuRien_ : nullptr);
        prixFinaux.setVerrous(r_.verrous_);
        prixFinaux.prixDepuis(bilan_.magasinPrix);
        r_.rapport_.prixBloques = prixFinaux.prixBloques();
        if (toutOuRien_) validerToutOuRien(*toutOuRien_);
    }

    // What stays of the stores run before the one that stops.
    std::string resteAvant() const {
        if (toutOuRien_) return " ; rien de ce recalcul n'est enregistré (validation en un seul lot)";
        return bilan_.executions > 1 ? " ; les magasins recalculés avant restent enregistrés"
                                     : " ; c'était le premier magasin du recalcul";
    }
    // A run landing whole that does not reach its end leaves nothing committed: its report holds no product.
    void rienNEstEnregistre() {
        if (!toutOuRien_) return;
        r_.rapport_.produits.clear();
        r_.rapport_.bloques.clear();
    }

    RecalculSociete& r_;
    FenetreLot& fenetre_;
    const ChoixSociete& choix_;
    Validation validation_;
    BilanSociete bilan_;
    std::map<std::string, std::string> noms_;
    PrixCroises prix_;
    std::map<std::string, std::set<std::string>> finisDe_;
    // Landing whole (validation lot): every store's work and the prices in one transaction, committed at the end.
    std::optional<TransactionExplicite> toutOuRien_;
};

BilanSociete RecalculSociete::appliquer(FenetreLot& fenetre, const ChoixSociete& choix, Validation validation) {
    rapport_ = Rapport();
    rapport_.societe = datam_.socsource.texte("SOCIETE");
    rapport_.magasin = "tous";
    rapport_.complet = false;
    rapport_.controles = controles_.has_value();
    recalculFait_ = false;
    Execution execution(*this, fenetre, choix, validation);
    execution.lireLiens();
    recalculFait_ = fenetre.confirmer("Etes vous sûr de vouloir recalculer le pmup et la qte pour les produits choisi  "
                                      "Dans tous les magasins?");
    if (!recalculFait_) {
        fenetre.reponduNon("rien n'est recalculé ni modifié.");
        return execution.bilan();
    }
    execution.recalculer();
    rapport_.complet = true;
    return execution.bilan();
}
