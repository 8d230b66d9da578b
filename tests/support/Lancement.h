// pmupstock-lot started by a test: to its end with its output (lancer), or in the background as a scheduler or
// a person at a terminal starts it (LotEnFond). The test defines PMUPSTOCK_LOT, the program's path.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

struct Resultat {
    int statut;
    std::string sortie;  // standard output and error
};

inline Resultat lancer(const std::string& arguments, const std::string& entree = "",
                       const std::string& programme = PMUPSTOCK_LOT, const std::string& environnement = "") {
    const std::string commande =
        "printf '%s' '" + entree + "' | " + environnement + programme + " " + arguments + " 2>&1";
    FILE* flux = popen(commande.c_str(), "r");
    std::string sortie;
    std::array<char, 4096> tampon{};
    while (std::size_t n = std::fread(tampon.data(), 1, tampon.size(), flux)) sortie.append(tampon.data(), n);
    const int statut = pclose(flux);
    return {WIFEXITED(statut) ? WEXITSTATUS(statut) : -1, sortie};
}

inline std::string contenu(const std::string& chemin) {
    std::ifstream fichier(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>()};
}

// The program started in the background, as a scheduler starts it: its standard and error output in one pipe
// the test reads as it goes (of one page when asked, so that the program waits on it once it is full); or on a
// pseudo-terminal, as a person runs it at a prompt.
class LotEnFond {
public:
    explicit LotEnFond(const std::vector<std::string>& arguments, const std::string& programme = PMUPSTOCK_LOT,
                       bool tuyauDUnePage = false) {
        int tube[2];
        if (pipe(tube) != 0) throw std::runtime_error("pipe");
        if (tuyauDUnePage) fcntl(tube[1], F_SETPIPE_SZ, 4096);
        std::vector<char*> argv{const_cast<char*>(programme.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(tube[1], STDOUT_FILENO);
            dup2(tube[1], STDERR_FILENO);
            close(tube[0]);
            execv(programme.c_str(), argv.data());
            _exit(127);
        }
        close(tube[1]);
        tube_ = tube[0];
    }
    ~LotEnFond() {
        if (pid_ > 0) terminer();
    }
    LotEnFond(const LotEnFond&) = delete;
    LotEnFond& operator=(const LotEnFond&) = delete;

    // On a pseudo-terminal, its reports in a folder of their own.
    LotEnFond(const std::vector<std::string>& arguments, const std::filesystem::path& donnees) {
        std::vector<char*> argv{const_cast<char*>(PMUPSTOCK_LOT)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_ = forkpty(&tube_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            setenv("XDG_DATA_HOME", donnees.c_str(), 1);
            execv(PMUPSTOCK_LOT, argv.data());
            _exit(127);
        }
    }

    int tube() const { return tube_; }
    // Keys typed at the terminal.
    void taper(const std::string& touches) const {
        [[maybe_unused]] const ssize_t n = write(tube_, touches.data(), touches.size());
    }
    const std::string& sortie() const { return sortie_; }
    // Reads the output until it holds texte; false when it ends first.
    bool attendre(const std::string& texte) {
        while (sortie_.find(texte) == std::string::npos)
            if (!lire()) return false;
        return true;
    }
    void signaler(int signal) const { kill(pid_, signal); }
    // Reads the output to its end, then the program's exit status (-1 when a signal ended it); a program still
    // there after the time given is killed.
    int terminer(std::chrono::seconds auPlus = std::chrono::seconds(600)) {
        const auto limite = std::chrono::steady_clock::now() + auPlus;
        for (;;) {
            pollfd attente{tube_, POLLIN, 0};
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
            if (poll(&attente, 1, static_cast<int>(std::max<long>(reste.count(), 0))) == 0) {
                ADD_FAILURE() << "still running after " << auPlus.count() << " s: killed";
                kill(pid_, SIGKILL);
            }
            if (!lire()) break;
        }
        close(tube_);
        int statut = 0;
        waitpid(pid_, &statut, 0);
        pid_ = 0;
        return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    }

private:
    bool lire() {
        std::array<char, 4096> tampon{};
        const ssize_t n = read(tube_, tampon.data(), tampon.size());
        if (n > 0) sortie_.append(tampon.data(), static_cast<std::size_t>(n));
        return n > 0;
    }

    pid_t pid_ = 0;
    int tube_ = -1;
    std::string sortie_;
};
