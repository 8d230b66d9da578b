// The database layer against real databases: addressing, auto-commit, locks, scripts, parameters, reading.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <type_traits>

#include "ApiFirebird.h"
#include "Essai.h"
#include "Explication.h"
#include "Executeur.h"
#include "Poignees.h"
#include "Programme.h"
#include "Requete.h"
#include "Texte1252.h"
#include "TexteSql.h"
#include "Transaction.h"
#include "base.h"

namespace {

// Returns the directory named by the PMUP_FBROOT environment variable; the data module tests place
// the company-list database in its data folder.
std::string racineFirebird() { return std::getenv("PMUP_FBROOT"); }

// One attachment case: the host, port and database set on a Connexion, and the attach string it
// should then build.
struct Adressage {
    std::string hote;
    int port;
    std::string base;
    std::string attendu;
};

// Cases show the rule: with no host the database comes back alone whatever the port; a host with
// port 0 or 3050 gives "host:base"; any other port is written "host/port:base", so serveur with
// 3051 gives serveur/3051:mabase.
TEST(Adressage, ChaineDAttachement) {
    const Adressage cas[] = {
        {"", 0, "mabase", "mabase"},
        {"", 3051, "D:\\data\\soc1\\CONTACT.DTK", "D:\\data\\soc1\\CONTACT.DTK"},
        {"192.168.1.1", 0, "D:\\data\\soc1\\CONTACT.DTK", "192.168.1.1:D:\\data\\soc1\\CONTACT.DTK"},
        {"serveur", 3050, "mabase", "serveur:mabase"},
        {"serveur", 3051, "mabase", "serveur/3051:mabase"},
    };
    // A fresh Connexion per case, so no host or port carries over from the case before.
    for (const Adressage& c : cas) {
        Connexion cx;
        cx.setHostName(c.hote);
        cx.setPort(c.port);
        cx.setDatabase(c.base);
        EXPECT_EQ(cx.chaineAttachement(), c.attendu);
    }
    // baseListeSocietes puts the host and a colon before the alias mabase; the last case shows it
    // keeps the spaces around the host as given.
    EXPECT_EQ(baseListeSocietes(""), "mabase");
    EXPECT_EQ(baseListeSocietes("192.168.1.1"), "192.168.1.1:mabase");
    EXPECT_EQ(baseListeSocietes(" 10.0.0.1 "), " 10.0.0.1 :mabase");
}

// Named parameters become question marks only outside quoted literals, double-quoted identifiers,
// line comments and block comments. Names are upper-cased and listed once per occurrence, so :Num
// and :num give two NUM entries, one for each question mark.
TEST(TexteSql, ParametresNommes) {
    const SqlPositionnel p = versPositionnel(
        "select ':x' as a, \"col:y\" from t -- :z\n where a=:Num and b=:num /* :w */ and c=:prod_2");
    EXPECT_EQ(p.texte, "select ':x' as a, \"col:y\" from t -- :z\n where a=? and b=? /* :w */ and c=?");
    EXPECT_EQ(p.noms, (std::vector<std::string>{"NUM", "NUM", "PROD_2"}));
}

TEST(TexteSql, ApostropheDoubleeDansUnLitteral) {
    // A doubled apostrophe stays inside its literal instead of closing and reopening it, so :x, :y
    // and the semicolon within 'd''un; :y' are neither parameters nor statement ends.
    const SqlPositionnel p = versPositionnel("select 'l''heure :x' as h from t where a=:a and b='d''un; :y'||:b");
    EXPECT_EQ(p.texte, "select 'l''heure :x' as h from t where a=? and b='d''un; :y'||?");
    EXPECT_EQ(p.noms, (std::vector<std::string>{"A", "B"}));
    // The splitter only cuts at semicolons outside literals; it leaves :id as written for the
    // conversion that follows.
    EXPECT_EQ(decouperScript("insert into t values ('l''heure; :x');update t set n='d''un;' where id=:id"),
              (std::vector<std::string>{"insert into t values ('l''heure; :x')", "update t set n='d''un;' where id=:id"}));
}

TEST(Texte1252, OctetsDe0x80A0x9FEt0xFF) {
    // The letters Windows-1252 puts where Latin-1 has control codes, and ÿ; the five undefined bytes pass
    // through as their Latin-1 code points.
    const std::string octets = "\x8A\x8C\x8E\x9A\x9C\x9E\x9F\xFF\x80\x85\x91\x92\x96\x97\x99";
    const std::string utf8 = "ŠŒŽšœžŸÿ€…‘’–—™";
    EXPECT_EQ(depuisWindows1252(octets), utf8);
    EXPECT_EQ(versWindows1252(utf8), octets);
    // Each undefined byte must come back unchanged through both conversions; the failure message
    // prints its value.
    for (unsigned char indefini : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const std::string octet(1, static_cast<char>(indefini));
        EXPECT_EQ(versWindows1252(depuisWindows1252(octet)), octet) << int(indefini);
    }
    // A character with no Windows-1252 byte becomes a question mark.
    EXPECT_EQ(versWindows1252("Ǆ"), "?") << "outside Windows-1252";
}

// Cases show the splitter drops empty and blank statements, ignores semicolons in literals and
// comments, and keeps a comment that follows a semicolon with the statement after it, leading
// space included; an all-blank script gives no statement at all.
TEST(TexteSql, DecoupageDeScript) {
    const struct {
        std::string script;
        std::vector<std::string> attendu;
    } cas[] = {
        {"a;b", {"a", "b"}},
        {"a;\n  \n\r\n", {"a"}},
        {"a;;b;", {"a", "b"}},
        {"x='1;2'; -- c;d\ny /* ; */;", {"x='1;2'", " -- c;d\ny /* ; */"}},
        {"  ", {}},
    };
    for (const auto& c : cas) EXPECT_EQ(decouperScript(c.script), c.attendu) << c.script;
}

// Each test gets its own folder and company database, with table t holding row 1 filled in and row
// 2 NULL in every column but id. cx attaches straight to that file in auto-commit mode, while soc
// checks results through its own connection, as another user would.
class BaseTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder exists before soc creates its database
    // inside it.
    DossierEssai dossier{"connexion"};
    SocieteEssai soc{dossier / "soc1"};
    Connexion cx;

    // The rows are written through soc before cx attaches, so cx starts from committed data.
    void SetUp() override {
        soc.sql("create table t (id integer, nom varchar(40), montant numeric(18,2), r double precision);"
                "insert into t values (1, 'un', 1.5, 2.5);"
                "insert into t values (2, NULL, NULL, NULL)");
        cx.setDatabase(SocieteEssai::fichier(dossier / "soc1"));
        cx.connect();
    }
};

// A statement run outside an explicit transaction is committed at once: soc sees it while cx is
// still attached.
TEST_F(BaseTest, AutoCommitVisibleAvantDeconnexion) {
    Executeur(cx, "update t set nom='deux' where id=2").execute();
    EXPECT_EQ(soc.texte("select nom from t where id=2"), "deux");
}

// Four statements, the third naming a missing table: execution throws there, the two inserts
// before it stay committed and the fourth never runs.
TEST_F(BaseTest, ScriptArreteALaPremiereErreurEtGardeCeQuiAPrecede) {
    Executeur script(cx, "insert into t (id) values (10);\ninsert into t (id) values (11);\n"
                         "insert into absente values (12);\ninsert into t (id) values (13)");
    EXPECT_EQ(script.nombreInstructions(), 4u);
    EXPECT_THROW(script.execute(), ErreurBase);
    EXPECT_EQ(soc.compte("t", "id in (10, 11)"), 2);
    EXPECT_EQ(soc.compte("t", "id = 13"), 0);
}

// The last statement needs no semicolon, and the trailing blank lines add no extra statement.
TEST_F(BaseTest, DerniereInstructionSansPointVirgule) {
    Executeur(cx, "insert into t (id) values (20);\ninsert into t (id) values (21)\n\n").execute();
    EXPECT_EQ(soc.compte("t", "id in (20, 21)"), 2);
}

// A preparation that fails after the server prepared the text leaves the statement unprepared: its next use
// prepares it afresh, rather than binding through parameters it never described.
TEST_F(BaseTest, UnePreparationInacheveeNeLaissePasLInstructionPreparee) {
    // preparer is called on its own so the failure comes from preparation, before any value is
    // bound.
    Executeur ex(cx, "update t set nom = :nom where id = :id");
    ApiFirebird& entrees = apiDesEssais();
    // The real entry point is kept so it can be put back before the statement is used again.
    const auto vraie = entrees.decrireParametres;
    // The replacement fills the status vector with a network read error and returns it, so
    // describing the parameters fails after the server has already prepared the text.
    entrees.decrireParametres = [](ISC_STATUS* statut, isc_stmt_handle*, unsigned short, XSQLDA*) -> ISC_STATUS {
        statut[0] = isc_arg_gds;
        statut[1] = isc_net_read_err;
        statut[2] = isc_arg_end;
        return statut[1];
    };
    EXPECT_THROW(ex.preparer(), ErreurBase);
    // Restored before binding: the calls below must prepare the statement again, and the update
    // landing in the table shows they did.
    entrees.decrireParametres = vraie;
    ex.setTexte("nom", "deux");
    ex.setEntier("id", 2);
    ex.execute();
    EXPECT_EQ(soc.texte("select nom from t where id = 2"), "deux");
}

// Statements sent together by a program write what each written alone writes, bit for bit: scaled decimals rounded
// ties to even on the client, doubles exact, texts, NULLs, values converted to the column's type; in their order;
// the rows they touch counted when asked; and a block that fails lands nothing.
TEST_F(BaseTest, UnProgrammeEcritCommeChaqueInstructionSeule) {
    // Two identical tables: seule receives each update on its own, v the same updates through the
    // program, so their rows can be compared column by column at the end.
    for (const char* table : {"seule", "v"})
        soc.sql(std::string("create table ") + table + " (id integer, n numeric(15,4), d double precision, "
                "c numeric(9,2), t varchar(20), r double precision)");
    // 0.03125 is an exact binary half at the fourth decimal, so rounding ties to even should store
    // 0.0312 in n; the other values probe thirds, tiny and large magnitudes, zero and non-exact
    // decimals.
    const std::vector<double> valeurs = {0.03125, -0.03125, 0.1, 1.0 / 3, 12.00005, -7.123456789012345, 1e-9,
                                         1234567.0625, 0, 2.5e6, 0.00015, 4.99995};
    for (std::size_t i = 0; i < valeurs.size(); ++i) {
        soc.sql("insert into seule (id) values (" + std::to_string(i) + ")");
        soc.sql("insert into v (id) values (" + std::to_string(i) + ")");
    }
    // The where clause skips a row whose n and t already hold the new values, so a row count tells
    // whether the statement wrote; :x feeds three columns of different types, each converted to
    // its own.
    const std::string sql = " set n = :x, d = :x, c = :x, r = :e, t = :t where id = :id and (n is distinct from :x or "
                            "t is distinct from :t)";
    Executeur seule(cx, "update seule" + sql);
    // ensemble adds a second statement that bumps r; seule gets the same bump from a separate
    // update after each execution, so both tables end with r equal to e plus one.
    Executeur ensemble(cx, "update v" + sql + ";\nupdate v set r = r + 1 where id = :id");
    // The statement is registered and the program prepared once, before any value is queued.
    ProgrammeEcritures programme(cx);
    programme.inscrire(ensemble);
    programme.preparer();
    for (std::size_t i = 0; i < valeurs.size(); ++i) {
        for (Executeur* e : {&seule, &ensemble}) {
            e->setReel("x", valeurs[i]);
            // e starts at -3, so r also receives negative whole numbers in a double column.
            e->setEntier("e", static_cast<std::int32_t>(i) - 3);
            e->setEntier("id", static_cast<std::int32_t>(i));
            // Every third row sends NULL in t, the others a text with an accented letter, so the
            // Windows-1252 conversion is compared too.
            if (i % 3 == 0)
                e->setNul("t");
            else
                e->setTexte("t", "Été " + std::to_string(i));
        }
        seule.execute();
        soc.sql("update seule set r = r + 1 where id = " + std::to_string(i));
        // The second argument asks for row counts; the expected result is the number of counting
        // additions queued before this one: 0, then 1, then 2 for every later addition, which asks
        // for none.
        EXPECT_EQ(programme.ajouter(ensemble, i < 2), i < 2 ? i : 2u);
    }
    // One count per addition that asked: for id 0 the update touches one row and the bump one
    // more, giving 2.
    const std::vector<std::int64_t> comptes = programme.envoyer();
    EXPECT_EQ(comptes, (std::vector<std::int64_t>{2, 2}));
    EXPECT_TRUE(programme.vide());
    // d and r are also compared as their text casts, so a difference in their last digits shows.
    const std::string colonnes = "id, n, d, c, t, r, cast(d as varchar(40)), cast(r as varchar(40))";
    EXPECT_EQ(soc.rangees("v", "select " + colonnes + " from v"),
              soc.rangees("v", "select " + colonnes + " from seule"));

    // A block that fails (here a value past its column's range) lands none of its statements.
    ensemble.setReel("x", 5);
    ensemble.setEntier("id", 0);
    ensemble.setTexte("t", "avant");
    programme.ajouter(ensemble);
    // 2e12 does not fit numeric(9,2) for c, so the second addition fails on the server and the
    // first, sent in the same block, must not land either.
    ensemble.setReel("x", 2e12);
    ensemble.setEntier("id", 1);
    programme.ajouter(ensemble);
    EXPECT_THROW(programme.envoyer(), ErreurBase);
    // n for row 0 still equals seule's, so the 5 from the first addition of the failed block was
    // not kept.
    EXPECT_EQ(soc.reel("select n from v where id = 0"), soc.reel("select n from seule where id = 0"));
}

// :v feeds three columns with 7 each, so id + montant + r is 21; :texte is never given and reaches
// the row as NULL.
TEST_F(BaseTest, ParametreUtiliseTroisFoisEtParametreJamaisDonne) {
    Executeur ex(cx, "insert into t (id, nom, montant, r) values (:v, :texte, :v, :v)");
    ex.setEntier("v", 7);
    ex.execute();
    EXPECT_EQ(soc.reel("select id + montant + r from t where id=7"), 21);
    EXPECT_TRUE(soc.estNul("select nom from t where id=7"));
}

// Row 2's NULLs read back as empty text and zero. After closing, changing id and reopening, the
// empty result still answers NULL and empty text, counts zero rows, and an unknown field name
// throws.
TEST_F(BaseTest, LectureDesNulsEtDUneRequeteVide) {
    Requete q(cx, "select id, nom, montant, r from t where id=:id");
    q.setEntier("id", 2);
    q.open();
    EXPECT_FALSE(q.eof());
    EXPECT_TRUE(q.estNul("nom"));
    EXPECT_EQ(q.texte("nom"), "");
    EXPECT_EQ(q.reel("montant"), 0);
    EXPECT_EQ(q.entier("r"), 0);
    q.close();
    q.setEntier("id", 99);
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.estNul("id"));
    EXPECT_EQ(q.texte("nom"), "");
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_THROW(q.indiceChamp("absent"), ErreurBase);
}

TEST_F(BaseTest, ReelVersNumeriqueArrondiAuPairLePlusProche) {
    // 0.125 and 0.375 are exact halves at two decimals; 0.135 lies just above its half.
    const struct {
        double valeur;
        double attendu;
    } cas[] = {{0.125, 0.12}, {0.375, 0.38}, {-0.125, -0.12}, {0.135, 0.14}, {2.5, 2.5}, {1.005, 1.0}};
    Executeur ex(cx, "update t set montant=:p where id=1");
    for (const auto& c : cas) {
        ex.setReel("p", c.valeur);
        ex.execute();
        EXPECT_EQ(soc.reel("select montant from t where id=1"), c.attendu) << c.valeur;
    }
}

// Texts are sent as Windows-1252 and read back as UTF-8: the accents, dash, guillemets and euro
// sign come to 27 stored characters.
TEST_F(BaseTest, TexteWindows1252AllerRetour) {
    Executeur ex(cx, "update t set nom=:n where id=1");
    ex.setTexte("n", "Société Générale – «Café» €");
    ex.execute();
    EXPECT_EQ(soc.texte("select nom from t where id=1"), "Société Générale – «Café» €");
    EXPECT_EQ(soc.reel("select char_length(nom) from t where id=1"), 27);
    // A literal inside the statement text is converted as well: Mérignac is 8 characters stored in
    // 8 bytes.
    Executeur(cx, "update t set nom='Mérignac' where id=2").execute();
    EXPECT_EQ(soc.texte("select nom from t where id=2"), "Mérignac");
    EXPECT_EQ(soc.reel("select octet_length(nom) from t where id=2"), 8) << "one byte per character";
    // The letters Windows-1252 places at 0x8A to 0x9F and ÿ; the seventh, Ÿ, must be stored as
    // byte 0x9F.
    ex.setTexte("n", "ŠŒŽšœžŸÿ");
    ex.execute();
    EXPECT_EQ(soc.texte("select nom from t where id=1"), "ŠŒŽšœžŸÿ");
    EXPECT_EQ(soc.reel("select octet_length(nom) from t where id=1"), 8);
    EXPECT_EQ(soc.reel("select ascii_val(substring(nom from 7 for 1)) from t where id=1"), 0x9F);
}

// The client-side sort key is set before the text changes and survives it, so rows with a name
// come back ordered by NOM (a, b, un) whatever order the server uses.
TEST_F(BaseTest, TriCoteClientGardeApresChangementDeTexteEtLocate) {
    soc.sql("insert into t (id, nom) values (3, 'b'); insert into t (id, nom) values (4, 'a')");
    Requete q(cx, "select id, nom from t where nom is not null order by id desc");
    q.setTri("NOM");
    q.setSql("select id, nom from t where nom is not null order by id");
    EXPECT_EQ(q.tri(), "NOM");
    q.open();
    std::vector<std::string> noms;
    for (; !q.eof(); q.next()) noms.push_back(q.texte("nom"));
    EXPECT_EQ(noms, (std::vector<std::string>{"a", "b", "un"}));
    // locate moves to the matching row; a locate that finds nothing leaves the current row where
    // it was, id 3.
    EXPECT_TRUE(q.locate("NOM", "b"));
    EXPECT_EQ(q.entier("id"), 3);
    EXPECT_FALSE(q.locate("NOM", "zz"));
    EXPECT_EQ(q.entier("id"), 3);
    q.first();
    EXPECT_EQ(q.texte("nom"), "a");
}

// disconnect closes open queries; a second disconnect does nothing, and opening a query while
// detached throws. Once reconnected, the same query opens again and reads both rows.
TEST_F(BaseTest, DeconnexionFermeLesRequetesEtReconnexionRepreparer) {
    Requete q(cx, "select id from t order by id");
    q.open();
    cx.disconnect();
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(cx.connected());
    cx.disconnect();  // nothing when not connected
    EXPECT_THROW(q.open(), ErreurBase);
    cx.connect();
    cx.connect();
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
}

// Another connection holds row 1 through an uncommitted update. cx's update must fail at once,
// well within five seconds, and the error carries the conflicting transaction's number, matching
// the one written in its message.
TEST_F(BaseTest, ConflitDeVerrouImmediat) {
    std::optional<VerrouAutreUtilisateur> autre;
    autre.emplace(SocieteEssai::fichier(dossier / "soc1"), "update t set nom='pris' where id=1");

    const auto debut = std::chrono::steady_clock::now();
    try {
        Executeur(cx, "update t set nom='moi' where id=1").execute();
        FAIL() << "pas de conflit";
    } catch (const ErreurBase& e) {
        EXPECT_EQ(e.gdscode(), 335544336);
        EXPECT_EQ(e.sqlcode(), -913);
        EXPECT_NE(std::string(e.what()).find("update conflicts with concurrent update"), std::string::npos);
        ASSERT_TRUE(e.transactionConcurrente().has_value());
        EXPECT_NE(std::string(e.what()).find("concurrent transaction number is " +
                                             std::to_string(*e.transactionConcurrente())),
                  std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
    // Ending the other user's hold before cx tries again; the optional makes that possible
    // mid-test.
    autre.reset();
    Executeur(cx, "update t set nom='moi' where id=1").execute();  // the transaction stays usable
    EXPECT_EQ(soc.texte("select nom from t where id=1"), "moi");
}

// lue is scrollable and avancee forward-only; both are opened inside the explicit transaction to
// show what each keeps once it ends.
TEST_F(BaseTest, TransactionExpliciteValideeAnnuleeEtAbandonnee) {
    Requete lue(cx, "select id from t order by id");
    Requete avancee(cx, "select id from t order by id");
    avancee.setUnidirectionnel(true);
    {
        // While this object lives, cx runs its statements in one transaction instead of
        // auto-commit.
        TransactionExplicite transaction(cx);
        EXPECT_TRUE(cx.transactionExplicite());
        Executeur(cx, "update t set nom='validé' where id=1").execute();
        EXPECT_EQ(soc.texte("select nom from t where id=1"), "un") << "not seen before it is committed";
        transaction.valider();
        EXPECT_EQ(soc.texte("select nom from t where id=1"), "validé");
        Executeur(cx, "update t set nom='annulé' where id=1").execute();
        // annuler undoes only what followed the last commit, and the transaction goes on for the
        // insert after it.
        transaction.annuler();
        Executeur(cx, "insert into t (id) values (3)").execute();
        lue.open();  // read in the transaction, the row it inserted included
        avancee.open();
    }
    EXPECT_FALSE(cx.transactionExplicite());
    EXPECT_EQ(soc.texte("select nom from t where id=1"), "validé");
    EXPECT_EQ(soc.compte("t", "id=3"), 0) << "not committed: rolled back when it ended";
    EXPECT_EQ(lue.recordCount(), 3) << "rows read in it stay readable";
    EXPECT_FALSE(avancee.active()) << "a forward-only query keeps nothing: closed";
    Executeur(cx, "update t set nom='auto' where id=2").execute();
    EXPECT_EQ(soc.texte("select nom from t where id=2"), "auto") << "auto-commit again";
    {
        // Disconnecting while an explicit transaction is open discards its work before the object
        // ends.
        TransactionExplicite transaction(cx);
        Executeur(cx, "update t set nom='perdu' where id=2").execute();
        cx.disconnect();
    }
    cx.connect();
    EXPECT_EQ(soc.texte("select nom from t where id=2"), "auto") << "a disconnection rolls it back";
}

// Each handle has one owner at a time: moved, not copied, given back when its owner goes without throwing.
static_assert(!std::is_copy_constructible_v<Transaction> && std::is_nothrow_move_constructible_v<Transaction> &&
              std::is_nothrow_move_assignable_v<Transaction> && std::is_nothrow_destructible_v<Transaction>);
// The same ownership rules for the attachment, statement and cursor handles.
static_assert(!std::is_copy_assignable_v<Attachement> && std::is_nothrow_move_assignable_v<Attachement>);
static_assert(!std::is_copy_constructible_v<PoigneeInstruction> && std::is_nothrow_move_constructible_v<Curseur>);

// Transaction is used bare here: built on the attachment handle with default options, it runs
// statements itself. The moved-from annulee is inactive, deplacee rolls back as it leaves the
// block uncommitted, and validee, assigned from a temporary, lives on to commit later.
TEST_F(BaseTest, UneTransactionDeplaceeEstAnnuleeParSonDernierProprietaireSaufSiValidee) {
    Transaction validee;
    {
        Transaction annulee(cx.poigneeAttachement(), {});
        annulee.executer(cx.poigneeAttachement(), "update t set nom='perdu' where id=1");
        validee = Transaction(cx.poigneeAttachement(), {});
        validee.executer(cx.poigneeAttachement(), "update t set nom='garde' where id=2");
        Transaction deplacee = std::move(annulee);
        EXPECT_FALSE(annulee.active());
        EXPECT_TRUE(deplacee.active());
    }
    EXPECT_EQ(soc.texte("select nom from t where id=1"), "un");
    EXPECT_TRUE(soc.estNul("select nom from t where id=2")) << "not committed yet";
    validee.valider();
    EXPECT_FALSE(validee.active());
    EXPECT_EQ(soc.texte("select nom from t where id=2"), "garde");
}

// A row rewritten after each commit keeps one old version at most: neither the auto-commit transaction nor the
// explicit one's commits may hold the database's oldest snapshot where it stood, or every commit's versions pile
// up on the rows for the next run to collect, at a synchronous page write each.
TEST_F(BaseTest, UneValidationLaisseCollecterLesVersionsQuElleRemplace) {
    soc.connexion().disconnect();  // the fixture's own auto-commit transaction would hold it back as well
    Requete liste(cx, "select id from t order by id");
    liste.open();  // in the auto-commit transaction, its rows not all fetched
    // Opens the given query and returns the first column of its first row as an integer.
    const auto nombre = [&](const char* sql) {
        Requete lue(cx, sql);
        lue.open();
        return lue.entier(0);
    };
    TransactionExplicite transaction(cx);
    const int premiere = nombre("select current_transaction from rdb$database");
    // Each valider commits and goes on in a new transaction, as the later comparison of
    // transaction numbers expects.
    for (const char* nom : {"a", "b", "c"}) {
        Executeur(cx, std::string("update t set nom='") + nom + "' where id=1").execute();
        transaction.valider();
    }
    const int courante = nombre("select current_transaction from rdb$database");
    EXPECT_GT(courante, premiere) << "each commit goes on in a new transaction";
    // What the transaction holds back from collection: the oldest transaction active when it started.
    EXPECT_EQ(nombre("select mon$oldest_active from mon$transactions where mon$transaction_id = "
                     "current_transaction"),
              courante);
    // The final commit, after which soc must read the last name written.
    transaction.valider();
    EXPECT_EQ(soc.texte("select nom from t where id=1"), "c");
    EXPECT_EQ(liste.recordCount(), 2) << "a query the auto-commit transaction was reading keeps its rows";
}

// A second savepoint replaces the first, so going back undoes only the insert; a second
// revenirAuPoint finds nothing left to undo. Row 1 keeps gardé and row 2 keeps défait.
TEST_F(BaseTest, PointDeRepriseDefaitSeulementCeQuiLeSuit) {
    {
        TransactionExplicite transaction(cx);
        Executeur(cx, "update t set nom='gardé' where id=1").execute();
        transaction.pointDeReprise();
        Executeur(cx, "update t set nom='défait' where id=2").execute();
        transaction.pointDeReprise();  // replaces the first
        Executeur(cx, "insert into t (id) values (3)").execute();
        transaction.revenirAuPoint();
        transaction.revenirAuPoint();  // nothing more to undo
        transaction.valider();
    }
    EXPECT_EQ(soc.texte("select nom from t where id=1"), "gardé");
    EXPECT_EQ(soc.texte("select nom from t where id=2"), "défait");
    EXPECT_EQ(soc.compte("t", "id=3"), 0);
}

// The second argument bounds this transaction's wait for a lock, a second per the failure message;
// the conflict must then surface as a lock error carrying the other transaction's number.
TEST_F(BaseTest, AttenteDUnVerrouBornee) {
    VerrouAutreUtilisateur autre(SocieteEssai::fichier(dossier / "soc1"), "update t set nom='pris' where id=1");
    TransactionExplicite transaction(cx, 1);
    const auto debut = std::chrono::steady_clock::now();
    try {
        Executeur(cx, "update t set nom='moi' where id=1").execute();
        FAIL() << "pas de conflit";
    } catch (const ErreurBase& e) {
        EXPECT_EQ(natureErreur(e), NatureErreur::Verrou) << e.what();
        EXPECT_TRUE(e.transactionConcurrente().has_value()) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(30)) << "waited a second at most";
}

TEST(Cache, DeQuoiTenirLaBaseDansLaLimiteDonnee) {
    DossierEssai dossier("cache");
    SocieteEssai soc(dossier / "soc");
    // About 600 pages of 8 KB: more than the engine's own cache holds.
    soc.sql("create table gros (texte char(3000));"
            "insert into gros select first 1200 'x' from rdb$types a cross join rdb$types b");
    // Opens a new connection with a cache limit in bytes, 0 meaning none given, and returns what
    // the engine then reports.
    const auto etatAvec = [&](std::size_t octets) {
        Connexion cx;
        cx.setCacheMaximal(octets);
        soc.connecter(cx);
        return cx.etat();
    };
    const Connexion::Etat defaut = etatAvec(0);
    // Precondition: the database plus a quarter must exceed the engine's default, or the checks
    // below prove nothing.
    ASSERT_GT(defaut.pages + defaut.pages / 4, defaut.pagesCache);
    // 64 MB allows 8192 pages of 8 KB, so the database-and-a-quarter size (about 750 pages for
    // 600) wins over the limit.
    EXPECT_EQ(etatAvec(64u << 20).pagesCache, defaut.pages + defaut.pages / 4) << "the whole database and a quarter";
    EXPECT_EQ(etatAvec(static_cast<std::size_t>(defaut.pagesCache + 10) * 8192).pagesCache, defaut.pagesCache + 10)
        << "within the memory given";
    EXPECT_EQ(etatAvec(1u << 20).pagesCache, defaut.pagesCache) << "never less than the engine's own";
}

// Over TCP through the test server, the attach string is the server's address, a colon, then the
// file path.
TEST(ServeurTcp, AttachementParAdresseEtAlias) {
    DossierEssai dossier("tcp");
    SocieteEssai soc(dossier / "soc1");
    soc.magasin("M1", "Magasin un");
    Connexion cx;
    cx.setHostName("127.0.0.1");
    cx.setPort(portServeurEssai());
    cx.setDatabase(SocieteEssai::fichier(dossier / "soc1"));
    EXPECT_EQ(cx.chaineAttachement(), adresseServeurEssai() + ":" + SocieteEssai::fichier(dossier / "soc1"));
    cx.connect();
    Requete q(cx, "select magasin from magasins");
    q.open();
    EXPECT_EQ(q.texte("MAGASIN"), "Magasin un");
}

// A statement that runs for a long time on the server, stopped from another thread: interrupted, it fails with
// the server's cancellation; with its link cut, as a lost connection.
TEST(ServeurTcp, InstructionEnCoursInterrompueOuCoupeeDepuisUnAutreFil) {
    DossierEssai dossier("annulation");
    SocieteEssai soc(dossier / "soc1");
    // Both connections attach over TCP to the same file: cx runs the long statement, temoin only
    // watches the server's monitoring tables.
    const auto connecter = [&](Connexion& cx) {
        cx.setHostName("127.0.0.1");
        cx.setPort(portServeurEssai());
        cx.setDatabase(SocieteEssai::fichier(dossier / "soc1"));
        cx.connect();
    };
    Connexion cx, temoin;
    connecter(cx);
    connecter(temoin);
    for (const bool couper : {false, true}) {
        SCOPED_TRACE(couper ? "coupée" : "interrompue");
        // The four-way cross join of rdb$types runs long enough to be stopped while it is running.
        Requete longue(cx, "select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d");
        std::thread arret([&] {
            // Once the server shows the statement running.
            Requete enCours(temoin, "select count(*) from mon$statements where mon$state = 1 and mon$sql_text "
                                    "containing 'rdb$types d'");
            // Firebird's monitoring tables keep one snapshot per transaction, so each round
            // reconnects and reopens to see the statement's current state.
            do {
                enCours.close();
                temoin.disconnect();
                temoin.connect();
                enCours.open();
            } while (enCours.entier(0) == 0);
            // Cutting the link must surface as a lost connection, interrupting as a cancelled
            // statement.
            couper ? cx.annulation().couper() : cx.annulation().interrompre();
        });
        try {
            longue.open();
            ADD_FAILURE() << "the statement ran to its end";
        } catch (const ErreurBase& e) {
            EXPECT_EQ(natureErreur(e), couper ? NatureErreur::LiaisonPerdue : NatureErreur::Annulee) << e.what();
        }
        // Joined after the catch, so the thread is done before the next case or before the
        // connections go away.
        arret.join();
    }
}

// Creates the company list under Firebird's data folder with three companies inserted out of
// order, then opens the data module locally and through the test server.
TEST(DataModule, ListeDesSocietesParAliasLocalEtParAdresse) {
    const std::string liste = racineFirebird() + "/data/societes.fdb";
    // Removed before and after, so no earlier run's file is reused and none is left behind.
    std::filesystem::remove(liste);
    {
        ListeSocietesEssai societes(liste);
        societes.societe("S2", "Deux", "/x");
        societes.societe("S10", "Dix", "/y");
        societes.societe("S1", "Un", "/z");
    }
    for (const std::string& adresse : {std::string(), adresseServeurEssai()}) {
        int erreurs = 0;
        Tdatam datam(adresse, [&](const std::exception&) { ++erreurs; });
        EXPECT_EQ(erreurs, 0);
        // The host goes into the database string, before the alias, while hostName stays empty.
        EXPECT_EQ(datam.societe.database(), adresse.empty() ? "mabase" : adresse + ":mabase");
        EXPECT_EQ(datam.societe.hostName(), "");
        std::vector<std::string> codes;
        for (datam.socsource.first(); !datam.socsource.eof(); datam.socsource.next())
            codes.push_back(datam.socsource.texte("SOCIETE"));
        // Codes come back in text order: S10 before S2.
        EXPECT_EQ(codes, (std::vector<std::string>{"S1", "S10", "S2"}));
        EXPECT_FALSE(datam.dbsource.connected());
    }
    std::filesystem::remove(liste);
}

// With the list file absent, the data module reports exactly one error through its callback,
// leaves socsource closed and at its end, and finishes building.
TEST(DataModule, ListeInjoignableSignaleeUneFoisEtCreationContinue) {
    const std::string liste = racineFirebird() + "/data/societes.fdb";
    std::filesystem::remove(liste);
    std::vector<std::string> messages;
    NatureErreur nature = NatureErreur::Autre;
    Tdatam datam("", [&](const std::exception& e) {
        messages.push_back(e.what());
        // The reference cast throws bad_cast unless the reported error is an ErreurBase.
        nature = natureErreur(dynamic_cast<const ErreurBase&>(e));
    });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(datam.socsource.active());
    EXPECT_TRUE(datam.socsource.eof());
    // The embedded engine's own answer about the missing file, never a server's on localhost taking over.
    EXPECT_EQ(nature, NatureErreur::FichierIntrouvable) << messages[0];
    EXPECT_TRUE(messages[0].starts_with("Impossible d'ouvrir la base de données « mabase » : le fichier « ")) << messages[0];
    EXPECT_NE(messages[0].find("societes.fdb (alias mabase) » est introuvable ou illisible sur ce poste"), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find("\nDétail : I/O error during \"open\" operation"), std::string::npos) << messages[0];
}

// natureErreur reads every code in the vector, not only the first: 335544344 alone means a missing
// file, but followed by 335545107 it means the database is busy. An empty vector gives Autre.
TEST(Explication, NatureLueDansToutLeVecteurDEtat) {
    const struct {
        std::vector<long> codes;
        NatureErreur nature;
    } cas[] = {
        {{335544336}, NatureErreur::Verrou},                          // deadlock
        {{335544569, 335544436, 335544578}, NatureErreur::StructureIncomplete},  // dsql error, sqlerr, column
        {{335544569, 335544436, 335544580}, NatureErreur::StructureIncomplete},  // table unknown
        {{335544344, 335545107}, NatureErreur::BaseOccupee},           // io error, then already opened
        {{335544344}, NatureErreur::FichierIntrouvable},
        {{335544721}, NatureErreur::ServeurInjoignable},
        {{335544421}, NatureErreur::ServeurInjoignable},  // connection rejected: nothing listens at the address
        {{335544726}, NatureErreur::LiaisonPerdue},
        {{335544472}, NatureErreur::AccesRefuse},
        {{335544665}, NatureErreur::Autre},  // unique key violated
        {{335544323}, NatureErreur::BaseEndommagee},    // not a valid database
        {{335544333}, NatureErreur::BaseEndommagee},    // internal consistency check
        {{335544352}, NatureErreur::Interdit},          // no permission for read-write access
        {{335544765}, NatureErreur::LectureSeule},      // attempted update on read-only database
        {{335544794}, NatureErreur::Annulee},           // operation was cancelled
        {{335544569, 335544321, 335544914}, NatureErreur::ValeurTropLongue},  // string right truncation
        {{}, NatureErreur::Autre},
    };
    for (const auto& c : cas) EXPECT_EQ(natureErreur(ErreurBase("x", c.codes)), c.nature) << c.codes.size();
    // erreurOuverture turns an opening error into a message naming the alias; with the busy codes
    // it says another program on this machine has the database open.
    const ErreurBase occupee = erreurOuverture(ErreurBase("lock", {335544344, 335545107}), "mabase", true);
    EXPECT_TRUE(std::string(occupee.what()).starts_with("Impossible d'ouvrir la base de données « mabase » : un autre "
                                                        "programme de ce poste l'a déjà ouverte"))
        << occupee.what();
}

TEST(Adressage, BaseLocaleOuSurUnServeur) {
    const struct {
        const char* chaine;
        bool locale;
    } cas[] = {{"mabase", true}, {"/data/soc1\\CONTACT.DTK", true}, {"/data/a:b.fdb", true},
               {"D:\\data\\soc1\\CONTACT.DTK", true}, {"127.0.0.1:mabase", false},
               {"serveur/3051:mabase", false}, {"192.168.1.1:D:\\x", false}, {"inet://hote/base", false},
               {"\\\\serveur\\base", false}};
    for (const auto& c : cas) EXPECT_EQ(estLocale(c.chaine), c.locale) << c.chaine;
}

}  // namespace
