/*
 * Turns an errno value from a failed file, pipe or device operation into a French reason for the
 * user's message, with a numbered fallback for any code it does not name.
 */
#include "Systeme.h"

#include <cerrno>

std::string raisonSysteme(int code) {
    switch (code) {
        case EACCES:
        case EPERM: return "Accès refusé";
        case ENOENT: return "Le fichier ou le dossier est introuvable";
        case ENOTDIR: return "Un élément du chemin n'est pas un dossier";
        case EISDIR: return "Le nom désigne un dossier";
        case EROFS: return "Le disque est en lecture seule";
        case ENOSPC: return "Le disque est plein";
        case EDQUOT: return "Le quota du disque est dépassé";
        case EMFILE:
        case ENFILE: return "Trop de fichiers sont ouverts";
        case ENAMETOOLONG: return "Le nom du fichier est trop long";
        case EBUSY:
        case ETXTBSY: return "Le fichier est utilisé par un autre processus";
        case EIO: return "Erreur d'entrée-sortie";
        case ENXIO: return "Aucun programme ne lit à l'autre bout du tube ou du périphérique";
        case EPIPE: return "Le programme qui lisait à l'autre bout du tube s'est arrêté";
        case ELOOP: return "Le nom désigne un lien symbolique, que le programme ne suit pas";
        // Any code not listed still gives a message, carrying the bare number so it can be looked
        // up.
        default: return "Erreur système " + std::to_string(code);
    }
}
