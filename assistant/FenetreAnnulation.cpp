/*
 * Runs the window that lists the kept runs, previews the undo of the chosen one, then performs it.
 * Reading the list, the preview (annuler with true) and the undo (annuler with false) each go
 * through travailler, which hands the work to fil_ under a progress window and runs its end back
 * on the window. A preview sets apercu_ and may enable BAnnuler; a new choice in the list clears
 * apercu_ and disables the button again, so the undo takes the file whose preview was last shown.
 * While the undo runs, travail_'s two callbacks move the progress window through progression_.
 * After the undo the list is read again, so its État column follows.
 */
#include "FenetreAnnulation.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

#include "Rapport.h"
#include "base.h"

namespace {

QString texte(const std::string& s) { return QString::fromStdString(s); }

// "2026-12-14 10:32:05" as "14/12/2026 10:32".
QString dateLisible(const std::string& iso) {
    // Only this exact form parses: a string with a 'T' between date and time, or without seconds,
    // gives an invalid date.
    const QDateTime quand = QDateTime::fromString(texte(iso), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An unreadable date is shown as stored, not left blank.
    return quand.isValid() ? quand.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : texte(iso);
}

// The list's columns: title, and the cell of a run; numbers set to the right.
struct Colonne {
    const char* titre;
    // Builds one cell's text from a run; the captureless lambdas of kColonnes convert to this
    // plain function pointer.
    QString (*cellule)(const RecalculConnu& recalcul);
    // Right-aligns the column in remplirListe; only the product count sets it.
    bool nombre = false;
};
// The list's column order: the constructor takes the headers from here and remplirListe fills cell
// c from entry c, so a column added here shows in both.
const Colonne kColonnes[] = {
    {"Date", [](const RecalculConnu& r) { return dateLisible(r.entete.debut); }},
    {"Société", [](const RecalculConnu& r) { return texte(r.entete.societe); }},
    {"Magasin", [](const RecalculConnu& r) { return texte(r.entete.magasin); }},
    {"Portée", [](const RecalculConnu& r) { return texte(r.entete.portee); }},
    {"Produits changés", [](const RecalculConnu& r) { return QString::number(r.produits); }, true},
    {"État", [](const RecalculConnu& r) { return r.annule ? QStringLiteral("déjà annulé") : QString(); }},
};

// The products' codes in their order, on one line after what they are.
QString ligneProduits(const char* quoi, const std::vector<std::string>& produits) {
    // No products gives an empty string, so the caller appends nothing, not even the newline.
    if (produits.empty()) return {};
    QStringList codes;
    for (const std::string& code : produits) codes << texte(code);
    // Sorted as text, not in the issue's order: codes "B2", "A9", "A10" come out as "A10, A9, B2".
    codes.sort();
    // fromUtf8 because the labels passed in carry accents; the leading newline puts this line
    // under the text it is appended to.
    return QStringLiteral("\n%1 : %2.").arg(QString::fromUtf8(quoi), codes.join(QStringLiteral(", ")));
}

}  // namespace

// societe_ is read once from datam; travail_ is built after it, as its declaration follows, and
// gets the two callbacks that feed the progress window during an undo.
TFAnnulation::TFAnnulation(Tdatam& datam, ui::FilDeTravail& fil, const ui::Dialogues& dialogues, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      dialogues_(dialogues),
      fil_(fil),
      societe_(datam.socsource.texte("SOCIETE")),
      travail_(datam, fil, dialogues,
               {[this](const std::string& groupe) { groupeCommence(groupe); },
                [this](int nombre) { produitsRestants(nombre); }}) {
    setObjectName(QStringLiteral("FAnnulation"));
    setWindowTitle(texte("Annuler un recalcul : société " + societe_));
    resize(820, 560);

    Entete = new QLabel(this);
    Entete->setWordWrap(true);
    Liste = new QTreeWidget(this);
    Liste->setObjectName(QStringLiteral("Liste"));
    Liste->setRootIsDecorated(false);
    Liste->setUniformRowHeights(true);
    Liste->setAlternatingRowColors(true);
    Liste->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList titres;
    for (const Colonne& c : kColonnes) titres << QString::fromUtf8(c.titre);
    Liste->setHeaderLabels(titres);
    Detail = new QPlainTextEdit(this);
    Detail->setObjectName(QStringLiteral("Detail"));
    Detail->setReadOnly(true);
    BApercu = new QPushButton(QStringLiteral("&Aperçu"), this);
    BApercu->setObjectName(QStringLiteral("BApercu"));
    BApercu->setToolTip(QStringLiteral("Ce que l'annulation du recalcul choisi rétablirait et ce qu'elle laisserait ; "
                                       "rien n'est modifié."));
    BAnnuler = new QPushButton(QStringLiteral("A&nnuler ce recalcul…"), this);
    BAnnuler->setObjectName(QStringLiteral("BAnnuler"));
    Fermer = new QPushButton(QStringLiteral("&Fermer"), this);
    Fermer->setObjectName(QStringLiteral("Fermer"));
    // Enter previews, which writes nothing; the undo takes a click and its question's Oui.
    for (QPushButton* b : {BApercu, BAnnuler, Fermer}) b->setAutoDefault(false);
    // With autoDefault off on all three, focus moving to BAnnuler never makes Enter trigger it;
    // Enter stays on BApercu.
    BApercu->setDefault(true);
    disposer();

    // The slots that do work go through dialogues_.relier; closing and the double click, which
    // only forward to a button, use plain connect.
    dialogues_.relier(Liste, &QTreeWidget::itemSelectionChanged, this, &TFAnnulation::ListeChange);
    // click on a disabled button does nothing, so a double click previews only when a run is
    // chosen.
    connect(Liste, &QTreeWidget::itemDoubleClicked, BApercu, &QPushButton::click);
    dialogues_.relier(BApercu, &QPushButton::clicked, this, &TFAnnulation::BApercuClick);
    dialogues_.relier(BAnnuler, &QPushButton::clicked, this, &TFAnnulation::BAnnulerClick);
    connect(Fermer, &QPushButton::clicked, this, &QDialog::accept);
    // Nothing is chosen yet: both buttons start disabled and Detail empty.
    ListeChange();
    // The reading runs on fil_; the list stays empty until its end calls remplirListe.
    lire();
}

// The heading over the list, the preview under it, the buttons last.
void TFAnnulation::disposer() {
    auto* libelleDetail = new QLabel(QStringLiteral("&Détail de l'annulation :"), this);
    libelleDetail->setBuddy(Detail);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(BApercu);
    boutons->addWidget(BAnnuler);
    boutons->addStretch();
    boutons->addWidget(Fermer);
    auto* cadre = new QVBoxLayout(this);
    cadre->addWidget(Entete);
    cadre->addWidget(Liste, 3);
    cadre->addWidget(libelleDetail);
    cadre->addWidget(Detail, 2);
    cadre->addLayout(boutons);
}

void TFAnnulation::travailler(const QString& titre, const QString& tache, TFProgression::Montrer montrer,
                              std::function<void()> travail, std::function<void()> fin) {
    // The progress window is kept in progression_, where BAnnulerClick and the undo's callbacks
    // reach it.
    progression_ = TFProgression::travailler(
        fil_, *this, titre, tache, montrer, std::move(travail),
        [this, fenetre = QPointer<TFAnnulation>(this), fin = std::move(fin)](std::exception_ptr erreur) {
            if (!fenetre) return;
            // Read before the error is examined: a stop asked turns a failure into a plain message
            // rather than an error.
            const bool arret = fil_.arretDemande();
            dialogues_.executer([&] {
                try {
                    // Rethrown only to sort the error by type; with none, the try falls through to
                    // fin.
                    if (erreur) std::rethrow_exception(erreur);
                } catch (const ErreurFichierAnnulation& e) {
                    // An unusable undo file is an error even when a stop was asked, its reason
                    // after a fixed lead-in.
                    throw std::runtime_error(std::string("Ce recalcul ne peut pas être annulé : ") + e.what());
                } catch (const std::exception&) {
                    // Whatever failed did so before the undo's first write: a stop asked is no error.
                    if (!arret) throw;
                    // fin is skipped: nothing read, previewed or undone is shown.
                    Detail->setPlainText(QStringLiteral("Arrêté à la demande : rien n'est modifié."));
                    return;
                }
                // Reached only when the work raised nothing.
                fin();
            });
        });
}

void TFAnnulation::lire() {
    // Shared between the work and its end; the work captures this vector and a copy of the
    // company, not this, as the window may be gone before it runs.
    auto recalculs = std::make_shared<std::vector<RecalculConnu>>();
    travailler(QStringLiteral("Annuler un recalcul…"), QStringLiteral("Lecture des recalculs gardés…"),
               TFProgression::Montrer::ApresUnMoment,
               // The first reading starts before the window shows, which takes input then: it may be closed before
               // the reading ends.
               [recalculs, societe = societe_] { *recalculs = TravailAnnulation::recalculs(societe); },
               [this, recalculs] {
                   // recalculs_ is replaced only here, on the window's side, right before the list
                   // is refilled from it.
                   recalculs_ = std::move(*recalculs);
                   remplirListe();
               });
}

void TFAnnulation::remplirListe() {
    // The run chosen stays chosen; at first, the company's latest is.
    const std::filesystem::path avant = choisi();
    // On the first fill the list is empty, so the first run is chosen if it belongs to the open
    // company; else the run chosen before is kept. E.g. a first reading whose front run is another
    // company's: avant is empty and nothing is selected.
    const std::filesystem::path garde =
        Liste->topLevelItemCount() > 0 || recalculs_.empty() || recalculs_.front().entete.societe != societe_
            ? avant
            : recalculs_.front().fichier;
    // The reports' folder is taken as the parent of a default report path built with no company,
    // no store and time 0.
    const QString dossier = texte(cheminRapportParDefaut("", "", 0).parent_path().string());
    Entete->setText(recalculs_.empty()
                        ? QStringLiteral("Aucun recalcul n'est gardé dans le dossier des rapports (%1) : un recalcul "
                                         "garde à côté de son rapport de quoi l'annuler.")
                              .arg(dossier)
                        : QStringLiteral("Recalculs gardés dans le dossier des rapports (%1), les plus récents "
                                         "d'abord ; ceux de la société %2 en tête. Choisissez-en un, puis Aperçu.")
                              .arg(dossier, texte(societe_)));
    // Filled again without a change of the run chosen: the preview or the undo's end shown stays.
    QSignalBlocker silence(Liste);
    // With signals blocked, clear and the setSelected calls below do not run ListeChange.
    Liste->clear();
    for (const RecalculConnu& recalcul : recalculs_) {
        auto* ligne = new QTreeWidgetItem(Liste);
        for (int c = 0; c < static_cast<int>(std::size(kColonnes)); ++c) {
            ligne->setText(c, kColonnes[c].cellule(recalcul));
            if (kColonnes[c].nombre) ligne->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        if (recalcul.entete.societe != societe_) {
            // Without flags the row is disabled and cannot be selected; its tooltip tells why.
            ligne->setFlags(Qt::NoItemFlags);
            for (int c = 0; c < Liste->columnCount(); ++c)
                ligne->setToolTip(c, texte("Recalcul de la société " + recalcul.entete.societe +
                                           " : il s'annule une fois cette société ouverte."));
        }
        // Matched by file, so the choice survives a refill in which the run moved in the list.
        if (!garde.empty() && recalcul.fichier == garde) ligne->setSelected(true);
    }
    for (int c = 0; c < Liste->columnCount(); ++c) Liste->resizeColumnToContents(c);
    // Unblocked before the comparison, so the single ListeChange call below is the only reaction
    // to the refill.
    silence.unblock();
    // E.g. the first reading selecting the company's latest run calls ListeChange, which enables
    // BApercu; an unchanged choice keeps Detail's text.
    if (choisi() != avant) ListeChange();
}

std::filesystem::path TFAnnulation::choisi() const {
    const QList<QTreeWidgetItem*> choisis = Liste->selectedItems();
    // Single selection: the first selected item is the only one.
    if (choisis.isEmpty()) return {};
    // The row's index is taken as the run's index in recalculs_, as remplirListe adds one
    // top-level row per run in order; at throws if the index is out of range.
    return recalculs_.at(static_cast<std::size_t>(Liste->indexOfTopLevelItem(choisis.front()))).fichier;
}

void TFAnnulation::ListeChange() {
    // A new choice forgets the preview, so BAnnuler stays off until the new run is previewed.
    apercu_.clear();
    BApercu->setEnabled(!choisi().empty());
    BAnnuler->setEnabled(false);
    Detail->setPlainText(choisi().empty() ? QString()
                                          : QStringLiteral("Aperçu : ce que l'annulation de ce recalcul rétablirait, "
                                                           "et ce qu'elle laisserait ; rien n'est modifié."));
}

void TFAnnulation::BApercuClick() {
    const std::filesystem::path fichier = choisi();
    if (fichier.empty()) return;
    // Filled by the work, read by the end once the work is over.
    auto issue = std::make_shared<IssueAnnulation>();
    travailler(QStringLiteral("Aperçu de l'annulation…"),
               QStringLiteral("Lecture de ce que l'annulation rétablirait…"), TFProgression::Montrer::ApresUnMoment,
               [this, fichier, issue] { *issue = travail_.annuler(fichier, true); },
               [this, fichier, issue] { montrerApercu(fichier, *issue); });
}

void TFAnnulation::montrerApercu(const std::filesystem::path& fichier, const IssueAnnulation& issue) {
    apercu_ = fichier;
    // The products the undo will go through, which sizes its progress bar: e.g. 8 to restore, 2
    // left and 3 already as before give 13.
    produitsApercu_ = static_cast<int>(issue.retablis.size() + issue.laisses.size()) + issue.dejaAvant;
    // trimmed drops the report text's trailing newlines, so the product line follows it directly.
    Detail->setPlainText(texte(texteAnnulation(issue, true)).trimmed() +
                         ligneProduits("Produits à rétablir", issue.retablis));
    // The undo is offered only when the preview found something to put back.
    BAnnuler->setEnabled(!issue.retablis.empty());
}

void TFAnnulation::BAnnulerClick() {
    // Without a preview shown there is no file to undo.
    if (apercu_.empty()) return;
    auto issue = std::make_shared<IssueAnnulation>();
    // Aussitot shows the progress window at once, where the reading and the preview wait a moment
    // first.
    travailler(QStringLiteral("Annulation…"), QStringLiteral("Préparation de l'annulation…"),
               TFProgression::Montrer::Aussitot,
               [this, fichier = apercu_, issue] { *issue = travail_.annuler(fichier, false); },
               [this, issue] { montrerFin(*issue); });
    // Its button stops it as a run's does.
    progression_->decrire(QStringLiteral("Préparation de l'annulation…"), QStringLiteral("&Arrêter"));
    progression_->Arreter->setToolTip(QStringLiteral("Arrête l'annulation après le groupe de produits en cours : "
                                                     "les produits déjà rétablis le restent, chacun entier."));
}

void TFAnnulation::groupeCommence(const std::string& groupe) {
    // Called by travail_ as each group starts; when no progress window is open the guarded pointer
    // is null and nothing is shown.
    if (progression_) progression_->Passe->setText(texte(groupe));
}

void TFAnnulation::produitsRestants(int nombre) {
    if (!progression_) return;
    // The preview's count is the maximum unless more remain: e.g. 13 from the preview and 10 left
    // set a maximum of 13 and a value of 3.
    progression_->Barre->setMaximum(std::max(produitsApercu_, nombre));
    progression_->Barre->setValue(progression_->Barre->maximum() - nombre);
}

void TFAnnulation::montrerFin(const IssueAnnulation& issue) {
    // Answered Non: nothing more is said, the preview stays for another try.
    if (issue.refusee) return;
    // Once undone the preview no longer describes the base: it is dropped and the button stays off
    // until a new preview.
    apercu_.clear();
    BAnnuler->setEnabled(false);
    const QString fin = texte(texteAnnulation(issue, false)).trimmed();
    Detail->setPlainText(fin + ligneProduits("Produits rétablis", issue.retablis));
    // The list says now that the run is taken back.
    lire();
    // The report's path is added only when something was put back and the run has a report.
    const QString rapport = issue.retablis.empty() || issue.run.rapport.empty()
                                ? QString()
                                : QStringLiteral("Rapport du recalcul, qui le dit annulé :\n") + texte(issue.run.rapport);
    // Stopped as the user asked: no error, the path last. An error box: the path not last, as that box ends its
    // message with a full stop.
    if (!issue.erreur.empty() && !issue.arrete)
        throw std::runtime_error((rapport.isEmpty() ? fin : rapport + "\n\n" + fin).toStdString());
    dialogues_.informer(rapport.isEmpty() ? fin : fin + "\n\n" + rapport);
}
