/*
 * A five-page wizard that picks a store and a scope (an interval, a family range, a product range,
 * or a voucher) and then runs a price recalculation, a preview, a cost history, a stock valuation
 * or an undo window. The page manager calls the next and prior handlers: leaving a page stores its
 * summary line through PreparerResume, and the page-changed callback writes those lines on the
 * summary page. Each run goes through travailler, which hands the work to TFProgression with the
 * thread fil_ and handles its end through dialogues_. TravailAssistant's Suivi callbacks report a
 * run's store, pass and product to the status bar and, when one exists, to the progress window
 * held in progression_.
 */
#include "MajTarifs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <stdexcept>

#include "Anomalies.h"
#include "Apparence.h"
#include "Execution.h"
#include "FenetreAnnulation.h"
#include "FenetreApercu.h"
#include "FenetreHistorique.h"
#include "FenetreValorisation.h"
#include "Placement.h"
#include "Rapport.h"
#include "SaisieBloquee.h"
#include "TravailAssistant.h"
#include "USTOCK.h"
#include "base.h"

namespace {

// The pages' places in the page container.
struct NumeroPage {
    // These values must match the order of addWidget in construirePages; PageManagerGetNextPage
    // and PageManagerGetPriorPage return them as new indices.
    static constexpr int Intervalle = 0, Familles = 1, Produits = 2, Periode = 3, Resume = 4;
};

// The settings group for the window's placement; the destructor and an accepted close both write
// it, and setVisible reads it.
const QString kGroupePlacement = QStringLiteral("TFMajTarifs");
// What the product list holds once the wizard is closed, until the company window opens it again.
constexpr const char* kSqlProduitsGeres = "Select * from produit where gere='OUI' ";

// Every wizard button gets the same fixed 80×24 size, so the button row keeps one layout.
QPushButton* bouton(const QString& legende, const char* nom, QWidget* parent) {
    auto* b = ui::nomme(new QPushButton(legende, parent), nom);
    b->setFixedSize(80, 24);
    return b;
}

}  // namespace

// travail_ is built before the pages exist, but its Suivi callbacks only call this window's
// methods, and those reach the progress window only while progression_ is set.
TFMajTarifs::TFMajTarifs(Tdatam& datam, TForm1& form1, const ui::Dialogues& dialogues, ui::FilDeTravail& fil,
                         QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      datam_(datam),
      form1_(form1),
      dialogues_(dialogues),
      fil_(fil),
      travail_(std::make_unique<TravailAssistant>(
          datam, form1, fil, dialogues,
          TravailAssistant::Suivi{[this](int tour, const std::string& magasin) { magasinCommence(tour, magasin); },
                                  [this](int passe, int produits) { passeCommence(passe, produits); },
                                  [this](const std::string& code) { produitCommence(code); },
                                  [this](int nombre) { produitsRestants(nombre); },
                                  [this](bool enAttente) {
                                      // A wait for the user's answer is passed on to the progress
                                      // window, if a run has one.
                                      if (progression_) progression_->attendreReponse(enAttente);
                                  }})) {
    setObjectName(QStringLiteral("FMajTarifs"));
    // The notebook takes 289 of the 372 pixels of height, which leaves 83 for the button row and
    // the status bar.
    setFixedSize(465, 372);
    // Small type, so that every heading line holds on the page's width.
    QFont police = font();
    police.setPointSize(8);
    setFont(police);
    // Closing only hides it: the program ends with the company window.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The order matters: the handlers connect to page controls and buttons that the first two
    // calls create, and the default button depends on Notebook's current index.
    construirePages();
    construireBoutonsEtBarreEtat();
    relierGestionnaires();
    marquerBoutonParDefaut();
    // The page manager's first look at the buttons is no visit of the first page.
    LigneMagasin.clear();
    // LignePortee is cleared for the same reason.
    LignePortee.clear();
}

// The five pages, in their order, and their controls under the wizard's names for them.
void TFMajTarifs::construirePages() {
    Notebook = ui::nomme(new QStackedWidget(this), "Notebook");
    Notebook->setFixedSize(465, 289);
    // The first three pages work on the company window's model, family table and product table.
    Intervalle = new PageIntervalle(form1_.Modele, dialogues_);
    Familles = new PageFamilles(form1_.famille, dialogues_);
    Produits = new PageProduits(form1_.produit, dialogues_);
    Periode = new PagePeriode;
    Resume = new PageResume;
    // The insertion order gives each page the index that NumeroPage names.
    for (QWidget* page : std::initializer_list<QWidget*>{Intervalle, Familles, Produits, Periode, Resume})
        Notebook->addWidget(page);
    // These fields are aliases for the pages' controls; the pages keep ownership of them.
    mag = Intervalle->mag;
    LMagasinPrix = Intervalle->LMagasinPrix;
    RIntervalle = Intervalle->RIntervalle;
    CTousMagasins = Intervalle->CTousMagasins;
    FamDeb = Familles->FamDeb;
    FamFin = Familles->FamFin;
    PrDeb = Produits->PrDeb;
    PrFin = Produits->PrFin;
    ben = Periode->ben;
    MResume = Resume->MResume;
    BHist = Resume->BHist;
    BValorisation = Resume->BValorisation;
    BAnnulerRecalcul = Resume->BAnnulerRecalcul;
    LApercu = Resume->LApercu;
}

// The wizard's buttons and status bar under the pages.
void TFMajTarifs::construireBoutonsEtBarreEtat() {
    BPrec = bouton(QStringLiteral("< &Précedent"), "BPrec", this);
    BSuiv = bouton(QStringLiteral("&Suivant >"), "BSuiv", this);
    BApercu = bouton(QStringLiteral("Ape&rçu"), "BApercu", this);
    // Aperçu and Appliquer stay disabled until the summary page is reached, where
    // NotebookPageChanged enables them.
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

    // The status bar has panel 0, 300 wide, for messages and panel 1, 50 wide, for the count of
    // products left; setTexte addresses them by these indices.
    StatusBar2 = ui::nomme(
        new ui::BarreEtat({{QStringLiteral("Message"), 300}, {QStringLiteral("Compteur"), 50}}, this), "StatusBar2");

    auto* fenetre = new QVBoxLayout(this);
    fenetre->setContentsMargins(0, 0, 0, 0);
    fenetre->setSpacing(0);
    fenetre->addWidget(Notebook);
    // The stretches on both sides of the button row center it in the height that the notebook
    // leaves.
    fenetre->addStretch();
    fenetre->addLayout(boutons);
    fenetre->addStretch();
    fenetre->addWidget(StatusBar2);
}

// The handlers, and the page manager that moves between the pages.
void TFMajTarifs::relierGestionnaires() {
    // BAppClick and BValorisationClick throw ErreurSaisie, and every handler here is connected
    // through dialogues_.relier, not a plain connect.
    dialogues_.relier(Intervalle->items, &QButtonGroup::idClicked, this, &TFMajTarifs::RIntervalleClick);
    dialogues_.relier(BApp, &QPushButton::clicked, this, &TFMajTarifs::BAppClick);
    dialogues_.relier(BApercu, &QPushButton::clicked, this, &TFMajTarifs::BApercuClick);
    dialogues_.relier(BHist, &QPushButton::clicked, this, &TFMajTarifs::BHistClick);
    dialogues_.relier(BValorisation, &QPushButton::clicked, this, &TFMajTarifs::BValorisationClick);
    dialogues_.relier(BAnnulerRecalcul, &QPushButton::clicked, this, &TFMajTarifs::BAnnulerRecalculClick);
    dialogues_.relier(CTousMagasins, &QCheckBox::toggled, this, &TFMajTarifs::CTousMagasinsClick);
    dialogues_.relier(BAnn, &QPushButton::clicked, this, &TFMajTarifs::BAnnClick);
    // The manager asks for the next or prior page with the current index and an out parameter.
    // When that parameter is left unchanged, as on the summary page going forward, the default
    // branches set nothing.
    pageManager_ = std::make_unique<ui::GestionnairePages>(
        *Notebook, *BSuiv, *BPrec,
        ui::GestionnairePages::Reponses{
            [this](int courante, int& nouvelle) { PageManagerGetNextPage(courante, nouvelle); },
            [this](int courante, int& nouvelle) { PageManagerGetPriorPage(courante, nouvelle); },
            [this] {
                NotebookPageChanged();
                // A page change ends the no-default state that a run left behind.
                sansBoutonParDefaut_ = false;
                marquerBoutonParDefaut();
            }},
        dialogues_);
}

TFMajTarifs::~TFMajTarifs() { ui::ecrirePlacement(*this, kGroupePlacement); }

void TFMajTarifs::setVisible(bool visible) {
    // This only acts when a hidden window is being shown. On the first show the window is centered
    // on its screen after the saved placement is read, so that move wins; later shows keep the
    // saved placement.
    if (visible && !isVisible()) {
        ui::lirePlacement(*this, kGroupePlacement);
        if (!dejaMontre_) move(screen()->availableGeometry().center() - rect().center());
        dejaMontre_ = true;
    }
    QWidget::setVisible(visible);
}

void TFMajTarifs::showEvent(QShowEvent* evenement) {
    // Spontaneous show events, sent by the window system, do not reload the tables; only a show
    // asked for by the program calls FormShow.
    if (!evenement->spontaneous()) dialogues_.executer([this] { FormShow(); });
    QWidget::showEvent(evenement);
}

void TFMajTarifs::closeEvent(QCloseEvent* evenement) {
    // CanClose starts false, so the close is refused unless FormCloseQuery ran to its end and
    // agreed.
    bool CanClose = false;
    dialogues_.executer([&] {
        bool accord = true;
        FormCloseQuery(accord);
        CanClose = accord;
    });
    evenement->setAccepted(CanClose);
    // The placement is saved at each close because closing only hides the window, and the
    // destructor may come much later.
    if (CanClose) ui::ecrirePlacement(*this, kGroupePlacement);
}

void TFMajTarifs::keyPressEvent(QKeyEvent* evenement) {
    // What no control took: Enter presses the button that has the focus, else the default button when there
    // is one; Escape presses Annuler.
    switch (evenement->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // A focused button comes before the default button. A disabled button is not clicked,
            // but the key is still consumed.
            auto* bouton = qobject_cast<QPushButton*>(focusWidget());
            if (!bouton) bouton = boutonParDefaut();
            if (bouton && bouton->isEnabled()) bouton->click();
            return;
        }
        case Qt::Key_Escape:
            BAnn->click();
            return;
        default:
            QWidget::keyPressEvent(evenement);
    }
}

// Suivant, and Appliquer on the summary, where Suivant has nowhere to go; none after a run until the page
// changes.
QPushButton* TFMajTarifs::boutonParDefaut() const {
    if (sansBoutonParDefaut_) return nullptr;
    // For example, on the summary page (index 4) Enter presses Appliquer; on the family page
    // (index 1) it presses Suivant.
    return Notebook->currentIndex() == NumeroPage::Resume ? BApp : BSuiv;
}

void TFMajTarifs::marquerBoutonParDefaut() {
    // Only the button that boutonParDefaut returns is marked; after a run it returns null, so both
    // are unmarked.
    for (QPushButton* b : {BSuiv, BApp}) b->setDefault(b == boutonParDefaut());
}

bool TFMajTarifs::event(QEvent* evenement) {
    // FormActivate runs at each activation, not only the first one, so the store box follows the
    // company window's current store.
    if (evenement->type() == QEvent::WindowActivate) dialogues_.executer([this] { FormActivate(); });
    return QWidget::event(evenement);
}

// Portee indexes the arrays of the next and prior page handlers, so it must stay within 0..3.
void TFMajTarifs::RIntervalleClick() { Portee = Intervalle->portee(); }

void TFMajTarifs::PageManagerGetNextPage(int CurrentPage, int& NewPage) {
    switch (CurrentPage) {
        case NumeroPage::Intervalle: {
            constexpr int suivantes[] = {NumeroPage::Resume, NumeroPage::Familles, NumeroPage::Produits,
                                         NumeroPage::Periode};
            // For example, Portee 2 goes from the store page to the product page, and Portee 0
            // goes straight to the summary.
            NewPage = suivantes[Portee];
            break;
        }
        case NumeroPage::Familles:
        case NumeroPage::Produits:
        case NumeroPage::Periode:
            NewPage = NumeroPage::Resume;
            break;
        default:
            break;
    }
    // The summary line of the page being left is stored before the manager moves. Going back
    // stores nothing, so the lines from the forward path remain.
    PreparerResume(CurrentPage);
}

void TFMajTarifs::PageManagerGetPriorPage(int CurrentPage, int& NewPage) {
    switch (CurrentPage) {
        case NumeroPage::Familles:
        case NumeroPage::Produits:
        case NumeroPage::Periode:
            NewPage = NumeroPage::Intervalle;
            break;
        case NumeroPage::Resume: {
            // The voucher's page is skipped on the way back.
            constexpr int precedentes[] = {NumeroPage::Intervalle, NumeroPage::Familles, NumeroPage::Produits,
                                           NumeroPage::Intervalle};
            // For example, Portee 3 goes back from the summary to the store page, while Portee 1
            // goes back to the family page.
            NewPage = precedentes[Portee];
            break;
        }
        default:
            break;
    }
}

void TFMajTarifs::PreparerResume(int page) {
    switch (page) {
        case NumeroPage::Intervalle:
            // Leaving the store page sets the store and scope lines; the other pages only set the
            // interval line.
            LigneMagasin = Intervalle->ligneMagasin();
            LignePortee = PageIntervalle::lignePortee(Portee);
            break;
        case NumeroPage::Familles:
            LigneIntervalle = Familles->ligneIntervalle();
            break;
        case NumeroPage::Produits:
            LigneIntervalle = Produits->ligneIntervalle();
            break;
        case NumeroPage::Periode:
            LigneIntervalle = Periode->ligneIntervalle();
            break;
        default:
            break;
    }
}

void TFMajTarifs::NotebookPageChanged() {
    const bool resume = Notebook->currentIndex() == NumeroPage::Resume;
    BApp->setEnabled(resume);
    // No preview is offered when every store is chosen.
    BApercu->setEnabled(resume && !CTousMagasins->isChecked());
    if (!resume) return;
    MResume->clear();
    // The summary always shows the store, scope and interval lines in that order, then the
    // all-stores line when that box is checked.
    for (const QString& ligne : {LigneMagasin, LignePortee, LigneIntervalle}) MResume->appendPlainText(ligne);
    if (CTousMagasins->isChecked())
        MResume->appendPlainText(QStringLiteral("Tous les magasins, dans l'ordre des transferts ; prix depuis le "
                                                "magasin ") + mag->valeur());
}

// With every store, the store box chooses where the prices come from, and there is no preview.
void TFMajTarifs::CTousMagasinsClick() {
    const bool tous = CTousMagasins->isChecked();
    Intervalle->montrerTousLesMagasins(tous);
    Resume->montrerTousLesMagasins(tous);
    // While Aperçu is disabled for all stores, its tooltip shows the summary page's LApercu text.
    BApercu->setToolTip(tous ? LApercu->text() : QString());
    // The buttons and the summary are refreshed at once, even when the summary page is already
    // showing.
    NotebookPageChanged();
}

void TFMajTarifs::FormShow() {
    // The last run's texts belong to the company and the choice of then.
    StatusBar2->setTexte(0, QStringLiteral("Message"));
    StatusBar2->setTexte(1, QStringLiteral("Compteur"));
    // Closing and reopening the product table reads it again with the SQL and sort order that it
    // holds at this point.
    form1_.produit.close();
    form1_.produit.open();
    // The family table is only opened if it is not already active.
    if (!form1_.famille.active()) form1_.famille.open();
    // The four search boxes reload after their tables are open, so they show the current rows.
    for (ui::BoiteRecherche* boite : {FamDeb, FamFin, PrDeb, PrFin}) boite->recharger();
}

void TFMajTarifs::FormActivate() {
    // The store list is the work's while it runs; the window is activated again when the work's window goes.
    if (ui::SaisieBloquee::enCours()) return;
    // The store box takes the model's CODEMAGASIN at each activation.
    mag->setValeur(QString::fromStdString(form1_.Modele.texte("CODEMAGASIN")));
}

void TFMajTarifs::FormCloseQuery(bool& CanClose) {
    // The close query always agrees; before that it puts the product table back to managed
    // products sorted by code, closed.
    form1_.produit.close();
    form1_.produit.setTri("C_PRODUIT");
    form1_.produit.setSql(kSqlProduitsGeres);
    CanClose = true;
}

void TFMajTarifs::BAnnClick() { close(); }

void TFMajTarifs::travailler(const QString& titre, const QString& tache, std::function<void()> travail,
                             std::function<void()> fin, std::function<void()> apres) {
    // An empty task text, as in recalculation and preview runs, shows the progress window at once;
    // the readings with a task text show it only after a moment.
    const auto montrer = tache.isEmpty() ? TFProgression::Montrer::Aussitot : TFProgression::Montrer::ApresUnMoment;
    progression_ = TFProgression::travailler(
        fil_, *this, titre, tache, montrer, std::move(travail),
        [this, tache, fin = std::move(fin), apres = std::move(apres)](std::exception_ptr erreur) {
            // The stop request is read before the end handling runs through dialogues_.executer.
            const bool arret = fil_.arretDemande();
            dialogues_.executer([&] {
                try {
                    // The error is rethrown here so that the catch clauses can sort it by type.
                    if (erreur) std::rethrow_exception(erreur);
                } catch (const ErreurArret& e) {
                    // A stop the user asked for is no error: said as it is.
                    arrete();
                    dialogues_.informer(QString::fromUtf8(e.what()));
                    return;
                } catch (const std::exception&) {
                    // A reading the user gave up has nothing more to say.
                    if (arret && !tache.isEmpty()) return;
                    // Any other error is rethrown out of the lambda that dialogues_.executer runs.
                    throw;
                }
                // fin runs only when the work ended without an error.
                fin();
            });
            // apres is called after dialogues_.executer returns, so it also follows a handled stop
            // or a silently dropped reading, not only fin.
            if (apres) apres();
        });
}

ChoixAssistant TFMajTarifs::choix() const {
    // The choices are read on the window's side before the work starts; the work lambda receives
    // this copy.
    ChoixAssistant c;
    c.portee = Portee;
    c.codeMagasin = mag->valeur().toStdString();
    c.nomMagasin = mag->currentText().toStdString();
    c.familleDebut = FamDeb->valeur().toStdString();
    c.familleFin = FamFin->valeur().toStdString();
    // The texts the product boxes show, read before the run replaces the list they pick from.
    c.produitDebut = PrDeb->currentText().toStdString();
    c.produitFin = PrFin->currentText().toStdString();
    c.numeroBon = ben->text().toStdString();
    return c;
}

void TFMajTarifs::executer(bool apercu, std::function<void(const ChoixAssistant&)> travail,
                           std::function<void()> fin) {
    apercu_ = apercu;
    // Cleared so that a stop before any product reports that no product was started.
    dernierProduit_.clear();
    const ChoixAssistant choisi = choix();
    travailler(
        apercu ? QStringLiteral("Aperçu…") : QStringLiteral("Recalcul…"), {},
        [travail = std::move(travail), choisi] { travail(choisi); }, std::move(fin),
        [this, magasin = QString::fromStdString(choisi.codeMagasin)] {
            // After the run, the store box is set back to the code that was chosen.
            dialogues_.executer([&] { mag->setValeur(magasin); });
            MResume->setFocus(Qt::OtherFocusReason);
            // Focus moves to the summary and no button is the default, so a stray Enter starts
            // nothing until the page changes.
            sansBoutonParDefaut_ = true;
            marquerBoutonParDefaut();
        });
}

void TFMajTarifs::BAppClick() {
    // When refusValidation_ holds a reason, that reason is shown as an input error and no run
    // starts.
    if (!refusValidation_.empty()) throw ErreurSaisie(refusValidation_);
    DemandeExecution demande;
    demande.tousMagasins = CTousMagasins->isChecked();
    demande.societe.magasinPrix = mag->valeur().toStdString();
    demande.validation = validation_;
    demande.controles = reglesDuJour();
    // The outcome is shared between the work lambda, which fills it, and fin, which reads it; the
    // shared_ptr keeps it alive for both.
    auto issue = std::make_shared<IssueExecution>();
    executer(
        false, [this, demande, issue](const ChoixAssistant& choisi) { *issue = travail_->appliquer(choisi, demande); },
        [this, issue] {
            // On a stop, the status line names the last product, and the report is still shown
            // below.
            if (issue->fin == FinExecution::Arretee) arrete();
            montrerFin(*issue);
        });
}

void TFMajTarifs::montrerFin(const IssueExecution& issue) {
    // Without a recalculation there is nothing to report.
    if (!issue.recalculFait) return;
    std::string fin = texteFin(issue);
    fin.pop_back();
    // Without its report, the end as both front ends tell it.
    if (!issue.erreurRapport.empty()) throw std::runtime_error(fin);
    // What the run did, and its report on a line of its own.
    QString totaux;
    // Each line of totals read from the report ends with a line break.
    for (const std::string& ligne : lignesTotaux(issue.rapport, FormatCsv::Lecture))
        totaux += QString::fromStdString(ligne) + '\n';
    const bool terminee = issue.fin == FinExecution::Terminee;
    const QString rapport = (terminee ? QStringLiteral("Rapport du recalcul :\n")
                                      : QStringLiteral("Rapport du recalcul interrompu :\n")) +
                            QString::fromStdString(issue.cheminRapport);
    switch (issue.fin) {
        case FinExecution::Terminee:
            // The finishing steps derive every product's prices again, whatever the choice held.
            dialogues_.informer((issue.bilan ? QString::fromStdString(decrireBilan(*issue.bilan)) + '\n' : QString()) +
                                totaux +
                                QStringLiteral("Prix de vente de tous les produits dérivés de nouveau de leur prix "
                                               "d'achat et de leurs marges.\n\n") +
                                rapport);
            return;
        case FinExecution::Arretee:
            // Stopped as the user asked: no error, the path last.
            dialogues_.informer(QString::fromStdString(issue.erreur) + "\n\n" + totaux + '\n' + rapport);
            return;
        default:
            // An error box, the path not last: that box ends its message with a full stop.
            throw std::runtime_error(issue.erreur + "\n\n" + rapport.toStdString() + "\n\n" +
                                     totaux.trimmed().toStdString());
    }
}

void TFMajTarifs::BApercuClick() {
    auto rapport = std::make_shared<Rapport>();
    executer(
        true, [this, rapport](const ChoixAssistant& choisi) { *rapport = travail_->apercu(choisi); },
        [this, rapport] {
            StatusBar2->setTexte(0, QStringLiteral("Aperçu terminé : rien n'a été enregistré"));
            TFApercu apercu(*rapport, dialogues_,
                            [this](const std::string& produit, const std::string& magasin) {
                                montrerHistorique(produit, magasin, true);
                            },
                            this);
            apercu.exec();
        });
}

void TFMajTarifs::BHistClick() {
    // The store code is read now, before the work starts, and captured by value.
    const std::string magasin = mag->valeur().toStdString();
    auto produits = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    travailler(QStringLiteral("Historique…"), QStringLiteral("Lecture des produits gérés…"),
               [this, produits] { *produits = travail_->produitsGeres(); },
               [this, produits, magasin] {
                   QStringList lignes;
                   for (const auto& [code, description] : *produits)
                       lignes << QString::fromStdString(code + " — " + description);
                   QInputDialog choix(this);
                   choix.setWindowTitle(QStringLiteral("Historique du coût"));
                   choix.setLabelText(QStringLiteral("&Produit :"));
                   choix.setComboBoxItems(lignes);
                   choix.setComboBoxEditable(false);
                   choix.setOkButtonText(QStringLiteral("OK"));
                   choix.setCancelButtonText(QStringLiteral("&Annuler"));
                   if (choix.exec() == QDialog::Accepted)
                       montrerHistorique(choix.textValue().section(QStringLiteral(" — "), 0, 0).toStdString(), magasin,
                                         false);
               });
}

void TFMajTarifs::BValorisationClick() {
    const ChoixAssistant choisi = choix();
    // A store with no name stops the valuation with an input error before the window opens.
    if (choisi.nomMagasin.empty()) throw ErreurSaisie(kMessageMagasin);
    ChoixLot portee;
    portee.portee = choisi.portee;
    portee.magasin = choisi.codeMagasin;
    portee.nomMagasin = choisi.nomMagasin;
    const bool familles = choisi.portee == PorteeFamilles;
    // A family scope takes the family range; every other scope takes the texts of the product
    // boxes.
    portee.de = familles ? choisi.familleDebut : choisi.produitDebut;
    portee.a = familles ? choisi.familleFin : choisi.produitFin;
    portee.bon = choisi.numeroBon;
    // The valuation uses the source database and its company name; the window is modal and is
    // destroyed when exec returns.
    TFValorisation valorisation(datam_.dbsource, datam_.socsource.texte("SOCIETE"), portee, dialogues_, this);
    valorisation.exec();
}

void TFMajTarifs::BAnnulerRecalculClick() {
    // The undo window gets the data module and the work thread, and runs modally.
    TFAnnulation annulation(datam_, fil_, dialogues_, this);
    annulation.exec();
}

void TFMajTarifs::montrerHistorique(const std::string& produit, const std::string& magasin, bool selonApercu) {
    auto historique = std::make_shared<HistoriqueProduit>();
    // The task text is not empty, so the progress window waits a moment before it appears, and a
    // reading that the user stops ends with no message.
    travailler(QStringLiteral("Historique…"),
               QStringLiteral("Lecture de l'historique du produit %1…").arg(QString::fromStdString(produit)),
               [this, historique, produit, magasin, selonApercu] {
                   *historique = travail_->historique(produit, magasin, selonApercu);
               },
               [this, historique] {
                   TFHistorique fenetre(*historique, this);
                   fenetre.exec();
               });
}

void TFMajTarifs::arrete() {
    const QString quoi = apercu_ ? QStringLiteral("Aperçu") : QStringLiteral("Recalcul");
    // For example, "Recalcul arrêté après le produit P01", or "Aperçu arrêté avant son premier
    // produit" when no product was started.
    StatusBar2->setTexte(0, dernierProduit_.empty()
                                ? quoi + QStringLiteral(" arrêté avant son premier produit")
                                : QStringLiteral("%1 arrêté après le produit %2")
                                      .arg(quoi, QString::fromStdString(dernierProduit_)));
}

void TFMajTarifs::magasinCommence(int tour, const std::string& magasin) {
    // The store and round go to the status bar at the start of each store.
    StatusBar2->setTexte(0, QStringLiteral("Tour %1, magasin %2").arg(tour).arg(QString::fromStdString(magasin)));
    if (progression_) progression_->magasinCommence(tour, magasin);
}

void TFMajTarifs::passeCommence(int passe, int produits) {
    // With no progress window, a pass start leaves no trace.
    if (progression_) progression_->passeCommence(passe, produits);
}

void TFMajTarifs::produitCommence(const std::string& code) {
    // arrete reads this code when a run stops.
    dernierProduit_ = code;
    // A preview writes nothing: its status says so. A whole-company run's store and round are told as each
    // store starts and in the progress window: the panel keeps to the product, whole on its width.
    const std::string texte = apercu_ ? "Aperçu du pmup pour le produit " + code : kPrefixeRecalcul + code;
    StatusBar2->setTexte(0, QString::fromStdString(texte));
    if (progression_) progression_->produitCommence(code);
}

void TFMajTarifs::produitsRestants(int nombre) {
    // The count of products left goes to the counter panel and, when there is one, to the progress
    // window.
    StatusBar2->setTexte(1, QString::number(nombre));
    if (progression_) progression_->produitsRestants(nombre);
}
