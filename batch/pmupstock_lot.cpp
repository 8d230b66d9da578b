// pmupstock-lot: the batch recalculation of one store of one company, without windows, for scheduled runs.
#include <termios.h>
#include <unistd.h>

#include <climits>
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
#include "OptionsLot.h"
#include "Enregistrement.h"
#include "Historique.h"
#include "Societe.h"
#include "Lot.h"
#include "Ouverture.h"
#include "Terminal.h"
#include "Texte1252.h"
#include "USTOCK.h"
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

// Writes a real run's report where the options say, and returns its path.
std::string ecrireLeRapport(const OptionsLot& options, const Rapport& rapport) {
    const std::filesystem::path chemin = options.rapport.empty()
                                             ? cheminRapportParDefaut(rapport.societe, rapport.magasin, std::time(nullptr))
                                             : std::filesystem::path(options.rapport);
    ecrireRapport(chemin, rapport, options.format.value_or(FormatCsv::Francais));
    return chemin.string();
}

// The exit status of a run that did not go through.
int codeSortie(const std::exception& erreur) {
    if (dynamic_cast<const ErreurTours*>(&erreur)) return kPrixInstables;
    if (dynamic_cast<const ErreurArret*>(&erreur)) return kArrete;
    return kEchec;
}

// A run that stopped: its error, then the report of what it had committed, named last.
void signalerEchec(const std::exception& erreur, const OptionsLot& options, const Rapport& rapport) {
    std::string ligneRapport;
    try {
        ligneRapport = "Rapport du recalcul interrompu : " + ecrireLeRapport(options, rapport);
    } catch (const std::exception& echec) {
        ligneRapport = echec.what();
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n%s\n", erreur.what(), ligneRapport.c_str());
}

// Every store of the company, then the prices from one store; the end says what each round did.
int recalculerLaSociete(const OptionsLot& options, Tdatam& datam, TForm1& form1, Validation validation) {
    RecalculSociete societe(datam, form1);
    TerminalLot fenetre(options.choix, stdout, isatty(STDOUT_FILENO));
    BilanSociete bilan;
    try {
        bilan = societe.appliquer(fenetre, options.societeEntiere, validation);
    } catch (const ErreurSaisie& erreur) {
        throw ErreurChoix(erreur.what());
    } catch (const std::exception& erreur) {
        fenetre.finirLigne();
        signalerEchec(erreur, options, societe.rapport());
        return codeSortie(erreur);
    }
    fenetre.finirLigne();
    std::printf("%s", decrireBilan(bilan, options.societeEntiere.magasinPrix.empty()).c_str());
    if (!societe.recalculFait()) return kSucces;
    std::printf("Rapport du recalcul : %s\n", ecrireLeRapport(options, societe.rapport()).c_str());
    return kSucces;
}

int executer(const OptionsLot& options) {
    std::string adresse;
    Validation validation;
    try {
        const auto parametres = lireVeridoru(dossierVeridoru(dossierExecutable()));
        adresse = adresseServeurConfiguree(parametres);
        validation = options.validation.value_or(lireValidation(validationConfiguree(parametres)));
    } catch (const std::exception& erreur) {
        // Run on local files instead, a job meant for a server would change the wrong databases.
        throw std::runtime_error(std::string("Fichier de paramètres illisible ou incorrect : le recalcul n'est pas lancé.\n") +
                                 erreur.what());
    }
    std::string erreurListe;
    Tdatam datam(adresse, [&](const std::exception& e) { erreurListe = e.what(); });
    if (!erreurListe.empty()) throw std::runtime_error(erreurListe);
    if (!datam.socsource.locate("SOCIETE", options.societe))
        throw ErreurChoix("société inconnue : " + options.societe);

    if (!options.enregistrement.empty()) {
        datam.dbsource.setEnregistreur(std::make_shared<EnregistreurFichier>(options.enregistrement));
    }

    TForm1 form1(datam.dbsource);
    ouvrirSociete(datam.socsource, adresse, form1);
    if (!codeAccepte(form1.pass, "") && !codeAccepte(form1.pass, lireCode(options.codeStdin))) {
        std::string message = kMessageCodeRefuse;
        message.replace(message.find('\r'), 1, "\n");
        std::fprintf(stderr, "%s\n", message.c_str());
        return kCodeRefuse;
    }
    form1.pass.close();

    arreterSurSignal();
    if (options.tousMagasins) return recalculerLaSociete(options, datam, form1, validation);

    ChoixLot choix = options.choix;
    if (!form1.Modele.locate("CODEMAGASIN", choix.magasin))
        throw ErreurChoix("magasin inconnu dans la société " + options.societe + " : " + choix.magasin);
    choix.nomMagasin = form1.Modele.texte("MAGASIN");
    if (!options.historique.empty()) {
        std::ostringstream texte;
        imprimerHistorique(texte, chargerHistorique(form1, options.historique, choix.magasin));
        std::fputs(texte.str().c_str(), stdout);
        return kSucces;
    }

    RecalculLot lot(datam, form1);
    lot.setValidation(validation);
    lot.setApercu(options.apercu);
    // A preview's table goes to the standard output: its progress goes beside it.
    std::FILE* progression = options.apercu ? stderr : stdout;
    TerminalLot fenetre(choix, progression, isatty(fileno(progression)));
    try {
        lot.preparer(fenetre);
        if (form1.produit.recordCount() == 0) {
            std::fprintf(progression, "Aucun produit à recalculer pour ce choix dans le magasin %s : rien n'est modifié.\n",
                         choix.magasin.c_str());
            return kSucces;
        }
        lot.executer(fenetre);
    } catch (const std::exception& erreur) {
        fenetre.finirLigne();
        if (options.apercu) throw;
        signalerEchec(erreur, options, lot.rapport());
        return codeSortie(erreur);
    }
    fenetre.terminer();
    Rapport rapport = lot.rapport();
    if (options.apercu) {
        trierParEcart(rapport);
        std::ostringstream texte;
        if (options.format)
            ecrireCsv(texte, rapport, *options.format);
        else
            imprimerRapport(texte, rapport);
        std::fputs(texte.str().c_str(), stdout);
        return kSucces;
    }
    if (lot.recalculFait()) std::printf("Rapport du recalcul : %s\n", ecrireLeRapport(options, rapport).c_str());
    return kSucces;
}

}  // namespace

int main(int argc, char** argv) {
    // One line at a time even through a pipe, so that an error never lands inside a progress line.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    OptionsLot options;
    try {
        options = lireOptions(argc, argv);
        if (options.aide) {
            std::fputs(aideLot().c_str(), stdout);
            return kSucces;
        }
        const bool ecrit = !options.apercu && options.historique.empty();
        if (ecrit && !options.choix.oui && (options.codeStdin || !isatty(STDIN_FILENO)))
            throw ErreurUsage("pas de terminal pour confirmer le recalcul : ajoutez --oui");
        return executer(options);
    } catch (const ErreurUsage& erreur) {
        std::fprintf(stderr, "pmupstock-lot : %s\nEssayez pmupstock-lot --help.\n", erreur.what());
        return kUsage;
    } catch (const ErreurChoix& erreur) {
        std::fprintf(stderr, "pmupstock-lot : %s\n", erreur.what());
        return kUsage;
    } catch (const std::exception& erreur) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", erreur.what());
        return codeSortie(erreur);
    }
}
