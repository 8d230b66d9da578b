#include "Lot.h"

#include <algorithm>
#include <limits>
#include <map>
#include <cctype>
#include <string_view>

#include "Explication.h"
#include "Texte1252.h"
#include "Transaction.h"
#include "USTOCK.h"
#include "base.h"

namespace {

// The prices derived from the purchase price and their margins, in the order they are written.
constexpr Executeur Tdatam::* kPrixDesMarges[] = {&Tdatam::upprod1, &Tdatam::upprod2, &Tdatam::upprod3,
                                                  &Tdatam::upprod4, &Tdatam::upprod5, &Tdatam::upprod6};

constexpr const char* kSousRequeteTous =
    "   from produit d inner join stock s on(s.c_produit=d.c_produit) where d.gere='OUI'";
constexpr const char* kModeleNiveau1 =
    "select distinct f.c_produit from d_assemb f inner join d_ensa p on(p.numpiece=f.numbon and(p.ordreens=f.ordre))\n"
    "where p.c_produit in (Select distinct d.c_produit  [p]) ";
constexpr const char* kProduitsDuMagasin =
    "Select * from produit p inner join stock s on(s.c_produit=p.c_produit) where  s.codemagasin=:mag and "
    "p.gere='OUI' order by P.c_produit";

// Runs a step, its database errors explained as met while working on sujet.
template <typename Etape>
void surLeSujet(const std::string& sujet, Etape etape) {
    try {
        etape();
    } catch (const ErreurBase& erreur) {
        throw expliquerErreur(erreur, sujet);
    }
}

constexpr const char* kListeProduits = "la liste des produits à recalculer";
constexpr const char* kPrixADeriver = "les prix d'achat et de vente des produits ne sont pas encore dérivés";

// What a group's products are, as a message names them.
std::string sujetGroupe(const std::vector<std::string>& codes) {
    return codes.size() == 1 ? "le produit " + codes.front() : "les produits " + codes.front() + " à " + codes.back();
}

// The failures of a group's block that its products, sent again one by one, would each meet for itself; not a
// link lost, a server silent or a stop asked for, which end the run at the group.
bool propreAUnProduit(const ErreurBase& erreur) {
    switch (natureErreur(erreur)) {
        case NatureErreur::LiaisonPerdue:
        case NatureErreur::ServeurInjoignable:
        case NatureErreur::SansReponse:
        case NatureErreur::Annulee:
            return false;
        default:
            return true;
    }
}

// While it lives, the replays queue their writes (see TForm1::ecritures); nothing queued outlives it.
class EnBloc {
public:
    explicit EnBloc(TForm1& form1) : form1_(form1) { form1_.rejeu.setEnBloc(true); }
    ~EnBloc() {
        form1_.rejeu.setEnBloc(false);
        form1_.rejeu.ecritures.vider();
    }
    EnBloc(const EnBloc&) = delete;
    EnBloc& operator=(const EnBloc&) = delete;

private:
    TForm1& form1_;
};

// The codes of the list's products in its order (fetching them all).
std::vector<std::string> codesDe(Requete& liste) {
    std::vector<std::string> codes;
    const int champ = liste.indiceChamp("C_PRODUIT");
    for (liste.first(); !liste.eof(); liste.next()) codes.push_back(liste.texte(champ));
    return codes;
}
// The codes, or those of them named.
std::vector<std::string> parmi(std::vector<std::string> codes, const std::set<std::string>* seulement) {
    if (seulement) std::erase_if(codes, [&](const std::string& code) { return !seulement->count(code); });
    return codes;
}

// The width in characters of a text column, as the database defines it.
constexpr const char* kSqlLargeurColonne =
    "select coalesce(f.rdb$character_length, f.rdb$field_length) from rdb$relation_fields r join rdb$fields f on "
    "f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = :table and r.rdb$field_name = :colonne";

// A range bound longer than the codes the column holds is a choice to correct: the server would compare it, or
// refuse a key that long, only after the run is under way.
void verifierBornes(Connexion& base, const char* quoi, const char* table, const char* colonne,
                    const std::vector<std::string>& bornes) {
    Requete largeur(base, kSqlLargeurColonne);
    largeur.setTexte("table", table);
    largeur.setTexte("colonne", colonne);
    surLeSujet(kListeProduits, [&] { largeur.open(); });
    if (largeur.eof() || largeur.estNul(0)) return;
    const auto auPlus = static_cast<std::size_t>(largeur.entier(0));
    for (const std::string& borne : bornes)
        if (const std::size_t longueur = versWindows1252(borne).size(); longueur > auPlus)
            throw ErreurSaisie(std::string("Code de ") + quoi + " trop long : " + std::to_string(longueur) +
                               " caractères, " + std::to_string(auPlus) + " au plus (" + table + "." + colonne +
                               ")");
}

void ouvrirListe(Requete& liste, std::string sql) {
    liste.close();
    liste.setSql(std::move(sql));
    surLeSujet(kListeProduits, [&] { liste.open(); });
}

}  // namespace

std::string remplacerTout(std::string texte, std::string_view marque, const std::string& par) {
    for (std::size_t i = texte.find(marque); i != std::string::npos; i = texte.find(marque, i + par.size()))
        texte.replace(i, marque.size(), par);
    return texte;
}

std::string codeSql(const std::string& code) { return remplacerTout(code, "'", "''"); }

// Commits the run's work at the points its Validation sets, keeps the accounts of the products it committed,
// and undoes a product alone when what came before it is to stay. A preview commits nothing and keeps every
// account.
class RecalculLot::Validations {
public:
    // parLaSociete: the work lands with a whole company's transaction, which this run never commits.
    Validations(TransactionExplicite& transaction, Validation validation, bool apercu, bool parLaSociete,
                bool produitSeul, std::vector<BilanProduit>& enregistres)
        : transaction_(transaction),
          validation_(validation),
          apercu_(apercu),
          parLaSociete_(parLaSociete),
          produitSeul_(produitSeul || validation.produits == 1),
          enregistres_(enregistres) {}

    // A product starts: when work is pending and the product may have to be undone alone, the point to undo
    // it back to.
    void produitCommence() {
        annule_ = false;
        point_ = produitSeul_ && travailEnCours_;
        if (point_) transaction_.pointDeReprise();
    }
    void produitRecalcule(BilanProduit bilan) {
        std::vector<BilanProduit> bilans;
        bilans.push_back(std::move(bilan));
        groupeRecalcule(std::move(bilans));
    }
    // Products whose writes were sent together, in one block that landed whole.
    void groupeRecalcule(std::vector<BilanProduit> bilans) {
        for (BilanProduit& bilan : bilans) enAttente_.push_back(std::move(bilan));
        travailEnCours_ = true;
        if (!aValider()) return;
        try {
            valider();
        } catch (const ErreurBase&) {
            validationEchouee_ = true;
            throw;
        }
    }
    // The product's work undone, what came before it kept.
    void produitAnnule() {
        if (point_)
            transaction_.revenirAuPoint();
        else
            transaction_.annuler();
        annule_ = true;
    }
    // How many products may still join the work pending before the next commit (a group is sent and counted
    // whole, so that a commit never falls inside it).
    std::size_t produitsAvantValidation() const {
        if (validation_.produits <= 0 || validation_.intervalle.count() > 0) return std::numeric_limits<std::size_t>::max();
        return static_cast<std::size_t>(validation_.produits) - std::min(enAttente_.size(), std::size_t(validation_.produits - 1));
    }
    // A group that needs several blocks: the point its failure is undone back to, and the undoing.
    void groupeCommence() { transaction_.pointDeReprise(); }
    void groupeAnnule() { transaction_.revenirAuPoint(); }

    // The passes are over: what they left pending lands before the prices, unless the run lands whole.
    void passesTerminees() {
        if (validation_.produits > 0) valider();
    }
    void toutRecalcule() { valider(); }

    // Stopped on request after code: what the run had done is committed, unless it was to land whole.
    std::string arret(const std::string& code) {
        const std::string debut = "arrêté à la demande après le produit " + code;
        if (apercu_) return "Aperçu " + debut + " : rien n'a été enregistré.";
        if (validation_.produits == 0)
            return "Recalcul " + debut + " : rien de ce recalcul n'a été enregistré (validation en un seul lot).";
        valider();
        const std::string enregistres = enregistres_.size() == 1
                                            ? "le produit recalculé jusqu'à lui est enregistré, entier"
                                            : "les " + std::to_string(enregistres_.size()) +
                                                  " produits recalculés jusqu'à lui sont enregistrés, chacun entier";
        return "Recalcul " + debut + " : " + enregistres + " ; " + kPrixADeriver + ". Relancez le recalcul pour le terminer.";
    }
    // Stopped on request during the products from code to dernier (code alone when none), whose statement was
    // cut short: nothing of them stays.
    std::string arretPendant(const std::string& code, const std::string& dernier = {}) {
        const std::string debut = "arrêté à la demande pendant " +
                                  (dernier.empty() ? "le produit " + code + ", qui ne s'achevait pas"
                                                   : "l'envoi des produits " + code + " à " + dernier +
                                                         ", qui ne s'achevait pas");
        if (apercu_) return "Aperçu " + debut + " : rien n'a été enregistré.";
        return "Recalcul " + debut + ". " + echec(code, dernier) + " Comme " + kPrixADeriver +
               ", relancez le recalcul pour le terminer.";
    }

    // The run stops at code (at the products from code to dernier, sent together and undone whole): its work
    // undone, and the products before it committed when one commit holds one product or a grouping of them. Says
    // what stays.
    std::string echec(const std::string& code, const std::string& dernier = {}) {
        if (!dernier.empty()) annule_ = true;
        if (apercu_) return "Rien n'a été enregistré : c'était un aperçu.";
        if (validation_.produits == 0) return "Rien de ce recalcul n'a été enregistré.";
        if (validationEchouee_)
            return (enAttente_.size() == 1 ? std::string("Rien du produit recalculé")
                                           : "Rien des " + std::to_string(enAttente_.size()) + " produits recalculés") +
                   " depuis la dernière validation n'a été enregistré" +
                   (enregistres_.empty() ? "" : " ; ceux d'avant le sont") + ".";
        if (validation_.produits == 1) {
            try {
                if (!annule_) produitAnnule();
                if (!enAttente_.empty()) valider();
            } catch (const ErreurBase&) {  // the connection failing too: nothing pending is saved
            }
        }
        return perte(code, dernier);
    }

    // What stays of the run when it stops at code (or at the products from code to dernier), what is pending
    // going with the transaction.
    std::string perte(const std::string& code, const std::string& dernier) const {
        const std::string avant = enregistres_.empty() ? "" : " ; ceux d'avant le sont";
        const std::string sujet = dernier.empty() ? "du produit " + code : "des produits " + code + " à " + dernier;
        const std::string eux = dernier.empty() ? "lui" : "eux";
        if (enAttente_.empty())
            return "Rien " + sujet + " n'a été enregistré" +
                   (enregistres_.empty() ? " : " + std::string(dernier.empty() ? "c'était le premier" : "c'étaient les premiers") +
                                               " du recalcul, rien n'est modifié."
                                         : " ; les produits recalculés avant " + eux + " le sont.");
        return "Rien " + sujet + " ni des " + std::to_string(enAttente_.size()) + " produits recalculés avant " + eux +
               " depuis la dernière validation n'a été enregistré" + avant + ".";
    }

private:
    using Horloge = std::chrono::steady_clock;
    // The work between two grouped commits lasts this many times the last commit at least.
    static constexpr int kTravailParValidation = 3;

    bool aValider() const {
        if (validation_.produits == 0 || static_cast<int>(enAttente_.size()) < validation_.produits) return false;
        if (validation_.intervalle.count() == 0) return true;
        return Horloge::now() - finValidation_ >=
               std::max<Horloge::duration>(validation_.intervalle, kTravailParValidation * dureeValidation_);
    }

    void valider() {
        const auto debut = Horloge::now();
        if (!apercu_ && !parLaSociete_) {
            transaction_.valider();
            travailEnCours_ = false;
        }
        finValidation_ = Horloge::now();
        dureeValidation_ = finValidation_ - debut;
        for (BilanProduit& bilan : enAttente_) garder(std::move(bilan));
        enAttente_.clear();
    }

    // A product recalculated in both passes keeps one account.
    void garder(BilanProduit bilan) {
        const auto [place, nouveau] = places_.emplace(bilan.code, enregistres_.size());
        if (nouveau)
            enregistres_.push_back(std::move(bilan));
        else
            prolonger(enregistres_[place->second], std::move(bilan));
    }

    TransactionExplicite& transaction_;
    Validation validation_;
    bool apercu_;
    bool parLaSociete_;
    bool produitSeul_;          // a product may be undone without what came before it
    bool travailEnCours_ = false;  // work not yet committed (in a preview: since the start)
    bool point_ = false;        // the product in hand started at a point it can be undone back to
    bool annule_ = false;       // and its work is undone
    bool validationEchouee_ = false;
    Horloge::time_point finValidation_ = Horloge::now();
    Horloge::duration dureeValidation_{};
    std::vector<BilanProduit>& enregistres_;
    std::map<std::string, std::size_t> places_;  // each product's place in enregistres_
    std::vector<BilanProduit> enAttente_;
};

long long numeroBonEntree(const std::string& texte) {
    if (texte.empty()) return 0;
    const std::size_t debut = texte[0] == '-' ? 1 : 0;
    const bool entier = texte.size() > debut && texte.size() - debut <= 18 &&
                        std::all_of(texte.begin() + static_cast<std::ptrdiff_t>(debut), texte.end(),
                                    [](unsigned char c) { return std::isdigit(c); });
    if (!entier) throw ErreurSaisie("N° de bon d'entrée incorrect : " + texte);
    return std::stoll(texte);
}

RecalculLot::RecalculLot(Tdatam& datam, TForm1& form1)
    : niveau1(datam.dbsource, kModeleNiveau1), datam_(datam), form1_(form1) {}

namespace {

// Gives form1's product list the scope's statement (leaving it alone for every product); returns the tail of the
// sub-select that names the scope's products in the store, for the finished products' pass.
// A range of families or of products: its bounds as codes of that column, and its condition, which the scope's
// product list and the finished products' sub-select both spell (the latter on the alias d. and after the store's
// condition, spaced as it always was).
struct Intervalle {
    const char* quoi;      // in a message: "famille", "produit"
    const char* colonne;   // of PRODUIT
    const char* apresWhere;  // the sub-select's blanks after its "where"
    std::string (*condition)(const std::string& alias, const std::string& debut, const std::string& fin);
};
constexpr Intervalle kFamilles{"famille", "FAMILLE", "  ", [](const std::string& d, const std::string& debut,
                                                                const std::string& fin) {
    return d + "famille between '" + debut + "' and  '" + fin + "'";
}};
constexpr Intervalle kProduits{"produit", "C_PRODUIT", " ", [](const std::string& d, const std::string& debut,
                                                               const std::string& fin) {
    return d + "c_produit >= '" + debut + "' and " + d + "c_produit <= '" + fin + "'";
}};

// The range's product list given to form1, and the tail of its finished products' sub-select.
std::string ouvrirIntervalle(TForm1& form1, const Intervalle& intervalle, const std::string& magasin,
                             const std::string& de, const std::string& a) {
    verifierBornes(form1.dbsource, intervalle.quoi, "PRODUIT", intervalle.colonne, {de, a});
    const std::string debut = codeSql(de), fin = codeSql(a);
    ouvrirListe(form1.produit, "Select * from produit where gere='OUI' and " + intervalle.condition("", debut, fin));
    return std::string(" from produit d inner join stock s on(s.c_produit=d.c_produit) where") +
           intervalle.apresWhere + "s.codemagasin='" + codeSql(magasin) + "' and d.gere='OUI' and " +
           intervalle.condition("d.", debut, fin);
}

// Gives form1's product list the scope's statement (leaving it alone for every product); returns the tail of the
// sub-select that names the scope's products in the store, for the finished products' pass.
std::string ouvrirPortee(TForm1& form1, const FenetreLot& fenetre, const std::string& magasin) {
    switch (fenetre.Portee()) {
        case PorteeTous:
            return kSousRequeteTous;
        case PorteeFamilles:
            return ouvrirIntervalle(form1, kFamilles, magasin, fenetre.familleDebut(), fenetre.familleFin());
        case PorteeProduits:
            // Read before the list the product boxes pick from is closed.
            return ouvrirIntervalle(form1, kProduits, magasin, fenetre.produitDebut(), fenetre.produitFin());
        case PorteeBonEntree: {
            const std::string bon = std::to_string(numeroBonEntree(fenetre.numeroBon()));
            ouvrirListe(form1.produit, "Select distinct d.c_produit,p.d1_prod from d_entr d inner join produit p "
                                       "on(p.c_produit=d.c_produit) where p.gere='OUI' and d.numbon = " + bon);
            return " from d_entr d inner join produit po on(po.c_produit=d.c_produit) inner join stock s "
                   "on(s.c_produit=d.c_produit) where s.codemagasin='" + codeSql(magasin) +
                   "' and po.gere='OUI' and d.numbon = " + bon;
        }
    }
    return kSousRequeteTous;
}

}  // namespace

void RecalculLot::preparerPortee(FenetreLot& fenetre) { SousRequeteProduits = ouvrirPortee(form1_, fenetre, magasin_); }

std::vector<std::string> produitsDeLaPortee(TForm1& form1, const FenetreLot& fenetre) {
    ouvrirPortee(form1, fenetre, fenetre.codeMagasin());
    std::vector<std::string> codes;
    surLeSujet(kListeProduits, [&] { codes = codesDe(form1.produit); });
    return codes;
}

void RecalculLot::passe(const std::vector<std::string>& codes, FenetreLot& fenetre, const std::string& drapeau,
                        Validations& validations) {
    form1_.rejeu.oublierLectures();
    int reste = static_cast<int>(codes.size());
    for (std::size_t suivant = 0; suivant < codes.size();) {
        // A group: read together, replayed one after the other, its writes sent together, whole; no commit inside.
        const std::size_t taille =
            std::min({kProduitsLusEnsemble, codes.size() - suivant, validations.produitsAvantValidation()});
        const std::vector<std::string> groupe(codes.begin() + static_cast<std::ptrdiff_t>(suivant),
                                              codes.begin() + static_cast<std::ptrdiff_t>(suivant + taille));
        surLeSujet("les produits " + groupe.front() + " à " + groupe.back(),
                   [&] { form1_.rejeu.lireProduits(groupe, magasin_); });
        std::vector<BilanProduit> bilans;
        bool seul = false;  // the product after the group goes alone: its replay failed in the group
        for (const std::string& code : groupe) {
            // A product that reads a finished line written since the group was read, or a program full: the
            // group ends before it.
            if (!bilans.empty() &&
                (form1_.rejeu.lecturePerimee(code) || form1_.rejeu.ecritures.taille() >= ProgrammeEcritures::kTailleBloc))
                break;
            fenetre.produitCommence(code);
            const std::size_t marque = form1_.rejeu.ecritures.marque();
            try {
                bilans.push_back(rejouer(code, drapeau));
            } catch (const std::exception&) {
                form1_.rejeu.ecritures.revenirA(marque);
                seul = true;
                break;
            }
            fenetre.produitsRestants(--reste);
            if (fenetre.arretDemande()) break;
        }
        const std::vector<std::string> faits(groupe.begin(), groupe.begin() + static_cast<std::ptrdiff_t>(bilans.size()));
        envoyerGroupe(faits, std::move(bilans), fenetre, drapeau, validations);
        suivant += faits.size();
        if (seul) {
            recalculer(codes[suivant], drapeau, fenetre, validations);
            fenetre.produitsRestants(--reste);
            ++suivant;
        }
        if (fenetre.arretDemande()) {
            arrete_ = true;
            throw ErreurArret(validations.arret(codes[suivant - 1]));
        }
    }
}

BilanProduit RecalculLot::rejouer(const std::string& code, const std::string& drapeau) {
    const std::string suivi = suiviPrixAchat_ ? drapeau : std::string();
    std::optional<ControleProduit> controle;
    if (controles_) {
        const auto horsJournal = horsJournal_.find(code);
        controle.emplace(*controles_, code, horsJournal == horsJournal_.end() ? nullptr : &horsJournal->second);
    }
    ControleProduit* const controleProduit = controle ? &*controle : nullptr;
    if (TemoinEcritures* temoin = datam_.dbsource.temoin(); temoin && !apercu_) temoin->unite(code);
    Historique rejeuPerdu;
    return apercu_ ? form1_.ApercuProduit(code, magasin_, suivi, sansRejeux_ ? rejeuPerdu : rejeux_[code],
                                          controleProduit)
                   : form1_.RecalculerProduit(code, magasin_, suivi, controleProduit);
}

void RecalculLot::envoyerGroupe(const std::vector<std::string>& codes, std::vector<BilanProduit> bilans,
                                FenetreLot& fenetre, const std::string& drapeau, Validations& validations) {
    if (codes.empty()) return;
    const bool plusieursBlocs = form1_.rejeu.ecritures.taille() > ProgrammeEcritures::kTailleBloc;
    std::vector<std::int64_t> comptes;
    try {
        if (plusieursBlocs) validations.groupeCommence();
        comptes = form1_.rejeu.ecritures.envoyer();
    } catch (const ErreurBase& erreur) {
        form1_.rejeu.ecritures.vider();
        const std::string dernier = codes.size() > 1 ? codes.back() : std::string();
        if (fenetre.arretDemande()) {
            arrete_ = true;
            throw ErreurArret(validations.arretPendant(codes.front(), dernier) + "\n" + ligneDetail(erreur.texteServeur()));
        }
        if (!propreAUnProduit(erreur))
            throw expliquerErreur(erreur, sujetGroupe(codes), validations.echec(codes.front(), dernier));
        if (plusieursBlocs) validations.groupeAnnule();
        // Nothing of the group landed: each product again, alone, meets its own failure, shown as it starts.
        form1_.rejeu.oublierCeQueLeRunSait();
        for (const std::string& code : codes) {
            fenetre.produitCommence(code);
            recalculer(code, drapeau, fenetre, validations);
        }
        return;
    }
    for (BilanProduit& bilan : bilans) {
        resoudreComptes(bilan, comptes);
        // Recalculated whole in the finished products' pass: no longer passed over.
        std::erase_if(bloques_, [&](const ProduitBloque& b) { return b.code == bilan.code; });
    }
    try {
        validations.groupeRecalcule(std::move(bilans));
    } catch (const ErreurBase& erreur) {  // the commit that fell due
        const std::string dernier = codes.size() > 1 ? codes.back() : std::string();
        throw expliquerErreur(erreur, sujetGroupe(codes), validations.echec(codes.front(), dernier));
    }
}

void RecalculLot::recalculer(const std::string& code, const std::string& drapeau, FenetreLot& fenetre,
                             Validations& validations) {
    const std::string sujet = "le produit " + code;
    const auto debut = std::chrono::steady_clock::now();
    const auto bloque = std::find_if(bloques_.begin(), bloques_.end(),
                                     [&](const ProduitBloque& b) { return b.code == code; });
    try {
        validations.produitCommence();
        for (;;) {
            try {
                // Started afresh with every attempt, as the product's writes are.
                BilanProduit bilan = rejouer(code, drapeau);
                resoudreComptes(bilan, form1_.rejeu.ecritures.envoyer());
                validations.produitRecalcule(std::move(bilan));
                // Recalculated whole in the finished products' pass: no longer passed over.
                if (bloque != bloques_.end()) bloques_.erase(bloque);
                return;
            } catch (const ErreurBase& erreur) {
                form1_.rejeu.ecritures.vider();
                const bool verrou = natureErreur(erreur) == NatureErreur::Verrou;
                if (!verrou || (verrous_.attente == 0 && !verrous_.passerBloques)) throw;
                validations.produitAnnule();
                form1_.rejeu.oublierCeQueLeRunSait();
                if (std::chrono::steady_clock::now() - debut < std::chrono::seconds(verrous_.attente)) continue;
                if (!verrous_.passerBloques) throw;
                if (bloque == bloques_.end()) bloques_.push_back({magasin_, code, erreur.transactionConcurrente()});
                rejeux_.erase(code);
                return;
            }
        }
    } catch (const ErreurBase& erreur) {
        form1_.rejeu.ecritures.vider();
        // A stop asked for while the product's statement would not end: it was cut short.
        if (fenetre.arretDemande()) {
            arrete_ = true;
            throw ErreurArret(validations.arretPendant(code) + "\n" + ligneDetail(erreur.texteServeur()));
        }
        throw expliquerErreur(erreur, sujet, validations.echec(code));
    } catch (const ErreurArithmetique& erreur) {
        form1_.rejeu.ecritures.vider();
        throw ErreurArithmetique("Le recalcul du produit " + code + " est impossible : " + erreur.what() + "\n" +
                                 validations.echec(code));
    }
}

void RecalculLot::preparer(FenetreLot& fenetre) {
    recalculFait_ = false;  // a run stopped before its question says nothing of the run before it
    magasin_ = fenetre.codeMagasin();
    preparerPortee(fenetre);
    if (fenetre.nomMagasin().empty()) throw ErreurSaisie(kMessageMagasin);
    surLeSujet("la préparation du recalcul", [this] { preparerInstructions(); });
}

void RecalculLot::preparerInstructions() {
    form1_.rejeu.preparerRecalcul();
    datam_.entete.preparer();
    datam_.upprod.preparer();
    for (Executeur Tdatam::*prix : kPrixDesMarges) (datam_.*prix).preparer();
    niveau1.setSql(remplacerTout(kModeleNiveau1, "[p]", SousRequeteProduits));
    niveau1.preparer();
}

void RecalculLot::executer(FenetreLot& fenetre) {
    try {
        executerPasses(fenetre);
    } catch (const ErreurBase& erreur) {
        // A statement cut short because a stop was asked for: the run stopped on request, as explained.
        if (!fenetre.arretDemande()) throw;
        arrete_ = true;
        throw ErreurArret(erreur.what());
    }
}

void RecalculLot::executerPasses(FenetreLot& fenetre) {
    enregistres_.clear();
    bloques_.clear();
    prixBloques_.reset();
    rejeux_.clear();
    complet_ = false;
    arrete_ = false;
    const std::string question = "Etes vous sûr de vouloir recalculer le pmup et la qte pour les produits choisi  "
                                 "Dans le magasin " + magasin_ + "?";
    const bool oui = apercu_ || fenetre.confirmer(question);
    if (!oui)
        fenetre.reponduNon("aucun produit n'est recalculé ; les prix des produits (distributeur et vente) sont dérivés "
                           "de nouveau de leur prix d'achat actuel, comme à la fin de tout recalcul.");
    // Asked to stop while the question was on screen: not even the answer Non's finishing steps run.
    if (fenetre.arretDemande()) throw ErreurArret("Recalcul arrêté à la demande avant de commencer : rien n'est modifié.");
    recalculFait_ = oui;
    {
        // The replays' writes queued and sent by groups of products for the whole of the passes.
        const EnBloc enBloc(form1_);
        // A preview's writes go with it, and the totals and lines' values before it that it knows of; a store's
        // run in a whole company's run follows them with the company's.
        std::optional<SuiviTotaux> suivi;
        std::optional<SuiviValeursAvant> suiviAvant;
        if (!parmiLesMagasins_ || apercu_) {
            suivi.emplace(form1_.rejeu.totauxAJour);
            suiviAvant.emplace(form1_.rejeu.valeursAvant);
        }
        std::optional<TransactionExplicite> transactionPropre;
        TransactionExplicite& transaction = transactionSociete_ ? *transactionSociete_
                                                                : transactionPropre.emplace(datam_.dbsource, verrous_.attente);
        Validations validations(transaction, validation_, apercu_, transactionSociete_ != nullptr,
                                verrous_.attente > 0 || verrous_.passerBloques, enregistres_);
        if (oui) passes(fenetre, validations);
        validations.passesTerminees();
        if (apercu_) {
            // What a preview computed is all there is to keep; its writes go with the transaction.
            niveau1.close();
            datam_.entete.close();
            complet_ = true;
            return;
        }
        terminerParLesPrix(transaction, validations);
    }
    complet_ = true;
    surLeSujet(kListeProduits, [this] { finir(); });
}

void RecalculLot::passes(FenetreLot& fenetre, Validations& validations) {
    std::vector<std::string> produits;
    std::string drapeau;
    surLeSujet(kListeProduits, [&] {
        produits = parmi(codesDe(form1_.produit), aRefaire_ ? &aRefaire_->premierePasse : nullptr);
        fenetre.passeCommence(1, static_cast<int>(produits.size()));
        fenetre.produitsRestants(static_cast<int>(produits.size()));
        datam_.entete.open();
        drapeau = datam_.entete.texte("MAJPRIXACHATPRODUIT");
    });
    horsJournal_.clear();
    if (controles_)
        surLeSujet("les lignes que le recalcul laisse de côté", [&] { horsJournal_ = form1_.LireHorsJournal(magasin_); });
    passe(produits, fenetre, drapeau, validations);
    // A preview writes nothing: it announces nothing as done.
    if (!apercu_) fenetre.passeTerminee("Mise à Jour des pmup effectuée !");

    std::vector<std::string> finis;
    surLeSujet("la liste des produits finis", [&] {
        if (produitsFinisDonnes_) {
            produitsFinis_ = *produitsFinisDonnes_;
        } else {
            niveau1.open();
            produitsFinis_ = codesDe(niveau1);
        }
        finis = parmi(produitsFinis_, aRefaire_ ? &aRefaire_->secondePasse : nullptr);
    });
    if (finis.empty()) return;
    if (!apercu_)
        fenetre.informer("Quelque produits ont contribué à la production .Reclaculer le Pmup pour les produits finis");
    fenetre.passeCommence(2, static_cast<int>(finis.size()));
    fenetre.produitsRestants(static_cast<int>(finis.size()));
    passe(finis, fenetre, drapeau, validations);
    if (!apercu_) fenetre.passeTerminee("Mise à Jour des pmup Pour les produits finis  effectuée !");
}

void RecalculLot::terminerParLesPrix(TransactionExplicite& transaction, Validations& validations) {
    try {
        if (prixEnFin_) deriverPrix(magasin_, transaction);
        validations.toutRecalcule();
    } catch (const ErreurBase& erreur) {
        throw expliquerErreur(erreur, "les prix des produits",
                              validation_.produits == 0 ? "Rien de ce recalcul n'a été enregistré."
                                                        : "Les coûts recalculés sont enregistrés, pas les prix.");
    }
}

const Historique* RecalculLot::rejeuApercu(const std::string& produit) const {
    const auto rejeu = rejeux_.find(produit);
    return rejeu == rejeux_.end() ? nullptr : &rejeu->second;
}

Rapport RecalculLot::rapport() {
    Rapport rapport;
    rapport.societe = datam_.socsource.texte("SOCIETE");
    rapport.magasin = magasin_;
    rapport.complet = complet_;
    rapport.arrete = arrete_;
    rapport.controles = controles_.has_value();
    std::map<std::string, std::string> descriptions;
    try {
        Requete produits(datam_.dbsource, "select c_produit, d1_prod from produit");
        for (produits.open(); !produits.eof(); produits.next()) descriptions[produits.texte(0)] = produits.texte(1);
    } catch (const ErreurBase&) {  // a report without descriptions rather than none
    }
    for (const BilanProduit& bilan : enregistres_)
        rapport.produits.push_back({magasin_, bilan, descriptions[bilan.code]});
    rapport.bloques = bloques_;
    rapport.prixBloques = prixBloques_;
    return rapport;
}

void RecalculLot::prixDepuis(const std::string& magasin) {
    prixBloques_.reset();
    try {
        std::optional<TransactionExplicite> transactionPropre;
        TransactionExplicite& transaction =
            transactionSociete_ ? *transactionSociete_ : transactionPropre.emplace(datam_.dbsource, verrous_.attente);
        datam_.entete.close();
        datam_.entete.open();
        deriverPrix(magasin, transaction);
        if (transactionPropre) transactionPropre->valider();
        datam_.entete.close();
    } catch (const ErreurBase& erreur) {
        throw expliquerErreur(erreur, "les prix des produits",
                              transactionSociete_ ? "Rien de ce recalcul n'a été enregistré."
                                                  : "Les coûts recalculés sont enregistrés, pas les prix.");
    }
}

void RecalculLot::deriverPrix(const std::string& magasin, TransactionExplicite& transaction) {
    const bool reprendre = verrous_.attente > 0 || verrous_.passerBloques;
    const auto debut = std::chrono::steady_clock::now();
    for (;;) {
        if (reprendre) transaction.pointDeReprise();
        try {
            recalculerPrix(magasin);
            return;
        } catch (const ErreurBase& erreur) {
            if (!reprendre || natureErreur(erreur) != NatureErreur::Verrou) throw;
            transaction.revenirAuPoint();
            if (std::chrono::steady_clock::now() - debut < std::chrono::seconds(verrous_.attente)) continue;
            if (!verrous_.passerBloques) throw;
            prixBloques_ = PrixBloques{magasin, erreur.transactionConcurrente()};
            return;
        }
    }
}

void RecalculLot::recalculerPrix(const std::string& magasin) {
    TemoinEcritures* const temoin = datam_.dbsource.temoin();
    if (temoin) temoin->avantMiseAJourEnsemble();
    if (datam_.entete.texte("MAJPRIXACHATPRODUIT") == "NON") {
        datam_.upprod.setTexte("mag", magasin);
        datam_.upprod.execute();
    }
    for (Executeur Tdatam::*prix : kPrixDesMarges) (datam_.*prix).execute();
    if (temoin) temoin->apresMiseAJourEnsemble();
}

void RecalculLot::finir() {
    niveau1.close();
    form1_.produit.close();
    form1_.produit.setSql(kProduitsDuMagasin);
    form1_.produit.setTexte("mag", magasin_);
    form1_.produit.open();
    datam_.entete.close();
}
