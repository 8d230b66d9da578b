// The recalculation wizard: the store, the scope and its range chosen over five pages, a summary, and
// Appliquer running the batch with its progress in the status bar. Created once, hidden when closed.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QString>
#include <QLabel>
#include <memory>
#include <optional>
#include <string>

#include "Avancement.h"
#include "Application.h"
#include "BarreEtat.h"
#include "BoiteRecherche.h"
#include "Dialogues.h"
#include "GestionnairePages.h"
#include "Lot.h"
#include "FenetreProgression.h"
#include "SpinEntier.h"

class TForm1;
class Tdatam;
struct IssueExecution;

class TFMajTarifs final : public QWidget {
public:
    // The lists the boxes show are those of form1, on the company connection of datam.
    TFMajTarifs(Tdatam& datam, TForm1& form1, const ui::Dialogues& dialogues, QWidget* parent = nullptr);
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
    QWidget* Intervalle;
    QWidget* Familles;
    QWidget* Produits;
    QWidget* Periode;
    QWidget* Resume;
    ui::BoiteRecherche* mag;
    QLabel* LMagasinPrix;  // shown with every store: the store box then chooses where the prices come from
    QGroupBox* RIntervalle;
    QCheckBox* CTousMagasins;  // every store in the order of the transfers, this one giving the prices
    ui::BoiteRecherche* FamDeb;
    ui::BoiteRecherche* FamFin;
    ui::BoiteRecherche* PrDeb;
    ui::BoiteRecherche* PrFin;
    ui::SpinEntier* ben;
    QPlainTextEdit* MResume;
    QPushButton* BHist;  // a product's cost history in the store
    QPushButton* BValorisation;  // the store's stock valued at a day, with the scope chosen
    QLabel* LApercu;     // why there is no preview of every store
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
    // What the batch reads from the window and shows in it: the status bar, and the progress window of the
    // run in hand.
    class Choix final : public FenetreLot {
    public:
        explicit Choix(TFMajTarifs& fenetre) : f_(fenetre) {}
        // A run starts, a preview or not; it ends, its progress window going.
        void commencer(bool apercu);
        void finir();
        // The status bar after a run that stopped on request.
        void arrete();

        PorteeRecalcul Portee() const override { return f_.Portee; }
        std::string codeMagasin() const override;
        std::string nomMagasin() const override;
        std::string familleDebut() const override;
        std::string familleFin() const override;
        std::string produitDebut() const override;
        std::string produitFin() const override;
        std::string numeroBon() const override;
        void magasinCommence(int tour, const std::string& magasin) override;
        void produitCommence(const std::string& code) override;
        void produitsRestants(int nombre) override;
        bool confirmer(const std::string& question) override;
        void informer(const std::string& message) override;
        void passeTerminee(const std::string& message) override { informer(message); }
        void passeCommence(int passe, int produits) override;
        bool arretDemande() const override {
            return ui::finParSignal() || (progression_ && progression_->arretDemande());
        }

    private:
        void suivre();

        TFMajTarifs& f_;
        bool apercu_ = false;
        std::unique_ptr<TFProgression> progression_;
        std::optional<Avancement> avancement_;
        QString magasinEnCours_;  // "M01, tour 1 : " in a whole-company run
        std::string dernierProduit_;
    };
    // A run with its progress window, the store chosen kept whatever the run did with the store list.
    template <class Travail>
    void executer(bool apercu, Travail travail);

    // The constructor's parts, in the order it builds them.
    void construirePageMagasinEtPortee();
    void construirePagesFamillesEtProduits();
    void construirePageBon();
    void construirePageResume();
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
    // The end of a real run: what it did and its report, or the error that stopped it.
    void montrerFin(const IssueExecution& issue);
    void BApercuClick();
    void BHistClick();
    void BValorisationClick();
    // A product's history: the preview's replay when given, else the database as it is.
    void montrerHistorique(const std::string& produit, const std::string& magasin,
                           const Historique* rejeuApercu = nullptr);
    void CTousMagasinsClick();

    QPushButton* boutonParDefaut() const;
    void marquerBoutonParDefaut();

    Tdatam& datam_;
    TForm1& form1_;
    const ui::Dialogues& dialogues_;
    Validation validation_;
    std::string refusValidation_;
    QButtonGroup* itemsIntervalle_;
    std::unique_ptr<ui::GestionnairePages> pageManager_;
    RecalculLot lot_;
    Choix choix_{*this};
    bool dejaMontre_ = false;
};
