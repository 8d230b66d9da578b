// What a person does with the mouse and the keyboard on the program's drop-down boxes, for widget tests:
// every gesture goes to the widget the person touches (the box, or its opened list), never to a setter.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include "FilDeTravail.h"

namespace geste {

// Longer than the 100 ms a button takes to be clicked after its accelerator.
inline constexpr int kClicAnime = 200;
// How long a person waits for work beside the windows before giving up on the program.
inline constexpr int kPatience = 60000;

// Does the gesture, then waits as a person does for the work it started beside the windows and for what its
// end shows; true when it started some. A gesture that starts none, or is made while work is in hand (in one of
// its boxes), waits for nothing.
template <class Geste>
bool puisAttendre(const ui::FilDeTravail& fil, Geste geste) {
    const bool dejaAuTravail = fil.occupe();
    geste();
    if (dejaAuTravail || !fil.occupe()) return false;
    (void)QTest::qWaitFor([&] { return !fil.occupe(); }, kPatience);
    return true;
}

// The row of the box's list whose shown column holds the text; -1 when none does.
inline int ligne(const QComboBox* boite, const QString& texte) {
    return boite->findText(texte, Qt::MatchExactly);
}

// Opens the box's list with a click on the box, as a person does: after what the screen had still to do
// (a window activated late would close the list at once).
inline QAbstractItemView* ouvrir(QComboBox* boite) {
    QCoreApplication::processEvents();
    QTest::mouseClick(boite, Qt::LeftButton);
    if (boite->view()->isVisible()) (void)QTest::qWaitForWindowExposed(boite->view()->window());
    return boite->view();
}

// Clicks the row of the opened list: brought into sight as the scroll bar would, pointed at until the list
// highlights it (on an X server the pointer moves a moment later), then clicked on the list's viewport
// inside the row's rectangle.
inline void cliquerLigne(QComboBox* boite, int ligne) {
    QAbstractItemView* vue = boite->view();
    const QModelIndex index = vue->model()->index(ligne, boite->modelColumn());
    vue->scrollTo(index);
    const QPoint centre = vue->visualRect(index).center();
    QTest::mouseMove(vue->viewport(), centre);
    (void)QTest::qWaitFor([&] { return vue->currentIndex().row() == ligne; }, 2000);
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, centre);
}

// Opens the box with the mouse and clicks the row that shows the text.
inline void choisir(QComboBox* boite, const QString& texte) {
    ouvrir(boite);
    cliquerLigne(boite, ligne(boite, texte));
}

// Where a key typed now goes, once the screen has done what it had to (a person is never faster than it):
// the opened list when there is one, else the control with the focus, else the window.
inline QWidget* cibleClavier(QWidget* fenetre) {
    QCoreApplication::processEvents();
    if (QWidget* liste = QApplication::activePopupWidget()) return liste->focusWidget() ? liste->focusWidget() : liste;
    return QApplication::focusWidget() ? QApplication::focusWidget() : fenetre;
}

inline void taper(QWidget* fenetre, Qt::Key touche, Qt::KeyboardModifiers modificateurs = {}) {
    QTest::keyClick(cibleClavier(fenetre), touche, modificateurs);
    // A button pressed by its accelerator shows itself pressed, then is clicked a moment later.
    if (modificateurs & Qt::AltModifier) QTest::qWait(kClicAnime);
}

// Text typed one character at a time, each to where the focus is at that moment; a letter with an accent
// is its own key, as on a French keyboard.
inline void taper(QWidget* fenetre, const QString& texte) {
    for (const QChar c : texte)
        QTest::sendKeyEvent(QTest::Click, cibleClavier(fenetre), Qt::Key(c.toUpper().unicode()), QString(c), {});
}

// Does what a person does with the next modal window of that kind once it shows: the gesture is run from the
// event loop of the window's own run, as soon as the window is up (a person waits for it).
template <class Fenetre, class Geste>
void quandApparait(Geste geste) {
    auto* attente = new QTimer;
    QObject::connect(attente, &QTimer::timeout, [attente, geste]() mutable {
        auto* fenetre = dynamic_cast<Fenetre*>(QApplication::activeModalWidget());
        if (!fenetre || !fenetre->isVisible()) return;
        attente->stop();
        attente->deleteLater();
        geste(fenetre);
    });
    attente->start(10);
}

}  // namespace geste
