/*
 * Builds amounts from reals: RoundTo rounds to a power of ten, and depuisReel turns a value into
 * ten-thousandths, throwing past the int64 range.
 */
#include "Montant.h"

#include <cmath>

#include "PuissanceDix.h"

ErreurArithmetique::ErreurArithmetique()
    : std::runtime_error("Opération en virgule flottante incorrecte : valeur hors des limites d'un montant") {}

double RoundTo(double x, int d) {
    const double facteur = static_cast<double>(1.0L / puissanceDix(-d));
    // The quotient stays in long double, so it is not rounded to a double before nearbyint picks
    // the integer.
    const long double n = std::nearbyint(static_cast<long double>(x) / facteur);
    return static_cast<double>(n * facteur);
}

Montant Montant::depuisReel(long double y) {
    const long double dixMilliemes = std::nearbyint(y * kDixMille);
    // 2^63 is exact in extended precision; NaN fails both comparisons.
    constexpr long double limite = 9223372036854775808.0L;
    // Only [-2^63, 2^63) is accepted, the range where the cast below is defined.
    if (!(dixMilliemes >= -limite && dixMilliemes < limite)) throw ErreurArithmetique();
    return Montant{static_cast<std::int64_t>(dixMilliemes)};
}
