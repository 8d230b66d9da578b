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

constexpr int kSucces = 0;
constexpr int kEchec = 1;
constexpr int kUsage = 2;
constexpr int kCodeRefuse = 3;
constexpr int kPrixInstables = 4;

constexpr const char* kAide = R"(Usage : pmupstock-lot --societe CODE --magasin CODE [options]
       pmupstock-lot --societe CODE --magasin CODE --apercu [options]
       pmupstock-lot --societe CODE --magasin CODE --historique PRODUIT
       pmupstock-lot --societe CODE --tous-magasins [options]

Recalcule le PMUP des produits d'un magasin d'une société, comme le bouton Appliquer de l'assistant,
puis les prix d'achat et de vente, et écrit le rapport de ce qui a changé, produit par produit.

  --societe CODE        code de la société (SOCIETES.SOCIETE)
  --magasin CODE        code du magasin (MAGASINS.CODEMAGASIN)
  --portee PORTEE       tous (par défaut), familles, produits ou bon
  --de CODE, --a CODE   première et dernière famille (familles) ou premier et dernier produit (produits),
                        obligatoires avec ces portées, la première ne venant pas après la dernière
  --bon N               numéro du bon d'entrée, entier positif (bon ; 1 par défaut)
  --oui                 répond Oui à la confirmation (obligatoire sans terminal)
  --code-stdin          lit le mot de passe de la société sur l'entrée standard
  --validation MODE     quand le travail est enregistré dans la base (par défaut : la 4e ligne du fichier
                        de paramètres, sinon produit) :
                          produit  après chaque produit : un produit est écrit entier ou pas du tout, et
                                   les autres utilisateurs n'attendent que sur les lignes d'un produit ;
                          lot      à la fin seulement : tout ou rien, mais les lignes écrites restent
                                   bloquées pour les autres utilisateurs jusqu'à la fin du recalcul ;
                          N        tous les N produits, entre les deux.
  --tous-magasins       recalcule tous les magasins de la société dans l'ordre des transferts et des
                        productions entre eux ; des magasins qui s'alimentent l'un l'autre sont
                        recalculés de nouveau tant que les prix qui passent de l'un à l'autre changent
  --prix-depuis CODE    avec --tous-magasins : le magasin dont les coûts donnent les prix des produits,
                        appliqués une fois à la fin (par défaut le premier magasin par code)
  --tours-max N         avec --tous-magasins : au plus N tours par groupe de magasins (20 par défaut) ;
                        au-delà, arrêt en nommant les lignes qui bougent encore
  --apercu              montre ce que le recalcul changerait, sans rien enregistrer ni bloquer ensuite :
                        le même recalcul, annulé à la fin ; aucune confirmation, aucun rapport écrit
  --rapport FICHIER     écrit le rapport du recalcul dans FICHIER (par défaut dans
                        ~/.local/share/pmupstock/rapports/, nommé par société, magasin et heure)
  --format FORMAT       csv : le tableau en CSV pour un tableur français (« ; », virgule décimale,
                        UTF-8) ; csv-point : « , » et point décimal, pour les scripts. Sans --format,
                        l'aperçu s'affiche en tableau aligné et le rapport est en csv.
  --historique PRODUIT  affiche l'historique du coût du produit dans le magasin : chaque mouvement
                        avec la quantité et le PMUP atteints après lui (rien n'est écrit)
  --enregistrer FICHIER écrit dans FICHIER chaque instruction exécutée et ses valeurs (pour les mesures)
  --help                affiche cette aide

L'adresse du serveur est lue dans le fichier Veridoru.txt à côté de l'exécutable s'il y est, sinon dans
$XDG_CONFIG_HOME/pmupstock/ (par défaut ~/.config/pmupstock/) ; sans fichier, les bases sont locales, et
un fichier illisible ou incorrect arrête le recalcul. Un choix qui ne retient aucun produit n'en
recalcule aucun, mais les prix des produits sont dérivés de nouveau, comme à la fin de tout recalcul.
Codes de sortie : 0 recalcul terminé, 1 erreur, 2 mauvais usage ou choix inconnu,
3 mot de passe refusé, 4 prix entre magasins encore en mouvement après --tours-max tours.
)";

struct Options {
    std::string societe;
    ChoixLot choix;
    std::optional<Validation> validation;
    bool apercu = false;
    std::string rapport;
    std::optional<FormatCsv> format;
    std::string historique;
    bool tousMagasins = false;
    ChoixSociete societeEntiere;
    bool codeStdin = false;
    bool aide = false;
    std::string enregistrement;
};

// A command line that cannot be right: shown with a pointer to the help.
class ErreurUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A company or a store the list does not hold.
class ErreurChoix : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The range bounds and the voucher number, checked before anything is opened or written.
void verifierPortee(const ChoixLot& choix, bool intervalleDonne, bool bonDonne) {
    const bool intervalle = choix.portee == PorteeFamilles || choix.portee == PorteeProduits;
    if (intervalleDonne && !intervalle)
        throw ErreurUsage("--de et --a ne servent qu'avec --portee familles ou --portee produits");
    if (bonDonne && choix.portee != PorteeBonEntree) throw ErreurUsage("--bon ne sert qu'avec --portee bon");
    if (intervalle) {
        const char* quoi = choix.portee == PorteeFamilles ? "famille" : "produit";
        if (choix.de.empty() || choix.a.empty())
            throw ErreurUsage(std::string("--de et --a sont obligatoires et non vides : le premier et le dernier ") +
                              "code de " + quoi + " de l'intervalle");
        // The server compares the codes byte by byte in the database's code page.
        if (versWindows1252(choix.de) > versWindows1252(choix.a))
            throw ErreurUsage("intervalle inversé : « " + choix.de + " » vient après « " + choix.a +
                              " » ; donnez le premier code avec --de et le dernier avec --a");
    }
    if (choix.portee == PorteeBonEntree) {
        const std::string& bon = choix.bon;
        const bool chiffres = !bon.empty() && bon.size() <= 10 &&
                              bon.find_first_not_of("0123456789") == std::string::npos;
        if (!chiffres || std::stoll(bon) < 1 || std::stoll(bon) > INT32_MAX)
            throw ErreurUsage("numéro de bon d'entrée incorrect : « " + bon + " » ; un entier positif est attendu");
    }
}

Options lireOptions(int argc, char** argv) {
    Options options;
    bool intervalleDonne = false, bonDonne = false;
    static const std::map<std::string, PorteeRecalcul> portees = {
        {"tous", PorteeTous}, {"familles", PorteeFamilles}, {"produits", PorteeProduits}, {"bon", PorteeBonEntree}};
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto valeur = [&]() -> std::string {
            if (i + 1 >= argc) throw ErreurUsage("valeur manquante après " + option);
            return argv[++i];
        };
        if (option == "--societe") {
            options.societe = valeur();
        } else if (option == "--magasin") {
            options.choix.magasin = valeur();
        } else if (option == "--portee") {
            const std::string nom = valeur();
            const auto trouvee = portees.find(nom);
            if (trouvee == portees.end()) throw ErreurUsage("portée inconnue : " + nom);
            options.choix.portee = trouvee->second;
        } else if (option == "--de") {
            options.choix.de = valeur();
            intervalleDonne = true;
        } else if (option == "--a") {
            options.choix.a = valeur();
            intervalleDonne = true;
        } else if (option == "--bon") {
            options.choix.bon = valeur();
            bonDonne = true;
        } else if (option == "--oui") {
            options.choix.oui = true;
        } else if (option == "--validation") {
            try {
                options.validation = lireValidation(valeur());
            } catch (const ErreurSaisie& erreur) {
                throw ErreurUsage(erreur.what());
            }
        } else if (option == "--tous-magasins") {
            options.tousMagasins = true;
        } else if (option == "--prix-depuis") {
            options.societeEntiere.magasinPrix = valeur();
        } else if (option == "--tours-max") {
            const std::string nombre = valeur();
            if (nombre.empty() || nombre.size() > 4 || nombre.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(nombre) < 1)
                throw ErreurUsage("--tours-max attend un nombre de tours de 1 à 9999 : « " + nombre + " »");
            options.societeEntiere.toursMax = std::stoi(nombre);
        } else if (option == "--apercu") {
            options.apercu = true;
        } else if (option == "--rapport") {
            options.rapport = valeur();
        } else if (option == "--format") {
            const std::string nom = valeur();
            if (nom != "csv" && nom != "csv-point") throw ErreurUsage("format inconnu : " + nom + " (csv ou csv-point)");
            options.format = nom == "csv" ? FormatCsv::Francais : FormatCsv::Point;
        } else if (option == "--historique") {
            options.historique = valeur();
            if (options.historique.empty()) throw ErreurUsage("--historique attend un code de produit");
        } else if (option == "--enregistrer") {
            options.enregistrement = valeur();
        } else if (option == "--code-stdin") {
            options.codeStdin = true;
        } else if (option == "--help" || option == "-h") {
            options.aide = true;
        } else {
            throw ErreurUsage("option inconnue : " + option);
        }
    }
    if (options.aide) return options;
    if (options.societe.empty()) throw ErreurUsage("--societe est obligatoire");
    if (options.tousMagasins) {
        if (!options.choix.magasin.empty())
            throw ErreurUsage("--tous-magasins recalcule chaque magasin : --magasin ne s'emploie pas avec");
        if (options.apercu || !options.historique.empty())
            throw ErreurUsage("--tous-magasins ne s'emploie ni avec --apercu ni avec --historique");
    } else if (options.choix.magasin.empty()) {
        throw ErreurUsage("--magasin est obligatoire (ou --tous-magasins)");
    } else if (!options.societeEntiere.magasinPrix.empty() || options.societeEntiere.toursMax != ChoixSociete{}.toursMax) {
        throw ErreurUsage("--prix-depuis et --tours-max ne servent qu'avec --tous-magasins");
    }
    if (!options.historique.empty() && (options.apercu || intervalleDonne || bonDonne || !options.rapport.empty()))
        throw ErreurUsage("--historique s'emploie seul, avec --societe et --magasin");
    if (options.apercu && !options.rapport.empty())
        throw ErreurUsage("un aperçu n'écrit pas de rapport : --rapport ne s'emploie pas avec --apercu");
    verifierPortee(options.choix, intervalleDonne, bonDonne);
    return options;
}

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
std::string ecrireLeRapport(const Options& options, const Rapport& rapport) {
    const std::filesystem::path chemin = options.rapport.empty()
                                             ? cheminRapportParDefaut(rapport.societe, rapport.magasin, std::time(nullptr))
                                             : std::filesystem::path(options.rapport);
    ecrireRapport(chemin, rapport, options.format.value_or(FormatCsv::Francais));
    return chemin.string();
}

// A run that stopped: its error, then the report of what it had committed, named last.
void signalerEchec(const std::exception& erreur, const Options& options, const Rapport& rapport) {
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
int recalculerLaSociete(const Options& options, Tdatam& datam, TForm1& form1, Validation validation) {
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
        return dynamic_cast<const ErreurTours*>(&erreur) ? kPrixInstables : kEchec;
    }
    fenetre.finirLigne();
    std::printf("%s", decrireBilan(bilan).c_str());
    if (!societe.recalculFait()) return kSucces;
    std::printf("Rapport du recalcul : %s\n", ecrireLeRapport(options, societe.rapport()).c_str());
    return kSucces;
}

int executer(const Options& options) {
    Reglages reglages;
    try {
        reglages = lireReglages(dossierVeridoru(dossierExecutable()));
    } catch (const ErreurReglages& erreur) {
        // Run on local files instead, a job meant for a server would change the wrong databases.
        throw std::runtime_error(std::string("Fichier de paramètres illisible ou incorrect : le recalcul n'est pas lancé.\n") +
                                 erreur.what());
    }
    const std::string& adresse = reglages.adresse;
    const Validation validation = options.validation.value_or(reglages.validation);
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
        lot.appliquer(fenetre);
    } catch (const std::exception& erreur) {
        fenetre.finirLigne();
        if (options.apercu) throw;
        signalerEchec(erreur, options, lot.rapport());
        return kEchec;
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
    Options options;
    try {
        options = lireOptions(argc, argv);
        if (options.aide) {
            std::fputs(kAide, stdout);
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
        return kEchec;
    }
}
