// What a run follows while it works (the totals it knows up to date, the journals it keeps), for as long as
// the guard lives.
#pragma once

template <class Suivis>
class Suivi {
public:
    explicit Suivi(Suivis& suivis) : suivis_(suivis) { suivis_.suivre(); }
    ~Suivi() { suivis_.arreter(); }
    Suivi(const Suivi&) = delete;
    Suivi& operator=(const Suivi&) = delete;

private:
    Suivis& suivis_;
};
