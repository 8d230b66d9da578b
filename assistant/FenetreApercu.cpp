#include "FenetreApercu.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {

constexpr int kRoleTri = Qt::UserRole;
constexpr int kColonneMagasin = 0;
constexpr int kColonneProduit = 1;
constexpr int kColonneEcart = 5;

QString texte(const std::string& s) { return QString::fromStdString(s); }

// What each column sorts on: the text, or the number behind it.
std::vector<QVariant> valeursDeTri(const LigneRapport& ligne) {
    const BilanProduit& b = ligne.bilan;
    const QVariant avant = b.coutAvant ? QVariant(*b.coutAvant) : QVariant(-1.0);
    return {texte(ligne.magasin),     texte(b.code),           texte(ligne.description).toLower(),
            avant,                    b.coutApres,             ecartClasse(b),
            b.quantiteBase,           b.quantiteRecalculee,    b.lignesModifiees,
            b.plusGrandEcart};
}

}  // namespace

TFApercu::TFApercu(Rapport rapport, const ui::Dialogues& dialogues, OuvrirHistorique ouvrirHistorique,
                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      rapport_(std::move(rapport)),
      dialogues_(dialogues),
      ouvrirHistorique_(std::move(ouvrirHistorique)),
      lignes_(new QStandardItemModel(this)) {
    setObjectName(QStringLiteral("FApercu"));
    setWindowTitle(QStringLiteral("Aperçu du recalcul"));
    resize(1180, 560);

    Entete = new QLabel(texte("Société " + rapport_.societe + ", magasin " + rapport_.magasin) +
                            QStringLiteral(" : ce que le recalcul changerait. Rien n'a été enregistré.\n"
                                           "Un double clic sur une ligne montre l'historique du produit."),
                        this);
    QStringList titres;
    for (const std::string& t : titresRapport()) titres << texte(t);
    lignes_->setHorizontalHeaderLabels(titres);
    for (const LigneRapport& ligne : rapport_.produits) {
        const std::vector<std::string> cellules = cellulesRapport(ligne, FormatCsv::Francais);
        const std::vector<QVariant> tri = valeursDeTri(ligne);
        QList<QStandardItem*> rangee;
        for (std::size_t c = 0; c < cellules.size(); ++c) {
            auto* cellule = new QStandardItem(texte(cellules[c]));
            cellule->setData(tri[c], kRoleTri);
            cellule->setEditable(false);
            if (c > 2) cellule->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            rangee << cellule;
        }
        lignes_->appendRow(rangee);
    }
    auto* tri = new QSortFilterProxyModel(this);
    tri->setSourceModel(lignes_);
    tri->setSortRole(kRoleTri);

    Tableau = new QTableView(this);
    Tableau->setObjectName(QStringLiteral("Tableau"));
    Tableau->setModel(tri);
    Tableau->setSortingEnabled(true);
    Tableau->sortByColumn(kColonneEcart, Qt::DescendingOrder);
    Tableau->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tableau->setSelectionMode(QAbstractItemView::SingleSelection);
    Tableau->verticalHeader()->hide();
    Tableau->resizeColumnsToContents();
    // Long descriptions shortened rather than pushing the numbers out of sight.
    Tableau->setColumnWidth(2, std::min(Tableau->columnWidth(2), 240));
    Tableau->setTextElideMode(Qt::ElideRight);
    Tableau->horizontalHeader()->setStretchLastSection(true);

    QString totaux;
    for (const std::string& ligne : lignesTotaux(rapport_, FormatCsv::Francais)) totaux += texte(ligne) + "\n";
    Totaux = new QLabel(totaux.trimmed(), this);

    Exporter = new QPushButton(QStringLiteral("&Exporter…"), this);
    Fermer = new QPushButton(QStringLiteral("&Fermer"), this);
    Fermer->setDefault(true);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(Exporter);
    boutons->addWidget(Fermer);
    auto* cadre = new QVBoxLayout(this);
    cadre->addWidget(Entete);
    cadre->addWidget(Tableau, 1);
    cadre->addWidget(Totaux);
    cadre->addLayout(boutons);

    dialogues.relier(Exporter, &QPushButton::clicked, this, &TFApercu::ExporterClick);
    connect(Fermer, &QPushButton::clicked, this, &QDialog::accept);
    connect(Tableau, &QTableView::doubleClicked, this,
            [this, &dialogues](const QModelIndex& indice) { dialogues.executer([&] { TableauDoubleClick(indice); }); });
}

void TFApercu::ExporterClick() {
    const std::filesystem::path propose =
        cheminRapportParDefaut(rapport_.societe, rapport_.magasin, std::time(nullptr), "apercu-");
    std::error_code erreur;
    std::filesystem::create_directories(propose.parent_path(), erreur);
    const QString chemin = dialogues_.choisirFichierEnregistrement(
        QStringLiteral("Exporter l'aperçu"), texte(propose.string()), QStringLiteral("Tableur (*.csv)"));
    if (chemin.isEmpty()) return;
    Rapport trie = rapport_;
    trierParEcart(trie);
    ecrireRapport(chemin.toStdString(), trie, FormatCsv::Francais);
}

void TFApercu::TableauDoubleClick(const QModelIndex& indice) {
    const QAbstractItemModel* modele = indice.model();
    ouvrirHistorique_(modele->index(indice.row(), kColonneProduit).data().toString().toStdString(),
                      modele->index(indice.row(), kColonneMagasin).data().toString().toStdString());
}
