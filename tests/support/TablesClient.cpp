/*
 * Defines a customer's company tables as data, then builds and reads them from that data.
 * kTablesClient gives each table its name and its columns as (name, type) pairs. creerTablesClient
 * creates the database, then issues one create statement per entry. valeursClient selects every
 * listed column of each table and joins what base.rangees returns. Both walk the same list, so a
 * column added to an entry is created by the first and read by the second. valeursClient needs the
 * tables to exist, so it runs only after creerTablesClient or on a database that already has them.
 */
#include "TablesClient.h"

// Each type string goes verbatim after its column's name in the create statement, so NOT NULL
// appears only where a string carries it. No entry has a key or index clause. A table's columns
// are created in this list's order.
const std::vector<TableClient> kTablesClient = {
    {"MAGASINS", {{"LOCALISATION", "VARCHAR(30)"}, {"MAGASIN", "VARCHAR(30)"}, {"CODEMAGASIN", "VARCHAR(3) NOT NULL"}}},
    {"FAMIL", {{"D_FAMIL", "VARCHAR(40)"}, {"C_FAMIL", "VARCHAR(10) NOT NULL"}}},
    {"PRODUIT",
     {{"PRIX_VENT5", "DOUBLE PRECISION"}, {"PRIX_VENT4", "DOUBLE PRECISION"}, {"PRIX_VENT3", "DOUBLE PRECISION"},
      {"P_VENT2HT", "DOUBLE PRECISION"}, {"P_VENT1HT", "DOUBLE PRECISION"}, {"P_DISTHT", "DOUBLE PRECISION"},
      {"MARG_VENT5", "DOUBLE PRECISION"}, {"MARG_VENT4", "DOUBLE PRECISION"}, {"MARG_VENT3", "DOUBLE PRECISION"},
      {"MARG_VENT2", "DOUBLE PRECISION"}, {"MARG_VENT1", "DOUBLE PRECISION"}, {"MARG_DIST", "DOUBLE PRECISION"},
      {"MODELE", "VARCHAR(20)"}, {"TVA", "DOUBLE PRECISION"}, {"PUHT", "DOUBLE PRECISION"},
      {"FAMILLE", "VARCHAR(10)"}, {"GERE", "VARCHAR(3)"}, {"D2_PROD", "VARCHAR(50)"},
      {"D1_PROD", "VARCHAR(50) NOT NULL"}, {"C_PRODUIT", "VARCHAR(20) NOT NULL"}}},
    {"STOCK",
     {{"ANCPUHT", "NUMERIC(18,4)"}, {"PUHT", "NUMERIC(18,4)"}, {"Q_STOCK", "DOUBLE PRECISION"},
      {"Q_STOCKDEBEX", "DOUBLE PRECISION"}, {"PMUP", "DOUBLE PRECISION"}, {"CODEMAGASIN", "VARCHAR(3)"},
      {"C_PRODUIT", "VARCHAR(20)"}}},
    {"ENTETE", {{"MOTDEPASSE", "VARCHAR(8)"}, {"MAJPRIXACHATPRODUIT", "VARCHAR(3)"}}},
    {"BON_ENTR", {{"CODEMAGASIN", "VARCHAR(3)"}, {"VALIDE", "VARCHAR(3)"}, {"DATE_BON", "DATE"}, {"NUMBON", "INTEGER"}}},
    {"D_ENTR",
     {{"PUHT", "DOUBLE PRECISION"}, {"COEFF", "DOUBLE PRECISION"}, {"ORDRE", "INTEGER"}, {"QTE", "DOUBLE PRECISION"},
      {"C_PRODUIT", "VARCHAR(20)"}, {"NUMBON", "INTEGER"}}},
    {"BON_LIVR",
     {{"TVASTOCK", "NUMERIC(18,2)"}, {"VALEURSTOCK", "NUMERIC(18,2)"}, {"CODEMAGASIN", "VARCHAR(3)"},
      {"VALIDE", "VARCHAR(3)"}, {"DATE_BON", "TIMESTAMP"}, {"NUMBON", "INTEGER"}}},
    {"D_LIVR",
     {{"TVA", "DOUBLE PRECISION"}, {"PMUP", "NUMERIC(18,4)"}, {"COEFF", "DOUBLE PRECISION"}, {"ORDRE", "INTEGER"},
      {"QTE", "DOUBLE PRECISION"}, {"C_PRODUIT", "VARCHAR(20)"}, {"NUMBON", "INTEGER"}}},
    {"D_ENSL",
     {{"PMUP", "DOUBLE PRECISION"}, {"QTE", "DOUBLE PRECISION"}, {"C_PRODUIT", "VARCHAR(20)"}, {"ORDRE", "INTEGER"},
      {"ORDREENS", "INTEGER"}, {"NUMPIECE", "INTEGER"}}},
    {"BON_RET", {{"CODEMAGASIN", "VARCHAR(3)"}, {"VALIDE", "VARCHAR(3)"}, {"DATE_BON", "DATE"}, {"NUMBON", "INTEGER"}}},
    {"D_RET",
     {{"PUMP", "DOUBLE PRECISION"}, {"COEFF", "DOUBLE PRECISION"}, {"ORDRE", "INTEGER"}, {"QTE", "DOUBLE PRECISION"},
      {"C_PRODUIT", "VARCHAR(20)"}, {"NUMBON", "INTEGER"}}},
    {"D_ENSR",
     {{"PMUP", "DOUBLE PRECISION"}, {"QTE", "DOUBLE PRECISION"}, {"C_PRODUIT", "VARCHAR(20)"}, {"ORDRE", "INTEGER"},
      {"ORDREENS", "INTEGER"}, {"NUMPIECE", "INTEGER"}}},
    {"BON_SORT",
     {{"TOTALTTC", "DOUBLE PRECISION"}, {"TVA", "DOUBLE PRECISION"}, {"TOTALHT", "DOUBLE PRECISION"},
      {"CODEMAGASIN", "VARCHAR(3)"}, {"VALIDE", "VARCHAR(3)"}, {"DATE_BON", "DATE"}, {"NUMBON", "INTEGER"}}},
    {"D_SORT",
     {{"TVA", "DOUBLE PRECISION"}, {"PUHT", "DOUBLE PRECISION"}, {"COEFF", "DOUBLE PRECISION"},
      {"QTE", "DOUBLE PRECISION"}, {"C_PRODUIT", "VARCHAR(20)"}, {"NUMBON", "INTEGER"}}},
    {"BON_ASSEMB",
     {{"MAGCOMPOSANT", "VARCHAR(3)"}, {"MAGENSEMBLE", "VARCHAR(3)"}, {"VALIDE", "VARCHAR(3)"}, {"DATE_BON", "DATE"},
      {"NUMBON", "INTEGER"}}},
    {"D_ASSEMB",
     {{"PMUP", "DOUBLE PRECISION"}, {"COEFF", "DOUBLE PRECISION"}, {"ORDRE", "INTEGER"}, {"QTE", "DOUBLE PRECISION"},
      {"C_PRODUIT", "VARCHAR(20) NOT NULL"}, {"NUMBON", "INTEGER"}}},
    {"D_ENSA",
     {{"PMUP", "DOUBLE PRECISION"}, {"QTE", "DOUBLE PRECISION"}, {"C_PRODUIT", "VARCHAR(20)"}, {"ORDRE", "INTEGER"},
      {"ORDREENS", "INTEGER"}, {"NUMPIECE", "INTEGER"}}},
    {"BON_TRANSF",
     {{"TOTALTTC", "DOUBLE PRECISION"}, {"TVA", "DOUBLE PRECISION"}, {"TOTALHT", "DOUBLE PRECISION"},
      {"MAGDEST", "VARCHAR(3)"}, {"MAGSOURCE", "VARCHAR(3)"}, {"VALIDE", "VARCHAR(3)"}, {"DATE_BON", "DATE"},
      {"NUMBON", "INTEGER"}}},
    {"D_TRANSF",
     {{"TVA", "DOUBLE PRECISION"}, {"PUHT", "DOUBLE PRECISION"}, {"QTE", "DOUBLE PRECISION"},
      {"C_PRODUIT", "VARCHAR(20)"}, {"NUMBON", "INTEGER"}}},
};


// creerBase runs first on the connection's database string, because the tables need a database to
// be created in. The tables are then created one by one in the list's order.
void creerTablesClient(AccesEssai& base) {
    creerBase(base.connexion().database());
    for (const TableClient& table : kTablesClient) {
        std::string colonnes;
        // The separator is added only once colonnes already holds something, so no comma leads.
        // For FAMIL this gives "D_FAMIL VARCHAR(40), C_FAMIL VARCHAR(10) NOT NULL".
        for (const auto& [nom, type] : table.colonnes) colonnes += (colonnes.empty() ? "" : ", ") + nom + " " + type;
        base.sql("create table " + table.nom + " (" + colonnes + ")");
    }
}

// Builds its select from the same list, so the columns come in the list's order whatever order the
// table itself holds them in.
std::string valeursClient(AccesEssai& base) {
    std::string texte;
    for (const TableClient& table : kTablesClient) {
        std::string colonnes;
        // Uses names only, with the same separator rule; FAMIL gives "select D_FAMIL, C_FAMIL from
        // FAMIL".
        for (const auto& [nom, type] : table.colonnes) colonnes += (colonnes.empty() ? "" : ", ") + nom;
        // Each table's text is appended in the list's order, with the table name passed along to
        // rangees.
        texte += base.rangees(table.nom, "select " + colonnes + " from " + table.nom);
    }
    return texte;
}
