// The demo companies' catalogue: a French do-it-yourself and garden business, the same for both companies.
#pragma once

#include <string>
#include <vector>

#include "Insertion.h"

struct FamilleDemo {
    std::string code;
    std::string nom;
};

// A quantity of one product inside a kit or inside the recipe of a made product.
struct ComposantDemo {
    std::string produit;
    double qte;
};

struct ProduitDemo {
    std::string code;  // family code, article number on two digits, variant number
    std::string description;
    std::string famille;
    Texte gere;        // "OUI" for stock-managed products
    double prixAchat;  // purchase price at the start of the year
    double tva;
    bool achete;       // bought from suppliers
    std::vector<ComposantDemo> kit;     // sold as a kit: its components leave the stock
    std::vector<ComposantDemo> recette; // made by production from these components, per unit
};

struct CatalogueDemo {
    std::vector<FamilleDemo> familles;
    std::vector<ProduitDemo> produits;

    const ProduitDemo& produit(const std::string& code) const;
};

// The product whose journal shows every kind of movement in the store below, in both companies: bought,
// made, sold alone and in a kit, returned alone and in a kit, consumed by a made product, transferred.
inline constexpr const char* kProduitVedette = "ATE011";
inline constexpr const char* kKitVedette = "KIT011";
inline constexpr const char* kFabriqueAvecVedette = "ATE021";
inline constexpr const char* kMagasinVedette = "M01";

// The products of the demo's story, each with a slip of entry in the showcase store that the checks find.
inline constexpr const char* kSansPrix = "PEI011";             // a supplier's delivery entered without its price
inline constexpr const char* kPrixZero = "JAR021";             // samples entered at 0
inline constexpr const char* kSansCoefficient = "OUT031";      // a carton of ten without its coefficient
inline constexpr const char* kVenduAvant = "ELE012";           // sold before the goods were entered
inline constexpr const char* kPrixCentimes = "OUT051";         // a price typed in cents
inline constexpr const char* kCoutAncien = "PLO051";           // a stock row's last cost ten times too high
inline constexpr const char* kInventaireFaux = "RAN031";       // a stock row holding 4 more than its movements
inline constexpr const char* kDevis = "LUM011";                // a delivery left as a draft ("NON")
inline constexpr const char* kSansValidation = "PEI031";       // a delivery whose validation is NULL
inline constexpr const char* kAnnoncee = "BOI041";             // goods announced, not received ("NON")
inline constexpr const char* kDateFuture = "SOL041";           // an entry voucher dated 2052 for 2025
// The balcony box kit (kKitVedette), whose stock is not managed, is also made by a production document; and
// a product the showcase store has run out of is transferred from it to itself.

const CatalogueDemo& catalogueDemo();
