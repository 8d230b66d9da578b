#include "Terminal.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

namespace {

constexpr int kLargeurBarre = 30;

std::atomic<bool> arretRecu{false};
std::atomic<bool> arretApresLeProduit{false};

sigset_t signauxArret() {
    sigset_t signaux;
    sigemptyset(&signaux);
    sigaddset(&signaux, SIGTERM);
    sigaddset(&signaux, SIGINT);
    return signaux;
}

}  // namespace

void preparerSignaux() {
    const sigset_t signaux = signauxArret();
    // Every thread started from here on, the engine's included, inherits the mask: a signal handled in one of
    // them would break off a wait or a write of the engine, which was seen to leave its detach spinning.
    pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
    std::thread([signaux] {
        int recu = 0;
        while (sigwait(&signaux, &recu) == 0) {
            if (arretApresLeProduit) {
                arretRecu = true;
                continue;
            }
            // Before the run starts, the signal ends the program as it always did.
            std::signal(recu, SIG_DFL);
            pthread_sigmask(SIG_UNBLOCK, &signaux, nullptr);
            std::raise(recu);
        }
    }).detach();
}

void arreterSurSignal() { arretApresLeProduit = true; }

bool TerminalLot::arretDemande() const {
    if (arretRecu) return true;
    // A signal not yet taken by the signal thread counts already.
    sigset_t enAttente;
    sigpending(&enAttente);
    return sigismember(&enAttente, SIGTERM) == 1 || sigismember(&enAttente, SIGINT) == 1;
}

TerminalLot::TerminalLot(ChoixLot choix, std::FILE* sortie, bool progression)
    : choix_(std::move(choix)), sortie_(sortie), progression_(progression) {}

void TerminalLot::magasinCommence(int tour, const std::string& magasin) {
    informer("Tour " + std::to_string(tour) + ", magasin " + magasin);
    total_ = 0;
}

void TerminalLot::produitCommence(const std::string& code) {
    produit_ = code;
    if (progression_)
        afficherProgression();
    else
        std::fprintf(sortie_, "%s%s (reste %d)\n", kPrefixeRecalcul, code.c_str(), reste_);
}

void TerminalLot::produitsRestants(int nombre) {
    // A count larger than what was left starts a pass.
    if (nombre > reste_ || total_ == 0) total_ = nombre;
    reste_ = nombre;
    if (progression_) afficherProgression();
}

void TerminalLot::afficherProgression() {
    const int faits = total_ - reste_;
    const int plein = total_ > 0 ? faits * kLargeurBarre / total_ : kLargeurBarre;
    const auto secondes =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - debut_).count();
    std::fprintf(sortie_, "\r[%s%s] %d/%d  reste %d  %02lld:%02lld  %-20s", std::string(plein, '#').c_str(),
                 std::string(kLargeurBarre - plein, '.').c_str(), faits, total_, reste_,
                 static_cast<long long>(secondes / 60), static_cast<long long>(secondes % 60), produit_.c_str());
    std::fflush(sortie_);
    ligneOuverte_ = true;
}

void TerminalLot::finirLigne() {
    if (ligneOuverte_) std::fputc('\n', sortie_);
    ligneOuverte_ = false;
    std::fflush(sortie_);
}

bool TerminalLot::confirmer(const std::string& question) {
    finirLigne();
    if (choix_.oui) {
        std::fprintf(sortie_, "%s Oui (--oui)\n", question.c_str());
        return true;
    }
    std::fprintf(sortie_, "%s [o/N] ", question.c_str());
    std::fflush(sortie_);
    std::string reponse;
    std::getline(std::cin, reponse);
    return reponse == "o" || reponse == "O" || reponse == "oui" || reponse == "Oui" || reponse == "OUI";
}

void TerminalLot::informer(const std::string& message) {
    finirLigne();
    std::fprintf(sortie_, "%s\n", message.c_str());
    std::fflush(sortie_);
}

void TerminalLot::terminer() {
    for (const std::string& message : passesTerminees_) informer(message);
    passesTerminees_.clear();
}
