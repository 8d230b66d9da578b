// Taking back a run of the open company: the runs whose undo files the reports' folder keeps, the company's
// first (another company's shown, not chosen), each with its date, company, store, scope, how many products it
// changed and whether it was taken back; the preview of the chosen run's undo, what it would put back and what
// it would leave and why; then the undo, its question in a box where Enter answers Non, its progress in the
// progress window that takes the stop, its end told in a box as a run's is. The reading, the preview and the
// undo run beside the window (TravailAnnulation).
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Dialogues.h"
#include "FenetreProgression.h"
#include "FilDeTravail.h"
#include "TravailAnnulation.h"

class TFAnnulation final : public QDialog {
public:
    // The runs of datam's open company, taken back on its connection; the work runs on fil.
    TFAnnulation(Tdatam& datam, ui::FilDeTravail& fil, const ui::Dialogues& dialogues, QWidget* parent = nullptr);
    TFAnnulation(const TFAnnulation&) = delete;
    TFAnnulation& operator=(const TFAnnulation&) = delete;

    QLabel* Entete;
    QTreeWidget* Liste;
    QPlainTextEdit* Detail;  // the preview of the run chosen, then what its undo did
    QPushButton* BApercu;
    QPushButton* BAnnuler;   // only once the preview says what it would put back
    QPushButton* Fermer;

    // The runs listed, in the list's order; none before they are read.
    const std::vector<RecalculConnu>& recalculs() const { return recalculs_; }

private:
    void disposer();

    void ListeChange();
    void BApercuClick();
    void BAnnulerClick();

    // Runs travail beside the window under a progress window that says tache; then fin, or the error it raised
    // in a box (a stop asked before anything was written said in the window).
    void travailler(const QString& titre, const QString& tache, TFProgression::Montrer montrer,
                    std::function<void()> travail, std::function<void()> fin);
    // The list read again, the run chosen kept chosen.
    void lire();
    void remplirListe();
    // The file of the run chosen; empty when none is.
    std::filesystem::path choisi() const;
    void montrerApercu(const std::filesystem::path& fichier, const IssueAnnulation& issue);
    void montrerFin(const IssueAnnulation& issue);
    // The undo's news, in its progress window.
    void groupeCommence(const std::string& groupe);
    void produitsRestants(int nombre);

    const ui::Dialogues& dialogues_;
    ui::FilDeTravail& fil_;
    std::string societe_;
    TravailAnnulation travail_;
    std::vector<RecalculConnu> recalculs_;
    std::filesystem::path apercu_;  // the file whose preview is shown; empty when none is
    int produitsApercu_ = 0;        // the products its undo goes through
    QPointer<TFProgression> progression_;  // of the undo in hand
};
