// Ten to a whole power, exactly, in extended precision: the scale of the database's scaled integers and of
// the cost arithmetic's rounding.
#pragma once

inline long double puissanceDix(int n) {
    long double p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}
