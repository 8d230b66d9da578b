// The rows and columns a run writes, table by table: each table's key (its columns and the names of the
// parameters that carry them in the write statements) and the columns the run may change. A run keeps what
// these columns held before it changed them, so that it can be taken back.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

struct CleEcrite {
    const char* colonne;
    const char* parametre;
};

struct TableEcrite {
    const char* nom;
    std::vector<CleEcrite> cle;
    std::vector<const char*> colonnes;
    // Several rows may share one key (all lines of one product in one voucher): they are written together,
    // and told apart by their RDB$DB_KEY, which stays a row's own while the database is not restored.
    bool plusieursLignes = false;
};

// The price columns the price statements write, after the purchase price.
inline const std::vector<const char*> kColonnesProduit = {"PUHT",      "P_DISTHT",   "P_VENT1HT", "P_VENT2HT",
                                                          "PRIX_VENT3", "PRIX_VENT4", "PRIX_VENT5"};

inline const std::vector<TableEcrite>& tablesEcrites() {
    static const std::vector<TableEcrite> tables = {
        {"D_LIVR", {{"NUMBON", "num"}, {"ORDRE", "ordre"}}, {"PMUP"}},
        {"D_ENSL", {{"NUMPIECE", "num"}, {"ORDRE", "ordre"}, {"ORDREENS", "ordreens"}}, {"PMUP"}},
        {"D_ENSA", {{"NUMPIECE", "num"}, {"ORDRE", "ordre"}, {"ORDREENS", "ordreens"}}, {"PMUP"}},
        {"D_ASSEMB", {{"NUMBON", "num"}, {"ORDRE", "ordre"}}, {"PMUP"}},
        {"D_RET", {{"NUMBON", "num"}, {"ORDRE", "ordre"}}, {"PUMP"}},
        {"D_ENSR", {{"NUMPIECE", "num"}, {"ORDRE", "ordre"}, {"ORDREENS", "ordreens"}}, {"PMUP"}},
        {"D_SORT", {{"NUMBON", "num"}, {"C_PRODUIT", "prod"}}, {"PUHT"}, true},
        {"D_TRANSF", {{"NUMBON", "num"}, {"C_PRODUIT", "prod"}}, {"PUHT"}, true},
        {"BON_LIVR", {{"NUMBON", "num"}}, {"VALEURSTOCK", "TVASTOCK"}},
        {"BON_SORT", {{"NUMBON", "num"}}, {"TOTALHT", "TVA", "TOTALTTC"}},
        {"BON_TRANSF", {{"NUMBON", "num"}}, {"TOTALHT", "TVA", "TOTALTTC"}},
        {"STOCK", {{"C_PRODUIT", "prod"}, {"CODEMAGASIN", "mag"}}, {"PUHT", "ANCPUHT"}},
        {"PRODUIT", {{"C_PRODUIT", "c_produit"}}, kColonnesProduit},
    };
    return tables;
}

// The table's number in tablesEcrites(), by name.
std::size_t numeroTableEcrite(const std::string& nom);

// Its columns and key as the statements that read and restore them name them.
// "select <columns>[, RDB$DB_KEY] from T where <key>"
std::string sqlLectureTable(const TableEcrite& table);
// "update T set c=:A1... where <key>[ and RDB$DB_KEY=:DK] and c is not distinct from :L1..."
std::string sqlRetablissementTable(const TableEcrite& table);
