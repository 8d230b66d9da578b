/*
 * The dialog values one store's stock at the end of a chosen day, replaying costs without writing
 * to the database. Each date change builds a request and hands it to travail_, which answers
 * through the four callbacks given in the constructor: progress (avance), a result (montrer), a
 * failure (echec) or a stop (arrete). montrer keeps the shared valuation, then fills the tree
 * (families with their products under them, sorted on stored values through a proxy model) and the
 * chart of month-end values, one line for the total and one per family. The chart viewport's
 * tooltip events go through eventFilter to tell the nearest point, and Exporter writes the kept
 * valuation as CSV.
 */
#include "FenetreValorisation.h"

#include <QCalendarWidget>
#include <QCategoryAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLegendMarker>
#include <QLocale>
#include <QHelpEvent>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "Anomalies.h"
#include "BulleCourbe.h"
#include "Historique.h"
#include "LibellesMouvement.h"

namespace {

// The role that holds each cell's sort value; the proxy sorts on it, so numbers compare as numbers
// (9 before 10) rather than as text.
constexpr int kRoleTri = Qt::UserRole;
// A series' long name, told with its points.
constexpr const char* kLibelle = "libelle";

// Every std::string shown here goes through QString::fromStdString, which reads it as UTF-8.
QString texte(const std::string& s) { return QString::fromStdString(s); }

// A day of the calendar box as the journal writes it.
std::string jourDe(const QDate& date) { return date.toString(Qt::ISODate).toStdString(); }

// Used for the date box, its calendar and the chart's numbers, whatever the system locale.
const QLocale kFrancais(QLocale::French, QLocale::France);

// The total's line apart from every family's; each family a hue of its own, spread round the colour wheel, every
// other one darker, so that the lines of a dozen families are told apart.
const QColor kCouleurTotal(40, 40, 40);
// The hue is 360 * rang / familles in integer arithmetic; with 12 families, rang 3 gives hue 90
// and, being odd, the darker value 140. rang stays below familles, so the hue stays below 360; the
// only caller passes at least one family.
QColor couleurFamille(std::size_t rang, std::size_t familles) {
    return QColor::fromHsv(static_cast<int>(360 * rang / familles), 220, rang % 2 == 0 ? 200 : 140);
}

// A row of cells, each with its sort value, numbers set to the right.
QList<QStandardItem*> rangee(const std::vector<ColonneValorisation>& colonnes,
                             const std::function<QString(const ColonneValorisation&)>& cellule,
                             const std::function<QVariant(const ColonneValorisation&, const QString&)>& tri) {
    // One item per column, in the columns' order, each holding its shown text and the sort value
    // tri derives from that text.
    QList<QStandardItem*> cellules;
    for (const ColonneValorisation& c : colonnes) {
        const QString contenu = cellule(c);
        auto* item = new QStandardItem(contenu);
        item->setEditable(false);
        item->setData(tri(c, contenu), kRoleTri);
        if (c.nombre()) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cellules << item;
    }
    return cellules;
}

}  // namespace

// travail_ is given the four callbacks in the order progress, result, failure, stop; each captures
// this, so they act on this dialog's widgets.
TFValorisation::TFValorisation(const Connexion& base, const std::string& societe, ChoixLot portee,
                               const ui::Dialogues& dialogues, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      dialogues_(dialogues),
      societe_(societe),
      portee_(std::move(portee)),
      lignes_(new QStandardItemModel(this)),
      tri_(new QSortFilterProxyModel(this)),
      travail_(*this, base, societe,
               {[this](int faits, int total) { avance(faits, total); },
                [this](std::shared_ptr<const Valorisation> v) { montrer(std::move(v)); },
                [this](const std::string& message) { echec(message); }, [this] { arrete(); }}) {
    setObjectName(QStringLiteral("FValorisation"));
    setWindowTitle(texte("Valorisation du stock : société " + societe_ + ", magasin " + portee_.magasin));
    resize(1120, 780);

    // The day starts at today, shown and picked in French with weeks beginning on Monday.
    Date = new QDateEdit(QDate::currentDate(), this);
    Date->setObjectName(QStringLiteral("Date"));
    Date->setLocale(kFrancais);
    Date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    Date->setCalendarPopup(true);
    Date->calendarWidget()->setLocale(kFrancais);
    Date->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    Entete = new QLabel(this);
    Entete->setWordWrap(true);
    Etat = new QLabel(this);
    Etat->setObjectName(QStringLiteral("Etat"));
    Etat->setWordWrap(true);
    Barre = new QProgressBar(this);
    Barre->setObjectName(QStringLiteral("Barre"));
    construireTableau();
    construireCourbe();
    disposer();

    // The call below starts the first valuation at once, for today, without waiting for a change.
    dialogues_.relier(Date, &QDateEdit::dateChanged, this, &TFValorisation::DateChange);
    dialogues_.relier(Exporter, &QPushButton::clicked, this, &TFValorisation::ExporterClick);
    connect(Fermer, &QPushButton::clicked, this, &QDialog::accept);
    DateChange();
}

TFValorisation::~TFValorisation() = default;

// The families and their products under them, sorted on the values, not on their text.
void TFValorisation::construireTableau() {
    Tableau = new QTreeView(this);
    Tableau->setObjectName(QStringLiteral("Tableau"));
    // The view shows the proxy, not the model, so clicking a header sorts on kRoleTri without
    // reordering lignes_.
    tri_->setSourceModel(lignes_);
    tri_->setSortRole(kRoleTri);
    Tableau->setModel(tri_);
    Tableau->setSortingEnabled(true);
    // The families' order, then the products', until a header is clicked.
    Tableau->header()->setSortIndicator(-1, Qt::AscendingOrder);
    Tableau->setAlternatingRowColors(true);
    Tableau->setUniformRowHeights(true);
    Tableau->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tableau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Totaux = new QLabel(this);
    Totaux->setObjectName(QStringLiteral("Totaux"));
    Totaux->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TFValorisation::construireCourbe() {
    auto* graphique = new QChart;
    graphique->setLocale(kFrancais);
    graphique->setLocalizeNumbers(true);
    Courbe = new QChartView(graphique, this);
    Courbe->setObjectName(QStringLiteral("Courbe"));
    Courbe->setRenderHint(QPainter::Antialiasing);
    // Without this filter the viewport's tooltip events would never reach eventFilter, and points
    // would not be told.
    Courbe->viewport()->installEventFilter(this);
}

// The day and the state of the work over the table, the totals under it, the chart below; the buttons last.
void TFValorisation::disposer() {
    auto* libelle = new QLabel(QStringLiteral("Valeur du stock à la fin du &jour :"), this);
    libelle->setBuddy(Date);
    auto* ligneDate = new QHBoxLayout;
    ligneDate->addWidget(libelle);
    ligneDate->addWidget(Date);
    ligneDate->addWidget(Barre);
    ligneDate->addStretch();
    Exporter = new QPushButton(QStringLiteral("&Exporter…"), this);
    // Disabled until a valuation is shown: montrer enables it and DateChange disables it again, so
    // an export always has valorisation_ to read.
    Exporter->setEnabled(false);
    Fermer = new QPushButton(QStringLiteral("&Fermer"), this);
    // With autoDefault off, neither button becomes the dialog's default, so Enter typed in the
    // date box presses neither.
    for (QPushButton* b : {Exporter, Fermer}) b->setAutoDefault(false);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(Exporter);
    boutons->addWidget(Fermer);
    auto* haut = new QWidget(this);
    auto* tableau = new QVBoxLayout(haut);
    tableau->setContentsMargins(0, 0, 0, 0);
    tableau->addWidget(Tableau, 1);
    tableau->addWidget(Totaux);
    auto* partage = new QSplitter(Qt::Vertical, this);
    partage->addWidget(haut);
    partage->addWidget(Courbe);
    partage->setSizes({380, 300});
    auto* cadre = new QVBoxLayout(this);
    cadre->addLayout(ligneDate);
    cadre->addWidget(Entete);
    cadre->addWidget(Etat);
    cadre->addWidget(partage, 1);
    cadre->addLayout(boutons);
}

// Fermer's accept, Escape and the close box all end here, so each one stops the work.
void TFValorisation::done(int resultat) {
    // Closed while it works: the work stops, and its end is no longer waited for.
    travail_.arreter();
    QDialog::done(resultat);
}

// Each day chosen starts a new request for the scope's single store, with monthly readings for the
// chart and the rules of the day's checks.
void TFValorisation::DateChange() {
    DemandeValorisation demande;
    demande.jour = jourDe(Date->date());
    demande.magasins = {portee_.magasin};
    demande.portee = portee_;
    demande.parMois = true;
    demande.controles = reglesDuJour();
    // A 0..0 range shows the bar as busy until avance gives a total.
    Barre->setRange(0, 0);
    Barre->show();
    Exporter->setEnabled(false);
    Etat->setText(texte("Valorisation au " + dateFrancaise(demande.jour) + " en cours…"));
    Etat->show();
    travail_.lancer(std::move(demande));
}

// A total of 0 gives the range 0..0 again, which shows the bar as busy rather than as full or
// empty.
void TFValorisation::avance(int faits, int total) {
    Barre->setRange(0, total);
    Barre->setValue(faits);
}

// The valuation is kept because the hover text and the export read it later, long after this call.
void TFValorisation::montrer(std::shared_ptr<const Valorisation> valorisation) {
    valorisation_ = std::move(valorisation);
    Barre->hide();
    Etat->hide();
    Exporter->setEnabled(true);
    Entete->setText(texte(enteteValorisation(*valorisation_)) +
                    QStringLiteral("\nChaque produit géré de la portée, à la quantité et au PMUP que le recalcul "
                                   "atteint à la fin de ce jour (son historique), rien n'étant écrit ; sous chaque "
                                   "famille, ses produits. Un clic sur un titre trie sur cette colonne.") +
                    (valorisation_->controles ? QStringLiteral(" La colonne Anomalies compte ce que les contrôles "
                                                               "trouvent dans les mouvements jusqu'à ce jour.")
                                              : QString()));
    // The table is filled before the chart; both read valorisation_.
    remplirTableau();
    remplirCourbe();
}

// valorisation_ is left as it was, the table and chart still show the last result, and Exporter
// stays disabled since DateChange turned it off.
void TFValorisation::echec(const std::string& message) {
    Barre->hide();
    Etat->setText(texte("Pas de valorisation : " + message));
    dialogues_.montrerErreur(std::runtime_error(message));
}

// Only the bar goes; Etat and Exporter are left as DateChange set them.
void TFValorisation::arrete() { Barre->hide(); }

// The walk needs v.lignes grouped by family in the same order that sousTotaux gives the families:
// suivante only moves forward, taking each line once, under the family it currently matches.
void TFValorisation::remplirTableau() {
    const Valorisation& v = *valorisation_;
    const std::vector<ColonneValorisation> colonnes = colonnesValorisation(v);
    lignes_->clear();
    QStringList titres;
    for (const ColonneValorisation& c : colonnes) titres << texte(c.titre);
    lignes_->setHorizontalHeaderLabels(titres);
    std::size_t suivante = 0;
    for (const SousTotalFamille& s : sousTotaux(v)) {
        // A family sorts among the families on its subtotal, on its code elsewhere.
        QList<QStandardItem*> famille = rangee(
            colonnes,
            [&](const ColonneValorisation& c) {
                // A family row has text only in the columns that define a subtotal; the others
                // stay empty.
                return c.sousTotal ? texte(c.sousTotal(v, s, FormatCsv::Lecture)) : QString();
            },
            [&](const ColonneValorisation& c, const QString&) {
                // Numeric subtotal columns sort families on the subtotal's value; every other
                // column sorts them on their lower-cased family code.
                return c.sousTotal && c.nombre() ? QVariant(s.somme.valeur) : QVariant(texte(s.famille).toLower());
            });
        for (QStandardItem* cellule : famille) {
            QFont gras = cellule->font();
            gras.setBold(true);
            cellule->setFont(gras);
        }
        for (; suivante < v.lignes.size() && v.lignes[suivante].famille == s.famille; ++suivante) {
            const LigneValorisation& ligne = v.lignes[suivante];
            QString anomalies;
            // Each anomaly becomes one line of the row's tooltip, prefixed with its check's title;
            // with none, the tooltip is empty.
            for (const Anomalie& a : ligne.anomalies)
                anomalies += (anomalies.isEmpty() ? QString() : QStringLiteral("\n")) +
                             texte(std::string(titreControle(a.controle)) + " : " +
                                   detailAnomalie(a, FormatCsv::Lecture));
            QList<QStandardItem*> produit = rangee(
                colonnes, [&](const ColonneValorisation& c) { return texte(c.cellule(ligne, FormatCsv::Lecture)); },
                [&](const ColonneValorisation& c, const QString& contenu) {
                    // Product cells sort on the column's numeric value, or on their text
                    // lower-cased, so letter case does not change the order.
                    return c.nombre() ? QVariant(c.valeur(ligne)) : QVariant(contenu.toLower());
                });
            for (QStandardItem* cellule : produit) {
                cellule->setToolTip(anomalies);
                // A product whose stock ends below zero is marked in red in every cell of its row.
                if (ligne.quantite < 0) cellule->setForeground(Qt::red);
            }
            // Products are appended as children of the family's first cell, which makes them a
            // subtree that the view can expand.
            famille.front()->appendRow(produit);
        }
        lignes_->appendRow(famille);
    }
    // After a refill the header sort is reset and sort(-1) restores the model's order, so a sort
    // from a previous day does not carry over.
    Tableau->header()->setSortIndicator(-1, Qt::AscendingOrder);
    tri_->sort(-1);
    Tableau->expandAll();
    for (int c = 0; c < lignes_->columnCount(); ++c) Tableau->resizeColumnToContents(c);

    QString totaux;
    // One line per total; trimmed drops the last line's trailing newline.
    for (const std::string& ligne : lignesTotauxValorisation(v, FormatCsv::Lecture)) totaux += texte(ligne) + '\n';
    Totaux->setText(totaux.trimmed());
}

// The total in a thick line, each family in a thin one, a point at each reading; a click on a series' name in the
// legend hides it or shows it again, the value axis fitting the series shown.
void TFValorisation::remplirCourbe() {
    const Valorisation& v = *valorisation_;
    // v.courbe is dereferenced without a check, so a shown valuation must carry its curve.
    const CourbeValorisation& courbe = *v.courbe;
    QChart& graphique = *Courbe->chart();
    // removeAllSeries deletes the old series; removeAxis only detaches an axis, so each axis is
    // deleted here.
    graphique.removeAllSeries();
    for (QAbstractAxis* axe : graphique.axes()) {
        graphique.removeAxis(axe);
        delete axe;
    }
    graphique.setTitle(texte("Valeur du stock en fin de mois, jusqu'au " + dateFrancaise(v.jour) +
                             " (un clic sur un nom de la légende cache ou montre sa courbe)"));
    auto* mois = new QCategoryAxis;
    mois->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (std::size_t i = 0; i < courbe.jours.size(); ++i)
        mois->append(texte(dateFrancaise(courbe.jours[i])), static_cast<double>(i));
    // With 12 months the range runs from -0.3 to 11.3, leaving a margin of 0.3 before the first
    // reading and after the last.
    mois->setRange(-0.3, static_cast<double>(courbe.jours.size()) - 0.7);
    auto* valeur = new QValueAxis;
    valeur->setTitleText(QStringLiteral("Valeur"));
    valeur->setLabelFormat(QStringLiteral("%.0f"));
    graphique.addAxis(mois, Qt::AlignBottom);
    graphique.addAxis(valeur, Qt::AlignLeft);

    // The pointers still held in Series were deleted by removeAllSeries, so the list must be
    // emptied before new series are added.
    Series.clear();
    // Its short name in the legend, its long one when a point is told.
    const auto ajouter = [&](const std::string& nom, const std::string& libelle, const std::vector<Somme>& sommes,
                             const QColor& couleur) {
        auto* serie = new QLineSeries;
        serie->setName(texte(nom));
        serie->setProperty(kLibelle, texte(libelle));
        serie->setPointsVisible(true);
        // x is the reading's index, which matches the category axis positions and the index into
        // courbe.jours; y is the value.
        for (std::size_t i = 0; i < sommes.size(); ++i) serie->append(static_cast<double>(i), sommes[i].valeur);
        graphique.addSeries(serie);
        // Once in the chart, whose look gave its line a width: only the colour is changed.
        serie->setColor(couleur);
        serie->attachAxis(mois);
        serie->attachAxis(valeur);
        Series.push_back(serie);
        QLegendMarker* marque = graphique.legend()->markers(serie).front();
        connect(marque, &QLegendMarker::clicked, this, [this, serie, marque] {
            serie->setVisible(!serie->isVisible());
            // Kept visible so that a hidden series' name can still be clicked to show it again;
            // the strike-out marks it as hidden.
            marque->setVisible(true);
            QFont police = marque->font();
            police.setStrikeOut(!serie->isVisible());
            marque->setFont(police);
            ajusterValeurs();
        });
    };
    // The total is added first, so Series.front() is the total, and it alone is widened below; its
    // long name uses the first store.
    ajouter("Total", "Total du magasin " + v.magasins.front().first, courbe.total, kCouleurTotal);
    std::size_t rang = 0;
    for (const auto& [famille, sommes] : courbe.parFamille)
        ajouter(famille.empty() ? "Sans famille" : famille, "Famille " + nomFamille(v, famille), sommes,
                couleurFamille(rang++, courbe.parFamille.size()));
    QPen epais = Series.front()->pen();
    epais.setWidth(4);
    Series.front()->setPen(epais);
    ajusterValeurs();
}

// bas and haut start at 0, so the axis always includes zero and spans at least 1: values 150 to
// 900 give 0..900 before nice numbers are applied, and with every series hidden it gives 0..1.
void TFValorisation::ajusterValeurs() {
    double bas = 0;
    double haut = 0;
    for (const QLineSeries* serie : Series)
        if (serie->isVisible())
            for (const QPointF& point : serie->points()) {
                bas = std::min(bas, point.y());
                haut = std::max(haut, point.y());
            }
    // The first vertical axis is the value axis that remplirCourbe added on the left.
    auto* axe = qobject_cast<QValueAxis*>(Courbe->chart()->axes(Qt::Vertical).value(0));
    axe->setRange(bas, std::max(haut, bas + 1));
    axe->applyNiceNumbers();
}

// Only tooltip events of the chart's viewport are handled here; returning true keeps Qt's default
// tooltip from showing.
bool TFValorisation::eventFilter(QObject* cible, QEvent* evenement) {
    if (cible != Courbe->viewport() || evenement->type() != QEvent::ToolTip)
        return QDialog::eventFilter(cible, evenement);
    // Told when the pointer rests there, that event stopped here (BulleCourbe.h).
    const auto* aide = static_cast<QHelpEvent*>(evenement);
    survoler(aide->pos(), aide->globalPos());
    return true;
}

// distance starts at kRayon, so only points within 10 pixels count; a point at an equal distance
// replaces the one found, so a tie goes to the later point or the later series.
void TFValorisation::survoler(const QPoint& vue, const QPoint& ecran) {
    constexpr int kRayon = 10;  // pixels around a point
    QChart& graphique = *Courbe->chart();
    const QPointF pointeur = pointeurSurCourbe(*Courbe, vue);
    // The nearest point within reach, of the series shown.
    QLineSeries* proche = nullptr;
    int lecture = 0;
    double distance = kRayon;
    for (QLineSeries* serie : Series) {
        if (!serie->isVisible()) continue;
        for (int i = 0; i < serie->count(); ++i) {
            const QPointF ecart = graphique.mapToPosition(serie->at(i), serie) - pointeur;
            if (std::hypot(ecart.x(), ecart.y()) > distance) continue;
            distance = std::hypot(ecart.x(), ecart.y());
            proche = serie;
            lecture = i;
        }
    }
    // With no point within reach, any tooltip already shown is hidden.
    if (!proche) {
        QToolTip::hideText();
        return;
    }
    // at() checks the index, which matches courbe.jours because each point's x is its reading's
    // index.
    const std::string& jour = valorisation_->courbe->jours.at(static_cast<std::size_t>(lecture));
    direPres(*Courbe, graphique.mapToPosition(proche->at(lecture), proche), kRayon, ecran,
             proche->property(kLibelle).toString() + QStringLiteral("\nau ") + texte(dateFrancaise(jour)) +
                 QStringLiteral(" : ") + texte(texteNombre(proche->at(lecture).y(), 2, FormatCsv::Lecture)));
}

void TFValorisation::ExporterClick() {
    const Valorisation& v = *valorisation_;
    // The directory of the proposed path is created first; the error_code keeps a failure from
    // throwing, and the file dialog opens anyway.
    const std::filesystem::path propose = cheminRapportParDefaut(societe_, portee_.magasin, std::time(nullptr),
                                                                 "valorisation-");
    std::error_code erreur;
    std::filesystem::create_directories(propose.parent_path(), erreur);
    const QString chemin = dialogues_.choisirFichierEnregistrement(
        QStringLiteral("Exporter la valorisation"), texte(propose.string()), QStringLiteral("Tableur (*.csv)"));
    // A cancelled file dialog gives an empty path, and nothing is written.
    if (chemin.isEmpty()) return;
    std::ostringstream csv;
    // The file is written in the French CSV format, while the screen uses FormatCsv::Lecture.
    ecrireValorisationCsv(csv, v, FormatCsv::Francais);
    ecrireFichierPrive(chemin.toStdString(), csv.str());
    dialogues_.informer(QStringLiteral("Valorisation exportée dans le fichier :\n") + chemin);
}
