// What the client library's description of a value says, the scaled integers it
// holds decimals in, and how a type is declared in a block's text.
#pragma once

#include <cstdint>
#include <string>

// A parameter's or a column's description: its type (without the nullable bit), scale and length.
struct TypeSql {
    short type = 0;
    short echelle = 0;
    short longueur = 0;
};

// A scaled integer: a whole number type with a negative scale.
bool estEchelonne(const TypeSql& type);
// A scaled integer column's value as a double: the integer divided by ten to the scale, in extended precision.
double depuisEchelle(long double entier, short echelle);
// A double as a scaled integer column holds it: multiplied by ten to the scale, rounded to the nearest
// integer, ties to even.
std::int64_t versEchelle(double valeur, short echelle);
// A scaled integer as exact decimal text.
std::string texteEntierEchelonne(std::int64_t valeur, int echelle);
// The type as a block declares a variable, a parameter or a returned column: a text as bytes (character set
// NONE), as the connection reads and writes every text.
std::string declarationSql(const TypeSql& type);
