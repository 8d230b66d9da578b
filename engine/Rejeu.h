// The replay of one product's journal in one store: the journal and the write-back statements, the ten movement
// handlers, the product recalculation, and what a run follows, reads ahead and queues while it works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Connexion.h"
#include "Controles.h"
#include "EtatCout.h"
#include "Executeur.h"
#include "Journal.h"
#include "Programme.h"
#include "Requete.h"

// What the recalculation of one product did: its cost and quantity before and after, and the document lines
// whose cost it changed.
struct BilanProduit {
    std::string code;
    std::optional<double> coutAvant;   // the stock row's cost before, none when it had none
    double coutApres = 0;              // the final running cost
    double quantiteBase = 0;           // the stock row's quantity, which the replay does not write
    double quantiteRecalculee = 0;     // the final running quantity
    int lignesModifiees = 0;           // outgoing and returned lines whose cost differs from before the run
    double plusGrandEcart = 0;         // the largest difference of one of them
    bool stockModifie = false;         // the stock row's costs or the product's purchase price took a new value
    std::vector<Anomalie> anomalies;   // what the checks found in the replay, when they ran
    // Its stock row's and purchase price's writes queued in a program, by count number: stockModifie once sent.
    std::vector<std::size_t> comptesEnAttente;
};

// The product's writes sent, their rows counted: whether its stock row or purchase price took a new value.
void resoudreComptes(BilanProduit& bilan, const std::vector<std::int64_t>& comptes);

// At most this many products are read ahead together (TForm1::lireProduits): a run's group, whose writes are then
// sent together.
inline constexpr std::size_t kProduitsLusEnsemble = 200;

// The stock row a replay starts from, as the journal's stock statement reads it.
struct LigneStock {
    bool trouvee = false;
    double pmup = 0, qteDebut = 0, qteStock = 0;
    std::optional<double> puht;
};

// What a product's replay reads, read ahead with other products': its stock row and its journal.
struct LectureProduit {
    LigneStock stock;
    std::vector<MouvementLu> lignes;
};

// A product's journal replayed without writing: the opening state, then each row with the state the replay
// reached after it, and what a recalculation would find.
struct Historique {
    EtatCout ouverture;
    std::vector<std::pair<LigneMouvement, EtatCout>> mouvements;
    BilanProduit bilan;
};

// While a run follows them: the documents' totals (and finished lines' costs) it computed from lines it has not
// changed since. Computed again, each would find its value already there; nobody else writes a validated
// document's lines during a run. Forgotten with any work undone, and past a bound, so that a run over a million
// journal rows keeps its memory: a total forgotten is only computed again. Not followed, every total is computed.
class TotauxAJour {
public:
    static constexpr std::size_t kSuivisAuPlus = 50000;
    // The statement, the document and, for a finished line's cost, the line.
    using Cle = std::tuple<const Executeur*, std::int32_t, std::int32_t>;
    struct Hachage {
        std::size_t operator()(const Cle& cle) const {
            const auto [instruction, numero, ordre] = cle;
            return std::hash<const Executeur*>()(instruction) ^
                   std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(numero)) << 32) | std::uint32_t(ordre));
        }
    };
    void suivre() { aJour_.emplace(); }
    void arreter() { aJour_.reset(); }
    void oublier() {
        if (aJour_) aJour_->clear();
    }
    bool aJour(const Cle& cle) const { return aJour_ && aJour_->count(cle); }
    void calcule(const Cle& cle) {
        if (!aJour_) return;
        if (aJour_->size() >= kSuivisAuPlus) aJour_->clear();
        aJour_->insert(cle);
    }
    void du(const Cle& cle) {
        if (aJour_) aJour_->erase(cle);
    }

private:
    std::optional<std::unordered_set<Cle, Hachage>> aJour_;
};

// The totals followed for as long as it lives: a run's work.
using SuiviTotaux = Suivi<TotauxAJour>;

// While a run follows them: what the lines it changed held before it, so that a product replayed again (in the
// finished products' pass, or in a later round of a whole company's run) is measured against the values before
// the run rather than against what its earlier replay wrote. Not followed, a line's value before is the one read.
class ValeursAvantLeRun {
public:
    // A line's statement and its key in the product's journal: document, line, component line (a transfer's or
    // an exit voucher's lines of the product are told apart by document alone).
    using Cle = std::tuple<const Executeur*, std::int32_t, std::int32_t, std::int32_t>;
    struct Hachage {
        std::size_t operator()(const Cle& cle) const {
            const auto [instruction, numero, ordre, ordre2] = cle;
            return std::hash<const Executeur*>()(instruction) ^
                   std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(numero)) << 32) | std::uint32_t(ordre)) ^
                   (std::size_t(std::uint32_t(ordre2)) * 0x9E3779B97F4A7C15ull);
        }
    };
    void suivre() { avant_.emplace(); }
    void arreter() { avant_.reset(); }
    // What the product's line held before the run: what was kept of it, else what it holds now.
    double avant(const std::string& produit, const Cle& cle, double lue) const {
        if (!avant_) return lue;
        const auto lignes = avant_->find(produit);
        if (lignes == avant_->end()) return lue;
        const auto valeur = lignes->second.find(cle);
        return valeur == lignes->second.end() ? lue : valeur->second;
    }
    // The run changes the product's line, which held that value: kept the first time only.
    void change(const std::string& produit, const Cle& cle, double lue) {
        if (avant_) (*avant_)[produit].emplace(cle, lue);
    }

private:
    std::optional<std::unordered_map<std::string, std::unordered_map<Cle, double, Hachage>>> avant_;
};

using SuiviValeursAvant = Suivi<ValeursAvantLeRun>;

// The stock row of one product in one store, which a replay starts from.
inline constexpr const char* kSqlStockDebut =
    "select pmup ,q_stockdebex,q_stock,puht from stock where c_produit=:prod and codemagasin=:mag";

// The replay and its statements, on the company database's connection: one per program, held by Form1.
class Rejeu {
public:
    explicit Rejeu(Connexion& dbsource);
    Rejeu(const Rejeu&) = delete;
    Rejeu& operator=(const Rejeu&) = delete;

    // Replays the product's journal in the store from its opening stock row and stores the final cost
    // in the stock row; with majPrixAchat exactly "OUI" the product's purchase price takes the price of its
    // last incoming transfer, entry or production. Any error stops the call where it stands: run it in a
    // transaction of its own for the product to be written whole or not at all. With controle, the checks
    // watch the replay and the account holds their anomalies.
    BilanProduit RecalculerProduit(const std::string& codeProduit, const std::string& codeMagasin,
                                   const std::string& majPrixAchat, ControleProduit* controle = nullptr);
    // A preview's recalculation, to be rolled back: the same writes, each read back by what follows as in a
    // run, but for the documents' totals, which neither a replay nor a preview reads; the replay is kept in
    // rejeu movement by movement, as the history shows it.
    BilanProduit ApercuProduit(const std::string& codeProduit, const std::string& codeMagasin,
                               const std::string& majPrixAchat, Historique& rejeu,
                               ControleProduit* controle = nullptr);
    // The same replay with every statement passed over: nothing is written.
    Historique HistoriqueProduit(const std::string& codeProduit, const std::string& codeMagasin,
                                 ControleProduit* controle = nullptr);
    // What the journal leaves out in the store, for the checks of a run: one statement for every product.
    HorsJournalMagasin LireHorsJournal(const std::string& codeMagasin);

    // The movement handlers, one per piece code.
    void Traite00BT(EtatCout& etat, const LigneMouvement& ligne);
    void Traite10BE(EtatCout& etat, const LigneMouvement& ligne);
    void Traite20PR(EtatCout& etat, const LigneMouvement& ligne);
    void Traite30RE(EtatCout& etat, const LigneMouvement& ligne);
    void Traite31RE(EtatCout& etat, const LigneMouvement& ligne);
    void Traite40BL(EtatCout& etat, const LigneMouvement& ligne);
    void Traite41BL(EtatCout& etat, const LigneMouvement& ligne);
    void Traite50CO(EtatCout& etat, const LigneMouvement& ligne);
    void Traite60BS(EtatCout& etat, const LigneMouvement& ligne);
    void Traite70BT(EtatCout& etat, const LigneMouvement& ligne);

    Connexion& dbsource;

    // The journal and the product recalculation's own statements. Every write leaves alone a row that already
    // holds the value it would receive, so that a run over unchanged data writes nothing.
    Requete PROD{dbsource, sqlJournal()};  // the movement journal of one product in one store
    Requete horsJournal{dbsource, sqlHorsJournal()};
    Requete stockdeb{dbsource, kSqlStockDebut};
    Executeur UPPRODPA{dbsource, "update produit p set p.puht=:p where p.c_produit=:c_produit and p.puht is distinct "
                                 "from :p"};
    Executeur upstock{dbsource, "update stock set puht=:p,ANCPUHT=:ap where c_produit=:prod and codemagasin=:mag and "
                                "(puht is distinct from :p or ANCPUHT is distinct from :ap)"};

    // Write-back statements of the handlers.
    Executeur upbl{dbsource, "update d_livr set pmup=:p where numbon=:num and ordre=:ordre and pmup is distinct from "
                             ":p;"};
    Executeur upensbl{dbsource, "update d_ensl set pmup=:p where numpiece=:num and ordre=:ordre AND ordreens=:ordreens "
                                "and pmup is distinct from :p;"};
    Executeur updetass{dbsource, "update D_ensa set pmup=:p where numpiece=:num and ordre=:ordre AND "
                                 "ordreens=:ordreens and pmup is distinct from :p;"};
    // A finished line whose quantity × coefficient is 0 or NULL keeps its cost (no division by zero, no NULL
    // cost). A computed value is compared as the column will hold it.
    Executeur uppmupass{dbsource,
                        "update D_ASSEMB a set a.pmup=(select (sum(d.pmup*d.qte) )/(a.qte*a.coeff) from d_ensa d "
                        "where d.numpiece=a.numbon and(d.ordreens=a.ordre)) where a.numbon=:num and a.qte<>0 and "
                        "a.qte*a.coeff<>0 and a.ordre=:ordre and a.pmup is distinct from cast((select "
                        "(sum(d.pmup*d.qte) )/(a.qte*a.coeff) from d_ensa d where d.numpiece=a.numbon and"
                        "(d.ordreens=a.ordre)) as type of column d_assemb.pmup);"};
    Executeur upret{dbsource, "update D_ret set pump=:p where numbon=:num and ordre=:ordre and pump is distinct from "
                              ":p;"};
    Executeur upensret{dbsource, "update D_ensr set pmup=:p where numpiece=:num and ordre=:ordre AND "
                                 "ordreens=:ordreens and pmup is distinct from :p;"};
    Executeur upsort{dbsource, "update d_sort set puht=:p where numbon=:num and c_produit=:prod and puht is distinct "
                               "from :p;"};
    Executeur uptrans{dbsource, "update d_transf set puht=:p where numbon=:num and c_produit=:prod and puht is "
                                "distinct from :p;"};
    Executeur totalbl{dbsource,
                      "UPDATE bon_livr b set b.valeurstock=(select sum(d.qte*d.coeff*d.pmup) from d_livr d where "
                      "d.numbon=:num), b.tvastock= (select sum(d.qte*d.coeff*d.pmup*d.tva/100) from d_livr d where "
                      "d.numbon=:num) where b.numbon=:num and (b.valeurstock is distinct from cast((select "
                      "sum(d.qte*d.coeff*d.pmup) from d_livr d where d.numbon=:num) as type of column "
                      "bon_livr.valeurstock) or b.tvastock is distinct from cast((select "
                      "sum(d.qte*d.coeff*d.pmup*d.tva/100) from d_livr d where d.numbon=:num) as type of column "
                      "bon_livr.tvastock));"};
    // The server's SET clause sees the old totals, so the total with tax is set again from the new ones.
    Executeur totalsortie{dbsource,
                          "UPDATE bon_sort b set b.totalht=(select sum(d.qte*d.coeff*d.puht) from d_sort d where "
                          "d.numbon=:num), b.tva= (select sum(d.qte*d.coeff*d.puht*d.tva/100) from d_sort d where "
                          "d.numbon=:num), b.totalttc=b.totalht+b.tva where b.numbon=:num and (b.totalht is "
                          "distinct from cast((select sum(d.qte*d.coeff*d.puht) from d_sort d where d.numbon=:num) "
                          "as type of column bon_sort.totalht) or b.tva is distinct from cast((select "
                          "sum(d.qte*d.coeff*d.puht*d.tva/100) from d_sort d where d.numbon=:num) as type of column "
                          "bon_sort.tva));\n"
                          "update bon_sort set totalttc=totalht+tva where numbon=:num and totalttc is distinct from "
                          "cast(totalht+tva as type of column bon_sort.totalttc);"};
    Executeur totaltrans{dbsource,
                         "UPDATE bon_transF b set b.totalht=(select sum(d.qte*d.puht) from d_transF d where "
                         "d.numbon=:num), b.tva= (select sum(d.qte*d.puht*d.tva/100) from d_transF d where "
                         "d.numbon=:num), b.totalttc=b.totalht+b.tva where b.numbon=:num and (b.totalht is distinct "
                         "from cast((select sum(d.qte*d.puht) from d_transF d where d.numbon=:num) as type of column "
                         "bon_transf.totalht) or b.tva is distinct from cast((select sum(d.qte*d.puht*d.tva/100) "
                         "from d_transF d where d.numbon=:num) as type of column bon_transf.tva));\n"
                         "update bon_transF set totalttc=totalht+tva where numbon=:num and totalttc is distinct from "
                         "cast(totalht+tva as type of column bon_transf.totalttc);"};

    TotauxAJour totauxAJour;
    JournauxGardes journauxGardes;
    ValeursAvantLeRun valeursAvant;
    // Work undone (a product started again or passed over): what the run knew of totals and journals, and what
    // it read ahead, is forgotten, another user's work having perhaps been committed meanwhile.
    void oublierCeQueLeRunSait() {
        totauxAJour.oublier();
        journauxGardes.oublier();
        lus_.clear();
        finisEcrits_.clear();
    }

    // The writes of the replays, queued while en bloc, then sent together (see ProgrammeEcritures); executed one
    // by one otherwise.
    ProgrammeEcritures ecritures{dbsource};
    void setEnBloc(bool enBloc) { enBloc_ = enBloc; }
    bool enBloc() const { return enBloc_; }
    // Reads, with one statement, the stock rows and journals of these products in the store, for their replays to
    // come; a replay reads for itself a product not read ahead.
    void lireProduits(const std::vector<std::string>& codes, const std::string& codeMagasin);
    // What was read ahead is forgotten: a pass starts (other stores' runs may have written since).
    void oublierLectures() {
        lus_.clear();
        finisEcrits_.clear();
    }
    // The journal read ahead for the product holds a finished product's line whose cost a replay has written since
    // (computed from its components' lines): the product must be read again, once what is queued is sent.
    bool lecturePerimee(const std::string& codeProduit) const;
    // A finished product's line whose cost a replay writes (the production document and line).
    void finiEcrit(std::int32_t numbon, std::int32_t ordre) { finisEcrits_.emplace(numbon, ordre); }

    // The table a write statement of the replay changes (its number in tablesEcrites()), none for another.
    std::optional<std::size_t> tableEcrite(const Executeur& instruction) const;

    // Prepares every statement of a product's recalculation, so that a database lacking a table or a column
    // the recalculation needs fails before anything is written; before the journal's first preparation on the
    // attachment, the production lines are read whole (see kSqlLectureProduction).
    void preparerRecalcul();

    // What a replay writes: everything (a run), all but the documents' totals (a preview), nothing (a history).
    enum class Ecriture { Tout, SansTotaux, Rien };

private:
    using Observateur = std::function<void(const LigneMouvement&, const EtatCout&)>;
    BilanProduit rejouer(const std::string& codeProduit, const std::string& codeMagasin,
                         const std::string& majPrixAchat, Ecriture ecriture, const Observateur& apresChaqueLigne,
                         ControleProduit* controle);
    // The replay kept in historique.
    void rejouerEnGardant(Historique& historique, const std::string& codeProduit, const std::string& codeMagasin,
                          const std::string& majPrixAchat, Ecriture ecriture, ControleProduit* controle);

    // The steps of a replay: what was read ahead for the product in the store, if anything (taken); the stock row
    // read by stockdeb; the state it opens on; the journal read by PROD; the stock row's and purchase price's
    // writes that end it.
    std::optional<LectureProduit> prendreLu(const std::string& codeProduit, const std::string& codeMagasin);
    LigneStock lireStock(const std::string& codeProduit, const std::string& codeMagasin);
    BilanProduit ouvrir(const std::string& codeProduit, const LigneStock& stock, ControleProduit* controle);
    std::vector<MouvementLu> lireJournal(const std::string& codeProduit, const std::string& codeMagasin);
    void ecrireFin(const std::string& codeProduit, const std::string& codeMagasin,
                   const std::optional<double>& prixAchat, BilanProduit& bilan);
    // The statement that reads products ahead, its text made from the stock and journal statements as prepared.
    void preparerLecture();
    std::string texteLectureGroupee();

    EtatCout etat_;
    EtatCout ouverture_;
    bool enBloc_ = false;
    Requete lecture_{dbsource};
    std::string magasinLu_;
    std::map<std::string, LectureProduit> lus_;
    std::set<std::pair<std::int32_t, std::int32_t>> finisEcrits_;
};
