#include "TravailAnnulation.h"

#include <algorithm>

#include "base.h"

// The batch's window on the work's thread for an undo: the run's store, the news told to the window's thread,
// the question shown there while the undo waits for its answer, the stop as the user asked it.
class TravailAnnulation::Relais final : public FenetreLot {
public:
    Relais(const TravailAnnulation& travail, std::string magasin) : t_(travail), magasin_(std::move(magasin)) {}

    PorteeRecalcul Portee() const override { return PorteeTous; }
    std::string codeMagasin() const override { return magasin_; }
    std::string nomMagasin() const override { return magasin_; }
    std::string familleDebut() const override { return {}; }
    std::string familleFin() const override { return {}; }
    std::string produitDebut() const override { return {}; }
    std::string produitFin() const override { return {}; }
    std::string numeroBon() const override { return {}; }

    void magasinCommence(int, const std::string&) override {}
    void produitCommence(const std::string&) override {}
    void produitsRestants(int nombre) override {
        t_.fil_.annoncer([&suivi = t_.suivi_, nombre] { suivi.produitsRestants(nombre); });
    }
    // A stray Enter leaves the run as it is.
    bool confirmer(const std::string& question) override {
        return t_.fil_.demander<bool>([&dialogues = t_.dialogues_, question] {
            return dialogues.confirmer(QString::fromStdString(question), ui::Dialogues::ParDefaut::Non);
        });
    }
    // The undo tells each group of products as it starts it.
    void informer(const std::string& message) override {
        t_.fil_.annoncer([&suivi = t_.suivi_, message] { suivi.groupeCommence(message); });
    }
    void passeTerminee(const std::string& message) override { informer(message); }
    bool arretDemande() const override { return t_.fil_.arretDemande(); }

private:
    const TravailAnnulation& t_;
    std::string magasin_;
};

TravailAnnulation::TravailAnnulation(Tdatam& datam, ui::FilDeTravail& fil, const ui::Dialogues& dialogues,
                                     Suivi suivi)
    : datam_(datam), fil_(fil), dialogues_(dialogues), suivi_(std::move(suivi)) {}

std::vector<RecalculConnu> TravailAnnulation::recalculs(const std::string& societe) {
    std::vector<RecalculConnu> recalculs = recalculsRecents();
    std::stable_partition(recalculs.begin(), recalculs.end(),
                          [&](const RecalculConnu& r) { return r.entete.societe == societe; });
    return recalculs;
}

IssueAnnulation TravailAnnulation::annuler(const std::filesystem::path& chemin, bool apercu) {
    fil_.surveiller(datam_.dbsource.annulation());
    FichierAnnulation fichier = ouvrirFichierAnnulation(chemin);
    if (const std::string refus = refusBase(fichier.entete(), datam_.dbsource.database()); !refus.empty())
        throw ErreurFichierAnnulation(refus);
    DemandeAnnulation demande;
    demande.fichier = chemin;
    demande.apercu = apercu;
    Relais relais(*this, fichier.entete().magasin);
    return annulerRecalcul(datam_, fichier, relais, demande);
}
