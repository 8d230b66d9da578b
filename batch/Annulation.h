// Taking a run back. Every real run keeps, in a file beside its report (same name, ".annulation"), the value
// each column it changed held before it changed it, with the row's key and the product whose recalculation
// changed it, and the value it left there; the file is written as the run commits. Taking the run back puts
// the earlier values back, product by product, each product whole or not at all, only where every value the
// run left for that product is still there: a product changed since is left as it is and named.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Lot.h"
#include "Programme.h"
#include "Temoin.h"

class BaseSqlite;
class Rejeu;
class Tdatam;

inline constexpr int kVersionFichierAnnulation = 1;
inline constexpr const char* kExtensionAnnulation = ".annulation";

// An undo file that cannot be used (damaged, truncated, of another company or of a newer program): nothing is
// written.
class ErreurFichierAnnulation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a run was: the company and its database, the store ("tous" for the whole company), the scope, when it
// started, and its report once written.
struct EnteteAnnulation {
    int version = kVersionFichierAnnulation;
    std::string societe, base, magasin, portee, debut, rapport;
};

// A row the run changed: its table, its key's values as the write statements bind them, the row among those
// sharing the key (its RDB$DB_KEY; empty where the key is the row's own), the product whose recalculation changed
// it first, the values before the run and those it left.
struct ValeursChangees {
    std::string table;
    std::string cle;  // encoded
    std::string ligne;
    std::string unite;
    std::vector<std::optional<double>> avant, ecrit;
    std::vector<bool> change;  // read back from the file: the columns whose value changed (the others are not kept)
};

// The undo file: created private to its owner, beside the report.
class FichierAnnulation {
public:
    static FichierAnnulation creer(const std::filesystem::path& chemin, const EnteteAnnulation& entete);
    static FichierAnnulation ouvrir(const std::filesystem::path& chemin);
    FichierAnnulation(FichierAnnulation&&) noexcept;
    FichierAnnulation& operator=(FichierAnnulation&&) = delete;
    ~FichierAnnulation();

    const std::filesystem::path& chemin() const { return chemin_; }
    const EnteteAnnulation& entete() const { return entete_; }
    // A commit's rows, written before it; then the commit done.
    void ecrireValidation(int numero, const std::vector<ValeursChangees>& valeurs);
    void validationFaite(int numero);
    void setRapport(const std::string& rapport);
    // The run is over: the file folds its journal into itself, one file alone.
    void fermer();

    struct Enregistrement {
        int validation;
        bool faite;
        ValeursChangees valeurs;
    };
    std::vector<Enregistrement> lire() const;
    struct Annulee {
        std::string quand;
        int retablis = 0, laisses = 0;
    };
    std::vector<Annulee> annulations() const;
    void noterAnnulation(const Annulee& annulee);
    // The products an undo put back (committed): no later undo of the run touches them again, so that it never
    // puts back over a later run's values that happen to equal this run's.
    void noterRetablis(const std::vector<std::string>& unites);
    std::set<std::string> retablis() const;

private:
    FichierAnnulation(std::filesystem::path chemin, std::unique_ptr<BaseSqlite> base, EnteteAnnulation entete);
    std::filesystem::path chemin_;
    std::unique_ptr<BaseSqlite> base_;
    EnteteAnnulation entete_;
};

// The undo file of a report: the same name, ".annulation" for its extension.
std::filesystem::path cheminAnnulation(const std::filesystem::path& rapport);
// A new undo file at that path, or with "-2", "-3"... when a file has that name.
FichierAnnulation creerFichierAnnulation(const std::filesystem::path& chemin, const EnteteAnnulation& entete);

// Keeps, while a run writes on the connection, the values it overwrites: reads each row's values before the
// first write that reaches it is sent, and at each commit the values the run leaves, which it writes to the file
// before the commit and marks done after it. A product's rows are those its recalculation writes first; the
// price statements' rows are each product's own. The file is made at the first commit: a run that commits
// nothing leaves none.
class ReleveAnnulation final : public TemoinEcritures {
public:
    ReleveAnnulation(Connexion& connexion, const Rejeu& rejeu, std::filesystem::path chemin, EnteteAnnulation entete);
    ~ReleveAnnulation() override;
    ReleveAnnulation(const ReleveAnnulation&) = delete;
    ReleveAnnulation& operator=(const ReleveAnnulation&) = delete;

    // The writes from now on are the product's.
    void unite(const std::string& code) override { unite_ = code; }
    // Around the price statements, which change many products' rows at once.
    void avantMiseAJourEnsemble() override;
    void apresMiseAJourEnsemble() override;

    void ecritureAjoutee(const Executeur& executeur) override;
    void avantEnvoi() override;
    void avantValidation() override;
    void apresValidation() override;

    // The file, once made.
    std::optional<FichierAnnulation>& fichier() { return fichier_; }

private:
    struct LigneSuivie {
        std::vector<std::optional<double>> avant;
        std::optional<std::vector<std::optional<double>>> ecrit;  // none when the row went meanwhile
    };
    struct Suivi {
        std::size_t table = 0;
        std::string unite;
        std::map<std::string, LigneSuivie> lignes;  // by RDB$DB_KEY, "" for the key's own row
        bool enregistre = false;  // in the file already
    };
    using Cle = std::pair<std::size_t, std::string>;  // table, encoded key
    void lireValeurs(const std::vector<Cle>& cles, bool avant);
    std::map<std::string, std::vector<std::optional<double>>> lirePrix();

    Connexion& connexion_;
    const Rejeu& rejeu_;
    std::filesystem::path chemin_;
    EnteteAnnulation entete_;
    std::optional<FichierAnnulation> fichier_;
    ProgrammeLectures lectures_;
    std::vector<std::size_t> lectureDeTable_;
    std::string unite_;
    std::map<Cle, Suivi> suivis_;
    std::vector<Cle> aLire_;  // first written since the last send: their values before to read
    std::set<Cle> ecrits_;    // written since the last commit
    std::optional<std::map<std::string, std::vector<std::optional<double>>>> prixAvant_;
    int validation_ = 0;
};

// What taking a run back did, or would do.
struct ProduitLaisse {
    std::string produit;
    std::string raison;  // what changed since the run, or the other user's lock
};
struct IssueAnnulation {
    EnteteAnnulation run;
    std::vector<std::string> retablis;    // put back (or to be, in a preview)
    std::vector<ProduitLaisse> laisses;   // changed since the run
    std::vector<ProduitLaisse> bloques;   // held by another user (--passer-bloques)
    int dejaAvant = 0;                    // products already holding their values before the run
    bool dejaAnnule = false;              // the file says a taking back was done, and nothing is left to restore
    bool refusee = false;                 // the question was answered Non
    bool arrete = false;                  // stopped on request
    std::string erreur;                   // the error that stopped it
};

struct DemandeAnnulation {
    std::filesystem::path fichier;  // the undo file, or the report it is beside
    bool apercu = false;
    Verrous verrous;
};

// A run taken back or to take back, as the list of recent runs shows it: its file, what it was, how many products
// it changed, and whether it was taken back.
struct RecalculConnu {
    std::filesystem::path fichier;
    EnteteAnnulation entete;
    int produits = 0;
    int retablis = 0;     // put back by its undos so far
    bool annule = false;  // every product put back
};
// The runs whose undo files are in the folder (the reports' folder by default), the latest first; a file that
// cannot be read is left out.
std::vector<RecalculConnu> recalculsRecents(const std::filesystem::path& dossier = {});

// The undo file a name leads to: itself, or the undo file beside the report of that name. Refused with a French
// message when missing, damaged, truncated or of a newer program.
FichierAnnulation ouvrirFichierAnnulation(const std::filesystem::path& nom);

// Why the run cannot be taken back on the company's database as it is now: the company lives in another
// database than the one the run wrote to. Empty when it can.
std::string refusBase(const EnteteAnnulation& run, const std::string& base);

// Takes the run back on the company's open connection (the file's company: the caller checks it); the question
// is asked through the window unless it is a preview. Errors before anything is written propagate.
IssueAnnulation annulerRecalcul(Tdatam& datam, FichierAnnulation& fichier, FenetreLot& fenetre,
                                const DemandeAnnulation& demande);

// The lines that tell it, in French.
std::string texteAnnulation(const IssueAnnulation& issue, bool apercu);
