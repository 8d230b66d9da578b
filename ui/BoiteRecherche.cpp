#include "BoiteRecherche.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "Requete.h"
#include "SaisieBloquee.h"

namespace ui {

namespace {

constexpr int kLignesDeroulees = 8;
constexpr int kRoleCle = Qt::UserRole;

// The text as typed letters are compared with it: without accents and in small letters, so that "e" finds
// "Électricité".
QString sansAccents(const QString& texte) {
    QString lettres;
    for (const QChar c : texte.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) lettres += c;
    return lettres.toCaseFolded();
}

// The drop-down's rows, every column side by side. Letters typed within the keyboard interval add up and
// go to the first row whose first column starts with them, accents and capitals aside; the same letter
// again goes on to the next such row; after a pause a new search starts from the top.
class VueLignes final : public QTableView {
public:
    explicit VueLignes(QWidget* parent) : QTableView(parent) {
        horizontalHeader()->hide();
        horizontalHeader()->setStretchLastSection(true);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setShowGrid(false);
        setWordWrap(false);
    }

    // A list of rows: Home and End go to the first and the last row, Left and Right nowhere.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modificateurs) override {
        switch (action) {
            case MoveHome:
                return model()->index(0, 0);
            case MoveEnd:
                return model()->index(model()->rowCount() - 1, 0);
            case MoveLeft:
            case MoveRight:
                return currentIndex();
            default:
                return QTableView::moveCursor(action, modificateurs);
        }
    }

    void keyboardSearch(const QString& saisie) override {
        if (saisie.isEmpty()) return;
        if (!frappe_.isValid() || frappe_.restart() > QApplication::keyboardInputInterval()) cherche_.clear();
        frappe_.start();
        cherche_ += saisie;
        const bool memeLettre = cherche_.count(cherche_.front()) == cherche_.size();
        const QString debut = sansAccents(memeLettre ? cherche_.left(1) : cherche_);
        const int n = model()->rowCount();
        const int depart = memeLettre && cherche_.size() > 1 && currentIndex().isValid() ? currentIndex().row() + 1 : 0;
        for (int i = 0; i < n; ++i) {
            const QModelIndex index = model()->index((depart + i) % n, 0);
            if (sansAccents(index.data().toString()).startsWith(debut)) {
                setCurrentIndex(index);
                return;
            }
        }
    }

private:
    QElapsedTimer frappe_;
    QString cherche_;
};

}  // namespace

BoiteRecherche::BoiteRecherche(Requete& requete, std::string cle, std::vector<std::string> colonnes,
                               const Dialogues& dialogues, QWidget* parent)
    : QComboBox(parent),
      requete_(requete),
      cle_(std::move(cle)),
      colonnes_(std::move(colonnes)),
      dialogues_(dialogues),
      lignes_(new QStandardItemModel(0, static_cast<int>(colonnes_.size()), this)) {
    // A list under the box, as tall as asked, rather than a menu over it that the style sizes itself.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setModel(lignes_);
    auto* vue = new VueLignes(this);
    setView(vue);
    vue->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMaxVisibleItems(kLignesDeroulees);
    setCurrentIndex(-1);
    dialogues_.relier(this, &QComboBox::activated, this, &BoiteRecherche::choisirCourante);
}

void BoiteRecherche::setValeur(const QString& valeur) {
    valeur_ = valeur;
    recharger();
    if (lisible()) requete_.locate(cle_, valeur_.toStdString());
}

bool BoiteRecherche::lisible() const { return !SaisieBloquee::enCours() && requete_.active(); }

void BoiteRecherche::recharger() {
    // While work runs beside the window, the rows read last stay.
    if (SaisieBloquee::enCours()) {
        montrerValeur();
        return;
    }
    lignes_->removeRows(0, lignes_->rowCount());
    if (requete_.active()) {
        const bool enFin = requete_.eof();
        const std::string courante = requete_.texte(cle_);
        for (requete_.first(); !requete_.eof(); requete_.next()) {
            QList<QStandardItem*> ligne;
            for (const std::string& colonne : colonnes_)
                ligne.append(new QStandardItem(QString::fromStdString(requete_.texte(colonne))));
            ligne.front()->setData(QString::fromStdString(requete_.texte(cle_)), kRoleCle);
            lignes_->appendRow(ligne);
        }
        if (!enFin) requete_.locate(cle_, courante);
    }
    montrerValeur();
}

void BoiteRecherche::montrerValeur() {
    setCurrentIndex(valeur_.isEmpty() ? -1 : findData(valeur_, kRoleCle));
}

void BoiteRecherche::showPopup() {
    bool pret = true;
    dialogues_.executer([&] {
        if (avantOuverture_) pret = avantOuverture_();
        if (pret) recharger();
    });
    if (!pret) return;
    auto* vue = static_cast<QTableView*>(view());
    // The row under the pointer is highlighted, as the row a click will choose (the style turns it off).
    vue->setMouseTracking(true);
    vue->setFont(font());
    vue->verticalHeader()->setDefaultSectionSize(vue->fontMetrics().height() + 4);
    mesurerColonnes();
    QComboBox::showPopup();
    elargirListe();
}

void BoiteRecherche::mesurerColonnes() {
    auto* vue = static_cast<QTableView*>(view());
    const QFontMetrics mesure(vue->font());
    // The item's own margins on either side, and a blank between columns.
    const int marges = 2 * (vue->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vue) + 1) +
                       mesure.horizontalAdvance(QStringLiteral("  "));
    for (int c = 0; c < lignes_->columnCount(); ++c) {
        int largeur = 0;
        for (int r = 0; r < lignes_->rowCount(); ++r)
            largeur = std::max(largeur, mesure.horizontalAdvance(lignes_->item(r, c)->text()));
        vue->setColumnWidth(c, largeur + marges);
    }
}

void BoiteRecherche::elargirListe() {
    auto* vue = static_cast<QTableView*>(view());
    QWidget* liste = vue->window();
    int colonnes = 0;
    for (int c = 0; c < lignes_->columnCount(); ++c) colonnes += vue->columnWidth(c);
    const int voulue = colonnes + liste->width() - vue->viewport()->width();
    if (liste->width() >= voulue) return;
    QRect cadre = liste->geometry();
    cadre.setWidth(voulue);
    // Kept on the screen: a list too wide for its place opens further left.
    const QRect ecran = screen()->availableGeometry();
    if (cadre.right() > ecran.right()) cadre.moveRight(ecran.right());
    liste->setGeometry(cadre);
}

void BoiteRecherche::focusInEvent(QFocusEvent* evenement) {
    // Back from the list, the choice made in it is still to be reported: reading the rows now would lose it.
    if (evenement->reason() != Qt::PopupFocusReason) dialogues_.executer([this] { recharger(); });
    QComboBox::focusInEvent(evenement);
}

void BoiteRecherche::choisirCourante() {
    valeur_ = currentData(kRoleCle).toString();
    if (lisible()) requete_.locate(cle_, valeur_.toStdString());
}

}  // namespace ui
