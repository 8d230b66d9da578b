#include "Terminal.h"

#include <csignal>
#include <iostream>

namespace {

constexpr int kLargeurBarre = 30;

volatile std::sig_atomic_t arretRecu = 0;

extern "C" void noterArret(int) { arretRecu = 1; }

}  // namespace

void arreterSurSignal() {
    struct sigaction action {};
    action.sa_handler = noterArret;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
}

bool TerminalLot::arretDemande() const { return arretRecu != 0; }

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
