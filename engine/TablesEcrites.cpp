#include "TablesEcrites.h"

#include <stdexcept>

namespace {

std::string conditionCle(const TableEcrite& table) {
    std::string texte;
    for (const CleEcrite& cle : table.cle)
        texte += std::string(texte.empty() ? "" : " and ") + cle.colonne + "=:" + cle.parametre;
    return texte;
}

}  // namespace

std::size_t numeroTableEcrite(const std::string& nom) {
    const auto& tables = tablesEcrites();
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (nom == tables[i].nom) return i;
    throw std::out_of_range("table inconnue : " + nom);
}

std::string sqlLectureTable(const TableEcrite& table) {
    std::string colonnes;
    for (const char* colonne : table.colonnes) colonnes += std::string(colonnes.empty() ? "" : ", ") + colonne;
    if (table.plusieursLignes) colonnes += ", RDB$DB_KEY";
    return "select " + colonnes + " from " + std::string(table.nom) + " where " + conditionCle(table);
}

// Each column takes back its value (:A1...) only while the row still holds what was read before (:L1...): a row
// changed meanwhile by another user is left, and the count of rows tells it.
std::string sqlRetablissementTable(const TableEcrite& table) {
    std::string valeurs, gardes;
    for (std::size_t c = 0; c < table.colonnes.size(); ++c) {
        const std::string numero = std::to_string(c + 1);
        valeurs += std::string(c ? ", " : "") + table.colonnes[c] + "=:A" + numero;
        gardes += std::string(" and ") + table.colonnes[c] + " is not distinct from :L" + numero;
    }
    return std::string("update ") + table.nom + " set " + valeurs + " where " + conditionCle(table) +
           (table.plusieursLignes ? " and RDB$DB_KEY=:DK" : "") + gardes;
}
