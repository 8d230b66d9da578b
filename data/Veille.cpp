#include "Veille.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace veille {

namespace {

using Horloge = std::chrono::steady_clock;

// After the statement is interrupted, how long it may take to end before its link is cut; and how long a later
// call on a server that already did not answer may wait (closing the databases, among others).
constexpr auto kAvantCoupure = std::chrono::seconds(3);
constexpr auto kServeurMuet = std::chrono::seconds(1);

struct Attachement {
    std::chrono::seconds delai;
    std::string chaine;
};

struct EnCours {
    std::uint32_t attachement;
    Horloge::time_point limite;
    int etape = 0;  // 0 watched, 1 interrupted, 2 cut
};

// The server part of an attachment string: "hote" of "hote:base" or "hote/port:base"; empty for a local file.
std::string serveurDe(const std::string& chaine) {
    const std::size_t deuxPoints = chaine.find(':');
    if (deuxPoints == std::string::npos || deuxPoints == 1 || chaine.substr(0, deuxPoints).find('/') == 0) return {};
    return chaine.substr(0, deuxPoints);
}

void annuler(std::uint32_t attachement, int comment) noexcept {
    ISC_STATUS_ARRAY statut;
    isc_db_handle poignee = attachement;
    api().annuler(statut, &poignee, comment);
}

// Shared with its thread; never destroyed, since that thread may outlive main.
class Surveillance {
public:
    static Surveillance& instance() {
        static auto* const s = new Surveillance;
        return *s;
    }

    void surveiller(std::uint32_t attachement, std::chrono::seconds delai, const std::string& chaine) {
        const std::lock_guard verrou(verrou_);
        if (delai.count() <= 0) {
            attachements_.erase(attachement);
            return;
        }
        attachements_[attachement] = {delai, chaine};
        if (!lance_) {
            std::thread([this] { veiller(); }).detach();
            lance_ = true;
        }
    }
    void oublier(std::uint32_t attachement) {
        const std::lock_guard verrou(verrou_);
        attachements_.erase(attachement);
    }

    std::uint64_t commencer(std::uint32_t attachement) {
        const std::lock_guard verrou(verrou_);
        const std::uint64_t numero = ++dernier_;
        const auto surveille = attachements_.find(attachement);
        if (surveille == attachements_.end()) return numero;
        const bool muet = serveursMuets_.count(serveurDe(surveille->second.chaine)) > 0;
        const auto delai = muet ? std::min<Horloge::duration>(kServeurMuet, surveille->second.delai)
                                : Horloge::duration(surveille->second.delai);
        enCours_.emplace(numero, EnCours{attachement, Horloge::now() + delai});
        changement_.notify_all();
        return numero;
    }
    void finir(std::uint64_t numero) {
        const std::lock_guard verrou(verrou_);
        enCours_.erase(numero);
        depasses_.erase(numero);
    }
    // The server named and the delay, for a call that ran past it.
    std::optional<ErreurBase::SansReponse> depasse(std::uint64_t numero) {
        const std::lock_guard verrou(verrou_);
        const auto d = depasses_.find(numero);
        if (d == depasses_.end()) return std::nullopt;
        return d->second;
    }

private:
    void veiller() {
        std::unique_lock verrou(verrou_);
        for (;;) {
            // The call whose time comes first, of those not yet cut.
            std::optional<std::uint64_t> prochain;
            Horloge::time_point quand;
            for (const auto& [numero, e] : enCours_)
                if (e.etape < 2 && (!prochain || e.limite < quand)) {
                    prochain = numero;
                    quand = e.limite;
                }
            if (!prochain) {
                changement_.wait(verrou);
                continue;
            }
            if (changement_.wait_until(verrou, quand) == std::cv_status::no_timeout) continue;
            // Woken at its time: it may have ended meanwhile.
            const auto appel = enCours_.find(*prochain);
            if (appel == enCours_.end() || Horloge::now() < appel->second.limite) continue;
            EnCours& e = appel->second;
            if (e.etape == 0) {
                const auto a = attachements_.find(e.attachement);
                if (a != attachements_.end()) {
                    depasses_[appel->first] = {a->second.chaine, static_cast<int>(a->second.delai.count())};
                    serveursMuets_.insert(serveurDe(a->second.chaine));
                }
            }
            const int comment = e.etape == 0 ? fb_cancel_raise : fb_cancel_abort;
            const std::uint32_t attachement = e.attachement;
            ++e.etape;
            e.limite = Horloge::now() + kAvantCoupure;
            verrou.unlock();
            annuler(attachement, comment);
            verrou.lock();
        }
    }

    std::mutex verrou_;
    std::condition_variable changement_;
    bool lance_ = false;  // its thread
    std::map<std::uint32_t, Attachement> attachements_;
    std::map<std::uint64_t, EnCours> enCours_;
    std::map<std::uint64_t, ErreurBase::SansReponse> depasses_;
    std::set<std::string> serveursMuets_;
    std::uint64_t dernier_ = 0;
};

}  // namespace

void surveiller(std::uint32_t attachement, std::chrono::seconds delai, const std::string& chaine) {
    Surveillance::instance().surveiller(attachement, delai, chaine);
}

void oublier(std::uint32_t attachement) noexcept {
    try {
        Surveillance::instance().oublier(attachement);
    } catch (...) {  // a mutex that cannot be taken: the entry stays, harmless once the handle is gone
    }
}

Appel::Appel(std::uint32_t attachement) : numero_(Surveillance::instance().commencer(attachement)) {}

Appel::~Appel() { Surveillance::instance().finir(numero_); }

void Appel::verifier(const ISC_STATUS* statut) const {
    const auto depasse = Surveillance::instance().depasse(numero_);
    if (!depasse) {
        ::verifier(statut);
        return;
    }
    try {
        ::verifier(statut);
    } catch (const ErreurBase& erreur) {
        ErreurBase muet(erreur.what(), erreur.codes(), erreur.sqlcode());
        muet.setSansReponse(*depasse);
        throw muet;
    }
    // It ended as the cut came: its work stands, but the link is gone.
    ErreurBase muet("connexion coupée après " + std::to_string(depasse->secondes) + " s sans réponse");
    muet.setSansReponse(*depasse);
    throw muet;
}

}  // namespace veille
