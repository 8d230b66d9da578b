#include "Execution.h"

#include <ctime>

#include "Explication.h"
#include "USTOCK.h"
#include "base.h"

namespace {

// The report file of the run, taken now: a report that cannot be written stops the run before its first write.
FichierRapport prendreRapport(const DemandeExecution& demande, const std::string& societe, const std::string& magasin) {
    try {
        return demande.rapport.empty() ? FichierRapport::nouveau(societe, magasin, std::time(nullptr), demande.format)
                                       : FichierRapport::nomme(demande.rapport, societe, magasin, demande.format);
    } catch (const ErreurRapport& erreur) {
        throw ErreurSaisie(std::string(erreur.what()) + " Le recalcul n'est pas lancé : rien n'est modifié.");
    }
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
        if (!fait()) throw;
        issue.fin = finDe(erreur);
        issue.erreur = erreur.what();
    }
    issue.recalculFait = fait();
}

}  // namespace

IssueExecution executerRecalcul(Tdatam& datam, TForm1& form1, RecalculLot& lot, FenetreLot& fenetre,
                                const DemandeExecution& demande) {
    IssueExecution issue;
    const std::string societe = datam.socsource.texte("SOCIETE");
    std::optional<FichierRapport> fichier;
    if (demande.tousMagasins) {
        RecalculSociete recalcul(datam, form1);
        recalcul.setVerrous(demande.verrous);
        recalcul.setControles(demande.controles);
        fichier.emplace(prendreRapport(demande, societe, "tous"));
        executer(
            issue, [&] { issue.bilan = recalcul.appliquer(fenetre, demande.societe, demande.validation); },
            [&] { return recalcul.recalculFait(); });
        issue.rapport = recalcul.rapport();
    } else {
        lot.setApercu(false);
        lot.setValidation(demande.validation);
        lot.setVerrous(demande.verrous);
        lot.setControles(demande.controles);
        lot.preparer(fenetre);
        fichier.emplace(prendreRapport(demande, societe, fenetre.codeMagasin()));
        executer(issue, [&] { lot.executer(fenetre); }, [&] { return lot.recalculFait(); });
        if (issue.recalculFait) issue.rapport = lot.rapport();
    }
    if (!issue.recalculFait) return issue;
    issue.totaux = totaux(issue.rapport);
    try {
        fichier->ecrire(issue.rapport);
        issue.cheminRapport = fichier->chemin().string();
        issue.rapportRemplace = fichier->remplace();
    } catch (const ErreurRapport& erreur) {
        issue.erreurRapport = erreur.what();
    }
    return issue;
}

std::string texteFin(const IssueExecution& issue) {
    if (!issue.recalculFait) return {};
    const bool termine = issue.fin == FinExecution::Terminee;
    std::string texte = termine ? "" : issue.erreur + "\n";
    if (termine && issue.bilan) texte += decrireBilan(*issue.bilan);
    if (termine) texte += avisBloques(issue.rapport);
    if (!issue.cheminRapport.empty())
        return texte + (termine ? "Rapport du recalcul : " : "Rapport du recalcul interrompu : ") + issue.cheminRapport +
               (issue.rapportRemplace ? " (il remplace le fichier qui portait ce nom)" : "") + "\n";
    return texte + (termine ? "Le recalcul est enregistré dans la base, mais son rapport n'a pas pu être écrit : "
                            : "Le rapport de ce qui est enregistré n'a pas pu être écrit : ") +
           issue.erreurRapport + "\n";
}
