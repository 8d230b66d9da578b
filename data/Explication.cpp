#include "Explication.h"

#include <ibase.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {

std::string avecDetail(const std::string& phrase, const std::string& texteServeur) {
    return phrase + "\n" + ligneDetail(texteServeur);
}

// The file the server names in an I/O error ("... for file "/x/y.fdb""), or empty.
std::string fichierNomme(const std::string& texteServeur) {
    constexpr std::string_view kMarque = "for file \"";
    const std::size_t debut = texteServeur.find(kMarque);
    if (debut == std::string::npos) return {};
    const std::size_t fin = texteServeur.find('"', debut + kMarque.size());
    if (fin == std::string::npos) return {};
    return texteServeur.substr(debut + kMarque.size(), fin - debut - kMarque.size());
}

std::string sansBlancs(std::string texte) {
    const auto blanc = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!texte.empty() && blanc(texte.back())) texte.pop_back();
    std::size_t debut = 0;
    while (debut < texte.size() && blanc(texte[debut])) ++debut;
    return texte.substr(debut);
}

// The databases.conf of this machine's engine: in its own configuration folder, or Debian's, which the server
// package (firebird3.0-server) provides.
std::string configurationDesAlias() {
    const char* racine = std::getenv("FIREBIRD");
    return std::string(racine && *racine ? racine : "/etc/firebird/3.0") + "/databases.conf";
}

// The file an alias of this machine's databases.conf stands for, or empty when it names none.
std::string fichierDeLAlias(const std::string& alias) {
    std::ifstream configuration(configurationDesAlias());
    std::string ligne;
    while (std::getline(configuration, ligne)) {
        const std::size_t egal = ligne.find('=');
        if (egal == std::string::npos || sansBlancs(ligne.substr(0, egal)) != alias) continue;
        std::string fichier = ligne.substr(egal + 1);
        fichier = sansBlancs(fichier.substr(0, fichier.find_first_of("#{")));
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
    std::string phrase = "l'alias " + alias + " n'est défini dans aucun databases.conf de ce poste. ";
    const char* racine = std::getenv("FIREBIRD");
    if (!(racine && *racine) && !std::ifstream(configuration))
        return phrase + "Installez le paquet firebird3.0-server, qui crée " + configuration + ", puis ajoutez-y " +
               ligne + ouServeur;
    return phrase + "Ajoutez à " + configuration + " " + ligne + ouServeur;
}

}  // namespace

namespace {

NatureErreur natureDuCode(long code) {
    switch (code) {
        case isc_deadlock:
        case isc_lock_conflict:
        case isc_update_conflict:
            return NatureErreur::Verrou;
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_shutdown:
        case isc_att_shutdown:
            return NatureErreur::LiaisonPerdue;
        case isc_network_error:
        case isc_net_connect_err:
            return NatureErreur::ServeurInjoignable;
        case isc_io_error:
        case isc_bad_db_format:
            return NatureErreur::FichierIntrouvable;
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
    // The engine says "I/O error" first when the file is only held by another program.
    for (long code : erreur.codes())
        if (code == isc_already_opened) return NatureErreur::BaseOccupee;
    for (long code : erreur.codes())
        if (const NatureErreur nature = natureDuCode(code); nature != NatureErreur::Autre) return nature;
    return NatureErreur::Autre;
}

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

ErreurBase erreurOuverture(const ErreurBase& serveur, const std::string& chaine, bool locale) {
    const std::string base = "Impossible d'ouvrir la base de données « " + chaine + " » : ";
    std::string phrase;
    switch (natureErreur(serveur)) {
        case NatureErreur::ServeurInjoignable:
            phrase = base + "le serveur ne répond pas. Vérifiez l'adresse du serveur dans les paramètres de "
                            "connexion et que le serveur Firebird est démarré.";
            break;
        case NatureErreur::FichierIntrouvable: {
            std::string fichier = fichierNomme(serveur.texteServeur());
            // The engine names an alias by itself: the user needs the file behind it, or where to define it.
            if (locale && !fichier.empty() && fichier.find('/') == std::string::npos) {
                const std::string cible = fichierDeLAlias(fichier);
                if (cible.empty()) {
                    phrase = base + aliasInconnu(fichier);
                    break;
                }
                fichier = cible + " (alias " + fichier + ")";
            }
            phrase = base + "le fichier " + (fichier.empty() ? "" : "« " + fichier + " » ") +
                     "est introuvable ou illisible" + (locale ? " sur ce poste" : " sur le serveur") +
                     ". Vérifiez le chemin de la société ou l'alias dans databases.conf" +
                     (locale ? ", ou indiquez l'adresse du serveur dans les paramètres de connexion si la base "
                               "est sur un serveur."
                             : ".");
            break;
        }
        case NatureErreur::BaseOccupee:
            phrase = base + "un autre programme de ce poste l'a déjà ouverte, et le moteur local n'y laisse entrer "
                            "qu'un programme à la fois. Fermez l'autre programme (pmupstock ou pmupstock-lot), ou "
                            "passez par un serveur : adresse 127.0.0.1 dans les paramètres de connexion.";
            break;
        case NatureErreur::AccesRefuse:
            phrase = base + "le serveur a refusé l'utilisateur ou le mot de passe. Indiquez-les dans les "
                            "variables d'environnement ISC_USER et ISC_PASSWORD.";
            break;
        case NatureErreur::LiaisonPerdue:
            phrase = base + "la liaison avec le serveur a été coupée. Réessayez.";
            break;
        default:
            phrase = base + "le serveur a refusé l'ouverture.";
            break;
    }
    return ErreurBase(avecDetail(phrase, serveur.texteServeur()), serveur.codes(), serveur.sqlcode(),
                      serveur.texteServeur());
}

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
        default:
            phrase = "La base de données a refusé une opération sur " + sujet + ".";
            break;
    }
    if (!consequence.empty()) phrase += " " + consequence;
    return ErreurBase(avecDetail(phrase, erreur.texteServeur()), erreur.codes(), erreur.sqlcode(),
                      erreur.texteServeur());
}
