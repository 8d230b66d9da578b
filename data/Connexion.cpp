/*
 * Attaches a Connexion to a Firebird database through the client library's entry points. connect()
 * builds the attachment string and a parameter buffer (account, embedded-engine-only setting for
 * local paths, connect timeout), then attaches. When a page cache limit is set, it reads the
 * database's size and attaches again asking for a larger cache. Statements run in the explicit
 * transaction when one is registered, else in an auto-commit transaction that
 * transactionCourante() starts when first needed and terminerAuto() or disconnect() commits.
 * veille watches the attachment with the statement delay from connect() until disconnect() forgets
 * it, and attachment failures are rethrown as explained errors through erreurOuverture.
 */
#include "Connexion.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>

#include "ApiFirebird.h"
#include "ErreurBase.h"
#include "Explication.h"
#include "Veille.h"

namespace {

// Used only when the ISC_USER or ISC_PASSWORD variable is unset or empty, as compte decides;
// creerBase uses them too.
constexpr const char* kUtilisateur = "SYSDBA";
constexpr const char* kMotDePasse = "pinecrest";
// A server string with this port, or with port 0, is built without a port, so the client library
// uses its default.
constexpr int kPortParDefaut = 3050;
// Without it the client library, failing to open a local file, silently asks a server on localhost instead.
constexpr std::string_view kMoteurEmbarqueSeul = "Providers=Engine12";

// The fixed account, unless the site set the standard variables of the client library.
std::string compte(const char* variable, const char* parDefaut) {
    const char* valeur = std::getenv(variable);
    // An empty variable counts as unset, so the fixed value is returned.
    return valeur && *valeur ? valeur : parDefaut;
}

// One item of the parameter buffer: its code, one length byte, then the bytes, so the value must
// stay under 256 bytes.
void ajouterChaine(std::string& dpb, char code, std::string_view valeur) {
    dpb += code;
    dpb += static_cast<char>(valeur.size());
    dpb.append(valeur);
}

// A four-byte whole number, least significant byte first.
void ajouterEntier(std::string& dpb, char code, std::int32_t valeur) {
    dpb += code;
    dpb += static_cast<char>(4);
    // Example: 15 gives the bytes 15, 0, 0, 0; shifting an unsigned copy keeps negative values
    // well defined.
    for (int i = 0; i < 4; ++i) dpb += static_cast<char>(static_cast<std::uint32_t>(valeur) >> (8 * i) & 0xFF);
}

// The attach is timed so that erreurOuverture can tell a failure that lasted the whole connect
// delay from a quick refusal.
Attachement attacher(const std::string& chaine, const std::string& dpb, bool locale, int delaiConnexion) {
    ISC_STATUS_ARRAY statut;
    isc_db_handle base = 0;
    const auto debut = std::chrono::steady_clock::now();
    api().attach(statut, static_cast<short>(chaine.size()), chaine.c_str(), &base, static_cast<short>(dpb.size()),
                 dpb.data());
    try {
        verifier(statut);
    } catch (const ErreurBase& erreur) {
        // The client library says only that the server rejected the connection when its wait ran out.
        const bool sansReponse = std::chrono::steady_clock::now() - debut >= std::chrono::seconds(delaiConnexion);
        // Passing 0 says the failure came sooner than the delay: with a 15 s delay, a refusal
        // after 2 s is explained by its own cause.
        throw erreurOuverture(erreur, chaine, locale, sansReponse ? delaiConnexion : 0);
    }
    return Attachement(base);
}

// The integers the server gives of an attached database: each item its code, its length on two bytes, then
// its value, all least significant byte first.
Connexion::Etat etatDe(isc_db_handle base) {
    // The answer is parsed item by item by its code, not by its position, so every item is matched
    // to its own field.
    static const char demandes[] = {isc_info_page_size, isc_info_allocation, isc_info_num_buffers, isc_info_reads,
                                    isc_info_writes, isc_info_end};
    char reponse[128];
    ISC_STATUS_ARRAY statut;
    api().infoBase(statut, &base, static_cast<short>(sizeof demandes), demandes, static_cast<short>(sizeof reponse),
                   reponse);
    verifier(statut);
    // Reads longueur bytes from debut, least significant first: the bytes 0x00 0x20 give 8192.
    const auto entier = [&](std::size_t debut, std::size_t longueur) {
        unsigned long valeur = 0;
        for (std::size_t i = longueur; i-- > 0;)
            valeur = valeur << 8 | static_cast<unsigned char>(reponse[debut + i]);
        return static_cast<long>(valeur);
    };
    Connexion::Etat etat;
    // Stops at the end marker, or when fewer than three bytes remain for a code and its length.
    for (std::size_t i = 0; i + 3 <= sizeof reponse && reponse[i] != isc_info_end;) {
        const std::size_t longueur = static_cast<std::size_t>(entier(i + 1, 2));
        // A truncated answer, or an item running past the buffer, ends the parse and leaves the
        // fields not yet read at 0.
        if (reponse[i] == isc_info_truncated || i + 3 + longueur > sizeof reponse) break;
        const long valeur = entier(i + 3, longueur);
        // Codes other than the five asked for are skipped by their length.
        switch (reponse[i]) {
            case isc_info_page_size: etat.taillePage = valeur; break;
            case isc_info_allocation: etat.pages = valeur; break;
            case isc_info_num_buffers: etat.pagesCache = valeur; break;
            case isc_info_reads: etat.lectures = valeur; break;
            case isc_info_writes: etat.ecritures = valeur; break;
        }
        i += 3 + longueur;
    }
    return etat;
}

// comment is fb_cancel_raise or fb_cancel_abort; an Annulation taken before connect() holds 0 and
// does nothing. The status is left unread, which keeps the call noexcept.
void annuler(std::uint32_t attachement, int comment) noexcept {
    if (!attachement) return;
    ISC_STATUS_ARRAY statut;
    // A local copy, because the client library takes the handle by pointer.
    isc_db_handle poignee = attachement;
    api().annuler(statut, &poignee, comment);
}

}  // namespace

Connexion::~Connexion() {
    try {
        disconnect();
    } catch (...) {  // a destructor never throws; the server rolls back nothing we rely on
    }
}

void Annulation::interrompre() const noexcept { annuler(attachement_, fb_cancel_raise); }
void Annulation::couper() const noexcept { annuler(attachement_, fb_cancel_abort); }

std::string Connexion::chaineAttachement() const {
    // An empty host gives the bare path, e.g. "/x/y.fdb"; port 0 or 3050 gives "hote:/x/y.fdb",
    // and port 3051 gives "hote/3051:/x/y.fdb".
    if (hote_.empty()) return base_;
    if (port_ == 0 || port_ == kPortParDefaut) return hote_ + ":" + base_;
    return hote_ + "/" + std::to_string(port_) + ":" + base_;
}

// A UNC path or a URL-like string names a server. Examples: "D:\x" has its colon at 1, so it is
// local; in "/x/y:z" the prefix "/x/y" starts with '/', so it is local; in "hote/3051:base" the
// prefix has '/' at 4, so it names a server.
bool estLocale(std::string_view chaine) {
    if (chaine.starts_with("\\\\") || chaine.find("://") != std::string_view::npos) return false;
    const std::size_t deuxPoints = chaine.find(':');
    // "D:\x" is a drive letter; "/x/y:z" a path holding a colon; "hote:base" or "hote/port:base" a server.
    return deuxPoints == std::string_view::npos || deuxPoints == 1 ||
           chaine.substr(0, deuxPoints).find('/') == 0;
}

void Connexion::connect() {
    if (connected()) return;
    const std::string chaine = chaineAttachement();
    const bool locale = estLocale(chaine);
    // The buffer starts with its version byte; each item after it is appended by ajouterChaine or
    // ajouterEntier.
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    ajouterChaine(dpb, isc_dpb_user_name, compte("ISC_USER", kUtilisateur));
    ajouterChaine(dpb, isc_dpb_password, compte("ISC_PASSWORD", kMotDePasse));
    // Only local strings get the embedded-only setting, so a server string still goes over the
    // network.
    if (locale) ajouterChaine(dpb, isc_dpb_config, kMoteurEmbarqueSeul);
    // Without it a server that takes the connection and never answers holds the program for minutes.
    ajouterEntier(dpb, isc_dpb_connect_timeout, delaiConnexion_);
    Attachement base = attacher(chaine, dpb, locale, delaiConnexion_);
    if (cacheMaximal_ > 0) {
        // The database's size is known once attached: the cache is asked for on a second attachment.
        const Etat etat = etatDe(base.valeur());
        // Example: with 8192-byte pages, 1000 pages and a limit of 64 MiB, this is min(1250, 8192)
        // = 1250 pages.
        const long voulues = std::min(etat.pages + etat.pages / 4,
                                      static_cast<long>(cacheMaximal_ / static_cast<std::size_t>(etat.taillePage)));
        // Only a cache larger than the one the server already gives is worth a second attachment.
        if (voulues > etat.pagesCache) {
            base = Attachement();
            // The same buffer with the cache size added, so the second attachment keeps the
            // account, setting and timeout.
            ajouterEntier(dpb, isc_dpb_num_buffers, static_cast<std::int32_t>(voulues));
            base = attacher(chaine, dpb, locale, delaiConnexion_);
        }
    }
    attachement_ = std::move(base);
    // The attachment string goes with it, so that an error for a call without answer can name the
    // server.
    veille::surveiller(attachement_.valeur(), std::chrono::seconds(delaiInstruction_), chaine);
}

void Connexion::setDelaiInstruction(int secondes) {
    delaiInstruction_ = secondes;
    // Before connect() the delay is only stored; connect() hands it to veille.
    if (connected())
        veille::surveiller(attachement_.valeur(), std::chrono::seconds(delaiInstruction_), chaineAttachement());
}

std::uint32_t Connexion::transactionCourante() {
    if (explicite_) return explicite_->poignee();
    if (!auto_.active()) {
        // Read committed with record versions and no wait: a row locked by another transaction
        // fails at once instead of blocking, and autocommit commits after each statement.
        static const char tpb[] = {isc_tpb_version3,    isc_tpb_write,  isc_tpb_read_committed,
                                   isc_tpb_rec_version, isc_tpb_nowait, isc_tpb_autocommit};
        auto_ = Transaction(attachement_.valeur(), std::string_view(tpb, sizeof tpb));
    }
    return auto_.poignee();
}

void Connexion::terminerAuto() {
    if (!auto_.active()) return;
    // The queries reading in it are told before the commit ends it.
    finTransaction_.annoncer(auto_.poignee(), false);
    auto_.valider();
}

Connexion::Etat Connexion::etat() const {
    if (!connected()) throw ErreurBase("La connexion à la base de données n'est pas ouverte");
    return etatDe(attachement_.valeur());
}

void Connexion::disconnect() {
    if (!connected()) return;
    // The queries are told of the transaction being ended: the explicit one when there is one,
    // else the auto-commit one.
    finTransaction_.annoncer(explicite_ ? explicite_->poignee() : auto_.poignee(), true);
    if (explicite_) {
        explicite_->abandonner();
        explicite_ = nullptr;
    }
    // A commit failure is held until the end, so the observer still gets its counts and the
    // attachment is still released; it is then rethrown in place of any detach error.
    std::exception_ptr erreurValidation;
    try {
        if (auto_.active()) auto_.valider();
    } catch (const ErreurBase&) {
        erreurValidation = std::current_exception();
    }
    if (observateur_) {
        try {
            const Etat fin = etatDe(attachement_.valeur());
            observateur_->fin(fin.lectures, fin.ecritures);
        } catch (const ErreurBase&) {  // a record without the counts rather than an attachment left open
        }
    }
    const std::uint32_t attachement = attachement_.valeur();
    try {
        // The detach runs as a call that veille watches, under the same statement delay as any
        // other call.
        const veille::Appel appel(attachement);
        attachement_.restituer();
    } catch (const ErreurBase&) {
        // The attachment is forgotten on both paths before anything is thrown; a detach error is
        // dropped when a commit error is waiting.
        veille::oublier(attachement);
        if (!erreurValidation) throw;
    }
    veille::oublier(attachement);
    if (erreurValidation) std::rethrow_exception(erreurValidation);
}

void creerBase(const std::string& chaine) {
    std::string echappee;
    // Quotes are doubled for the SQL literal: a'b becomes a''b.
    for (char c : chaine) echappee += c == '\'' ? std::string("''") : std::string(1, c);
    const std::string sql = "CREATE DATABASE '" + echappee + "' USER '" + compte("ISC_USER", kUtilisateur) +
                            "' PASSWORD '" + compte("ISC_PASSWORD", kMotDePasse) +
                            "' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252";
    ISC_STATUS_ARRAY statut;
    isc_db_handle base = 0;
    isc_tr_handle transaction = 0;
    // CREATE DATABASE runs without an attachment or a transaction; the call fills base with the
    // new database's attachment, which is then detached.
    api().executerImmediat(statut, &base, &transaction, 0, sql.c_str(), SQL_DIALECT_V6, nullptr);
    verifier(statut);
    api().detach(statut, &base);
    verifier(statut);
}
