/*
 * Builds the dialog that shows and writes the connection settings file in dossier_. The
 * constructor creates the boxes, lays them out and wires the handlers, then runs FormCreate to
 * fill them from the file. OK writes three or four lines back and accepts, while Annuler or Escape
 * asks the application to end and rejects. SERChange and ValidChange enable the address and number
 * boxes to match the choices shown. refusValidation_ holds a validation line refused while
 * FormCreate read the file, and is cleared once OK writes a new one.
 */
#include "Uconnection.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "Apparence.h"
#include "PanneauDegrade.h"
#include "ModesValidation.h"
#include "Veridoru.h"

namespace {

// ValiderSocieteClick compares the boxes' current text against these: kDistant gives the first
// line "1", and kConfigue2 gives the third line "mabase1".
const QString kLocal = QStringLiteral("Local");
const QString kDistant = QStringLiteral("Distant");
const QString kConfigue1 = QStringLiteral("Configue1");
const QString kConfigue2 = QStringLiteral("Configue2");

// The entry of the ways of committing whose name is a number of products: its number is in ValidN.
bool estLeNombre(const ModeValidation& mode) { return !mode.validation; }

// A string_view need not end in a null, so the size is passed with the data.
QString texte(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

TFConnection::TFConnection(std::filesystem::path dossier, const ui::Dialogues& dialogues,
                           ui::Application& application, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dossier_(std::move(dossier)),
      application_(application) {
    setObjectName(QStringLiteral("FConnection"));
    setWindowTitle(QStringLiteral("Connection à la Base"));
    setFixedSize(640, 248);

    auto* panneau = new ui::PanneauDegrade(QColor(128, 128, 128), QColor(233, 233, 233), this);
    auto* cadre = new QVBoxLayout(this);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->addWidget(panneau);

    auto* invite = new QLabel(QStringLiteral("Veuillez Confirmer ou Modifier l'adresse IP deu serveur"), panneau);
    invite->setAlignment(Qt::AlignCenter);
    invite->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); font-weight: bold; font-size: 17px;"));

    creerChamps(panneau);
    disposer(panneau, invite);
    relierGestionnaires(dialogues);

    // The dialog is centred on its screen's free area; this runs after setFixedSize, so rect() is
    // already 640 by 248.
    move(screen()->availableGeometry().center() - rect().center());
    // FormCreate runs last, because it sets boxes and handlers that must all exist first.
    dialogues.executer([this] { FormCreate(); });
}

// The boxes and buttons, FormCreate filling them from the settings file.
void TFConnection::creerChamps(QWidget* panneau) {
    SER = new QComboBox(panneau);
    SER->addItems({kLocal, kDistant});
    LIP = new QLabel(QStringLiteral("Adresse IP Du Serveur :"), panneau);
    EIP = new QLineEdit(panneau);
    LExemple = new QLabel(QStringLiteral("Par Exemple      192.168.1.1"), panneau);
    Conf = new QComboBox(panneau);
    Conf->addItems({kConfigue1, kConfigue2});
    Valid = new QComboBox(panneau);
    // Each way of committing, and in the tip what it means.
    QString sens = QStringLiteral("Quand le recalcul enregistre son travail ; un produit est toujours écrit entier.");
    // The Valid entries follow modesValidation() in order, so a box index is a position in that
    // list; modeChoisi and FormCreate rely on this.
    for (const ModeValidation& mode : modesValidation()) {
        Valid->addItem(texte(mode.choix));
        sens += QStringLiteral("\n%1 : %2").arg(texte(mode.choix), texte(mode.sens).replace('\n', ' '));
    }
    Valid->setToolTip(sens);
    ValidN = new QSpinBox(panneau);
    // QSpinBox clamps setValue to this range, so a number read from the file above 9999 is shown
    // as 9999.
    ValidN->setRange(1, 9999);
    ValidN->setValue(50);
    // The number box stays disabled until ValidChange finds the number mode chosen, and the
    // address widgets stay disabled until SERChange sees Distant.
    ValidN->setEnabled(false);
    LIP->setEnabled(false);
    EIP->setEnabled(false);
    LExemple->setEnabled(false);

    ValiderSociete = ui::boutonRouge(QStringLiteral("OK"), panneau);
    ValiderSociete->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ValiderSociete->setDefault(true);
    RzBitBtn2 = ui::boutonRouge(QStringLiteral("&Annuler"), panneau);
    RzBitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    for (QPushButton* b : {ValiderSociete, RzBitBtn2}) b->setFixedSize(110, 32);
}

// Their places on the panel under the invitation, and the order the tab key visits them in.
void TFConnection::disposer(QWidget* panneau, QLabel* invite) {
    auto* grille = new QGridLayout;
    grille->setHorizontalSpacing(12);
    grille->setVerticalSpacing(10);
    grille->addWidget(new QLabel(QStringLiteral("Serveur :"), panneau), 0, 0, Qt::AlignRight);
    grille->addWidget(SER, 0, 1);
    grille->addWidget(LIP, 1, 0, Qt::AlignRight);
    grille->addWidget(EIP, 1, 1);
    grille->addWidget(LExemple, 1, 2);
    grille->addWidget(new QLabel(QStringLiteral("Config :"), panneau), 2, 0, Qt::AlignRight);
    grille->addWidget(Conf, 2, 1);
    auto* libelleValid = new QLabel(QStringLiteral("&Validation :"), panneau);
    libelleValid->setBuddy(Valid);
    grille->addWidget(libelleValid, 3, 0, Qt::AlignRight);
    grille->addWidget(Valid, 3, 1);
    auto* libelleN = new QLabel(QStringLiteral("&N :"), panneau);
    libelleN->setBuddy(ValidN);
    auto* ligneN = new QHBoxLayout;
    ligneN->addWidget(libelleN);
    ligneN->addWidget(ValidN);
    ligneN->addStretch();
    grille->addLayout(ligneN, 3, 2);
    grille->setColumnMinimumWidth(1, 170);
    grille->setColumnStretch(2, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(ValiderSociete);
    boutons->addWidget(RzBitBtn2);

    auto* contenu = new QVBoxLayout(panneau);
    contenu->setContentsMargins(24, 14, 24, 14);
    contenu->addWidget(invite);
    contenu->addSpacing(6);
    contenu->addLayout(grille);
    contenu->addStretch();
    contenu->addLayout(boutons);

    // The dialog's own order (Serveur, address, Annuler, OK, Config), then the validation and its number.
    setTabOrder(SER, EIP);
    // Annuler comes before OK in the tab order, although OK is placed first on screen.
    setTabOrder(EIP, RzBitBtn2);
    setTabOrder(RzBitBtn2, ValiderSociete);
    setTabOrder(ValiderSociete, Conf);
    setTabOrder(Conf, Valid);
    setTabOrder(Valid, ValidN);
    SER->setFocus();
}

void TFConnection::relierGestionnaires(const ui::Dialogues& dialogues) {
    // activated, not currentIndexChanged: only the user's choice runs the handler, not FormCreate setting
    // the boxes.
    dialogues.relier(SER, &QComboBox::activated, this, &TFConnection::SERChange);
    dialogues.relier(Conf, &QComboBox::activated, this, &TFConnection::SERChange);
    dialogues.relier(Valid, &QComboBox::activated, this, &TFConnection::ValidChange);
    dialogues.relier(ValiderSociete, &QPushButton::clicked, this, &TFConnection::ValiderSocieteClick);
    dialogues.relier(RzBitBtn2, &QPushButton::clicked, this, &TFConnection::RzBitBtn2Click);
}

void TFConnection::keyPressEvent(QKeyEvent* evenement) {
    // Escape does what Annuler does; left to the dialog it would go on without the settings.
    if (evenement->key() == Qt::Key_Escape && evenement->modifiers() == Qt::NoModifier) {
        RzBitBtn2->click();
        return;
    }
    QDialog::keyPressEvent(evenement);
}

void TFConnection::FormCreate() {
    // With no file, the function returns and leaves the boxes as creerChamps set them.
    const std::optional<std::vector<std::string>> lignes = lireVeridoru(dossier_);
    if (!lignes) return;
    // A missing line reads as an empty string. For example, a one-line file leaves Conf on
    // Configue1.
    const auto ligne = [&](std::size_t i) {
        return i < lignes->size() ? QString::fromStdString((*lignes)[i]) : QString();
    };
    // Any first line other than "0" selects Distant, including an empty one.
    SER->setCurrentIndex(ligne(0) == QLatin1String("0") ? 0 : 1);
    // SERChange is called by hand because setCurrentIndex does not emit activated. It runs before
    // setText, so the clear it does for Local cannot wipe the address set next.
    SERChange();
    EIP->setText(QString::fromStdString(adresseServeurConfiguree(lignes)));
    Conf->setCurrentIndex(ligne(2) == QLatin1String("mabase1") ? 1 : 0);
    // The batch's own reading of the file: a validation it refuses leaves the default shown, and is told at
    // start-up.
    Validation validation = *modeParDefaut().validation;
    // Only ErreurReglages is caught here; any other exception from lireReglages leaves FormCreate.
    try {
        validation = lireReglages(dossier_).validation;
    } catch (const ErreurReglages& refus) {
        refusValidation_ = refus.what();
    }
    const ModeValidation& mode = modeDe(validation);
    // The index is computed by pointer difference, which works only because modeDe returns a
    // reference into modesValidation()'s own contiguous storage.
    Valid->setCurrentIndex(static_cast<int>(&mode - modesValidation().data()));
    // Only the number mode carries a count; any other mode keeps the box at 50.
    if (estLeNombre(mode)) ValidN->setValue(validation.produits);
    ValidChange();
}

const ModeValidation& TFConnection::modeChoisi() const {
    return modesValidation()[static_cast<std::size_t>(Valid->currentIndex())];
}

void TFConnection::ValidChange() { ValidN->setEnabled(estLeNombre(modeChoisi())); }

// The fourth line of the settings file for the choice shown.
std::string TFConnection::ligneValidation() const {
    // In number mode the line is the count, for example "50"; in any other mode it is the mode's
    // name.
    return estLeNombre(modeChoisi()) ? std::to_string(ValidN->value()) : std::string(modeChoisi().nom);
}

Validation TFConnection::validation() const { return lireValidation(ligneValidation()); }

void TFConnection::SERChange() {
    const bool distant = SER->currentIndex() != 0;
    LIP->setEnabled(distant);
    EIP->setEnabled(distant);
    LExemple->setEnabled(distant);
    // Switching to Local empties the address, so the box then means no server.
    if (!distant) EIP->clear();
}

void TFConnection::ValiderSocieteClick() {
    // An empty address is written as "0", and the Configue choice decides between mabase and
    // mabase1.
    std::vector<std::string> lignes = {SER->currentText() == kDistant ? "1" : "0",
                                       EIP->text().isEmpty() ? "0" : EIP->text().toStdString(),
                                       Conf->currentText() == kConfigue2 ? "mabase1" : "mabase"};
    // The three lines as ever; a fourth only when the validation is not the one a missing line means.
    const std::string ligne = ligneValidation();
    // The line is omitted when it equals the default mode's name, so a file of three lines reads
    // back as the default.
    if (ligne != modeParDefaut().nom) lignes.push_back(ligne);
    ecrireVeridoru(dossier_, lignes);
    // The written line replaces the one that was refused, so demarrer and TFMajTarifs no longer
    // see a refusal.
    refusValidation_.clear();
    accept();
}

void TFConnection::RzBitBtn2Click() {
    // Cancelling asks for the program to end before rejecting, rather than going on without
    // settings.
    application_.demanderFin();
    reject();
}
