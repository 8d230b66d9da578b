// The connection settings dialog: whether the databases are on this machine or on a server, and that
// server's address, filled from the settings file at creation and written to it on OK. Its address box is,
// for the whole run, the configured server address (empty: none).
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <string>

#include "Application.h"
#include "Dialogues.h"
#include "ModesValidation.h"

class TFConnection final : public QDialog {
public:
    // dossier: the settings file's folder (dossierVeridoru).
    TFConnection(std::filesystem::path dossier, const ui::Dialogues& dialogues, ui::Application& application,
                 QWidget* parent = nullptr);
    TFConnection(const TFConnection&) = delete;
    TFConnection& operator=(const TFConnection&) = delete;

    QComboBox* SER;
    QLabel* LIP;
    QLineEdit* EIP;
    QLabel* LExemple;
    QComboBox* Conf;
    QComboBox* Valid;  // when a run's work is committed: the ways of ModesValidation.h, in their order
    QSpinBox* ValidN;
    QPushButton* ValiderSociete;
    QPushButton* RzBitBtn2;

    Validation validation() const;
    // Why the settings file's validation line was refused; empty when it was read, or a file was written since.
    const std::string& refusValidation() const { return refusValidation_; }

protected:
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    // The constructor's parts, in the order it builds them.
    void creerChamps(QWidget* panneau);
    void disposer(QWidget* panneau, QLabel* invite);
    void relierGestionnaires(const ui::Dialogues& dialogues);

    void FormCreate();
    void SERChange();
    void ValidChange();
    const ModeValidation& modeChoisi() const;
    std::string ligneValidation() const;
    void ValiderSocieteClick();
    void RzBitBtn2Click();

    std::filesystem::path dossier_;
    ui::Application& application_;
    std::string refusValidation_;
};
