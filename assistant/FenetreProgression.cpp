#include "FenetreProgression.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Often enough to read as moving, seldom enough to cost nothing next to the run.
constexpr qint64 kIntervalleAffichage = 100;

QString texte(const std::string& s) { return QString::fromStdString(s); }

QString nomPasse(int passe) {
    return passe == 2 ? QStringLiteral("Passe 2 : les produits finis de leurs composants")
                      : QStringLiteral("Passe 1 : les produits choisis");
}

}  // namespace

TFProgression::TFProgression(const QString& titre, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FProgression"));
    setWindowTitle(titre);
    setWindowModality(Qt::ApplicationModal);

    Magasin = new QLabel(this);
    Magasin->hide();
    Passe = new QLabel(this);
    Produit = new QLabel(this);
    Barre = new QProgressBar(this);
    Barre->setFormat(QStringLiteral("%p %"));
    Temps = new QLabel(this);
    Arreter = new QPushButton(QStringLiteral("&Arrêter"), this);
    Arreter->setObjectName(QStringLiteral("Arreter"));
    Arreter->setToolTip(QStringLiteral("Arrête le recalcul après le produit en cours : les produits déjà "
                                       "recalculés restent enregistrés, chacun entier."));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(Arreter);
    auto* cadre = new QVBoxLayout(this);
    cadre->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget* ligne : {static_cast<QWidget*>(Magasin), static_cast<QWidget*>(Passe),
                           static_cast<QWidget*>(Produit), static_cast<QWidget*>(Barre), static_cast<QWidget*>(Temps)})
        cadre->addWidget(ligne);
    cadre->addLayout(boutons);
    Barre->setMinimumWidth(420);

    connect(Arreter, &QPushButton::clicked, this, &TFProgression::ArreterClick);
}

void TFProgression::suivre(const Avancement& avancement) {
    const bool premiere = !isVisible();
    if (premiere) {
        show();
        raise();
        activateWindow();
    }
    const bool finDePasse = avancement.faits() == avancement.total();
    if (premiere || finDePasse || depuisAffichage_.elapsed() >= kIntervalleAffichage) {
        afficher(avancement);
        depuisAffichage_.start();
    }
    // The screen repainted, and a click on Arrêter taken; every other window's input waits (SaisieBloquee).
    QApplication::processEvents();
}

void TFProgression::afficher(const Avancement& a) {
    const auto maintenant = Avancement::Horloge::now();
    Magasin->setVisible(a.tour() > 0);
    Magasin->setText(QStringLiteral("Magasin %1, tour %2").arg(texte(a.magasin())).arg(a.tour()));
    Passe->setText(nomPasse(a.passe()));
    Produit->setText(a.produit().empty() ? QString()
                                         : QStringLiteral("Produit %1 : %2 sur %3")
                                               .arg(texte(a.produit()))
                                               .arg(QLocale().toString(a.faits() + 1))
                                               .arg(QLocale().toString(a.total())));
    Barre->setMaximum(std::max(a.total(), 1));
    Barre->setValue(a.faits());
    const auto reste = a.reste(maintenant);
    Temps->setText(QStringLiteral("Écoulé : %1 ; reste %2")
                       .arg(texte(dureeFrancaise(a.ecoule(maintenant))))
                       .arg(reste ? QStringLiteral("environ ") + texte(dureeFrancaise(*reste))
                                  : QStringLiteral("à estimer")));
}

void TFProgression::ArreterClick() {
    arretDemande_ = true;
    Arreter->setEnabled(false);
    Arreter->setText(QStringLiteral("Arrêt demandé…"));
}

void TFProgression::reject() {
    if (!arretDemande_) ArreterClick();
}

void TFProgression::closeEvent(QCloseEvent* evenement) {
    evenement->ignore();
    reject();
}
