/*
 * Parses the pmupstock-lot command line and builds its --help text, both from the same tables.
 * lireOptions walks argv and looks each name up in descriptionsOptions. It refuses a name given
 * twice, records it in donnees, takes the next argument as the value when the entry has one, and
 * hands that value to the entry's lire function, which fills OptionsLot. Only once every argument
 * is read, and unless --help was asked, verifierEnsemble checks which options go together. aideLot
 * reads the same tables plus texteAide and lays out each help text at a fixed column through
 * ajouterAide. The tables are function-local statics, built on their first call.
 */
#include "OptionsLot.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <sstream>

#include "ModesValidation.h"
#include "Texte1252.h"
#include "Valorisation.h"

namespace {

// Column where option help starts. A head needing colonne - 1 characters or more goes on a line of
// its own: "  --delai-instruction N" is 23 characters, and 23 + 1 >= 24, so its text starts on the
// next line. "  --societe CODE" (16) is instead padded with 8 spaces.
constexpr std::size_t kColonneOptions = 24;
// Column for exit-status help: the head "  8" is 3 characters, followed by 3 spaces.
constexpr std::size_t kColonneSorties = 6;

// Exact, case-sensitive match against the four names; any other text, the empty one included, is a
// usage error.
PorteeRecalcul lirePortee(const std::string& nom) {
    static const std::map<std::string, PorteeRecalcul> portees = {
        {"tous", PorteeTous}, {"familles", PorteeFamilles}, {"produits", PorteeProduits}, {"bon", PorteeBonEntree}};
    const auto trouvee = portees.find(nom);
    if (trouvee == portees.end()) throw ErreurUsage("portée inconnue : " + nom);
    return trouvee->second;
}

// A whole number from 1 to 9999, or the option's message naming what it counts.
int lireNombre(const std::string& option, const std::string& quoi, const std::string& nombre) {
    // At most four characters, all digits, so std::stoi can neither throw nor overflow. Empty text
    // is refused before stoi is reached, and "0" or "0000" fail the < 1 test. Leading zeros pass:
    // "0030" gives 30.
    if (nombre.empty() || nombre.size() > 4 || nombre.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(nombre) < 1)
        throw ErreurUsage(option + " attend un nombre de " + quoi + " de 1 à 9999 : « " + nombre + " »");
    return std::stoi(nombre);
}

// A decimal comma is turned into a point, so "2,5" and "2.5" both give 2.5.
double lireFacteurCout(const std::string& texte) {
    std::string nombre = texte;
    std::replace(nombre.begin(), nombre.end(), ',', '.');
    std::size_t lu = 0;
    double facteur = 0;
    try {
        // std::stod throws on text without a number or out of range; lu = 0 then forces the
        // refusal below.
        facteur = std::stod(nombre, &lu);
    } catch (const std::exception&) {
        lu = 0;
    }
    // lu must cover the whole text, so "2.5x" is refused. The digit-and-point filter rejects what
    // stod would accept: signs, spaces, exponents such as "1e3", "inf", "nan". !(facteur > 1)
    // refuses exactly 1, and the bound keeps values at or under 1e6.
    if (nombre.empty() || lu != nombre.size() || nombre.find_first_not_of("0123456789.") != std::string::npos ||
        !(facteur > 1) || facteur > 1e6)
        throw ErreurUsage("--facteur-cout attend un nombre plus grand que 1 (3 par défaut) : « " + texte + " »");
    return facteur;
}

// Only two names; "csv" selects FormatCsv::Francais and "csv-point" selects FormatCsv::Point.
FormatCsv lireFormat(const std::string& nom) {
    if (nom != "csv" && nom != "csv-point") throw ErreurUsage("format inconnu : " + nom + " (csv ou csv-point)");
    return nom == "csv" ? FormatCsv::Francais : FormatCsv::Point;
}

// A value read by the batch's own reader, which refuses it as a choice to correct: here a wrong usage.
template <typename Lire>
auto enUsage(Lire lire, const std::string& valeur) {
    // An ErreurSaisie from the wrapped reader becomes an ErreurUsage with the same message, so a
    // bad --validation or --au value ends with the usage exit status. Any other exception passes
    // through unchanged.
    try {
        return lire(valeur);
    } catch (const ErreurSaisie& erreur) {
        throw ErreurUsage(erreur.what());
    }
}

// The range bounds and the voucher number, checked before anything is opened or written.
void verifierPortee(const OptionsLot& options) {
    const ChoixLot& choix = options.choix;
    const bool intervalle = choix.portee == PorteeFamilles || choix.portee == PorteeProduits;
    // Tested through donnee rather than the values, so even an empty --de or --a is refused with
    // the wrong portée.
    if ((options.donnee("--de") || options.donnee("--a")) && !intervalle)
        throw ErreurUsage("--de et --a ne servent qu'avec --portee familles ou --portee produits");
    if (options.donnee("--bon") && choix.portee != PorteeBonEntree)
        throw ErreurUsage("--bon ne sert qu'avec --portee bon");
    // For families or products both bounds are required and non-empty. The order check below
    // converts both codes before comparing them.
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
    // The voucher number is checked only for the voucher portée; a wrong --bon elsewhere was
    // already refused above.
    if (choix.portee == PorteeBonEntree) {
        const std::string& bon = choix.bon;
        // At most ten digits keeps std::stoll within range: 9999999999 fits a long long. The
        // bounds then keep it from 1 to INT32_MAX, so "0" and "2147483648" are both refused.
        const bool chiffres = !bon.empty() && bon.size() <= 10 &&
                              bon.find_first_not_of("0123456789") == std::string::npos;
        if (!chiffres || std::stoll(bon) < 1 || std::stoll(bon) > INT32_MAX)
            throw ErreurUsage("numéro de bon d'entrée incorrect : « " + bon + " » ; un entier positif est attendu");
    }
}

// A valuation writes nothing: a run's options do not go with it.
void verifierValorisation(const OptionsLot& options) {
    // --au and --par-mois only configure a valuation, so without one they are refused.
    if (!options.valorisation && (options.donnee("--au") || options.parMois))
        throw ErreurUsage("--au et --par-mois ne servent qu'avec --valorisation");
    // Every option that belongs to a writing run, a report, a history or a lock wait is refused
    // alongside --valorisation.
    if (options.valorisation &&
        (options.apercu || !options.historique.empty() || options.choix.oui || !options.rapport.empty() ||
         options.validation || options.donnee("--attente") || options.donnee("--passer-bloques") ||
         options.donnee("--prix-depuis") || options.donnee("--tours-max")))
        throw ErreurUsage("--valorisation n'écrit rien : ni --apercu, ni --historique, ni --oui, --rapport, "
                          "--validation, --attente, --passer-bloques, --prix-depuis ou --tours-max");
}

// Taking a run back names its company and stores in its file: only the options of the question and of locks go
// with it.
bool verifierAnnulation(const OptionsLot& options) {
    // An empty annuler means no undo was asked. --annuler itself refuses an empty file name, so
    // this test cannot mistake a given option for an absent one.
    if (options.annuler.empty()) return false;
    // Whitelist over every name given. Anything outside the question, lock, delay and recording
    // options is refused with an undo, the range options included.
    for (const std::string& nom : options.donnees)
        if (nom != "--annuler" && nom != "--societe" && nom != "--apercu" && nom != "--oui" && nom != "--code-stdin" &&
            nom != "--attente" && nom != "--passer-bloques" && nom != "--delai-connexion" &&
            nom != "--delai-instruction" && nom != "--enregistrer")
            throw ErreurUsage("--annuler reprend la société, le magasin et la portée du recalcul annulé : " + nom +
                              " ne s'emploie pas avec lui");
    return true;
}

// The options that go together, and those that do not.
void verifierEnsemble(const OptionsLot& options) {
    // The undo comes first: it needs no --societe or --magasin, and once accepted none of the
    // checks below apply.
    if (verifierAnnulation(options)) return;
    if (options.societe.empty()) throw ErreurUsage("--societe est obligatoire");
    verifierValorisation(options);
    // Exactly one of --magasin and --tous-magasins is required. Preview and history need a single
    // store.
    if (options.tousMagasins) {
        if (!options.choix.magasin.empty())
            throw ErreurUsage("--tous-magasins recalcule chaque magasin : --magasin ne s'emploie pas avec lui");
        if (options.apercu || !options.historique.empty())
            throw ErreurUsage("--tous-magasins ne s'emploie ni avec --apercu ni avec --historique");
    } else if (options.choix.magasin.empty()) {
        throw ErreurUsage("--magasin est obligatoire (ou --tous-magasins)");
    } else if (options.donnee("--prix-depuis") || options.donnee("--tours-max")) {
        throw ErreurUsage("--prix-depuis et --tours-max ne servent qu'avec --tous-magasins");
    }
    // A history stands almost alone. Among the options it excludes are --de, --a and --bon,
    // although the portée itself goes to verifierPortee.
    if (!options.historique.empty() &&
        (options.apercu || options.donnee("--de") || options.donnee("--a") || options.donnee("--bon") ||
         !options.rapport.empty() || options.donnee("--attente") || options.donnee("--passer-bloques")))
        throw ErreurUsage("--historique s'emploie seul, avec --societe, --magasin et au besoin --controles");
    // The cost factor and the exit status for anomalies only mean something when controls run.
    if (!options.controles && (options.donnee("--facteur-cout") || options.sortieAnomalies))
        throw ErreurUsage("--facteur-cout et --sortie-anomalies ne servent qu'avec --controles");
    // A preview writes no report, so naming a report file with it is refused.
    if (options.apercu && !options.rapport.empty())
        throw ErreurUsage("un aperçu n'écrit pas de rapport : --rapport ne s'emploie pas avec --apercu");
    // The range is checked last, after the combinations above have been accepted.
    verifierPortee(options);
}

// Lines of help after the option's name, the first beside it, the others under it.
void ajouterAide(std::ostringstream& texte, std::string tete, const std::string& aide, std::size_t colonne) {
    // Splits aide on "\n". The first line goes beside the head, padded to colonne; each following
    // line is indented by colonne spaces. An empty aide writes nothing, not even the head.
    std::istringstream lignes(aide);
    std::string ligne;
    bool premiere = true;
    while (std::getline(lignes, ligne)) {
        if (premiere) {
            // Counted in characters, not bytes: the names are ASCII.
            if (tete.size() + 1 >= colonne) {
                texte << tete << "\n";
                tete.clear();
            }
            texte << tete << std::string(colonne - tete.size(), ' ') << ligne << "\n";
            premiere = false;
        } else {
            texte << std::string(colonne, ' ') << ligne << "\n";
        }
    }
}

}  // namespace

// Linear search of the names in the order given. lireOptions records a name before reading its
// value.
bool OptionsLot::donnee(const std::string& nom) const {
    return std::find(donnees.begin(), donnees.end(), nom) != donnees.end();
}

// The order of this table is the order of --help. Each lambda captures nothing and so converts to
// the plain function pointer lire. A lire function may throw ErreurUsage for its value.
const std::vector<DescriptionOption>& descriptionsOptions() {
    static const std::vector<DescriptionOption> options = {
        {"--societe", "CODE", "code de la société (SOCIETES.SOCIETE)",
         [](OptionsLot& o, const std::string& v) { o.societe = v; }},
        {"--magasin", "CODE", "code du magasin (MAGASINS.CODEMAGASIN)",
         [](OptionsLot& o, const std::string& v) { o.choix.magasin = v; }},
        {"--portee", "PORTEE", "tous (par défaut), familles, produits ou bon",
         [](OptionsLot& o, const std::string& v) { o.choix.portee = lirePortee(v); }},
        {"--de", "CODE",
         "première famille (familles) ou premier produit (produits) de l'intervalle ;\n"
         "obligatoire avec ces portées, et ne venant pas après --a",
         [](OptionsLot& o, const std::string& v) { o.choix.de = v; }},
        {"--a", "CODE", "dernière famille ou dernier produit de l'intervalle ; obligatoire avec --de",
         [](OptionsLot& o, const std::string& v) { o.choix.a = v; }},
        {"--bon", "N", "numéro du bon d'entrée, entier positif (bon ; 1 par défaut)",
         [](OptionsLot& o, const std::string& v) { o.choix.bon = v; }},
        {"--oui", nullptr, "répond Oui à la confirmation (obligatoire sans terminal)",
         [](OptionsLot& o, const std::string&) { o.choix.oui = true; }},
        {"--code-stdin", nullptr, "lit le mot de passe de la société sur l'entrée standard",
         [](OptionsLot& o, const std::string&) { o.codeStdin = true; }},
        {"--validation", "MODE", aideValidation().c_str(),
         [](OptionsLot& o, const std::string& v) { o.validation = enUsage(lireValidation, v); }},
        {"--attente", "N",
         "une ligne bloquée par un autre utilisateur est attendue jusqu'à N secondes ;\n"
         "s'il enregistre son travail entre-temps, le produit (ou le calcul des prix) est\n"
         "repris depuis son début. Sans --attente, la première ligne bloquée arrête le\n"
         "recalcul.",
         [](OptionsLot& o, const std::string& v) { o.verrous.attente = lireNombre("--attente", "secondes", v); }},
        {"--passer-bloques", nullptr,
         "un produit encore bloqué par un autre utilisateur (après --attente) est laissé\n"
         "tel quel et le recalcul continue ; les produits passés (ou les prix, quand une\n"
         "ligne de PRODUIT reste bloquée) sont nommés à la fin et dans le rapport, et le\n"
         "code de sortie 8 demande de relancer le recalcul",
         [](OptionsLot& o, const std::string&) { o.verrous.passerBloques = true; }},
        {"--tous-magasins", nullptr,
         "recalcule tous les magasins de la société dans l'ordre des transferts et des\n"
         "productions entre eux ; des magasins qui s'alimentent l'un l'autre sont\n"
         "recalculés de nouveau tant que les prix qui passent de l'un à l'autre changent",
         [](OptionsLot& o, const std::string&) { o.tousMagasins = true; }},
        {"--prix-depuis", "CODE",
         "avec --tous-magasins : le magasin dont les coûts donnent les prix des produits,\n"
         "appliqués une fois à la fin (par défaut le premier magasin par code)",
         [](OptionsLot& o, const std::string& v) { o.societeEntiere.magasinPrix = v; }},
        {"--tours-max", "N",
         "avec --tous-magasins : au plus N tours par groupe de magasins (20 par défaut) ;\n"
         "au-delà, arrêt en nommant les lignes qui bougent encore",
         [](OptionsLot& o, const std::string& v) { o.societeEntiere.toursMax = lireNombre("--tours-max", "tours", v); }},
        {"--apercu", nullptr,
         "montre ce que le recalcul changerait, sans rien enregistrer ni bloquer ensuite :\n"
         "le même recalcul, annulé à la fin ; aucune confirmation, aucun rapport écrit",
         [](OptionsLot& o, const std::string&) { o.apercu = true; }},
        {"--rapport", "FICHIER",
         "écrit le rapport du recalcul dans FICHIER (par défaut dans\n"
         "~/.local/share/pmupstock/rapports/, nommé par société, magasin et heure),\n"
         "lisible de son propriétaire et de son groupe seuls ; il prend son nom une fois\n"
         "complet et remplace alors un fichier de ce nom, jamais un lien symbolique",
         [](OptionsLot& o, const std::string& v) { o.rapport = v; }},
        {"--format", "FORMAT",
         "csv : le tableau en CSV pour un tableur français (« ; », virgule décimale,\n"
         "UTF-8) ; csv-point : « , » et point décimal, pour les scripts. Sans --format,\n"
         "l'aperçu s'affiche en tableau aligné et le rapport est en csv.",
         [](OptionsLot& o, const std::string& v) { o.format = lireFormat(v); }},
        {"--historique", "PRODUIT",
         "affiche l'historique du coût du produit dans le magasin : chaque mouvement\n"
         "avec la quantité et le PMUP atteints après lui (rien n'est écrit)",
         [](OptionsLot& o, const std::string& v) {
             // The checks treat an empty historique as no history asked, so an empty product code
             // must be refused here rather than silently ignored.
             if (v.empty()) throw ErreurUsage("--historique attend un code de produit");
             o.historique = v;
         }},
        {"--valorisation", nullptr,
         "la valeur du stock en fin de journée (aujourd'hui, ou --au), sans rien écrire :\n"
         "pour chaque produit géré de la portée, la quantité et le PMUP que le recalcul\n"
         "atteint à ce jour (comme son historique), et la valeur ; les sous-totaux par\n"
         "famille, le total du magasin (de chaque magasin et de la société avec\n"
         "--tous-magasins) ; les produits à quantité négative sont valorisés à part ;\n"
         "avec --controles, les anomalies des mouvements jusqu'à ce jour sont comptées",
         [](OptionsLot& o, const std::string&) { o.valorisation = true; }},
        {"--au", "JJ/MM/AAAA",
         "avec --valorisation : le jour valorisé, à sa fin (aujourd'hui par défaut) ; une\n"
         "date après aujourd'hui donne l'état d'aujourd'hui, et le dit",
         [](OptionsLot& o, const std::string& v) { o.au = enUsage(lireDateFrancaise, v); }},
        {"--par-mois", nullptr,
         "avec --valorisation : au lieu du tableau des produits, la valeur en fin de\n"
         "chacun des douze mois jusqu'à --au (le dernier étant ce jour), au total et par\n"
         "famille",
         [](OptionsLot& o, const std::string&) { o.parMois = true; }},
        {"--annuler", "FICHIER",
         "annule un recalcul : FICHIER est son fichier d'annulation (.annulation), ou\n"
         "son rapport, à côté duquel il est. Les valeurs d'avant le recalcul sont\n"
         "remises produit par produit, chacun entier, là où tout ce que le recalcul a\n"
         "écrit pour le produit y est encore ; un produit changé depuis est laissé et\n"
         "nommé. Demande confirmation (--oui) ; avec --apercu, dit ce qui serait\n"
         "rétabli et laissé sans rien écrire ; --attente et --passer-bloques comme\n"
         "pour un recalcul",
         [](OptionsLot& o, const std::string& v) {
             // verifierAnnulation treats an empty annuler as no undo asked, so an empty file name
             // is refused here.
             if (v.empty()) throw ErreurUsage("--annuler attend un fichier");
             o.annuler = v;
         }},
        {"--controles", nullptr,
         "contrôle les mouvements pendant le recalcul, l'aperçu ou l'historique, sans\n"
         "rien changer de ce qui est calculé ou écrit : prix ou quantité d'entrée nuls,\n"
         "stock négatif, quantité recalculée différente du stock de la base, saut de\n"
         "coût, transfert d'un magasin vers lui-même, produit non géré, bon non validé\n"
         "(laissé hors du recalcul), bon d'entrée ou transfert daté après ce jour ;\n"
         "le tableau et le rapport comptent les anomalies de chaque produit et les\n"
         "listent à la fin, chacune avec son mouvement et ses valeurs",
         [](OptionsLot& o, const std::string&) { o.controles = true; }},
        {"--facteur-cout", "N",
         "avec --controles : un coût multiplié ou divisé par plus de N d'un mouvement au\n"
         "suivant, ou par le recalcul, est signalé (3 par défaut)",
         [](OptionsLot& o, const std::string& v) { o.facteurCout = lireFacteurCout(v); }},
        {"--sortie-anomalies", nullptr,
         "avec --controles : des anomalies trouvées donnent le code de sortie 7 à un\n"
         "recalcul, un aperçu ou un historique par ailleurs réussi (tâches planifiées)",
         [](OptionsLot& o, const std::string&) { o.sortieAnomalies = true; }},
        {"--delai-connexion", "N",
         "attend au plus N secondes la réponse du serveur à l'ouverture de chaque base\n"
         "(15 par défaut) ; au-delà, le serveur est dit sans réponse et rien n'est modifié",
         [](OptionsLot& o, const std::string& v) { o.delaiConnexion = lireNombre("--delai-connexion", "secondes", v); }},
        {"--delai-instruction", "N",
         "attend au plus N secondes la réponse du serveur à chaque instruction (300 par\n"
         "défaut, plus l'attente de --attente) ; au-delà, l'instruction est interrompue,\n"
         "la liaison coupée et le recalcul arrêté sans rien laisser à moitié écrit",
         [](OptionsLot& o, const std::string& v) {
             // Same 1–9999 rule as the other delays; the message names the option.
             o.delaiInstruction = lireNombre("--delai-instruction", "secondes", v);
         }},
        {"--enregistrer", "FICHIER",
         "écrit dans FICHIER chaque instruction exécutée et ses valeurs, le plan que le\n"
         "moteur a choisi pour chacune, les validations et les pages que la connexion a\n"
         "écrites (pour les mesures)",
         [](OptionsLot& o, const std::string& v) { o.enregistrement = v; }},
        {"--help", nullptr, "affiche cette aide", [](OptionsLot& o, const std::string&) { o.aide = true; }},
    };
    // Built once on the first call; aideValidation is called only at that point.
    return options;
}

const std::vector<DescriptionSortie>& descriptionsSorties() {
    // One entry per exit status, in the order --help lists them. The text after each "\n" is
    // indented under the status by ajouterAide.
    static const std::vector<DescriptionSortie> sorties = {
        {kSucces, "recalcul ou annulation terminé, aperçu, historique ou valorisation affiché"},
        {kEchec, "erreur (la base, ou un serveur sans réponse au-delà de --delai-instruction) : le recalcul\n"
                 "s'est arrêté, le message dit ce qui reste enregistré"},
        {kUsage, "mauvais usage, société, magasin ou produit inconnu, code trop long, fichier du rapport\n"
                 "impossible à créer, fichier d'annulation illisible, endommagé, d'une autre société ou d'une\n"
                 "version plus récente, ou pas de réponse à la confirmation (fin de l'entrée) : rien n'est modifié"},
        {kCodeRefuse, "mot de passe de la société refusé"},
        {kPrixInstables, "prix entre magasins encore en mouvement après --tours-max tours"},
        {kArrete,
         "arrêté à la demande (SIGTERM ou SIGINT). Avant la confirmation, ouverture des bases comprise : rien\n"
         "n'est modifié. Pendant le recalcul : arrêt après le produit en cours, ou sans lui s'il ne s'achève\n"
         "pas (serveur qui ne répond plus) ; les produits validés avant restent enregistrés, chacun entier,\n"
         "les prix des produits ne sont pas dérivés, et relancer le recalcul le termine"},
        {kRapportPerdu, "recalcul terminé et enregistré, mais le rapport n'a pas pu être écrit (le message dit pourquoi)"},
        {kAnomalies, "avec --sortie-anomalies : recalcul, aperçu, historique ou valorisation terminé, et les\n"
                     "contrôles ont trouvé des anomalies (listées à la fin de la sortie et du rapport)"},
        {kProduitsBloques,
         "recalcul terminé sauf les produits passés (--passer-bloques), bloqués par un autre utilisateur,\n"
         "ou sauf les prix des produits quand l'un d'eux l'est : laissés tels quels ; relancer le recalcul\n"
         "quand ils sont libérés les recalcule et dérive les prix. Annulation (--annuler) : des produits\n"
         "changés depuis le recalcul, ou bloqués, sont laissés tels quels et nommés"},
    };
    return sorties;
}

const TexteAide& texteAide() {
    // The usage lines, the description, and the notes printed between the options and the exit
    // statuses.
    static const TexteAide aide = {
        {"--societe CODE --magasin CODE [options]", "--societe CODE --magasin CODE --apercu [options]",
         "--societe CODE --magasin CODE --historique PRODUIT", "--societe CODE --tous-magasins [options]",
         "--societe CODE --magasin CODE --valorisation [--au JJ/MM/AAAA] [--par-mois] [options]",
         "--annuler FICHIER [--apercu] [--oui]"},
        "Recalcule le PMUP des produits d'un magasin d'une société, comme le bouton Appliquer de l'assistant,\n"
        "puis les prix d'achat et de vente, et écrit le rapport de ce qui a changé, produit par produit.",
        "L'adresse du serveur est lue dans le fichier Veridoru.txt à côté de l'exécutable s'il y est, sinon dans\n"
        "$XDG_CONFIG_HOME/pmupstock/ (par défaut ~/.config/pmupstock/) ; sans fichier, les bases sont locales, et\n"
        "un fichier illisible ou incorrect arrête le recalcul. Un choix qui ne retient aucun produit n'en\n"
        "recalcule aucun, mais les prix des produits sont dérivés de nouveau, comme à la fin de tout recalcul."};
    return aide;
}

OptionsLot lireOptions(int argc, const char* const* argv) {
    OptionsLot options;
    const auto& descriptions = descriptionsOptions();
    // Starts at 1 to skip the program name. Every argument must be a known option name or the
    // value of the option just before it.
    for (int i = 1; i < argc; ++i) {
        const std::string nom = argv[i];
        // Exact match only: no "--option=value" form and no abbreviations.
        const auto description = std::find_if(descriptions.begin(), descriptions.end(),
                                              [&](const DescriptionOption& d) { return nom == d.nom; });
        if (description == descriptions.end()) throw ErreurUsage("option inconnue : " + nom);
        // A second value would silently win over the first: the job would run on another target than meant.
        if (options.donnee(nom)) throw ErreurUsage("l'option " + nom + " est donnée deux fois");
        // Recorded before the value is read, so the combination checks see every option that was
        // given.
        options.donnees.push_back(nom);
        std::string valeur;
        if (description->argument) {
            // The next argument is taken as the value whatever it is: "--societe --magasin" sets
            // the company to "--magasin", and "--magasin" is then not seen as an option.
            if (i + 1 >= argc) throw ErreurUsage("valeur manquante après " + nom);
            valeur = argv[++i];
        }
        description->lire(options, valeur);
    }
    // With --help the combination checks are skipped, so "--help" alone succeeds without
    // --societe; anything else given with it is still parsed and checked.
    if (!options.aide) verifierEnsemble(options);
    return options;
}

// Assembles --help: usage lines, description, options, notes, then exit statuses, all from the
// tables above.
std::string aideLot() {
    const TexteAide& aide = texteAide();
    std::ostringstream texte;
    for (std::size_t i = 0; i < aide.usages.size(); ++i)
        texte << (i == 0 ? "Usage : " : "        ") << "pmupstock-lot " << aide.usages[i] << "\n";
    texte << "\n" << aide.description << "\n\n";
    // The head is two spaces, the name, then a space and the argument for options that take one,
    // e.g. "  --magasin CODE".
    for (const DescriptionOption& option : descriptionsOptions())
        ajouterAide(texte, std::string("  ") + option.nom + (option.argument ? std::string(" ") + option.argument : ""),
                    option.aide, kColonneOptions);
    texte << "\n" << aide.notes << "\n\nCodes de sortie :\n";
    for (const DescriptionSortie& sortie : descriptionsSorties())
        ajouterAide(texte, "  " + std::to_string(sortie.code), sortie.sens, kColonneSorties);
    return texte.str();
}
