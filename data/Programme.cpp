/*
 * Turns queued statement executions into one byte string and has a generated EXECUTE BLOCK decode
 * and run it on the server. Each entry is its statement's number on three digits (for writes, then
 * a digit asking for a row count), followed by one field per parameter. The block walks PROG,
 * picks the branch for that number, reads each field into a local variable and runs the
 * statement's text over those variables. Entries go out in blocks of about kTailleBloc bytes
 * through the prepared block's prog parameter; writes get back a comma list of row counts, reads
 * their rows tagged by entry.
 */
#include "Programme.h"

#include <cmath>
#include <cstdio>

#include "ErreurBase.h"
#include "Instruction.h"
#include "TexteSql.h"
#include "TypesSql.h"

namespace {

// A queued value is a field: its kind, its length on three digits, its bytes. The kinds: N NULL, T a text,
// E a whole number, S a scaled integer as exact decimal text, D a double as a whole mantissa and a power of two,
// so that the block receives each value exactly as a bound parameter would have reached the server.
constexpr std::size_t kChampAuPlus = 999;

// A field is the kind letter, the length on three digits, then the bytes: the 5-byte text "Paris"
// becomes "T005Paris". More than 999 bytes fits neither the three digits nor the block's
// VARCHAR(999) T, hence the throw.
std::string champ(char genre, const std::string& octets) {
    if (octets.size() > kChampAuPlus)
        throw ErreurBase("Valeur trop longue pour être envoyée en bloc : " + std::to_string(octets.size()) +
                         " octets, " + std::to_string(kChampAuPlus) + " au plus.");
    char longueur[8];
    std::snprintf(longueur, sizeof longueur, "%03zu", octets.size());
    return genre + std::string(longueur) + octets;
}

// x = mantissa × 2^exponent, the mantissa a whole number of 53 bits at most: both exact.
std::string reelExact(double x) {
    // frexp gives x = fraction × 2^exposant with fraction in [0.5, 1), so fraction × 2^53 is
    // whole. For 0.75 it gives fraction 0.75 and exposant 0, so mantisse 6755399441055744 and
    // "6755399441055744-0053". Zero gives "0+0000". "%+05d" keeps the exponent at five characters
    // for a double's range, which lecture relies on to split it off.
    int exposant = 0;
    const double fraction = std::frexp(x, &exposant);
    const auto mantisse = static_cast<long long>(std::ldexp(fraction, 53));
    char puissance[16];
    std::snprintf(puissance, sizeof puissance, "%+05d", x == 0 ? 0 : exposant - 53);
    return std::to_string(mantisse) + puissance;
}

// The value as a field, as Instruction::lier would bind it to a parameter of that type.
std::string champ(const TypeSql& type, const Parametres::Valeur& valeur) {
    // The field kind follows the value's own type, not the parameter's. Only a real needs the
    // parameter's type: for a scaled parameter it goes as decimal text at that scale (kind S),
    // otherwise as mantissa and exponent (kind D).
    switch (valeur.type) {
        case Parametres::Type::Nul: return champ('N', {});
        case Parametres::Type::Texte: return champ('T', valeur.texte);
        case Parametres::Type::Entier: return champ('E', std::to_string(valeur.entier));
        case Parametres::Type::Reel:
            if (estEchelonne(type))
                return champ('S', texteEntierEchelonne(versEchelle(valeur.reel, type.echelle), type.echelle));
            return champ('D', reelExact(valeur.reel));
    }
    // Reached only for a type value outside the enumeration, which is then sent as NULL.
    return champ('N', {});
}

// The block's statements reading the next field into the variable: each kind converted as the server converts
// a bound parameter of that kind to the variable's type.
std::string lecture(const std::string& variable, const TypeSql& type) {
    std::string texte = "      G = SUBSTRING(PROG FROM I FOR 1);\n"
                        "      N = CAST(SUBSTRING(PROG FROM I + 1 FOR 3) AS INTEGER);\n"
                        "      T = SUBSTRING(PROG FROM I + 4 FOR N);\n"
                        "      I = I + 4 + N;\n"
                        "      IF (G = 'N') THEN " + variable + " = NULL;\n"
                        "      ELSE IF (G = 'E') THEN " + variable + " = CAST(T AS BIGINT);\n";
    // Only one of the S and D branches is generated, chosen by the variable's type. A scaled
    // variable casts S text to NUMERIC(18, −echelle), so echelle −2 gives NUMERIC(18,2). Any other
    // variable rebuilds a D value as mantissa × 2^exponent, the exponent being T's last five
    // characters. Any other kind falls to the final ELSE and is assigned as text, leaving the
    // conversion to the server.
    if (estEchelonne(type))
        texte += "      ELSE IF (G = 'S') THEN " + variable + " = CAST(T AS NUMERIC(18," +
                 std::to_string(-type.echelle) + "));\n";
    else
        texte += "      ELSE IF (G = 'D') THEN " + variable +
                 " = CAST(SUBSTRING(T FROM 1 FOR N - 5) AS BIGINT) * POWER(CAST(2 AS DOUBLE PRECISION), "
                 "CAST(SUBSTRING(T FROM N - 4 FOR 5) AS INTEGER));\n";
    return texte + "      ELSE " + variable + " = T;\n";
}

// nomVariable(2, 3) is "V2_3_"; parameters add their 1-based number, as in V2_3_1, and
// avecVariables gets the same prefix.
std::string nomVariable(std::size_t genre, std::size_t instruction) {
    return "V" + std::to_string(genre) + "_" + std::to_string(instruction) + "_";
}

}  // namespace

ProgrammeEcritures::ProgrammeEcritures(Connexion& connexion) : connexion_(connexion), bloc_(connexion) {
    bloc_.setDiscrete(true);
}

void ProgrammeEcritures::inscrire(Executeur& executeur) { liste_.push_back(&executeur); }

// Once the block is prepared nothing is redone. Each statement is prepared first because texteBloc
// reads the parameter types they then describe.
void ProgrammeEcritures::preparer() {
    if (bloc_.preparee()) return;
    for (Executeur* executeur : liste_) executeur->preparer();
    // Generated from the statements as this database describes their parameters.
    bloc_.setSql(texteBloc());
    bloc_.preparer();
}

std::string ProgrammeEcritures::texteBloc() const {
    std::string declarations, branches;
    // One branch per inscribed Executeur, numbered from 1 in list order, which is the number
    // ajouter writes into an entry's head.
    for (std::size_t g = 0; g < liste_.size(); ++g) {
        const Executeur& executeur = *liste_[g];
        std::string branche;
        for (std::size_t j = 0; j < executeur.nombreInstructions(); ++j) {
            const Instruction& instruction = executeur.instruction(j);
            const std::string prefixe = nomVariable(g + 1, j + 1);
            for (std::size_t i = 0; i < instruction.nombreParametres(); ++i) {
                const std::string variable = prefixe + std::to_string(i + 1);
                declarations += "DECLARE VARIABLE " + variable + " " + declarationSql(instruction.typeParametre(i)) + ";\n";
                branche += lecture(variable, instruction.typeParametre(i));
            }
            // R sums ROW_COUNT over all the statements of one branch, so a counted entry reports
            // the rows touched by all of its Executeur's statements together.
            branche += "      " + avecVariables(instruction.sql(), prefixe) + ";\n      R = R + ROW_COUNT;\n";
        }
        // "IF" for the first branch and "ELSE IF" for the others, so each entry runs exactly one
        // branch, the one whose number equals K.
        branches += std::string(g ? "    ELSE " : "    ") + "IF (K = " + std::to_string(g + 1) + ") THEN\n    BEGIN\n" +
                    branche + "    END\n";
    }
    // The block reads K and the count flag C from each entry head, resets R and runs the branch.
    // When C is '1' it appends R and a comma to COMPTES, then returns a single row. Entry "0021"
    // followed by its fields runs branch 2 and appends its count.
    return "EXECUTE BLOCK (PROG VARCHAR(32000) CHARACTER SET NONE = :PROG)\n"
           "RETURNS (COMPTES VARCHAR(32000) CHARACTER SET NONE)\n"
           "AS\n"
           "DECLARE VARIABLE I INTEGER;\n"
           "DECLARE VARIABLE K INTEGER;\n"
           "DECLARE VARIABLE C CHAR(1) CHARACTER SET NONE;\n"
           "DECLARE VARIABLE G CHAR(1) CHARACTER SET NONE;\n"
           "DECLARE VARIABLE N INTEGER;\n"
           "DECLARE VARIABLE R INTEGER;\n"
           "DECLARE VARIABLE T VARCHAR(999) CHARACTER SET NONE;\n" +
           declarations +
           "BEGIN\n"
           "  COMPTES = '';\n"
           "  I = 1;\n"
           "  WHILE (I <= CHAR_LENGTH(PROG)) DO\n"
           "  BEGIN\n"
           "    K = CAST(SUBSTRING(PROG FROM I FOR 3) AS INTEGER);\n"
           "    C = SUBSTRING(PROG FROM I + 3 FOR 1);\n"
           "    I = I + 4;\n"
           "    R = 0;\n" +
           branches +
           "    IF (C = '1') THEN COMPTES = COMPTES || R || ',';\n"
           "  END\n"
           "  SUSPEND;\n"
           "END";
}

// The Executeur's place is found by a linear search over the list. The third one, counted, gets
// the head "0031", and the fields of each of its statements follow in order. A name used by
// several parameters gets its one value repeated for each of them.
std::size_t ProgrammeEcritures::ajouter(const Executeur& executeur, bool compter) {
    std::size_t genre = 0;
    while (genre < liste_.size() && liste_[genre] != &executeur) ++genre;
    if (genre == liste_.size()) throw ErreurBase("Instruction absente de la liste du programme d'écritures");
    if (TemoinEcritures* temoin = connexion_.temoin()) temoin->ecritureAjoutee(executeur);
    char tete[32];
    std::snprintf(tete, sizeof tete, "%03zu%c", genre + 1, compter ? '1' : '0');
    Entree entree{tete, compter};
    const Parametres& parametres = executeur.parametres();
    for (std::size_t j = 0; j < executeur.nombreInstructions(); ++j) {
        const Instruction& instruction = executeur.instruction(j);
        // The observer hears of each statement when it is queued, not when the block later runs
        // it.
        if (Observateur* observateur = connexion_.observateur()) observateur->execution(instruction.sql(), parametres);
        for (std::size_t i = 0; i < instruction.nombreParametres(); ++i)
            entree.octets += champ(instruction.typeParametre(i), parametres.valeur(instruction.nomParametre(i)));
    }
    // taille_ includes each entry's four-character head, since entree.octets starts with it.
    taille_ += entree.octets.size();
    entrees_.push_back(std::move(entree));
    // With compter, returns comptes_ before the increment: the index this entry's count will have
    // in the vector envoyer returns, 0 for the first since the last envoyer. Without compter,
    // returns the index the next counted entry would get.
    return compter ? comptes_++ : comptes_;
}

// Pops entries past marque, taking back their bytes and counts; a marque at or past the queue's
// size changes nothing.
void ProgrammeEcritures::revenirA(std::size_t marque) {
    while (entrees_.size() > marque) {
        taille_ -= entrees_.back().octets.size();
        if (entrees_.back().compte) --comptes_;
        entrees_.pop_back();
    }
}

void ProgrammeEcritures::vider() { revenirA(0); }

// The queue is swapped out before anything is sent, so it is empty even when a block throws.
std::vector<std::int64_t> ProgrammeEcritures::envoyer() {
    if (TemoinEcritures* temoin = connexion_.temoin(); temoin && !entrees_.empty()) temoin->avantEnvoi();
    std::vector<std::int64_t> comptes;
    std::vector<Entree> entrees;
    entrees.swap(entrees_);
    taille_ = 0;
    comptes_ = 0;
    for (std::size_t debut = 0; debut < entrees.size();) {
        std::string programme;
        std::size_t fin = debut;
        // Greedy packing, at least one entry per block even if it is larger than kTailleBloc.
        // Entries of 20000, 15000 and 5000 bytes give two blocks: 20000, then 15000 + 5000.
        while (fin < entrees.size() && (fin == debut || programme.size() + entrees[fin].octets.size() <= kTailleBloc))
            programme += entrees[fin++].octets;
        // Closed first because open() does nothing while the query is active; closing makes the
        // block run again with the new prog.
        bloc_.close();
        bloc_.setOctets("prog", std::move(programme));
        bloc_.open();
        const std::string liste = bloc_.texte(0);
        bloc_.close();
        // Parses "3,0,12," into 3, 0, 12; the trailing comma ends the loop exactly at the end, and
        // an empty list adds nothing. Blocks append in order, so indexes from ajouter stay valid
        // across blocks.
        for (std::size_t i = 0; i < liste.size();) {
            const std::size_t virgule = liste.find(',', i);
            comptes.push_back(std::stoll(liste.substr(i, virgule - i)));
            i = virgule + 1;
        }
        debut = fin;
    }
    return comptes;
}

ProgrammeLectures::ProgrammeLectures(Connexion& connexion) : connexion_(connexion), bloc_(connexion) {
    bloc_.setDiscrete(true);
    // Unidirectional: rows are read one at a time from the statement and never cached, which
    // lire's single forward pass is enough for.
    bloc_.setUnidirectionnel(true);
}

std::size_t ProgrammeLectures::inscrire(std::string sql, std::size_t colonnes, bool avecCleLigne) {
    // Between 1 and kColonnesAuPlus columns, since the block returns exactly kColonnesAuPlus V
    // outputs. The index returned is the one ajouter takes.
    if (colonnes == 0 || colonnes > kColonnesAuPlus) throw ErreurBase("Lecture groupée de " + std::to_string(colonnes) + " colonnes");
    auto requete = std::make_unique<Requete>(connexion_, std::move(sql));
    requete->setDiscrete(true);
    liste_.push_back({std::move(requete), colonnes, avecCleLigne});
    return liste_.size() - 1;
}

void ProgrammeLectures::preparer() {
    if (bloc_.preparee()) return;
    for (Inscrite& inscrite : liste_) inscrite.requete->preparer();
    bloc_.setSql(texteBloc());
    bloc_.preparer();
}

std::string ProgrammeLectures::texteBloc() const {
    std::string declarations, branches, retours;
    for (std::size_t c = 1; c <= kColonnesAuPlus; ++c)
        retours += ", V" + std::to_string(c) + " DOUBLE PRECISION";
    for (std::size_t g = 0; g < liste_.size(); ++g) {
        const Instruction& instruction = liste_[g].requete->instruction();
        const std::string prefixe = nomVariable(g + 1, 1);
        std::string branche;
        for (std::size_t i = 0; i < instruction.nombreParametres(); ++i) {
            const std::string variable = prefixe + std::to_string(i + 1);
            declarations += "DECLARE VARIABLE " + variable + " " + declarationSql(instruction.typeParametre(i)) + ";\n";
            branche += lecture(variable, instruction.typeParametre(i));
        }
        std::string dans;
        for (std::size_t c = 1; c <= liste_[g].colonnes; ++c) dans += std::string(c > 1 ? ", " : "") + ":V" + std::to_string(c);
        // Without the row key, D is reset to NULL. Block outputs keep their last values, so
        // otherwise a row would carry the key of an earlier statement's row.
        if (liste_[g].avecCleLigne)
            dans += ", :D";
        else
            branche += "      D = NULL;\n";
        // FOR ... DO SUSPEND returns each row the statement gives, its columns in V1 onward and,
        // if asked, the key in D.
        branche += "      FOR " + avecVariables(instruction.sql(), prefixe) + "\n      INTO " + dans + " DO SUSPEND;\n";
        branches += std::string(g ? "    ELSE " : "    ") + "IF (K = " + std::to_string(g + 1) + ") THEN\n    BEGIN\n" +
                    branche + "    END\n";
    }
    // L starts at −1 and grows by one per entry, so it is the entry's 0-based place within this
    // block. Every branch shares the outputs L, V1 to V8 and D.
    return "EXECUTE BLOCK (PROG VARCHAR(32000) CHARACTER SET NONE = :PROG)\n"
           "RETURNS (L INTEGER" + retours + ", D CHAR(8) CHARACTER SET OCTETS)\n"
           "AS\n"
           "DECLARE VARIABLE I INTEGER;\n"
           "DECLARE VARIABLE K INTEGER;\n"
           "DECLARE VARIABLE G CHAR(1) CHARACTER SET NONE;\n"
           "DECLARE VARIABLE N INTEGER;\n"
           "DECLARE VARIABLE T VARCHAR(999) CHARACTER SET NONE;\n" +
           declarations +
           "BEGIN\n"
           "  I = 1;\n"
           "  L = -1;\n"
           "  WHILE (I <= CHAR_LENGTH(PROG)) DO\n"
           "  BEGIN\n"
           "    K = CAST(SUBSTRING(PROG FROM I FOR 3) AS INTEGER);\n"
           "    I = I + 3;\n"
           "    L = L + 1;\n" +
           branches +
           "  END\n"
           "END";
}

void ProgrammeLectures::ajouter(std::size_t instruction, const Parametres& valeurs) {
    // at() throws for a number inscrire never returned. The head is the 1-based number on three
    // digits with no count flag: statement 0 gives "001".
    const Instruction& lue = liste_.at(instruction).requete->instruction();
    char tete[32];
    std::snprintf(tete, sizeof tete, "%03zu", instruction + 1);
    std::string octets = tete;
    for (std::size_t i = 0; i < lue.nombreParametres(); ++i)
        octets += champ(lue.typeParametre(i), valeurs.valeur(lue.nomParametre(i)));
    entrees_.push_back(std::move(octets));
}

std::vector<ProgrammeLectures::Ligne> ProgrammeLectures::lire() {
    std::vector<Ligne> lignes;
    std::vector<std::string> entrees;
    entrees.swap(entrees_);
    for (std::size_t debut = 0; debut < entrees.size();) {
        std::string programme;
        std::size_t fin = debut;
        // Packed into blocks as envoyer does, with the same kTailleBloc limit.
        while (fin < entrees.size() && (fin == debut || programme.size() + entrees[fin].size() <= ProgrammeEcritures::kTailleBloc))
            programme += entrees[fin++];
        bloc_.close();
        bloc_.setOctets("prog", std::move(programme));
        bloc_.open();
        for (; !bloc_.eof(); bloc_.next()) {
            // L is relative to its block, so debut is added: in a block starting at entry 40, L =
            // 2 means entry 42.
            Ligne ligne{debut + static_cast<std::size_t>(bloc_.entier(0)), {}, {}};
            for (std::size_t c = 1; c <= kColonnesAuPlus; ++c)
                ligne.valeurs.push_back(bloc_.estNul(static_cast<int>(c)) ? std::nullopt
                                                                        : std::optional(bloc_.reel(static_cast<int>(c))));
            // Column 0 is L and columns 1 to kColonnesAuPlus are the V values, so the row key D is
            // column kColonnesAuPlus + 1.
            ligne.cleLigne = bloc_.octets(static_cast<int>(kColonnesAuPlus) + 1);
            lignes.push_back(std::move(ligne));
        }
        bloc_.close();
        debut = fin;
    }
    return lignes;
}
