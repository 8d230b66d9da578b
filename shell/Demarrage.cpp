#include "Demarrage.h"

#include <QDialog>
#include <QEventLoop>
#include <exception>
#include <stdexcept>
#include <string>

#include "MajTarifs.h"
#include "USTOCK.h"
#include "Uconnection.h"
#include "Veridoru.h"
#include "base.h"
#include "transfert.h"
#include "uacces.h"

namespace {

constexpr const char* kOffreParametres =
    "\n\nVoulez-vous ouvrir les paramètres de connexion pour corriger l'adresse du serveur ?";

// The company list opened beside the main window, which says so and whose Quitter gives the opening up and
// ends the program; waited for in an event loop of its own, the windows painting and answering meanwhile.
// Returns why the list stays closed; empty when it opened or the user quit.
std::string ouvrirListe(TFtransfert& Ftransfert, Tdatam& datam, ui::Application& application) {
    QEventLoop attente;
    std::string erreur;
    Ftransfert.ouvrirListe(
        datam, QStringLiteral("&Quitter"),
        [&](std::exception_ptr echec) {
            try {
                if (echec) std::rethrow_exception(echec);
            } catch (const std::exception& e) {
                erreur = e.what();
            }
            attente.quit();
        },
        [&] {
            application.demanderFin();
            attente.quit();
        });
    attente.exec();
    return erreur;
}

// The company list could not be opened at start-up (erreur). The user may correct the settings, or try
// again as they are (another program held the list's database), for as long as the list cannot be reached;
// Non goes on without it, the company box trying it again when it is opened.
void reprendreListeSocietes(Tdatam& datam, TFConnection& FConnection, TFtransfert& Ftransfert,
                            const ui::Dialogues& dialogues, ui::Application& application, std::string erreur) {
    while (!erreur.empty()) {
        const ui::Dialogues::Reponse reponse =
            dialogues.confirmerOuReessayer(QString::fromStdString(erreur) + QString::fromUtf8(kOffreParametres));
        if (reponse == ui::Dialogues::Reponse::Non) return;
        if (reponse == ui::Dialogues::Reponse::Oui && FConnection.exec() != QDialog::Accepted) return;
        erreur = ouvrirListe(Ftransfert, datam, application);
        if (erreur.empty()) return;
    }
}

}  // namespace

int demarrer(ui::Application& application, const ui::Dialogues& dialogues, const std::filesystem::path& dossier,
             bool montrerParametres) {
    // Created directly, before the main window, so that it never becomes the main window.
    TFConnection FConnection(dossier, dialogues, application);
    if (!ui::finParSignal() && (montrerParametres || !trouverVeridoru(dossier))) FConnection.exec();
    // A settings file the batch refuses is said so, with the dialog to correct it.
    if (!FConnection.refusValidation().empty() &&
        dialogues.confirmer(QString::fromStdString(FConnection.refusValidation()) +
                            QStringLiteral("\n\nVoulez-vous ouvrir les paramètres de connexion pour le corriger ?")))
        FConnection.exec();

    // Before the windows, which it outlives: the work beside them runs on it.
    ui::FilDeTravail fil;
    TFtransfert Ftransfert(*FConnection.EIP, application, dialogues, fil);
    Ftransfert.show();
    application.finirSurSignal(Ftransfert);
    Tdatam datam(FConnection.EIP->text().toStdString(), Tdatam::SansListe{});
    reprendreListeSocietes(datam, FConnection, Ftransfert, dialogues, application,
                           ouvrirListe(Ftransfert, datam, application));
    TFacces Facces(dialogues, fil);
    TForm1 Form1(datam.dbsource);
    TFMajTarifs FMajTarifs(datam, Form1, dialogues, fil);
    FMajTarifs.setValidation(FConnection.validation(), FConnection.refusValidation());

    // Each window reaches the others once all exist.
    Facces.lier(Form1.pass);
    Ftransfert.lier(datam, Facces, Form1, FMajTarifs);
    return application.boucle();
}
