#include "Demarrage.h"

#include <QDialog>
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

// The company list could not be opened at start-up (erreur). The user may correct the settings, or try
// again as they are (another program held the list's database), for as long as the list cannot be reached;
// Non goes on without it, the company box trying it again when it is opened.
void reprendreListeSocietes(Tdatam& datam, TFConnection& FConnection, const ui::Dialogues& dialogues,
                            std::string erreur) {
    while (!datam.societe.connected()) {
        const ui::Dialogues::Reponse reponse =
            dialogues.confirmerOuReessayer(QString::fromStdString(erreur) + QString::fromUtf8(kOffreParametres));
        if (reponse == ui::Dialogues::Reponse::Non) return;
        if (reponse == ui::Dialogues::Reponse::Oui && FConnection.exec() != QDialog::Accepted) return;
        try {
            datam.reprendreListe(FConnection.EIP->text().toStdString());
            return;
        } catch (const std::exception& e) {
            erreur = e.what();
        }
    }
    dialogues.montrerErreur(std::runtime_error(erreur));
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
    std::string erreurListe;
    Tdatam datam(FConnection.EIP->text().toStdString(),
                 [&erreurListe](const std::exception& erreur) { erreurListe = erreur.what(); });
    if (!erreurListe.empty()) reprendreListeSocietes(datam, FConnection, dialogues, erreurListe);
    TFacces Facces(dialogues, fil);
    TForm1 Form1(datam.dbsource);
    TFMajTarifs FMajTarifs(datam, Form1, dialogues, fil);
    FMajTarifs.setValidation(FConnection.validation(), FConnection.refusValidation());

    // Each window reaches the others once all exist.
    Facces.lier(Form1.pass);
    Ftransfert.lier(datam, Facces, Form1, FMajTarifs);
    return application.boucle();
}
