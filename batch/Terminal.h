// The batch's window when it runs from the command line: choices from the arguments, progress as a line
// redrawn on a terminal or one line per product otherwise, questions and notices on the terminal.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Lot.h"

struct ChoixLot {
    PorteeRecalcul portee = PorteeTous;
    std::string magasin, nomMagasin, de, a, bon = "1";
    bool oui = false;  // the confirmation answered in advance
};

// From now on SIGTERM and SIGINT ask the run to stop after the product it is working on.
void arreterSurSignal();

class TerminalLot final : public FenetreLot {
public:
    // progression: redraw one progress line (a terminal) rather than print a line per product. Without
    // --oui the confirmation is read from standard input, which must then be a terminal.
    TerminalLot(ChoixLot choix, std::FILE* sortie, bool progression);

    PorteeRecalcul Portee() const override { return choix_.portee; }
    std::string codeMagasin() const override { return choix_.magasin; }
    std::string nomMagasin() const override { return choix_.nomMagasin; }
    std::string familleDebut() const override { return choix_.de; }
    std::string familleFin() const override { return choix_.a; }
    std::string produitDebut() const override { return choix_.de; }
    std::string produitFin() const override { return choix_.a; }
    std::string numeroBon() const override { return choix_.bon; }
    void magasinCommence(int tour, const std::string& magasin) override;
    void produitCommence(const std::string& code) override;
    void produitsRestants(int nombre) override;
    bool confirmer(const std::string& question) override;
    void informer(const std::string& message) override;
    // Kept until the whole run is done: a notice of completion is printed only once all it announces is.
    void passeTerminee(const std::string& message) override { passesTerminees_.push_back(message); }
    // SIGTERM or SIGINT was received since arreterSurSignal().
    bool arretDemande() const override;

    // The run went through: prints the completion notices.
    void terminer();
    // Ends a progress line left open, so that what follows starts on a line of its own.
    void finirLigne();

private:
    void afficherProgression();

    ChoixLot choix_;
    std::FILE* sortie_;
    bool progression_;
    std::string produit_;
    int reste_ = 0;
    int total_ = 0;
    bool ligneOuverte_ = false;
    std::vector<std::string> passesTerminees_;
    std::chrono::steady_clock::time_point debut_ = std::chrono::steady_clock::now();
};
