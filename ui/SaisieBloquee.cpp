/*
 * Blocks input to the windows visible when the object is made, through one filter on the whole
 * application for as long as it lives; windows opened later are not filtered. A shared counter
 * tells whether any block is active.
 */
#include "SaisieBloquee.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>

#include "Application.h"

namespace ui {

namespace {

bool estUneSaisie(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace

SaisieBloquee::SaisieBloquee() {
    // A counter rather than a flag, so nested blocks keep enCours true until the last one ends.
    ++enCours_;
    // QPointer turns null if a window is destroyed meanwhile, so it stops matching.
    for (QWidget* fenetre : QApplication::topLevelWidgets())
        if (fenetre->isVisible()) bloquees_.emplace_back(fenetre);
    QCoreApplication::instance()->installEventFilter(this);
}

SaisieBloquee::~SaisieBloquee() {
    QCoreApplication::instance()->removeEventFilter(this);
    --enCours_;
    // A signal of the end that came during the work closes the program once the handler that ran it is over.
    if (auto* application = dynamic_cast<Application*>(QCoreApplication::instance()))
        QMetaObject::invokeMethod(application, [application] { application->fermerSiFinParSignal(); },
                                  Qt::QueuedConnection);
}

bool SaisieBloquee::eventFilter(QObject* cible, QEvent* evenement) {
    const auto* controle = qobject_cast<QWidget*>(cible);
    if (!controle || !estUneSaisie(evenement->type())) return false;
    // Matching by top-level window blocks every control inside a blocked window.
    const QWidget* fenetre = controle->window();
    const auto bloquee = [fenetre](const QPointer<QWidget>& b) { return b == fenetre; };
    if (std::none_of(bloquees_.begin(), bloquees_.end(), bloquee)) return false;
    evenement->ignore();  // a close event left accepted would still close
    return true;
}

}  // namespace ui
