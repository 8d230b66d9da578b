// bench-vidage: every row of the tables a recalculation writes, one file a table and one line a row, rows
// sorted, so that the databases two programs leave compare with cmp. Floating-point columns are written exactly (hexadecimal),
// NULL apart from an empty text, the other columns as the data layer reads them.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Connexion.h"
#include "Requete.h"

namespace {

const char* const kTablesEcrites[] = {"PRODUIT", "STOCK",    "D_LIVR", "D_ENSL",   "D_ENSA",   "D_ASSEMB", "D_RET",
                                      "D_ENSR",  "D_SORT",   "D_TRANSF", "BON_LIVR", "BON_SORT", "BON_TRANSF"};
constexpr int kTypeFloat = 10;   // RDB$FIELDS.RDB$FIELD_TYPE
constexpr int kTypeDouble = 27;

void viderTable(Connexion& base, const std::string& table, const std::string& fichier) {
    Requete colonnes(base, "select rf.rdb$field_name, f.rdb$field_type from rdb$relation_fields rf "
                           "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                           "where rf.rdb$relation_name = :t order by rf.rdb$field_position");
    colonnes.setTexte("t", table);
    colonnes.open();
    std::vector<bool> reels;
    for (colonnes.first(); !colonnes.eof(); colonnes.next()) {
        const int type = colonnes.entier(1);
        reels.push_back(type == kTypeFloat || type == kTypeDouble);
    }
    Requete lignes(base, "select * from " + table);
    lignes.setUnidirectionnel(true);
    lignes.open();
    std::vector<std::string> textes;
    for (; !lignes.eof(); lignes.next()) {
        std::string texte;
        for (int champ = 0; champ < lignes.nombreChamps(); ++champ) {
            if (champ > 0) texte += '|';
            if (lignes.estNul(champ)) {
                texte += "NULL";
            } else if (reels[static_cast<std::size_t>(champ)]) {
                char exact[32];
                std::snprintf(exact, sizeof exact, "%a", lignes.reel(champ));
                texte += exact;
            } else {
                texte += lignes.texte(champ);
            }
        }
        textes.push_back(std::move(texte));
    }
    std::sort(textes.begin(), textes.end());
    std::ofstream sortie(fichier);
    for (const auto& texte : textes) sortie << texte << '\n';
    if (!sortie) throw std::runtime_error("Impossible d'écrire " + fichier);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage : bench-vidage BASE DOSSIER\n");
        return 2;
    }
    try {
        Connexion base;
        base.setDatabase(argv[1]);
        base.connect();
        for (const char* table : kTablesEcrites) viderTable(base, table, std::string(argv[2]) + "/" + table);
        base.disconnect();
        return 0;
    } catch (const std::exception& erreur) {
        std::fprintf(stderr, "%s\n", erreur.what());
        return 1;
    }
}
