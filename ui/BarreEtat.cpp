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
    }
}

void BarreEtat::setTexte(int panneau, const QString& texte) {
    QLabel* etiquette = panneaux_.at(panneau);
    etiquette->setText(texte);
    etiquette->repaint();
}

}  // namespace ui
