// The manual page pmupstock-lot(1) as man shows it, against pmupstock-lot --help: the same options with the
// same arguments and texts, and the same exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string sortieDe(const std::string& commande) {
    std::FILE* flot = popen(commande.c_str(), "r");
    if (!flot) return {};
    std::string texte;
    char morceau[4096];
    for (std::size_t lus; (lus = std::fread(morceau, 1, sizeof morceau, flot)) > 0;) texte.append(morceau, lus);
    EXPECT_EQ(pclose(flot), 0) << commande;
    return texte;
}

std::size_t retrait(const std::string& ligne) {
    const std::size_t debut = ligne.find_first_not_of(' ');
    return debut == std::string::npos ? ligne.size() : debut;
}

// The words of an entry, blanks and line breaks as one space.
std::string mots(const std::string& texte) {
    std::istringstream flot(texte);
    std::string resultat;
    for (std::string mot; flot >> mot;) resultat += (resultat.empty() ? "" : " ") + mot;
    return resultat;
}

// The entries of a list laid out as a terminal shows them: an entry starts on a line indented by
// RETRAIT whose first character is one of DEBUTS ("--name ARG   text", "2   text"); the lines indented
// further continue it; the list ends at the first line indented less (or at a blank line followed by one).
// Keyed by the entry's first word, valued by all its words.
std::map<std::string, std::string> entrees(const std::vector<std::string>& lignes, std::size_t debut,
                                           std::size_t retraitEntree, const std::string& debuts) {
    std::map<std::string, std::string> resultat;
    std::string cle;
    for (std::size_t i = debut; i < lignes.size(); ++i) {
        const std::string& ligne = lignes[i];
        if (ligne.find_first_not_of(' ') == std::string::npos) continue;
        const std::size_t r = retrait(ligne);
        if (r == retraitEntree && debuts.find(ligne[r]) != std::string::npos) {
            cle = ligne.substr(r, ligne.find(' ', r) - r);
            EXPECT_FALSE(resultat.count(cle)) << cle << " listed twice";
            resultat[cle] = mots(ligne);
        } else if (r > retraitEntree && !cle.empty()) {
            resultat[cle] += " " + mots(ligne);
        } else {
            break;
        }
    }
    return resultat;
}

std::vector<std::string> lignesDe(const std::string& texte) {
    std::vector<std::string> lignes;
    std::istringstream flot(texte);
    for (std::string ligne; std::getline(flot, ligne);) lignes.push_back(ligne);
    return lignes;
}

// The first line, from DEPUIS on, that starts with the text.
std::size_t ligneQuiCommence(const std::vector<std::string>& lignes, const std::string& texte, std::size_t depuis = 0) {
    for (std::size_t i = depuis; i < lignes.size(); ++i)
        if (lignes[i].starts_with(texte)) return i;
    ADD_FAILURE() << "no line starts with « " << texte << " »";
    return lignes.size();
}

TEST(Manuel, LesOptionsEtLesCodesDeSortieSontCeuxDeLAide) {
    const std::vector<std::string> aide = lignesDe(sortieDe(std::string(PMUPSTOCK_LOT) + " --help"));
    // As man shows the page, on a wide terminal.
    const std::vector<std::string> page =
        lignesDe(sortieDe(std::string("groff -man -Tutf8 -k -P-cbou -rLL=200n ") + MANUEL_LOT));

    const auto optionsAide = entrees(aide, ligneQuiCommence(aide, "  --"), 2, "-");
    const auto optionsPage = entrees(page, ligneQuiCommence(page, "OPTIONS") + 1, 7, "-");
    EXPECT_GE(optionsAide.size(), 18u);
    EXPECT_EQ(optionsPage, optionsAide);

    const auto sortiesAide = entrees(aide, ligneQuiCommence(aide, "Codes de sortie :") + 1, 2, "0123456789");
    const auto sortiesPage = entrees(page, ligneQuiCommence(page, "CODES DE SORTIE") + 1, 7, "0123456789");
    EXPECT_GE(sortiesAide.size(), 6u);
    EXPECT_EQ(sortiesPage, sortiesAide);

    // An option that names an exit status names the one whose entry speaks of that option.
    for (const auto& [option, texte] : optionsAide) {
        const std::string renvoi = "code de sortie ";
        for (std::size_t p = texte.find(renvoi); p != std::string::npos; p = texte.find(renvoi, p + 1)) {
            const std::size_t debut = p + renvoi.size();
            const std::string code = texte.substr(debut, texte.find_first_not_of("0123456789", debut) - debut);
            ASSERT_TRUE(sortiesAide.count(code)) << option << " names the exit status « " << code << " »";
            EXPECT_NE(sortiesAide.at(code).find(option), std::string::npos)
                << option << " names the exit status " << code
                << ", whose entry does not speak of it: " << sortiesAide.at(code);
        }
    }

    // The usages, as the synopsis.
    for (std::size_t i = ligneQuiCommence(aide, "Usage : "); i < aide.size() && !aide[i].empty(); ++i) {
        const std::string usage = mots(aide[i].substr(aide[i].find("pmupstock-lot")));
        bool trouve = false;
        for (std::size_t j = ligneQuiCommence(page, "SYNOPSIS") + 1; j < page.size() && !page[j].empty(); ++j)
            trouve = trouve || mots(page[j]) == usage;
        EXPECT_TRUE(trouve) << usage;
    }
}

}  // namespace
