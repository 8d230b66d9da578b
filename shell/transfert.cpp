#include "transfert.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "Apparence.h"
#include "FenetreProgression.h"
#include "Ouverture.h"
#include "USTOCK.h"
#include "base.h"
#include "uacces.h"

namespace {

const QSize kTailleImage(257, 281);
// The icon and the buttons of a title bar, with their margins.
constexpr int kBoutonsDeTitre = 120;
// ms between two shuttings of a given-up opening's links, until it ends.
constexpr int kRelanceAbandon = 50;

// Where a connection goes: this machine's engine, or the server at the configured address.
QString ou(const std::string& adresse) {
    return adresse.empty() ? QStringLiteral("sur ce poste")
                           : QStringLiteral("sur le serveur ") + QString::fromStdString(adresse);
}

}  // namespace

TFtransfert::TFtransfert(const QLineEdit& EIP, ui::Application& application, const ui::Dialogues& dialogues,
                         ui::FilDeTravail& fil, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      EIP_(EIP),
      application_(application),
      dialogues_(dialogues),
      fil_(fil) {
    setObjectName(QStringLiteral("Ftransfert"));
    setWindowTitle(QStringLiteral("Modifier pmup produit stock"));

    Label1 = new QLabel(QStringLiteral("Choix de la société :"), this);
    QFont gras = Label1->font();
    gras.setBold(true);
    Label1->setFont(gras);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/shell/etagere.png")));
    Image1->setScaledContents(true);
    Image1->setFixedSize(kTailleImage);

    bouton = ui::boutonRouge(QStringLiteral("Activer"), Image1);
    bouton->setObjectName(QStringLiteral("bouton"));
    bouton->setFixedSize(201, 34);
    auto* surImage = new QVBoxLayout(Image1);
    surImage->setContentsMargins(0, 0, 0, 24);
    surImage->addStretch();
    surImage->addWidget(bouton, 0, Qt::AlignHCenter);

    auto* cadre = new QVBoxLayout(this);
    cadre->setSizeConstraint(QLayout::SetFixedSize);
    cadre->setContentsMargins(8, 8, 8, 8);
    cadre->setSpacing(6);
    cadre->addWidget(Label1);
    cadre->addWidget(Image1, 0, Qt::AlignHCenter);
    // Wide enough for its whole title beside the buttons a window manager puts in the title bar.
    QFont titre = font();
    titre.setBold(true);
    Label1->setMinimumWidth(QFontMetrics(titre).horizontalAdvance(windowTitle()) + kBoutonsDeTitre);

    dialogues.relier(bouton, &QPushButton::clicked, this, &TFtransfert::boutonClick);
    move(281, 69);
}

void TFtransfert::lier(Tdatam& datam, TFacces& Facces, TForm1& Form1, QWidget& FMajTarifs) {
    liens_.emplace(Liens{datam, Facces, Form1, FMajTarifs});
    choixSociete = new ui::BoiteRecherche(datam.socsource, "SOCIETE", {"RAISONSOCIALE"}, dialogues_, this);
    choixSociete->setObjectName(QStringLiteral("choixSociete"));
    choixSociete->setFixedWidth(185);
    // A list closed since start-up is opened beside the window first; the list drops down once it is open.
    choixSociete->setAvantOuverture([this] {
        if (liens_->datam.socsource.active()) return true;
        apresListe([this] { choixSociete->showPopup(); });
        return false;
    });
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, choixSociete, 0, Qt::AlignLeft);
    // Shown now, not when the layout gets to it, so that the keyboard can start in it; then Activer, as they
    // stand.
    choixSociete->show();
    setTabOrder(choixSociete, bouton);
    choixSociete->setFocus();
}

void TFtransfert::closeEvent(QCloseEvent* evenement) {
    // Unlinked, nothing was opened through it.
    if (liens_) dialogues_.executer([this] { FormClose(); });
    // The wizard may still be shown: the program ends with this window all the same.
    application_.demanderFin();
    QWidget::closeEvent(evenement);
}

void TFtransfert::keyPressEvent(QKeyEvent* evenement) {
    // Enter, wherever the focus is, presses Activer: the window's one action.
    if (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter) {
        bouton->click();
        return;
    }
    QWidget::keyPressEvent(evenement);
}

void TFtransfert::boutonClick() {
    Requete& socsource = liens_->datam.socsource;
    // Without the list there is no company's folder to open: the list's own failure is the cause to tell.
    if (!socsource.active()) {
        apresListe([this] {
            choixSociete->recharger();
            boutonClick();
        });
        return;
    }
    const std::string adresse = EIP_.text().toStdString();
    const QString tache = QStringLiteral("Connexion à la base de la société %1, %2 :\n%3")
                              .arg(QString::fromStdString(socsource.texte("SOCIETE")), ou(adresse),
                                   QString::fromStdString(fichierSociete(socsource.texte("CHEMIN"))));
    ouvrir(
        QStringLiteral("Activer…"), tache, QStringLiteral("&Annuler"),
        [this, adresse](AbandonOuverture& abandon) {
            ouvrirSociete(liens_->datam.socsource, adresse, liens_->Form1, &abandon);
        },
        [this](std::exception_ptr erreur) {
            dialogues_.executer([&] {
                if (erreur) std::rethrow_exception(erreur);
                demanderCode();
            });
        });
}

void TFtransfert::ouvrirListe(Tdatam& datam, const QString& bouton, std::function<void(std::exception_ptr)> fin,
                              std::function<void()> siAbandon) {
    const std::string adresse = EIP_.text().toStdString();
    ouvrir(
        QStringLiteral("Liste des sociétés…"),
        QStringLiteral("Connexion à la liste des sociétés, %1 :\nmabase").arg(ou(adresse)), bouton,
        [&datam, adresse](AbandonOuverture& abandon) { ouvrirListeSocietes(datam, adresse, &abandon); },
        std::move(fin), std::move(siAbandon));
}

void TFtransfert::apresListe(std::function<void()> ensuite) {
    ouvrirListe(liens_->datam, QStringLiteral("&Annuler"), [this, ensuite](std::exception_ptr erreur) {
        dialogues_.executer([&] {
            if (erreur) std::rethrow_exception(erreur);
            ensuite();
        });
    });
}

void TFtransfert::ouvrir(const QString& titre, const QString& tache, const QString& bouton,
                         std::function<void(AbandonOuverture&)> travail, std::function<void(std::exception_ptr)> fin,
                         std::function<void()> siAbandon) {
    auto abandon = std::make_shared<AbandonOuverture>();
    auto attente = std::make_shared<QPointer<TFProgression>>();
    *attente = TFProgression::travailler(
        fil_, *this, titre, tache, TFProgression::Montrer::Aussitot,
        [abandon, travail = std::move(travail)] { travail(*abandon); },
        [abandon, fin = std::move(fin), siAbandon = std::move(siAbandon)](std::exception_ptr erreur) {
            // Given up: the user knows why it stopped.
            if (!abandon->abandonnee())
                fin(erreur);
            else if (siAbandon)
                siAbandon();
        },
        [abandon, attente] {
            abandon->abandonner();
            // Again until the window goes with the opening: a link the attachment was about to make is shut too.
            auto* encore = new QTimer(attente->data());
            QObject::connect(encore, &QTimer::timeout, [abandon] { abandon->abandonner(); });
            encore->start(kRelanceAbandon);
        });
    (*attente)->decrire(tache, bouton);
}

void TFtransfert::demanderCode() {
    QWidget& FMajTarifs = liens_->FMajTarifs;
    if (liens_->Facces.exec() != QDialog::Accepted) {
        ui::curseurParDefaut();
        // A wizard left open by an earlier Activer would now work on this company, whose code was not given.
        if (FMajTarifs.isVisible()) FMajTarifs.close();
        return;
    }
    FMajTarifs.setWindowTitle(QStringLiteral(" Sociétie en Cours  ") +
                              QString::fromStdString(liens_->datam.socsource.texte("SOCIETE")));
    FMajTarifs.show();
    FMajTarifs.raise();
    FMajTarifs.activateWindow();
}

void TFtransfert::FormClose() {
    TForm1& Form1 = liens_->Form1;
    for (Requete* liste : {&Form1.Modele, &Form1.produit, &Form1.rejeu.PROD, &Form1.famille, &liens_->datam.socsource})
        liste->close();
    liens_->datam.societe.disconnect();
    liens_->datam.dbsource.disconnect();
}
