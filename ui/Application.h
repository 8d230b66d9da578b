// The application object, and the names the program takes from its executable.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <QWidget>

namespace ui {

// The executable's file name up to its first dot, its first letter a capital and the others in lower case:
// the title of every message box.
QString titreApplication(const QString& cheminExecutable);
// The executable's file name without its extension: the key the user's settings are kept under.
QString nomProgramme(const QString& cheminExecutable);
// Puts the application's cursor back to the default arrow, whatever was put over it.
void curseurParDefaut();

// SIGTERM, SIGINT and SIGHUP blocked in this thread and every thread created after it: call it before the
// application object, whose threads inherit it. Otherwise the Firebird client library takes them for itself
// and the program goes on as if nothing was asked.
void bloquerSignauxDeFin();
// True once one of them came (Application::finirSurSignal): the boxes are no longer shown, their text goes to
// the error output instead, and a run in progress stops after its product.
bool finParSignal();

// A request to end made before the event loop runs is kept, and that loop then stops at once.
class Application final : public QApplication {
public:
    Application(int& argc, char** argv);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void demanderFin();
    // Runs the event loop until the end is asked; returns at once when it already was.
    int boucle();

    // A signal of the end (see bloquerSignauxDeFin) closes the boxes on screen and then this main window, as
    // the user would; a run in progress (SaisieBloquee) first stops after its product.
    void finirSurSignal(QWidget& fenetrePrincipale);
    void signalDeFin();
    // Closes the main window once a signal of the end came and no run is in progress any more.
    void fermerSiFinParSignal();

private:

    QTranslator traductionQt_;
    bool finDemandee_ = false;
    bool enBoucle_ = false;
    QPointer<QWidget> fenetrePrincipale_;
};

}  // namespace ui
