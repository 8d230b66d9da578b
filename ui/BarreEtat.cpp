/*
 * Builds the status bar's sunken panels from the given texts and widths, and keeps each panel's
 * whole text beside its label so that texte() returns it even when the panel shows it shortened.
 * setTexte fits a new text into the label's room, elided in its middle, puts the whole text in the
 * tooltip only when it was shortened, and paints it at once.
 */
#include "BarreEtat.h"

#include <algorithm>

namespace ui {

BarreEtat::BarreEtat(std::initializer_list<Panneau> panneaux, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (const Panneau& p : panneaux) {
        auto* etiquette = new QLabel(p.texte, this);
        etiquette->setFrameShape(QFrame::Panel);
        etiquette->setFrameShadow(QFrame::Sunken);
        // Never narrower than the panel's first text with its frame, whatever the type size.
        etiquette->setFixedWidth(std::max(p.largeur, etiquette->sizeHint().width()));
        addWidget(etiquette);
        panneaux_.push_back(etiquette);
        textes_.push_back(p.texte);
    }
}

void BarreEtat::setTexte(int panneau, const QString& texte) {
    QLabel* etiquette = panneaux_.at(static_cast<std::size_t>(panneau));
    textes_.at(static_cast<std::size_t>(panneau)) = texte;
    // The room is the label's contents width less both margins, the indent and the width of one
    // space, so a shortened text stops short of the frame.
    const int place = etiquette->contentsRect().width() - 2 * etiquette->margin() - etiquette->indent() -
                      etiquette->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const QString montre = etiquette->fontMetrics().elidedText(texte, Qt::ElideMiddle, place);
    etiquette->setText(montre);
    etiquette->setToolTip(montre == texte ? QString() : texte);
    // repaint() paints now, not at the event loop's next pass.
    etiquette->repaint();
}

}  // namespace ui
