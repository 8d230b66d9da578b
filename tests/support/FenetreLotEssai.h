// Plays the wizard for the batch: the choices as set, and what the batch shows recorded as one sequence of
// events ("? question", "[0] product", "[1] count", "! notice", "!! pass done", "== round store",
// "[passe] pass products").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Lot.h"

class FenetreLotEssai final : public FenetreLot {
public:
    PorteeRecalcul portee = PorteeTous;
    std::string magasin = "M1", nom = "Centre", famDeb, famFin, prDeb, prFin, bon = "1";
    bool reponse = true;
    std::string arretApres;  // the product after which a stop is asked; none when empty
    std::function<void(int passe)> aLaPasse;  // called as a pass starts, when set
    std::vector<std::string> evenements;

    PorteeRecalcul Portee() const override { return portee; }
    std::string codeMagasin() const override { return magasin; }
    std::string nomMagasin() const override { return nom; }
    std::string familleDebut() const override { return famDeb; }
    std::string familleFin() const override { return famFin; }
    std::string produitDebut() const override { return prDeb; }
    std::string produitFin() const override { return prFin; }
    std::string numeroBon() const override { return bon; }
    void magasinCommence(int tour, const std::string& code) override {
        evenements.push_back("== " + std::to_string(tour) + " " + code);
    }
    void passeCommence(int passe, int produits) override {
        evenements.push_back("[passe] " + std::to_string(passe) + " " + std::to_string(produits));
        if (aLaPasse) aLaPasse(passe);
    }
    void produitCommence(const std::string& code) override {
        evenements.push_back("[0] " + code);
        dernier_ = code;
    }
    void produitsRestants(int nombre) override { evenements.push_back("[1] " + std::to_string(nombre)); }
    bool confirmer(const std::string& question) override {
        evenements.push_back("? " + question);
        return reponse;
    }
    void informer(const std::string& message) override { evenements.push_back("! " + message); }
    void passeTerminee(const std::string& message) override { evenements.push_back("!! " + message); }
    bool arretDemande() const override { return !arretApres.empty() && dernier_ == arretApres; }

private:
    std::string dernier_;
};
