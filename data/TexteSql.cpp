/*
 * Scans SQL text by hand, skipping string literals, quoted identifiers and comments, so that
 * ":name" parameters and ";" separators are found only in code. remplacerParametres is the shared
 * walk: it copies non-code spans untouched, upper-cases each parameter name and lets a callback
 * give its replacement. It stops replacing where an EXECUTE BLOCK's body starts. versPositionnel
 * uses it to collect names behind "?", avecVariables to number the occurrences, and decouperScript
 * repeats the same skipping to split a script.
 */
#include "TexteSql.h"

#include <cctype>

namespace {

bool estDebutNom(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// A "$" may continue a name but cannot start one.
bool estSuiteNom(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Length of the literal, quoted identifier or comment starting at i; 0 when none starts there.
std::size_t longueurNonCode(std::string_view sql, std::size_t i) {
    char c = sql[i];
    // Single and double quotes follow one rule: the span ends at the first quote that is not
    // doubled. The text 'l''a' measures 6 characters.
    if (c == '\'' || c == '"') {
        std::size_t j = i + 1;
        while (j < sql.size()) {
            if (sql[j] == c) {
                if (j + 1 < sql.size() && sql[j + 1] == c) { j += 2; continue; }  // doubled quote
                return j + 1 - i;
            }
            ++j;
        }
        // An unclosed literal runs to the end of the text, so nothing after it is read as code.
        return sql.size() - i;
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
        // A line comment stops before its newline, which is then scanned as code.
        std::size_t fin = sql.find('\n', i);
        return (fin == std::string_view::npos ? sql.size() : fin) - i;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
        std::size_t fin = sql.find("*/", i + 2);
        return (fin == std::string_view::npos ? sql.size() : fin + 2) - i;
    }
    return 0;
}

bool estBlanc(std::string_view texte) {
    for (char c : texte)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

bool motA(std::string_view sql, std::size_t i, std::string_view mot) {
    // Matches a whole keyword without regard to case; mot must be given in upper case. A name
    // character just before or after rejects the match, so the AS inside CASE or ASK is not found.
    if (i + mot.size() > sql.size() || (i > 0 && estSuiteNom(sql[i - 1]))) return false;
    for (std::size_t j = 0; j < mot.size(); ++j)
        if (std::toupper(static_cast<unsigned char>(sql[i + j])) != mot[j]) return false;
    return i + mot.size() == sql.size() || !estSuiteNom(sql[i + mot.size()]);
}

// Where the body of an EXECUTE BLOCK starts, after the AS of its header: its ":name" are the block's own
// variables; the end of the text for any other statement.
std::size_t debutCorps(std::string_view sql) {
    // Only a statement whose first word is EXECUTE has a body. The first AS found in code after it
    // ends the header, so an AS inside a literal or comment does not count.
    std::size_t i = sql.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos || !motA(sql, i, "EXECUTE")) return sql.size();
    while (i < sql.size()) {
        if (std::size_t n = longueurNonCode(sql, i))
            i += n;
        else if (motA(sql, i, "AS"))
            return i + 2;
        else
            ++i;
    }
    return sql.size();
}

// The text with each ":name" replaced by what remplacer(name in upper case) gives.
template <typename Remplacer>
std::string remplacerParametres(std::string_view sql, Remplacer remplacer) {
    std::string texte;
    texte.reserve(sql.size());
    const std::size_t corps = debutCorps(sql);
    std::size_t i = 0;
    while (i < corps) {
        if (std::size_t n = longueurNonCode(sql, i)) {
            texte.append(sql.substr(i, n));
            i += n;
        } else if (sql[i] == ':' && i + 1 < sql.size() && estDebutNom(sql[i + 1])) {
            std::size_t j = i + 1;
            std::string nom;
            while (j < sql.size() && estSuiteNom(sql[j]))
                nom += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[j++])));
            texte += remplacer(std::move(nom));
            i = j;
        } else {
            texte += sql[i++];
        }
    }
    // The body is appended unchanged, so its ":name" stay the block's own variables.
    return texte.append(sql.substr(corps));
}

}  // namespace

SqlPositionnel versPositionnel(std::string_view sql) {
    SqlPositionnel resultat;
    // Example: "WHERE A = :x AND B = :x" becomes "WHERE A = ? AND B = ?" with noms X, X, one entry
    // per occurrence.
    resultat.texte = remplacerParametres(sql, [&](std::string nom) {
        resultat.noms.push_back(std::move(nom));
        return std::string("?");
    });
    return resultat;
}

std::string avecVariables(std::string_view sql, std::string_view prefixe) {
    int occurrence = 0;
    // The names are ignored and each occurrence takes the next number. With prefix P, ":a, :b, :a"
    // becomes ":P1, :P2, :P3".
    return remplacerParametres(sql, [&](const std::string&) {
        return ":" + std::string(prefixe) + std::to_string(++occurrence);
    });
}

std::vector<std::string> decouperScript(std::string_view script) {
    std::vector<std::string> instructions;
    std::size_t debut = 0, i = 0;
    // A piece runs from just after the last ";" up to fin. Blank pieces, such as those from ";;"
    // or a trailing ";", are dropped.
    auto garder = [&](std::size_t fin) {
        std::string_view piece = script.substr(debut, fin - debut);
        if (!estBlanc(piece)) instructions.emplace_back(piece);
    };
    while (i < script.size()) {
        // A ";" inside a literal or comment is skipped over along with it.
        if (std::size_t n = longueurNonCode(script, i)) {
            i += n;
        } else if (script[i] == ';') {
            garder(i);
            debut = ++i;
        } else {
            ++i;
        }
    }
    // The text after the last ";" is kept as a statement too.
    garder(script.size());
    return instructions;
}
