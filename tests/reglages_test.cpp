// Where the settings file is looked for: beside the executable when it is there, otherwise in the user's
// configuration folder; the command line reads the server address from the file found; what both programs
// read in it, and the files they refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "Essai.h"
#include "Veridoru.h"

namespace fs = std::filesystem;

namespace {

void ecrire(const fs::path& chemin, const std::string& octets) {
    fs::create_directories(chemin.parent_path());
    std::ofstream(chemin, std::ios::binary) << octets;
}

// Sets the variable, or unsets it for nullptr.
void variable(const char* nom, const char* valeur) {
    if (valeur)
        setenv(nom, valeur, 1);
    else
        unsetenv(nom);
}

TEST(DossierVeridoru, ACoteDeLExecutableSinonDansLaConfigurationDeLUtilisateur) {
    DossierEssai dossier("reglages");
    const fs::path programme = dossier.chemin() / "bin";
    const fs::path maison = dossier.chemin() / "maison";
    const std::string xdg = dossier / "xdg";
    const struct {
        const char* fichier;  // beside the executable
        const char* xdg;      // XDG_CONFIG_HOME
        fs::path attendu;
    } cas[] = {
        {nullptr, nullptr, maison / ".config" / "pmupstock"},
        {nullptr, "", maison / ".config" / "pmupstock"},
        {nullptr, "conf", maison / ".config" / "pmupstock"},  // relative: not a configuration folder
        {nullptr, xdg.c_str(), fs::path(xdg) / "pmupstock"},
        {"Veridoru.txt", xdg.c_str(), programme},
        {"VERIDORU.TXT", nullptr, programme},
    };
    variable("HOME", maison.c_str());
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.fichier ? c.fichier : "pas de fichier") + ", XDG_CONFIG_HOME " +
                     (c.xdg ? "\"" + std::string(c.xdg) + "\"" : "absent"));
        fs::remove_all(programme);
        fs::create_directories(programme);
        if (c.fichier) ecrire(programme / c.fichier, "0\r\n0\r\nmabase");
        variable("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(dossierVeridoru(programme), c.attendu);
    }
}

// A closed port on 127.0.0.1 as the server address: the company list fails at once, naming the address read.
TEST(DossierVeridoru, LeLotLitLeFichierTrouve) {
    DossierEssai dossier("reglages-lot");
    const fs::path programme = dossier.chemin() / "bin" / "pmupstock-lot";
    fs::create_directories(programme.parent_path());
    fs::copy_file(PMUPSTOCK_LOT, programme);
    const std::string sortie = dossier / "sortie.txt";
    auto adresseLue = [&] {
        const std::string commande = "env -u XDG_CONFIG_HOME HOME='" + (dossier / "maison") + "' '" +
                                     programme.string() + "' --societe S --magasin M --oui >'" + sortie + "' 2>&1";
        EXPECT_EQ(WEXITSTATUS(std::system(commande.c_str())), 1);
        std::ostringstream texte;
        texte << std::ifstream(sortie).rdbuf();
        for (const char* adresse : {"127.0.0.1/1:", "127.0.0.1/2:"})
            if (texte.str().find(adresse) != std::string::npos) return std::string(adresse);
        return texte.str();
    };
    ecrire(dossier.chemin() / "maison" / ".config" / "pmupstock" / "veridoru.txt", "1\r\n127.0.0.1/1\r\nmabase");
    EXPECT_EQ(adresseLue(), "127.0.0.1/1:");
    ecrire(programme.parent_path() / "Veridoru.txt", "1\r\n127.0.0.1/2\r\nmabase");
    EXPECT_EQ(adresseLue(), "127.0.0.1/2:");
}

TEST(LireReglages, AdresseEtValidationOuFichierRefuse) {
    DossierEssai dossier("reglages-lus");
    const struct {
        const char* contenu;  // nullptr: no file
        std::string adresse;
        int produits;      // validation: products per commit, 0 the whole run
        const char* refus;  // in the error, when the file is refused
    } cas[] = {
        {nullptr, "", 1, nullptr},
        {"0\r\n0\r\nmabase", "", 1, nullptr},
        {"1\r\n10.0.0.2\r\nmabase1\r\nlot", "10.0.0.2", 0, nullptr},
        {"1\r\n10.0.0.2\r\nmabase\r\n25", "10.0.0.2", 25, nullptr},
        {"0\r\n0\r\nmabase\r\n", "", 1, nullptr},
        {"0\r\n0\r\nmabase\r\nabc", "", 0, "4e ligne : validation inconnue : « abc »"},
        {"1\r\n10.0.0.2\r\nmabase\r\n0", "", 0, "4e ligne : validation inconnue : « 0 »"},
        // Bytes of anything else: never an address taken from them.
        {"\x7F" "ELF\x02\r\n\x1B[2J\x9B\r\nmabase", "", 0, "n'est pas un fichier de paramètres de Pmupstock : il "
                                                         "contient des caractères de contrôle"},
        {"0\r\n0\r\nmabase\r\nlot\r\nautre", "", 0, "n'est pas un fichier de paramètres de Pmupstock : il a plus "
                                                      "de quatre lignes"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.contenu ? c.contenu : "pas de fichier");
        fs::remove(dossier.chemin() / "Veridoru.txt");
        if (c.contenu) ecrire(dossier.chemin() / "Veridoru.txt", c.contenu);
        if (c.refus) {
            try {
                lireReglages(dossier.chemin());
                ADD_FAILURE() << "the file was taken";
            } catch (const ErreurReglages& e) {
                EXPECT_NE(std::string(e.what()).find(c.refus), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find((dossier.chemin() / "Veridoru.txt").string()), std::string::npos)
                    << e.what();
            }
            continue;
        }
        const Reglages reglages = lireReglages(dossier.chemin());
        EXPECT_EQ(reglages.adresse, c.adresse);
        EXPECT_EQ(reglages.validation.produits, c.produits);
    }
    // A file that is there but cannot be read is no file.
    fs::remove(dossier.chemin() / "Veridoru.txt");
    fs::create_directory(dossier.chemin() / "Veridoru.txt");
    EXPECT_THROW(lireReglages(dossier.chemin()), ErreurReglages);
}

}  // namespace
