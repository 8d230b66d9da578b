// The batch run of Appliquer: the scope's product list, both recalculation passes and the price
// derivation, driven by the wizard or by the command line through the same steps.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Rapport.h"
#include "Requete.h"

class TForm1;
class Tdatam;
class TransactionExplicite;

enum PorteeRecalcul { PorteeTous = 0, PorteeFamilles = 1, PorteeProduits = 2, PorteeBonEntree = 3 };

// What the batch needs of the window that drives it: the choices, and what happens as it happens.
class FenetreLot {
public:
    virtual ~FenetreLot() = default;
    virtual PorteeRecalcul Portee() const = 0;
    virtual std::string codeMagasin() const = 0;    // key value of the store box
    virtual std::string nomMagasin() const = 0;     // store name the box shows
    virtual std::string familleDebut() const = 0;   // family codes, empty when none is chosen
    virtual std::string familleFin() const = 0;
    virtual std::string produitDebut() const = 0;   // product codes the boxes show
    virtual std::string produitFin() const = 0;
    virtual std::string numeroBon() const = 0;      // text of the voucher spin box

    // Shown at once: a store's run that starts in a whole-company run, the product whose recalculation
    // starts, and how many of the pass are left.
    virtual void magasinCommence(int tour, const std::string& magasin) = 0;
    // A pass starts over that many products: 1 the products chosen, 2 the finished products. Told before
    // the count of the pass is shown.
    virtual void passeCommence(int /*passe*/, int /*produits*/) {}
    virtual void produitCommence(const std::string& code) = 0;
    virtual void produitsRestants(int nombre) = 0;
    virtual bool confirmer(const std::string& question) = 0;
    // The question was answered Non: what follows, told before it is done (the window's box says nothing more).
    virtual void reponduNon(const std::string& /*consequence*/) {}
    // A notice on the way, and the notice that a pass is done.
    virtual void informer(const std::string& message) = 0;
    virtual void passeTerminee(const std::string& message) = 0;
    // Asked after each product: true stops the run there, the product done staying whole (SIGTERM for the
    // command line, the stop button for the window).
    virtual bool arretDemande() const { return false; }
};

// A choice the operator must correct; shown like any error.
class ErreurSaisie : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The run stopped on request after a product: the message says what stays written and what does not.
class ErreurArret : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kMessageMagasin = "Veuillez selectioner un magasin!!!!";
// The status bar's text for a product whose recalculation starts.
inline constexpr const char* kPrefixeRecalcul = "Recalcul du pmup pour le produit ";

// When a run's work is committed; a product's lines, totals, stock row and price always land together.
// One product (--validation produit): after each. Grouped (temps, the command line's default): after a
// whole product once the interval has passed since the last commit, and at least three times as long as
// that commit took, so that commits take at most a quarter of the run; a failure keeps the products before
// it. Zero (lot): the whole run lands at its end or not at all, its rows locked to other users until then.
// N: every N products, a failure losing those since the last commit. The price statements that end a run
// always land together.
struct Validation {
    int produits = 1;
    std::chrono::milliseconds intervalle{0};
};
inline constexpr std::chrono::milliseconds kIntervalleValidation{500};

// What a run does on a row another user's transaction holds. By default the statement fails at once and the
// run stops there. attente: a statement waits up to that many seconds for the row, and a product whose
// lock ends in that time (the other user's work committed meanwhile) starts again from its beginning.
// passerBloques: a product still locked is undone back to its start and passed over, the run going on and
// naming it at its end.
struct Verrous {
    int attente = 0;
    bool passerBloques = false;
};

// The products a store's run again recalculates, by pass.
struct ProduitsARefaire {
    std::set<std::string> premierePasse, secondePasse;
};

class RecalculLot {
public:
    RecalculLot(Tdatam& datam, TForm1& form1);
    RecalculLot(const RecalculLot&) = delete;
    RecalculLot& operator=(const RecalculLot&) = delete;

    // Runs the whole batch; an error stops it where it is raised and propagates, explained in French and
    // naming the product or the step it stopped at.
    void appliquer(FenetreLot& fenetre) {
        preparer(fenetre);
        executer(fenetre);
    }
    // Its two halves: the scope's product list and the store check; then the confirmation, both passes and
    // the finishing price statements, which run even when the list holds no product. Between them the report
    // file of a real run is taken, before anything is written.
    void preparer(FenetreLot& fenetre);
    void executer(FenetreLot& fenetre);

    void setValidation(Validation validation) { validation_ = validation; }
    void setVerrous(Verrous verrous) { verrous_ = verrous; }
    // A preview: the same passes, no question asked and no price statement, in one transaction rolled back
    // at the end, so that nothing stays written and no lock is kept.
    void setApercu(bool apercu) { apercu_ = apercu; }
    // One store's run among those of a whole company: no price statement at its end, and the products'
    // purchase price left to the store the prices come from (see prixDepuis).
    // The company run follows the documents' totals over all its store runs (see TotauxAJour).
    void setParmiLesMagasins(bool suiviPrixAchat) {
        parmiLesMagasins_ = true;
        prixEnFin_ = false;
        suiviPrixAchat_ = suiviPrixAchat;
    }
    // A store's run again in a whole-company run: of the products its scope gives each pass, only those named
    // here; the others' values could not change.
    void setARefaire(std::optional<ProduitsARefaire> produits) { aRefaire_ = std::move(produits); }
    // The finished products' list of the store's first run in a whole-company run (no run writes what it is
    // made of), instead of reading it again; and the list the last run used.
    void setProduitsFinis(std::vector<std::string> codes) { produitsFinisDonnes_ = std::move(codes); }
    const std::vector<std::string>& produitsFinis() const { return produitsFinis_; }
    // Checks every product's replay with these rules, none when empty: the report then holds their anomalies.
    void setControles(std::optional<ReglesControle> regles) { controles_ = std::move(regles); }
    // A store's run in a whole company's run that lands whole: its work goes in the company's transaction,
    // which the company run commits at its end or not at all.
    void setTransactionSociete(TransactionExplicite* transaction) { transactionSociete_ = transaction; }
    // The price statements alone, from the costs of that store, committed together (or left in the company's
    // transaction).
    void prixDepuis(const std::string& magasin);
    const std::optional<PrixBloques>& prixBloques() const { return prixBloques_; }

    // What the last run changed: every product of a preview; the products a real run committed, marked
    // incomplete when it stopped before its end; the products it passed over, and its prices if it left them.
    Rapport rapport();
    // The last run recalculated (its question was answered Oui, or it was a preview).
    bool recalculFait() const { return recalculFait_; }
    // In the last preview, the product's replay as the run would write it (its last recalculation when it
    // was recalculated in both passes); none for a product the preview did not recalculate.
    const Historique* rejeuApercu(const std::string& produit) const;
    // A preview whose table is all that is shown (the command line): the replays are not kept, which at a
    // million journal rows would hold a few hundred megabytes.
    void setSansRejeux(bool sansRejeux) { sansRejeux_ = sansRejeux; }

    // The scope's products for the finished-products pass: a sub-select's tail from its FROM on.
    std::string SousRequeteProduits;
    // Finished products whose components the sub-select names.
    Requete niveau1;

private:
    class Validations;

    void preparerPortee(FenetreLot& fenetre);
    void executerPasses(FenetreLot& fenetre);
    // Prepares every statement the run executes, before anything is written.
    void preparerInstructions();
    // The products' pass, then the finished products' pass over those the products' production documents name.
    void passes(FenetreLot& fenetre, Validations& validations);
    // The price statements that end a store's run, and the commit of what is left.
    void terminerParLesPrix(TransactionExplicite& transaction, Validations& validations);
    // Recalculates the products in order, counting down.
    void passe(const std::vector<std::string>& codes, FenetreLot& fenetre, const std::string& drapeau,
               Validations& validations);
    // The product's replay, its writes queued (see TForm1::ecritures).
    BilanProduit rejouer(const std::string& code, const std::string& drapeau);
    // The writes of the products replayed together, sent in one block: counted when it lands; when it fails,
    // nothing of them has landed, and each is done again alone (recalculer) to meet its own failure.
    void envoyerGroupe(const std::vector<std::string>& codes, std::vector<BilanProduit> bilans, FenetreLot& fenetre,
                       const std::string& drapeau, Validations& validations);
    // One product, whole or not at all: started again while another user's lock ends in time, passed over
    // when it does not and the run is to go on.
    void recalculer(const std::string& code, const std::string& drapeau, FenetreLot& fenetre,
                    Validations& validations);
    // The price statements, together: started again, as a product is, when another user's lock on a product's
    // row ends in time; with passerBloques left undone when it does not (prixBloques).
    void deriverPrix(const std::string& magasin, TransactionExplicite& transaction);
    void recalculerPrix(const std::string& magasin);
    // What a run leaves once its work is committed: the product list on the store's products.
    void finir();

    Tdatam& datam_;
    TForm1& form1_;
    std::string magasin_;  // the store code the prepared run works on
    Validation validation_;
    Verrous verrous_;
    std::optional<ProduitsARefaire> aRefaire_;
    std::optional<std::vector<std::string>> produitsFinisDonnes_;
    std::vector<std::string> produitsFinis_;
    TransactionExplicite* transactionSociete_ = nullptr;
    bool apercu_ = false;
    bool parmiLesMagasins_ = false;
    bool prixEnFin_ = true;
    bool suiviPrixAchat_ = true;
    std::vector<BilanProduit> enregistres_;  // what the run committed, or computed in a preview
    std::vector<ProduitBloque> bloques_;     // what it passed over
    std::optional<PrixBloques> prixBloques_;  // the price statements it left undone
    std::map<std::string, Historique> rejeux_;  // a preview's replays, by product
    bool sansRejeux_ = false;
    std::optional<ReglesControle> controles_;
    HorsJournalMagasin horsJournal_;            // what the journal leaves out in the store, read for the checks
    bool complet_ = true;
    bool arrete_ = false;  // stopped on request
    bool recalculFait_ = false;
};

// The scope's products as a run's first pass takes them, in its order: form1's product list given the scope's
// statement (left as it stands for every product). For the work that recalculates nothing (a valuation).
std::vector<std::string> produitsDeLaPortee(TForm1& form1, const FenetreLot& fenetre);

// The text with every occurrence of the mark replaced.
std::string remplacerTout(std::string texte, std::string_view marque, const std::string& par);
// A code written into a statement's text between single quotes: its quotes doubled.
std::string codeSql(const std::string& code);
// The voucher number as a whole number; anything else is refused.
long long numeroBonEntree(const std::string& texte);
