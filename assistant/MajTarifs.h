// The recalculation wizard: the store, the scope and its range chosen over five pages (PagesAssistant.h), a
// summary, and Appliquer starting the batch beside the window (TravailAssistant), its progress in the status
// bar and in a progress window that takes the stop. Created once, hidden when closed.
#pragma once

#include <QPushButton>
#include <QStackedWidget>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "BarreEtat.h"
#include "Dialogues.h"
#include "FenetreProgression.h"
#include "FilDeTravail.h"
#include "GestionnairePages.h"
#include "Lot.h"
#include "PagesAssistant.h"

class TForm1;
class Tdatam;
class TravailAssistant;
struct ChoixAssistant;
struct IssueExecution;

class TFMajTarifs final : public QWidget {
public:
    // The lists the boxes show are those of form1, on the company connection of datam; the work runs on fil.
    TFMajTarifs(Tdatam& datam, TForm1& form1, const ui::Dialogues& dialogues, ui::FilDeTravail& fil,
                QWidget* parent = nullptr);
    ~TFMajTarifs() override;
    TFMajTarifs(const TFMajTarifs&) = delete;
    TFMajTarifs& operator=(const TFMajTarifs&) = delete;

    // When a run's work is committed (the settings give it); with a refusal, the settings file could not say
    // it, and Appliquer stops on that refusal rather than guess.
    void setValidation(Validation validation, std::string refus = {}) {
        validation_ = validation;
        refusValidation_ = std::move(refus);
    }

    // Puts the window back where it was last left before it shows; centred the first time.
    void setVisible(bool visible) override;

    QStackedWidget* Notebook;
    PageIntervalle* Intervalle;
    PageFamilles* Familles;
    PageProduits* Produits;
    PagePeriode* Periode;
    PageResume* Resume;
    // The pages' controls, by the names the wizard knows them by.
    ui::BoiteRecherche* mag;
    QLabel* LMagasinPrix;
    QGroupBox* RIntervalle;
    QCheckBox* CTousMagasins;
    ui::BoiteRecherche* FamDeb;
    ui::BoiteRecherche* FamFin;
    ui::BoiteRecherche* PrDeb;
    ui::BoiteRecherche* PrFin;
    ui::SpinEntier* ben;
    QPlainTextEdit* MResume;
    QPushButton* BHist;
    QPushButton* BValorisation;  // the store's stock valued at a day, with the scope chosen
    QPushButton* BAnnulerRecalcul;  // a run of the company taken back
    QLabel* LApercu;
    QPushButton* BPrec;
    QPushButton* BSuiv;
    QPushButton* BApercu;  // the run previewed: nothing written
    QPushButton* BApp;
    QPushButton* BAnn;
    ui::BarreEtat* StatusBar2;

    PorteeRecalcul Portee = PorteeTous;
    QString LigneMagasin;
    QString LignePortee;
    QString LigneIntervalle;

protected:
    void showEvent(QShowEvent* evenement) override;
    void closeEvent(QCloseEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    bool event(QEvent* evenement) override;

private:
    // The constructor's parts, in the order it builds them.
    void construirePages();
    void construireBoutonsEtBarreEtat();
    void relierGestionnaires();

    void RIntervalleClick();
    void PageManagerGetNextPage(int CurrentPage, int& NewPage);
    void PageManagerGetPriorPage(int CurrentPage, int& NewPage);
    void PreparerResume(int page);
    void NotebookPageChanged();
    void FormShow();
    void FormActivate();
    void FormCloseQuery(bool& CanClose);
    void BAnnClick();
    void BAppClick();
    void BApercuClick();
    void BHistClick();
    void BValorisationClick();
    void BAnnulerRecalculClick();
    void CTousMagasinsClick();

    // Runs travail beside the window, then fin once it is over and its progress window gone; an error it
    // raised is shown instead (a stop the user asked for in a notice, nothing when it only cut a reading
    // short); then apres whatever the end. A run's progress window (tache empty) shows at once; other work
    // says tache after a moment.
    void travailler(const QString& titre, const QString& tache, std::function<void()> travail,
                    std::function<void()> fin, std::function<void()> apres = {});
    // A run or a preview: its choices copied from the boxes, its news followed, and once it is over the store
    // chosen kept and no button taking Enter, so that another run is a deliberate choice.
    void executer(bool apercu, std::function<void(const ChoixAssistant&)> travail, std::function<void()> fin);
    ChoixAssistant choix() const;
    // The run's news, in the status bar and in its progress window.
    void magasinCommence(int tour, const std::string& magasin);
    void passeCommence(int passe, int produits);
    void produitCommence(const std::string& code);
    void produitsRestants(int nombre);
    // The status bar after a run that stopped on request.
    void arrete();
    // The end of a real run: what it did and its report, or why it stopped.
    void montrerFin(const IssueExecution& issue);
    // A product's history: the last preview's replay when asked for, else the database as it is.
    void montrerHistorique(const std::string& produit, const std::string& magasin, bool selonApercu);

    QPushButton* boutonParDefaut() const;
    void marquerBoutonParDefaut();

    Tdatam& datam_;
    TForm1& form1_;
    const ui::Dialogues& dialogues_;
    ui::FilDeTravail& fil_;
    std::unique_ptr<TravailAssistant> travail_;
    Validation validation_;
    std::string refusValidation_;
    std::unique_ptr<ui::GestionnairePages> pageManager_;
    QPointer<TFProgression> progression_;  // of the run in hand
    bool apercu_ = false;        // the run in hand is a preview
    std::string dernierProduit_;
    bool sansBoutonParDefaut_ = false;  // after a run, until the page changes
    bool dejaMontre_ = false;
};
