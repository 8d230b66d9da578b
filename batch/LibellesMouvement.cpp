/*
 * Turns a journal date and a movement kind into French text for display.
 */
#include "LibellesMouvement.h"

#include "Journal.h"

std::string dateFrancaise(const std::string& iso) {
    // Only a 10-character text is reordered; any other text is returned unchanged.
    return iso.size() == 10 ? iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) : iso;
}

std::string_view libelleMouvement(std::string_view piece) {
    const GenreMouvement* genre = genreMouvement(piece);
    return genre ? genre->libelle : "?";
}
