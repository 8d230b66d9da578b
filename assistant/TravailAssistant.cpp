#include "TravailAssistant.h"

#include "Anomalies.h"
#include "Explication.h"
#include "USTOCK.h"

namespace {

// Runs the start of a run or a preview; a statement of it that a stop asked by the user cut short stops it as
// asked: nothing was written yet.
template <class Travail>
auto arretableAvantDeCommencer(const ui::FilDeTravail& fil, const char* quoi, Travail travail) {
    try {
        return travail();
    } catch (const ErreurBase& erreur) {
        if (!fil.arretDemande()) throw;
        throw ErreurArret(std::string(quoi) + " arrêté à la demande pendant sa préparation : rien n'est modifié.\n" +
                          ligneDetail(erreur.texteServeur()));
    }
}

}  // namespace

// The batch's window on the work's thread: the choices copied, the news told to the window's thread, the
// boxes shown there while the run waits for their answer, the stop as the user asked it.
class TravailAssistant::Relais final : public FenetreLot {
public:
    Relais(const TravailAssistant& travail, ChoixAssistant choix) : t_(travail), choix_(std::move(choix)) {}

    PorteeRecalcul Portee() const override { return choix_.portee; }
    std::string codeMagasin() const override { return choix_.codeMagasin; }
    std::string nomMagasin() const override { return choix_.nomMagasin; }
    std::string familleDebut() const override { return choix_.familleDebut; }
    std::string familleFin() const override { return choix_.familleFin; }
    std::string produitDebut() const override { return choix_.produitDebut; }
    std::string produitFin() const override { return choix_.produitFin; }
    std::string numeroBon() const override { return choix_.numeroBon; }

    void magasinCommence(int tour, const std::string& magasin) override {
        t_.fil_.annoncer([&suivi = t_.suivi_, tour, magasin] { suivi.magasinCommence(tour, magasin); });
    }
    void passeCommence(int passe, int produits) override {
        t_.fil_.annoncer([&suivi = t_.suivi_, passe, produits] { suivi.passeCommence(passe, produits); });
    }
    void produitCommence(const std::string& code) override {
        t_.fil_.annoncer([&suivi = t_.suivi_, code] { suivi.produitCommence(code); });
    }
    void produitsRestants(int nombre) override {
        t_.fil_.annoncer([&suivi = t_.suivi_, nombre] { suivi.produitsRestants(nombre); });
    }
    bool confirmer(const std::string& question) override {
        return demander([&dialogues = t_.dialogues_, question] {
            return dialogues.confirmer(QString::fromStdString(question));
        });
    }
    void informer(const std::string& message) override {
        demander([&dialogues = t_.dialogues_, message] {
            dialogues.informer(QString::fromStdString(message));
            return true;
        });
    }
    void passeTerminee(const std::string& message) override { informer(message); }
    bool arretDemande() const override { return t_.fil_.arretDemande(); }

private:
    // A box of the run on the window's thread, the run waiting for its answer: the window is told both ends.
    bool demander(std::function<bool()> question) const {
        return t_.fil_.demander<bool>([&suivi = t_.suivi_, question = std::move(question)] {
            suivi.attendreReponse(true);
            const struct Repondue {
                const Suivi& suivi;
                ~Repondue() { suivi.attendreReponse(false); }
            } repondue{suivi};
            return question();
        });
    }

    const TravailAssistant& t_;
    ChoixAssistant choix_;
};

TravailAssistant::TravailAssistant(Tdatam& datam, TForm1& form1, ui::FilDeTravail& fil,
                                   const ui::Dialogues& dialogues, Suivi suivi)
    : datam_(datam), form1_(form1), fil_(fil), dialogues_(dialogues), suivi_(std::move(suivi)), lot_(datam, form1) {}

IssueExecution TravailAssistant::appliquer(const ChoixAssistant& choix, const DemandeExecution& demande) {
    fil_.surveiller(form1_.dbsource.annulation());
    Relais relais(*this, choix);
    // Past its question, the run's end is in its result, a stop included.
    return arretableAvantDeCommencer(fil_, "Recalcul",
                                     [&] { return executerRecalcul(datam_, form1_, lot_, relais, demande); });
}

Rapport TravailAssistant::apercu(const ChoixAssistant& choix) {
    fil_.surveiller(form1_.dbsource.annulation());
    Relais relais(*this, choix);
    lot_.setApercu(true);
    lot_.setControles(reglesDuJour());
    arretableAvantDeCommencer(fil_, "Aperçu", [&] {
        lot_.appliquer(relais);
        return true;
    });
    return lot_.rapport();
}

std::vector<std::pair<std::string, std::string>> TravailAssistant::produitsGeres() {
    fil_.surveiller(form1_.dbsource.annulation());
    return ::produitsGeres(form1_.dbsource);
}

HistoriqueProduit TravailAssistant::historique(const std::string& produit, const std::string& magasin,
                                               bool selonApercu) {
    fil_.surveiller(form1_.dbsource.annulation());
    const ReglesControle regles = reglesDuJour();
    return chargerHistorique(form1_, produit, magasin, selonApercu ? lot_.rejeuApercu(produit) : nullptr, &regles);
}
