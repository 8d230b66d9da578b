// The batch's window when it runs from the command line: choices from the arguments, progress as a line
// redrawn on a terminal or one line per product otherwise, questions and notices on the terminal.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Connexion.h"
#include "Lot.h"

struct ChoixLot {
    PorteeRecalcul portee = PorteeTous;
    std::string magasin, nomMagasin, de, a, bon = "1";
    bool oui = false;  // the confirmation answered in advance
};

// SIGTERM and SIGINT, from the program's start (before any other thread exists): taken by a thread of their
// own, so that the client library's threads never see them. Until the run's question is answered Oui nothing is
// written, and a signal ends the program at once with the status given, saying so.
void surveillerSignaux(int statutArret);
// From now on a signal stops the run after the product in hand (arretDemande); a product that does not end
// within seconds (a server that no longer answers) has its statement interrupted, then its link to the server
// cut: the run ends where it stands, and what it had not committed is rolled back.
void ecrituresCommencent(Annulation annulation);
// The run is over and said, ending with that exit status: a signal now only ends the closing of the databases.
void ecrituresTerminees(int statut);

// The text with its control characters, but the line breaks and tabs, and the bytes of no well-formed UTF-8
// character written as \xNN (a C1 control as \uNNNN): a message naming what a file or an argument held cannot
// drive the terminal.
std::string imprimable(const std::string& texte);
// The same, line breaks and tabs escaped too: a one-line message echoing an argument cannot forge a line of a
// log.
std::string imprimableSurUneLigne(const std::string& texte);

// The choices given once, as the command line gives them: what the scope's statement and the store check read.
class ChoixDonnes : public FenetreLot {
public:
    explicit ChoixDonnes(ChoixLot choix) : choix_(std::move(choix)) {}

    PorteeRecalcul Portee() const override { return choix_.portee; }
    std::string codeMagasin() const override { return choix_.magasin; }
    std::string nomMagasin() const override { return choix_.nomMagasin; }
    std::string familleDebut() const override { return choix_.de; }
    std::string familleFin() const override { return choix_.a; }
    std::string produitDebut() const override { return choix_.de; }
    std::string produitFin() const override { return choix_.a; }
    std::string numeroBon() const override { return choix_.bon; }

protected:
    ChoixLot choix_;
};

class TerminalLot final : public ChoixDonnes {
public:
    // progression: redraw one progress line (a terminal) rather than print a line per product. Without
    // --oui the confirmation is read from standard input, which must then be a terminal. annulation: of the
    // company's connection, for a run that writes (ecrituresCommencent once the question is answered Oui).
    TerminalLot(ChoixLot choix, std::FILE* sortie, bool progression, Annulation annulation = Annulation());

    void magasinCommence(int tour, const std::string& magasin) override;
    void produitCommence(const std::string& code) override;
    void produitsRestants(int nombre) override;
    bool confirmer(const std::string& question) override;
    void reponduNon(const std::string& consequence) override;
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

    std::FILE* sortie_;
    Annulation annulation_;
    bool progression_;
    std::string produit_;
    int reste_ = 0;
    int total_ = 0;
    bool ligneOuverte_ = false;
    std::vector<std::string> passesTerminees_;
    std::chrono::steady_clock::time_point debut_ = std::chrono::steady_clock::now();
};
