/*
 * Reads, checks and writes the connection settings file. trouverVeridoru finds it by a case-blind
 * name; lireVeridoru reads it through lireTout, which takes only a regular file of at most 64 KiB,
 * and splits it into UTF-8 lines. lireReglages then refuses anything that is not a settings file,
 * takes the address from the second line and the commit mode from the fourth, and turns every read
 * or mode error into ErreurReglages. ecrireVeridoru writes back over the same file found, in
 * Windows-1252 with CR LF between lines.
 */
#include "Veridoru.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "ModesValidation.h"
#include "Systeme.h"
#include "Texte1252.h"

namespace {

constexpr const char* kNomEcrit = "veridoru.txt";

// Folds ASCII letters only, whatever the locale: bytes from 0x80 up stay as they are, so only the
// ASCII case of the name is ignored.
std::string minuscules(std::string texte) {
    std::transform(texte.begin(), texte.end(), texte.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return texte;
}

// Takes the code rather than reading errno itself, so that a reason the system never gave, such as
// EISDIR below, can be named too.
[[noreturn]] void echec(const char* action, const std::filesystem::path& chemin, int code) {
    throw std::runtime_error(std::string(action) + " le fichier \"" + chemin.string() + "\". " + raisonSysteme(code));
}

// A settings file holds four short lines: anything larger is not one.
constexpr off_t kTailleAuPlus = 64 * 1024;

std::string lireTout(const std::filesystem::path& chemin) {
    constexpr const char* kOuvrir = "Impossible d'ouvrir";
    // Without waiting for a writer at the other end of a pipe: what is not a regular file is refused below.
    Descripteur fichier(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fichier.get() < 0) echec(kOuvrir, chemin, errno);
    struct stat etat {};
    if (::fstat(fichier.get(), &etat) != 0) echec(kOuvrir, chemin, errno);
    // Opening a directory read-only succeeds, so it is caught here and given the system's own
    // reason for a directory.
    if (S_ISDIR(etat.st_mode)) echec(kOuvrir, chemin, EISDIR);
    if (!S_ISREG(etat.st_mode))
        throw std::runtime_error("Le fichier \"" + chemin.string() + "\" n'est pas un fichier ordinaire (un tube, un "
                                 "périphérique ou un lien vers l'un d'eux) : ce n'est pas un fichier de paramètres.");
    // The size is checked before reading, then again while reading, since the file may grow after
    // fstat.
    if (etat.st_size > kTailleAuPlus)
        throw std::runtime_error("Le fichier \"" + chemin.string() + "\" est bien trop grand (" +
                                 std::to_string(etat.st_size) + " octets) pour un fichier de paramètres.");
    std::string octets;
    char tampon[4096];
    for (;;) {
        const ssize_t lus = ::read(fichier.get(), tampon, sizeof tampon);
        // A read cut short by a signal is tried again; it is not a failure.
        if (lus < 0 && errno == EINTR) continue;
        if (lus < 0) echec(kOuvrir, chemin, errno);
        if (lus == 0) return octets;
        octets.append(tampon, static_cast<std::size_t>(lus));
        if (octets.size() > static_cast<std::size_t>(kTailleAuPlus))
            throw std::runtime_error("Le fichier \"" + chemin.string() + "\" est bien trop grand pour un fichier de "
                                     "paramètres.");
    }
}

// A terminator after the last line adds no empty line, but "a\n\n" gives "a" and "". An empty file
// gives no lines at all.
std::vector<std::string> lignes(const std::string& octets) {
    std::vector<std::string> resultat;
    std::size_t debut = 0;
    while (debut < octets.size()) {
        const std::size_t fin = std::min(octets.find_first_of("\r\n", debut), octets.size());
        resultat.push_back(depuisWindows1252(std::string_view(octets).substr(debut, fin - debut)));
        // At the end of the text, fin equals the size, so debut goes one past it and the loop
        // stops.
        debut = fin + (octets.compare(fin, 2, "\r\n") == 0 ? 2 : 1);
    }
    return resultat;
}

// Throws when the lines are not those of a settings file.
void verifierVeridoru(const std::filesystem::path& dossier, const std::vector<std::string>& lignes) {
    const auto controle = [](const std::string& ligne) {
        for (std::size_t i = 0; i < ligne.size(); ++i) {
            const auto c = static_cast<unsigned char>(ligne[i]);
            // C0 controls but the tab, DEL, and C1 controls (U+0080 to U+009F, C2 80 to C2 9F in UTF-8).
            if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
            // The lines are already UTF-8 here. After C2, a valid second byte lies in 80 to BF, so
            // one below A0 is a C1 control.
            if (c == 0xC2 && i + 1 < ligne.size() && static_cast<unsigned char>(ligne[i + 1]) < 0xA0) return true;
        }
        return false;
    };
    // Up to four lines pass, an empty file included.
    if (lignes.size() <= 4 && std::none_of(lignes.begin(), lignes.end(), controle)) return;
    throw ErreurReglages("Le fichier \"" + trouverVeridoru(dossier).value_or(dossier / kNomEcrit).string() +
                             "\" n'est pas un fichier de paramètres de Pmupstock : " +
                             (lignes.size() > 4 ? "il a plus de quatre lignes" : "il contient des caractères de contrôle") +
                             ". Remettez-y ses lignes (1 ou 0, l'adresse du serveur ou 0, mabase) ou supprimez-le.");
}

}  // namespace

std::filesystem::path dossierVeridoru(const std::filesystem::path& dossierExecutable) {
    if (trouverVeridoru(dossierExecutable)) return dossierExecutable;
    const char* configuration = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored.
    if (configuration && configuration[0] == '/') return std::filesystem::path(configuration) / "pmupstock";
    const char* maison = std::getenv("HOME");
    if (!maison || !*maison) {
        const passwd* compte = ::getpwuid(::getuid());
        // Without any home, the path comes out relative: ".config/pmupstock".
        maison = compte ? compte->pw_dir : "";
    }
    return std::filesystem::path(maison) / ".config" / "pmupstock";
}

std::optional<std::filesystem::path> trouverVeridoru(const std::filesystem::path& dossier) {
    std::optional<std::filesystem::path> trouve;
    std::error_code erreur;
    // A folder that cannot be opened gives no file rather than an error.
    for (const auto& entree : std::filesystem::directory_iterator(dossier, erreur)) {
        const std::string nom = entree.path().filename().string();
        // Among several matches, the smallest name wins, so the result does not depend on the
        // directory's order. An entry of any type can match; lireTout refuses what is not a
        // regular file.
        if (minuscules(nom) == kNomEcrit && (!trouve || nom < trouve->filename().string())) trouve = entree.path();
    }
    return trouve;
}

std::optional<std::vector<std::string>> lireVeridoru(const std::filesystem::path& dossier) {
    const std::optional<std::filesystem::path> chemin = trouverVeridoru(dossier);
    if (!chemin) return std::nullopt;
    return lignes(lireTout(*chemin));
}

void ecrireVeridoru(const std::filesystem::path& dossier, const std::vector<std::string>& lignes) {
    constexpr const char* kCreer = "Impossible de créer";
    const std::filesystem::path chemin = trouverVeridoru(dossier).value_or(dossier / kNomEcrit);
    std::string octets;
    // Lines are joined with CR LF and nothing follows the last; no lines give an empty file.
    for (std::size_t i = 0; i < lignes.size(); ++i) octets += (i == 0 ? "" : "\r\n") + versWindows1252(lignes[i]);
    // The 0600 mode applies only when the file is created; an existing file keeps its own.
    Descripteur fichier(::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fichier.get() < 0) echec(kCreer, chemin, errno);
    // write may take fewer bytes than asked, so it loops until all are written.
    for (std::size_t ecrits = 0; ecrits < octets.size();) {
        const ssize_t n = ::write(fichier.get(), octets.data() + ecrits, octets.size() - ecrits);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) echec(kCreer, chemin, errno);
        ecrits += static_cast<std::size_t>(n);
    }
    // A failing close is reported, since the data may not have been written.
    if (fichier.fermer() != 0) echec(kCreer, chemin, errno);
}

std::string adresseServeurConfiguree(const std::optional<std::vector<std::string>>& lignes) {
    // A missing second line, or "0", means no server.
    if (!lignes || lignes->size() < 2 || (*lignes)[1] == "0") return {};
    const std::string& adresse = (*lignes)[1];
    // A line of blanks names no server; an address is otherwise used as written, blanks included.
    if (adresse.find_first_not_of(" \t") == std::string::npos) return {};
    return adresse;
}

std::string validationConfiguree(const std::optional<std::vector<std::string>>& lignes) {
    // A missing or empty fourth line means the default mode.
    if (!lignes || lignes->size() < 4 || (*lignes)[3].empty()) return std::string(modeParDefaut().nom);
    return (*lignes)[3];
}

Reglages lireReglages(const std::filesystem::path& dossier) {
    std::optional<std::vector<std::string>> lignes;
    try {
        lignes = lireVeridoru(dossier);
    } catch (const std::runtime_error& erreur) {
        throw ErreurReglages(erreur.what());
    }
    if (lignes) verifierVeridoru(dossier, *lignes);
    Reglages reglages;
    reglages.adresse = adresseServeurConfiguree(lignes);
    try {
        reglages.validation = lireValidation(validationConfiguree(lignes));
    } catch (const ErreurSaisie& erreur) {
        // The error names the file and its fourth line, then adds lireValidation's own reason.
        throw ErreurReglages("Le fichier \"" + trouverVeridoru(dossier)->string() + "\", 4e ligne : " + erreur.what());
    }
    return reglages;
}
