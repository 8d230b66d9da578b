#include "Connexion.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <type_traits>

#include "ApiFirebird.h"
#include "ErreurBase.h"
#include "Explication.h"
#include "Instruction.h"
#include "Requete.h"

static_assert(std::is_same_v<isc_db_handle, std::uint32_t> && std::is_same_v<isc_tr_handle, std::uint32_t>);

namespace {

constexpr const char* kUtilisateur = "SYSDBA";
constexpr const char* kMotDePasse = "pinecrest";
constexpr int kPortParDefaut = 3050;
// Without it the client library, failing to open a local file, silently asks a server on localhost instead.
constexpr std::string_view kMoteurEmbarqueSeul = "Providers=Engine12";

// The fixed account, unless the site set the standard variables of the client library.
std::string compte(const char* variable, const char* parDefaut) {
    const char* valeur = std::getenv(variable);
    return valeur && *valeur ? valeur : parDefaut;
}

void ajouterChaine(std::string& dpb, char code, std::string_view valeur) {
    dpb += code;
    dpb += static_cast<char>(valeur.size());
    dpb.append(valeur);
}

// A four-byte whole number, least significant byte first.
void ajouterEntier(std::string& dpb, char code, std::int32_t valeur) {
    dpb += code;
    dpb += static_cast<char>(4);
    for (int i = 0; i < 4; ++i) dpb += static_cast<char>(static_cast<std::uint32_t>(valeur) >> (8 * i) & 0xFF);
}

void annuler(std::uint32_t attachement, int comment) noexcept {
    if (!attachement) return;
    ISC_STATUS_ARRAY statut;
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
    if (hote_.empty()) return base_;
    if (port_ == 0 || port_ == kPortParDefaut) return hote_ + ":" + base_;
    return hote_ + "/" + std::to_string(port_) + ":" + base_;
}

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
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    ajouterChaine(dpb, isc_dpb_user_name, compte("ISC_USER", kUtilisateur));
    ajouterChaine(dpb, isc_dpb_password, compte("ISC_PASSWORD", kMotDePasse));
    if (locale) ajouterChaine(dpb, isc_dpb_config, kMoteurEmbarqueSeul);
    // Without it a server that takes the connection and never answers holds the program for minutes.
    ajouterEntier(dpb, isc_dpb_connect_timeout, delaiConnexion_);
    ISC_STATUS_ARRAY statut;
    isc_db_handle base = 0;
    const auto debut = std::chrono::steady_clock::now();
    api().attach(statut, static_cast<short>(chaine.size()), chaine.c_str(), &base, static_cast<short>(dpb.size()),
                 dpb.data());
    try {
        verifier(statut);
    } catch (const ErreurBase& erreur) {
        // The client library says only that the server rejected the connection when its wait ran out.
        const bool sansReponse = std::chrono::steady_clock::now() - debut >= std::chrono::seconds(delaiConnexion_);
        throw erreurOuverture(erreur, chaine, locale, sansReponse ? delaiConnexion_ : 0);
    }
    static const char tpb[] = {isc_tpb_version3,       isc_tpb_write,  isc_tpb_read_committed,
                               isc_tpb_rec_version,    isc_tpb_nowait, isc_tpb_autocommit};
    isc_tr_handle transaction = 0;
    api().start(statut, &transaction, 1, &base, static_cast<unsigned short>(sizeof tpb), tpb);
    if (statut[0] == 1 && statut[1]) {
        ISC_STATUS_ARRAY ignore;
        api().detach(ignore, &base);
        verifier(statut);
    }
    base_poignee_ = base;
    transactionAuto_ = transaction;
}

void Connexion::avantFinDe(std::uint32_t transaction) {
    for (Requete* requete : requetes_) requete->avantFinDe(transaction);
}

void Connexion::disconnect() {
    if (!connected()) return;
    for (Requete* requete : requetes_) {
        try {
            requete->close();
        } catch (const ErreurBase&) {
        }
    }
    for (Instruction* instruction : instructions_) instruction->relacher();
    ISC_STATUS_ARRAY statut, statutDetache;
    if (transactionExplicite_) api().rollback(statut, &transactionExplicite_);
    api().commit(statut, &transactionAuto_);
    api().detach(statutDetache, &base_poignee_);
    base_poignee_ = 0;
    transactionAuto_ = 0;
    transactionExplicite_ = 0;
    verifier(statut);
    verifier(statutDetache);
}

void creerBase(const std::string& chaine) {
    std::string echappee;
    for (char c : chaine) echappee += c == '\'' ? std::string("''") : std::string(1, c);
    const std::string sql = "CREATE DATABASE '" + echappee + "' USER '" + compte("ISC_USER", kUtilisateur) +
                            "' PASSWORD '" + compte("ISC_PASSWORD", kMotDePasse) +
                            "' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252";
    ISC_STATUS_ARRAY statut;
    isc_db_handle base = 0;
    isc_tr_handle transaction = 0;
    api().executerImmediat(statut, &base, &transaction, 0, sql.c_str(), SQL_DIALECT_V6, nullptr);
    verifier(statut);
    api().detach(statut, &base);
    verifier(statut);
}
