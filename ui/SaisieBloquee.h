// Holds the input of the windows on screen while work runs beside them (FilDeTravail).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace ui {

// While it lives, the windows shown when it came take no input and none of them closes: only the windows
// shown since (the work's progress, the boxes it asks for) do. The lists the work touches are not read (see
// BoiteRecherche).
class SaisieBloquee final : public QObject {
public:
    SaisieBloquee();
    ~SaisieBloquee() override;
    SaisieBloquee(const SaisieBloquee&) = delete;
    SaisieBloquee& operator=(const SaisieBloquee&) = delete;

    bool eventFilter(QObject* cible, QEvent* evenement) override;

    // Work holds the input now.
    static bool enCours() { return enCours_ > 0; }

private:
    static inline int enCours_ = 0;
    std::vector<QPointer<QWidget>> bloquees_;
};

}  // namespace ui
