// pmupstock-lot-manuel MODELE SORTIE: the manual page pmupstock-lot(1), run at build time. The page's prose
// comes from MODELE; its lines "@SYNOPSIS@", "@OPTIONS@" and "@SORTIES@" become the usages, the options and
// the exit statuses of the command line's own tables (OptionsLot.h), so that the page and --help never differ.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OptionsLot.h"

namespace {

// Text as roff prints it: backslashes and hyphens escaped (a hyphen stays the ASCII one, as typed), a line
// never starting with a control character.
std::string roff(const std::string& texte) {
    std::string sortie;
    for (char c : texte) {
        if (c == '\\')
            sortie += "\\e";
        else if (c == '-')
            sortie += "\\-";
        else
            sortie += c;
    }
    if (!sortie.empty() && (sortie[0] == '.' || sortie[0] == '\'')) sortie = "\\&" + sortie;
    return sortie;
}

std::vector<std::string> lignes(const std::string& texte) {
    std::vector<std::string> resultat;
    std::istringstream flot(texte);
    for (std::string ligne; std::getline(flot, ligne);) resultat.push_back(ligne);
    return resultat;
}

std::string sansBlancsDevant(const std::string& ligne) {
    const std::size_t debut = ligne.find_first_not_of(' ');
    return debut == std::string::npos ? "" : ligne.substr(debut);
}

// A help text, its lines laid out for a terminal: the paragraph's lines joined (roff fills them again), and
// the lines indented by two spaces ("  lot      à la fin…", continued further right) as a list of values.
std::string paragraphe(const std::string& aide) {
    std::ostringstream sortie;
    bool dansListe = false;
    for (const std::string& ligne : lignes(aide)) {
        const bool element = ligne.size() > 2 && ligne.compare(0, 2, "  ") == 0 && ligne[2] != ' ';
        const bool suite = ligne.size() > 2 && ligne.compare(0, 3, "   ") == 0;
        if (element) {
            const std::size_t finValeur = ligne.find(' ', 2);
            if (!dansListe) sortie << ".RS\n";
            dansListe = true;
            sortie << ".TP 9\n.B " << roff(ligne.substr(2, finValeur - 2)) << "\n"
                   << roff(sansBlancsDevant(ligne.substr(finValeur))) << "\n";
        } else if (dansListe && suite) {
            sortie << roff(sansBlancsDevant(ligne)) << "\n";
        } else {
            if (dansListe) sortie << ".RE\n";
            dansListe = false;
            sortie << roff(ligne) << "\n";
        }
    }
    if (dansListe) sortie << ".RE\n";
    return sortie.str();
}

std::string synopsis() {
    std::ostringstream sortie;
    sortie << ".nf\n";
    for (const std::string& usage : texteAide().usages) {
        sortie << "\\fBpmupstock\\-lot\\fR";
        std::istringstream mots(usage);
        // Options in bold, the values to give in italics.
        for (std::string mot; mots >> mot;) {
            const bool valeur = mot.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
            sortie << " " << (mot.starts_with("--") ? "\\fB" + roff(mot) + "\\fR"
                              : valeur               ? "\\fI" + roff(mot) + "\\fR"
                                                     : roff(mot));
        }
        sortie << "\n";
    }
    sortie << ".fi\n";
    return sortie.str();
}

std::string options() {
    std::ostringstream sortie;
    for (const DescriptionOption& option : descriptionsOptions()) {
        sortie << ".TP\n";
        if (option.argument)
            sortie << ".BI " << roff(option.nom) << " \" " << roff(option.argument) << "\"\n";
        else
            sortie << ".B " << roff(option.nom) << "\n";
        sortie << paragraphe(option.aide);
    }
    return sortie.str();
}

std::string sorties() {
    std::ostringstream sortie;
    for (const DescriptionSortie& code : descriptionsSorties())
        sortie << ".TP\n.B " << code.code << "\n" << paragraphe(code.sens);
    return sortie.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : pmupstock-lot-manuel MODELE SORTIE\n");
        return 2;
    }
    std::ifstream modele(argv[1]);
    if (!modele) {
        std::fprintf(stderr, "pmupstock-lot-manuel : impossible de lire %s\n", argv[1]);
        return 1;
    }
    std::ostringstream page;
    for (std::string ligne; std::getline(modele, ligne);) {
        if (ligne == "@SYNOPSIS@")
            page << synopsis();
        else if (ligne == "@OPTIONS@")
            page << options();
        else if (ligne == "@SORTIES@")
            page << sorties();
        else
            page << ligne << "\n";
    }
    std::ofstream sortie(argv[2], std::ios::binary);
    sortie << page.str();
    if (!sortie.flush()) {
        std::fprintf(stderr, "pmupstock-lot-manuel : impossible d'écrire %s\n", argv[2]);
        return 1;
    }
    return 0;
}
