#include "Dialogues.h"

#include <QAbstractButton>
#include <algorithm>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTreeView>

#include <cstdio>

#include "Abandon.h"
#include "Application.h"

namespace ui {

namespace {

// A box that, once shown at its size, moves out of the way of a window: under it, else over it, else beside
// it, as the screen allows; where it was put when none fits.
class BoiteACote final : public QMessageBox {
public:
    BoiteACote(QMessageBox::Icon icone, const QString& titre, const QString& texte, const QWidget* fenetre)
        : QMessageBox(icone, titre, texte, QMessageBox::Ok), fenetre_(fenetre) {}

protected:
    void showEvent(QShowEvent* evenement) override {
        QMessageBox::showEvent(evenement);
        if (!fenetre_ || !fenetre_->isVisible()) return;
        const QRect autour = fenetre_->frameGeometry();
        const QRect ecran = fenetre_->screen()->availableGeometry();
        QRect boite = frameGeometry();
        const int ecart = 8;
        boite.moveCenter(QPoint(autour.center().x(), boite.center().y()));
        for (const QPoint coin : {QPoint(boite.left(), autour.bottom() + ecart),
                                  QPoint(boite.left(), autour.top() - ecart - boite.height()),
                                  QPoint(autour.right() + ecart, autour.top()),
                                  QPoint(autour.left() - ecart - boite.width(), autour.top())}) {
            boite.moveTopLeft(coin);
            if (ecran.contains(boite)) {
                move(boite.topLeft());
                return;
            }
        }
    }

private:
    QPointer<const QWidget> fenetre_;
};

// Room for a report's name beside the sizes, types and dates of the files around it.
constexpr int kLargeurDialogueFichiers = 860;

// The file dialog's sizes and dates in the program's language (French), not in the workstation's.
class FichiersEnFrancais final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& indice, int role) const override {
        const auto* fichiers = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !fichiers) return QIdentityProxyModel::data(indice, role);
        const QModelIndex source = mapToSource(indice);
        const QLocale francais;
        if (indice.column() == kColonneTaille && !fichiers->isDir(source))
            return francais.formattedDataSize(fichiers->size(source), 1, QLocale::DataSizeTraditionalFormat);
        if (indice.column() == kColonneDate)
            return francais.toString(fichiers->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(indice, role);
    }

private:
    static constexpr int kColonneTaille = 1;
    static constexpr int kColonneDate = 3;
};

}  // namespace

QString texteErreur(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

Dialogues::Dialogues(QString titre, Repondeur repondeur)
    : titre_(std::move(titre)), repondeur_(std::move(repondeur)) {}

QMessageBox::StandardButton Dialogues::montrer(QMessageBox& boite) const {
    // A line without a blank (a file's path) kept whole: the box is at least as wide as it.
    int largeur = 0;
    for (const QString& ligne : boite.text().split(QLatin1Char('\n')))
        if (!ligne.contains(QLatin1Char(' '))) largeur = std::max(largeur, boite.fontMetrics().horizontalAdvance(ligne));
    if (largeur > 0)
        boite.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: %1px; }").arg(largeur + 8));
    if (repondeur_) return repondeur_(boite);
    // Ending on a signal, nobody is there to answer: the text goes to the error output, the answer is No.
    if (finParSignal()) {
        std::fprintf(stderr, "%s\n", boite.text().toLocal8Bit().constData());
        return QMessageBox::No;
    }
    return static_cast<QMessageBox::StandardButton>(boite.exec());
}

bool Dialogues::confirmer(const QString& question, ParDefaut parDefaut) const {
    QMessageBox boite(QMessageBox::Question, QStringLiteral("Confirmation"), question,
                      QMessageBox::Yes | QMessageBox::No);
    boite.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
    boite.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
    boite.setDefaultButton(parDefaut == ParDefaut::Oui ? QMessageBox::Yes : QMessageBox::No);
    return montrer(boite) == QMessageBox::Yes;
}

Dialogues::Reponse Dialogues::confirmerOuReessayer(const QString& question) const {
    QMessageBox boite(QMessageBox::Question, QStringLiteral("Confirmation"), question,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry);
    boite.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
    boite.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
    boite.button(QMessageBox::Retry)->setText(QStringLiteral("&Réessayer"));
    boite.setDefaultButton(QMessageBox::Yes);
    switch (montrer(boite)) {
        case QMessageBox::Yes:
            return Reponse::Oui;
        case QMessageBox::Retry:
            return Reponse::Reessayer;
        default:
            return Reponse::Non;
    }
}

void Dialogues::informer(const QString& message) const {
    QMessageBox boite(QMessageBox::NoIcon, titre_, message, QMessageBox::Ok);
    montrer(boite);
}

QString Dialogues::choisirFichierEnregistrement(const QString& titre, const QString& propose,
                                               const QString& filtre) const {
    // Qt's own dialog (in French through the application's translation), whatever the desktop's is.
    QFileDialog dialogue(QApplication::activeWindow(), titre, propose, filtre);
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    dialogue.setProxyModel(new FichiersEnFrancais(&dialogue));
    dialogue.setAcceptMode(QFileDialog::AcceptSave);
    // The size, the type and the date as wide as their texts, in French longer than the dialog's English
    // samples; the name takes the rest of a dialog wide enough for a report's name.
    if (auto* fichiers = dialogue.findChild<QTreeView*>()) {
        QHeaderView* titres = fichiers->header();
        titres->setSectionResizeMode(QHeaderView::ResizeToContents);
        titres->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    dialogue.resize(kLargeurDialogueFichiers, dialogue.sizeHint().height());
    if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty()) return {};
    return dialogue.selectedFiles().front();
}

void Dialogues::montrerErreur(const std::exception& erreur) const {
    if (dynamic_cast<const Abandon*>(&erreur)) return;
    BoiteACote boite(QMessageBox::Critical, titre_, texteErreur(QString::fromUtf8(erreur.what())),
                     QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                       : QApplication::activeWindow());
    montrer(boite);
}

void Dialogues::executer(const std::function<void()>& gestionnaire) const noexcept {
    try {
        gestionnaire();
    } catch (const std::exception& erreur) {
        montrerErreur(erreur);
    }
}

}  // namespace ui
