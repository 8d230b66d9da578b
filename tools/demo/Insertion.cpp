/*
 * Collects rows for one table and writes them in groups, each group as a single insert whose rows
 * come from selects joined by union all. ajouter checks and queues a row and flushes when the
 * group is full, vider binds every queued value to a named parameter and runs the statement, and
 * executeur builds and caches one prepared statement per group size. A load that calls vider only
 * at the end therefore prepares two statements: the full group and the final remainder. Rows left
 * in the queue are written only by a call to vider.
 */
#include "Insertion.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace {

// Keeps each statement well inside the server's limits on text length and parameter count.
constexpr std::size_t kParametresParGroupe = 400;

// Names pair the column with the row's place in the group, e.g. column PRIX in row 3 gives PRIX_3,
// so every parameter of one statement has its own name.
std::string nomParametre(const std::string& colonne, std::size_t ligne) {
    return colonne + "_" + std::to_string(ligne);
}

}  // namespace

// The group size fills the parameter budget: with 5 columns, 400 / 5 gives 80 rows per statement;
// past 400 columns the division gives 0 and the max keeps one row.
Insertion::Insertion(Connexion& connexion, std::string table, std::vector<std::string> colonnes)
    : connexion_(connexion),
      table_(std::move(table)),
      colonnes_(std::move(colonnes)),
      lignesParGroupe_(std::max<std::size_t>(1, kParametresParGroupe / colonnes_.size())) {}

void Insertion::ajouter(std::vector<ValeurColonne> valeurs) {
    // A row of the wrong length is refused before it is queued, so every pending row matches the
    // column list the statements are built from.
    if (valeurs.size() != colonnes_.size()) throw std::logic_error("insertion : nombre de valeurs incorrect");
    enAttente_.push_back(std::move(valeurs));
    ++lignes_;
    // Flushing exactly at the group size lets the full-size statement serve every group but the
    // last.
    if (enAttente_.size() == lignesParGroupe_) vider();
}

void Insertion::vider() {
    // With nothing queued no statement is prepared or run.
    if (enAttente_.empty()) return;
    Executeur& e = executeur(enAttente_.size());
    for (std::size_t ligne = 0; ligne < enAttente_.size(); ++ligne) {
        for (std::size_t i = 0; i < colonnes_.size(); ++i) {
            const std::string nom = nomParametre(colonnes_[i], ligne);
            // The alternative held picks the setter: std::monostate becomes NULL and the last
            // branch takes the std::string.
            std::visit([&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>) e.setNul(nom);
                else if constexpr (std::is_same_v<T, std::int32_t>) e.setEntier(nom, v);
                else if constexpr (std::is_same_v<T, double>) e.setReel(nom, v);
                else e.setTexte(nom, v);
            }, enAttente_[ligne][i]);
        }
    }
    e.execute();
    // The queue is cleared only after execute returns, so rows stay queued if it throws.
    enAttente_.clear();
}

// insert into T (a, b) select cast(:a_0 as type of column T.a), ... from rdb$database union all select ...
Executeur& Insertion::executeur(std::size_t nombreLignes) {
    // On a size's first use, operator[] inserts an empty pointer, which the test below then fills.
    std::unique_ptr<Executeur>& e = executeurs_[nombreLignes];
    if (e) return *e;
    std::string noms;
    for (const std::string& colonne : colonnes_) noms += (noms.empty() ? "" : ",") + colonne;
    std::string sql = "insert into " + table_ + " (" + noms + ")";
    for (std::size_t ligne = 0; ligne < nombreLignes; ++ligne) {
        std::string valeurs;
        for (const std::string& colonne : colonnes_)
            valeurs.append(valeurs.empty() ? "cast(:" : ",cast(:")
                .append(nomParametre(colonne, ligne))
                .append(" as type of column " + table_ + "." + colonne + ")");
        sql += (ligne ? "\nunion all select " : "\nselect ") + valeurs + " from rdb$database";
    }
    e = std::make_unique<Executeur>(connexion_, sql);
    return *e;
}
