/*
 * Converts between doubles and the scaled integers of whole number types that have a negative
 * scale, writes such an integer as exact decimal text, and gives the SQL declaration for a
 * described type. A scale of -2 means two decimals.
 */
#include "TypesSql.h"

#include <ibase.h>

#include <cmath>
#include <cstdio>

#include "ErreurBase.h"
#include "PuissanceDix.h"

namespace {

std::string texteReel(double x) {
    char tampon[32];
    // Fifteen significant digits are enough to show the value in the error message.
    std::snprintf(tampon, sizeof tampon, "%.15g", x);
    return tampon;
}

}  // namespace

bool estEchelonne(const TypeSql& t) {
    // A zero or positive scale leaves the value a plain integer.
    return (t.type == SQL_SHORT || t.type == SQL_LONG || t.type == SQL_INT64) && t.echelle < 0;
}

double depuisEchelle(long double entier, short echelle) {
    // Divides by ten to the power -echelle: 12345 at scale -2 gives 123.45.
    return static_cast<double>(echelle < 0 ? entier / puissanceDix(-echelle) : entier);
}

std::int64_t versEchelle(double valeur, short echelle) {
    // For example, 3.14159 at scale -2 becomes 314.159, which is rounded to 314.
    const long double mis = std::rint(static_cast<long double>(valeur) * puissanceDix(-echelle));
    // The negated test also throws on NaN, since any comparison with it is false. The bound is
    // 2^63, the first magnitude an int64 cannot hold.
    if (!(std::fabs(mis) < 9.2233720368547758e18L))
        throw ErreurBase("Valeur hors des limites de la colonne : " + texteReel(valeur));
    return static_cast<std::int64_t>(mis);
}

std::string texteEntierEchelonne(std::int64_t valeur, int echelle) {
    // Negating in unsigned arithmetic keeps the most negative int64 usable, since its magnitude
    // does not fit a signed int64.
    std::string chiffres = std::to_string(valeur < 0 ? -static_cast<unsigned long long>(valeur)
                                                     : static_cast<unsigned long long>(valeur));
    if (echelle < 0) {
        const std::size_t decimales = static_cast<std::size_t>(-echelle);
        // Pads with zeros so that at least one digit comes before the point: 5 at scale -2 becomes
        // "005", then "0.05".
        if (chiffres.size() <= decimales) chiffres = std::string(decimales + 1 - chiffres.size(), '0') + chiffres;
        const std::size_t entiers = chiffres.size() - decimales;
        chiffres = chiffres.substr(0, entiers) + "." + chiffres.substr(entiers);
    }
    return valeur < 0 ? "-" + chiffres : chiffres;
}

std::string declarationSql(const TypeSql& t) {
    const std::string echelle = std::to_string(-t.echelle);
    switch (t.type) {
        // The precision is the most decimal digits each integer width always holds: 4 for 16 bits,
        // 9 for 32 bits and 18 for 64 bits.
        case SQL_SHORT: return t.echelle < 0 ? "NUMERIC(4," + echelle + ")" : "SMALLINT";
        case SQL_LONG: return t.echelle < 0 ? "NUMERIC(9," + echelle + ")" : "INTEGER";
        case SQL_INT64: return t.echelle < 0 ? "NUMERIC(18," + echelle + ")" : "BIGINT";
        case SQL_FLOAT: return "FLOAT";
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return "DOUBLE PRECISION";
        case SQL_TEXT: return "CHAR(" + std::to_string(t.longueur) + ") CHARACTER SET NONE";
        case SQL_VARYING: return "VARCHAR(" + std::to_string(t.longueur) + ") CHARACTER SET NONE";
        case SQL_TYPE_DATE: return "DATE";
        case SQL_TYPE_TIME: return "TIME";
        case SQL_TIMESTAMP: return "TIMESTAMP";
        // Any type not listed cannot be declared here and fails with its type number in the
        // message.
        default: throw ErreurBase("Type de valeur que le programme ne sait pas transmettre en bloc : " + std::to_string(t.type));
    }
}
