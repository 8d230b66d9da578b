#include "Application.h"

#include <QDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <atomic>
#include <csignal>
#include <thread>

#include "SaisieBloquee.h"

namespace ui {

namespace {

std::atomic<bool> signalRecu{false};

sigset_t signauxDeFin() {
    sigset_t signaux;
    sigemptyset(&signaux);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signaux, signal);
    return signaux;
}

}  // namespace

void bloquerSignauxDeFin() {
    const sigset_t signaux = signauxDeFin();
    pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
    // The one thread that takes them, for the whole process: it hands the end to the application's own thread.
    std::thread([signaux] {
        int signal = 0;
        while (sigwait(&signaux, &signal) != 0) {
        }
        signalRecu = true;
        if (QCoreApplication* instance = QCoreApplication::instance())
            QMetaObject::invokeMethod(instance, [] {
                if (auto* application = dynamic_cast<Application*>(QCoreApplication::instance()))
                    application->signalDeFin();
            }, Qt::QueuedConnection);
    }).detach();
}

bool finParSignal() { return signalRecu; }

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
    // A signal taken before the application existed found no one to tell: the first box to wait gives way.
    if (signalRecu) QMetaObject::invokeMethod(this, [this] { signalDeFin(); }, Qt::QueuedConnection);
}

void Application::demanderFin() {
    finDemandee_ = true;
    // Outside the loop exit() would also cut short every modal box still to come before it; and exit(),
    // not quit(), for quit() would first send every window a close of its own.
    if (enBoucle_) exit(0);
}

void Application::finirSurSignal(QWidget& fenetrePrincipale) {
    fenetrePrincipale_ = &fenetrePrincipale;
    // One that came before the main window existed ends the program now.
    if (signalRecu) QMetaObject::invokeMethod(this, [this] { signalDeFin(); }, Qt::QueuedConnection);
}

void Application::signalDeFin() {
    // The boxes waiting for an answer give way, as if closed by the user: the code behind them goes on.
    for (QWidget* fenetre : topLevelWidgets())
        if (auto* boite = qobject_cast<QDialog*>(fenetre); boite && boite->isVisible()) boite->reject();
    fermerSiFinParSignal();
}

void Application::fermerSiFinParSignal() {
    if (!signalRecu || SaisieBloquee::enCours()) return;
    if (fenetrePrincipale_)
        fenetrePrincipale_->close();
    else
        demanderFin();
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
