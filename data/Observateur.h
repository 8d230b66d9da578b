// What a connection tells whoever watches its work (nobody by default; the benchmark records a run with it).
#pragma once

#include <string>

class Parametres;

class Observateur {
public:
    enum class Etape { Debut, Validation, Annulation, Fin, PointDeReprise, RetourAuPoint };
    virtual ~Observateur() = default;
    // A statement just prepared, with the plan the engine chose for it (empty for one without a plan).
    virtual void preparation(const std::string& sql, const std::string& plan) = 0;
    // A statement just before it runs, with the values bound to it.
    virtual void execution(const std::string& sql, const Parametres& parametres) = 0;
    // A step of an explicit transaction.
    virtual void transaction(Etape etape) = 0;
    // The attachment ends: the pages it read and wrote.
    virtual void fin(long lectures, long ecritures) = 0;
};
