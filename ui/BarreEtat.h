// A status bar of fixed-width panels, each at least as wide as its first text, whose new text is painted at
// once, so that progress shows as it comes. A text longer than its panel gives way in its middle ("…"), its
// start and its end (a product's code) in sight, and shows whole over the panel.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <initializer_list>
#include <vector>

namespace ui {

class BarreEtat final : public QStatusBar {
public:
    struct Panneau {
        QString texte;
        int largeur;
    };

    explicit BarreEtat(std::initializer_list<Panneau> panneaux, QWidget* parent = nullptr);
    BarreEtat(const BarreEtat&) = delete;
    BarreEtat& operator=(const BarreEtat&) = delete;

    // The panel's whole text.
    QString texte(int panneau) const { return textes_.at(static_cast<std::size_t>(panneau)); }
    void setTexte(int panneau, const QString& texte);

private:
    std::vector<QLabel*> panneaux_;
    std::vector<QString> textes_;
};

}  // namespace ui
