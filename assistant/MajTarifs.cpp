#include "MajTarifs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <stdexcept>

#include "Execution.h"
#include "Anomalies.h"
#include "FenetreApercu.h"
#include "FenetreHistorique.h"
#include "FenetreValorisation.h"
#include "Historique.h"
#include "Placement.h"
#include "SaisieBloquee.h"
#include "USTOCK.h"
#include "base.h"

namespace {

enum Page { PageIntervalle = 0, PageFamilles = 1, PageProduits = 2, PagePeriode = 3, PageResume = 4 };

const QString kGroupePlacement = QStringLiteral("TFMajTarifs");
// What the product list holds once the wizard is closed, until the company window opens it again.
constexpr const char* kSqlProduitsGeres = "Select * from produit where gere='OUI' ";
const QColor kMarron(128, 0, 0);

template <class Controle>
Controle* nomme(Controle* controle, const char* nom) {
    controle->setObjectName(QString::fromLatin1(nom));
    return controle;
}

void peindreEnMarron(QWidget* controle, QPalette::ColorRole role) {
    QPalette palette = controle->palette();
    palette.setColor(role, kMarron);
    controle->setPalette(palette);
}

// A page's heading, bold and maroon, over the page's own layout.
QVBoxLayout* nouvellePage(QWidget* page, const QString& titre) {
    auto* entete = new QLabel(titre, page);
    QFont gras = entete->font();
    gras.setBold(true);
    entete->setFont(gras);
    entete->setWordWrap(true);
    peindreEnMarron(entete, QPalette::WindowText);
    auto* disposition = new QVBoxLayout(page);
    disposition->setContentsMargins(10, 14, 10, 10);
    disposition->setSpacing(14);
    disposition->addWidget(entete);
    return disposition;
}

// Two boxes under their labels, for a range's first and last rows.
void ajouterIntervalle(QVBoxLayout* page, const QString& debut, QWidget* boiteDebut, const QString& fin,
                       QWidget* boiteFin) {
    auto* grille = new QFormLayout;
    grille->setLabelAlignment(Qt::AlignRight);
    grille->setHorizontalSpacing(10);
    grille->setVerticalSpacing(12);
    for (QWidget* boite : {boiteDebut, boiteFin}) boite->setFixedWidth(260);
    grille->addRow(debut, boiteDebut);
    grille->addRow(fin, boiteFin);
    page->addLayout(grille);
    page->addStretch();
}

QPushButton* bouton(const QString& legende, const char* nom, QWidget* parent) {
    auto* b = nomme(new QPushButton(legende, parent), nom);
    b->setFixedSize(80, 24);
    return b;
}

}  // namespace

TFMajTarifs::TFMajTarifs(Tdatam& datam, TForm1& form1, const ui::Dialogues& dialogues, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      datam_(datam),
      form1_(form1),
      dialogues_(dialogues),
      lot_(datam, form1) {
    setObjectName(QStringLiteral("FMajTarifs"));
    setFixedSize(465, 372);
    // Small type, so that every heading line holds on the page's width.
    QFont police = font();
    police.setPointSize(8);
    setFont(police);
    // Closing only hides it: the program ends with the company window.
    setAttribute(Qt::WA_QuitOnClose, false);

    Notebook = nomme(new QStackedWidget(this), "Notebook");
    Notebook->setFixedSize(465, 289);
    Intervalle = nomme(new QWidget, "Intervalle");
    Familles = nomme(new QWidget, "Familles");
    Produits = nomme(new QWidget, "Produits");
    Periode = nomme(new QWidget, "Periode");
    Resume = nomme(new QWidget, "Resume");
    for (QWidget* page : {Intervalle, Familles, Produits, Periode, Resume}) Notebook->addWidget(page);

    construirePageMagasinEtPortee();
    construirePagesFamillesEtProduits();
    construirePageBon();
    construirePageResume();
    construireBoutonsEtBarreEtat();
    relierGestionnaires();
    marquerBoutonParDefaut();
    // The page manager's first look at the buttons is no visit of the first page.
    LigneMagasin.clear();
    LignePortee.clear();
}

// The first page: the store, the scope and the whole company.
void TFMajTarifs::construirePageMagasinEtPortee() {
    QVBoxLayout* page = nouvellePage(
        Intervalle, QStringLiteral("Choisissez l'Intervalle de Produits à Inclure dans la Mise à Jour de\n"
                                   " la quantité et du PMUP :"));
    mag = nomme(new ui::BoiteRecherche(form1_.Modele, "CODEMAGASIN", {"MAGASIN"}, dialogues_, Intervalle), "mag");
    mag->setFixedWidth(260);
    LMagasinPrix = nomme(new QLabel(QStringLiteral("Magasin d'où viennent les prix des produits"), Intervalle),
                         "LMagasinPrix");
    LMagasinPrix->setWordWrap(true);
    // Its place kept while hidden: checking the box moves nothing.
    QSizePolicy place = LMagasinPrix->sizePolicy();
    place.setRetainSizeWhenHidden(true);
    LMagasinPrix->setSizePolicy(place);
    LMagasinPrix->hide();
    auto* ligneMagasin = new QHBoxLayout;
    ligneMagasin->addWidget(mag);
    ligneMagasin->addWidget(LMagasinPrix, 1);
    page->addLayout(ligneMagasin);
    RIntervalle = nomme(new QGroupBox(QStringLiteral("&Intervalle de Produits : "), Intervalle), "RIntervalle");
    itemsIntervalle_ = new QButtonGroup(RIntervalle);
    auto* items = new QVBoxLayout(RIntervalle);
    for (const QString& item : {QStringLiteral("TOUS"), QStringLiteral("Quelques Familles"),
                                QStringLiteral("Quelques Produits"), QStringLiteral("Les produits d'un Bon d'entrée")}) {
        auto* radio = new QRadioButton(item, RIntervalle);
        itemsIntervalle_->addButton(radio, itemsIntervalle_->buttons().size());
        items->addWidget(radio);
    }
    itemsIntervalle_->button(PorteeTous)->setChecked(true);
    page->addWidget(RIntervalle);
    CTousMagasins = nomme(new QCheckBox(QStringLiteral("Tous les &magasins (ordre des transferts)"), Intervalle),
                          "CTousMagasins");
    page->addWidget(CTousMagasins);
    page->addStretch();
}

// The ranges of families and of products.
void TFMajTarifs::construirePagesFamillesEtProduits() {
    QVBoxLayout* page = nouvellePage(Familles, QStringLiteral("Veuillez choisir l'intervalle des Familles à Inclure pour la mise "
                                                 "à Jour :"));
    FamDeb = nomme(new ui::BoiteRecherche(form1_.famille, "C_FAMIL", {"D_FAMIL", "C_FAMIL"}, dialogues_, Familles),
                   "FamDeb");
    FamFin = nomme(new ui::BoiteRecherche(form1_.famille, "C_FAMIL", {"D_FAMIL", "C_FAMIL"}, dialogues_, Familles),
                   "FamFin");
    ajouterIntervalle(page, QStringLiteral("De la Famille :"), FamDeb, QStringLiteral("A la Famille :"), FamFin);

    page = nouvellePage(Produits, QStringLiteral("Veuillez choisir l'intervalle des Produits à Inclure pour la mise "
                                                 "à Jour :"));
    PrDeb = nomme(new ui::BoiteRecherche(form1_.produit, "C_PRODUIT", {"C_PRODUIT", "D1_PROD"}, dialogues_, Produits),
                  "PrDeb");
    PrFin = nomme(new ui::BoiteRecherche(form1_.produit, "C_PRODUIT", {"C_PRODUIT", "D1_PROD"}, dialogues_, Produits),
                  "PrFin");
    ajouterIntervalle(page, QStringLiteral("Du Produit :"), PrDeb, QStringLiteral("Au Produit :"), PrFin);
}

// The receipt whose products are recalculated.
void TFMajTarifs::construirePageBon() {
    QVBoxLayout* page = nouvellePage(Periode, QStringLiteral("Veuillez définir le N° du Bon d'entré \n"
                                                "Tout les produits qui sont dans ce bon seront touchés par le "
                                                "recalcul :"));
    ben = nomme(new ui::SpinEntier(Periode), "ben");
    ben->setFixedWidth(120);
    auto* libelleBon = new QLabel(QStringLiteral("&N° Bon d'entré:"), Periode);
    libelleBon->setBuddy(ben);
    auto* ligneBon = new QHBoxLayout;
    ligneBon->addWidget(libelleBon);
    ligneBon->addWidget(ben);
    ligneBon->addStretch();
    page->addLayout(ligneBon);
    page->addStretch();
}

// The summary, and the history button.
void TFMajTarifs::construirePageResume() {
    QVBoxLayout* page = nouvellePage(Resume, QStringLiteral("Résumé de l'Opération de Mise à Jour des tarifs :"));
    MResume = nomme(new QPlainTextEdit(QStringLiteral("MResume"), Resume), "MResume");
    MResume->setReadOnly(true);
    MResume->setTabChangesFocus(true);
    peindreEnMarron(MResume, QPalette::Text);
    page->addWidget(MResume);
    BHist = nomme(new QPushButton(QStringLiteral("&Historique…"), Resume), "BHist");
    LApercu = nomme(new QLabel(QStringLiteral("Aperçu : un magasin à la fois (décochez « Tous les magasins »)."),
                               Resume),
                    "LApercu");
    LApercu->hide();
    BValorisation = nomme(new QPushButton(QStringLiteral("&Valorisation…"), Resume), "BValorisation");
    auto* ligneHistorique = new QHBoxLayout;
    ligneHistorique->addWidget(LApercu, 1);
    ligneHistorique->addStretch();
    ligneHistorique->addWidget(BValorisation);
    ligneHistorique->addWidget(BHist, 0, Qt::AlignRight);
    page->addLayout(ligneHistorique);
}

// The wizard's buttons and status bar under the pages.
void TFMajTarifs::construireBoutonsEtBarreEtat() {
    BPrec = bouton(QStringLiteral("< &Précedent"), "BPrec", this);
    BSuiv = bouton(QStringLiteral("&Suivant >"), "BSuiv", this);
    BApercu = bouton(QStringLiteral("Ape&rçu"), "BApercu", this);
    BApercu->setEnabled(false);
    BApp = bouton(QStringLiteral("Appliquer"), "BApp", this);
    BApp->setEnabled(false);
    BAnn = bouton(QStringLiteral("&Annuler"), "BAnn", this);
    auto* boutons = new QHBoxLayout;
    boutons->setContentsMargins(10, 0, 10, 0);
    boutons->setSpacing(6);
    boutons->addWidget(BPrec);
    boutons->addWidget(BSuiv);
    boutons->addStretch();
    boutons->addWidget(BApercu);
    boutons->addWidget(BApp);
    boutons->addWidget(BAnn);

    StatusBar2 = nomme(new ui::BarreEtat({{QStringLiteral("Message"), 300}, {QStringLiteral("Compteur"), 50}}, this),
                       "StatusBar2");

    auto* fenetre = new QVBoxLayout(this);
    fenetre->setContentsMargins(0, 0, 0, 0);
    fenetre->setSpacing(0);
    fenetre->addWidget(Notebook);
    fenetre->addStretch();
    fenetre->addLayout(boutons);
    fenetre->addStretch();
    fenetre->addWidget(StatusBar2);
}

// The handlers, and the page manager that moves between the pages.
void TFMajTarifs::relierGestionnaires() {
    dialogues_.relier(itemsIntervalle_, &QButtonGroup::idClicked, this, &TFMajTarifs::RIntervalleClick);
    dialogues_.relier(BApp, &QPushButton::clicked, this, &TFMajTarifs::BAppClick);
    dialogues_.relier(BApercu, &QPushButton::clicked, this, &TFMajTarifs::BApercuClick);
    dialogues_.relier(BHist, &QPushButton::clicked, this, &TFMajTarifs::BHistClick);
    dialogues_.relier(BValorisation, &QPushButton::clicked, this, &TFMajTarifs::BValorisationClick);
    dialogues_.relier(CTousMagasins, &QCheckBox::toggled, this, &TFMajTarifs::CTousMagasinsClick);
    dialogues_.relier(BAnn, &QPushButton::clicked, this, &TFMajTarifs::BAnnClick);
    pageManager_ = std::make_unique<ui::GestionnairePages>(
        *Notebook, *BSuiv, *BPrec,
        ui::GestionnairePages::Reponses{
            [this](int courante, int& nouvelle) { PageManagerGetNextPage(courante, nouvelle); },
            [this](int courante, int& nouvelle) { PageManagerGetPriorPage(courante, nouvelle); },
            [this] {
                NotebookPageChanged();
                marquerBoutonParDefaut();
            }},
        dialogues_);
}

TFMajTarifs::~TFMajTarifs() { ui::ecrirePlacement(*this, kGroupePlacement); }

void TFMajTarifs::setVisible(bool visible) {
    if (visible && !isVisible()) {
        ui::lirePlacement(*this, kGroupePlacement);
        if (!dejaMontre_) move(screen()->availableGeometry().center() - rect().center());
        dejaMontre_ = true;
    }
    QWidget::setVisible(visible);
}

void TFMajTarifs::showEvent(QShowEvent* evenement) {
    if (!evenement->spontaneous()) dialogues_.executer([this] { FormShow(); });
    QWidget::showEvent(evenement);
}

void TFMajTarifs::closeEvent(QCloseEvent* evenement) {
    bool CanClose = false;
    dialogues_.executer([&] {
        bool accord = true;
        FormCloseQuery(accord);
        CanClose = accord;
    });
    evenement->setAccepted(CanClose);
    if (CanClose) ui::ecrirePlacement(*this, kGroupePlacement);
}

void TFMajTarifs::keyPressEvent(QKeyEvent* evenement) {
    // What no control took: Enter presses the button that has the focus, else the default button; Escape
    // presses Annuler.
    switch (evenement->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            auto* bouton = qobject_cast<QPushButton*>(focusWidget());
            if (!bouton) bouton = boutonParDefaut();
            if (bouton->isEnabled()) bouton->click();
            return;
        }
        case Qt::Key_Escape:
            BAnn->click();
            return;
        default:
            QWidget::keyPressEvent(evenement);
    }
}

// Suivant, and Appliquer on the summary, where Suivant has nowhere to go.
QPushButton* TFMajTarifs::boutonParDefaut() const { return Notebook->currentIndex() == PageResume ? BApp : BSuiv; }

void TFMajTarifs::marquerBoutonParDefaut() {
    for (QPushButton* b : {BSuiv, BApp}) b->setDefault(b == boutonParDefaut());
}

bool TFMajTarifs::event(QEvent* evenement) {
    if (evenement->type() == QEvent::WindowActivate) dialogues_.executer([this] { FormActivate(); });
    return QWidget::event(evenement);
}

void TFMajTarifs::RIntervalleClick() { Portee = static_cast<PorteeRecalcul>(itemsIntervalle_->checkedId()); }

void TFMajTarifs::PageManagerGetNextPage(int CurrentPage, int& NewPage) {
    switch (CurrentPage) {
        case PageIntervalle: {
            constexpr int suivantes[] = {PageResume, PageFamilles, PageProduits, PagePeriode};
            NewPage = suivantes[Portee];
            break;
        }
        case PageFamilles:
        case PageProduits:
        case PagePeriode:
            NewPage = PageResume;
            break;
        default:
            break;
    }
    PreparerResume(CurrentPage);
}

void TFMajTarifs::PageManagerGetPriorPage(int CurrentPage, int& NewPage) {
    switch (CurrentPage) {
        case PageFamilles:
        case PageProduits:
        case PagePeriode:
            NewPage = PageIntervalle;
            break;
        case PageResume: {
            // The voucher's page is skipped on the way back.
            constexpr int precedentes[] = {PageIntervalle, PageFamilles, PageProduits, PageIntervalle};
            NewPage = precedentes[Portee];
            break;
        }
        default:
            break;
    }
}

void TFMajTarifs::PreparerResume(int page) {
    switch (page) {
        case PageIntervalle: {
            static const QString portees[] = {QStringLiteral("Produits concernés par la mise à jour : TOUS"),
                                              QStringLiteral("Intervalle de Familles :"),
                                              QStringLiteral("Intervalle de Produits :"),
                                              QStringLiteral("Tout les produits du :")};
            LigneMagasin = QStringLiteral("Magasin ") + mag->currentText();
            LignePortee = portees[Portee];
            break;
        }
        case PageFamilles:
            LigneIntervalle = QStringLiteral("De la Famille :") + FamDeb->currentText() +
                              QStringLiteral(" A la Famille :") + FamFin->currentText();
            break;
        case PageProduits:
            LigneIntervalle = QStringLiteral("Du Produit :") + PrDeb->currentText() + QStringLiteral(" Au Produit :") +
                              PrFin->currentText();
            break;
        case PagePeriode:
            LigneIntervalle = QStringLiteral("Be N° :") + ben->text();
            break;
        default:
            break;
    }
}

void TFMajTarifs::NotebookPageChanged() {
    const bool resume = Notebook->currentIndex() == PageResume;
    BApp->setEnabled(resume);
    BApercu->setEnabled(resume && !CTousMagasins->isChecked());
    if (!resume) return;
    MResume->clear();
    for (const QString& ligne : {LigneMagasin, LignePortee, LigneIntervalle}) MResume->appendPlainText(ligne);
    if (CTousMagasins->isChecked())
        MResume->appendPlainText(QStringLiteral("Tous les magasins, dans l'ordre des transferts ; prix depuis le "
                                                "magasin ") + mag->valeur());
}

// With every store, the store box chooses where the prices come from, and there is no preview.
void TFMajTarifs::CTousMagasinsClick() {
    const bool tous = CTousMagasins->isChecked();
    LMagasinPrix->setVisible(tous);
    LApercu->setVisible(tous);
    BApercu->setToolTip(tous ? LApercu->text() : QString());
    NotebookPageChanged();
}

void TFMajTarifs::FormShow() {
    form1_.produit.close();
    form1_.produit.open();
    if (!form1_.famille.active()) form1_.famille.open();
    for (ui::BoiteRecherche* boite : {FamDeb, FamFin, PrDeb, PrFin}) boite->recharger();
}

void TFMajTarifs::FormActivate() { mag->setValeur(QString::fromStdString(form1_.Modele.texte("CODEMAGASIN"))); }

void TFMajTarifs::FormCloseQuery(bool& CanClose) {
    form1_.produit.close();
    form1_.produit.setTri("C_PRODUIT");
    form1_.produit.setSql(kSqlProduitsGeres);
    CanClose = true;
}

void TFMajTarifs::BAnnClick() { close(); }

template <class Travail>
void TFMajTarifs::executer(bool apercu, Travail travail) {
    struct Fin {
        TFMajTarifs& f;
        QString magasin;
        ~Fin() {
            f.choix_.finir();
            // A whole-company run walks the store list: the store chosen is put back.
            f.dialogues_.executer([this] { f.mag->setValeur(magasin); });
        }
    } fin{*this, mag->valeur()};
    const ui::SaisieBloquee saisieBloquee;
    choix_.commencer(apercu);
    try {
        travail();
    } catch (const ErreurArret&) {
        choix_.arrete();
        throw;
    }
}

void TFMajTarifs::BAppClick() {
    if (!refusValidation_.empty()) throw ErreurSaisie(refusValidation_);
    DemandeExecution demande;
    demande.tousMagasins = CTousMagasins->isChecked();
    demande.societe.magasinPrix = choix_.codeMagasin();
    demande.validation = validation_;
    demande.controles = reglesDuJour();
    IssueExecution issue;
    executer(false, [&] { issue = executerRecalcul(datam_, form1_, lot_, choix_, demande); });
    if (issue.fin == FinExecution::Arretee) choix_.arrete();
    montrerFin(issue);
}

void TFMajTarifs::montrerFin(const IssueExecution& issue) {
    if (!issue.recalculFait) return;
    std::string fin = texteFin(issue);
    fin.pop_back();
    // Without its report, the end as both front ends tell it.
    if (!issue.erreurRapport.empty()) throw std::runtime_error(fin);
    // What the run did, and its report on a line of its own.
    QString totaux;
    for (const std::string& ligne : lignesTotaux(issue.rapport, FormatCsv::Lecture))
        totaux += QString::fromStdString(ligne) + '\n';
    const bool terminee = issue.fin == FinExecution::Terminee;
    const QString rapport = (terminee ? QStringLiteral("Rapport du recalcul :\n")
                                      : QStringLiteral("Rapport du recalcul interrompu :\n")) +
                            QString::fromStdString(issue.cheminRapport);
    // An error box when it stopped, the path not last: that box ends its message with a full stop.
    if (!terminee)
        throw std::runtime_error(issue.erreur + "\n\n" + rapport.toStdString() + "\n\n" +
                                 totaux.trimmed().toStdString());
    dialogues_.informer((issue.bilan ? QString::fromStdString(decrireBilan(*issue.bilan)) + '\n' : QString()) +
                        totaux + '\n' + rapport);
}

void TFMajTarifs::BApercuClick() {
    lot_.setApercu(true);
    lot_.setControles(reglesDuJour());
    executer(true, [this] { lot_.appliquer(choix_); });
    StatusBar2->setTexte(0, QStringLiteral("Aperçu terminé : rien n'a été enregistré"));
    TFApercu apercu(lot_.rapport(), dialogues_,
                    [this](const std::string& produit, const std::string& magasin) {
                        montrerHistorique(produit, magasin, lot_.rejeuApercu(produit));
                    },
                    this);
    apercu.exec();
}

void TFMajTarifs::BHistClick() {
    QStringList produits;
    for (const auto& [code, description] : produitsGeres(form1_.dbsource))
        produits << QString::fromStdString(code + " — " + description);
    QInputDialog choix(this);
    choix.setWindowTitle(QStringLiteral("Historique du coût"));
    choix.setLabelText(QStringLiteral("&Produit :"));
    choix.setComboBoxItems(produits);
    choix.setComboBoxEditable(false);
    choix.setOkButtonText(QStringLiteral("OK"));
    choix.setCancelButtonText(QStringLiteral("&Annuler"));
    if (choix.exec() == QDialog::Accepted)
        montrerHistorique(choix.textValue().section(QStringLiteral(" — "), 0, 0).toStdString(), choix_.codeMagasin());
}

void TFMajTarifs::BValorisationClick() {
    if (choix_.nomMagasin().empty()) throw ErreurSaisie(kMessageMagasin);
    TFValorisation valorisation(datam_.dbsource, datam_.socsource.texte("SOCIETE"), choixDe(choix_), dialogues_,
                                this);
    valorisation.exec();
}

void TFMajTarifs::montrerHistorique(const std::string& produit, const std::string& magasin,
                                    const Historique* rejeuApercu) {
    const ReglesControle regles = reglesDuJour();
    TFHistorique historique(chargerHistorique(form1_, produit, magasin, rejeuApercu, &regles), this);
    historique.exec();
}

std::string TFMajTarifs::Choix::codeMagasin() const { return f_.mag->valeur().toStdString(); }
std::string TFMajTarifs::Choix::nomMagasin() const { return f_.mag->currentText().toStdString(); }
std::string TFMajTarifs::Choix::familleDebut() const { return f_.FamDeb->valeur().toStdString(); }
std::string TFMajTarifs::Choix::familleFin() const { return f_.FamFin->valeur().toStdString(); }
std::string TFMajTarifs::Choix::produitDebut() const { return f_.PrDeb->currentText().toStdString(); }
std::string TFMajTarifs::Choix::produitFin() const { return f_.PrFin->currentText().toStdString(); }
std::string TFMajTarifs::Choix::numeroBon() const { return f_.ben->text().toStdString(); }

void TFMajTarifs::Choix::commencer(bool apercu) {
    apercu_ = apercu;
    magasinEnCours_.clear();
    dernierProduit_.clear();
    avancement_.emplace();
    progression_ = std::make_unique<TFProgression>(apercu ? QStringLiteral("Aperçu…") : QStringLiteral("Recalcul…"),
                                                   &f_);
}

void TFMajTarifs::Choix::finir() {
    progression_.reset();
    avancement_.reset();
}

void TFMajTarifs::Choix::arrete() {
    f_.StatusBar2->setTexte(0, QStringLiteral("%1 arrêté après le produit %2")
                                   .arg(apercu_ ? QStringLiteral("Aperçu") : QStringLiteral("Recalcul"))
                                   .arg(QString::fromStdString(dernierProduit_)));
}

void TFMajTarifs::Choix::suivre() {
    if (progression_) progression_->suivre(*avancement_);
}

void TFMajTarifs::Choix::magasinCommence(int tour, const std::string& magasin) {
    magasinEnCours_ = QStringLiteral("%1, tour %2 : ").arg(QString::fromStdString(magasin)).arg(tour);
    f_.StatusBar2->setTexte(0, QStringLiteral("Tour %1, magasin %2").arg(tour).arg(QString::fromStdString(magasin)));
    if (avancement_) avancement_->magasinCommence(tour, magasin);
    suivre();
}

void TFMajTarifs::Choix::passeCommence(int passe, int produits) {
    if (avancement_) avancement_->passeCommence(passe, produits, Avancement::Horloge::now());
    suivre();
}

void TFMajTarifs::Choix::produitCommence(const std::string& code) {
    dernierProduit_ = code;
    // A preview writes nothing: its status says so.
    const std::string texte = apercu_ ? "Aperçu du pmup pour le produit " + code : kPrefixeRecalcul + code;
    f_.StatusBar2->setTexte(0, magasinEnCours_ + QString::fromStdString(texte));
    if (avancement_) avancement_->produitCommence(code);
    suivre();
}

void TFMajTarifs::Choix::produitsRestants(int nombre) {
    f_.StatusBar2->setTexte(1, QString::number(nombre));
    if (avancement_) avancement_->produitsRestants(nombre);
    suivre();
}

bool TFMajTarifs::Choix::confirmer(const std::string& question) {
    return f_.dialogues_.confirmer(QString::fromStdString(question));
}

void TFMajTarifs::Choix::informer(const std::string& message) { f_.dialogues_.informer(QString::fromStdString(message)); }
