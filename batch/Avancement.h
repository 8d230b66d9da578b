// How far a run is, as its progress window shows it: the store and round of a whole-company run, the pass,
// the product in hand, how many products of the pass are done out of how many, the time since its first pass
// started (not since the question before it) and the time the pass should still take at the pace it has had
// so far; neither counts the time the run waits for the user's answer to one of its boxes.
#pragma once

#include <chrono>
#include <optional>
#include <string>

class Avancement {
public:
    using Horloge = std::chrono::steady_clock;

    // What the batch tells the window (FenetreLot), with the moment it is told.
    void magasinCommence(int tour, const std::string& magasin);
    void passeCommence(int passe, int produits, Horloge::time_point maintenant);
    void produitCommence(const std::string& code) { produit_ = code; }
    void produitsRestants(int restants) { restants_ = restants; }
    // The run waits for the user's answer to one of its boxes, then goes on: its clock stops in between.
    void attenteCommence(Horloge::time_point maintenant);
    void attenteFinie(Horloge::time_point maintenant);

    int tour() const { return tour_; }  // 0 outside a whole-company run
    const std::string& magasin() const { return magasin_; }
    int passe() const { return passe_; }  // 0 before the first
    const std::string& produit() const { return produit_; }
    int total() const { return total_; }
    int faits() const { return total_ - restants_; }

    std::chrono::seconds ecoule(Horloge::time_point maintenant) const;
    // None until a product of the pass is done.
    std::optional<std::chrono::seconds> reste(Horloge::time_point maintenant) const;

private:
    // The run's own time: stopped at the start of a wait still going on.
    Horloge::time_point horloge(Horloge::time_point maintenant) const { return attenteDepuis_.value_or(maintenant); }

    std::optional<Horloge::time_point> debut_;  // both moved later by each wait's length
    std::optional<Horloge::time_point> attenteDepuis_;
    Horloge::time_point debutPasse_;
    int tour_ = 0;
    std::string magasin_;
    int passe_ = 0;
    std::string produit_;
    int total_ = 0;
    int restants_ = 0;
};

// "45 s", "3 min 05 s", "1 h 02 min".
std::string dureeFrancaise(std::chrono::seconds duree);
