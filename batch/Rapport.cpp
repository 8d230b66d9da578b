/*
 * Builds a run's report and writes it, as an aligned table for a terminal or as CSV. One static
 * column table (toutesLesColonnes), filtered by colonnesRapport, gives every form its titles and
 * cells; totaux sums the rows, and lignesTotaux turns the sums and the blocked products into text
 * lines. The anomalies follow as a second section, with one row per anomaly. FichierRapport is
 * opened before the run, either as a hidden temporary beside the target or as a device or pipe
 * written in place. ecrire then writes the CSV, syncs and closes the file, and nommer gives it its
 * final name; the pending temporaries sit in a locked set so that effacerRapportsInacheves can
 * remove them if the program ends at once.
 */
#include "Rapport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>

#include "Anomalies.h"
#include "Tableau.h"

// Only Lecture passes true as the fourth argument of nombreFrancais. Point formats with the comma
// and then swaps every comma for a point; since the third argument is always false, the only comma
// there is the decimal one.
std::string texteNombre(double x, int decimales, FormatCsv format) {
    std::string texte = nombreFrancais(x, decimales, false, format == FormatCsv::Lecture);
    if (format == FormatCsv::Point) std::replace(texte.begin(), texte.end(), ',', '.');
    return texte;
}

namespace {

// What sorts below every number: no cost before.
constexpr double kAucun = std::numeric_limits<double>::lowest();

// A field is quoted only when it holds the separator, a double quote, CR or LF, and its quotes are
// doubled. With ';', a"b;c becomes "a""b;c", while a comma alone stays unquoted.
std::string champCsv(const std::string& texte, char separateur) {
    if (texte.find_first_of(std::string(1, separateur) + "\"\r\n") == std::string::npos) return texte;
    std::string cite = "\"";
    for (char c : texte) cite += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cite + "\"";
}

// Writes CSV rows.
class LignesCsv {
public:
    // Holds a reference to the stream, so the stream must outlive this writer; each call writes
    // one row.
    LignesCsv(std::ostream& sortie, FormatCsv format) : sortie_(sortie), format_(format) {}
    void operator()(const std::vector<std::string>& champs) { ecrireLigneCsv(sortie_, champs, format_); }

private:
    std::ostream& sortie_;
    FormatCsv format_;
};

// The anomalies' titles and rows, in the report's order.
std::vector<std::string> titresAnomalies() {
    std::vector<std::string> titres;
    for (const ColonneAnomalie& c : colonnesAnomalies()) titres.push_back(c.titre);
    return titres;
}
// Gives one row per anomaly, not per product, and repeats the product's store on each row. The
// result is empty when no product has any anomaly, and both callers use that to skip the whole
// section.
std::vector<std::vector<std::string>> lignesAnomalies(const Rapport& rapport, FormatCsv format) {
    std::vector<std::vector<std::string>> lignes;
    for (const LigneRapport& produit : rapport.produits)
        for (const Anomalie& a : produit.bilan.anomalies) {
            lignes.emplace_back();
            for (const ColonneAnomalie& c : colonnesAnomalies()) lignes.back().push_back(c.cellule(produit.magasin, a, format));
        }
    return lignes;
}

// complet is tested first, so arrete only chooses between the two incomplete wordings. All three
// wordings share the text up to the store's name, and debutCommun relies on that shared start.
std::string entete(const Rapport& rapport) {
    return "Société " + rapport.societe + ", magasin " + rapport.magasin +
           (rapport.complet ? ""
            : rapport.arrete ? " — RECALCUL ARRÊTÉ À LA DEMANDE : seuls les produits enregistrés figurent ici"
                             : " — RECALCUL INTERROMPU : seuls les produits enregistrés figurent ici");
}

// Every column of the report. The cost before and the change of cost are empty (and sort last) when the stock
// row had no cost.
const std::vector<ColonneRapport>& toutesLesColonnes() {
    using L = const LigneRapport&;
    using F = FormatCsv;
    // Built once and shared. The fields are positional: title, cell, sort value, store flag,
    // long-text flag, checks flag. The three text columns have no sort value, so nombre() is false
    // for them; kAucun makes a missing cost sort below every number.
    static const std::vector<ColonneRapport> colonnes = {
        {"Magasin", [](L l, F) { return l.magasin; }, nullptr, true},
        {"Produit", [](L l, F) { return l.bilan.code; }},
        {"Désignation", [](L l, F) { return l.description; }, nullptr, false, true},
        {"PMUP avant", [](L l, F f) { return l.bilan.coutAvant ? texteNombre(*l.bilan.coutAvant, 4, f) : std::string(); },
         [](L l) { return l.bilan.coutAvant.value_or(kAucun); }},
        {"PMUP après", [](L l, F f) { return texteNombre(l.bilan.coutApres, 4, f); }, [](L l) { return l.bilan.coutApres; }},
        {"Écart PMUP",
         [](L l, F f) {
             // Signed, after minus before: a cost of 10 before and 12.5 after gives 2.5, shown
             // with 4 decimals.
             return l.bilan.coutAvant ? texteNombre(l.bilan.coutApres - *l.bilan.coutAvant, 4, f) : std::string();
         },
         [](L l) { return l.bilan.coutAvant ? l.bilan.coutApres - *l.bilan.coutAvant : kAucun; }},
        {"Qté stock (base)", [](L l, F f) { return texteNombre(l.bilan.quantiteBase, 4, f); },
         [](L l) { return l.bilan.quantiteBase; }},
        {"Qté recalculée", [](L l, F f) { return texteNombre(l.bilan.quantiteRecalculee, 4, f); },
         [](L l) { return l.bilan.quantiteRecalculee; }},
        {"Lignes modifiées", [](L l, F) { return std::to_string(l.bilan.lignesModifiees); },
         [](L l) { return static_cast<double>(l.bilan.lignesModifiees); }},
        {"Plus grand écart ligne", [](L l, F f) { return texteNombre(l.bilan.plusGrandEcart, 4, f); },
         [](L l) { return l.bilan.plusGrandEcart; }},
        {"Anomalies", [](L l, F) { return std::to_string(l.bilan.anomalies.size()); },
         [](L l) { return static_cast<double>(l.bilan.anomalies.size()); }, false, false, true},
    };
    return colonnes;
}

}  // namespace

// Francais uses ';', and both Point and Lecture use ','. A separator goes before every field but
// the first, so an empty vector writes only CR LF, which ecrireAnomaliesCsv uses as a blank line.
void ecrireLigneCsv(std::ostream& sortie, const std::vector<std::string>& champs, FormatCsv format) {
    const char separateur = format == FormatCsv::Francais ? ';' : ',';
    for (std::size_t i = 0; i < champs.size(); ++i)
        sortie << (i ? std::string(1, separateur) : std::string()) << champCsv(champs[i], separateur);
    sortie << "\r\n";
}

// Copies the table, keeping a checks column only when the report's checks ran. cellulesRapport
// calls this again for every row, so titles and cells always line up.
std::vector<ColonneRapport> colonnesRapport(const Rapport& rapport) {
    std::vector<ColonneRapport> colonnes;
    for (const ColonneRapport& c : toutesLesColonnes())
        if (!c.controles || rapport.controles) colonnes.push_back(c);
    return colonnes;
}

std::vector<std::string> titresRapport(const Rapport& rapport) {
    std::vector<std::string> titres;
    for (const ColonneRapport& c : colonnesRapport(rapport)) titres.push_back(c.titre);
    return titres;
}

std::vector<std::string> cellulesRapport(const Rapport& rapport, const LigneRapport& ligne, FormatCsv format) {
    std::vector<std::string> cellules;
    for (const ColonneRapport& c : colonnesRapport(rapport)) cellules.push_back(c.cellule(ligne, format));
    return cellules;
}

// Order: counts, stock value with 2 decimals, the count without cost (only when above zero), the
// anomalies (only when checks ran), and the blocked lines last.
std::vector<std::string> lignesTotaux(const Rapport& rapport, FormatCsv format) {
    const TotauxRapport t = totaux(rapport);
    std::vector<std::string> lignes = {"Produits recalculés : " + std::to_string(t.recalcules),
                                       "Produits modifiés : " + std::to_string(t.modifies),
                                       "Lignes modifiées : " + std::to_string(t.lignes),
                                       "Valeur du stock (quantité recalculée × coût) : " +
                                           texteNombre(t.valeurAvant, 2, format) + " → " + texteNombre(t.valeurApres, 2, format)};
    if (t.sansCoutAvant > 0)
        lignes.push_back("Produits sans coût avant le recalcul, hors de la valeur du stock : " +
                         std::to_string(t.sansCoutAvant));
    if (rapport.controles) lignes.push_back(compteAnomalies(t));
    for (const std::string& ligne : lignesBloques(rapport)) lignes.push_back(ligne);
    return lignes;
}

namespace {

// Empty when the server gave no number; transaction 42 gives " (transaction 42)".
std::string texteTransaction(const std::optional<long>& transaction) {
    return transaction ? " (transaction " + std::to_string(*transaction) + ")" : "";
}

}  // namespace

bool aDesBlocages(const Rapport& rapport) { return !rapport.bloques.empty() || rapport.prixBloques; }

// At most two lines. The first lists every product passed over in one line: two products give "…:
// 2 — M1 P1, M2 P2 (transaction 7)". The second, for the prices, appears only when prixBloques is
// set.
std::vector<std::string> lignesBloques(const Rapport& rapport) {
    std::vector<std::string> lignes;
    const std::vector<ProduitBloque>& bloques = rapport.bloques;
    if (!bloques.empty()) {
        std::string texte =
            "Produits passés, bloqués par un autre utilisateur : " + std::to_string(bloques.size()) + " —";
        for (std::size_t i = 0; i < bloques.size(); ++i)
            texte += std::string(i ? ", " : " ") + bloques[i].magasin + " " + bloques[i].code +
                     texteTransaction(bloques[i].transaction);
        lignes.push_back(texte);
    }
    if (rapport.prixBloques)
        lignes.push_back("Prix des produits non dérivés (coûts du magasin " + rapport.prixBloques->magasin +
                         ") : un produit est bloqué par un autre utilisateur" +
                         texteTransaction(rapport.prixBloques->transaction));
    return lignes;
}

// Each kind of block that is present adds its own advice after the lines, and nothing blocked
// gives an empty string.
std::string avisBloques(const Rapport& rapport) {
    std::string texte;
    for (const std::string& ligne : lignesBloques(rapport)) texte += ligne + "\n";
    if (!rapport.bloques.empty())
        texte += "Ces produits sont restés tels quels : relancez le recalcul quand l'autre utilisateur aura "
                 "enregistré son travail.\n";
    if (rapport.prixBloques)
        texte += "Les coûts recalculés sont enregistrés, pas les prix d'achat et de vente : relancez le recalcul "
                 "quand l'autre utilisateur aura enregistré son travail, il les dérivera.\n";
    return texte;
}

// Adds the "s" only above one product: 5 anomalies over 2 products give "…5, sur 2 produits", and
// over 1 product "…sur 1 produit". Zero anomalies shows just "0".
std::string compteAnomalies(const TotauxRapport& t) {
    if (t.anomalies == 0) return kAnomaliesTrouvees + std::string("0");
    return kAnomaliesTrouvees + std::to_string(t.anomalies) + ", sur " + std::to_string(t.produitsAvecAnomalies) +
           " produit" + (t.produitsAvecAnomalies > 1 ? "s" : "");
}

bool estModifie(const BilanProduit& bilan) { return bilan.stockModifie || bilan.lignesModifiees > 0; }

// Everything except three fields comes from suivant, which is taken by value and moved in. The
// cost and quantity before come from the first account. stockModifie is ORed, so a change seen by
// either replay still counts.
void prolonger(BilanProduit& premier, BilanProduit suivant) {
    // The lines are measured by the later replay, which meets every one of them against its value before the
    // run; the stock row's value before is the first replay's.
    suivant.coutAvant = premier.coutAvant;
    suivant.quantiteBase = premier.quantiteBase;
    suivant.stockModifie = suivant.stockModifie || premier.stockModifie;
    premier = std::move(suivant);
}

TotauxRapport totaux(const Rapport& rapport) {
    TotauxRapport t;
    for (const LigneRapport& ligne : rapport.produits) {
        const BilanProduit& b = ligne.bilan;
        ++t.recalcules;
        if (estModifie(b)) ++t.modifies;
        t.anomalies += static_cast<int>(b.anomalies.size());
        if (!b.anomalies.empty()) ++t.produitsAvecAnomalies;
        t.lignes += b.lignesModifiees;
        if (!b.coutAvant) {
            ++t.sansCoutAvant;
            continue;
        }
        t.valeurAvant += b.quantiteRecalculee * *b.coutAvant;
        t.valeurApres += b.quantiteRecalculee * b.coutApres;
    }
    return t;
}

// Absolute value, so a drop of 3 and a rise of 3 rank equally. -1 is below any absolute change, so
// products without a cost before rank last.
double ecartClasse(const BilanProduit& bilan) {
    return bilan.coutAvant ? std::fabs(bilan.coutApres - *bilan.coutAvant) : -1.0;
}

// Stable sort on ecartClasse descending, then by code and then by store, so equal changes come out
// in a fixed order.
void trierParEcart(Rapport& rapport) {
    // A product whose stock row had no cost has no change to rank: it comes after those that had one.
    std::stable_sort(rapport.produits.begin(), rapport.produits.end(),
                     [&](const LigneRapport& a, const LigneRapport& b) {
                         if (ecartClasse(a.bilan) != ecartClasse(b.bilan))
                             return ecartClasse(a.bilan) > ecartClasse(b.bilan);
                         return std::tie(a.bilan.code, a.magasin) < std::tie(b.bilan.code, b.magasin);
                     });
}

// Only Francais gets the UTF-8 byte order mark. The header and each total are written as one-field
// rows, so in Point format "Société S, magasin M" is quoted because it contains a comma.
void ecrireCsv(std::ostream& sortie, const Rapport& rapport, FormatCsv format) {
    LignesCsv ligne(sortie, format);
    if (format == FormatCsv::Francais) sortie << "\xEF\xBB\xBF";
    ligne({entete(rapport)});
    ligne(titresRapport(rapport));
    for (const LigneRapport& produit : rapport.produits) ligne(cellulesRapport(rapport, produit, format));
    for (const std::string& total : lignesTotaux(rapport, format)) ligne({total});
    ecrireAnomaliesCsv(sortie, rapport, format);
}

// A blank row then separates the anomaly titles from the main table.
void ecrireAnomaliesCsv(std::ostream& sortie, const Rapport& rapport, FormatCsv format) {
    const std::vector<std::vector<std::string>> lignes = lignesAnomalies(rapport, format);
    if (lignes.empty()) return;
    LignesCsv ligne(sortie, format);
    ligne({});
    ligne(titresAnomalies());
    for (const std::vector<std::string>& l : lignes) ligne(l);
}

// The terminal always shows the Francais number format; columns with a sort value are flagged as
// numbers for alignment.
void imprimerRapport(std::ostream& sortie, const Rapport& rapport) {
    std::vector<ColonneTableau> colonnes;
    for (const ColonneRapport& c : colonnesRapport(rapport)) colonnes.push_back({c.titre, c.nombre()});
    std::vector<std::vector<std::string>> lignes;
    for (const LigneRapport& produit : rapport.produits)
        lignes.push_back(cellulesRapport(rapport, produit, FormatCsv::Francais));
    sortie << entete(rapport) << "\n\n";
    imprimerTableau(sortie, colonnes, lignes);
    sortie << '\n';
    for (const std::string& total : lignesTotaux(rapport, FormatCsv::Francais)) sortie << total << '\n';
    imprimerAnomalies(sortie, rapport);
}

void imprimerAnomalies(std::ostream& sortie, const Rapport& rapport) {
    const std::vector<std::vector<std::string>> lignes = lignesAnomalies(rapport, FormatCsv::Francais);
    if (lignes.empty()) return;
    std::vector<ColonneTableau> colonnes;
    for (const ColonneAnomalie& c : colonnesAnomalies()) colonnes.push_back({c.titre, c.nombre});
    sortie << '\n';
    imprimerTableau(sortie, colonnes, lignes);
}

std::filesystem::path cheminRapportParDefaut(const std::string& societe, const std::string& magasin,
                                             std::time_t quand, const std::string& prefixe) {
    const char* donnees = std::getenv("XDG_DATA_HOME");
    const char* maison = std::getenv("HOME");
    const std::filesystem::path racine = donnees && *donnees ? std::filesystem::path(donnees)
                                         : std::filesystem::path(maison && *maison ? maison : ".") / ".local/share";
    char horodatage[32];
    std::tm local{};
    localtime_r(&quand, &local);
    std::strftime(horodatage, sizeof horodatage, "%Y%m%d-%H%M%S", &local);
    return racine / "pmupstock" / "rapports" / (prefixe + societe + "-" + magasin + "-" + horodatage + ".csv");
}

namespace {

// Readable by the owner and the group (the umask may take away more): a report holds the company's costs.
constexpr mode_t kModeRapport = 0640;

// Builds the message from the action, the report's path and raisonSysteme of the code; it never
// returns.
[[noreturn]] void echecRapport(const char* action, const std::filesystem::path& chemin, int code) {
    throw ErreurRapport(std::string(action) + " le rapport « " + chemin.string() + " » : " + raisonSysteme(code) + ".");
}
constexpr const char* kCreer = "Impossible de créer";
constexpr const char* kEcrire = "Impossible d'écrire";

// 0, or the system's code of the failure.
int toutEcrire(int fichier, std::string_view octets) {
    // write may write fewer bytes than asked, so the loop keeps going until all are out. An
    // interrupted call is retried; any other failure returns errno, and 0 means everything was
    // written.
    while (!octets.empty()) {
        const ssize_t n = ::write(fichier, octets.data(), octets.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        octets.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Builds the whole report as one string, so that ecrire can skip the bytes a device or pipe was
// already sent.
std::string csv(const Rapport& rapport, FormatCsv format) {
    std::ostringstream texte;
    ecrireCsv(texte, rapport, format);
    return texte.str();
}

// The bytes every report of the company and store starts with, however its run ends.
std::string debutCommun(const std::string& societe, const std::string& magasin, FormatCsv format) {
    // Renders an empty report three ways (complete, stopped on request, interrupted) and keeps
    // their longest common prefix. The headers differ right after the store's name, so the prefix
    // ends inside the header line, after the byte order mark and any opening quote; it can be sent
    // before the run's outcome is known.
    Rapport vide;
    vide.societe = societe;
    vide.magasin = magasin;
    std::string commun = csv(vide, format);
    for (const bool arrete : {true, false}) {
        Rapport incomplet = vide;
        incomplet.complet = false;
        incomplet.arrete = arrete;
        const std::string autre = csv(incomplet, format);
        commun.resize(static_cast<std::size_t>(std::mismatch(commun.begin(), commun.end(), autre.begin(), autre.end()).first -
                                               commun.begin()));
    }
    return commun;
}

// Opens for writing without waiting for a reader at the other end of a pipe, nor emptying the file, nor
// following a symbolic link.
int ouvrir(const std::filesystem::path& chemin, int drapeaux) {
    // Without O_TRUNC an existing file is not emptied, and O_NOFOLLOW fails on a final symbolic
    // link. O_NONBLOCK makes opening a FIFO with no reader fail at once (ENXIO) instead of
    // hanging. The flag is then cleared so that later writes block normally.
    const int fichier =
        ::open(chemin.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | drapeaux, kModeRapport);
    if (fichier >= 0) ::fcntl(fichier, F_SETFL, ::fcntl(fichier, F_GETFL) & ~O_NONBLOCK);
    return fichier;
}

// The temporary files being written, for a program that ends at once to remove.
struct Inacheves {
    // Guards chemins: the writers and effacerRapportsInacheves touch the set from different
    // threads.
    std::mutex verrou;
    std::set<std::string> chemins;
};
Inacheves& inacheves() {
    static auto* const i = new Inacheves;  // never destroyed: a signal's thread may use it while main ends
    return *i;
}

// A new file beside chemin, hidden, to take chemin's name once written.
std::pair<std::filesystem::path, Descripteur> temporaireAcote(const std::filesystem::path& chemin) {
    // Each try picks a random 8-hex-digit suffix, giving ".<name>.<hex>" in the same folder, so a
    // rename stays within one filesystem. O_EXCL never reuses an existing file. On EEXIST it
    // retries, up to 101 attempts; any other error fails at once. The path is registered under the
    // lock before it is returned.
    std::random_device hasard;
    for (int essai = 0;; ++essai) {
        char suffixe[16];
        std::snprintf(suffixe, sizeof suffixe, ".%08x", hasard());
        std::filesystem::path temporaire = chemin;
        temporaire.replace_filename("." + chemin.filename().string() + suffixe);
        const int fichier = ouvrir(temporaire, O_CREAT | O_EXCL);
        if (fichier >= 0) {
            const std::lock_guard verrou(inacheves().verrou);
            inacheves().chemins.insert(temporaire.string());
            return {temporaire, Descripteur(fichier)};
        }
        if (errno != EEXIST || essai >= 100) echecRapport(kCreer, chemin, errno);
    }
}

// Called once the temporary is renamed, linked or unlinked, so the cleanup never removes a file it
// no longer owns.
void oublierTemporaire(const std::filesystem::path& temporaire) {
    const std::lock_guard verrou(inacheves().verrou);
    inacheves().chemins.erase(temporaire.string());
}

// The folders missing on the way to the report, made for the owner alone: they will hold cost reports.
void creerDossiers(const std::filesystem::path& dossier, const std::filesystem::path& rapport) {
    // Recurses up to the first folder that exists, then creates downward with mode 0700, which the
    // umask can only narrow. EEXIST is tolerated in case another process creates the folder at the
    // same moment. Failures name the report, not the folder.
    std::error_code erreur;
    if (dossier.empty() || std::filesystem::is_directory(dossier, erreur)) return;
    creerDossiers(dossier.parent_path(), rapport);
    if (::mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST) echecRapport(kCreer, rapport, errno);
}

}  // namespace

// try_lock: if the lock is held (for example by a thread interrupted mid-insert), nothing is
// removed rather than waiting. Otherwise it only unlinks and does not change the set.
void effacerRapportsInacheves() noexcept {
    Inacheves& i = inacheves();
    if (!i.verrou.try_lock()) return;
    for (const std::string& chemin : i.chemins) ::unlink(chemin.c_str());
    i.verrou.unlock();
}

// An empty temporaire means a device or a pipe. The common start is written right away, so a
// target that refuses it fails before the run changes anything. debutEcrit_ records how many of
// those bytes ecrire must later skip.
FichierRapport::FichierRapport(std::filesystem::path chemin, std::filesystem::path temporaire, Descripteur fichier,
                               bool nomLibre, const std::string& societe, const std::string& magasin,
                               FormatCsv format)
    : chemin_(std::move(chemin)),
      temporaire_(std::move(temporaire)),
      fichier_(std::move(fichier)),
      nomLibre_(nomLibre),
      format_(format) {
    if (!temporaire_.empty()) return;
    const std::string debut = debutCommun(societe, magasin, format);
    if (const int code = toutEcrire(fichier_.get(), debut)) echecRapport(kCreer, chemin_, code);
    debutEcrit_ = debut.size();
}

// std::exchange leaves the source's temporaire empty, so the source's destructor does not unlink
// the file the new object now owns.
FichierRapport::FichierRapport(FichierRapport&& autre) noexcept
    : chemin_(std::move(autre.chemin_)),
      temporaire_(std::exchange(autre.temporaire_, {})),
      fichier_(std::move(autre.fichier_)),
      nomLibre_(autre.nomLibre_),
      remplace_(autre.remplace_),
      format_(autre.format_),
      debutEcrit_(autre.debutEcrit_) {}

// A temporaire still set means nommer never ran, so the partial file is removed and unregistered.
// A device or pipe has no temporaire and is left alone.
FichierRapport::~FichierRapport() {
    if (temporaire_.empty()) return;
    ::unlink(temporaire_.c_str());
    oublierTemporaire(temporaire_);
}

// A failure of create_directories is ignored here; it shows up when the temporary is opened. lstat
// does not follow a symbolic link, so one is refused with ELOOP and a folder with EISDIR. Any
// other non-regular file, such as a device or FIFO, is opened in place. A regular or missing file
// gets a temporary that later replaces it.
FichierRapport FichierRapport::nomme(const std::filesystem::path& chemin, const std::string& societe,
                                     const std::string& magasin, FormatCsv format) {
    std::error_code erreur;
    if (chemin.has_parent_path()) std::filesystem::create_directories(chemin.parent_path(), erreur);
    struct stat etat {};
    const bool existe = ::lstat(chemin.c_str(), &etat) == 0;
    if (!existe && errno != ENOENT) echecRapport(kCreer, chemin, errno);
    if (existe && S_ISLNK(etat.st_mode)) echecRapport(kCreer, chemin, ELOOP);
    if (existe && S_ISDIR(etat.st_mode)) echecRapport(kCreer, chemin, EISDIR);
    if (existe && !S_ISREG(etat.st_mode)) {
        const int fichier = ouvrir(chemin, 0);
        if (fichier < 0) echecRapport(kCreer, chemin, errno);
        return FichierRapport(chemin, {}, Descripteur(fichier), false, societe, magasin, format);
    }
    auto [temporaire, fichier] = temporaireAcote(chemin);
    return FichierRapport(chemin, std::move(temporaire), std::move(fichier), false, societe, magasin, format);
}

// nomLibre is true, so nommer links to the first free name instead of replacing an existing file.
FichierRapport FichierRapport::nouveau(const std::string& societe, const std::string& magasin, std::time_t quand,
                                       FormatCsv format) {
    const std::filesystem::path chemin = cheminRapportParDefaut(societe, magasin, quand);
    creerDossiers(chemin.parent_path(), chemin);
    auto [temporaire, fichier] = temporaireAcote(chemin);
    return FichierRapport(chemin, std::move(temporaire), std::move(fichier), true, societe, magasin, format);
}

// For nomme, rename replaces any existing file in one step; remplace_ records whether one was
// there just before. For nouveau, link fails on a taken name, so the loop tries stem-2.csv,
// stem-3.csv… up to rang 1000. Each candidate is built from the first stem, so it never becomes
// "-2-3". The temporary name is then unlinked. Clearing temporaire_ keeps the destructor from
// acting.
void FichierRapport::nommer() {
    if (!nomLibre_) {
        struct stat etat {};
        remplace_ = ::lstat(chemin_.c_str(), &etat) == 0;
        if (::rename(temporaire_.c_str(), chemin_.c_str()) != 0) echecRapport(kEcrire, chemin_, errno);
    } else {
        const std::filesystem::path premier = chemin_;
        // A link fails where a file has the name: the report of another run of the same second is never replaced.
        for (int rang = 2; ::link(temporaire_.c_str(), chemin_.c_str()) != 0; ++rang) {
            if (errno != EEXIST || rang > 1000) echecRapport(kEcrire, chemin_, errno);
            chemin_.replace_filename(premier.stem().string() + "-" + std::to_string(rang) + ".csv");
        }
        ::unlink(temporaire_.c_str());
    }
    oublierTemporaire(temporaire_);
    temporaire_.clear();
}

// The whole CSV is rebuilt and the first debutEcrit_ bytes are skipped; min guards a shorter text.
// Only a temporary is fsynced, so its content is on disk before it takes the final name. A failing
// close is reported too, and the file is named only after all of these steps succeed.
void FichierRapport::ecrire(const Rapport& rapport) {
    if (fichier_.get() < 0) throw ErreurRapport("Le rapport « " + chemin_.string() + " » est déjà écrit.");
    const std::string texte = csv(rapport, format_);
    if (const int code = toutEcrire(fichier_.get(), std::string_view(texte).substr(std::min(debutEcrit_, texte.size()))))
        echecRapport(kEcrire, chemin_, code);
    if (!temporaire_.empty() && ::fsync(fichier_.get()) != 0) echecRapport(kEcrire, chemin_, errno);
    if (fichier_.fermer() != 0) echecRapport(kEcrire, chemin_, errno);
    if (!temporaire_.empty()) nommer();
}

// If ecrire throws, the temporary object's destructor removes the partial file.
void ecrireRapport(const std::filesystem::path& chemin, const Rapport& rapport, FormatCsv format) {
    FichierRapport::nomme(chemin, rapport.societe, rapport.magasin, format).ecrire(rapport);
}
