// A list-only drop-down over the rows of a query of the data layer. Its value is the key field of the chosen
// row; the box shows the first of its columns and the drop-down lists all of them, eight rows at a time,
// each column as wide as its longest text. The rows are read again whenever the list drops down or the box
// takes the focus (not when the focus comes back from the list itself), so the box follows the query as it
// is opened, closed and reopened; choosing a row, by mouse or keyboard, moves the query's current row onto
// it. Letters typed, on the box or in its list, go to the first row whose shown text starts with them. While work
// runs beside the window (SaisieBloquee), the query is neither read nor moved: the box keeps the rows it read.
#pragma once

#include <QComboBox>
#include <QStandardItemModel>
#include <functional>
#include <string>
#include <vector>

#include "Dialogues.h"

class Requete;

namespace ui {

class BoiteRecherche final : public QComboBox {
public:
    BoiteRecherche(Requete& requete, std::string cle, std::vector<std::string> colonnes,
                   const Dialogues& dialogues, QWidget* parent = nullptr);
    BoiteRecherche(const BoiteRecherche&) = delete;
    BoiteRecherche& operator=(const BoiteRecherche&) = delete;

    // The key of the chosen row; empty when none was chosen. It stays when the row leaves the list, which
    // then shows nothing.
    const QString& valeur() const { return valeur_; }
    // Chooses the row of that key and moves the query onto it.
    void setValeur(const QString& valeur);
    // Reads the query's rows again; its current row is kept.
    void recharger();
    // Run each time the list is to drop down, before its rows are read: what the query needs first (the
    // company list opened again when it could not be at start-up). False: the query is not ready, and the
    // list does not drop down now (the hook's work drops it down once done).
    void setAvantOuverture(std::function<bool()> avant) { avantOuverture_ = std::move(avant); }
    // The list dropped down, its rows read again.
    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent* evenement) override;

private:
    void choisirCourante();  // the user picked a row, by mouse or keyboard
    bool lisible() const;    // the query may be read and moved now
    void montrerValeur();
    void mesurerColonnes();  // each column as wide as its longest text
    void elargirListe();     // every column of the opened list in sight

    Requete& requete_;
    std::string cle_;
    std::vector<std::string> colonnes_;
    const Dialogues& dialogues_;
    QStandardItemModel* lignes_;
    QString valeur_;
    std::function<bool()> avantOuverture_;
};

}  // namespace ui
