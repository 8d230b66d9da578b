/*
 * Writes and reads back a line-based record of a connection's activity. EnregistreurFichier, as an
 * Observateur, numbers each distinct SQL text the first time it sees it and writes it on an "S"
 * line. Later lines refer to that number: "P" for a plan, "E" for an execution with its values,
 * "T" for a transaction step letter, and "I" for page counts. LecteurEnregistrement reads the
 * lines in order, stores "S" texts by number, skips "P" and "I" lines, and returns each "T" or "E"
 * line as an event.
 */
#include "Enregistrement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "ErreurBase.h"

namespace {

// Texts are written as their length then their bytes, so that any byte may occur in them.
void ecrireTexte(std::ostream& sortie, const std::string& texte) { sortie << texte.size() << ':' << texte; }

// The length and the colon are read with >>, then exactly that many bytes. A text "a b" written as
// "3:a b" therefore comes back with its space, and embedded newlines survive too.
std::string lireTexte(std::istream& entree) {
    std::size_t taille = 0;
    char deuxPoints = 0;
    entree >> taille >> deuxPoints;
    std::string texte(taille, '\0');
    entree.read(texte.data(), static_cast<std::streamsize>(taille));
    return texte;
}

}  // namespace

EnregistreurFichier::EnregistreurFichier(const std::string& chemin) : fichier_(chemin, std::ios::binary) {
    if (!fichier_) throw ErreurBase("Impossible de créer le fichier d'enregistrement " + chemin);
}

// The letter of each transaction step in the record.
constexpr char kEtapes[] = {'D', 'V', 'A', 'F', 'P', 'R'};

// The Etape value indexes kEtapes, and the reader maps a letter back by its position, so the
// letters must stay in the enum's order.
void EnregistreurFichier::transaction(Etape etape) { fichier_ << "T " << kEtapes[static_cast<int>(etape)] << '\n'; }

void EnregistreurFichier::fin(long lectures, long ecritures) {
    fichier_ << "I " << lectures << ' ' << ecritures << '\n';
}

int EnregistreurFichier::numero(const std::string& sql) {
    // try_emplace keeps an existing number. A new text gets the map's size before insertion, so
    // numbers run 0, 1, 2… in order of first sight.
    auto [entree, nouveau] = numeros_.try_emplace(sql, static_cast<int>(numeros_.size()));
    if (nouveau) {
        fichier_ << "S " << entree->second << ' ';
        ecrireTexte(fichier_, sql);
        fichier_ << '\n';
    }
    return entree->second;
}

void EnregistreurFichier::preparation(const std::string& sql, const std::string& plan) {
    // numero runs first because it may write its own "S" line, which must come out whole before
    // the "P" line starts.
    const int n = numero(sql);
    fichier_ << "P " << n << ' ';
    ecrireTexte(fichier_, plan);
    fichier_ << '\n';
}

void EnregistreurFichier::execution(const std::string& sql, const Parametres& parametres) {
    const auto& valeurs = parametres.valeurs();
    fichier_ << "E " << numero(sql) << ' ' << valeurs.size();
    for (const Parametres::Valeur& v : valeurs) {
        fichier_ << ' ';
        ecrireTexte(fichier_, v.nom);
        fichier_ << ' ' << static_cast<int>(v.type) << ' ';
        switch (v.type) {
            // A null value still writes a 0, so every value has a field for the reader to consume.
            case Parametres::Type::Nul: fichier_ << 0; break;
            case Parametres::Type::Texte: ecrireTexte(fichier_, v.texte); break;
            case Parametres::Type::Entier: fichier_ << v.entier; break;
            case Parametres::Type::Reel: {
                char exact[40];
                // %a writes the double in hexadecimal, which strtod reads back to the exact same
                // value.
                std::snprintf(exact, sizeof exact, "%a", v.reel);
                fichier_ << exact;
                break;
            }
        }
    }
    fichier_ << '\n';
}

LecteurEnregistrement::LecteurEnregistrement(const std::string& chemin) : fichier_(chemin, std::ios::binary) {
    if (!fichier_) throw ErreurBase("Impossible de lire le fichier d'enregistrement " + chemin);
}

bool LecteurEnregistrement::lire(EvenementEnregistre& evenement) {
    char genre = 0;
    while (fichier_ >> genre) {
        if (genre == 'I') {  // the attachment's page counts: nothing to replay
            fichier_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        if (genre == 'T') {
            char lettre = 0;
            fichier_ >> lettre;
            const char* trouvee = std::find(std::begin(kEtapes), std::end(kEtapes), lettre);
            evenement.estExecution = false;
            evenement.etape = static_cast<Observateur::Etape>(trouvee - std::begin(kEtapes));
            return true;
        }
        int numero = 0;
        fichier_ >> numero;
        // get drops the single space after the number, so lireTexte starts right at the length.
        fichier_.get();
        if (genre == 'S') {
            // The vector only grows, so texts already stored keep their index.
            textes_.resize(std::max(textes_.size(), static_cast<std::size_t>(numero) + 1));
            textes_[static_cast<std::size_t>(numero)] = lireTexte(fichier_);
            continue;
        }
        if (genre == 'P') {  // a plan: nothing to replay
            lireTexte(fichier_);
            continue;
        }
        // Any letter not handled above is read as an "E" line: the instruction number, then the
        // count of values.
        evenement.estExecution = true;
        evenement.instruction = numero;
        std::size_t nombre = 0;
        fichier_ >> nombre;
        std::vector<Parametres::Valeur> valeurs(nombre);
        for (Parametres::Valeur& v : valeurs) {
            v.nom = lireTexte(fichier_);
            int type = 0;
            fichier_ >> type;
            v.type = static_cast<Parametres::Type>(type);
            // Skips the space after the type, before the value itself.
            fichier_.get();
            switch (v.type) {
                case Parametres::Type::Nul: fichier_ >> type; break;
                case Parametres::Type::Texte: v.texte = lireTexte(fichier_); break;
                case Parametres::Type::Entier: fichier_ >> v.entier; break;
                case Parametres::Type::Reel: {
                    std::string hexa;
                    fichier_ >> hexa;
                    // strtod accepts the hexadecimal form that %a wrote.
                    v.reel = std::strtod(hexa.c_str(), nullptr);
                    break;
                }
            }
        }
        evenement.parametres = Parametres(std::move(valeurs));
        return true;
    }
    return false;
}
