// One year (2025) of stock documents, simulated day by day: the depot buys and supplies the shops, the shops
// sell, take returns and write off breakage, the workshop makes wooden goods. Stock is tracked the way the cost
// replay reads it: what goes out waits for the goods, and each stock row holds at the end the quantity its
// movements leave. Into that year a story of a handful of slips of entry in the showcase store (a price left
// empty, a sale before the goods, a document never validated...), which the checks of a recalculation find.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "Bons.h"
#include "Catalogue.h"
#include "Demo.h"
#include "Ouverture.h"
#include "Hasard.h"
#include "Schema.h"

namespace {

using namespace std::chrono;

inline constexpr const char* kMagasinAnnexe = "M02";
inline constexpr const char* kDepot = "DEP";

struct MagasinDemo {
    std::string code;
    const char* nom;
    const char* localisation;
};

struct SocieteDemo {
    const char* code;
    const char* raison;
    const char* dossier;
    const char* majPrixAchat;
    Texte motDePasse;
    std::vector<MagasinDemo> magasins;
};

const std::vector<SocieteDemo> kSocietes = {
    {"DURAND", "Brico Durand SARL", "durand", "OUI", "1234",
     {{kMagasinVedette, "Lyon Croix-Rousse", "Lyon 4e"},
      {kMagasinAnnexe, "Villeurbanne Gratte-Ciel", "Villeurbanne"},
      {kDepot, "Dépôt de Vénissieux", "Vénissieux"}}},
    {"LEMOINE", "Comptoir Lemoine et Fils", "lemoine", "NON", std::nullopt,
     {{kMagasinVedette, "Bordeaux Chartrons", "Bordeaux"},
      {kMagasinAnnexe, "Mérignac Centre", "Mérignac"},
      {kDepot, "Entrepôt de Bègles", "Bègles"}}},
};

constexpr sys_days kPremierJour = 2025y / January / 1;
constexpr sys_days kDernierJour = 2025y / December / 31;

// The French public holidays of the demo's year.
bool ferie(year_month_day j) {
    static const std::set<std::pair<unsigned, unsigned>> feries = {
        {1, 1}, {4, 21}, {5, 1}, {5, 8}, {5, 29}, {6, 9}, {7, 14}, {8, 15}, {11, 1}, {11, 11}, {12, 25}};
    return feries.count({unsigned(j.month()), unsigned(j.day())}) > 0;
}

// Every random draw is a statement of its own, never one of several arguments of a call, so that a seed
// gives the same documents whatever order a compiler evaluates arguments in.
class GenerateurSociete {
public:
    GenerateurSociete(const SocieteDemo& societe, const std::string& chemin, std::uint64_t graine)
        : societe_(societe), hasard_(graine) {
        const std::string fichier = fichierSociete(chemin);
        creerBase(fichier);
        ecrituresDifferees(fichier);
        base_.setDatabase(fichier);
        base_.connect();
        Executeur(base_, kSchemaSociete).execute();
        bons_ = std::make_unique<EcritureBons>(base_);
    }

    BilanDemo generer() {
        referentiel();
        for (sys_days jour = kPremierJour; jour <= kDernierJour; jour += days{1})
            if (weekday{jour} != Sunday && !ferie(year_month_day{jour})) journee(jour);
        histoireEnFin();
        stocks();
        bons_->vider();
        calculerStatistiques(base_);
        base_.disconnect();
        return bilan();
    }

private:
    // The settings, stores, families and products with their margins; the stock rows' opening state.
    void referentiel() {
        Insertion entete(base_, "ENTETE", {"MAJPRIXACHATPRODUIT", "MOTDEPASSE"});
        entete.ajouter({societe_.majPrixAchat, valeur(societe_.motDePasse)});
        entete.vider();
        Insertion magasins(base_, "MAGASINS", {"CODEMAGASIN", "MAGASIN", "LOCALISATION"});
        for (const MagasinDemo& m : societe_.magasins) magasins.ajouter({m.code, m.nom, m.localisation});
        magasins.vider();
        const CatalogueDemo& catalogue = catalogueDemo();
        Insertion familles(base_, "FAMIL", {"C_FAMIL", "D_FAMIL"});
        for (const FamilleDemo& f : catalogue.familles) familles.ajouter({f.code, f.nom});
        familles.vider();

        Insertion produits(base_, "PRODUIT",
                           {"C_PRODUIT", "D1_PROD", "D2_PROD", "GERE", "FAMILLE", "PUHT", "TVA", "MARG_DIST",
                            "MARG_VENT1", "MARG_VENT2", "MARG_VENT3", "MARG_VENT4", "MARG_VENT5", "P_DISTHT",
                            "P_VENT1HT", "P_VENT2HT", "PRIX_VENT3", "PRIX_VENT4", "PRIX_VENT5"});
        int rangStock = 0;
        for (const ProduitDemo& p : catalogue.produits) {
            const int vente1 = hasard_.entier(40, 90);
            const std::vector<Nombre> marges = {hasard_.entier(10, 30), vente1, vente1 - 10,
                                                hasard_.chance(0.7) ? Nombre(25) : Nombre(0),
                                                hasard_.chance(0.5) ? Nombre(15) : Nombre(0),
                                                hasard_.chance(0.2) ? Nombre(5) : std::nullopt};
            std::vector<ValeurColonne> ligne = {p.code, p.description, std::string(), valeur(p.gere), p.famille,
                                                p.prixAchat, p.tva};
            for (const Nombre& m : marges) ligne.push_back(m ? ValeurColonne(*m) : ValeurColonne());
            for (const Nombre& m : marges)
                ligne.push_back(m ? ValeurColonne(centimes(p.prixAchat * (1 + *m / 100))) : ValeurColonne());
            produits.ajouter(ligne);

            if (p.gere != "OUI") continue;
            for (const MagasinDemo& m : societe_.magasins) {
                // The smaller shop does not carry a quarter of the range.
                if (m.code == kMagasinAnnexe && p.code != kProduitVedette && hasard_.chance(0.25))
                    continue;
                const bool depot = m.code == kDepot;
                const double qte = hasard_.chance(0.2) ? 0 : hasard_.entier(depot ? 10 : 2, depot ? 120 : 30);
                const double pmup = centimes(p.prixAchat * hasard_.reel(0.95, 1.05));
                // A database in use holds the cost of its last recalculation; a few rows, added since, none yet.
                const bool sansCout = ++rangStock % 9 == 0 && p.code != kProduitVedette;
                stocks_.push_back({p.code, m.code, pmup, qte, sansCout ? Nombre() : Nombre(pmup)});
                stock_[{m.code, p.code}] = qte;
                assortiment_[m.code].push_back(&p);
            }
            if (p.achete) achats_.push_back(&p);
            if (!p.recette.empty()) fabriques_.push_back(&p);
        }
        for (const ProduitDemo& p : catalogue.produits)
            if (p.gere != "OUI") (p.kit.empty() ? services_ : kits_).push_back(&p);
        produits.vider();
        compte_["PRODUIT"] = produits.lignes();
    }

    // The stock rows, once the year is written: the quantity each holds is the one its movements leave, but where
    // the story says otherwise.
    void stocks() {
        Insertion stocks(base_, "STOCK", {"C_PRODUIT", "CODEMAGASIN", "PMUP", "Q_STOCKDEBEX", "Q_STOCK", "PUHT"});
        for (const LigneStock& s : stocks_) {
            double qte = std::round(stock_.at({s.magasin, s.produit}) * 10000) / 10000;
            Nombre puht = s.puht;
            if (s.magasin == kMagasinVedette && s.produit == kInventaireFaux) qte += 4;
            if (s.magasin == kMagasinVedette && s.produit == kCoutAncien) puht = s.pmup * 10;
            stocks.ajouter({s.produit, s.magasin, s.pmup, s.debut, qte, puht ? ValeurColonne(*puht) : ValeurColonne()});
        }
        stocks.vider();
        compte_["STOCK"] = stocks.lignes();
    }

    void journee(sys_days jour) {
        histoire(jour, true);
        const weekday jourSemaine{jour};
        const unsigned quantieme = unsigned(year_month_day{jour}.day());
        if (jourSemaine == Monday) {
            approvisionner(jour, kMagasinVedette);
            approvisionner(jour, kMagasinAnnexe);
            if (quantieme <= 7) reequilibrer(jour, kMagasinVedette, kMagasinAnnexe);
        }
        if (jourSemaine == Thursday && quantieme <= 7 && unsigned(year_month_day{jour}.month()) % 2 == 0)
            reequilibrer(jour, kMagasinAnnexe, kMagasinVedette);
        if (jourSemaine == Tuesday || jourSemaine == Thursday) commanderAuDepot(jour);
        if (jourSemaine == Wednesday) {
            recevoirEnMagasin(jour, kMagasinVedette);
            recevoirEnMagasin(jour, kMagasinAnnexe);
            fabriquer(jour, kDepot, kDepot);
        }
        if (jourSemaine == Friday && quantieme <= 7) fabriquer(jour, kMagasinVedette, kMagasinVedette);
        if (jourSemaine == Friday && quantieme >= 15 && quantieme <= 21) fabriquer(jour, kMagasinVedette, kDepot);
        const bool samedi = jourSemaine == Saturday;
        for (const MagasinDemo& m : societe_.magasins) {
            const bool depot = m.code == kDepot;
            if (depot && samedi) continue;
            const int ventesMax = depot ? 2 : m.code == kMagasinVedette ? 5 : 3;
            const int ventes = hasard_.entier(depot ? 0 : 1, ventesMax) + (samedi ? 2 : 0);
            for (int i = 0; i < ventes; ++i) vendre(jour, m.code);
            if (hasard_.chance(depot ? 0.05 : 0.15)) reprendre(jour, m.code);
            if (hasard_.chance(0.04)) sortir(jour, m.code);
        }
        histoire(jour, false);
    }

    Bon nouveauBon(SorteBon sorte, sys_days jour, std::vector<std::string> magasins) {
        return {sorte, jour, "OUI", std::move(magasins), {}};
    }

    // Whether the showcase movement of this kind is still due this month in the showcase store, so that its
    // journal shows every kind whatever the seed; done once its line is in.
    bool vedetteDue(const Bon& bon, const std::string& magasin, std::string_view piece) const {
        return magasin == kMagasinVedette &&
               !vedettes_.count({std::string(piece), unsigned(year_month_day{bon.jour}.month())});
    }
    void vedetteFaite(const Bon& bon, std::string_view piece) {
        vedettes_.insert({std::string(piece), unsigned(year_month_day{bon.jour}.month())});
    }
    // The showcase line, when due and when the stock allows it.
    void ajouterVedette(Bon& bon, const std::string& magasin, std::string_view piece, LigneBon ligne) {
        if (vedetteDue(bon, magasin, piece) && ajouter(bon, std::move(ligne))) vedetteFaite(bon, piece);
    }

    // The price of a product at a date: purchase prices rise by about 4% over the year.
    double prixDuJour(const std::string& produit, sys_days jour) const {
        const double avancement = static_cast<double>((jour - kPremierJour).count()) / 365.0;
        return catalogueDemo().produit(produit).prixAchat * (1 + 0.04 * avancement);
    }

    // The unit cost the stock application had written on an outgoing line: near the price of the day.
    double coutConnu(const std::string& produit, sys_days jour) {
        return centimes(prixDuJour(produit, jour) * hasard_.reel(0.98, 1.02));
    }

    LigneBon ligne(const ProduitDemo& p, double qte, double prix) {
        return {{p.code, qte, prix}, 1, p.tva, {}, false, false};
    }

    LigneBon ligneAuCout(const ProduitDemo& p, double qte, sys_days jour) {
        return ligne(p, qte, coutConnu(p.code, jour));
    }

    // A kit line or a made-product line. A kit's components are stored for the line's quantity and the
    // parent's coefficient applies on reading; a made product's components are stored as consumed.
    LigneBon ligneComposee(const ProduitDemo& p, double qte, double coeff, sys_days jour) {
        const bool kit = !p.kit.empty();
        LigneBon l = ligne(p, qte, 0);
        l.coeff = coeff;
        double coutUnitaire = 0;
        for (const ComposantDemo& c : kit ? p.kit : p.recette) {
            const double cout = coutConnu(c.produit, jour);
            l.composants.push_back({c.produit, c.qte * qte * (kit ? 1 : coeff), cout});
            coutUnitaire += c.qte * cout;
        }
        l.mouvement.prix = centimes(coutUnitaire);
        return l;
    }

    LigneBon ligneKitAuHasard(double qteMax, double probabiliteCoeff2, sys_days jour) {
        const ProduitDemo& kit = *hasard_.parmi(kits_);
        const int qte = hasard_.entier(1, static_cast<int>(qteMax));
        const double coeff = hasard_.chance(probabiliteCoeff2) ? 2 : 1;
        return ligneComposee(kit, qte, coeff, jour);
    }

    const ProduitDemo& auHasard(const std::string& magasin) { return *hasard_.parmi(assortiment_[magasin]); }

    const ProduitDemo& vedette() const { return catalogueDemo().produit(kProduitVedette); }
    const ProduitDemo& kitVedette() const { return catalogueDemo().produit(kKitVedette); }

    // What a line moves, the way the cost replay reads it: by store and stock-managed product, signed.
    std::map<std::pair<std::string, std::string>, double> mouvements(const Bon& bon, const LigneBon& l) const {
        std::map<std::pair<std::string, std::string>, double> m;
        const auto bouger = [&](const std::string& magasin, const std::string& produit, double qte) {
            if (catalogueDemo().produit(produit).gere == "OUI") m[{magasin, produit}] += qte;
        };
        const std::string& magasin = bon.magasins[0];
        const std::string& produit = l.mouvement.produit;
        const double coeff = l.coeffNul ? 0 : l.coeff;
        switch (bon.sorte) {
            case SorteBon::Entree: bouger(magasin, produit, l.mouvement.qte * coeff); break;
            case SorteBon::Livraison: bouger(magasin, produit, -l.mouvement.qte * coeff); break;
            case SorteBon::Retour: bouger(magasin, produit, l.mouvement.qte); break;
            case SorteBon::Sortie: bouger(magasin, produit, -l.mouvement.qte * coeff); break;
            case SorteBon::Production: bouger(magasin, produit, l.mouvement.qte * coeff); break;
            case SorteBon::Transfert:
                bouger(magasin, produit, -l.mouvement.qte);
                bouger(bon.magasins[1], produit, l.mouvement.qte);
                break;
        }
        for (const MouvementBon& c : l.composants) {
            if (bon.sorte == SorteBon::Production)
                bouger(bon.magasins[1], c.produit, -c.qte);
            else
                bouger(magasin, c.produit, (bon.sorte == SorteBon::Retour ? 1 : -1) * c.qte * coeff);
        }
        return m;
    }

    // Adds the line to a validated document when the stores hold what it takes out (a stock row with enough in
    // it), the stock following at once; sales wait for the goods, so that no stock goes below zero by chance.
    // forcer: the line goes in all the same (the story's sale before the goods came).
    bool ajouter(Bon& bon, LigneBon l, bool forcer = false) {
        const auto m = mouvements(bon, l);
        if (!forcer)
            for (const auto& [ou, qte] : m) {
                const auto stock = stock_.find(ou);
                const bool ligneDeStock = stock != stock_.end();
                if (qte < 0 && (!ligneDeStock || stock->second + qte < -1e-9)) return false;
            }
        for (const auto& [ou, qte] : m) {
            const auto stock = stock_.find(ou);
            if (stock == stock_.end()) continue;
            stock->second += qte;
            if (stock->second < -1e-9) negatifs_.insert(ou);
        }
        bon.lignes.push_back(std::move(l));
        return true;
    }

    // What the store holds of the product, 0 without a stock row.
    double stock(const std::string& magasin, const std::string& produit) const {
        const auto s = stock_.find({magasin, produit});
        return s == stock_.end() ? 0 : s->second;
    }

    void vendre(sys_days jour, const std::string& magasin) {
        Bon bon = nouveauBon(SorteBon::Livraison, jour, {magasin});
        ajouterVedette(bon, magasin, "40BL", ligneAuCout(vedette(), 1, jour));
        ajouterVedette(bon, magasin, "41BL", ligneComposee(kitVedette(), 1, 1, jour));
        for (int i = hasard_.entier(1, 4); i > 0; --i) {
            const double tirage = hasard_.reel(0, 1);
            if (tirage < 0.08) {
                ajouter(bon, ligneKitAuHasard(2, 0.1, jour));
            } else if (tirage < 0.13) {
                ajouter(bon, ligne(*hasard_.parmi(services_), 1, 0));
            } else {
                const ProduitDemo& p = auHasard(magasin);
                const int qte = hasard_.chance(0.1) ? hasard_.entier(4, 12) : hasard_.entier(1, 3);
                LigneBon l = ligneAuCout(p, qte, jour);
                if (hasard_.chance(0.05)) l.coeff = 2;  // sold by the pair
                ajouter(bon, l);
            }
        }
        enregistrer(bon);
    }

    void reprendre(sys_days jour, const std::string& magasin) {
        Bon bon = nouveauBon(SorteBon::Retour, jour, {magasin});
        ajouterVedette(bon, magasin, "30RE", ligneAuCout(vedette(), 1, jour));
        ajouterVedette(bon, magasin, "31RE", ligneComposee(kitVedette(), 1, 1, jour));
        for (int i = hasard_.entier(1, 2); i > 0; --i) {
            if (hasard_.chance(0.25)) {
                ajouter(bon, ligneKitAuHasard(1, 0.2, jour));
            } else {
                const ProduitDemo& p = auHasard(magasin);
                ajouter(bon, ligneAuCout(p, hasard_.entier(1, 2), jour));
            }
        }
        enregistrer(bon);
    }

    // Breakage and shrinkage; the same product is sometimes written off twice on one voucher.
    void sortir(sys_days jour, const std::string& magasin) {
        Bon bon = nouveauBon(SorteBon::Sortie, jour, {magasin});
        ajouterVedette(bon, magasin, "60BS", ligneAuCout(vedette(), 1, jour));
        for (int i = hasard_.entier(1, 3); i > 0; --i) {
            const ProduitDemo& p = auHasard(magasin);
            const bool ajoutee = ajouter(bon, ligneAuCout(p, hasard_.entier(1, 2), jour));
            if (hasard_.chance(0.3) && ajoutee) ajouter(bon, ligneAuCout(p, 1, jour));
        }
        enregistrer(bon);
    }

    // A supplier's line: small articles come by the carton of ten.
    LigneBon ligneAchat(const ProduitDemo& p, double besoin, sys_days jour) {
        LigneBon l = ligne(p, besoin, centimes(prixDuJour(p.code, jour) * hasard_.reel(0.96, 1.04)));
        if (p.prixAchat < 5) {
            l.mouvement.qte = std::ceil(besoin / 10);
            l.coeff = 10;
        }
        return l;
    }

    // The depot reorders what runs low there.
    void commanderAuDepot(sys_days jour) {
        Bon bon = nouveauBon(SorteBon::Entree, jour, {kDepot});
        const std::size_t depart = static_cast<std::size_t>(hasard_.entier(0, static_cast<int>(achats_.size()) - 1));
        for (std::size_t i = 0; i < achats_.size() && bon.lignes.size() < 14; ++i) {
            const ProduitDemo& p = *achats_[(depart + i) % achats_.size()];
            const auto s = stock_.find({kDepot, p.code});
            if (s != stock_.end() && s->second < 12)
                ajouter(bon, ligneAchat(p, std::max(10.0, hasard_.entier(30, 80) - s->second), jour));
        }
        while (bon.lignes.size() < 3) {
            const ProduitDemo& p = *hasard_.parmi(achats_);
            ajouter(bon, ligneAchat(p, hasard_.entier(10, 40), jour));
        }
        enregistrer(bon);
    }

    // Some suppliers deliver the shops directly.
    void recevoirEnMagasin(sys_days jour, const std::string& magasin) {
        Bon bon = nouveauBon(SorteBon::Entree, jour, {magasin});
        ajouterVedette(bon, magasin, "10BE", ligneAchat(vedette(), 4, jour));
        for (int i = hasard_.entier(2, 5); i > 0; --i) {
            const ProduitDemo& p = *hasard_.parmi(achats_);
            if (stock_.count({magasin, p.code})) ajouter(bon, ligneAchat(p, hasard_.entier(5, 20), jour));
        }
        if (!bon.lignes.empty()) enregistrer(bon);
    }

    // The depot's weekly supply of a shop: what runs low there, as far as the depot holds it.
    void approvisionner(sys_days jour, const std::string& magasin) {
        Bon bon = nouveauBon(SorteBon::Transfert, jour, {kDepot, magasin});
        ajouterVedette(bon, magasin, "00BT", ligneAuCout(vedette(), 3, jour));
        for (const ProduitDemo* p : assortiment_[magasin]) {
            const double depot = stock(kDepot, p->code);
            if (stock(magasin, p->code) < 4 && bon.lignes.size() < 12 && depot >= 1)
                ajouter(bon, ligneAuCout(*p, std::min<double>(hasard_.entier(6, 15), std::floor(depot)), jour));
        }
        if (bon.lignes.size() < 2) {
            const ProduitDemo& p = auHasard(magasin);
            ajouter(bon, ligneAuCout(p, hasard_.entier(6, 15), jour));
        }
        if (!bon.lignes.empty()) enregistrer(bon);
    }

    void reequilibrer(sys_days jour, const std::string& source, const std::string& destination) {
        Bon bon = nouveauBon(SorteBon::Transfert, jour, {source, destination});
        ajouterVedette(bon, source, "70BT", ligneAuCout(vedette(), 2, jour));
        for (int i = hasard_.entier(2, 4); i > 0; --i) {
            const ProduitDemo& p = auHasard(destination);
            ajouter(bon, ligneAuCout(p, hasard_.entier(2, 5), jour));
        }
        if (!bon.lignes.empty()) enregistrer(bon);
    }

    void fabriquer(sys_days jour, const std::string& magasinFini, const std::string& magasinComposants) {
        Bon bon = nouveauBon(SorteBon::Production, jour, {magasinFini, magasinComposants});
        std::set<const ProduitDemo*> produits;
        if (vedetteDue(bon, magasinFini, "20PR")) produits.insert(&vedette());
        const ProduitDemo& avecVedette = catalogueDemo().produit(kFabriqueAvecVedette);
        if (vedetteDue(bon, magasinComposants, "50CO")) produits.insert(&avecVedette);
        for (int i = hasard_.entier(1, 2); i > 0; --i) produits.insert(hasard_.parmi(fabriques_));
        for (const ProduitDemo* p : fabriques_) {  // in recipe order: a made component is made first
            if (!produits.count(p) || !ajouter(bon, ligneComposee(*p, hasard_.entier(2, 6), 1, jour))) continue;
            if (p == &vedette() && magasinFini == kMagasinVedette) vedetteFaite(bon, "20PR");
            if (p == &avecVedette && magasinComposants == kMagasinVedette) vedetteFaite(bon, "50CO");
        }
        if (!bon.lignes.empty()) enregistrer(bon);
    }

    void enregistrer(const Bon& bon) {
        std::string date = texteDate(bon.jour);
        if (bon.sorte == SorteBon::Livraison) {  // the delivery header keeps the time of the sale
            const int heure = hasard_.entier(8, 18);
            const int minute = hasard_.entier(0, 59);
            char texte[16];
            std::snprintf(texte, sizeof texte, " %02d:%02d:00", heure, minute);
            date += texte;
        }
        bons_->ecrire(bon, date);
    }

    // The story the checks tell in the showcase store: a handful of slips of entry, each on its day (or the
    // first day from it when the stock allows it), in the morning or once the day's work is done; every other
    // document of the year is right.
    void histoire(sys_days jour, bool matin) {
        for (std::size_t i = 0; i < kHistoire.size(); ++i) {
            const Episode& e = kHistoire[i];
            if (episodesFaits_.count(i) || jour < e.jour || e.matin != matin) continue;
            if ((this->*e.raconter)(jour)) episodesFaits_.insert(i);
        }
    }

    struct Episode {
        sys_days jour;
        bool matin;
        bool (GenerateurSociete::*raconter)(sys_days jour);  // false: not today, the stock does not allow it
    };

    const ProduitDemo& produit(const char* code) const { return catalogueDemo().produit(code); }

    // A supplier's delivery entered without its price, three times the stock: the cost falls to a quarter, as if
    // the goods were free. On a Tuesday morning, before anything else comes into the shop that day.
    bool entreeSansPrix(sys_days jour) {
        const double enStock = stock(kMagasinVedette, kSansPrix);
        if (weekday{jour} != Tuesday || enStock < 2) return false;
        Bon bon = nouveauBon(SorteBon::Entree, jour, {kMagasinVedette});
        LigneBon l = ligneAchat(produit(kSansPrix), 3 * enStock, jour);
        l.prixNul = true;
        ajouter(bon, l);
        enregistrer(bon);
        return true;
    }

    // Samples the supplier gave, entered at 0.
    bool echantillonsAZero(sys_days jour) {
        if (stock(kMagasinVedette, kPrixZero) < 8) return false;
        Bon bon = nouveauBon(SorteBon::Entree, jour, {kMagasinVedette});
        ajouter(bon, ligne(produit(kPrixZero), 1, 0));
        enregistrer(bon);
        return true;
    }

    // A carton of ten entered without its coefficient: the goods are in the shop, not in the replay.
    bool coefficientOublie(sys_days jour) {
        Bon bon = nouveauBon(SorteBon::Entree, jour, {kMagasinVedette});
        LigneBon l = ligneAchat(produit(kSansCoefficient), 10, jour);
        l.coeffNul = true;
        ajouter(bon, l);
        enregistrer(bon);
        return true;
    }

    // Sold before the goods were entered: the stock goes below zero until the next day's entry.
    bool venduAvantReception(sys_days jour) {
        Bon vente = nouveauBon(SorteBon::Livraison, jour, {kMagasinVedette});
        ajouter(vente, ligneAuCout(produit(kVenduAvant), stock(kMagasinVedette, kVenduAvant) + 3, jour), true);
        enregistrer(vente);
        Bon reception = nouveauBon(SorteBon::Entree, jour + days{1}, {kMagasinVedette});
        ajouter(reception, ligneAchat(produit(kVenduAvant), 20, jour + days{1}));
        enregistrer(reception);
        return true;
    }

    // A price typed in cents: 6 200,00 for 62,00.
    bool prixEnCentimes(sys_days jour) {
        Bon bon = nouveauBon(SorteBon::Entree, jour, {kMagasinVedette});
        LigneBon l = ligneAchat(produit(kPrixCentimes), 2, jour);
        l.mouvement.prix *= 100;
        ajouter(bon, l);
        enregistrer(bon);
        return true;
    }

    // A transfer whose destination was left on the store it leaves, on a Tuesday morning, of a product the store
    // has run out of (the first in the range): its cost is then the transfer's price, which the transfer sends
    // back out, so that a second run finds the same.
    bool transfertSurLuiMeme(sys_days jour) {
        if (weekday{jour} != Tuesday) return false;
        for (const ProduitDemo* p : assortiment_[kMagasinVedette]) {
            if (stock(kMagasinVedette, p->code) != 0) continue;
            Bon bon = nouveauBon(SorteBon::Transfert, jour, {kMagasinVedette, kMagasinVedette});
            ajouter(bon, ligneAuCout(*p, 2, jour));
            enregistrer(bon);
            return true;
        }
        return false;
    }

    // Balcony boxes assembled in the shop with a production document, though a kit's stock is not managed.
    bool kitFabrique(sys_days jour) {
        Bon bon = nouveauBon(SorteBon::Production, jour, {kMagasinVedette, kMagasinVedette});
        const ProduitDemo& kit = kitVedette();
        LigneBon l = ligne(kit, 2, 0);
        double cout = 0;
        for (const ComposantDemo& c : kit.kit) {
            const double unitaire = coutConnu(c.produit, jour);
            l.composants.push_back({c.produit, c.qte * 2, unitaire});
            cout += c.qte * unitaire;
        }
        l.mouvement.prix = centimes(cout);
        if (!ajouter(bon, l)) return false;
        enregistrer(bon);
        return true;
    }

    // Documents left not validated: a quote kept as a draft, a delivery whose validation was never entered, goods
    // announced and not yet received.
    bool devisBrouillon(sys_days jour) { return nonValide(SorteBon::Livraison, jour, "NON", kDevis, 1); }
    bool livraisonSansValidation(sys_days jour) {
        return nonValide(SorteBon::Livraison, jour, std::nullopt, kSansValidation, 2);
    }
    bool entreeAnnoncee(sys_days jour) { return nonValide(SorteBon::Entree, jour, "NON", kAnnoncee, 10); }
    bool nonValide(SorteBon sorte, sys_days jour, Texte valide, const char* code, double qte) {
        Bon bon{sorte, jour, std::move(valide), {kMagasinVedette}, {}};
        bon.lignes.push_back(sorte == SorteBon::Entree ? ligneAchat(produit(code), qte, jour)
                                                       : ligneAuCout(produit(code), qte, jour));
        enregistrer(bon);
        return true;
    }

    // An entry voucher dated 2052 for 2025: the replay meets it last, after the run's day.
    void histoireEnFin() {
        const sys_days jour = 2025y / March / 6;
        Bon bon = nouveauBon(SorteBon::Entree, 2052y / March / 6, {kMagasinVedette});
        ajouter(bon, ligneAchat(produit(kDateFuture), 10, jour));
        enregistrer(bon);
    }

    inline static const std::vector<Episode> kHistoire = {
        {2025y / March / 11, true, &GenerateurSociete::entreeSansPrix},
        {2025y / April / 9, true, &GenerateurSociete::echantillonsAZero},
        {2025y / May / 9, false, &GenerateurSociete::kitFabrique},
        {2025y / May / 14, false, &GenerateurSociete::coefficientOublie},
        {2025y / June / 18, false, &GenerateurSociete::venduAvantReception},
        {2025y / July / 1, true, &GenerateurSociete::transfertSurLuiMeme},
        {2025y / October / 8, false, &GenerateurSociete::devisBrouillon},
        {2025y / November / 19, false, &GenerateurSociete::prixEnCentimes},
        {2025y / December / 10, false, &GenerateurSociete::livraisonSansValidation},
        {2025y / December / 17, false, &GenerateurSociete::entreeAnnoncee},
    };

    BilanDemo bilan() const {
        BilanDemo bilan{societe_.code, {}, static_cast<int>(negatifs_.size())};
        for (const auto& [table, lignes] : compte_) bilan.tables.push_back({table, lignes});
        for (const CompteTable& c : bons_->comptes()) bilan.tables.push_back(c);
        return bilan;
    }

    // A stock row's opening state, written once the year is done.
    struct LigneStock {
        std::string produit, magasin;
        double pmup, debut;
        Nombre puht;
    };

    const SocieteDemo& societe_;
    Connexion base_;
    Hasard hasard_;
    std::unique_ptr<EcritureBons> bons_;  // prepared once the database exists
    std::map<std::string, int> compte_;
    std::vector<LigneStock> stocks_;
    std::map<std::pair<std::string, std::string>, double> stock_;  // by store, product
    std::set<std::pair<std::string, std::string>> negatifs_;
    std::map<std::string, std::vector<const ProduitDemo*>> assortiment_;  // stocked products by store
    std::vector<const ProduitDemo*> achats_, fabriques_, kits_, services_;
    std::set<std::pair<std::string, unsigned>> vedettes_;  // piece code, month
    std::set<std::size_t> episodesFaits_;
};

}  // namespace

void creerListeSocietes(const std::string& fichier, const std::vector<SocieteListee>& societes) {
    creerBase(fichier);
    Connexion liste;
    liste.setDatabase(fichier);
    liste.connect();
    Executeur(liste, kSchemaSocietes).execute();
    Insertion lignes(liste, "SOCIETES", {"SOCIETE", "RAISONSOCIALE", "CHEMIN"});
    for (const SocieteListee& s : societes) lignes.ajouter({s.code, s.raison, s.chemin});
    lignes.vider();
}

std::vector<BilanDemo> creerDemo(const std::filesystem::path& dossier, std::uint64_t graine) {
    const std::filesystem::path racine = std::filesystem::absolute(dossier);
    if (std::filesystem::exists(racine / kFichierSocietes))
        throw std::runtime_error("Le dossier " + racine.string() + " contient déjà une démonstration ; "
                                 "supprimez-le avant d'en créer une autre.");
    std::filesystem::create_directories(racine);
    std::vector<SocieteListee> liste;
    std::vector<BilanDemo> bilans;
    for (std::size_t i = 0; i < kSocietes.size(); ++i) {
        const SocieteDemo& societe = kSocietes[i];
        const std::string chemin = (racine / societe.dossier).string();
        liste.push_back({societe.code, societe.raison, chemin});
        bilans.push_back(GenerateurSociete(societe, chemin, graine * kSocietes.size() + i).generer());
    }
    creerListeSocietes((racine / kFichierSocietes).string(), liste);
    return bilans;
}
