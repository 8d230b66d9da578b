// The connection settings file: three lines of one byte per character (Windows-1252), CR LF between them and
// none after the last. File names here tell case apart while the file is written as
// "veridoru.txt" and read as "Veridoru.txt", so it is looked for whatever the case of its name.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Lot.h"

// The folder the settings file is read from and written to: the executable's own when the file is there
// (installations that keep it beside the program), otherwise the user's configuration folder,
// $XDG_CONFIG_HOME/pmupstock, or ~/.config/pmupstock when XDG_CONFIG_HOME is unset, empty or relative.
std::filesystem::path dossierVeridoru(const std::filesystem::path& dossierExecutable);

// The file of that name in the folder, whatever its case; when several are, the first in byte order.
std::optional<std::filesystem::path> trouverVeridoru(const std::filesystem::path& dossier);

// Its lines in UTF-8, ended by CR LF, a lone CR or a lone LF; nothing when there is no such file.
// Throws, naming the path and the system's reason, when it cannot be read.
std::optional<std::vector<std::string>> lireVeridoru(const std::filesystem::path& dossier);

// Writes the lines over the file found, or as "veridoru.txt". Throws, naming the path and the system's
// reason, when it cannot be written.
void ecrireVeridoru(const std::filesystem::path& dossier, const std::vector<std::string>& lignes);

// When a run's work is committed, as the file's fourth line gives it: the default mode's name when it has none.
// The three lines the settings dialog has always written come first, so a program reading only those is not
// disturbed.
std::string validationConfiguree(const std::optional<std::vector<std::string>>& lignes);

// The configured server address the file gives: its second line, "0", blanks or a missing line meaning none.
std::string adresseServeurConfiguree(const std::optional<std::vector<std::string>>& lignes);

// What the window and the command line take from the settings file.
struct Reglages {
    std::string adresse;    // the configured server address; empty: local databases
    Validation validation;  // when a run's work is committed
};

// A settings file that cannot be read, or whose fourth line names no way of committing ("abc", "0").
class ErreurReglages : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings the file in that folder gives, the one reading of it for both programs: without a file, local
// databases and a commit after each product. A file that is there but cannot be read or is wrong raises
// ErreurReglages naming the file and what is wrong, rather than running on settings nobody chose; so does a
// file that is no settings file (more than four lines, or control characters: bytes of anything else, whose
// second line would be taken for a server's address).
Reglages lireReglages(const std::filesystem::path& dossier);
