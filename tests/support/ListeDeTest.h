// Where the tests' company list lives: the file behind the alias "mabase" of the tests' Firebird root, which
// the program opens at start-up and Activer reads.
#pragma once

#include <cstdlib>
#include <string>

inline std::string fichierListeSocietes() { return std::string(std::getenv("PMUP_FBROOT")) + "/data/societes.fdb"; }
