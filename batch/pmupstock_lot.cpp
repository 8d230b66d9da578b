// pmupstock-lot: the batch recalculation of one store of one company, without windows, for scheduled runs.
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "Acces.h"
#include "Annulation.h"
#include "Anomalies.h"
#include "Execution.h"
#include "OptionsLot.h"
#include "Enregistrement.h"
#include "Historique.h"
#include "Societe.h"
#include "Lot.h"
#include "Ouverture.h"
#include "Terminal.h"
#include "Texte1252.h"
#include "USTOCK.h"
#include "Valorisation.h"
#include "Veridoru.h"
#include "base.h"

namespace {

// A company or a store the list does not hold.
class ErreurChoix : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::filesystem::path dossierExecutable() {
    std::error_code erreur;
    const auto chemin = std::filesystem::read_symlink("/proc/self/exe", erreur);
    return erreur ? std::filesystem::current_path() : chemin.parent_path();
}

// Read from the terminal without echo, or as one line of standard input.
std::string lireCode(bool depuisEntree) {
    if (!depuisEntree && !isatty(STDIN_FILENO))
        throw ErreurUsage("cette société a un mot de passe : ajoutez --code-stdin pour le lire sur l'entrée standard");
    termios avant{};
    const bool terminal = !depuisEntree && tcgetattr(STDIN_FILENO, &avant) == 0;
    if (terminal) {
        std::fprintf(stderr, "Mot de passe : ");
        termios sansEcho = avant;
        sansEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &sansEcho);
    }
    std::string code;
    std::getline(std::cin, code);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &avant);
        std::fprintf(stderr, "\n");
    }
    if (!code.empty() && code.back() == '\r') code.pop_back();
    return code;
}

// The exit status of a run that did not go through.
int codeSortie(const std::exception& erreur) {
    if (dynamic_cast<const ErreurTours*>(&erreur)) return kPrixInstables;
    if (dynamic_cast<const ErreurArret*>(&erreur)) return kArrete;
    return kEchec;
}

int codeSortie(const IssueExecution& issue) {
    switch (issue.fin) {
        case FinExecution::Terminee:
            // Products passed over first: a rerun both recalculates them and writes a report.
            if (aDesBlocages(issue.rapport)) return kProduitsBloques;
            return issue.erreurRapport.empty() ? kSucces : kRapportPerdu;
        case FinExecution::Arretee: return kArrete;
        case FinExecution::PrixInstables: return kPrixInstables;
        case FinExecution::Echouee: return kEchec;
    }
    return kEchec;
}

// The checks' rules when the command line asks for them.
std::optional<ReglesControle> controles(const OptionsLot& options) {
    return options.controles ? std::optional(reglesDuJour(options.facteurCout)) : std::nullopt;
}

// A run that went through: its own status, or that of the anomalies its checks found when it is asked for.
int avecAnomalies(const OptionsLot& options, int statut, int anomalies) {
    return statut == kSucces && options.sortieAnomalies && anomalies > 0 ? kAnomalies : statut;
}

// The anomalies of a run, as the preview shows its table: their count, then their list.
void afficherAnomalies(const OptionsLot& options, const Rapport& rapport) {
    if (!rapport.controles) return;
    std::ostringstream texte;
    if (options.format) {
        ecrireAnomaliesCsv(texte, rapport, *options.format);
    } else {
        texte << compteAnomalies(totaux(rapport)) << '\n';
        imprimerAnomalies(texte, rapport);
    }
    std::fputs(texte.str().c_str(), stdout);
}

// The work done on the terminal, its progress line ended whatever happens; a choice to correct is wrong usage.
template <typename Travail>
auto ligneFinie(TerminalLot& fenetre, Travail travail) {
    try {
        auto resultat = travail();
        fenetre.finirLigne();
        return resultat;
    } catch (const ErreurSaisie& erreur) {
        fenetre.finirLigne();
        throw ErreurChoix(erreur.what());
    } catch (...) {
        fenetre.finirLigne();
        throw;
    }
}

// A real run, of one store or of the whole company: its end, its anomalies when checked, then its report named
// last.
int recalculer(const OptionsLot& options, Tdatam& datam, TForm1& form1, const ChoixLot& choix, Validation validation) {
    DemandeExecution demande;
    demande.tousMagasins = options.tousMagasins;
    demande.societe = options.societeEntiere;
    demande.validation = validation;
    demande.rapport = options.rapport;
    demande.format = options.format.value_or(FormatCsv::Francais);
    demande.verrous = options.verrous;
    demande.controles = controles(options);
    RecalculLot lot(datam, form1);
    TerminalLot fenetre(choix, stdout, isatty(STDOUT_FILENO), datam.dbsource.annulation());
    const IssueExecution issue =
        ligneFinie(fenetre, [&] { return executerRecalcul(datam, form1, lot, fenetre, demande); });
    if (issue.fin == FinExecution::Terminee) fenetre.terminer();
    if (issue.recalculFait) afficherAnomalies(options, issue.rapport);
    const std::string fin = texteFin(issue);
    const bool enErreur =
        issue.fin != FinExecution::Terminee || !issue.erreurRapport.empty() || aDesBlocages(issue.rapport);
    std::fflush(stdout);
    std::fputs(imprimable(fin).c_str(), enErreur ? stderr : stdout);
    const int statut = avecAnomalies(options, codeSortie(issue), issue.totaux.anomalies);
    ecrituresTerminees(statut);
    return statut;
}

// A valuation: its table (or its month ends) on the standard output; nothing written.
int valoriserStock(const OptionsLot& options, TForm1& form1) {
    DemandeValorisation demande;
    demande.jour = options.au;
    demande.portee = options.choix;
    demande.parMois = options.parMois;
    demande.controles = controles(options);
    if (options.tousMagasins)
        for (const auto& [code, nom] : magasinsDeLaSociete(form1.dbsource)) demande.magasins.push_back(code);
    else
        demande.magasins.push_back(options.choix.magasin);
    Valorisation valorisation;
    try {
        valorisation = valoriser(form1, options.societe, demande);
    } catch (const ErreurSaisie& erreur) {
        throw ErreurChoix(erreur.what());
    }
    std::ostringstream texte;
    if (options.parMois)
        options.format ? ecrireCourbeCsv(texte, valorisation, *options.format) : imprimerCourbe(texte, valorisation);
    else
        options.format ? ecrireValorisationCsv(texte, valorisation, *options.format)
                       : imprimerValorisation(texte, valorisation);
    std::fputs(texte.str().c_str(), stdout);
    int anomalies = 0;
    for (const LigneValorisation& ligne : valorisation.lignes) anomalies += static_cast<int>(ligne.anomalies.size());
    return avecAnomalies(options, kSucces, anomalies);
}

// The settings file: a job meant for a server must not run on local files because its settings are unreadable.
Reglages lireReglagesDuLot() {
    try {
        return lireReglages(dossierVeridoru(dossierExecutable()));
    } catch (const ErreurReglages& erreur) {
        throw std::runtime_error(std::string("Fichier de paramètres illisible ou incorrect : le recalcul n'est pas lancé.\n") +
                                 erreur.what());
    }
}

// The company list and its company chosen, their calls to the server bounded.
void ouvrirListe(Tdatam& datam, const OptionsLot& options) {
    // A statement waiting for another user's row waits that long more (and a second, see TransactionExplicite).
    for (Connexion* connexion : {&datam.societe, &datam.dbsource})
        connexion->setDelaiInstruction(options.delaiInstruction + options.verrous.attente +
                                       (options.verrous.attente > 0 ? 1 : 0));
    if (!datam.socsource.locate("SOCIETE", options.societe))
        throw ErreurChoix("société inconnue : " + options.societe);
    if (!options.enregistrement.empty())
        datam.dbsource.setObservateur(std::make_shared<EnregistreurFichier>(options.enregistrement));
}

// The company opened as Activer opens it; false when its access code is refused, which is said.
bool ouvrirSocieteGardee(Tdatam& datam, const std::string& adresse, TForm1& form1, const OptionsLot& options) {
    ouvrirSociete(datam.socsource, adresse, form1);
    if (!codeAccepte(form1.pass, "") && !codeAccepte(form1.pass, lireCode(options.codeStdin))) {
        std::string message = kMessageCodeRefuse;
        message.replace(message.find('\r'), 1, "\n");
        std::fprintf(stderr, "%s\n", message.c_str());
        return false;
    }
    form1.pass.close();
    return true;
}

// A product's history in the store, printed.
int afficherHistorique(const OptionsLot& options, TForm1& form1, const ChoixLot& choix) {
    const std::optional<ReglesControle> regles = controles(options);
    HistoriqueProduit historique;
    try {
        historique = chargerHistorique(form1, options.historique, choix.magasin, nullptr, regles ? &*regles : nullptr);
    } catch (const ErreurSaisie& erreur) {
        throw ErreurChoix(erreur.what());
    }
    std::ostringstream texte;
    imprimerHistorique(texte, historique);
    std::fputs(texte.str().c_str(), stdout);
    return avecAnomalies(options, kSucces, static_cast<int>(historique.historique.bilan.anomalies.size()));
}

// A preview: its table on the standard output, its progress beside it.
int afficherApercu(const OptionsLot& options, Tdatam& datam, TForm1& form1, const ChoixLot& choix,
                   Validation validation) {
    RecalculLot lot(datam, form1);
    lot.setValidation(validation);
    lot.setVerrous(options.verrous);
    lot.setApercu(true);
    lot.setSansRejeux(true);
    lot.setControles(controles(options));
    TerminalLot fenetre(choix, stderr, isatty(STDERR_FILENO));
    try {
        lot.appliquer(fenetre);
    } catch (...) {
        fenetre.finirLigne();
        throw;
    }
    fenetre.terminer();
    Rapport rapport = lot.rapport();
    trierParEcart(rapport);
    std::ostringstream texte;
    if (options.format)
        ecrireCsv(texte, rapport, *options.format);
    else
        imprimerRapport(texte, rapport);
    std::fputs(texte.str().c_str(), stdout);
    // Products passed over first: a rerun both recalculates them and gives the checks again.
    if (!rapport.bloques.empty()) {
        std::fflush(stdout);
        std::fputs(avisBloques(rapport).c_str(), stderr);
        return kProduitsBloques;
    }
    return avecAnomalies(options, kSucces, totaux(rapport).anomalies);
}

// Taking a run back: its file read before anything is opened, then its company, the same database.
int annuler(OptionsLot options, const Reglages& reglages) {
    std::optional<FichierAnnulation> fichier;
    try {
        fichier.emplace(ouvrirFichierAnnulation(options.annuler));
    } catch (const ErreurFichierAnnulation& erreur) {
        throw ErreurChoix(erreur.what());
    }
    const EnteteAnnulation& run = fichier->entete();
    if (!options.societe.empty() && options.societe != run.societe)
        throw ErreurChoix("ce fichier d'annulation est celui d'un recalcul de la société " + run.societe + ", pas de " +
                          options.societe + " : rien n'est modifié");
    options.societe = run.societe;
    std::string erreurListe;
    Tdatam datam(reglages.adresse, [&](const std::exception& e) { erreurListe = e.what(); }, options.delaiConnexion);
    if (!erreurListe.empty()) throw std::runtime_error(erreurListe);
    ouvrirListe(datam, options);
    TForm1 form1(datam.dbsource);
    if (!ouvrirSocieteGardee(datam, reglages.adresse, form1, options)) return kCodeRefuse;
    if (const std::string refus = refusBase(run, datam.dbsource.database()); !refus.empty()) throw ErreurChoix(refus);
    DemandeAnnulation demande;
    demande.fichier = fichier->chemin();
    demande.apercu = options.apercu;
    demande.verrous = options.verrous;
    ChoixLot choix;
    choix.oui = options.choix.oui;
    choix.magasin = run.magasin;
    TerminalLot fenetre(choix, stdout, isatty(STDOUT_FILENO), datam.dbsource.annulation());
    const IssueAnnulation issue = ligneFinie(fenetre, [&] { return annulerRecalcul(datam, *fichier, fenetre, demande); });
    const bool laisses = !issue.laisses.empty() || !issue.bloques.empty();
    const int statut = issue.arrete ? kArrete : !issue.erreur.empty() ? kEchec : laisses ? kProduitsBloques : kSucces;
    std::fflush(stdout);
    std::fputs(imprimable(texteAnnulation(issue, options.apercu)).c_str(), statut == kSucces ? stdout : stderr);
    ecrituresTerminees(statut);
    return statut;
}

int executer(const OptionsLot& options) {
    const Reglages reglages = lireReglagesDuLot();
    if (!options.annuler.empty()) return annuler(options, reglages);
    const Validation validation = options.validation.value_or(reglages.validation);
    std::string erreurListe;
    Tdatam datam(reglages.adresse, [&](const std::exception& e) { erreurListe = e.what(); }, options.delaiConnexion);
    if (!erreurListe.empty()) throw std::runtime_error(erreurListe);
    ouvrirListe(datam, options);
    TForm1 form1(datam.dbsource);
    if (!ouvrirSocieteGardee(datam, reglages.adresse, form1, options)) return kCodeRefuse;

    ChoixLot choix = options.choix;
    if (options.valorisation) return valoriserStock(options, form1);
    if (options.tousMagasins) return recalculer(options, datam, form1, choix, validation);
    if (!form1.Modele.locate("CODEMAGASIN", choix.magasin))
        throw ErreurChoix("magasin inconnu dans la société " + options.societe + " : " + choix.magasin);
    choix.nomMagasin = form1.Modele.texte("MAGASIN");
    if (!options.historique.empty()) return afficherHistorique(options, form1, choix);
    if (options.apercu) return afficherApercu(options, datam, form1, choix, validation);
    return recalculer(options, datam, form1, choix, validation);
}

}  // namespace

int main(int argc, char** argv) {
    // One line at a time even through a pipe, so that an error never lands inside a progress line.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    surveillerSignaux(kArrete);
    // A report or an output whose reader went away is a write that fails and is said, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    OptionsLot options;
    try {
        options = lireOptions(argc, argv);
        if (options.aide) {
            std::fputs(aideLot().c_str(), stdout);
            return kSucces;
        }
        const bool ecrit = !options.apercu && options.historique.empty() && !options.valorisation;
        // Taking a run back asks its question as a run does.
        if (ecrit && !options.choix.oui && (options.codeStdin || !isatty(STDIN_FILENO)))
            throw ErreurUsage("pas de terminal pour confirmer le recalcul : ajoutez --oui");
        return executer(options);
    } catch (const ErreurUsage& erreur) {
        std::fprintf(stderr, "pmupstock-lot : %s\nEssayez pmupstock-lot --help.\n",
                     imprimableSurUneLigne(erreur.what()).c_str());
        return kUsage;
    } catch (const ErreurChoix& erreur) {
        std::fprintf(stderr, "pmupstock-lot : %s\n", imprimableSurUneLigne(erreur.what()).c_str());
        return kUsage;
    } catch (const ErreurSaisie& erreur) {
        std::fprintf(stderr, "pmupstock-lot : %s\n", imprimableSurUneLigne(erreur.what()).c_str());
        return kUsage;
    } catch (const std::exception& erreur) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", imprimable(erreur.what()).c_str());
        return codeSortie(erreur);
    }
}
