// Pmupstock: recomputes the weighted average unit costs of the products of one store of one company.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "Application.h"
#include "Demarrage.h"
#include "Dialogues.h"

int main(int argc, char** argv) {
    // Read before the application object, which needs a display: a wrong option is answered without one.
    const bool montrerParametres = argc == 2 && std::strcmp(argv[1], "--parametres") == 0;
    if (argc > 1 && !montrerParametres) {
        std::fputs("Usage : pmupstock [--parametres]\n"
                   "  --parametres  montre d'abord les paramètres de connexion, pour les corriger\n",
                   stderr);
        return 2;
    }
    ui::Application application(argc, argv);
    const ui::Dialogues dialogues(ui::titreApplication(QCoreApplication::applicationFilePath()));
    return demarrer(application, dialogues, QCoreApplication::applicationDirPath().toStdString(),
                    montrerParametres);
}
