#include "Lot.h"

#include <algorithm>
#include <map>
#include <cctype>
#include <string_view>

#include "Explication.h"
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

Validation lireValidation(const std::string& texte) {
    if (texte == "temps") return {1, kIntervalleValidation};
    if (texte == "produit") return {1};
    if (texte == "lot") return {0};
    const bool entier = !texte.empty() && texte.size() <= 9 && texte.find_first_not_of("0123456789") == std::string::npos;
    if (!entier || std::stoi(texte) < 1)
        throw ErreurSaisie("validation inconnue : « " + texte + " » ; temps, produit, lot ou un nombre de produits "
                           "attendu");
    return {std::stoi(texte)};
}

// Commits the run's work at the points its Validation sets, keeps the accounts of the products it committed,
// and undoes a product alone when what came before it is to stay. A preview commits nothing and keeps every
// account.
class RecalculLot::Validations {
public:
    Validations(TransactionExplicite& transaction, Validation validation, bool apercu, bool produitSeul,
                std::vector<BilanProduit>& enregistres)
        : transaction_(transaction),
          validation_(validation),
          apercu_(apercu),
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
        enAttente_.push_back(std::move(bilan));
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
        return "Recalcul " + debut + " : les " + std::to_string(enregistres_.size()) +
               " produits recalculés jusqu'à lui sont enregistrés, chacun entier ; " + kPrixADeriver +
               ". Relancez le recalcul pour le terminer.";
    }
    // Stopped on request during code, whose statement was cut short: nothing of it stays.
    std::string arretPendant(const std::string& code) {
        const std::string debut = "arrêté à la demande pendant le produit " + code + ", qui ne s'achevait pas";
        if (apercu_) return "Aperçu " + debut + " : rien n'a été enregistré.";
        return "Recalcul " + debut + ". " + echec(code) + " Comme " + kPrixADeriver +
               ", relancez le recalcul pour le terminer.";
    }

    // The run stops at code: its work undone, and the products before it committed when one commit holds
    // one product or a grouping of them. Says what stays.
    std::string echec(const std::string& code) {
        if (apercu_) return "Rien n'a été enregistré : c'était un aperçu.";
        if (validation_.produits == 0) return "Rien de ce recalcul n'a été enregistré.";
        if (validationEchouee_)
            return "Rien des " + std::to_string(enAttente_.size()) +
                   " produits recalculés depuis la dernière validation n'a été enregistré" +
                   (enregistres_.empty() ? "" : " ; ceux d'avant le sont") + ".";
        if (validation_.produits == 1) {
            try {
                if (!annule_) produitAnnule();
                if (!enAttente_.empty()) valider();
            } catch (const ErreurBase&) {  // the connection failing too: nothing pending is saved
            }
        }
        return perte(code);
    }

    // What stays of the run when it stops at code, what is pending going with the transaction.
    std::string perte(const std::string& code) const {
        const std::string avant = enregistres_.empty() ? "" : " ; ceux d'avant le sont";
        if (enAttente_.empty())
            return "Rien du produit " + code + " n'a été enregistré" +
                   (enregistres_.empty() ? " : c'était le premier du recalcul, rien n'est modifié."
                                         : " ; les produits recalculés avant lui le sont.");
        return "Rien du produit " + code + " ni des " + std::to_string(enAttente_.size()) +
               " produits recalculés avant lui depuis la dernière validation n'a été enregistré" + avant + ".";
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
        if (!apercu_) {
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
std::string ouvrirPortee(TForm1& form1, const FenetreLot& fenetre, const std::string& magasin) {
    std::string sousRequete = kSousRequeteTous;
    const std::string mag = codeSql(magasin);
    switch (fenetre.Portee()) {
        case PorteeTous:
            break;
        case PorteeFamilles: {
            const std::string debut = codeSql(fenetre.familleDebut());
            const std::string fin = codeSql(fenetre.familleFin());
            ouvrirListe(form1.produit, "Select * from produit where gere='OUI' and famille between '" + debut + "'" +
                                           " and  " + "'" + fin + "'");
            sousRequete = " from produit d inner join stock s on(s.c_produit=d.c_produit) where  "
                          "s.codemagasin='" + mag + "'" + " and d.gere='OUI' and d.famille between " +
                          "'" + debut + "'" + " and  " + "'" + fin + "'";
            break;
        }
        case PorteeProduits: {
            // Read before the list the product boxes pick from is closed.
            const std::string debut = codeSql(fenetre.produitDebut());
            const std::string fin = codeSql(fenetre.produitFin());
            ouvrirListe(form1.produit, "Select * from produit where gere='OUI' and c_produit >= '" + debut + "'" +
                                           " and c_produit <= " + "'" + fin + "'");
            sousRequete = " from produit d inner join stock s on(s.c_produit=d.c_produit) where "
                          "s.codemagasin='" + mag + "'" + " and d.gere='OUI' and d.c_produit >= " + "'" +
                          debut + "'" + " and d.c_produit <= " + "'" + fin + "'";
            break;
        }
        case PorteeBonEntree: {
            const std::string bon = std::to_string(numeroBonEntree(fenetre.numeroBon()));
            ouvrirListe(form1.produit, "Select distinct d.c_produit,p.d1_prod from d_entr d inner join produit p "
                                       "on(p.c_produit=d.c_produit) where p.gere='OUI' and d.numbon = " + bon);
            sousRequete = std::string(" from d_entr d inner join produit po on(po.c_produit=d.c_produit)") +
                          " inner join stock s on(s.c_produit=d.c_produit)" + " where s.codemagasin='" + mag + "'" +
                          " and po.gere='OUI' and d.numbon = " + bon;
            break;
        }
    }
    return sousRequete;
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
    int reste = static_cast<int>(codes.size());
    for (const std::string& code : codes) {
        fenetre.produitCommence(code);
        recalculer(code, drapeau, fenetre, validations);
        fenetre.produitsRestants(--reste);
        if (fenetre.arretDemande()) {
            arrete_ = true;
            throw ErreurArret(validations.arret(code));
        }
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
                const std::string suivi = suiviPrixAchat_ ? drapeau : std::string();
                // Started afresh with every attempt, as the product's writes are.
                std::optional<ControleProduit> controle;
                if (controles_) {
                    const auto horsJournal = horsJournal_.find(code);
                    controle.emplace(*controles_, code,
                                     horsJournal == horsJournal_.end() ? nullptr : &horsJournal->second);
                }
                ControleProduit* const controleProduit = controle ? &*controle : nullptr;
                Historique rejeuPerdu;
                validations.produitRecalcule(
                    apercu_ ? form1_.ApercuProduit(code, magasin_, suivi, sansRejeux_ ? rejeuPerdu : rejeux_[code],
                                                   controleProduit)
                            : form1_.RecalculerProduit(code, magasin_, suivi, controleProduit));
                // Recalculated whole in the finished products' pass: no longer passed over.
                if (bloque != bloques_.end()) bloques_.erase(bloque);
                return;
            } catch (const ErreurBase& erreur) {
                const bool verrou = natureErreur(erreur) == NatureErreur::Verrou;
                if (!verrou || (verrous_.attente == 0 && !verrous_.passerBloques)) throw;
                validations.produitAnnule();
                form1_.oublierCeQueLeRunSait();
                if (std::chrono::steady_clock::now() - debut < std::chrono::seconds(verrous_.attente)) continue;
                if (!verrous_.passerBloques) throw;
                if (bloque == bloques_.end()) bloques_.push_back({magasin_, code, erreur.transactionConcurrente()});
                rejeux_.erase(code);
                return;
            }
        }
    } catch (const ErreurBase& erreur) {
        // A stop asked for while the product's statement would not end: it was cut short.
        if (fenetre.arretDemande()) {
            arrete_ = true;
            throw ErreurArret(validations.arretPendant(code) + "\n" + ligneDetail(erreur.texteServeur()));
        }
        throw expliquerErreur(erreur, sujet, validations.echec(code));
    } catch (const ErreurArithmetique& erreur) {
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
    form1_.preparerRecalcul();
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
    rejeux_.clear();
    complet_ = false;
    arrete_ = false;
    const std::string question = "Etes vous sûr de vouloir recalculer le pmup et la qte pour les produits choisi  "
                                 "Dans le magasin " + magasin_ + "?";
    const bool oui = apercu_ || fenetre.confirmer(question);
    // Asked to stop while the question was on screen: not even the answer Non's finishing steps run.
    if (fenetre.arretDemande()) throw ErreurArret("Recalcul arrêté à la demande avant de commencer : rien n'est modifié.");
    recalculFait_ = oui;
    {
        // A preview's writes go with it, and the totals it knows of.
        std::optional<SuiviTotaux> suivi;
        if (!parmiLesMagasins_ || apercu_) suivi.emplace(form1_.totauxAJour);
        TransactionExplicite transaction(datam_.dbsource, verrous_.attente);
        Validations validations(transaction, validation_, apercu_, verrous_.attente > 0 || verrous_.passerBloques,
                                enregistres_);
        if (oui) {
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
                surLeSujet("les lignes que le recalcul laisse de côté",
                           [&] { horsJournal_ = form1_.LireHorsJournal(magasin_); });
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
            if (!finis.empty()) {
                if (!apercu_)
                    fenetre.informer("Quelque produits ont contribué à la production .Reclaculer le Pmup pour les "
                                     "produits finis");
                fenetre.passeCommence(2, static_cast<int>(finis.size()));
                fenetre.produitsRestants(static_cast<int>(finis.size()));
                passe(finis, fenetre, drapeau, validations);
                if (!apercu_) fenetre.passeTerminee("Mise à Jour des pmup Pour les produits finis  effectuée !");
            }
        }
        validations.passesTerminees();
        if (apercu_) {
            // What a preview computed is all there is to keep; its writes go with the transaction.
            niveau1.close();
            datam_.entete.close();
            complet_ = true;
            return;
        }
        try {
            if (prixEnFin_) recalculerPrix(magasin_);
            validations.toutRecalcule();
        } catch (const ErreurBase& erreur) {
            throw expliquerErreur(erreur, "les prix des produits",
                                  validation_.produits == 0 ? "Rien de ce recalcul n'a été enregistré."
                                                            : "Les coûts recalculés sont enregistrés, pas les prix.");
        }
    }
    complet_ = true;
    surLeSujet(kListeProduits, [this] { finir(); });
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
    return rapport;
}

void RecalculLot::prixDepuis(const std::string& magasin) {
    try {
        TransactionExplicite transaction(datam_.dbsource);
        datam_.entete.close();
        datam_.entete.open();
        recalculerPrix(magasin);
        transaction.valider();
        datam_.entete.close();
    } catch (const ErreurBase& erreur) {
        throw expliquerErreur(erreur, "les prix des produits", "Les coûts recalculés sont enregistrés, pas les prix.");
    }
}

void RecalculLot::recalculerPrix(const std::string& magasin) {
    if (datam_.entete.texte("MAJPRIXACHATPRODUIT") == "NON") {
        datam_.upprod.setTexte("mag", magasin);
        datam_.upprod.execute();
    }
    for (Executeur Tdatam::*prix : kPrixDesMarges) (datam_.*prix).execute();
}

void RecalculLot::finir() {
    niveau1.close();
    form1_.produit.close();
    form1_.produit.setSql(kProduitsDuMagasin);
    form1_.produit.setTexte("mag", magasin_);
    form1_.produit.open();
    datam_.entete.close();
}
