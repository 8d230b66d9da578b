// bench-relais: a TCP relay between the programs and a Firebird server on 127.0.0.1, standing for a network
// link. Every chunk it reads is held until a set time after its reading, then written on; each direction of
// each connection has its own queue, so one direction never waits on the other and a chunk waits its delay
// once, whatever came before it. It counts round trips: data from the client followed by the server's answer
// (a change of direction from client to server and back), and the chunks each side sent. On SIGTERM or SIGINT
// it writes its counts, one line a connection and a total, and ends.
//   bench-relais --serveur PORT [--ecoute PORT] [--delai-ms D] [--fichier-port F] [--compte F]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Horloge = std::chrono::steady_clock;
using Instant = Horloge::time_point;

constexpr std::size_t kTailleLecture = 64 * 1024;
// Past this many bytes waiting in one direction, its source is no longer read until the queue drains.
constexpr std::size_t kAttenteMaximale = 64 * 1024 * 1024;
// A connection to the server on 127.0.0.1 is made at once or refused; past this it is given up.
constexpr int kDelaiConnexionSecondes = 5;

volatile sig_atomic_t arretDemande = 0;
void demanderArret(int) { arretDemande = 1; }

[[noreturn]] void echouer(const std::string& quoi) {
    throw std::runtime_error(quoi + " : " + std::strerror(errno));
}

// A delay in milliseconds written with at most three decimals ("1", "0.5", "0.025"), in microseconds.
std::optional<std::chrono::microseconds> lireDelai(const std::string& texte) {
    long long entier = 0, fraction = 0;
    int decimales = 0;
    bool virgule = false, chiffre = false;
    for (char c : texte) {
        if (c == '.' && !virgule) {
            virgule = true;
        } else if (c >= '0' && c <= '9' && entier < 1'000'000) {
            chiffre = true;
            if (!virgule) {
                entier = entier * 10 + (c - '0');
            } else if (++decimales <= 3) {
                fraction = fraction * 10 + (c - '0');
            } else {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!chiffre) return std::nullopt;
    for (; decimales < 3; ++decimales) fraction *= 10;
    return std::chrono::microseconds(entier * 1000 + fraction);
}

std::optional<int> lirePort(const std::string& texte) {
    if (texte.empty() || texte.size() > 5 || texte.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int port = std::stoi(texte);
    if (port > 65535) return std::nullopt;
    return port;
}

void nonBloquant(int descripteur) {
    if (fcntl(descripteur, F_SETFL, fcntl(descripteur, F_GETFL) | O_NONBLOCK) < 0) echouer("fcntl");
}

// Every chunk leaves as soon as it is written: no coalescing of small writes behind an unacknowledged one.
void sansAttenteDEnvoi(int descripteur) {
    const int oui = 1;
    if (setsockopt(descripteur, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui) < 0) echouer("TCP_NODELAY");
}

sockaddr_in adresseLocale(int port) {
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(static_cast<uint16_t>(port));
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return adresse;
}

// Bytes read and due to be written at a time; an empty chunk stands for the end of the source's data.
struct Morceau {
    std::vector<char> octets;
    std::size_t ecrits = 0;
    Instant du;
    bool parti = false;
};

// One direction of a connection: what was read from its source and waits to be written to its destination.
struct Sens {
    Sens(int depuis, int vers) : source(depuis), destination(vers) {}

    int source;
    int destination;
    std::deque<Morceau> file;
    std::size_t enAttente = 0;
    bool finLue = false;
    bool finEcrite = false;

    bool aLire() const { return !finLue && enAttente < kAttenteMaximale; }
    // The first chunk is due but its destination took only part of it (or none): wait until it takes more.
    bool bloque(Instant maintenant) const { return !file.empty() && file.front().du <= maintenant; }
};

// What went through a connection, or through all of them.
struct Compte {
    unsigned long long allersRetours = 0;
    unsigned long long envoisClient = 0;
    unsigned long long envoisServeur = 0;
    unsigned long long octetsClient = 0;
    unsigned long long octetsServeur = 0;
    // How late the chunks started to be written after their due time: the relay's own cost beside the delay.
    unsigned long long morceauxEcrits = 0;
    std::chrono::nanoseconds retardTotal{0};
    std::chrono::nanoseconds retardMaximal{0};

    Compte& operator+=(const Compte& autre) {
        allersRetours += autre.allersRetours;
        envoisClient += autre.envoisClient;
        envoisServeur += autre.envoisServeur;
        octetsClient += autre.octetsClient;
        octetsServeur += autre.octetsServeur;
        morceauxEcrits += autre.morceauxEcrits;
        retardTotal += autre.retardTotal;
        retardMaximal = std::max(retardMaximal, autre.retardMaximal);
        return *this;
    }

    std::string texte() const {
        using std::to_string;
        const auto microsecondes = [](std::chrono::nanoseconds duree) { return to_string(duree.count() / 1000); };
        return "allers-retours " + to_string(allersRetours) + " ; envois du client " + to_string(envoisClient) +
               " ; envois du serveur " + to_string(envoisServeur) + " ; octets du client " + to_string(octetsClient) +
               " ; octets du serveur " + to_string(octetsServeur) + " ; retard moyen " +
               microsecondes(morceauxEcrits ? retardTotal / static_cast<long>(morceauxEcrits) : retardTotal) + " µs ; retard maximal " +
               microsecondes(retardMaximal) + " µs";
    }
};

struct Connexion {
    Connexion(int numeroDonne, int client, int serveur)
        : numero(numeroDonne), montant(client, serveur), descendant(serveur, client) {}

    int numero;
    Sens montant;    // client to server
    Sens descendant; // server to client
    bool clientAParle = false;
    bool rompue = false;
    Compte compte;

    bool finie() const { return rompue || (montant.finEcrite && descendant.finEcrite); }
};

// Reads what the source has; false when the connection is broken.
bool lire(Connexion& connexion, Sens& sens, std::chrono::microseconds delai) {
    std::vector<char> octets(kTailleLecture);
    const ssize_t lus = read(sens.source, octets.data(), octets.size());
    if (lus < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    octets.resize(static_cast<std::size_t>(lus));
    if (lus == 0) {
        sens.finLue = true;
    } else {
        sens.enAttente += octets.size();
        Compte& compte = connexion.compte;
        if (&sens == &connexion.montant) {
            ++compte.envoisClient;
            compte.octetsClient += octets.size();
            connexion.clientAParle = true;
        } else {
            ++compte.envoisServeur;
            compte.octetsServeur += octets.size();
            if (connexion.clientAParle) ++compte.allersRetours;
            connexion.clientAParle = false;
        }
    }
    sens.file.push_back({std::move(octets), 0, Horloge::now() + delai});
    return true;
}

// Writes the chunks that are due, as far as the destination takes them; false when the connection is broken.
bool ecrireDus(Sens& sens, Compte& compte, Instant maintenant) {
    while (!sens.file.empty() && sens.file.front().du <= maintenant) {
        Morceau& morceau = sens.file.front();
        if (morceau.octets.empty()) {
            if (shutdown(sens.destination, SHUT_WR) < 0 && errno != ENOTCONN) return false;
            sens.finEcrite = true;
            sens.file.pop_front();
            continue;
        }
        if (!morceau.parti) {
            morceau.parti = true;
            const auto retard = maintenant - morceau.du;
            ++compte.morceauxEcrits;
            compte.retardTotal += retard;
            compte.retardMaximal = std::max<std::chrono::nanoseconds>(compte.retardMaximal, retard);
        }
        const ssize_t ecrits = send(sens.destination, morceau.octets.data() + morceau.ecrits,
                                    morceau.octets.size() - morceau.ecrits, MSG_NOSIGNAL);
        if (ecrits < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        morceau.ecrits += static_cast<std::size_t>(ecrits);
        if (morceau.ecrits < morceau.octets.size()) return true;
        sens.enAttente -= morceau.octets.size();
        sens.file.pop_front();
    }
    return true;
}

class Relais {
public:
    Relais(int portServeur, std::chrono::microseconds delai) : portServeur_(portServeur), delai_(delai) {}
    Relais(const Relais&) = delete;
    Relais& operator=(const Relais&) = delete;
    ~Relais() {
        for (auto& connexion : connexions_) fermer(connexion);
        if (ecoute_ >= 0) close(ecoute_);
    }

    // Listens on 127.0.0.1 (a free port for 0); the port listened on.
    int ecouter(int port) {
        ecoute_ = socket(AF_INET, SOCK_STREAM, 0);
        if (ecoute_ < 0) echouer("socket");
        const int oui = 1;
        setsockopt(ecoute_, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
        sockaddr_in adresse = adresseLocale(port);
        if (bind(ecoute_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) < 0) echouer("bind");
        if (listen(ecoute_, 64) < 0) echouer("listen");
        nonBloquant(ecoute_);
        socklen_t taille = sizeof adresse;
        if (getsockname(ecoute_, reinterpret_cast<sockaddr*>(&adresse), &taille) < 0) echouer("getsockname");
        return ntohs(adresse.sin_port);
    }

    // Relays until a stop is asked for (the signals blocked outside the wait given in masqueAttente).
    void relayer(const sigset_t& masqueAttente) {
        std::vector<pollfd> attentes;
        while (!arretDemande) {
            const Instant maintenant = Horloge::now();
            std::optional<Instant> prochain;
            attentes.assign(1, {ecoute_, POLLIN, 0});
            for (const auto& connexion : connexions_) {
                const Sens& montant = connexion.montant;
                const Sens& descendant = connexion.descendant;
                const auto evenements = [maintenant](const Sens& lu, const Sens& ecrit) {
                    return static_cast<short>((lu.aLire() ? POLLIN : 0) | (ecrit.bloque(maintenant) ? POLLOUT : 0));
                };
                // A socket waited on for nothing is left out (-1): its hang-up would end every wait at once.
                const auto attenteDe = [](int descripteur, short quoi) {
                    return pollfd{quoi ? descripteur : -1, quoi, 0};
                };
                attentes.push_back(attenteDe(montant.source, evenements(montant, descendant)));
                attentes.push_back(attenteDe(descendant.source, evenements(descendant, montant)));
                for (const Sens* sens : {&montant, &descendant}) {
                    if (!sens->file.empty() && !sens->bloque(maintenant) &&
                        (!prochain || sens->file.front().du < *prochain)) {
                        prochain = sens->file.front().du;
                    }
                }
            }
            timespec attente{};
            const timespec* delaiAttente = nullptr;
            if (prochain) {
                const auto reste = std::chrono::duration_cast<std::chrono::nanoseconds>(*prochain - maintenant);
                attente.tv_sec = static_cast<time_t>(reste.count() / 1'000'000'000);
                attente.tv_nsec = static_cast<long>(reste.count() % 1'000'000'000);
                delaiAttente = &attente;
            }
            if (ppoll(attentes.data(), attentes.size(), delaiAttente, &masqueAttente) < 0) {
                if (errno == EINTR) continue;
                echouer("ppoll");
            }
            if (attentes[0].revents & POLLIN) accepter();
            std::size_t indice = 1;
            for (auto& connexion : connexions_) {
                // A connection accepted in this turn has no entry yet: its first read is in the next turn.
                if (indice >= attentes.size()) break;
                const short client = attentes[indice++].revents, serveur = attentes[indice++].revents;
                const short lisible = POLLIN | POLLHUP | POLLERR;
                if ((client & lisible) && connexion.montant.aLire() && !lire(connexion, connexion.montant, delai_)) {
                    connexion.rompue = true;
                }
                if ((serveur & lisible) && connexion.descendant.aLire() &&
                    !lire(connexion, connexion.descendant, delai_)) {
                    connexion.rompue = true;
                }
            }
            const Instant apres = Horloge::now();
            for (auto& connexion : connexions_) {
                if (!ecrireDus(connexion.montant, connexion.compte, apres) ||
                    !ecrireDus(connexion.descendant, connexion.compte, apres)) {
                    connexion.rompue = true;
                }
            }
            for (auto iterateur = connexions_.begin(); iterateur != connexions_.end();) {
                if (iterateur->finie()) {
                    fermer(*iterateur);
                    finies_.push_back(*iterateur);
                    iterateur = connexions_.erase(iterateur);
                } else {
                    ++iterateur;
                }
            }
        }
    }

    // One line a connection, in the order they were accepted, then the total.
    std::string compte() const {
        std::vector<const Connexion*> toutes;
        for (const auto& connexion : finies_) toutes.push_back(&connexion);
        for (const auto& connexion : connexions_) toutes.push_back(&connexion);
        std::sort(toutes.begin(), toutes.end(), [](auto a, auto b) { return a->numero < b->numero; });
        std::string texte;
        Compte total;
        for (const Connexion* connexion : toutes) {
            texte += "connexion " + std::to_string(connexion->numero) + (connexion->rompue ? " (rompue)" : "") +
                     (connexion->finie() ? "" : " (ouverte)") + " : " + connexion->compte.texte() + "\n";
            total += connexion->compte;
        }
        texte += "total, " + std::to_string(toutes.size()) + " connexions" +
                 (refusees_ ? ", " + std::to_string(refusees_) + " refusées par le serveur" : "") + " : " +
                 total.texte() + "\n";
        return texte;
    }

private:
    void accepter() {
        for (;;) {
            const int client = accept(ecoute_, nullptr, nullptr);
            if (client < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return;
                echouer("accept");
            }
            const int serveur = connecterServeur();
            if (serveur < 0) {
                std::fprintf(stderr, "bench-relais : connexion au serveur (port %d) impossible : %s\n", portServeur_,
                             std::strerror(errno));
                ++refusees_;
                close(client);
                continue;
            }
            nonBloquant(client);
            sansAttenteDEnvoi(client);
            connexions_.emplace_back(++numeros_, client, serveur);
        }
    }

    // A connection to the server, non-blocking once made; -1 (errno set) when it is refused or too long.
    int connecterServeur() const {
        const int serveur = socket(AF_INET, SOCK_STREAM, 0);
        if (serveur < 0) echouer("socket");
        const timeval limite{kDelaiConnexionSecondes, 0};
        setsockopt(serveur, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
        sockaddr_in adresse = adresseLocale(portServeur_);
        if (connect(serveur, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) < 0) {
            const int erreur = errno;
            close(serveur);
            errno = erreur;
            return -1;
        }
        nonBloquant(serveur);
        sansAttenteDEnvoi(serveur);
        return serveur;
    }

    static void fermer(Connexion& connexion) {
        if (connexion.montant.source >= 0) close(connexion.montant.source);
        if (connexion.montant.destination >= 0) close(connexion.montant.destination);
        connexion.montant.source = connexion.montant.destination = -1;
        connexion.descendant.source = connexion.descendant.destination = -1;
    }

    int portServeur_;
    std::chrono::microseconds delai_;
    int ecoute_ = -1;
    int numeros_ = 0;
    int refusees_ = 0;
    std::list<Connexion> connexions_;
    std::vector<Connexion> finies_;
};

// Writes a file whole under its name: written beside it, then renamed.
void ecrireFichier(const std::string& chemin, const std::string& texte) {
    const std::string provisoire = chemin + ".tmp";
    {
        std::ofstream sortie(provisoire);
        sortie << texte;
        if (!sortie.flush()) throw std::runtime_error("Impossible d'écrire " + provisoire);
    }
    if (std::rename(provisoire.c_str(), chemin.c_str()) != 0) echouer("Impossible de renommer " + provisoire);
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage =
        "Usage : bench-relais --serveur PORT [--ecoute PORT] [--delai-ms D] [--fichier-port F] [--compte F]\n"
        "  --serveur PORT    le port du serveur sur 127.0.0.1\n"
        "  --ecoute PORT     le port écouté sur 127.0.0.1 (0, par défaut : un port libre)\n"
        "  --delai-ms D      le délai de chaque sens en millisecondes, trois décimales au plus (0 par défaut)\n"
        "  --fichier-port F  écrit le port écouté dans F une fois l'écoute ouverte\n"
        "  --compte F        écrit les comptes dans F à l'arrêt (SIGTERM), sinon sur la sortie standard\n";
    std::optional<int> portServeur;
    int portEcoute = 0;
    std::chrono::microseconds delai{0};
    std::string fichierPort, fichierCompte;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench-relais : %s attend une valeur.\n%s", option.c_str(), usage);
            return 2;
        }
        const std::string valeur = argv[++i];
        std::optional<int> port;
        if (option == "--serveur" || option == "--ecoute") {
            port = lirePort(valeur);
            if (!port) {
                std::fprintf(stderr, "bench-relais : port invalide pour %s : %s\n", option.c_str(), valeur.c_str());
                return 2;
            }
        }
        if (option == "--serveur") {
            portServeur = port;
        } else if (option == "--ecoute") {
            portEcoute = *port;
        } else if (option == "--delai-ms") {
            const auto lu = lireDelai(valeur);
            if (!lu) {
                std::fprintf(stderr, "bench-relais : délai invalide : %s (des millisecondes comme 1 ou 0.5)\n",
                             valeur.c_str());
                return 2;
            }
            delai = *lu;
        } else if (option == "--fichier-port") {
            fichierPort = valeur;
        } else if (option == "--compte") {
            fichierCompte = valeur;
        } else {
            std::fprintf(stderr, "bench-relais : option inconnue %s\n%s", option.c_str(), usage);
            return 2;
        }
    }
    if (!portServeur || *portServeur == 0) {
        std::fprintf(stderr, "bench-relais : --serveur est obligatoire.\n%s", usage);
        return 2;
    }
    umask(027);
    // The stop is taken only inside the wait, so that a turn of the loop is never cut halfway.
    sigset_t arrets, masqueAttente;
    sigemptyset(&arrets);
    sigaddset(&arrets, SIGTERM);
    sigaddset(&arrets, SIGINT);
    sigprocmask(SIG_BLOCK, &arrets, &masqueAttente);
    sigdelset(&masqueAttente, SIGTERM);
    sigdelset(&masqueAttente, SIGINT);
    struct sigaction action{};
    action.sa_handler = demanderArret;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // The wait wakes within microseconds of a chunk's due time rather than the kernel's default 50, and, when
    // this account may ask for real-time scheduling, on time even while other processes take every core (on
    // a loaded machine an ordinary process woke 0.3 ms late on average, up to 28 ms): the relay only reads
    // and writes, and waits the rest of the time.
    prctl(PR_SET_TIMERSLACK, 1UL);
    sched_param priorite{};
    priorite.sched_priority = 1;
    const bool tempsReel = sched_setscheduler(0, SCHED_FIFO, &priorite) == 0;
    try {
        Relais relais(*portServeur, delai);
        const int port = relais.ecouter(portEcoute);
        if (!fichierPort.empty()) ecrireFichier(fichierPort, std::to_string(port) + "\n");
        relais.relayer(masqueAttente);
        const std::string compte = std::string("ordonnancement : ") + (tempsReel ? "temps réel" : "ordinaire") +
                                   " ; délai de chaque sens " + std::to_string(delai.count()) + " µs\n" +
                                   relais.compte();
        if (fichierCompte.empty()) {
            std::fputs(compte.c_str(), stdout);
        } else {
            ecrireFichier(fichierCompte, compte);
        }
        return 0;
    } catch (const std::exception& erreur) {
        std::fprintf(stderr, "bench-relais : %s\n", erreur.what());
        return 1;
    }
}
