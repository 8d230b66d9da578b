#include "Ouverture.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "Explication.h"
#include "Requete.h"
#include "USTOCK.h"
#include "base.h"

namespace {

// The process's sockets: descriptor and inode.
std::vector<std::pair<int, unsigned long>> sockets() {
    std::vector<std::pair<int, unsigned long>> liste;
    DIR* dossier = ::opendir("/proc/self/fd");
    if (!dossier) return liste;
    while (const dirent* entree = ::readdir(dossier)) {
        struct stat etat {};
        const std::string chemin = std::string("/proc/self/fd/") + entree->d_name;
        if (entree->d_name[0] != '.' && ::stat(chemin.c_str(), &etat) == 0 && S_ISSOCK(etat.st_mode))
            liste.emplace_back(std::stoi(entree->d_name), static_cast<unsigned long>(etat.st_ino));
    }
    ::closedir(dossier);
    return liste;
}

// The connection closed, its errors left aside: a link the server lost has nothing left to close.
void fermerSansErreur(Connexion& connexion) {
    try {
        connexion.disconnect();
    } catch (const ErreurBase&) {
    }
}

// Runs ouvrir, connexion's attachment and its first reads, unless abandon gave the opening up already. Given up
// meanwhile, the links it made are shut, which ends its wait for the server, and the connection is left closed.
void attacher(Connexion& connexion, AbandonOuverture* abandon, const std::function<void()>& ouvrir) {
    try {
        if (abandon && !abandon->avantAttachement()) return;
        ouvrir();
        if (abandon) abandon->attachee(connexion.annulation());
    } catch (const ErreurBase&) {
        if (abandon && abandon->abandonnee()) fermerSansErreur(connexion);
        throw;
    }
}

}  // namespace

std::string fichierSociete(const std::string& chemin) { return chemin + "\\CONTACT.DTK"; }

void AbandonOuverture::abandonner() {
    const std::lock_guard verrou(verrou_);
    abandonnee_ = true;
    if (annulation_) annulation_->couper();
    if (!enCours_) return;
    // A network link of the attachment being made: shut, its wait for the server ends at once.
    for (const auto& [descripteur, inode] : sockets()) {
        if (std::find(liensAvant_.begin(), liensAvant_.end(), inode) != liensAvant_.end()) continue;
        int famille = 0;
        socklen_t taille = sizeof famille;
        if (::getsockopt(descripteur, SOL_SOCKET, SO_DOMAIN, &famille, &taille) == 0 &&
            (famille == AF_INET || famille == AF_INET6))
            ::shutdown(descripteur, SHUT_RDWR);
    }
}

bool AbandonOuverture::abandonnee() const {
    const std::lock_guard verrou(verrou_);
    return abandonnee_;
}

bool AbandonOuverture::avantAttachement() {
    const std::lock_guard verrou(verrou_);
    liensAvant_.clear();
    for (const auto& lien : sockets()) liensAvant_.push_back(lien.second);
    enCours_ = !abandonnee_;
    return enCours_;
}

void AbandonOuverture::attachee(Annulation annulation) {
    const std::lock_guard verrou(verrou_);
    enCours_ = false;
    annulation_ = annulation;
    if (abandonnee_) annulation_->couper();
}

void ouvrirSociete(const Requete& listeSocietes, const std::string& adresseServeur, TForm1& form1,
                   AbandonOuverture* abandon) {
    Connexion& dbsource = form1.dbsource;
    if (!adresseServeur.empty()) dbsource.setHostName(adresseServeur);
    dbsource.setCacheMaximal(kCacheSociete);
    try {
        dbsource.disconnect();
    } catch (const ErreurBase& erreur) {
        if (natureErreur(erreur) != NatureErreur::LiaisonPerdue) throw;
    }
    dbsource.setDatabase(fichierSociete(listeSocietes.texte("CHEMIN")));
    attacher(dbsource, abandon, [&] {
        dbsource.connect();
        form1.Modele.open();
        form1.produit.open();
    });
}

void ouvrirListeSocietes(Tdatam& datam, const std::string& adresseServeur, AbandonOuverture* abandon) {
    // Attached, only its list was left closed.
    if (datam.societe.connected()) {
        datam.socsource.open();
        return;
    }
    attacher(datam.societe, abandon, [&] { datam.reprendreListe(adresseServeur); });
}
