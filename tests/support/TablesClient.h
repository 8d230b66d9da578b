// A customer's company database: the tables with the columns the stock application gives them and nothing of
// ours, in an order of their own, without keys or indexes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Essai.h"

struct TableClient {
    std::string nom;
    std::vector<std::pair<std::string, std::string>> colonnes;  // name, type
};
extern const std::vector<TableClient> kTablesClient;

// Creates the database at the connection's attachment string, with these tables.
void creerTablesClient(AccesEssai& base);
// Every row of these tables, their columns in the list's order whatever the table's, rows sorted.
std::string valeursClient(AccesEssai& base);
