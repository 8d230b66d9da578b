#include "Terminal.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

constexpr int kLargeurBarre = 30;
// After a stop is asked for during the writes: how long the product in hand may take to end, then its
// interrupted statement, then its cut link; and once the run is over, how long closing the databases may take.
constexpr auto kDelaiProduit = std::chrono::seconds(2);
constexpr auto kDelaiInterruption = std::chrono::seconds(3);
constexpr auto kDelaiCoupure = std::chrono::seconds(3);
constexpr auto kDelaiFermeture = std::chrono::seconds(3);

enum class Phase { Lecture, Ecriture, Fin };

// Shared with the signals' thread; never destroyed, since that thread may outlive main.
struct Surveillance {
    std::mutex verrou;
    std::condition_variable changement;
    Phase phase = Phase::Lecture;
    Annulation annulation;
    int statutArret = 1;
    int statutFinal = 0;  // once the run is over and said
    std::atomic<bool> arretRecu{false};
};
Surveillance& surveillance() {
    static auto* const s = new Surveillance;
    return *s;
}

void changerDePhase(Phase phase, Annulation annulation, int statutFinal) {
    Surveillance& s = surveillance();
    {
        const std::lock_guard verrou(s.verrou);
        s.phase = phase;
        s.annulation = annulation;
        s.statutFinal = statutFinal;
    }
    s.changement.notify_all();
}

[[noreturn]] void sortir(const std::string& message, int statut) {
    effacerRapportsInacheves();
    std::fflush(stdout);
    const std::string ligne = "\n" + message + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, ligne.data(), ligne.size());
    ::_exit(statut);
}

void attendreLesSignaux(sigset_t signaux) {
    Surveillance& s = surveillance();
    for (;;) {
        int signal = 0;
        if (::sigwait(&signaux, &signal) != 0) continue;
        s.arretRecu = true;
        const std::string arret = "pmupstock-lot : arrêté à la demande (" +
                                  std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + ")";
        std::unique_lock verrou(s.verrou);
        if (s.phase == Phase::Lecture) sortir(arret + " avant toute écriture : rien n'est modifié.", s.statutArret);
        const auto fini = [&] { return s.phase != Phase::Ecriture; };
        if (!s.changement.wait_for(verrou, kDelaiProduit, fini)) {
            s.annulation.interrompre();
            if (!s.changement.wait_for(verrou, kDelaiInterruption, fini)) {
                s.annulation.couper();
                if (!s.changement.wait_for(verrou, kDelaiCoupure, fini))
                    sortir(arret + " ; le produit en cours ne s'achevait pas et la base ne répondait plus : le "
                           "programme s'arrête sans attendre. Ce qui n'était pas validé est annulé par la base ; les "
                           "produits validés avant restent enregistrés, sans rapport. Relancez le recalcul.",
                           s.statutArret);
            }
        }
        // The run is over and said: closing the databases may still wait on a server that no longer answers.
        s.changement.wait_for(verrou, kDelaiFermeture, [] { return false; });
        sortir("pmupstock-lot : la fermeture des bases n'aboutit pas (serveur sans réponse) : arrêt sans l'attendre. "
               "Le recalcul s'est achevé comme dit plus haut.",
               s.statutFinal);
    }
}

}  // namespace

void surveillerSignaux(int statutArret) {
    surveillance().statutArret = statutArret;
    sigset_t signaux;
    sigemptyset(&signaux);
    sigaddset(&signaux, SIGTERM);
    sigaddset(&signaux, SIGINT);
    // Blocked here, so in every thread created from now on: only the signals' thread takes them.
    pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
    std::thread(attendreLesSignaux, signaux).detach();
}

void ecrituresCommencent(Annulation annulation) { changerDePhase(Phase::Ecriture, annulation, 0); }

void ecrituresTerminees(int statut) { changerDePhase(Phase::Fin, Annulation(), statut); }

namespace {

// The length of the well-formed UTF-8 sequence at i, 0 when the byte there starts none (RFC 3629: no overlong
// form, no surrogate, nothing past U+10FFFF).
std::size_t sequenceUtf8(const std::string& texte, std::size_t i) {
    const auto octet = [&](std::size_t j) { return static_cast<unsigned char>(texte[j]); };
    const unsigned char c = octet(i);
    if (c < 0x80) return 1;
    struct Forme {
        unsigned char premierMin, premierMax;  // the leading byte
        std::size_t longueur;
        unsigned char secondMin, secondMax;  // the byte after it
    };
    static constexpr Forme kFormes[] = {
        {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
        {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
        {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
    };
    for (const Forme& forme : kFormes) {
        if (c < forme.premierMin || c > forme.premierMax) continue;
        if (i + forme.longueur > texte.size() || octet(i + 1) < forme.secondMin || octet(i + 1) > forme.secondMax)
            return 0;
        for (std::size_t j = 2; j < forme.longueur; ++j)
            if (octet(i + j) < 0x80 || octet(i + j) > 0xBF) return 0;
        return forme.longueur;
    }
    return 0;
}

std::string echapper(const std::string& texte, bool lignes) {
    std::string sortie;
    char echappe[8];
    for (std::size_t i = 0; i < texte.size();) {
        const auto c = static_cast<unsigned char>(texte[i]);
        const std::size_t longueur = sequenceUtf8(texte, i);
        if (longueur == 0 || c == 0x7F || (c < 0x20 && !(lignes && (c == '\n' || c == '\t')))) {
            std::snprintf(echappe, sizeof echappe, "\\x%02X", c);
            sortie += echappe;
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(texte[i + 1]) < 0xA0) {  // a C1 control
            std::snprintf(echappe, sizeof echappe, "\\u%04X", static_cast<unsigned char>(texte[i + 1]));
            sortie += echappe;
            i += 2;
        } else {
            sortie.append(texte, i, longueur);
            i += longueur;
        }
    }
    return sortie;
}

}  // namespace

std::string imprimable(const std::string& texte) { return echapper(texte, true); }

std::string imprimableSurUneLigne(const std::string& texte) { return echapper(texte, false); }

// A signal sent but not yet taken by the signals' thread (which a loaded machine may run late) already counts: the
// run stops after the product in hand, not some products later.
bool TerminalLot::arretDemande() const {
    if (surveillance().arretRecu) return true;
    sigset_t enAttente;
    sigemptyset(&enAttente);
    const bool envoye = ::sigpending(&enAttente) == 0 &&
                        (sigismember(&enAttente, SIGTERM) == 1 || sigismember(&enAttente, SIGINT) == 1);
    return envoye || surveillance().arretRecu;
}

TerminalLot::TerminalLot(ChoixLot choix, std::FILE* sortie, bool progression, Annulation annulation)
    : ChoixDonnes(std::move(choix)), sortie_(sortie), annulation_(annulation), progression_(progression) {}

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
    bool oui = choix_.oui;
    if (oui) {
        std::fprintf(sortie_, "%s Oui (--oui)\n", question.c_str());
    } else {
        std::fprintf(sortie_, "%s [o/N] ", question.c_str());
        std::fflush(sortie_);
        std::string reponse;
        // The end of the input (Ctrl+D, a terminal that closes) is no answer: nothing is done on it.
        if (!std::getline(std::cin, reponse)) {
            std::fputc('\n', sortie_);
            throw ErreurSaisie("pas de réponse à la confirmation (fin de l'entrée) : rien n'est modifié. Répondez o "
                               "ou n, ou ajoutez --oui.");
        }
        oui = reponse == "o" || reponse == "O" || reponse == "oui" || reponse == "Oui" || reponse == "OUI";
    }
    // The answer Non writes too: the prices.
    ecrituresCommencent(annulation_);
    return oui;
}

void TerminalLot::reponduNon(const std::string& consequence) { informer("Réponse Non : " + consequence); }

void TerminalLot::informer(const std::string& message) {
    finirLigne();
    std::fprintf(sortie_, "%s\n", message.c_str());
    std::fflush(sortie_);
}

void TerminalLot::terminer() {
    for (const std::string& message : passesTerminees_) informer(message);
    passesTerminees_.clear();
}
