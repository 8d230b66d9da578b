/*
 * Runs one recalculation, either for one store through RecalculLot or for all stores through
 * RecalculSociete, and gathers the outcome in an IssueExecution. Before the run writes anything,
 * it takes the report file and opens a ReleveAnnulation that keeps what the run overwrites. The
 * work runs under executer, which records an error as the run's end only once the recalculation
 * counts as done. Afterwards the undo file is detached, the report is written if the recalculation
 * was done, and the report's path is noted in the undo file before it closes.
 */
#include "Execution.h"

#include <ctime>

#include "BaseSqlite.h"
#include "Explication.h"
#include "USTOCK.h"
#include "base.h"

namespace {

// The report file of the run, taken now: a report that cannot be written stops the run before its first write.
FichierRapport prendreRapport(const DemandeExecution& demande, const std::string& societe, const std::string& magasin) {
    try {
        // With no report name given, a new one is made from the company, the store and the current
        // time; otherwise the given name is used.
        return demande.rapport.empty() ? FichierRapport::nouveau(societe, magasin, std::time(nullptr), demande.format)
                                       : FichierRapport::nomme(demande.rapport, societe, magasin, demande.format);
    } catch (const ErreurRapport& erreur) {
        // Thrown again as ErreurSaisie, so the caller gets an input error before anything has run.
        throw ErreurSaisie(std::string(erreur.what()) + " Le recalcul n'est pas lancé : rien n'est modifié.");
    }
}

// The scope as the list of runs shows it.
std::string texteDePortee(const FenetreLot& fenetre) {
    switch (fenetre.Portee()) {
        case PorteeTous: return "tous les produits";
        case PorteeFamilles: return "familles " + fenetre.familleDebut() + " à " + fenetre.familleFin();
        case PorteeProduits: return "produits " + fenetre.produitDebut() + " à " + fenetre.produitFin();
        case PorteeBonEntree: return "bon d'entrée " + fenetre.numeroBon();
    }
    // Any other scope value gives an empty text.
    return {};
}

// Where the run's undo file goes: beside its report, or in the reports' folder for a report that goes to a device
// or a pipe; and what it says of the run.
std::pair<std::filesystem::path, EnteteAnnulation> preparerAnnulation(const FichierRapport& rapport, Tdatam& datam,
                                                                      const std::string& societe,
                                                                      const std::string& magasin,
                                                                      const std::string& portee) {
    std::error_code code;
    const auto etat = std::filesystem::status(rapport.chemin(), code);
    // A path that does not exist yet, or whose status cannot be read, counts as ordinary, so the
    // undo file goes beside it. Only an existing file that is not regular sends it to the default
    // report path for this moment.
    const bool ordinaire = code || !std::filesystem::exists(etat) || std::filesystem::is_regular_file(etat);
    const std::time_t quand = std::time(nullptr);
    EnteteAnnulation entete;
    entete.societe = societe;
    entete.base = datam.dbsource.database();
    entete.magasin = magasin;
    entete.portee = portee;
    char debut[32];
    std::tm local{};
    localtime_r(&quand, &local);
    std::strftime(debut, sizeof debut, "%Y-%m-%d %H:%M:%S", &local);
    entete.debut = debut;
    return {cheminAnnulation(ordinaire ? rapport.chemin() : cheminRapportParDefaut(societe, magasin, quand)), entete};
}

FinExecution finDe(const std::exception& erreur) {
    if (dynamic_cast<const ErreurArret*>(&erreur)) return FinExecution::Arretee;
    if (dynamic_cast<const ErreurTours*>(&erreur)) return FinExecution::PrixInstables;
    return FinExecution::Echouee;
}

// Runs the work; an error once the question was answered Oui ends the run in the result.
template <typename Travail, typename Fait>
void executer(IssueExecution& issue, Travail travail, Fait fait) {
    try {
        travail();
    } catch (const std::exception& erreur) {
        // While the work is not done, the error goes to the caller unchanged. Once it is done, the
        // error is recorded instead: ErreurArret gives Arretee, ErreurTours gives PrixInstables,
        // and anything else gives Echouee.
        if (!fait()) throw;
        issue.fin = finDe(erreur);
        issue.erreur = erreur.what();
    }
    // fait is read again after the work, so a run that ended with a recorded error still reports
    // itself as done.
    issue.recalculFait = fait();
}

}  // namespace

IssueExecution executerRecalcul(Tdatam& datam, TForm1& form1, RecalculLot& lot, FenetreLot& fenetre,
                                const DemandeExecution& demande) {
    IssueExecution issue;
    const std::string societe = datam.socsource.texte("SOCIETE");
    std::optional<FichierRapport> fichier;
    std::optional<ReleveAnnulation> releve;
    // What the run overwrites is kept from its first write.
    const auto garderAnnulation = [&](const std::string& magasin, const std::string& portee) {
        auto [chemin, entete] = preparerAnnulation(*fichier, datam, societe, magasin, portee);
        releve.emplace(datam.dbsource, form1.rejeu, std::move(chemin), std::move(entete));
    };
    if (demande.tousMagasins) {
        RecalculSociete recalcul(datam, form1);
        recalcul.setVerrous(demande.verrous);
        recalcul.setControles(demande.controles);
        fichier.emplace(prendreRapport(demande, societe, "tous"));
        garderAnnulation("tous", "tous les magasins");
        executer(
            issue, [&] { issue.bilan = recalcul.appliquer(fenetre, demande.societe, demande.validation); },
            [&] { return recalcul.recalculFait(); });
        // In the all-stores branch the report is taken whether or not the recalculation was done.
        // The single-store branch takes it only when it was done.
        issue.rapport = recalcul.rapport();
    } else {
        lot.setApercu(false);
        lot.setValidation(demande.validation);
        lot.setVerrous(demande.verrous);
        lot.setControles(demande.controles);
        lot.preparer(fenetre);
        fichier.emplace(prendreRapport(demande, societe, fenetre.codeMagasin()));
        garderAnnulation(fenetre.codeMagasin(), texteDePortee(fenetre));
        executer(issue, [&] { lot.executer(fenetre); }, [&] { return lot.recalculFait(); });
        if (issue.recalculFait) issue.rapport = lot.rapport();
    }
    // The undo file is moved out before the relevé is destroyed, so it outlives the relevé and can
    // still receive the report's path.
    std::optional<FichierAnnulation> annulation = std::move(releve->fichier());
    releve.reset();
    if (annulation) issue.cheminAnnulation = annulation->chemin().string();
    // A failure to write the report is kept in erreurRapport rather than thrown, because the
    // recalculation itself is already in the database.
    if (issue.recalculFait) {
        issue.totaux = totaux(issue.rapport);
        try {
            fichier->ecrire(issue.rapport);
            issue.cheminRapport = fichier->chemin().string();
            issue.rapportRemplace = fichier->remplace();
        } catch (const ErreurRapport& erreur) {
            issue.erreurRapport = erreur.what();
        }
    }
    try {
        // The report's path is noted only when the report was actually written.
        if (annulation && !issue.cheminRapport.empty()) annulation->setRapport(issue.cheminRapport);
        if (annulation) annulation->fermer();
    } catch (const ErreurSqlite&) {
        // What the run kept of its commits is in the file already; the report's name is only a note.
    }
    return issue;
}

std::string texteFin(const IssueExecution& issue) {
    // A run that recalculated nothing gets no text at all.
    if (!issue.recalculFait) return {};
    const bool termine = issue.fin == FinExecution::Terminee;
    // An interrupted run starts with its error. The balance and the notice of blocked products
    // appear only for a finished run.
    std::string texte = termine ? "" : issue.erreur + "\n";
    if (termine && issue.bilan) texte += decrireBilan(*issue.bilan);
    if (termine) texte += avisBloques(issue.rapport);
    if (!issue.cheminRapport.empty())
        return texte + (termine ? "Rapport du recalcul : " : "Rapport du recalcul interrompu : ") + issue.cheminRapport +
               (issue.rapportRemplace ? " (il remplace le fichier qui portait ce nom)" : "") + "\n";
    // Without a report path, the text says why the report could not be written, worded differently
    // for a finished run and an interrupted one.
    return texte + (termine ? "Le recalcul est enregistré dans la base, mais son rapport n'a pas pu être écrit : "
                            : "Le rapport de ce qui est enregistré n'a pas pu être écrit : ") +
           issue.erreurRapport + "\n";
}
