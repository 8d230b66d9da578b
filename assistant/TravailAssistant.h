// The wizard's work, run beside it on the work's thread (FilDeTravail): a run of one store or of every store,
// a preview, the managed products, a product's history. It is no
// widget and its functions run on the work's thread only: it works from a copy of the wizard's choices taken
// when the work starts, tells the run's news to the window's thread as they come, has the run's boxes shown
// there and waits for their answers, and returns what it produced for the window to show once it is over.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Dialogues.h"
#include "Execution.h"
#include "FilDeTravail.h"
#include "Historique.h"
#include "Lot.h"

class TForm1;
class Tdatam;

// The wizard's choices as the batch reads them (FenetreLot), copied from its boxes when a run starts.
struct ChoixAssistant {
    PorteeRecalcul portee = PorteeTous;
    std::string codeMagasin, nomMagasin, familleDebut, familleFin, produitDebut, produitFin, numeroBon;
};

class TravailAssistant final {
public:
    // What the window does with the run's news, each on its own thread, in the order they came.
    struct Suivi {
        std::function<void(int tour, const std::string& magasin)> magasinCommence;
        std::function<void(int passe, int produits)> passeCommence;
        std::function<void(const std::string& code)> produitCommence;
        std::function<void(int nombre)> produitsRestants;
        std::function<void(bool enAttente)> attendreReponse;  // a box of the run shown, then answered
    };

    TravailAssistant(Tdatam& datam, TForm1& form1, ui::FilDeTravail& fil, const ui::Dialogues& dialogues,
                     Suivi suivi);
    TravailAssistant(const TravailAssistant&) = delete;
    TravailAssistant& operator=(const TravailAssistant&) = delete;

    // A real run, its boxes asked of the window: see executerRecalcul.
    IssueExecution appliquer(const ChoixAssistant& choix, const DemandeExecution& demande);
    // The run previewed, nothing written, every product's anomalies counted: what it would change.
    Rapport apercu(const ChoixAssistant& choix);
    std::vector<std::pair<std::string, std::string>> produitsGeres();
    // The product's history in the store: the last preview's replay when asked for, else the database's.
    HistoriqueProduit historique(const std::string& produit, const std::string& magasin, bool selonApercu);

private:
    class Relais;

    Tdatam& datam_;
    TForm1& form1_;
    ui::FilDeTravail& fil_;
    const ui::Dialogues& dialogues_;
    Suivi suivi_;
    RecalculLot lot_;  // the store's run, whose lists the wizard shows
};
