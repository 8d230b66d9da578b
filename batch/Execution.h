// One real run as both front ends start it: one store or the whole company, its report file taken before the
// run's first write and written at its end, also when it stops; and what happened, for the front end to show.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Annulation.h"
#include "Lot.h"
#include "Rapport.h"
#include "Societe.h"

struct DemandeExecution {
    bool tousMagasins = false;
    ChoixSociete societe;  // with tousMagasins
    Validation validation;
    std::filesystem::path rapport;  // empty: a new file in the user's data folder
    FormatCsv format = FormatCsv::Francais;
    Verrous verrous;
    std::optional<ReglesControle> controles;  // the checks of every product's replay, in the report
};

enum class FinExecution {
    Terminee,       // went through, or the question was answered Non
    Arretee,        // stopped on request
    Echouee,        // an error stopped it
    PrixInstables,  // prices crossing between stores still moving after the last round allowed
};

struct IssueExecution {
    FinExecution fin = FinExecution::Terminee;
    bool recalculFait = false;  // answered Oui: the run's report is due
    Rapport rapport;            // what the run committed
    TotauxRapport totaux;
    std::optional<BilanSociete> bilan;  // the whole company's order of the stores and rounds
    std::string cheminRapport;          // the report written; empty when none is
    std::string cheminAnnulation;       // the file that takes the run back (see Annulation.h)
    bool rapportRemplace = false;       // it took the place of a file of that name
    std::string erreurRapport;          // why the report due is not written
    std::string erreur;                 // why the run stopped
};

// Runs what the demand asks with the window's choices. Until the question is answered Oui nothing is written,
// and an error (a choice to correct or a report file that cannot be created: ErreurSaisie; the database's)
// propagates; after it, the run's end and its report are in the result. lot: the store's run, whose lists
// the wizard shows.
IssueExecution executerRecalcul(Tdatam& datam, TForm1& form1, RecalculLot& lot, FenetreLot& fenetre,
                                const DemandeExecution& demande);

// How the run ended, in the lines the front ends show: the error that stopped it, or the whole company's
// rounds; the products passed over; then the report's path, or why the report is missing. Empty when nothing
// was done.
std::string texteFin(const IssueExecution& issue);
