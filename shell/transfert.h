// The main window, in which a company is chosen and opened: Activer connects the company's database, asks
// its access code and hands the company to the recalculation wizard. Closing it ends the program.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "Application.h"
#include "BoiteRecherche.h"
#include "Dialogues.h"
#include "FilDeTravail.h"

class AbandonOuverture;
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

    // The company list of datam opened beside the window on the configured server address: a window over this
    // one says so at once, and its button (bouton) gives the opening up. Then fin runs with the error, null when
    // the list is open; or, given up, siAbandon.
    void ouvrirListe(Tdatam& datam, const QString& bouton, std::function<void(std::exception_ptr)> fin,
                     std::function<void()> siAbandon = {});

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
    // or unreachable), then ensuite; its error names the list's own cause. Given up, nothing follows.
    void apresListe(std::function<void()> ensuite);
    // Runs travail beside the window under a window over it that tells tache (titre its title) and whose button
    // gives the opening up at once; fin then runs with its error, null when none; or, given up, siAbandon.
    void ouvrir(const QString& titre, const QString& tache, const QString& bouton,
                std::function<void(AbandonOuverture&)> travail, std::function<void(std::exception_ptr)> fin,
                std::function<void()> siAbandon = {});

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
