#include "FenetreHistorique.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QSplitter>
#include <QValueAxis>
#include <QVBoxLayout>

#include "Tableau.h"

namespace {

QString texte(const std::string& s) { return QString::fromStdString(s); }

// A movement's day as a moment of the chart: midnight of that date.
qint64 moment(const std::string& dateIso) {
    return QDateTime(QDate::fromString(texte(dateIso), Qt::ISODate), QTime(0, 0)).toMSecsSinceEpoch();
}

}  // namespace

TFHistorique::TFHistorique(const HistoriqueProduit& h, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("FHistorique"));
    setWindowTitle(texte("Historique du coût : " + h.produit + ", magasin " + h.magasin));
    resize(1000, 680);
    const EtatCout& ouverture = h.historique.ouverture;
    const BilanProduit& fin = h.historique.bilan;
    Entete = new QLabel(texte(h.produit + " — " + h.description + "\nMagasin " + h.magasin + " (" + h.nomMagasin +
                              ") ; stock d'ouverture " + nombreFrancais(ouverture.Qte.versReel(), 4) +
                              " au coût de " + nombreFrancais(ouverture.Pmup.versReel(), 4) + " ; en fin de journal " +
                              nombreFrancais(fin.quantiteRecalculee, 4) + " au coût de " +
                              nombreFrancais(fin.coutApres, 4)),
                        this);

    const QStringList titres = {QStringLiteral("Date"),      QStringLiteral("Pièce"),         QStringLiteral("Mouvement"),
                                QStringLiteral("Bon"),       QStringLiteral("Quantité"),      QStringLiteral("Prix unitaire"),
                                QStringLiteral("Stock"),     QStringLiteral("PMUP")};
    Mouvements = new QTableWidget(static_cast<int>(h.historique.mouvements.size()), titres.size(), this);
    Mouvements->setObjectName(QStringLiteral("Mouvements"));
    Mouvements->setHorizontalHeaderLabels(titres);
    Mouvements->verticalHeader()->hide();
    Mouvements->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Mouvements->setSelectionBehavior(QAbstractItemView::SelectRows);

    SeriePmup = new QLineSeries;
    SeriePmup->setName(QStringLiteral("PMUP"));
    SerieStock = new QLineSeries;
    SerieStock->setName(QStringLiteral("Quantité en stock"));
    const auto& mouvements = h.historique.mouvements;
    if (!mouvements.empty()) {
        // The opening state the day before the first movement.
        const qint64 veille = moment(mouvements.front().first.DATE_BON) - 86400000;
        SeriePmup->append(veille, ouverture.Pmup.versReel());
        SerieStock->append(veille, ouverture.Qte.versReel());
    }
    for (int i = 0; i < static_cast<int>(mouvements.size()); ++i) {
        const auto& [l, etat] = mouvements[static_cast<std::size_t>(i)];
        const QDate jour = QDate::fromString(texte(l.DATE_BON), Qt::ISODate);
        const QStringList cellules = {
            jour.toString(QStringLiteral("dd/MM/yyyy")), texte(l.PIECE), texte(std::string(libelleMouvement(l.PIECE))),
            QString::number(l.NUMBON), texte(nombreFrancais(estEntrant(l.PIECE) ? l.QTE : -l.QTE, 2, true)),
            texte(nombreFrancais(l.PUHT, 4)), texte(nombreFrancais(etat.Qte.versReel(), 4)),
            texte(nombreFrancais(etat.Pmup.versReel(), 4))};
        for (int c = 0; c < cellules.size(); ++c) {
            auto* cellule = new QTableWidgetItem(cellules[c]);
            if (c >= 3) cellule->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Mouvements->setItem(i, c, cellule);
        }
        SeriePmup->append(moment(l.DATE_BON), etat.Pmup.versReel());
        SerieStock->append(moment(l.DATE_BON), etat.Qte.versReel());
    }
    Mouvements->resizeColumnsToContents();

    auto* graphique = new QChart;
    graphique->setTitle(QStringLiteral("PMUP et quantité en stock après chaque mouvement"));
    // Decimal commas on the axes, like every number the program shows.
    graphique->setLocale(QLocale(QLocale::French, QLocale::France));
    graphique->setLocalizeNumbers(true);
    graphique->addSeries(SeriePmup);
    graphique->addSeries(SerieStock);
    auto* temps = new QDateTimeAxis;
    temps->setFormat(QStringLiteral("dd/MM/yy"));
    temps->setTitleText(QStringLiteral("Date"));
    graphique->addAxis(temps, Qt::AlignBottom);
    auto* cout = new QValueAxis;
    cout->setTitleText(QStringLiteral("PMUP"));
    cout->setLabelFormat(QStringLiteral("%.2f"));
    graphique->addAxis(cout, Qt::AlignLeft);
    auto* quantite = new QValueAxis;
    quantite->setTitleText(QStringLiteral("Quantité"));
    quantite->setLabelFormat(QStringLiteral("%.0f"));
    graphique->addAxis(quantite, Qt::AlignRight);
    for (QLineSeries* serie : {SeriePmup, SerieStock}) serie->attachAxis(temps);
    SeriePmup->attachAxis(cout);
    SerieStock->attachAxis(quantite);
    Courbe = new QChartView(graphique, this);
    Courbe->setObjectName(QStringLiteral("Courbe"));
    Courbe->setRenderHint(QPainter::Antialiasing);

    Fermer = new QPushButton(QStringLiteral("&Fermer"), this);
    Fermer->setDefault(true);
    connect(Fermer, &QPushButton::clicked, this, &QDialog::accept);
    auto* partage = new QSplitter(Qt::Vertical, this);
    partage->addWidget(Mouvements);
    partage->addWidget(Courbe);
    partage->setStretchFactor(1, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(Fermer);
    auto* cadre = new QVBoxLayout(this);
    cadre->addWidget(Entete);
    cadre->addWidget(partage, 1);
    cadre->addLayout(boutons);
}
