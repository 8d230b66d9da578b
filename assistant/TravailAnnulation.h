// Taking back a run from the window, run beside it on the work's thread (FilDeTravail): the runs the reports'
// folder keeps, the preview of an undo and the undo itself on the company's connection. It is no widget and its
// functions run on the work's thread only: it tells the undo's news to the window's thread as they come, has
// the undo's question shown there (Non by default) and waits for its answer, and returns what it read or did
// for the window to show once it is over.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Annulation.h"
#include "Dialogues.h"
#include "FilDeTravail.h"

class Tdatam;

class TravailAnnulation final {
public:
    // What the window does with the undo's news, each on its own thread, in the order they came.
    struct Suivi {
        std::function<void(const std::string& groupe)> groupeCommence;  // "Annulation : produits A à B"
        std::function<void(int nombre)> produitsRestants;
    };

    TravailAnnulation(Tdatam& datam, ui::FilDeTravail& fil, const ui::Dialogues& dialogues, Suivi suivi);
    TravailAnnulation(const TravailAnnulation&) = delete;
    TravailAnnulation& operator=(const TravailAnnulation&) = delete;

    // The runs whose undo files are in the reports' folder, the company's first, each group the latest first.
    // It needs nothing of the window's: the window may go while it reads.
    static std::vector<RecalculConnu> recalculs(const std::string& societe);
    // Takes back the run of the undo file (apercu: says what it would do, writing nothing) on the company's
    // connection, which must be on the database the run wrote to: a file that cannot be used, or of another
    // database, is refused (ErreurFichierAnnulation) with nothing written.
    IssueAnnulation annuler(const std::filesystem::path& fichier, bool apercu);

private:
    class Relais;

    Tdatam& datam_;
    ui::FilDeTravail& fil_;
    const ui::Dialogues& dialogues_;
    Suivi suivi_;
};
