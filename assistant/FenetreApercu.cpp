#include "FenetreApercu.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "Anomalies.h"

namespace {

constexpr int kRoleTri = Qt::UserRole;
constexpr int kRoleLigne = Qt::UserRole + 1;  // the row's place in the report
constexpr int kRoleAnomalies = Qt::UserRole + 2;  // "1" for a product with anomalies, "0" without
constexpr int kLargeur = 1180;
constexpr int kTexteLongMin = 120;

QString texte(const std::string& s) { return QString::fromStdString(s); }

// A title of several words on two lines, broken at the blank nearest its middle: a column of numbers is then
// as wide as its numbers, not as its title.
QString titreSurDeuxLignes(QString titre) {
    int coupure = -1;
    for (int i = titre.indexOf(' '); i >= 0; i = titre.indexOf(' ', i + 1))
        if (coupure < 0 || std::abs(2 * i - titre.size()) < std::abs(2 * coupure - titre.size())) coupure = i;
    if (coupure >= 0) titre[coupure] = '\n';
    return titre;
}

}  // namespace

TFApercu::TFApercu(Rapport rapport, const ui::Dialogues& dialogues, OuvrirHistorique ouvrirHistorique,
                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      rapport_(std::move(rapport)),
      dialogues_(dialogues),
      ouvrirHistorique_(std::move(ouvrirHistorique)),
      colonnes_(colonnesRapport(rapport_)),
      lignes_(new QStandardItemModel(this)),
      tri_(new QSortFilterProxyModel(this)) {
    setObjectName(QStringLiteral("FApercu"));
    setWindowTitle(QStringLiteral("Aperçu du recalcul"));
    trierParEcart(rapport_);
    construireEntete();
    remplirLignes();
    construireTableau();
    construireBasDePage();
    QVBoxLayout* cadre = disposer();
    ajusterColonnes(*cadre);
    relier();
}

// What the table is, and how to read and sort it.
void TFApercu::construireEntete() {
    Entete = new QLabel(texte("Société " + rapport_.societe + ", magasin " + rapport_.magasin) +
                            QStringLiteral(" : ce que le recalcul changerait. Rien n'a été enregistré.\n"
                                           "Les plus grands écarts de PMUP d'abord, en valeur absolue ; un clic sur "
                                           "un titre trie sur cette colonne. Entrée ou un double clic sur une ligne "
                                           "montre l'historique du produit selon cet aperçu.") +
                            (rapport_.controles ? QStringLiteral(" La colonne Anomalies compte ce que les contrôles ont "
                                                                 "trouvé dans les mouvements du produit ; l'historique "
                                                                 "les détaille.")
                                                : QString()),
                        this);
    Entete->setWordWrap(true);
}

// One row a product in the report's order, each cell with its sort value, the product's anomalies told over
// its row.
void TFApercu::remplirLignes() {
    QStringList titres;
    for (const ColonneRapport& c : colonnes_) titres << titreSurDeuxLignes(texte(c.titre));
    lignes_->setHorizontalHeaderLabels(titres);
    for (std::size_t i = 0; i < rapport_.produits.size(); ++i) {
        const LigneRapport& ligne = rapport_.produits[i];
        magasins_.insert(ligne.magasin);
        // The product's anomalies over its row, one a line.
        QString anomalies;
        for (const Anomalie& a : ligne.bilan.anomalies)
            anomalies += (anomalies.isEmpty() ? QString() : QStringLiteral("\n")) +
                         texte(std::string(titreControle(a.controle)) + " : " + detailAnomalie(a, FormatCsv::Lecture));
        QList<QStandardItem*> rangee;
        for (const ColonneRapport& c : colonnes_) {
            const QString cellule = texte(c.cellule(ligne, FormatCsv::Lecture));
            auto* item = new QStandardItem(cellule);
            item->setData(c.nombre() ? QVariant(c.valeur(ligne)) : QVariant(cellule.toLower()), kRoleTri);
            item->setEditable(false);
            if (c.nombre()) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(anomalies);
            rangee << item;
        }
        rangee.front()->setData(static_cast<int>(i), kRoleLigne);
        rangee.front()->setData(anomalies.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"), kRoleAnomalies);
        lignes_->appendRow(rangee);
    }
    tri_->setSourceModel(lignes_);
    tri_->setSortRole(kRoleTri);
    tri_->setFilterRole(kRoleAnomalies);
    tri_->setFilterKeyColumn(0);
}

// The table over the rows: dense, sorted on a header's click, one row chosen at a time.
void TFApercu::construireTableau() {
    Tableau = new QTableView(this);
    Tableau->setObjectName(QStringLiteral("Tableau"));
    Tableau->setModel(tri_);
    // The report's order (largest change first) until a header is clicked.
    Tableau->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    Tableau->setSortingEnabled(true);
    Tableau->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tableau->setSelectionMode(QAbstractItemView::SingleSelection);
    Tableau->setAlternatingRowColors(true);
    Tableau->setWordWrap(false);
    Tableau->setTextElideMode(Qt::ElideRight);
    Tableau->installEventFilter(this);
    // Rows as dense as a spreadsheet's.
    QHeaderView* rangees = Tableau->verticalHeader();
    rangees->hide();
    rangees->setSectionResizeMode(QHeaderView::Fixed);
    rangees->setDefaultSectionSize(Tableau->fontMetrics().height() + 6);
    // One store: it is in the heading, not on every row.
    for (std::size_t c = 0; c < colonnes_.size(); ++c)
        Tableau->setColumnHidden(static_cast<int>(c), colonnes_[c].magasin && magasins_.size() <= 1);
}

// The totals, the filter on anomalies and the buttons.
void TFApercu::construireBasDePage() {
    QString totaux;
    for (const std::string& ligne : lignesTotaux(rapport_, FormatCsv::Lecture)) totaux += texte(ligne) + "\n";
    Totaux = new QLabel(totaux.trimmed(), this);
    AvecAnomalies = new QCheckBox(QStringLiteral("Seulement les produits avec &anomalies"), this);
    AvecAnomalies->setObjectName(QStringLiteral("AvecAnomalies"));
    AvecAnomalies->setVisible(rapport_.controles);
    Classer = new QPushButton(QStringLiteral("&Plus grands écarts d'abord"), this);
    Exporter = new QPushButton(QStringLiteral("&Exporter…"), this);
    Fermer = new QPushButton(QStringLiteral("&Fermer"), this);
    // Enter belongs to the table's rows: no button takes it.
    for (QPushButton* b : {Classer, Exporter, Fermer}) b->setAutoDefault(false);
}

QVBoxLayout* TFApercu::disposer() {
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(Classer);
    boutons->addWidget(AvecAnomalies);
    boutons->addStretch();
    boutons->addWidget(Exporter);
    boutons->addWidget(Fermer);
    auto* cadre = new QVBoxLayout(this);
    cadre->addWidget(Entete);
    cadre->addWidget(Tableau, 1);
    cadre->addWidget(Totaux);
    cadre->addLayout(boutons);
    return cadre;
}

// Every column in sight at the window's width: the numbers and short texts as wide as they are, the long
// texts (the description) taking what is left, and the window wider when that is too little for them.
void TFApercu::ajusterColonnes(const QVBoxLayout& cadre) {
    Tableau->resizeColumnsToContents();
    std::vector<int> longues;
    const QMargins marges = cadre.contentsMargins();
    const int bords = marges.left() + marges.right() + 2 * Tableau->frameWidth() +
                      Tableau->verticalScrollBar()->sizeHint().width();
    int fixes = 0;
    for (int c = 0; c < lignes_->columnCount(); ++c) {
        if (Tableau->isColumnHidden(c)) continue;
        if (colonnes_[static_cast<std::size_t>(c)].texteLong)
            longues.push_back(c);
        else
            fixes += Tableau->columnWidth(c);
    }
    QHeaderView* titres = Tableau->horizontalHeader();
    for (const int c : longues) titres->setSectionResizeMode(c, QHeaderView::Stretch);
    resize(std::max(kLargeur, bords + fixes + kTexteLongMin * static_cast<int>(longues.size())), 640);
}

void TFApercu::relier() {
    dialogues_.relier(Classer, &QPushButton::clicked, this, &TFApercu::ClasserClick);
    dialogues_.relier(AvecAnomalies, &QCheckBox::toggled, this, &TFApercu::AvecAnomaliesClick);
    dialogues_.relier(Exporter, &QPushButton::clicked, this, &TFApercu::ExporterClick);
    connect(Fermer, &QPushButton::clicked, this, &QDialog::accept);
    connect(Tableau, &QTableView::doubleClicked, this,
            [this](const QModelIndex& indice) { dialogues_.executer([&] { ouvrirLigne(indice); }); });
}

bool TFApercu::eventFilter(QObject* cible, QEvent* evenement) {
    if (cible == Tableau && evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            dialogues_.executer([this] { ouvrirLigne(Tableau->currentIndex()); });
            return true;
        }
    }
    return QDialog::eventFilter(cible, evenement);
}

void TFApercu::ClasserClick() { Tableau->sortByColumn(-1, Qt::DescendingOrder); }

void TFApercu::AvecAnomaliesClick() {
    tri_->setFilterFixedString(AvecAnomalies->isChecked() ? QStringLiteral("1") : QString());
}

void TFApercu::ExporterClick() {
    const std::filesystem::path propose =
        cheminRapportParDefaut(rapport_.societe, rapport_.magasin, std::time(nullptr), "apercu-");
    std::error_code erreur;
    std::filesystem::create_directories(propose.parent_path(), erreur);
    const QString chemin = dialogues_.choisirFichierEnregistrement(
        QStringLiteral("Exporter l'aperçu"), texte(propose.string()), QStringLiteral("Tableur (*.csv)"));
    if (chemin.isEmpty()) return;
    ecrireRapport(chemin.toStdString(), rapport_, FormatCsv::Francais);
    dialogues_.informer(QStringLiteral("Aperçu exporté dans le fichier :\n") + chemin);
}

void TFApercu::ouvrirLigne(const QModelIndex& indice) {
    if (!indice.isValid()) return;
    const int ligne = indice.model()->index(indice.row(), 0).data(kRoleLigne).toInt();
    const LigneRapport& produit = rapport_.produits.at(static_cast<std::size_t>(ligne));
    ouvrirHistorique_(produit.bilan.code, produit.magasin);
}
