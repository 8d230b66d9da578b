// Pmupstock: recomputes the weighted average unit costs of the products of one store of one company.
#include <QCoreApplication>
#include <filesystem>

#include "Application.h"
#include "Demarrage.h"
#include "Dialogues.h"
#include "Veridoru.h"

int main(int argc, char** argv) {
    ui::Application application(argc, argv);
    const ui::Dialogues dialogues(ui::titreApplication(QCoreApplication::applicationFilePath()));
    const std::filesystem::path reglages = dossierVeridoru(QCoreApplication::applicationDirPath().toStdString());
    // The settings dialog writes there at the first start; a folder it cannot create shows in its error.
    std::error_code ignore;
    std::filesystem::create_directories(reglages, ignore);
    return demarrer(application, dialogues, reglages);
}
