#include "FenetreProgression.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Often enough to read as moving, seldom enough to cost nothing next to the run.
constexpr int kIntervalleAffichage = 100;
// The time spent, shown again while the run works without news (a statement that waits for the server).
constexpr int kIntervalleHorloge = 1000;
// Work that is no run shows its window only when it lasts: most is over before the eye would see it.
constexpr int kDelaiAttente = 400;

QString texte(const std::string& s) { return QString::fromStdString(s); }

QString nomPasse(int passe) {
    return passe == 2 ? QStringLiteral("Passe 2 : les produits finis de leurs composants")
                      : QStringLiteral("Passe 1 : les produits choisis");
}

}  // namespace

TFProgression::TFProgression(const QString& titre, std::function<void()> arreter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      arreter_(std::move(arreter)) {
    setObjectName(QStringLiteral("FProgression"));
    setWindowTitle(titre);
    setWindowModality(Qt::ApplicationModal);

    Magasin = new QLabel(this);
    Magasin->hide();
    Passe = new QLabel(QStringLiteral("Préparation…"), this);
    Produit = new QLabel(this);
    Barre = new QProgressBar(this);
    Barre->setFormat(QStringLiteral("%p %"));
    Barre->setMaximum(0);  // busy until the first pass says how many products it has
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
    connect(&affichage_, &QTimer::timeout, this, &TFProgression::afficher);
    show();
    raise();
    activateWindow();
}

QPointer<TFProgression> TFProgression::travailler(ui::FilDeTravail& fil, QWidget& parent, const QString& titre,
                                                  const QString& tache, Montrer montrer,
                                                  std::function<void()> travail,
                                                  std::function<void(std::exception_ptr)> fin,
                                                  std::function<void()> arreter) {
    if (!arreter) arreter = [&fil] { fil.arreter(); };
    auto fenetre = std::make_shared<QPointer<TFProgression>>();
    auto fini = std::make_shared<bool>(false);
    const auto ouvrir = [=, &parent] {
        if (*fini) return;
        *fenetre = new TFProgression(titre, arreter, &parent);
        if (!tache.isEmpty()) (*fenetre)->decrire(tache, QStringLiteral("&Annuler"));
    };
    // Started first: the windows on screen now take no input, the progress window shown after it does.
    fil.lancer(std::move(travail), [fenetre, fini, fin = std::move(fin), dessous = QPointer<QWidget>(&parent)](
                                       std::exception_ptr erreur) {
        *fini = true;
        // Gone, it gives the keyboard back to the window it stood over.
        if (*fenetre) {
            delete fenetre->data();
            if (dessous && dessous->isVisible()) dessous->activateWindow();
        }
        fin(erreur);
    });
    if (montrer == Montrer::Aussitot)
        ouvrir();
    else
        QTimer::singleShot(kDelaiAttente, &parent, ouvrir);
    return *fenetre;
}

void TFProgression::decrire(const QString& tache, const QString& bouton) {
    Passe->setText(tache);
    Arreter->setText(bouton);
    Arreter->setToolTip(QString());
}

void TFProgression::magasinCommence(int tour, const std::string& magasin) {
    avancement_.magasinCommence(tour, magasin);
    suivre();
}

void TFProgression::passeCommence(int passe, int produits) {
    avancement_.passeCommence(passe, produits, Avancement::Horloge::now());
    suivre();
}

void TFProgression::produitCommence(const std::string& code) {
    avancement_.produitCommence(code);
    suivre();
}

void TFProgression::produitsRestants(int nombre) {
    avancement_.produitsRestants(nombre);
    // A pass's end is shown as it is, before the box that may follow.
    if (avancement_.faits() == avancement_.total())
        afficher();
    else
        suivre();
}

void TFProgression::attendreReponse(bool enAttente) {
    if (enAttente)
        avancement_.attenteCommence(Avancement::Horloge::now());
    else
        avancement_.attenteFinie(Avancement::Horloge::now());
}

void TFProgression::suivre() {
    if (!depuisAffichage_.isValid() || depuisAffichage_.elapsed() >= kIntervalleAffichage)
        afficher();
    else
        affichage_.start(kIntervalleAffichage - static_cast<int>(depuisAffichage_.elapsed()));
}

void TFProgression::afficher() {
    depuisAffichage_.start();
    // While a box of the run waits for the user, the run does not work: its time is not shown going on.
    affichage_.start(kIntervalleHorloge);
    if (avancement_.passe() == 0 || QApplication::activeModalWidget() != this) return;
    const Avancement& a = avancement_;
    const auto maintenant = Avancement::Horloge::now();
    Magasin->setVisible(a.tour() > 0);
    Magasin->setText(QStringLiteral("Magasin %1, tour %2").arg(texte(a.magasin())).arg(a.tour()));
    Passe->setText(nomPasse(a.passe()));
    // The product in hand is the next one done; once the pass is over, the last one.
    Produit->setText(a.produit().empty() ? QString()
                                         : QStringLiteral("Produit %1 : %2 sur %3")
                                               .arg(texte(a.produit()))
                                               .arg(QLocale().toString(std::min(a.faits() + 1, a.total())))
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
    if (arretDemande_) return;
    arretDemande_ = true;
    Arreter->setEnabled(false);
    Arreter->setText(QStringLiteral("Arrêt demandé…"));
    arreter_();
}

void TFProgression::reject() { ArreterClick(); }

void TFProgression::closeEvent(QCloseEvent* evenement) {
    evenement->ignore();
    reject();
}
