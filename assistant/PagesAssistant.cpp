/*
 * Builds the content of the recalculation wizard's five pages and the summary lines they give.
 * Each page constructor sets its object name, lays out its heading through disposerSousTitre, then
 * adds its controls, named through ui::nomme by the names the wizard knows them by. The family and
 * product pages share ajouterIntervalle for their two labelled boxes. The ligne functions read
 * what the boxes show at the moment they are called, so a summary matches the choices made when it
 * is built. PageIntervalle and PageResume each show or hide one label depending on whether every
 * store is chosen.
 */
#include "PagesAssistant.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Apparence.h"
#include "Requete.h"

namespace {

const QColor kMarron(128, 0, 0);

// Works on a copy of the control's palette and sets it back, so only the one colour role turns
// maroon and the control's other colours are kept.
void peindreEnMarron(QWidget* controle, QPalette::ColorRole role) {
    QPalette palette = controle->palette();
    palette.setColor(role, kMarron);
    controle->setPalette(palette);
}

// The page's heading, bold and maroon, over the page's own layout.
QVBoxLayout* disposerSousTitre(QWidget* page, const QString& titre) {
    auto* entete = new QLabel(titre, page);
    QFont gras = entete->font();
    gras.setBold(true);
    entete->setFont(gras);
    entete->setWordWrap(true);
    peindreEnMarron(entete, QPalette::WindowText);
    // Built on the page itself, so it becomes the page's layout; callers add their content under
    // the heading through the pointer returned.
    auto* disposition = new QVBoxLayout(page);
    disposition->setContentsMargins(10, 14, 10, 10);
    disposition->setSpacing(14);
    disposition->addWidget(entete);
    return disposition;
}

// Two boxes beside their labels, for a range's first and last rows.
void ajouterIntervalle(QVBoxLayout* page, const QString& debut, QWidget* boiteDebut, const QString& fin,
                       QWidget* boiteFin) {
    auto* grille = new QFormLayout;
    grille->setLabelAlignment(Qt::AlignRight);
    grille->setHorizontalSpacing(10);
    grille->setVerticalSpacing(12);
    // Both boxes get the same fixed width, so the first and last of a range line up one over the
    // other.
    for (QWidget* boite : {boiteDebut, boiteFin}) boite->setFixedWidth(260);
    grille->addRow(debut, boiteDebut);
    grille->addRow(fin, boiteFin);
    page->addLayout(grille);
    // The stretch keeps the grid at the top of the page rather than spread over its height.
    page->addStretch();
}

}  // namespace

PageIntervalle::PageIntervalle(Requete& magasins, const ui::Dialogues& dialogues) {
    setObjectName(QStringLiteral("Intervalle"));
    QVBoxLayout* page = disposerSousTitre(
        this, QStringLiteral("Choisissez l'Intervalle de Produits à Inclure dans la Mise à Jour de\n"
                             " la quantité et du PMUP :"));
    mag = ui::nomme(new ui::BoiteRecherche(magasins, "CODEMAGASIN", {"MAGASIN"}, dialogues, this), "mag");
    mag->setFixedWidth(260);
    LMagasinPrix = ui::nomme(new QLabel(QStringLiteral("Magasin d'où viennent les prix des produits"), this),
                             "LMagasinPrix");
    LMagasinPrix->setWordWrap(true);
    // Its place kept while hidden: checking the box moves nothing.
    QSizePolicy place = LMagasinPrix->sizePolicy();
    place.setRetainSizeWhenHidden(true);
    LMagasinPrix->setSizePolicy(place);
    // Hidden at first; montrerTousLesMagasins shows it only when every store is chosen.
    LMagasinPrix->hide();
    auto* ligneMagasin = new QHBoxLayout;
    ligneMagasin->addWidget(mag);
    ligneMagasin->addWidget(LMagasinPrix, 1);
    page->addLayout(ligneMagasin);
    RIntervalle = ui::nomme(new QGroupBox(QStringLiteral("&Intervalle de Produits : "), this), "RIntervalle");
    items = new QButtonGroup(RIntervalle);
    auto* colonne = new QVBoxLayout(RIntervalle);
    for (const QString& item :
         {QStringLiteral("TOUS"), QStringLiteral("Quelques Familles"), QStringLiteral("Quelques Produits"),
          QStringLiteral("Les produits d'un Bon d'entrée")}) {
        auto* radio = new QRadioButton(item, RIntervalle);
        // Each radio's id is the number of buttons already in the group (0, 1, 2, 3 in the order
        // above), and portee() casts checkedId straight to PorteeRecalcul, so this order decides
        // which scope each item stands for.
        items->addButton(radio, items->buttons().size());
        colonne->addWidget(radio);
    }
    // An item is checked from the start, so portee() never casts the -1 that checkedId gives when
    // no button is checked.
    items->button(PorteeTous)->setChecked(true);
    page->addWidget(RIntervalle);
    CTousMagasins = ui::nomme(new QCheckBox(QStringLiteral("Tous les &magasins (ordre des transferts)"), this),
                              "CTousMagasins");
    page->addWidget(CTousMagasins);
    page->addStretch();
}

// Uses the text the box shows, so a summary built before a store is picked gives just "Magasin "
// plus whatever the box holds.
QString PageIntervalle::ligneMagasin() const { return QStringLiteral("Magasin ") + mag->currentText(); }

QString PageIntervalle::lignePortee(PorteeRecalcul portee) {
    static const QString portees[] = {QStringLiteral("Produits concernés par la mise à jour : TOUS"),
                                      QStringLiteral("Intervalle de Familles :"),
                                      QStringLiteral("Intervalle de Produits :"),
                                      QStringLiteral("Tout les produits du :")};
    // Indexed directly by the scope: an item added to RIntervalle needs its line here at the same
    // place, or the index runs past these four.
    return portees[portee];
}

void PageIntervalle::montrerTousLesMagasins(bool tous) { LMagasinPrix->setVisible(tous); }

PageFamilles::PageFamilles(Requete& familles, const ui::Dialogues& dialogues) {
    setObjectName(QStringLiteral("Familles"));
    QVBoxLayout* page = disposerSousTitre(
        this, QStringLiteral("Veuillez choisir l'intervalle des Familles à Inclure pour la mise à Jour :"));
    FamDeb = ui::nomme(new ui::BoiteRecherche(familles, "C_FAMIL", {"D_FAMIL", "C_FAMIL"}, dialogues, this), "FamDeb");
    FamFin = ui::nomme(new ui::BoiteRecherche(familles, "C_FAMIL", {"D_FAMIL", "C_FAMIL"}, dialogues, this), "FamFin");
    ajouterIntervalle(page, QStringLiteral("De la Famille :"), FamDeb, QStringLiteral("A la Famille :"), FamFin);
}

// Joined as shown, with no space after the colons: families A and B give "De la Famille :A A la
// Famille :B".
QString PageFamilles::ligneIntervalle() const {
    return QStringLiteral("De la Famille :") + FamDeb->currentText() + QStringLiteral(" A la Famille :") +
           FamFin->currentText();
}

PageProduits::PageProduits(Requete& produits, const ui::Dialogues& dialogues) {
    setObjectName(QStringLiteral("Produits"));
    QVBoxLayout* page = disposerSousTitre(
        this, QStringLiteral("Veuillez choisir l'intervalle des Produits à Inclure pour la mise à Jour :"));
    PrDeb = ui::nomme(new ui::BoiteRecherche(produits, "C_PRODUIT", {"C_PRODUIT", "D1_PROD"}, dialogues, this),
                      "PrDeb");
    PrFin = ui::nomme(new ui::BoiteRecherche(produits, "C_PRODUIT", {"C_PRODUIT", "D1_PROD"}, dialogues, this),
                      "PrFin");
    ajouterIntervalle(page, QStringLiteral("Du Produit :"), PrDeb, QStringLiteral("Au Produit :"), PrFin);
}

QString PageProduits::ligneIntervalle() const {
    return QStringLiteral("Du Produit :") + PrDeb->currentText() + QStringLiteral(" Au Produit :") +
           PrFin->currentText();
}

PagePeriode::PagePeriode() {
    setObjectName(QStringLiteral("Periode"));
    QVBoxLayout* page = disposerSousTitre(this, QStringLiteral("Veuillez définir le N° du Bon d'entré \n"
                                                               "Tout les produits qui sont dans ce bon seront "
                                                               "touchés par le recalcul :"));
    ben = ui::nomme(new ui::SpinEntier(this), "ben");
    ben->setFixedWidth(120);
    auto* libelleBon = new QLabel(QStringLiteral("&N° Bon d'entré:"), this);
    // The buddy lets the label's mnemonic, Alt+N from its &, move the focus to ben.
    libelleBon->setBuddy(ben);
    auto* ligneBon = new QHBoxLayout;
    ligneBon->addWidget(libelleBon);
    ligneBon->addWidget(ben);
    ligneBon->addStretch();
    page->addLayout(ligneBon);
    page->addStretch();
}

// Takes the spin box's shown text rather than its value.
QString PagePeriode::ligneIntervalle() const { return QStringLiteral("Be N° :") + ben->text(); }

PageResume::PageResume() {
    setObjectName(QStringLiteral("Resume"));
    QVBoxLayout* page = disposerSousTitre(this, QStringLiteral("Résumé de l'Opération de Mise à Jour des tarifs :"));
    MResume = ui::nomme(new QPlainTextEdit(QStringLiteral("MResume"), this), "MResume");
    MResume->setReadOnly(true);
    // Tab leaves the read-only summary instead of typing a tab, so the keyboard can reach the
    // buttons below.
    MResume->setTabChangesFocus(true);
    peindreEnMarron(MResume, QPalette::Text);
    page->addWidget(MResume);
    BHist = ui::nomme(new QPushButton(QStringLiteral("&Historique…"), this), "BHist");
    LApercu = ui::nomme(new QLabel(QStringLiteral("Aperçu : un magasin à la fois (décochez « Tous les magasins »)."),
                                   this),
                        "LApercu");
    // Stays hidden until montrerTousLesMagasins(true) is called.
    LApercu->hide();
    BValorisation = ui::nomme(new QPushButton(QStringLiteral("&Valorisation…"), this), "BValorisation");
    BAnnulerRecalcul = ui::nomme(new QPushButton(QStringLiteral("Annuler un re&calcul…"), this), "BAnnulerRecalcul");
    // On a line of its own over the buttons, whole.
    page->addWidget(LApercu);
    auto* ligneHistorique = new QHBoxLayout;
    // The stretch pushes the three buttons to the right end of their row.
    ligneHistorique->addStretch();
    ligneHistorique->addWidget(BAnnulerRecalcul);
    ligneHistorique->addWidget(BValorisation);
    ligneHistorique->addWidget(BHist, 0, Qt::AlignRight);
    page->addLayout(ligneHistorique);
}

// Both this and PageIntervalle::montrerTousLesMagasins take the same flag.
void PageResume::montrerTousLesMagasins(bool tous) { LApercu->setVisible(tous); }
