/*
 * Moves a stacked widget between its pages when either button is pressed. Each move asks the
 * answers for the target page, shows it only if it is in range, then resets both buttons and moves
 * the focus. The answers are asked again at every button update, so they run more often than the
 * page changes.
 */
#include "GestionnairePages.h"

namespace ui {

GestionnairePages::GestionnairePages(QStackedWidget& pages, QAbstractButton& suivant, QAbstractButton& precedent,
                                     Reponses reponses, const Dialogues& dialogues)
    : pages_(pages), suivant_(suivant), precedent_(precedent), reponses_(std::move(reponses)) {
    dialogues.relier(&suivant_, &QAbstractButton::clicked, this, &GestionnairePages::suivant);
    dialogues.relier(&precedent_, &QAbstractButton::clicked, this, &GestionnairePages::precedent);
    // Page 0 is shown before the buttons are first set, so the first answers are about it.
    pages_.setCurrentIndex(0);
    dialogues.executer([this] { mettreAJourBoutons(); });
}

int GestionnairePages::pageSuivante() const {
    const int courante = pages_.currentIndex();
    // With 3 pages and page 2 shown, the default is -1, not 3.
    int nouvelle = courante + 1 < pages_.count() ? courante + 1 : -1;
    if (reponses_.suivante) reponses_.suivante(courante, nouvelle);
    return nouvelle;
}

int GestionnairePages::pagePrecedente() const {
    const int courante = pages_.currentIndex();
    int nouvelle = courante - 1;
    if (reponses_.precedente) reponses_.precedente(courante, nouvelle);
    return nouvelle;
}

void GestionnairePages::suivant() { montrer(pageSuivante()); }

void GestionnairePages::precedent() { montrer(pagePrecedente()); }

void GestionnairePages::montrer(int page) {
    // A negative answer, or one past the last page, leaves the page, the buttons and the focus as
    // they were.
    if (page < 0 || page >= pages_.count()) return;
    pages_.setCurrentIndex(page);
    if (reponses_.pageChangee) reponses_.pageChangee();
    mettreAJourBoutons();
    donnerFocus();
}

void GestionnairePages::donnerFocus() {
    // The window's tab order, from its start: the page's controls need not follow the page in it.
    QWidget* page = pages_.currentWidget();
    QWidget* fenetre = pages_.window();
    // Goes once round the window's focus chain and stops when it comes back to the window; if
    // nothing in the page can take tab focus, the focus stays where it was.
    for (QWidget* w = fenetre->nextInFocusChain(); w != fenetre; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void GestionnairePages::mettreAJourBoutons() {
    // Asked from the page now shown, with no change of page.
    precedent_.setEnabled(pagePrecedente() >= 0);
    suivant_.setEnabled(pageSuivante() >= 0);
}

}  // namespace ui
