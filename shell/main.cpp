// Pmupstock: recomputes the weighted average unit costs of the products of one store of one company.
#include <QCoreApplication>
#include <filesystem>
#include <cstdio>
#include <cstring>

#include "Application.h"
#include "Demarrage.h"
#include "Dialogues.h"
#include "Veridoru.h"

int main(int argc, char** argv) {
    // Read before the application object, which needs a display: a wrong option is answered without one.
    const bool montrerParametres = argc == 2 && std::strcmp(argv[1], "--parametres") == 0;
    if (argc > 1 && !montrerParametres) {
        std::fputs("Usage : pmupstock [--parametres]\n"
                   "  --parametres  montre d'abord les paramètres de connexion, pour les corriger\n",
                   stderr);
        return 2;
    }
    ui::bloquerSignauxDeFin();
    ui::Application application(argc, argv);
    const ui::Dialogues dialogues(ui::titreApplication(QCoreApplication::applicationFilePath()));
    const std::filesystem::path reglages = dossierVeridoru(QCoreApplication::applicationDirPath().toStdString());
    // The settings dialog writes there at the first start; a folder it cannot create shows in its error.
    std::error_code ignore;
    std::filesystem::create_directories(reglages, ignore);
    return demarrer(application, dialogues, reglages, montrerParametres);
}
