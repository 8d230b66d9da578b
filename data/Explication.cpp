/*
 * Turns the server's errors into French explanations. natureErreur sorts an error's status codes
 * into a NatureErreur. erreurOuverture builds the message for a failed attachment from that nature
 * and from local checks: the lock folder, the databases.conf alias and the account's groups.
 * expliquerErreur does the same for failures during work on a subject. Both keep the codes, the
 * sqlcode, the lock holder and the server's text as the detail of the new ErreurBase, so an error
 * already explained passes expliquerErreur unchanged.
 */
#include "Explication.h"

#include <grp.h>
#include <ibase.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// The server's text goes on a second line, flattened by ligneDetail.
std::string avecDetail(const std::string& phrase, const std::string& texteServeur) {
    return phrase + "\n" + ligneDetail(texteServeur);
}

// The server's error told by the phrase, the server's text kept as its detail and what it says of a lock.
ErreurBase expliquee(const ErreurBase& serveur, const std::string& phrase) {
    // The server's text becomes the detail, so texteServeur() still gives it and a later
    // expliquerErreur returns this error as it is.
    ErreurBase erreur(avecDetail(phrase, serveur.texteServeur()), serveur.codes(), serveur.sqlcode(),
                      serveur.texteServeur());
    erreur.setTransactionConcurrente(serveur.transactionConcurrente());
    return erreur;
}

// The file the server names in an I/O error ("... for file "/x/y.fdb""), or empty.
std::string fichierNomme(const std::string& texteServeur) {
    constexpr std::string_view kMarque = "for file \"";
    // Example: 'I/O error during "open" operation for file "/x/y.fdb"' gives /x/y.fdb; an alias in
    // the quotes comes back as it stands.
    const std::size_t debut = texteServeur.find(kMarque);
    if (debut == std::string::npos) return {};
    const std::size_t fin = texteServeur.find('"', debut + kMarque.size());
    // An unclosed quote gives empty rather than the rest of the text.
    if (fin == std::string::npos) return {};
    return texteServeur.substr(debut + kMarque.size(), fin - debut - kMarque.size());
}

std::string sansBlancs(std::string texte) {
    const auto blanc = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!texte.empty() && blanc(texte.back())) texte.pop_back();
    std::size_t debut = 0;
    while (debut < texte.size() && blanc(texte[debut])) ++debut;
    // Only leading and trailing whitespace is removed: "  a b " gives "a b".
    return texte.substr(debut);
}

// The databases.conf of this machine's engine: in its own configuration folder, or Debian's, which the server
// package (firebird3.0-server) provides.
std::string configurationDesAlias() {
    const char* racine = std::getenv("FIREBIRD");
    // A non-empty FIREBIRD variable replaces the folder; unset or empty, the fixed folder is used.
    return std::string(racine && *racine ? racine : "/etc/firebird/3.0") + "/databases.conf";
}

// The file an alias of this machine's databases.conf stands for, or empty when it names none.
std::string fichierDeLAlias(const std::string& alias) {
    std::ifstream configuration(configurationDesAlias());
    std::string ligne;
    while (std::getline(configuration, ligne)) {
        const std::size_t egal = ligne.find('=');
        // Lines without '=' and lines for other aliases are skipped; the name is trimmed, then
        // compared case-sensitively.
        if (egal == std::string::npos || sansBlancs(ligne.substr(0, egal)) != alias) continue;
        std::string fichier = ligne.substr(egal + 1);
        // A trailing # comment or { block is cut: "societes = /x/y.fdb # liste" gives "/x/y.fdb".
        fichier = sansBlancs(fichier.substr(0, fichier.find_first_of("#{")));
        // The first matching line wins. A matching line with nothing after '=', or a file that
        // cannot be read, gives empty, which the caller treats as an unknown alias.
        return fichier;
    }
    return {};
}

// What to write where, for an alias this machine's engine does not know.
std::string aliasInconnu(const std::string& alias) {
    const std::string configuration = configurationDesAlias();
    const std::string ligne = "la ligne « " + alias + " = /chemin/de/la/liste/des/societes.fdb » (le fichier de la "
                              "liste des sociétés)";
    const std::string ouServeur = ", ou indiquez l'adresse du serveur dans les paramètres de connexion si la liste "
                                  "est sur un serveur.";
    const std::string phrase = "l'alias " + alias + " n'est défini dans aucun databases.conf de ce poste. ";
    const char* racine = std::getenv("FIREBIRD");
    // The advice to install the server package is given only when FIREBIRD is unset and the
    // default file cannot be opened; otherwise the user is told to add the line to that file.
    if (!(racine && *racine) && !std::ifstream(configuration))
        return phrase + "Installez le paquet firebird3.0-server, qui crée " + configuration + ", puis ajoutez-y " +
               ligne + ouServeur;
    return phrase + "Ajoutez à " + configuration + " " + ligne + ouServeur;
}

// The engine's lock folder: FIREBIRD_LOCK, or the one Debian's packages give it.
std::string dossierVerrous() {
    const char* dossier = std::getenv("FIREBIRD_LOCK");
    std::string chemin = dossier && *dossier ? dossier : "/tmp/firebird";
    while (chemin.size() > 1 && chemin.back() == '/') chemin.pop_back();
    return chemin;
}

// The engine's text names the lock folder, or a file in it.
bool nommeLeDossierVerrous(const std::string& texteServeur) {
    // The '/' after the folder keeps a longer name, such as /tmp/firebird2, from matching.
    return texteServeur.find(dossierVerrous() + "/") != std::string::npos;
}

// What to do when the lock folder cannot be used: join the group that owns it, when this account is not in it.
std::string conseilGroupeFirebird() {
    // When no firebird group exists, or the account is already in it, only the general advice is
    // given.
    const group* groupe = ::getgrnam("firebird");
    if (groupe) {
        // getgroups(0, nullptr) gives the number of supplementary groups; the second call fills
        // them, and its result, -1 on failure, trims the list, so a failure leaves it empty.
        std::vector<gid_t> groupes(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        const int nombre = ::getgroups(static_cast<int>(groupes.size()), groupes.data());
        groupes.resize(static_cast<std::size_t>(std::max(nombre, 0)));
        // The effective group is checked apart, because getgroups need not list it.
        const bool membre = ::getegid() == groupe->gr_gid ||
                            std::find(groupes.begin(), groupes.end(), groupe->gr_gid) != groupes.end();
        if (!membre) {
            const passwd* compte = ::getpwuid(::geteuid());
            // Without a passwd entry, the numeric uid names the account.
            const std::string nom = compte ? compte->pw_name : std::to_string(::geteuid());
            return "Le compte " + nom + " n'est pas dans le groupe firebird, à qui ce dossier est réservé : faites-le "
                   "ajouter au groupe (en root : adduser " + nom + " firebird), puis ouvrez une nouvelle session.";
        }
    }
    return "Vérifiez que ce compte peut écrire dans ce dossier (il est d'ordinaire réservé au groupe firebird).";
}

}  // namespace

namespace {

// Maps one status code; codes not listed give Autre, so natureErreur goes on to the next code.
NatureErreur natureDuCode(long code) {
    switch (code) {
        case isc_deadlock:
        case isc_lock_conflict:
        case isc_update_conflict:
        case isc_lock_timeout:
            return NatureErreur::Verrou;
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_shutdown:
        case isc_att_shutdown:
            return NatureErreur::LiaisonPerdue;
        // Failures to reach the server, or to be accepted by it, as opposed to the link losses
        // above, which come after attaching.
        case isc_network_error:
        case isc_net_connect_err:
        case isc_connect_reject:
            return NatureErreur::ServeurInjoignable;
        // The engine also gives this code when another program holds the file, which is why
        // natureErreur looks for isc_already_opened first.
        case isc_io_error:
            return NatureErreur::FichierIntrouvable;
        case isc_wrong_ods:
            return NatureErreur::AutreStructure;
        case isc_bad_db_format:
        case isc_bug_check:
        case isc_db_corrupt:
        case isc_badpage:
        case isc_page_type_err:
            return NatureErreur::BaseEndommagee;
        case isc_no_priv:
            return NatureErreur::Interdit;
        case isc_read_only_database:
            return NatureErreur::LectureSeule;
        case isc_cancelled:
            return NatureErreur::Annulee;
        case isc_string_truncation:
            return NatureErreur::ValeurTropLongue;
        case isc_login:
            return NatureErreur::AccesRefuse;
        case isc_dsql_relation_err:
        case isc_dsql_field_err:
        case isc_dsql_procedure_err:
            return NatureErreur::StructureIncomplete;
        default:
            return NatureErreur::Autre;
    }
}

}  // namespace

NatureErreur natureErreur(const ErreurBase& erreur) {
    // A call marked as having had no answer wins over whatever codes its interruption left in the
    // vector.
    if (erreur.sansReponse()) return NatureErreur::SansReponse;
    // The engine says "I/O error" first when the file is only held by another program.
    for (long code : erreur.codes())
        if (code == isc_already_opened) return NatureErreur::BaseOccupee;
    // Otherwise the first code in vector order that natureDuCode knows decides: isc_io_error
    // followed by isc_deadlock gives FichierIntrouvable.
    for (long code : erreur.codes())
        if (const NatureErreur nature = natureDuCode(code); nature != NatureErreur::Autre) return nature;
    return NatureErreur::Autre;
}

// Line breaks become " / " and carriage returns are dropped, so the detail stays on one line:
// "a\r\nb" gives "Détail : a / b".
std::string ligneDetail(const std::string& texteServeur) {
    std::string ligne = "Détail : ";
    for (char c : texteServeur) {
        if (c == '\n')
            ligne += " / ";
        else if (c != '\r')
            ligne += c;
    }
    return ligne;
}

namespace {

// Why an attachment failed and what to do, after "Impossible d'ouvrir la base de données « … » : ".
std::string causeOuverture(const ErreurBase& serveur, const std::string& chaine, bool locale, int secondesSansReponse) {
    // For a server string, the name is what comes before the first colon: "hote/3051:/x/y.fdb"
    // gives "le serveur hote/3051".
    const std::string leServeur = locale ? "le serveur" : "le serveur " + chaine.substr(0, chaine.find(':'));
    const NatureErreur nature = natureErreur(serveur);
    // A remote failure that lasted the whole connect delay is told as a silent server only when
    // its nature gives no more precise cause.
    if (!locale && secondesSansReponse > 0 &&
        (nature == NatureErreur::Autre || nature == NatureErreur::ServeurInjoignable ||
         nature == NatureErreur::LiaisonPerdue))
        return leServeur + " ne répond pas : il a pris la connexion mais n'a rien répondu en " +
               std::to_string(secondesSansReponse) + " s. Vérifiez que le serveur Firebird fonctionne à cette "
               "adresse (il peut être bloqué ou surchargé) et que le réseau le joint.";
    // Checked before the nature: when the engine's text names the lock folder, the lock advice
    // replaces whatever the code would say.
    if (locale && nommeLeDossierVerrous(serveur.texteServeur()))
        return "le moteur local ne peut pas utiliser son dossier de verrous « " + dossierVerrous() + " ». " +
               conseilGroupeFirebird();
    std::string fichier = fichierNomme(serveur.texteServeur());
    switch (nature) {
        case NatureErreur::ServeurInjoignable:
            return leServeur + " ne répond pas. Vérifiez l'adresse du serveur dans les paramètres de connexion et que "
                               "le serveur Firebird est démarré.";
        case NatureErreur::BaseEndommagee:
            return "le fichier n'est pas une base de données lisible : il est endommagé, ou ce n'est pas une base "
                   "Firebird. Faites vérifier la base (gfix -v -full) ou restaurer sa dernière sauvegarde ; rien n'y "
                   "a été écrit.";
        case NatureErreur::AutreStructure:
            return locale ? "ce fichier a été créé par un serveur Firebird d'une autre version (une base Firebird 2.5, "
                            "par exemple), que le moteur local de ce poste ne sait pas ouvrir. Atteignez-la par son "
                            "serveur : indiquez son adresse dans les paramètres de connexion ; rien n'y a été écrit."
                          : "le serveur ne sait pas ouvrir un fichier de cette version de Firebird. Ouvrez-la avec la "
                            "version du serveur qui l'a créée ; rien n'y a été écrit.";
        case NatureErreur::Interdit:
            return locale ? "ce compte n'a que le droit de lire le fichier, et le recalcul doit y écrire. Donnez-lui "
                            "le droit d'écrire sur le fichier (par exemple par le groupe firebird)."
                          : "le serveur n'a que le droit de lire le fichier, et le recalcul doit y écrire. Donnez à "
                            "l'utilisateur du serveur Firebird le droit d'écrire sur le fichier.";
        case NatureErreur::FichierIntrouvable:
            // The engine names an alias by itself: the user needs the file behind it, or where to define it.
            if (locale && !fichier.empty() && fichier.find('/') == std::string::npos) {
                const std::string cible = fichierDeLAlias(fichier);
                // An alias with no line in databases.conf gets advice on where to define it; a
                // known alias is shown with its file, e.g. "/x/y.fdb (alias societes)".
                if (cible.empty()) return aliasInconnu(fichier);
                fichier = cible + " (alias " + fichier + ")";
            }
            // The file is named only when the server's text gave one.
            return "le fichier " + (fichier.empty() ? "" : "« " + fichier + " » ") + "est introuvable ou illisible" +
                   (locale ? " sur ce poste" : " sur le serveur") +
                   ". Vérifiez le chemin de la société ou l'alias dans databases.conf" +
                   (locale ? ", ou indiquez l'adresse du serveur dans les paramètres de connexion si la base est sur "
                             "un serveur."
                           : ".");
        case NatureErreur::BaseOccupee:
            return "un autre programme de ce poste l'a déjà ouverte, et le moteur local n'y laisse entrer qu'un "
                   "programme à la fois. Fermez l'autre programme (pmupstock ou pmupstock-lot), ou passez par un "
                   "serveur : adresse 127.0.0.1 dans les paramètres de connexion.";
        case NatureErreur::AccesRefuse:
            return "le serveur a refusé l'utilisateur ou le mot de passe. Indiquez-les dans les variables "
                   "d'environnement ISC_USER et ISC_PASSWORD.";
        case NatureErreur::LiaisonPerdue:
            return "la liaison avec le serveur a été coupée. Réessayez.";
        default:
            return "le serveur a refusé l'ouverture.";
    }
}

}  // namespace

// The phrase names the attachment string, then the cause; expliquee keeps the server's codes,
// sqlcode, text and lock holder.
ErreurBase erreurOuverture(const ErreurBase& serveur, const std::string& chaine, bool locale, int secondesSansReponse) {
    const std::string phrase = "Impossible d'ouvrir la base de données « " + chaine +
                               " » : " + causeOuverture(serveur, chaine, locale, secondesSansReponse);
    return expliquee(serveur, phrase);
}

// An error whose detail is set was already explained and is returned as it is, so explanations
// from several layers do not stack.
ErreurBase expliquerErreur(const ErreurBase& erreur, const std::string& sujet, const std::string& consequence) {
    if (!erreur.detail().empty()) return erreur;
    std::string phrase;
    switch (natureErreur(erreur)) {
        case NatureErreur::Verrou:
            phrase = "Un autre utilisateur modifie " + sujet +
                     " ou un document qui le concerne : réessayez plus tard, quand il aura enregistré son travail.";
            break;
        case NatureErreur::LiaisonPerdue:
        case NatureErreur::ServeurInjoignable:
            phrase = "La liaison avec le serveur a été perdue pendant le travail sur " + sujet +
                     " : relancez l'opération quand le serveur sera de nouveau joignable.";
            break;
        case NatureErreur::StructureIncomplete:
            phrase = "La base de la société n'a pas une table ou une colonne attendue (travail sur " + sujet +
                     ") : elle n'est pas une base de gestion de stock complète.";
            break;
        case NatureErreur::BaseEndommagee:
            phrase = "La base de la société est endommagée (travail sur " + sujet + ") : faites-la vérifier "
                     "(gfix -v -full) ou restaurer sa dernière sauvegarde avant de relancer l'opération.";
            break;
        case NatureErreur::Interdit:
            phrase = "L'utilisateur de la base n'a pas le droit de faire ce travail sur " + sujet +
                     " : donnez-lui ce droit, ou indiquez un autre compte dans ISC_USER et ISC_PASSWORD.";
            break;
        case NatureErreur::LectureSeule:
            phrase = "La base de la société est en lecture seule (travail sur " + sujet + ") : rien ne peut y être "
                     "écrit. Remettez-la en lecture et écriture (gfix -mode read_write) avant de relancer "
                     "l'opération.";
            break;
        case NatureErreur::SansReponse:
            // sansReponse() is set here, because natureErreur gives SansReponse only when it is.
            phrase = "Le serveur « " + erreur.sansReponse()->serveur + " » n'a pas répondu en " +
                     std::to_string(erreur.sansReponse()->secondes) + " s pendant le travail sur " + sujet +
                     " : l'opération a été interrompue et la liaison coupée. Vérifiez que le serveur Firebird "
                     "fonctionne et que le réseau le joint, puis relancez l'opération.";
            break;
        case NatureErreur::Annulee:
            phrase = "Le travail sur " + sujet + " a été interrompu à la demande.";
            break;
        default:
            phrase = "La base de données a refusé une opération sur " + sujet + ".";
            break;
    }
    // A consequence, when given, follows the phrase after one space.
    if (!consequence.empty()) phrase += " " + consequence;
    return expliquee(erreur, phrase);
}
