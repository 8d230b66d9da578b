/*
 * Builds and inspects Firebird databases for tests: a company-list database and company databases
 * filled one row per call, plus scratch folders, a frozen test server, a silent listener and
 * another user's open transaction. Every row helper turns its arguments into SQL literals with
 * litteral and joindre and runs one statement through AccesEssai::sql. The dumps read every user
 * table, write each row as pipe-separated text and sort the rows, so two databases compare as
 * plain strings whatever their physical order. The server helpers read PMUP_FB_PORT and
 * PMUP_FBROOT, which the test runner must set before they are used.
 */
#include "Essai.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Executeur.h"
#include "Requete.h"
#include "Schema.h"

namespace {

// Puts a comma before every value except the first: {"'a'", "NULL"} gives "'a',NULL", and an empty
// list gives "". A first value that is itself empty would leave the next one without a comma; the
// literals passed here are never empty.
std::string joindre(std::initializer_list<std::string> valeurs) {
    std::string texte;
    for (const std::string& v : valeurs) texte += (texte.empty() ? "" : ",") + v;
    return texte;
}

// Always quoted, never NULL, because the text is wrapped in an engaged optional.
std::string t(std::string_view v) { return litteral(Texte(std::string(v))); }
std::string n(int v) { return std::to_string(v); }

}  // namespace

// An empty optional gives the bare keyword NULL; otherwise each single quote is doubled, so l'eau
// becomes 'l''eau'.
std::string litteral(const Texte& texte) {
    if (!texte) return "NULL";
    std::string sortie = "'";
    for (char c : *texte) sortie += c == '\'' ? std::string("''") : std::string(1, c);
    return sortie + "'";
}

std::string litteral(const Nombre& nombre) {
    if (!nombre) return "NULL";
    char tampon[40];
    // Seventeen significant digits are enough for a double to read back to the same bits: 0.1
    // prints as 0.10000000000000001.
    std::snprintf(tampon, sizeof tampon, "%.17g", *nombre);
    return tampon;
}

// Throws when the variable is unset or empty; std::stoi throws on text that does not start with a
// number.
int portServeurEssai() {
    const char* port = std::getenv("PMUP_FB_PORT");
    if (!port || !*port)
        throw std::runtime_error("PMUP_FB_PORT est absent : ce test demande le serveur privé (SERVEUR dans test_pmup).");
    return std::stoi(port);
}

std::string adresseServeurEssai() { return "127.0.0.1/" + std::to_string(portServeurEssai()); }

// Reads the pid from server.pid under PMUP_FBROOT and stops that process; the constructor throws
// when the file is missing or does not start with an integer.
ServeurFige::ServeurFige() {
    std::ifstream fichier(std::string(std::getenv("PMUP_FBROOT")) + "/server.pid");
    if (!(fichier >> pid_)) throw std::runtime_error("le serveur privé n'a pas de server.pid (SERVEUR dans test_pmup)");
    ::kill(pid_, SIGSTOP);
}

// Resumes the server when the object leaves scope, including during unwinding after a failed
// assertion, so later tests find it running.
ServeurFige::~ServeurFige() { ::kill(pid_, SIGCONT); }

bool ServeurFige::requeteEnAttente() const {
    // The system's table of connections: "sl local rem st tx_queue:rx_queue ...", addresses and counts in hex.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lignes(table);
        std::string ligne;
        // The first line of each table is the column header and is skipped.
        std::getline(lignes, ligne);
        while (std::getline(lignes, ligne)) {
            std::istringstream champs(ligne);
            std::string numero, locale, distante, etat, files;
            champs >> numero >> locale >> distante >> etat >> files;
            // The local address ends in the port in hexadecimal: "0100007F:0BB8" gives 0x0BB8 =
            // 3000. Only the server's own sockets have the server port as local port; client
            // sockets have it as remote port.
            const int port = std::stoi(locale.substr(locale.rfind(':') + 1), nullptr, 16);
            // The queue field is "tx:rx"; the part after the colon is the count of received bytes
            // not yet read, so "00000000:00000005" gives 5.
            const long enAttente = std::stol(files.substr(files.find(':') + 1), nullptr, 16);
            // State "01" is an established connection, which leaves out the listening socket. The
            // port is read from the environment again on every row.
            if (port == portServeurEssai() && etat == "01" && enAttente > 0) return true;
        }
    }
    return false;
}

ServeurMuet::ServeurMuet() : ecoute_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    // sin_port stays 0 from the zero initialisation, so bind picks a free port; getsockname then
    // reads back the port that was chosen.
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof adresse;
    // Listening is enough: the system takes the connections into the backlog, and nobody reads them.
    if (ecoute_ < 0 || ::bind(ecoute_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
        ::listen(ecoute_, 8) != 0 || ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&adresse), &taille) != 0)
        throw std::runtime_error("le serveur muet n'écoute pas");
    // The port comes back in network byte order.
    port_ = ntohs(adresse.sin_port);
}

ServeurMuet::~ServeurMuet() { ::close(ecoute_); }

std::string ServeurMuet::adresse() const { return "127.0.0.1/" + std::to_string(port_); }

// A zero timeout makes poll return at once. On a listening socket POLLIN means a connection waits
// in the backlog, and since nothing ever accepts it, the answer stays true while that connection
// is queued.
bool ServeurMuet::connexionEnAttente() const {
    pollfd attente{ecoute_, POLLIN, 0};
    return ::poll(&attente, 1, 0) == 1;
}

// The folder is named NOM-PID-N under PMUP_TMP, or the system temporary folder: the pid keeps
// parallel test processes apart, and the shared counter keeps two folders with the same name in
// one process apart, e.g. "base-4242-0" and then "base-4242-1".
DossierEssai::DossierEssai(std::string_view nom) {
    static std::atomic<int> compteur{0};
    const char* racine = std::getenv("PMUP_TMP");
    chemin_ = std::filesystem::path(racine ? racine : std::filesystem::temp_directory_path().string()) /
              (std::string(nom) + "-" + std::to_string(getpid()) + "-" + std::to_string(compteur++));
    // Clears anything left under that name by an earlier process that had the same pid.
    std::filesystem::remove_all(chemin_);
    std::filesystem::create_directories(chemin_);
}

DossierEssai::~DossierEssai() {
    // The error_code overload keeps a removal failure from throwing out of the destructor.
    std::error_code ignore;
    std::filesystem::remove_all(chemin_, ignore);
}

// Only records the attachment string; each method below calls connect itself before using the
// connection.
AccesEssai::AccesEssai(std::string chaine) { cx_.setDatabase(std::move(chaine)); }

void AccesEssai::sql(std::string_view script) {
    cx_.connect();
    Executeur(cx_, script).execute();
}

// Returns the first column of the first row the select opens on.
double AccesEssai::reel(std::string_view select) {
    cx_.connect();
    Requete q(cx_, std::string(select));
    q.open();
    return q.reel(0);
}

std::string AccesEssai::texte(std::string_view select) {
    cx_.connect();
    Requete q(cx_, std::string(select));
    q.open();
    return q.texte(0);
}

bool AccesEssai::estNul(std::string_view select) {
    cx_.connect();
    Requete q(cx_, std::string(select));
    q.open();
    return q.estNul(0);
}

int AccesEssai::compte(std::string_view table, std::string_view condition) {
    // compte("stock", "q_stock<0") runs "select count(*) from stock where q_stock<0"; the default
    // "1=1" counts every row.
    return static_cast<int>(reel("select count(*) from " + std::string(table) + " where " + std::string(condition)));
}

namespace {

std::vector<std::string> tablesDeLaBase(Connexion& cx) {
    std::vector<std::string> tables;
    // System tables and views are left out; the name is trimmed because rdb$relation_name is
    // padded with spaces, and the order by name fixes the order of the dump.
    Requete liste(cx, "select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0 and "
                      "rdb$view_blr is null order by 1");
    for (liste.open(); !liste.eof(); liste.next()) tables.push_back(liste.texte(0));
    return tables;
}

}  // namespace

std::string AccesEssai::vidage(bool versions) {
    cx_.connect();
    std::string texte;
    for (const std::string& table : tablesDeLaBase(cx_))
        texte += rangees(table, "select " + std::string(versions ? "rdb$record_version, " : "") + "t.* from " + table +
                                    " t");
    return texte;
}

std::string AccesEssai::vidageExact() {
    cx_.connect();
    std::string texte;
    // Each table is read with its full rows; rangees adds the exact form of every non-NULL field.
    for (const std::string& table : tablesDeLaBase(cx_)) texte += rangees(table, "select * from " + table, true);
    return texte;
}

std::string AccesEssai::rangees(std::string_view table, const std::string& select, bool exact) {
    cx_.connect();
    Requete lignes(cx_, select);
    lignes.open();
    std::vector<std::string> rangees;
    for (; !lignes.eof(); lignes.next()) {
        std::string rangee;
        for (int i = 0; i < lignes.nombreChamps(); ++i) {
            rangee += (lignes.estNul(i) ? std::string("NULL") : lignes.texte(i)) + "|";
            if (exact && !lignes.estNul(i)) {
                char bits[40];
                // %a writes the double in hexadecimal, e.g. 0.1 as 0x1.999999999999ap-4, so two
                // values with the same text that differ in the last bit still differ.
                std::snprintf(bits, sizeof bits, "%a|", lignes.reel(i));
                rangee += bits;
            }
        }
        rangees.push_back(rangee);
    }
    std::sort(rangees.begin(), rangees.end());
    std::string texte = "== " + std::string(table) + "\n";
    for (const std::string& rangee : rangees) texte += rangee + "\n";
    return texte;
}

ListeSocietesEssai::ListeSocietesEssai(const std::string& chaine) : AccesEssai(chaine) {
    // The database is created first, and the schema is run on it afterwards.
    creerBase(chaine);
    sql(kSchemaSocietes);
}

void ListeSocietesEssai::societe(std::string_view code, Texte raison, Texte chemin) {
    // Values go in the table's column order, with no column list; the company name and path may be
    // NULL.
    sql("insert into societes values (" + joindre({t(code), litteral(raison), litteral(chemin)}) + ")");
}

// fichier gives the same path both times: the connection string and the created file agree.
SocieteEssai::SocieteEssai(const std::string& chemin) : AccesEssai(fichier(chemin)) {
    creerBase(fichier(chemin));
    sql(kSchemaSociete);
}

// Gives another Connexion the same attachment string and attaches it, so a test can run the
// program's code on its own connection beside cx_.
void SocieteEssai::connecter(Connexion& autre) const {
    autre.setDatabase(cx_.database());
    autre.connect();
}

void SocieteEssai::petitCommerce() {
    magasin("M1", "Centre");
    magasin("M2", "Nord");
    famille("A", "Alimentation");
    famille("B", "Boissons");
    famille("C", "Conserves");
    produit("P1", "Farine", "OUI", "A", 1);
    produit("P2", "Jus", "OUI", "B", 1);
    produit("P3", "Thon", "OUI", "C", 1);
    produit("N1", "Sac", "NON", "A", 1);
    // Arguments are cost and opening quantity; the held quantity defaults to 0.
    stock("P1", "M1", 2, 10);
    stock("P2", "M1", 5, 1);
    stock("P3", "M2", 7, 1);
}

void SocieteEssai::anomaliesDeChaqueSorte() {
    magasin("M1", "Centre");
    magasin("M2", "Nord");
    // Purchase price updates enabled, password NULL.
    entete("OUI", std::nullopt);
    // Code, GERE, stock row in M1 (cost, opening and held quantities, cost of the last run); none for SANS.
    const struct {
        const char* code;
        Texte gere;
        double pmup, debut, qteStock;
        Nombre puht;
    } produits[] = {
        {"PRIX", "OUI", 2, 10, 21, 2},    {"QTE", "OUI", 2, 10, 10, 2},   {"NEG", "OUI", 2, 10, -1, 2},
        {"OUV", "OUI", 2, -3, -3, 2},     {"SOI", "OUI", 2, 10, 8, 2},    {"NG", "NON", 1, 5, 3, 1},
        {"NUL", std::nullopt, 1, 5, 3, 1}, {"FUT", "OUI", 2, 10, 15, 2},  {"SAUT", "OUI", 2, 10, 30, std::nullopt},
        {"AVANT", "OUI", 2, 0, 0, 40},    {"NV", "OUI", 2, 10, 8, 2},     {"QS", "OUI", 2, 10, 7, 2},
        {"BON", "OUI", 2, 10, 12, 2},
    };
    // stock has no parameter for puht, so an update writes it once the row exists; SAUT's empty
    // value writes NULL.
    for (const auto& p : produits) {
        produit(p.code, p.code, p.gere);
        stock(p.code, "M1", p.pmup, p.debut, p.qteStock);
        sql("update stock set puht=" + litteral(p.puht) + " where c_produit=" + t(p.code));
    }
    // SANS gets no stock row; F takes the default GERE "OUI" and K is unmanaged.
    produit("SANS", "SANS");
    produit("F", "Fini");
    produit("K", "Kit", "NON");
    // A price NULL and one 0 on entries, a return's cost NULL.
    bonEntree(1, "2026-01-05", "M1");
    ligneEntree(1, 1, "PRIX", 5, 1, std::nullopt);
    bonEntree(21, "2026-01-06", "M1");
    ligneEntree(21, 1, "PRIX", 5, 1, 0);
    bonRetour(2, "2026-01-07", "M1");
    ligneRetour(2, 1, "PRIX", 1, 1, std::nullopt);
    // A coefficient NULL, a quantity 0.
    bonEntree(3, "2026-01-05", "M1");
    ligneEntree(3, 1, "QTE", 4, std::nullopt, 3);
    bonEntree(4, "2026-01-06", "M1");
    ligneEntree(4, 1, "QTE", 0, 1, 3);
    // Below zero twice.
    bonLivraison(5, "2026-01-05", "M1");
    // NEG: 10 opening − 12 + 5 − 4 = −1, the held quantity given in the table.
    ligneLivraison(5, 1, "NEG", 12, 1, 0);
    bonEntree(6, "2026-01-06", "M1");
    ligneEntree(6, 1, "NEG", 5, 1, 2);
    bonLivraison(7, "2026-01-07", "M1");
    ligneLivraison(7, 1, "NEG", 4, 1, 0);
    // From M1 to itself, then to M2.
    bonTransfert(8, "2026-01-05", "M1", "M1");
    ligneTransfert(8, "SOI", 3, 2);
    bonTransfert(9, "2026-01-06", "M1", "M2");
    ligneTransfert(9, "SOI", 2, 2);
    // Two unmanaged products consumed by a production.
    bonProduction(10, "2026-01-05", "M1", "M1");
    ligneProduction(10, 1, "F", 1, 1, 4);
    composantProduction(10, 1, 1, "NG", 2, 1);
    composantProduction(10, 1, 2, "NUL", 2, 1);
    // An entry the day after the run's day, one on the day, a delivery later still.
    bonEntree(11, "2026-07-01", "M1");
    ligneEntree(11, 1, "FUT", 5, 1, 2);
    bonEntree(12, "2026-06-30", "M1");
    ligneEntree(12, 1, "FUT", 5, 1, 2);
    bonLivraison(13, "2026-08-01", "M1");
    ligneLivraison(13, 1, "FUT", 5, 1, 0);
    // The cost from 2 to 11, then steady.
    bonEntree(14, "2026-01-05", "M1");
    // With 10 held at 2, the figures are (10×2 + 10×20)/20 = 11, then (20×11 + 10×11)/30 = 11, and
    // 10 + 10 + 10 matches the 30 held.
    ligneEntree(14, 1, "SAUT", 10, 1, 20);
    bonEntree(15, "2026-01-06", "M1");
    ligneEntree(15, 1, "SAUT", 10, 1, 11);
    // Documents not validated ("NON", NULL, lower case), a kit component among them; then a validated one.
    bonLivraison(16, "2026-01-05", "M1", "NON");
    ligneLivraison(16, 1, "NV", 3, 1, 0);
    bonEntree(17, "2026-01-06", "M1", std::nullopt);
    ligneEntree(17, 1, "NV", 4, 1, 2);
    bonLivraison(18, "2026-01-07", "M1", "oui");
    ligneLivraison(18, 1, "K", 1, 2, 0);
    composantLivraison(18, 1, 1, "NV", 2, 0);
    bonLivraison(19, "2026-01-08", "M1");
    ligneLivraison(19, 1, "K", 1, 2, 0);
    composantLivraison(19, 1, 1, "NV", 1, 0);
    // Movements of a product without a stock row, and of one without anomaly.
    bonEntree(20, "2026-01-05", "M1");
    ligneEntree(20, 1, "SANS", 5, 1, 2);
    // BON: 10 opening + 4 − 2 = 12, the quantity it holds.
    ligneEntree(20, 2, "BON", 4, 1, 2.5);
    bonLivraison(22, "2026-01-06", "M1");
    ligneLivraison(22, 1, "BON", 2, 1, 0);
}

void SocieteEssai::entete(Texte majPrixAchat, Texte motDePasse) {
    // Both values may be NULL; columns follow the table's order.
    sql("insert into entete values (" + joindre({litteral(majPrixAchat), litteral(motDePasse)}) + ")");
}

void SocieteEssai::magasin(std::string_view code, std::string_view nom, std::string_view localisation) {
    sql("insert into magasins values (" + joindre({t(code), t(nom), t(localisation)}) + ")");
}

void SocieteEssai::famille(std::string_view code, std::string_view nom) {
    sql("insert into famil values (" + joindre({t(code), t(nom)}) + ")");
}

void SocieteEssai::produit(std::string_view code, std::string_view description, Texte gere, Texte famille,
                           Nombre puht) {
    // Columns are named; d2_prod is always the empty text and tva always 19.
    sql("insert into produit (c_produit, d1_prod, d2_prod, gere, famille, puht, tva) values (" +
        joindre({t(code), t(description), "''", litteral(gere), litteral(famille), litteral(puht), "19"}) + ")");
}

void SocieteEssai::marges(std::string_view produit, Nombre dist, Nombre v1, Nombre v2, Nombre v3, Nombre v4,
                          Nombre v5) {
    // All six margins are set in one update, and an empty value writes NULL.
    sql("update produit set marg_dist=" + litteral(dist) + ", marg_vent1=" + litteral(v1) +
        ", marg_vent2=" + litteral(v2) + ", marg_vent3=" + litteral(v3) + ", marg_vent4=" + litteral(v4) +
        ", marg_vent5=" + litteral(v5) + " where c_produit=" + t(produit));
}

void SocieteEssai::stock(std::string_view produit, std::string_view magasin, Nombre pmup, Nombre qteDebut,
                         Nombre qteStock) {
    // The opening quantity goes to q_stockdebex.
    sql("insert into stock (c_produit, codemagasin, pmup, q_stockdebex, q_stock) values (" +
        joindre({t(produit), t(magasin), litteral(pmup), litteral(qteDebut), litteral(qteStock)}) + ")");
}

void SocieteEssai::bonEntree(int numbon, std::string_view date, std::string_view magasin, Texte valide) {
    // Positional values: number, date, validation flag, store, in the table's column order.
    // Delivery and exit headers name their columns instead.
    sql("insert into bon_entr values (" + joindre({n(numbon), t(date), litteral(valide), t(magasin)}) + ")");
}

void SocieteEssai::bonLivraison(int numbon, std::string_view date, std::string_view magasin, Texte valide) {
    sql("insert into bon_livr (numbon, date_bon, valide, codemagasin) values (" +
        joindre({n(numbon), t(date), litteral(valide), t(magasin)}) + ")");
}

void SocieteEssai::bonRetour(int numbon, std::string_view date, std::string_view magasin, Texte valide) {
    sql("insert into bon_ret values (" + joindre({n(numbon), t(date), litteral(valide), t(magasin)}) + ")");
}

void SocieteEssai::bonSortie(int numbon, std::string_view date, std::string_view magasin, Texte valide) {
    sql("insert into bon_sort (numbon, date_bon, valide, codemagasin) values (" +
        joindre({n(numbon), t(date), litteral(valide), t(magasin)}) + ")");
}

void SocieteEssai::bonProduction(int numbon, std::string_view date, std::string_view magEnsemble,
                                 std::string_view magComposant, Texte valide) {
    sql("insert into bon_assemb values (" +
        joindre({n(numbon), t(date), litteral(valide), t(magEnsemble), t(magComposant)}) + ")");
}

void SocieteEssai::bonTransfert(int numbon, std::string_view date, std::string_view source,
                                std::string_view destination, Texte valide) {
    sql("insert into bon_transf (numbon, date_bon, valide, magsource, magdest) values (" +
        joindre({n(numbon), t(date), litteral(valide), t(source), t(destination)}) + ")");
}

void SocieteEssai::ligneEntree(int numbon, int ordre, std::string_view produit, Nombre qte, Nombre coeff,
                               Nombre puht) {
    sql("insert into d_entr values (" +
        joindre({n(numbon), n(ordre), t(produit), litteral(qte), litteral(coeff), litteral(puht)}) + ")");
}

void SocieteEssai::ligneLivraison(int numbon, int ordre, std::string_view produit, Nombre qte, Nombre coeff,
                                  Nombre pmup, Nombre tva) {
    sql("insert into d_livr values (" + joindre({n(numbon), n(ordre), t(produit), litteral(qte), litteral(coeff),
                                                 litteral(pmup), litteral(tva)}) + ")");
}

void SocieteEssai::composantLivraison(int numpiece, int ordreens, int ordre, std::string_view produit, Nombre qte,
                                      Nombre pmup) {
    sql("insert into d_ensl values (" +
        joindre({n(numpiece), n(ordreens), n(ordre), t(produit), litteral(qte), litteral(pmup)}) + ")");
}

void SocieteEssai::ligneRetour(int numbon, int ordre, std::string_view produit, Nombre qte, Nombre coeff,
                               Nombre pump) {
    sql("insert into d_ret values (" +
        joindre({n(numbon), n(ordre), t(produit), litteral(qte), litteral(coeff), litteral(pump)}) + ")");
}

void SocieteEssai::composantRetour(int numpiece, int ordreens, int ordre, std::string_view produit, Nombre qte,
                                   Nombre pmup) {
    sql("insert into d_ensr values (" +
        joindre({n(numpiece), n(ordreens), n(ordre), t(produit), litteral(qte), litteral(pmup)}) + ")");
}

void SocieteEssai::ligneSortie(int numbon, std::string_view produit, Nombre qte, Nombre coeff, Nombre puht,
                               Nombre tva) {
    sql("insert into d_sort values (" +
        joindre({n(numbon), t(produit), litteral(qte), litteral(coeff), litteral(puht), litteral(tva)}) + ")");
}

void SocieteEssai::ligneProduction(int numbon, int ordre, std::string_view produit, Nombre qte, Nombre coeff,
                                   Nombre pmup) {
    sql("insert into d_assemb values (" +
        joindre({n(numbon), n(ordre), t(produit), litteral(qte), litteral(coeff), litteral(pmup)}) + ")");
}

void SocieteEssai::composantProduction(int numpiece, int ordreens, int ordre, std::string_view produit,
                                       Nombre qte, Nombre pmup) {
    sql("insert into d_ensa values (" +
        joindre({n(numpiece), n(ordreens), n(ordre), t(produit), litteral(qte), litteral(pmup)}) + ")");
}

void SocieteEssai::ligneTransfert(int numbon, std::string_view produit, Nombre qte, Nombre puht, Nombre tva) {
    // Values follow d_transf's column order with no line number, so a document holds one line per
    // product.
    sql("insert into d_transf values (" +
        joindre({n(numbon), t(produit), litteral(qte), litteral(puht), litteral(tva)}) + ")");
}

// Starts isql-fb as a separate process with a pipe to its input and sends the update and then a
// shell touch of a signal file. isql runs them in order, so the file appears only once the update
// has returned and its transaction holds the rows.
VerrouAutreUtilisateur::VerrouAutreUtilisateur(const std::string& chaine, std::string_view miseAJour) {
    static std::atomic<int> compteur{0};
    const std::filesystem::path signal = std::filesystem::temp_directory_path() /
                                         ("verrou-" + std::to_string(getpid()) + "-" + std::to_string(compteur++));
    // Removes a file left by an earlier process with the same pid, which would otherwise pass as
    // the signal at once.
    std::filesystem::remove(signal);
    // As SYSDBA, the tables' owner: an account other than root would otherwise be its system user name.
    isql_ = popen(("isql-fb -q -user SYSDBA '" + chaine + "' >/dev/null 2>&1").c_str(), "w");
    if (!isql_) throw std::runtime_error("isql-fb introuvable");
    std::fprintf(isql_, "%s;\nshell touch '%s';\n", std::string(miseAJour).c_str(), signal.c_str());
    std::fflush(isql_);
    // Waits at most 400 × 25 ms = 10 s for the signal.
    for (int i = 0; i < 400 && !std::filesystem::exists(signal); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const bool pris = std::filesystem::exists(signal);
    std::filesystem::remove(signal);
    if (!pris) throw std::runtime_error("l'autre utilisateur n'a pas pris son verrou");
}

VerrouAutreUtilisateur::~VerrouAutreUtilisateur() {
    // After valider the handle is null and there is nothing left to end.
    if (!isql_) return;
    // The rollback ends the transaction and releases the rows; pclose then waits for isql to exit.
    std::fprintf(isql_, "rollback;\nquit;\n");
    pclose(isql_);
}

void VerrouAutreUtilisateur::valider() {
    // The commit is sent instead of the destructor's rollback; pclose waits for isql to exit, so
    // the new row version exists when this returns, and the null handle makes the destructor do
    // nothing.
    std::fprintf(isql_, "commit;\nquit;\n");
    pclose(isql_);
    isql_ = nullptr;
}
