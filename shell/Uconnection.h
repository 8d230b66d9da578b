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

#include "Application.h"
#include "Dialogues.h"
#include "Lot.h"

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
    QComboBox* Valid;  // when a run's work is committed: after each product, at the end, or every N products
    QSpinBox* ValidN;
    QPushButton* ValiderSociete;
    QPushButton* RzBitBtn2;

    Validation validation() const;

protected:
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    void FormCreate();
    void SERChange();
    void ValidChange();
    void ValiderSocieteClick();
    void RzBitBtn2Click();

    std::filesystem::path dossier_;
    ui::Application& application_;
};
