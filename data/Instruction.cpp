/*
 * Prepares one SQL text on the connection's attachment and then runs it, binding parameters and
 * reading rows through two XSQLDA descriptors. preparer() allocates a handle, prepares the text
 * (converted to Windows-1252), learns whether it is a SELECT, describes the parameters and lays
 * out the row buffer; only after all of these succeed does the handle move into poignee_.
 * executer() prepares if needed, closes any previous cursor, binds by name and runs; lireLigne()
 * then fetches into ligne_, which texte(), reel() and the other readers decode through each
 * column's offsets. The end-of-transaction subscription drops the handle when the attachment ends,
 * so the next use prepares again.
 */
#include "Instruction.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "ApiFirebird.h"
#include "ErreurBase.h"
#include "Texte1252.h"
#include "TypesSql.h"
#include "Veille.h"

namespace {

// The value the fetch call returns when no row is left; lireLigne() closes the cursor on it
// instead of checking the status.
constexpr long kFinDesLignes = 100;
// The longest text a parameter can carry: its length is a signed 16-bit count.
constexpr std::size_t kTexteAuPlus = std::numeric_limits<short>::max();

// Views a buffer made by nouveauDescripteur() as the XSQLDA it was sized for.
XSQLDA* da(const std::unique_ptr<char[]>& tampon) { return reinterpret_cast<XSQLDA*>(tampon.get()); }

// A zeroed descriptor with n variable slots, but at least one, so a statement without parameters
// or columns still gets a valid XSQLDA; sqln tells the API how many slots exist, and the server
// fills in sqld.
std::unique_ptr<char[]> nouveauDescripteur(short n) {
    const short taille = std::max<short>(n, 1);
    auto tampon = std::make_unique<char[]>(XSQLDA_LENGTH(taille));
    std::memset(tampon.get(), 0, XSQLDA_LENGTH(taille));
    auto* d = reinterpret_cast<XSQLDA*>(tampon.get());
    d->version = SQLDA_VERSION1;
    d->sqln = taille;
    return tampon;
}

// Lengths must match first; then each byte is compared after toupper, which is how parameter and
// column names are looked up.
bool egalSansCasse(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Days since 17 November 1858 (the server's day zero) as a civil date.
void dateCivile(int jours, int& annee, int& mois, int& jour) {
    // Worked example: jours = 0 gives z = 678881, ere = 4, jde = 94493, ade = 258, jda = 261, mp =
    // 8, hence day 17, month 11, year 1858.
    long z = jours + 678881L;  // days since 1 March of year 0
    // Subtracting 146096 before dividing makes a negative count floor into the earlier 400-year
    // era (146097 days each) rather than truncate toward zero.
    const long ere = (z >= 0 ? z : z - 146096) / 146097;
    const long jde = z - ere * 146097;
    // Year within the era, with the leap days removed so that the last day of a 400-year cycle
    // still lands in year 399.
    const long ade = (jde - jde / 1460 + jde / 36524 - jde / 146096) / 365;
    const long jda = jde - (365 * ade + ade / 4 - ade / 100);
    // Months counted from March (0) to February (11), so the leap day falls at the end of the
    // counted year.
    const long mp = (5 * jda + 2) / 153;
    jour = static_cast<int>(jda - (153 * mp + 2) / 5 + 1);
    mois = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the civil year after the March-based one.
    annee = static_cast<int>(ade + ere * 400 + (mois <= 2 ? 1 : 0));
}

std::string texteDate(int jours) {
    int a, m, j;
    dateCivile(jours, a, m, j);
    char tampon[40];
    std::snprintf(tampon, sizeof tampon, "%04d-%02d-%02d", a, m, j);
    return tampon;
}

// The time is in ten-thousandths of a second, and the fraction is dropped: 450000000 gives 45000
// seconds, printed as 12:30:00.
std::string texteHeure(unsigned int dixMillisecondes) {
    const unsigned secondes = dixMillisecondes / 10000;
    char tampon[40];
    std::snprintf(tampon, sizeof tampon, "%02u:%02u:%02u", secondes / 3600, secondes / 60 % 60, secondes % 60);
    return tampon;
}

// Fifteen significant digits print 0.1 as "0.1" rather than its longer binary expansion.
std::string texteReel(double x) {
    char tampon[32];
    std::snprintf(tampon, sizeof tampon, "%.15g", x);
    return tampon;
}

// A value of the row buffer, which holds it unaligned.
template <class T>
T lire(const char* p) {
    // memcpy rather than a pointer cast, so p may have any alignment, as a saved copy of the row
    // may.
    T valeur;
    std::memcpy(&valeur, p, sizeof valeur);
    return valeur;
}

// The integer a column of an integer type holds, its scale apart; nothing for another type.
std::optional<std::int64_t> entierStocke(short type, const char* p) {
    // The raw stored integer only; callers apply the scale. Any other type yields nothing, so
    // callers fall through to their own switch.
    switch (type) {
        case SQL_SHORT: return lire<short>(p);
        case SQL_LONG: return lire<ISC_LONG>(p);
        case SQL_INT64: return lire<ISC_INT64>(p);
        default: return std::nullopt;
    }
}

}  // namespace

// The named parameters are turned into positional ones once, here; preparer() and lier() use that
// text and its list of names.
Instruction::Instruction(Connexion& connexion, std::string_view sql)
    : connexion_(connexion),
      sql_(sql),
      positionnel_(versPositionnel(sql)),
      finTransaction_(connexion.finTransaction().ecouter([this](std::uint32_t, bool finAttachement) {
          // Only the end of the attachment releases the handle; an ordinary transaction end leaves
          // the statement prepared.
          if (finAttachement) relacher();
      })) {}

// finTransaction_ is the last member, so it is destroyed first and the reaction cannot reach a
// half-destroyed statement.
Instruction::~Instruction() { relacher(); }

// The cursor is dropped before the handle so that no cursor outlives its statement; afterwards
// preparee() is false and the next executer() prepares again.
void Instruction::relacher() noexcept {
    curseur_.oublier();
    poignee_ = {};
}

void Instruction::preparer() {
    // Already prepared on this attachment: nothing to do.
    if (poignee_) return;
    if (!connexion_.connected()) throw ErreurBase("La connexion à la base de données n'est pas ouverte");
    // Owned here until every step has succeeded: a preparation that fails leaves the statement unprepared,
    // to be prepared afresh at its next use rather than bound through buffers it never described.
    PoigneeInstruction poignee = allouer();
    const std::uint32_t instruction = poignee.valeur();
    preparerTexte(instruction);
    // After preparerTexte(), which has filled sortie_; disposerLigne() relies on that description.
    select_ = estUnSelect(instruction);
    decrireParametres(instruction);
    disposerLigne();
    poignee_ = std::move(poignee);
    // After the move, because plan() asks the server through poignee_.
    if (Observateur* observateur = connexion_.observateur()) observateur->preparation(sql_, plan());
}

PoigneeInstruction Instruction::allouer() {
    ISC_STATUS_ARRAY statut;
    isc_db_handle attachement = connexion_.poigneeAttachement();
    isc_stmt_handle instruction = 0;
    // The API takes the attachment handle by pointer, hence the local copy passed to the call.
    const veille::Appel appel(connexion_.poigneeAttachement());
    api().allouer(statut, &attachement, &instruction);
    appel.verifier(statut);
    return PoigneeInstruction(instruction);
}

void Instruction::preparerTexte(std::uint32_t poignee) {
    isc_stmt_handle instruction = poignee;
    ISC_STATUS_ARRAY statut;
    // Room for 20 columns to start with; the prepare call fills what fits and sets sqld to the
    // real count.
    sortie_ = nouveauDescripteur(20);
    // Literals in the text reach the database in its code page, like bound texts.
    const std::string texte = versWindows1252(positionnel_.texte);
    isc_tr_handle transaction = connexion_.transactionCourante();
    const veille::Appel appel(connexion_.poigneeAttachement());
    // A length of 0 means the text is null-terminated; SQL_DIALECT_V6 is dialect 3.
    api().preparer(statut, &transaction, &instruction, 0, texte.c_str(), SQL_DIALECT_V6, da(sortie_));
    appel.verifier(statut);
    // More columns than slots, for instance 25 against 20: a descriptor of exactly 25 is made and
    // described again.
    if (da(sortie_)->sqld > da(sortie_)->sqln) {
        sortie_ = nouveauDescripteur(da(sortie_)->sqld);
        const veille::Appel description(connexion_.poigneeAttachement());
        api().decrireColonnes(statut, &instruction, 1, da(sortie_));
        description.verifier(statut);
    }
}

bool Instruction::estUnSelect(std::uint32_t poignee) {
    isc_stmt_handle instruction = poignee;
    static const char demande[] = {isc_info_sql_stmt_type};
    char reponse[16] = {};
    ISC_STATUS_ARRAY statut;
    const veille::Appel appel(connexion_.poigneeAttachement());
    api().infoSql(statut, &instruction, sizeof demande, demande, sizeof reponse, reponse);
    appel.verifier(statut);
    // The reply is the item code, a two-byte length, then the value; the statement type fits in
    // its first byte, reponse[3]. A reply that does not start with the item reads as type 0, not a
    // SELECT.
    const int type = reponse[0] == isc_info_sql_stmt_type ? reponse[3] : 0;
    // SELECT ... FOR UPDATE counts too; only these two types make executer() open a cursor.
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

void Instruction::decrireParametres(std::uint32_t poignee) {
    isc_stmt_handle instruction = poignee;
    ISC_STATUS_ARRAY statut;
    const short nombreParametres = static_cast<short>(positionnel_.noms.size());
    entree_ = nouveauDescripteur(nombreParametres);
    const veille::Appel appel(connexion_.poigneeAttachement());
    api().decrireParametres(statut, &instruction, 1, da(entree_));
    appel.verifier(statut);
    typesParametres_.assign(static_cast<std::size_t>(nombreParametres), {});
    // tamponNul_ serves every NULL parameter, so it must hold the longest one plus a VARYING
    // length prefix. With VARCHAR(30) and INTEGER parameters: max(8, 32, 6) = 32 bytes.
    short plusLong = 8;
    // Bounded by both the named occurrences and the server's count, in case the two differ.
    for (short i = 0; i < nombreParametres && i < da(entree_)->sqld; ++i) {
        const XSQLVAR& v = da(entree_)->sqlvar[i];
        typesParametres_[static_cast<std::size_t>(i)] = {static_cast<short>(v.sqltype & ~1), v.sqlscale, v.sqllen};
        plusLong = std::max<short>(plusLong, static_cast<short>(v.sqllen + 2));
    }
    // One 64-bit slot per parameter for bound integers and doubles, and one indicator each.
    tamponsParametres_.assign(static_cast<std::size_t>(nombreParametres), 0);
    indicateursParametres_.assign(static_cast<std::size_t>(nombreParametres), 0);
    tamponNul_.assign(static_cast<std::size_t>(plusLong), 0);
}

void Instruction::disposerLigne() {
    colonnes_.clear();
    std::size_t taille = 0;
    XSQLDA* sortie = da(sortie_);
    for (short i = 0; i < sortie->sqld; ++i) {
        const XSQLVAR& v = sortie->sqlvar[i];
        Colonne c;
        c.nom.assign(v.aliasname, static_cast<std::size_t>(v.aliasname_length));
        c.type = static_cast<short>(v.sqltype & ~1);
        c.echelle = v.sqlscale;
        c.longueur = v.sqllen;
        // Data at an 8-aligned offset, then the indicator at the next even offset. INTEGER then
        // VARCHAR(10): data at 0, indicator at 4; data at 8 (10 + 2 bytes), indicator at 20;
        // buffer of 22.
        taille = (taille + 7) & ~std::size_t{7};
        c.donnees = taille;
        taille += static_cast<std::size_t>(v.sqllen) + (c.type == SQL_VARYING ? 2 : 0);
        taille = (taille + 1) & ~std::size_t{1};
        c.indicateur = taille;
        taille += sizeof(short);
        colonnes_.push_back(std::move(c));
    }
    // Sized before any pointer is taken: a later resize would move the data the XSQLVARs point at.
    ligne_.assign(taille, 0);
    for (short i = 0; i < sortie->sqld; ++i) {
        XSQLVAR& v = sortie->sqlvar[i];
        const Colonne& c = colonnes_[static_cast<std::size_t>(i)];
        // Every column is marked nullable so that a NULL is reported through its indicator.
        v.sqltype = static_cast<short>(c.type | 1);
        v.sqldata = ligne_.data() + c.donnees;
        v.sqlind = reinterpret_cast<short*>(ligne_.data() + c.indicateur);
    }
}

std::string Instruction::plan() {
    static const char demande[] = {isc_info_sql_get_plan};
    // A reply of 16 KiB holds the item code, a two-byte little-endian length and the text; the
    // length is clamped to what the buffer holds.
    std::vector<char> reponse(16384);
    ISC_STATUS_ARRAY statut;
    isc_stmt_handle instruction = poignee_.valeur();
    api().infoSql(statut, &instruction, sizeof demande, demande, static_cast<short>(reponse.size()), reponse.data());
    // Only a record of the run asks for it: a plan the engine does not give is recorded empty, the run going on.
    if ((statut[0] == 1 && statut[1]) || reponse[0] != isc_info_sql_get_plan) return {};
    const auto longueur = static_cast<std::size_t>(static_cast<unsigned char>(reponse[1]) |
                                                   static_cast<unsigned char>(reponse[2]) << 8);
    std::string texte(reponse.data() + 3, std::min(longueur, reponse.size() - 3));
    // The engine starts the plan on a line of its own.
    texte.erase(0, texte.find_first_not_of('\n'));
    return texte;
}

void Instruction::lier(const Parametres& parametres) {
    XSQLDA* entree = da(entree_);
    for (std::size_t i = 0; i < positionnel_.noms.size() && i < static_cast<std::size_t>(entree->sqld); ++i) {
        XSQLVAR& v = entree->sqlvar[i];
        // Each occurrence looks its value up by name, so a name used twice is bound twice from one
        // value.
        const Parametres::Valeur& valeur = parametres.valeur(positionnel_.noms[i]);
        const TypeSql& decrit = typesParametres_[i];
        short& indicateur = indicateursParametres_[i];
        // Reset on every binding, since an earlier run may have left -1.
        indicateur = 0;
        v.sqlind = &indicateur;
        v.sqlscale = 0;
        v.sqlsubtype = 0;
        switch (valeur.type) {
            case Parametres::Type::Nul:
                // A NULL travels in the column's own described type, with indicator -1 and data in
                // tamponNul_, which is large enough for it.
                v.sqltype = static_cast<short>(decrit.type | 1);
                v.sqlscale = decrit.echelle;
                v.sqllen = decrit.longueur;
                v.sqldata = tamponNul_.data();
                indicateur = -1;
                break;
            case Parametres::Type::Texte:
                // The length travels as 16 bits: a longer text would be cut or overrun the client's buffer.
                if (valeur.texte.size() > kTexteAuPlus)
                    throw ErreurBase("Texte trop long pour le paramètre « " + positionnel_.noms[i] + " » : " +
                                         std::to_string(valeur.texte.size()) + " octets, " +
                                         std::to_string(kTexteAuPlus) + " au plus.",
                                     {isc_string_truncation});
                v.sqltype = SQL_TEXT | 1;
                v.sqllen = static_cast<short>(valeur.texte.size());
                // Points straight into the caller's string, which must stay alive until the
                // execute call returns, as it does within executer().
                v.sqldata = const_cast<char*>(valeur.texte.data());
                break;
            case Parametres::Type::Entier:
                // Integers are always sent as 32-bit values, leaving the conversion to the
                // column's type to the server.
                v.sqltype = SQL_LONG | 1;
                v.sqllen = sizeof(ISC_LONG);
                *reinterpret_cast<ISC_LONG*>(&tamponsParametres_[i]) = valeur.entier;
                v.sqldata = reinterpret_cast<char*>(&tamponsParametres_[i]);
                break;
            case Parametres::Type::Reel: {
                v.sqllen = 8;
                v.sqldata = reinterpret_cast<char*>(&tamponsParametres_[i]);
                // A scaled integer column gets an INT64 at the column's scale: at scale -2, the
                // value travels as a count of hundredths.
                if (estEchelonne(decrit)) {
                    // Rounded to the column's scale here, ties to even, rather than by the server.
                    tamponsParametres_[i] = versEchelle(valeur.reel, decrit.echelle);
                    v.sqltype = SQL_INT64 | 1;
                    v.sqlscale = decrit.echelle;
                } else {
                    std::memcpy(&tamponsParametres_[i], &valeur.reel, sizeof(double));
                    v.sqltype = SQL_DOUBLE | 1;
                }
                break;
            }
        }
    }
}

void Instruction::executer(const Parametres& parametres) {
    preparer();
    // Closes the cursor of a previous run before binding, since the same buffers and handle serve
    // again.
    fermerCurseur();
    // Told before binding and running, so the observer hears of a run even when that run then
    // fails.
    if (Observateur* observateur = connexion_.observateur(); observateur && !discrete_)
        observateur->execution(sql_, parametres);
    lier(parametres);
    ISC_STATUS_ARRAY statut;
    isc_tr_handle transaction = connexion_.transactionCourante();
    isc_stmt_handle instruction = poignee_.valeur();
    const veille::Appel appel(connexion_.poigneeAttachement());
    // No descriptor when there are no parameters; rows are fetched later by lireLigne() into
    // sortie_.
    api().executer(statut, &transaction, &instruction, 1, da(entree_)->sqld ? da(entree_) : nullptr);
    appel.verifier(statut);
    // The cursor records the transaction, which curseurOuvertDans() compares against.
    if (select_) curseur_ = Curseur(instruction, transaction);
}

std::int64_t Instruction::lignesTouchees() {
    // Never prepared: nothing has run, so 0.
    if (!poignee_) return 0;
    static const char demande[] = {isc_info_sql_records, isc_info_end};
    unsigned char reponse[64] = {};
    ISC_STATUS_ARRAY statut;
    isc_stmt_handle instruction = poignee_.valeur();
    const veille::Appel appel(connexion_.poigneeAttachement());
    api().infoSql(statut, &instruction, sizeof demande, demande, sizeof reponse, reinterpret_cast<char*>(reponse));
    appel.verifier(statut);
    // The block: its code and length, then items of a code, a two-byte length and a little-endian count.
    const auto petitBoutiste = [&](std::size_t debut, std::size_t longueur) {
        std::int64_t valeur = 0;
        for (std::size_t i = longueur; i-- > 0;) valeur = valeur << 8 | reponse[debut + i];
        return valeur;
    };
    if (reponse[0] != isc_info_sql_records) return 0;
    // The end is the block's declared length after its three header bytes, but never past the
    // 64-byte reply.
    const std::size_t fin = std::min<std::size_t>(sizeof reponse, 3 + static_cast<std::size_t>(petitBoutiste(1, 2)));
    std::int64_t lignes = 0;
    for (std::size_t i = 3; i + 3 <= fin && reponse[i] != isc_info_end;) {
        const auto longueur = static_cast<std::size_t>(petitBoutiste(i + 1, 2));
        // An item running past the block stops the walk with what has been summed so far.
        if (i + 3 + longueur > fin) break;
        // Updates, inserts and deletes are added together; the select count is left out.
        if (reponse[i] == isc_info_req_update_count || reponse[i] == isc_info_req_insert_count ||
            reponse[i] == isc_info_req_delete_count)
            lignes += petitBoutiste(i + 3, longueur);
        i += 3 + longueur;
    }
    return lignes;
}

bool Instruction::lireLigne() {
    // Only a SELECT run by executer() has a cursor; anything else reads no row.
    if (!curseur_) return false;
    ISC_STATUS_ARRAY statut;
    isc_stmt_handle instruction = poignee_.valeur();
    const veille::Appel appel(connexion_.poigneeAttachement());
    const ISC_STATUS resultat = api().lire(statut, &instruction, 1, da(sortie_));
    // At the end the cursor is closed, so further calls return false without reaching the server.
    if (resultat == kFinDesLignes) {
        fermerCurseur();
        return false;
    }
    appel.verifier(statut);
    return true;
}

void Instruction::fermerCurseur() { curseur_.fermer(); }

bool Instruction::aLeParametre(std::string_view nom) const {
    return std::any_of(positionnel_.noms.begin(), positionnel_.noms.end(),
                       [&](const std::string& n) { return egalSansCasse(n, nom); });
}

// The first occurrence of the name decides. Before preparation typesParametres_ is empty, so the
// value comes back unchanged.
double Instruction::commeLaColonne(std::string_view nom, double valeur) const {
    for (std::size_t i = 0; i < positionnel_.noms.size() && i < typesParametres_.size(); ++i) {
        if (!egalSansCasse(positionnel_.noms[i], nom)) continue;
        const TypeSql& decrit = typesParametres_[i];
        return estEchelonne(decrit)
                   ? depuisEchelle(static_cast<long double>(versEchelle(valeur, decrit.echelle)), decrit.echelle)
                   : valeur;
    }
    return valeur;
}

int Instruction::indiceColonne(std::string_view nom) const {
    for (std::size_t i = 0; i < colonnes_.size(); ++i)
        if (egalSansCasse(colonnes_[i].nom, nom)) return static_cast<int>(i);
    return -1;
}

bool Instruction::estNul(const char* ligne, int colonne) const {
    short indicateur;
    // Copied out rather than cast, as a saved row may be unaligned; a negative indicator means
    // NULL.
    std::memcpy(&indicateur, ligne + colonnes_[static_cast<std::size_t>(colonne)].indicateur, sizeof indicateur);
    return indicateur < 0;
}

std::string Instruction::texte(const char* ligne, int colonne) const {
    if (estNul(ligne, colonne)) return {};
    const Colonne& c = colonnes_[static_cast<std::size_t>(colonne)];
    const char* p = ligne + c.donnees;
    // Integer types are shown with their scale before any other type is tried.
    if (const auto entier = entierStocke(c.type, p)) return texteEntierEchelonne(*entier, c.echelle);
    switch (c.type) {
        case SQL_TEXT:
            // A fixed-length text is read over its whole declared length, any padding included.
            return depuisWindows1252(std::string_view(p, static_cast<std::size_t>(c.longueur)));
        case SQL_VARYING:
            // A VARYING value starts with its two-byte length.
            return depuisWindows1252(std::string_view(p + 2, lire<unsigned short>(p)));
        case SQL_TYPE_DATE:
            return texteDate(lire<ISC_DATE>(p));
        case SQL_TIMESTAMP: {
            const auto v = lire<ISC_TIMESTAMP>(p);
            return texteDate(v.timestamp_date) + " " + texteHeure(v.timestamp_time);
        }
        case SQL_TYPE_TIME:
            return texteHeure(lire<ISC_TIME>(p));
        case SQL_BOOLEAN:
            return *p ? "True" : "False";
        default:
            // Floating-point and any other type go through reel(), at 15 significant digits.
            return texteReel(reel(ligne, colonne));
    }
}

std::string Instruction::octets(const char* ligne, int colonne) const {
    if (estNul(ligne, colonne)) return {};
    const Colonne& c = colonnes_[static_cast<std::size_t>(colonne)];
    const char* p = ligne + c.donnees;
    // Text bytes as stored, without the code-page conversion texte() applies; other types read as
    // texte() does.
    if (c.type == SQL_TEXT) return std::string(p, static_cast<std::size_t>(c.longueur));
    if (c.type == SQL_VARYING) return std::string(p + 2, lire<unsigned short>(p));
    return texte(ligne, colonne);
}

double Instruction::reel(const char* ligne, int colonne) const {
    if (estNul(ligne, colonne)) return 0;
    const Colonne& c = colonnes_[static_cast<std::size_t>(colonne)];
    const char* p = ligne + c.donnees;
    if (const auto entier = entierStocke(c.type, p)) return depuisEchelle(static_cast<long double>(*entier), c.echelle);
    switch (c.type) {
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return lire<double>(p);
        case SQL_FLOAT:
            return lire<float>(p);
        case SQL_TEXT:
        case SQL_VARYING:
            // strtod reads a leading number only, giving 0 when there is none.
            return std::strtod(texte(ligne, colonne).c_str(), nullptr);
        case SQL_TYPE_DATE:
            // A date reads as its day count since the server's day zero.
            return lire<ISC_DATE>(p);
        default:
            return 0;
    }
}

std::int32_t Instruction::entier(const char* ligne, int colonne) const {
    const Colonne& c = colonnes_[static_cast<std::size_t>(colonne)];
    // Texts are parsed as base-10 integers directly, not through a double; NULL gives "" and hence
    // 0.
    if (c.type == SQL_TEXT || c.type == SQL_VARYING)
        return static_cast<std::int32_t>(std::strtol(texte(ligne, colonne).c_str(), nullptr, 10));
    // llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
    return static_cast<std::int32_t>(std::llround(reel(ligne, colonne)));
}
