/*
 * Finds a product's anomalies as its replay goes. A ControleProduit receives the opening state
 * through ouverture, then each replayed movement in order through mouvement, then a single call to
 * fin. mouvement passes the line through the table of checks in the table's order; each check says
 * whether it found something and fills a Constat, which becomes an Anomalie carrying the movement
 * and its rank. fin hands over those anomalies and adds the lines the journal leaves out, a
 * quantity that differs from the stock row's, and a cost jump over the whole run.
 */
#include "Controles.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// What a check of a movement sees.
struct Vu {
    // These are references to the caller's objects, valid only during one call of mouvement.
    const ReglesControle& regles;
    const LigneMouvement& ligne;
    NulsMouvement nuls;
    const EtatCout& avant;
    const EtatCout& apres;
    const HorsJournal* horsJournal;
    const std::set<std::int32_t>& transfertsRecus;
};

// The kinds entered ahead of their day: entry vouchers and transfers.
bool dateControlee(std::string_view piece) {
    const GenreMouvement* genre = genreMouvement(piece);
    return genre && genre->dateControlee;
}

// The values a check found.
struct Constat {
    double avant = 0;
    double apres = 0;
    std::string texte;
};

// A check of one movement: true when it finds an anomaly, whose values it sets.
struct ControleMouvement {
    Controle controle;
    bool (*constate)(const Vu& vu, Constat& constat);
};

// In the order a movement's anomalies are listed.
const ControleMouvement kControlesMouvement[] = {
    {Controle::PrixNul,
     [](const Vu& v, Constat& c) {
         // Only incoming kinds are checked; nuls tells a NULL price from a stored 0, both of which
         // read as 0.
         if (!estEntrant(v.ligne.PIECE) || v.ligne.PUHT != 0) return false;
         c.texte = v.nuls.PUHT ? "NULL" : "0";
         return true;
     }},
    {Controle::QuantiteNulle,
     [](const Vu& v, Constat& c) {
         if (!estEntrant(v.ligne.PIECE) || v.ligne.QTE != 0) return false;
         c.texte = v.nuls.QTE ? "NULL" : "0";
         return true;
     }},
    {Controle::StockNegatif,
     [](const Vu& v, Constat& c) {
         // Only the crossing below zero counts: 2 then -1 is reported, -1 then -3 is not, so a
         // stock that stays negative is reported once.
         if (v.avant.Qte.brut < 0 || v.apres.Qte.brut >= 0) return false;
         c.avant = v.avant.Qte.versReel();
         c.apres = v.apres.Qte.versReel();
         return true;
     }},
    {Controle::TransfertSurLuiMeme,
     [](const Vu& v, Constat&) { return v.ligne.PIECE == kTransfertEnvoye && v.transfertsRecus.count(v.ligne.NUMBON) > 0; }},
    {Controle::ProduitNonGere,
     [](const Vu& v, Constat& c) {
         // Each replayed movement of a product that is not managed is reported, every time with
         // its GERE.
         if (!v.horsJournal || !v.horsJournal->gere) return false;
         c.texte = *v.horsJournal->gere;
         return true;
     }},
    {Controle::DateFuture,
     [](const Vu& v, Constat& c) {
         // YYYY-MM-DD texts compare in date order as strings; with no day set, no date is checked.
         if (v.regles.jour.empty() || !dateControlee(v.ligne.PIECE) || v.ligne.DATE_BON <= v.regles.jour) return false;
         c.texte = v.regles.jour;
         return true;
     }},
    {Controle::SautDeCout,
     [](const Vu& v, Constat& c) {
         // With a factor of 3, a cost going from 10 to 31 is reported and one going from 10 to 30
         // is not.
         if (!coutSaute(v.avant.Pmup.versReel(), v.apres.Pmup.versReel(), v.regles.facteurCout)) return false;
         c.avant = v.avant.Pmup.versReel();
         c.apres = v.apres.Pmup.versReel();
         return true;
     }},
};

Anomalie anomalie(Controle controle, const std::string& produit, std::optional<LigneMouvement> mouvement = {},
                  int rang = -1) {
    Anomalie a;
    a.controle = controle;
    a.produit = produit;
    a.mouvement = std::move(mouvement);
    a.rang = rang;
    return a;
}

}  // namespace

bool coutSaute(double avant, double apres, double facteur) {
    if (avant == 0) return false;  // no cost yet: the first one is no jump
    if (apres == 0 || (avant < 0) != (apres < 0)) return true;
    // Once both signs are known to be equal, the magnitudes are compared: -2 to -7 gives 7 > 3 ×
    // 2, a jump; 4 to 2 gives 4 > 6, which is false.
    const double a = std::fabs(avant);
    const double b = std::fabs(apres);
    return std::max(a, b) > facteur * std::min(a, b);
}

ControleProduit::ControleProduit(const ReglesControle& regles, std::string produit, const HorsJournal* horsJournal)
    : regles_(regles), produit_(std::move(produit)), horsJournal_(horsJournal) {}

void ControleProduit::ouverture(const EtatCout& etat) {
    if (etat.Qte.brut >= 0) return;
    // An opening below zero has no movement and no rank; before and after both hold the opening
    // quantity.
    Anomalie a = anomalie(Controle::StockNegatif, produit_);
    a.avant = a.apres = etat.Qte.versReel();
    anomalies_.push_back(std::move(a));
}

void ControleProduit::mouvement(const LigneMouvement& ligne, NulsMouvement nuls, const EtatCout& avant,
                                const EtatCout& apres) {
    const Vu vu{regles_, ligne, nuls, avant, apres, horsJournal_, transfertsRecus_};
    for (const ControleMouvement& controle : kControlesMouvement) {
        Constat constat;
        if (!controle.constate(vu, constat)) continue;
        Anomalie a = anomalie(controle.controle, produit_, ligne, rang_);
        a.avant = constat.avant;
        a.apres = constat.apres;
        a.texte = std::move(constat.texte);
        anomalies_.push_back(std::move(a));
    }
    // The document is recorded after the checks, so a sent transfer counts as one to itself only
    // when the received one of the same document was replayed earlier.
    if (ligne.PIECE == kTransfertRecu) transfertsRecus_.insert(ligne.NUMBON);
    // Counts every movement, with or without an anomaly, so rank matches the movement's place in
    // the replay.
    ++rang_;
}

std::vector<Anomalie> ControleProduit::fin(std::optional<double> coutAvant, std::optional<double> quantiteBase,
                                           const EtatCout& etat) {
    std::vector<Anomalie> anomalies = std::move(anomalies_);
    // A moved-from vector is valid but unspecified; clear leaves it empty for any later call.
    anomalies_.clear();
    if (horsJournal_)
        for (const auto& [ligne, valide] : horsJournal_->nonValidees) {
            Anomalie a = anomalie(Controle::NonValide, produit_, ligne);
            a.texte = valide;
            anomalies.push_back(std::move(a));
        }
    const double quantite = etat.Qte.versReel();
    // A difference of 0.00005 or more counts: 5.0001 against 5 is reported, 5.00004 against 5 is
    // not.
    if (quantiteBase && std::fabs(*quantiteBase - quantite) >= 0.00005) {
        Anomalie a = anomalie(Controle::QuantiteStock, produit_);
        a.avant = *quantiteBase;
        a.apres = quantite;
        anomalies.push_back(std::move(a));
    }
    const double cout = etat.Pmup.versReel();
    // With no cost before there is no check, and a cost before of 0 never counts as a jump.
    if (coutAvant && coutSaute(*coutAvant, cout, regles_.facteurCout)) {
        Anomalie a = anomalie(Controle::CoutDuRecalcul, produit_);
        a.avant = *coutAvant;
        a.apres = cout;
        anomalies.push_back(std::move(a));
    }
    return anomalies;
}
