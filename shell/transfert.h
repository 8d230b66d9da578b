// The main window, in which a company is chosen and opened: Activer connects the company's database, asks
// its access code and hands the company to the recalculation wizard. Closing it ends the program.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <optional>

#include "Application.h"
#include "BoiteRecherche.h"
#include "Dialogues.h"
#include "FilDeTravail.h"

class Tdatam;
class TFacces;
class TForm1;

class TFtransfert final : public QWidget {
public:
    // EIP: the settings dialog's address box, the configured server address (empty: none); fil: where the
    // company is opened, beside the window.
    TFtransfert(const QLineEdit& EIP, ui::Application& application, const ui::Dialogues& dialogues,
                ui::FilDeTravail& fil, QWidget* parent = nullptr);
    TFtransfert(const TFtransfert&) = delete;
    TFtransfert& operator=(const TFtransfert&) = delete;

    // The data module and the other windows are created after this one; start-up hands them over before
    // the event loop runs. The wizard is any window whose close runs its close handler.
    void lier(Tdatam& datam, TFacces& Facces, TForm1& Form1, QWidget& FMajTarifs);

    QLabel* Label1;
    ui::BoiteRecherche* choixSociete = nullptr;  // once linked
    QLabel* Image1;
    QPushButton* bouton;

protected:
    void closeEvent(QCloseEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    // Activer: the company opened beside the window, which says at once to what it connects and offers to give
    // it up; then the access code, then the wizard.
    void boutonClick();
    void demanderCode();
    void FormClose();
    // The company list opened again when it could not be at start-up (its database held by another program,
    // or unreachable); its error names the list's own cause.
    void rouvrirListeSocietes();

    struct Liens {
        Tdatam& datam;
        TFacces& Facces;
        TForm1& Form1;
        QWidget& FMajTarifs;
    };

    const QLineEdit& EIP_;
    ui::Application& application_;
    const ui::Dialogues& dialogues_;
    ui::FilDeTravail& fil_;
    std::optional<Liens> liens_;
};
