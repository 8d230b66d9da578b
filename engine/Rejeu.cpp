#include "Rejeu.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>

#include "Instruction.h"
#include "TablesEcrites.h"
#include "Texte1252.h"
#include "TypesSql.h"

namespace {

// One step of a handler: a change of the running state, or a write-back statement bound from the row
// and the state at that moment.
struct Etape {
    enum class Pas { AncienCout, CoutEntree, CoutRetour, Ajouter, Retirer, Ecrire };
    // Which values a write-back statement takes: num is always NUMBON.
    enum class Liaison {
        Numero,             // num
        NumeroLigne,        // num, ordre ← ORDRE
        LigneCout,          // num, ordre ← ORDRE, p
        ComposantCout,      // num, ordre ← ORDRE2, ordreens ← ORDRE, p
        ProduitCout,        // num, prod ← C_PRODUIT, p
    };
    Pas pas;
    Executeur Rejeu::*instruction = nullptr;
    Liaison liaison = Liaison::Numero;
    const Etape* total = nullptr;  // of a line's cost: the total (or finished line's cost) computed from it
};

using Pas = Etape::Pas;
using Liaison = Etape::Liaison;

constexpr Etape kAncienCout{Pas::AncienCout};
constexpr Etape kCoutEntree{Pas::CoutEntree};
constexpr Etape kCoutRetour{Pas::CoutRetour};
constexpr Etape kAjouter{Pas::Ajouter};
constexpr Etape kRetirer{Pas::Retirer};
constexpr Etape ecrire(Executeur Rejeu::*instruction, Liaison liaison, const Etape* total = nullptr) {
    return {Pas::Ecrire, instruction, liaison, total};
}

// What the documents' lines add up to, and a finished line's cost from its components' lines.
constexpr Etape kTotalTransfert = ecrire(&Rejeu::totaltrans, Liaison::Numero);
constexpr Etape kTotalLivraison = ecrire(&Rejeu::totalbl, Liaison::Numero);
constexpr Etape kCoutAssemblage = ecrire(&Rejeu::uppmupass, Liaison::NumeroLigne);
constexpr Etape kTotalSortie = ecrire(&Rejeu::totalsortie, Liaison::Numero);

// The handlers, step by step in their order.
constexpr Etape k00BT[] = {kTotalTransfert, kAncienCout, kCoutEntree, kAjouter};
constexpr Etape k10BE[] = {kAncienCout, kCoutEntree, kAjouter};
constexpr Etape k20PR[] = {kAncienCout, kCoutEntree, kAjouter};
constexpr Etape k30RE[] = {kAncienCout, kCoutRetour, kAjouter, ecrire(&Rejeu::upret, Liaison::LigneCout)};
constexpr Etape k31RE[] = {kAncienCout, kCoutRetour, kAjouter, ecrire(&Rejeu::upensret, Liaison::ComposantCout)};
constexpr Etape k40BL[] = {kRetirer, ecrire(&Rejeu::upbl, Liaison::LigneCout, &kTotalLivraison), kTotalLivraison};
constexpr Etape k41BL[] = {kRetirer, ecrire(&Rejeu::upensbl, Liaison::ComposantCout)};
constexpr Etape k50CO[] = {kRetirer, ecrire(&Rejeu::updetass, Liaison::ComposantCout, &kCoutAssemblage),
                           kCoutAssemblage};
constexpr Etape k60BS[] = {kRetirer, ecrire(&Rejeu::upsort, Liaison::ProduitCout, &kTotalSortie), kTotalSortie};
constexpr Etape k70BT[] = {ecrire(&Rejeu::uptrans, Liaison::ProduitCout, &kTotalTransfert), kRetirer};

// Piece code → its steps, in the order the codes are compared; the kinds that carry the product's purchase
// price when it follows the replay; the step that writes the price a row of the kind reads: its own line's
// cost, for a transfer received the sending store's, for a production the cost computed from its components'
// lines, none for an entry's price, which no run writes.
struct Traitement {
    std::string_view code;
    std::span<const Etape> etapes;
    bool porteLePrixAchat;
    const Etape* prixLu;
};
const Traitement kTraitements[] = {
    {kTransfertRecu, k00BT, true, &k70BT[0]},
    {kBonEntree, k10BE, true, nullptr},
    {kProduction, k20PR, true, &kCoutAssemblage},
    {kRetourClient, k30RE, false, &k30RE[3]},
    {kRetourComposant, k31RE, false, &k31RE[3]},
    {kLivraison, k40BL, false, &k40BL[1]},
    {kLivraisonComposant, k41BL, false, &k41BL[1]},
    {kConsommation, k50CO, false, &k50CO[1]},
    {kBonSortie, k60BS, false, &k60BS[1]},
    {kTransfertEnvoye, k70BT, false, &k70BT[0]},
};

const Traitement* traitementDe(std::string_view piece) {
    const auto traitement = std::find_if(std::begin(kTraitements), std::end(kTraitements),
                                         [&](const Traitement& t) { return t.code == piece; });
    return traitement == std::end(kTraitements) ? nullptr : &*traitement;
}

// A step whose statement computes its value from lines: a document's total, or a finished line's cost.
constexpr bool calculeDesLignes(const Etape& etape) {
    return etape.liaison == Liaison::Numero || etape.liaison == Liaison::NumeroLigne;
}

// A total's statement and the document (and for a finished line, the line) it computes.
TotauxAJour::Cle cleDuTotal(Rejeu& form, const Etape& total, const LigneMouvement& ligne) {
    return {&(form.*total.instruction), ligne.NUMBON, total.liaison == Liaison::NumeroLigne ? ligne.ORDRE : 0};
}

// A line's cost as its statement names it: by document and line, component line, or product.
using CleLigne = ValeursAvantLeRun::Cle;
CleLigne cleDeLigne(Rejeu& form, const Etape& etape, const LigneMouvement& ligne) {
    const Executeur* instruction = &(form.*etape.instruction);
    switch (etape.liaison) {
        case Liaison::ComposantCout:
            return {instruction, ligne.NUMBON, ligne.ORDRE2, ligne.ORDRE};
        case Liaison::ProduitCout:
            return {instruction, ligne.NUMBON, 0, 0};
        default:
            return {instruction, ligne.NUMBON, ligne.ORDRE, 0};
    }
}

// The lines' costs a replay wrote, as their columns hold them.
using CoutsEcrits = std::map<CleLigne, double>;

// Runs a write statement, or queues it in the program while the replays write en bloc.
void executer(Rejeu& form, Executeur& instruction) {
    if (form.enBloc())
        form.ecritures.ajouter(instruction);
    else
        instruction.execute();
}

// Runs a write whose rows the account counts (the stock row, the purchase price): at once, or once sent.
void executerEtCompter(Rejeu& form, Executeur& instruction, BilanProduit& bilan) {
    if (form.enBloc()) {
        bilan.comptesEnAttente.push_back(form.ecritures.ajouter(instruction, true));
        return;
    }
    instruction.execute();
    bilan.stockModifie = instruction.lignesTouchees() > 0 || bilan.stockModifie;
}

// Writes a step's statement; for a line's cost, counts it in the account when the value it receives, as
// the column holds it, differs from the one the line held before the run, and notes it in ecrits. A line that
// holds its cost already (the value the journal row read) is left alone: its statement, which writes only a
// value that differs, would touch nothing. A total the run set from lines it has not changed since is passed
// over; a line's cost that changes makes its total due again.
void ecrire(Rejeu& form, const Etape& etape, const EtatCout& etat, const MouvementLu& lu, BilanProduit* bilan,
            CoutsEcrits* ecrits) {
    const LigneMouvement& ligne = lu.ligne;
    std::optional<TotauxAJour::Cle> total;
    if (calculeDesLignes(etape)) {
        total = cleDuTotal(form, etape, ligne);
        if (form.totauxAJour.aJour(*total)) return;
    }
    Executeur& instruction = form.*etape.instruction;
    const bool coutDeLigne = etape.liaison == Liaison::LigneCout || etape.liaison == Liaison::ComposantCout ||
                             etape.liaison == Liaison::ProduitCout;
    const double cout = etat.Pmup.versReel();
    if (coutDeLigne) {
        instruction.preparer();  // the column's type
        const double ecrit = instruction.commeLaColonne("p", cout);
        const CleLigne cle = cleDeLigne(form, etape, ligne);
        if (ecrits) (*ecrits)[cle] = ecrit;
        if (bilan) {
            const double avant = form.valeursAvant.avant(ligne.C_PRODUIT, cle, ligne.PUHT);
            if (ecrit != avant) {
                ++bilan->lignesModifiees;
                bilan->plusGrandEcart = std::max(bilan->plusGrandEcart, std::fabs(ecrit - avant));
            }
        }
        if (ecrit == ligne.PUHT && !lu.nuls.PUHT) return;
        if (ecrit != ligne.PUHT) form.valeursAvant.change(ligne.C_PRODUIT, cle, ligne.PUHT);
        instruction.setReel("p", cout);
    }
    if (etape.instruction == kCoutAssemblage.instruction) form.finiEcrit(ligne.NUMBON, ligne.ORDRE);
    instruction.setEntier("num", ligne.NUMBON);
    switch (etape.liaison) {
        case Liaison::Numero:
            break;
        case Liaison::NumeroLigne:
            instruction.setEntier("ordre", ligne.ORDRE);
            break;
        case Liaison::LigneCout:
            instruction.setEntier("ordre", ligne.ORDRE);
            break;
        case Liaison::ComposantCout:
            instruction.setEntier("ordre", ligne.ORDRE2);
            instruction.setEntier("ordreens", ligne.ORDRE);
            break;
        case Liaison::ProduitCout:
            instruction.setTexte("prod", ligne.C_PRODUIT);
            break;
    }
    executer(form, instruction);
    if (total) form.totauxAJour.calcule(*total);
    // The line's statement ran: it wrote a value that differs from the one the line held (its total is taken as due
    // again even when an earlier row of the replay had written the same value: computing it again changes nothing).
    if (etape.total) form.totauxAJour.du(cleDuTotal(form, *etape.total, ligne));
}

// The journal as the product's next run in the store reads it: each row's price the cost this replay wrote
// into the line it reads. None when a row reads a cost another product's run computes (a production's).
std::optional<std::vector<MouvementLu>> journalApres(Rejeu& form, std::vector<MouvementLu> lignes,
                                                     const CoutsEcrits& ecrits) {
    for (auto& [ligne, nuls] : lignes) {
        const Traitement* traitement = traitementDe(ligne.PIECE);
        if (!traitement) return std::nullopt;
        if (!traitement->prixLu) continue;
        if (calculeDesLignes(*traitement->prixLu)) return std::nullopt;
        const auto ecrit = ecrits.find(cleDeLigne(form, *traitement->prixLu, ligne));
        if (ecrit == ecrits.end()) continue;
        ligne.PUHT = ecrit->second;
        nuls.PUHT = false;
    }
    return lignes;
}

// The statements bound to the document alone are its totals.
constexpr bool estTotal(const Etape& etape) { return etape.liaison == Liaison::Numero; }

// Runs a handler's steps in order; the statements not to be written are passed over.
void derouler(Rejeu& form, std::span<const Etape> etapes, EtatCout& etat, const MouvementLu& lu,
              Rejeu::Ecriture ecriture, BilanProduit* bilan, CoutsEcrits* ecrits) {
    const LigneMouvement& ligne = lu.ligne;
    for (const Etape& etape : etapes) {
        switch (etape.pas) {
            case Pas::AncienCout:
                etat.AncPmup = etat.Pmup;
                break;
            case Pas::CoutEntree:
                coutEntree(etat, ligne.QTE, ligne.PUHT);
                break;
            case Pas::CoutRetour:
                coutRetour(etat, ligne.PUHT);
                break;
            case Pas::Ajouter:
                ajouterQuantite(etat, ligne.QTE);
                break;
            case Pas::Retirer:
                retirerQuantite(etat, ligne.QTE);
                break;
            case Pas::Ecrire:
                if (ecriture == Rejeu::Ecriture::Tout ||
                    (ecriture == Rejeu::Ecriture::SansTotaux && !estTotal(etape)))
                    ecrire(form, etape, etat, lu, bilan, ecrits);
                break;
        }
    }
}

// The tables the journal reaches from the production documents. The engine estimates a table's rows from its
// pages, back versions included: the versions a run leaves in the production lines (a finished line is
// rewritten by each of its components) can tip the journal's plan into reading every production document for
// each product, which at a hundred thousand journal rows doubles a run. Read whole before the journal is
// prepared, the tables have their old versions collected by the engine (a read: no row is written).
constexpr const char* kSqlLectureProduction[] = {"select count(*) from d_assemb", "select count(*) from d_ensa"};

// A row handed to a handler alone: what its line holds is not known (as if NULL), so its line's cost is written.
constexpr NulsMouvement kPrixInconnu{false, true};

// The table each write statement of the replay changes.
const std::pair<Executeur Rejeu::*, const char*> kTablesDesEcritures[] = {
    {&Rejeu::upbl, "D_LIVR"},      {&Rejeu::upensbl, "D_ENSL"},   {&Rejeu::updetass, "D_ENSA"},
    {&Rejeu::uppmupass, "D_ASSEMB"}, {&Rejeu::upret, "D_RET"},    {&Rejeu::upensret, "D_ENSR"},
    {&Rejeu::upsort, "D_SORT"},     {&Rejeu::uptrans, "D_TRANSF"}, {&Rejeu::totalbl, "BON_LIVR"},
    {&Rejeu::totalsortie, "BON_SORT"}, {&Rejeu::totaltrans, "BON_TRANSF"}, {&Rejeu::upstock, "STOCK"},
    {&Rejeu::UPPRODPA, "PRODUIT"},
};

}  // namespace

std::optional<std::size_t> Rejeu::tableEcrite(const Executeur& instruction) const {
    for (const auto& [membre, table] : kTablesDesEcritures)
        if (&(this->*membre) == &instruction) return numeroTableEcrite(table);
    return std::nullopt;
}

Rejeu::Rejeu(Connexion& connexion) : dbsource(connexion) {
    PROD.setUnidirectionnel(true);
    lecture_.setUnidirectionnel(true);
    // Every statement a replay writes with: the handlers' steps', then the stock row's and the purchase price's.
    std::set<Executeur*> inscrites;
    for (const Traitement& traitement : kTraitements)
        for (const Etape& etape : traitement.etapes)
            if (etape.pas == Pas::Ecrire && inscrites.insert(&(this->*etape.instruction)).second)
                ecritures.inscrire(this->*etape.instruction);
    for (Executeur* instruction : {&upstock, &UPPRODPA}) ecritures.inscrire(*instruction);
}

void resoudreComptes(BilanProduit& bilan, const std::vector<std::int64_t>& comptes) {
    for (const std::size_t numero : bilan.comptesEnAttente)
        bilan.stockModifie = comptes.at(numero) > 0 || bilan.stockModifie;
    bilan.comptesEnAttente.clear();
}

void Rejeu::Traite00BT(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k00BT, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }
void Rejeu::Traite10BE(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k10BE, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }
void Rejeu::Traite20PR(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k20PR, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }
void Rejeu::Traite30RE(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k30RE, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }
void Rejeu::Traite31RE(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k31RE, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }
void Rejeu::Traite40BL(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k40BL, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }
void Rejeu::Traite41BL(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k41BL, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }
void Rejeu::Traite50CO(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k50CO, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }
void Rejeu::Traite60BS(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k60BS, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }
void Rejeu::Traite70BT(EtatCout& etat, const LigneMouvement& ligne) { derouler(*this, k70BT, etat, {ligne, kPrixInconnu}, Ecriture::Tout, nullptr, nullptr); }

void Rejeu::preparerRecalcul() {
    // Once per attachment: the journal keeps the plan of its first preparation.
    if (!PROD.preparee())
        for (const char* sql : kSqlLectureProduction) {
            Requete lecture(dbsource, sql);
            lecture.open();
        }
    preparerLecture();
    // The write statements, and the block that runs them together.
    ecritures.preparer();
}

void Rejeu::preparerLecture() {
    for (Requete* requete : {&PROD, &stockdeb}) requete->preparer();
    if (lecture_.preparee()) return;
    lecture_.setSql(texteLectureGroupee());
    lecture_.preparer();
}

std::string Rejeu::texteLectureGroupee() {
    const Instruction& stock = stockdeb.instruction();
    const Instruction& journal = PROD.instruction();
    // A code variable long enough for every place it is compared with.
    const auto longueurMax = [&](const char* nom) {
        short longueur = 1;
        for (const Instruction* i : {&stock, &journal})
            for (std::size_t p = 0; p < i->nombreParametres(); ++p)
                if (i->nomParametre(p) == nom) longueur = std::max(longueur, i->typeParametre(p).longueur);
        return "VARCHAR(" + std::to_string(longueur) + ") CHARACTER SET NONE";
    };
    std::string colonnes = "RANG INTEGER, TROUVE SMALLINT";
    std::string colonnesStock, colonnesJournal, videsStock, videsJournal;
    for (std::size_t c = 0; c < stock.nombreColonnes(); ++c) {
        const std::string nom = "S_" + stock.nomColonne(c);
        colonnes += ", " + nom + " " + declarationSql(stock.typeColonne(c));
        colonnesStock += std::string(c ? ", :" : ":") + nom;
        videsStock += "    " + nom + " = NULL;\n";
    }
    for (std::size_t c = 0; c < journal.nombreColonnes(); ++c) {
        colonnes += ", " + journal.nomColonne(c) + " " + declarationSql(journal.typeColonne(c));
        colonnesJournal += std::string(c ? ", :" : ":") + journal.nomColonne(c);
        videsJournal += "    " + journal.nomColonne(c) + " = NULL;\n";
    }
    return "EXECUTE BLOCK (PRODUITS VARCHAR(32000) CHARACTER SET NONE = :PRODUITS, MAG " + longueurMax("MAG") +
           " = :MAG)\n"
           "RETURNS (" + colonnes + ")\n"
           "AS\n"
           "DECLARE VARIABLE I INTEGER;\n"
           "DECLARE VARIABLE N INTEGER;\n"
           "DECLARE VARIABLE PROD " + longueurMax("PROD") + ";\n"
           "BEGIN\n"
           "  I = 1;\n"
           "  RANG = 0;\n"
           "  WHILE (I <= CHAR_LENGTH(PRODUITS)) DO\n"
           "  BEGIN\n"
           "    N = CAST(SUBSTRING(PRODUITS FROM I FOR 3) AS INTEGER);\n"
           "    PROD = SUBSTRING(PRODUITS FROM I + 3 FOR N);\n"
           "    I = I + 3 + N;\n"
           "    RANG = RANG + 1;\n" + videsStock + videsJournal +
           "    TROUVE = 0;\n"
           "    FOR " + std::string(kSqlStockDebut) + "\n    INTO " + colonnesStock + " DO\n"
           "    BEGIN\n"
           "      TROUVE = 1;\n"
           "      LEAVE;\n"
           "    END\n"
           "    SUSPEND;\n"
           "    TROUVE = NULL;\n" + videsStock +
           "    FOR " + sqlJournal() + "\n    INTO " + colonnesJournal + " DO\n"
           "      SUSPEND;\n"
           "  END\n"
           "END";
}

void Rejeu::lireProduits(const std::vector<std::string>& codes, const std::string& codeMagasin) {
    preparerLecture();
    // What was read ahead and is still what the database holds is kept (a group cut short leaves its last
    // products read): only the others are read, and the finished lines written from now on are followed anew.
    if (codeMagasin != magasinLu_) lus_.clear();
    std::erase_if(lus_, [&](const auto& lu) { return lecturePerimee(lu.first); });
    finisEcrits_.clear();
    magasinLu_ = codeMagasin;
    std::vector<std::string> aLire;
    std::string produits;
    for (const std::string& code : codes) {
        if (lus_.count(code)) continue;
        aLire.push_back(code);
        char longueur[8];
        std::snprintf(longueur, sizeof longueur, "%03zu", versWindows1252(code).size());
        produits += longueur + versWindows1252(code);
    }
    if (aLire.empty()) return;
    lecture_.close();
    lecture_.setOctets("produits", produits);
    lecture_.setTexte("mag", codeMagasin);
    lecture_.open();
    const int rang = lecture_.indiceChamp("RANG"), trouve = lecture_.indiceChamp("TROUVE");
    const int pmup = lecture_.indiceChamp("S_PMUP"), qteDebut = lecture_.indiceChamp("S_Q_STOCKDEBEX"),
              qteStock = lecture_.indiceChamp("S_Q_STOCK"), puht = lecture_.indiceChamp("S_PUHT");
    const LecteurJournal lecteur(lecture_);
    for (; !lecture_.eof(); lecture_.next()) {
        LectureProduit& lu = lus_[aLire.at(static_cast<std::size_t>(lecture_.entier(rang) - 1))];
        if (lecture_.estNul(trouve)) {
            MouvementLu& mouvement = lu.lignes.emplace_back();
            lecteur.lire(mouvement.ligne);
            mouvement.nuls = lecteur.nuls();
        } else {
            lu.stock = {lecture_.entier(trouve) == 1, lecture_.reel(pmup), lecture_.reel(qteDebut),
                        lecture_.reel(qteStock), lecture_.estNul(puht) ? std::nullopt : std::optional(lecture_.reel(puht))};
        }
    }
    lecture_.close();
}

bool Rejeu::lecturePerimee(const std::string& codeProduit) const {
    const auto lu = lus_.find(codeProduit);
    if (lu == lus_.end()) return false;
    return std::any_of(lu->second.lignes.begin(), lu->second.lignes.end(), [&](const MouvementLu& m) {
        return m.ligne.PIECE == kProduction && finisEcrits_.count({m.ligne.NUMBON, m.ligne.ORDRE});
    });
}

LigneStock Rejeu::lireStock(const std::string& codeProduit, const std::string& codeMagasin) {
    stockdeb.close();
    stockdeb.setTexte("prod", codeProduit);
    stockdeb.setTexte("mag", codeMagasin);
    stockdeb.open();
    LigneStock stock{!stockdeb.eof(), stockdeb.reel("PMUP"), stockdeb.reel("Q_STOCKDEBEX"), stockdeb.reel("Q_STOCK"),
                     stockdeb.estNul("PUHT") ? std::nullopt : std::optional(stockdeb.reel("PUHT"))};
    stockdeb.close();
    return stock;
}

BilanProduit Rejeu::RecalculerProduit(const std::string& codeProduit, const std::string& codeMagasin,
                                       const std::string& majPrixAchat, ControleProduit* controle) {
    return rejouer(codeProduit, codeMagasin, majPrixAchat, Ecriture::Tout, nullptr, controle);
}

BilanProduit Rejeu::ApercuProduit(const std::string& codeProduit, const std::string& codeMagasin,
                                   const std::string& majPrixAchat, Historique& rejeu, ControleProduit* controle) {
    rejouerEnGardant(rejeu, codeProduit, codeMagasin, majPrixAchat, Ecriture::SansTotaux, controle);
    return rejeu.bilan;
}

Historique Rejeu::HistoriqueProduit(const std::string& codeProduit, const std::string& codeMagasin,
                                     ControleProduit* controle) {
    Historique historique;
    rejouerEnGardant(historique, codeProduit, codeMagasin, {}, Ecriture::Rien, controle);
    return historique;
}

HorsJournalMagasin Rejeu::LireHorsJournal(const std::string& codeMagasin) {
    HorsJournalMagasin horsJournalMagasin;
    horsJournal.close();
    horsJournal.setTexte("mag", codeMagasin);
    horsJournal.open();
    const LecteurJournal lecteur(horsJournal);
    const int valide = horsJournal.indiceChamp("VALIDE");
    const int gere = horsJournal.indiceChamp("GERE");
    const auto lu = [&](int champ) { return horsJournal.estNul(champ) ? std::string("NULL") : horsJournal.texte(champ); };
    LigneMouvement ligne;
    for (; !horsJournal.eof(); horsJournal.next()) {
        lecteur.lire(ligne);
        HorsJournal& produit = horsJournalMagasin[ligne.C_PRODUIT];
        if (ligne.PIECE.empty())
            produit.gere = lu(gere);
        else
            produit.nonValidees.emplace_back(ligne, lu(valide));
    }
    horsJournal.close();
    return horsJournalMagasin;
}

void Rejeu::rejouerEnGardant(Historique& historique, const std::string& codeProduit,
                              const std::string& codeMagasin, const std::string& majPrixAchat, Ecriture ecriture,
                              ControleProduit* controle) {
    historique.mouvements.clear();
    historique.bilan = rejouer(codeProduit, codeMagasin, majPrixAchat, ecriture,
                               [&](const LigneMouvement& ligne, const EtatCout& etat) {
                                   historique.mouvements.push_back({ligne, etat});
                               },
                               controle);
    historique.ouverture = ouverture_;
}

BilanProduit Rejeu::rejouer(const std::string& codeProduit, const std::string& codeMagasin,
                            const std::string& majPrixAchat, Ecriture ecriture, const Observateur& apresChaqueLigne,
                            ControleProduit* controle) {
    std::optional<LectureProduit> luAvant = prendreLu(codeProduit, codeMagasin);
    const LigneStock stock = luAvant ? luAvant->stock : lireStock(codeProduit, codeMagasin);
    BilanProduit bilan = ouvrir(codeProduit, stock, controle);

    // The purchase price follows the incoming movements: the last one's price is the one that stays.
    const bool suiviPrixAchat = majPrixAchat == "OUI";
    std::optional<double> prixAchat;
    // A company run's journals are kept for the products it runs again; a replay watched row by row reads its own.
    const bool garde = journauxGardes.suivis() && ecriture == Ecriture::Tout && !apresChaqueLigne && !controle;
    CoutsEcrits ecrits;
    const auto rejouerLigne = [&](const MouvementLu& lu) {
        const Traitement* traitement = traitementDe(lu.ligne.PIECE);
        if (!traitement) return;
        const EtatCout avant = etat_;
        derouler(*this, traitement->etapes, etat_, lu, ecriture, &bilan, garde ? &ecrits : nullptr);
        if (suiviPrixAchat && traitement->porteLePrixAchat) prixAchat = lu.ligne.PUHT;
        if (apresChaqueLigne) apresChaqueLigne(lu.ligne, etat_);
        if (controle) controle->mouvement(lu.ligne, lu.nuls, avant, etat_);
    };
    // The journal kept from the product's last run in a company run, read ahead, or read now.
    std::vector<MouvementLu> lignes;
    if (garde && journauxGardes.lire(codeMagasin, codeProduit, lignes)) {
        for (const MouvementLu& lu : lignes) rejouerLigne(lu);
    } else {
        if (luAvant)
            lignes = std::move(luAvant->lignes);
        else
            lignes = lireJournal(codeProduit, codeMagasin);
        for (const MouvementLu& lu : lignes) rejouerLigne(lu);
    }

    bilan.coutApres = etat_.Pmup.versReel();
    bilan.quantiteRecalculee = etat_.Qte.versReel();
    if (controle)
        bilan.anomalies = controle->fin(bilan.coutAvant, stock.trouvee ? std::optional(bilan.quantiteBase) : std::nullopt,
                                        etat_);
    if (ecriture == Ecriture::Rien) return bilan;
    ecrireFin(codeProduit, codeMagasin, prixAchat, bilan);
    if (garde) {
        if (auto apres = journalApres(*this, std::move(lignes), ecrits))
            journauxGardes.garder(codeMagasin, codeProduit, *apres);
        else
            journauxGardes.oublier(codeMagasin, codeProduit);
    }
    return bilan;
}

std::optional<LectureProduit> Rejeu::prendreLu(const std::string& codeProduit, const std::string& codeMagasin) {
    const auto lu = lus_.find(codeProduit);
    if (lu == lus_.end() || codeMagasin != magasinLu_) return std::nullopt;
    LectureProduit lecture = std::move(lu->second);
    lus_.erase(lu);
    return lecture;
}

BilanProduit Rejeu::ouvrir(const std::string& codeProduit, const LigneStock& stock, ControleProduit* controle) {
    etat_.Qte = Montant::aQuatreDecimales(stock.qteDebut);
    etat_.Pmup = Montant::aDeuxDecimales(stock.pmup);
    etat_.AncPmup = Montant::aDeuxDecimales(stock.pmup);
    ouverture_ = etat_;
    if (controle) controle->ouverture(etat_);
    BilanProduit bilan;
    bilan.code = codeProduit;
    bilan.coutAvant = stock.puht;
    bilan.quantiteBase = stock.qteStock;
    return bilan;
}

std::vector<MouvementLu> Rejeu::lireJournal(const std::string& codeProduit, const std::string& codeMagasin) {
    PROD.close();
    PROD.setTexte("prod", codeProduit);
    PROD.setTexte("mag", codeMagasin);
    PROD.open();
    std::vector<MouvementLu> lignes;
    const LecteurJournal lecteur(PROD);
    for (; !PROD.eof(); PROD.next()) {
        MouvementLu& lu = lignes.emplace_back();
        lecteur.lire(lu.ligne);
        lu.nuls = lecteur.nuls();
    }
    return lignes;
}

void Rejeu::ecrireFin(const std::string& codeProduit, const std::string& codeMagasin,
                      const std::optional<double>& prixAchat, BilanProduit& bilan) {
    if (prixAchat) {
        UPPRODPA.setReel("p", *prixAchat);
        UPPRODPA.setTexte("c_produit", codeProduit);
        executerEtCompter(*this, UPPRODPA, bilan);
    }
    // A product without a stock row in the store has none to change.
    upstock.setTexte("prod", codeProduit);
    upstock.setTexte("mag", codeMagasin);
    upstock.setReel("p", etat_.Pmup.versReel());
    upstock.setReel("ap", etat_.AncPmup.versReel());
    executerEtCompter(*this, upstock, bilan);
}
