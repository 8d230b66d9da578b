// The command line of pmupstock-lot, described once: each option with its argument and its help, and each
// exit status with its meaning. The parser, --help and the manual page all read these tables.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Connexion.h"
#include "Controles.h"
#include "Lot.h"
#include "Rapport.h"
#include "Societe.h"
#include "Terminal.h"

// What the command line asked for.
struct OptionsLot {
    std::string societe;
    ChoixLot choix;
    std::optional<Validation> validation;
    Verrous verrous;
    bool apercu = false;
    std::string rapport;
    std::optional<FormatCsv> format;
    std::string historique;
    bool valorisation = false;
    std::string au;  // the day valued, AAAA-MM-JJ; empty: today
    bool parMois = false;
    std::string annuler;  // the undo file (or the report beside it) of the run to take back
    bool tousMagasins = false;
    ChoixSociete societeEntiere;
    bool codeStdin = false;
    bool controles = false;
    double facteurCout = ReglesControle{}.facteurCout;
    bool sortieAnomalies = false;
    bool aide = false;
    std::string enregistrement;
    int delaiConnexion = kDelaiConnexionParDefaut;
    int delaiInstruction = kDelaiInstructionParDefaut;
    // Which options were given: each may be given once.
    std::vector<std::string> donnees;
    bool donnee(const std::string& nom) const;
};

// A command line that cannot be right: shown with a pointer to the help, exit status 2.
class ErreurUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DescriptionOption {
    const char* nom;       // "--societe"
    const char* argument;  // "CODE"; nullptr for an option without a value
    const char* aide;      // one or more lines, "\n" between them
    void (*lire)(OptionsLot& options, const std::string& valeur);
};
const std::vector<DescriptionOption>& descriptionsOptions();

// The exit statuses, from 0 up.
enum CodeSortie {
    kSucces = 0,
    kEchec = 1,
    kUsage = 2,
    kCodeRefuse = 3,
    kPrixInstables = 4,
    kArrete = 5,
    kRapportPerdu = 6,
    kAnomalies = 7,
    kProduitsBloques = 8,
};
struct DescriptionSortie {
    CodeSortie code;
    const char* sens;
};
const std::vector<DescriptionSortie>& descriptionsSorties();

// The parts of the help around the options: the usage lines, what the program does, and the notes after the
// options (where the settings come from).
struct TexteAide {
    std::vector<std::string> usages;  // each after "pmupstock-lot "
    std::string description;
    std::string notes;
};
const TexteAide& texteAide();

// Reads and checks the arguments; throws ErreurUsage before anything is opened.
OptionsLot lireOptions(int argc, const char* const* argv);
// --help: the usage, the description, every option, the notes and every exit status.
std::string aideLot();
