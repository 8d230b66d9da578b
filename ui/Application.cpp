#include "Application.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>

namespace ui {

QString titreApplication(const QString& cheminExecutable) {
    const QString nom = QFileInfo(cheminExecutable).baseName();
    return nom.left(1).toUpper() + nom.mid(1).toLower();
}

QString nomProgramme(const QString& cheminExecutable) { return QFileInfo(cheminExecutable).completeBaseName(); }

void curseurParDefaut() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt's own dialogs and menus (the file dialog, the edit boxes' menu), dates and numbers in French like
    // the rest, whatever the workstation's language.
    const QLocale francais(QLocale::French, QLocale::France);
    QLocale::setDefault(francais);
    if (traductionQt_.load(francais, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&traductionQt_);
}

void Application::demanderFin() {
    finDemandee_ = true;
    // Outside the loop exit() would also cut short every modal box still to come before it; and exit(),
    // not quit(), for quit() would first send every window a close of its own.
    if (enBoucle_) exit(0);
}

int Application::boucle() {
    if (finDemandee_) {
        finDemandee_ = false;
        return 0;
    }
    enBoucle_ = true;
    const int code = exec();
    enBoucle_ = false;
    finDemandee_ = false;
    return code;
}

}  // namespace ui
