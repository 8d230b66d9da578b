/*
 * Keeps, in an SQLite file beside a run's report, each row of the cost tables that a recalculation
 * overwrote: its key, its values before the run, and those the run left at each of its commits.
 * ReleveAnnulation sits on the connection as its witness and does the recording. ecritureAjoutee
 * notes each key written, avantEnvoi reads the values before, the price snapshot pair diffs a
 * set-wide update, and avantValidation and apresValidation write a commit's rows to the file and
 * then mark that commit done. annulerRecalcul reads the file product by product and rereads what
 * the database holds now. It then restores groups of products in one transaction, falls back to
 * one product at a time when a group fails, and notes the restored products in the file so that a
 * later undo skips them. recalculsRecents lists a folder's undo files and texteAnnulation words an
 * undo's outcome.
 */
#include "Annulation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "BaseSqlite.h"
#include "ErreurBase.h"
#include "Executeur.h"
#include "Explication.h"
#include "Rapport.h"
#include "Rejeu.h"
#include "TablesEcrites.h"
#include "Texte1252.h"
#include "Transaction.h"
#include "base.h"

namespace {

using Valeurs = std::vector<std::optional<double>>;

// ---- A key and values as the file keeps them ----

// The name a key's part has among the statements' parameters (as Parametres keeps it, in upper case).
std::string nomDeParametre(const CleEcrite& partie) {
    std::string nom = partie.parametre;
    // Each byte is widened as unsigned char before toupper, so bytes of 0x80 and above stay
    // defined.
    std::transform(nom.begin(), nom.end(), nom.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return nom;
}

// Each value of the key in the order of the table's key: E a whole number, T a text (its length, ':', its
// bytes), N NULL; each ends with ';'.
std::string cleEncodee(const TableEcrite& table, const Parametres& parametres) {
    // Example: a key NUMBON 12, ORDRE 3 gives "E12;E3;", and a text code AB gives "T2:AB;". The
    // length prefix lets a text hold ';' or ':' without cutting the key. A real value is cut
    // toward zero and tagged E, so 3.9 and 3 give the same bytes. Keys built here serve as map
    // keys, so one row's key must always encode the same way.
    std::string cle;
    for (const CleEcrite& partie : table.cle) {
        const Parametres::Valeur& valeur = parametres.valeur(nomDeParametre(partie));
        switch (valeur.type) {
            case Parametres::Type::Entier: cle += "E" + std::to_string(valeur.entier) + ";"; break;
            case Parametres::Type::Texte: cle += "T" + std::to_string(valeur.texte.size()) + ":" + valeur.texte + ";"; break;
            case Parametres::Type::Reel: cle += "E" + std::to_string(static_cast<long long>(valeur.reel)) + ";"; break;
            case Parametres::Type::Nul: cle += "N;"; break;
        }
    }
    return cle;
}

// The key's values back, named as the statements bind them; nullopt when the bytes are not such a key.
std::optional<Parametres> valeursCle(const TableEcrite& table, const std::string& cle) {
    // Reverses cleEncodee part by part, in the table's key order, and sets each value under the
    // part's own parameter name.
    Parametres parametres;
    std::size_t i = 0;
    for (const CleEcrite& partie : table.cle) {
        // Bytes that run out before every part of the key is read are not a key of this table.
        if (i >= cle.size()) return std::nullopt;
        const char genre = cle[i++];
        if (genre == 'N') {
            parametres.setNul(partie.parametre);
        } else if (genre == 'E') {
            const std::size_t fin = cle.find(';', i);
            // "E;" with no digits is refused.
            if (fin == std::string::npos || fin == i) return std::nullopt;
            try {
                std::size_t lus = 0;
                const long long n = std::stoll(cle.substr(i, fin - i), &lus);
                // The whole token must be a number and fit in 32 bits. For example, "12x" is
                // refused because stoll reads only 2 of its 3 bytes.
                if (lus != fin - i || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
                parametres.setEntier(partie.parametre, static_cast<std::int32_t>(n));
            } catch (const std::exception&) {
                return std::nullopt;
            }
            i = fin;
        } else if (genre == 'T') {
            const std::size_t deuxPoints = cle.find(':', i);
            // At most six digits of length, so stoul never overflows and a text holds under a
            // million bytes.
            if (deuxPoints == std::string::npos || deuxPoints == i || deuxPoints - i > 6) return std::nullopt;
            const std::string longueur = cle.substr(i, deuxPoints - i);
            // Only digits are allowed, because stoul would also take leading spaces or a sign.
            if (longueur.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
            const std::size_t n = std::stoul(longueur);
            // The text bytes must fit inside what is left of the key.
            if (deuxPoints + 1 + n > cle.size()) return std::nullopt;
            parametres.setOctets(partie.parametre, cle.substr(deuxPoints + 1, n));
            i = deuxPoints + 1 + n;
        } else {
            return std::nullopt;
        }
        // Every part, including N, must be closed by ';'.
        if (i >= cle.size() || cle[i] != ';') return std::nullopt;
        ++i;
    }
    // Trailing bytes refuse the key, so each key has exactly one encoding that reads back.
    if (i != cle.size()) return std::nullopt;
    return parametres;
}

// The key as an operator reads it: "NUMBON 12, ORDRE 3".
std::string texteCle(const TableEcrite& table, const Parametres& cle) {
    // Text values are shown converted from Windows-1252. Any value that is neither text nor a
    // whole number shows as NULL.
    std::string texte;
    for (const CleEcrite& partie : table.cle) {
        const Parametres::Valeur& valeur = cle.valeur(nomDeParametre(partie));
        texte += std::string(texte.empty() ? "" : ", ") + partie.colonne + " " +
                 (valeur.type == Parametres::Type::Texte    ? depuisWindows1252(valeur.texte)
                  : valeur.type == Parametres::Type::Entier ? std::to_string(valeur.entier)
                                                            : std::string("NULL"));
    }
    return texte;
}

// Each column: 2 when the run left it as it was (nothing more), else its value before then the value the run left,
// each as one byte (0 NULL, 1 a value) and, for a value, the double's eight bytes.
std::string valeursEncodees(const ValeursChangees& v) {
    // Example with two columns, the first left at 5 and the second changed from NULL to 2.5. The
    // bytes are \2, then \0 with eight zero bytes, then \1 with the eight bytes of 2.5: nineteen
    // bytes in all. The doubles are copied in the machine's own representation. The loop reads
    // ecrit at the same index as avant, so both vectors must have the same size.
    std::string octets;
    const auto valeur = [&](const std::optional<double>& x) {
        octets += x ? '\1' : '\0';
        char brut[sizeof(double)] = {};
        if (x) std::memcpy(brut, &*x, sizeof brut);
        octets.append(brut, sizeof brut);
    };
    for (std::size_t c = 0; c < v.avant.size(); ++c) {
        if (v.avant[c] == v.ecrit[c]) {
            octets += '\2';
            continue;
        }
        valeur(v.avant[c]);
        valeur(v.ecrit[c]);
    }
    return octets;
}

// The columns back into v (those left as they were: not changed, no value); false when the bytes are not such.
bool valeursDecodees(const std::string& octets, std::size_t colonnes, ValeursChangees& v) {
    std::size_t i = 0;
    const auto valeur = [&](std::optional<double>& x) {
        // A value needs its flag byte, which must be 0 or 1, followed by eight bytes.
        if (i + 1 + sizeof(double) > octets.size() || (octets[i] != '\0' && octets[i] != '\1')) return false;
        double lue = 0;
        std::memcpy(&lue, octets.data() + i + 1, sizeof lue);
        x = octets[i] ? std::optional(lue) : std::nullopt;
        i += 1 + sizeof(double);
        return true;
    };
    // Unchanged columns keep nullopt in both avant and ecrit and false in change, so readers must
    // check change before trusting a value (Retour::ecrit does).
    v.avant.assign(colonnes, std::nullopt);
    v.ecrit.assign(colonnes, std::nullopt);
    v.change.assign(colonnes, false);
    for (std::size_t c = 0; c < colonnes; ++c) {
        // \2 marks a column the run left as it was: it has no value bytes.
        if (i < octets.size() && octets[i] == '\2') {
            ++i;
            continue;
        }
        if (!valeur(v.avant[c]) || !valeur(v.ecrit[c])) return false;
        v.change[c] = true;
    }
    // Bytes left over after the last column mean the blob is not one of these.
    return i == octets.size();
}

std::string texteValeur(const std::optional<double>& valeur) {
    // Uses four decimals in the French CSV number format, or the word NULL.
    return valeur ? texteNombre(*valeur, 4, FormatCsv::Francais) : "NULL";
}

std::string maintenant() {
    // Local time as "YYYY-MM-DD HH:MM:SS". Text of this form sorts in time order. localtime_r
    // fills its own tm rather than a shared one.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char texte[32];
    std::strftime(texte, sizeof texte, "%Y-%m-%d %H:%M:%S", &tm);
    return texte;
}

// "2026-12-14 10:32:05" as "14/12/2026 à 10:32".
std::string dateLisible(const std::string& iso) {
    // Text shorter than "YYYY-MM-DD HH:MM" comes back unchanged.
    if (iso.size() < 16) return iso;
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " à " + iso.substr(11, 5);
}

// The file has one header row. It has one validations row per commit of the run (faite set once
// that commit is done) and one valeurs row per row changed per commit. It also has one annulations
// row per undo and one retablis row per product an undo has put back.
constexpr const char* kSchema =
    "CREATE TABLE pmupstock_annulation(version INTEGER NOT NULL, societe TEXT NOT NULL, base TEXT NOT NULL, "
    "magasin TEXT NOT NULL, portee TEXT NOT NULL, debut TEXT NOT NULL, rapport TEXT NOT NULL);\n"
    "CREATE TABLE validations(numero INTEGER PRIMARY KEY, faite INTEGER NOT NULL);\n"
    "CREATE TABLE valeurs(validation INTEGER NOT NULL, tab TEXT NOT NULL, cle BLOB NOT NULL, ligne BLOB NOT NULL, "
    "unite TEXT NOT NULL, valeurs BLOB NOT NULL);\n"
    "CREATE TABLE annulations(quand TEXT NOT NULL, retablis INTEGER NOT NULL, laisses INTEGER NOT NULL);\n"
    "CREATE TABLE retablis(unite TEXT PRIMARY KEY);";

}  // namespace

// ---- The file ----

FichierAnnulation::FichierAnnulation(std::filesystem::path chemin, std::unique_ptr<BaseSqlite> base,
                                     EnteteAnnulation entete)
    : chemin_(std::move(chemin)), base_(std::move(base)), entete_(std::move(entete)) {}

FichierAnnulation::FichierAnnulation(FichierAnnulation&&) noexcept = default;
FichierAnnulation::~FichierAnnulation() = default;

FichierAnnulation FichierAnnulation::creer(const std::filesystem::path& chemin, const EnteteAnnulation& entete) {
    // Made empty and private first: SQLite would give it the default mode, and cost data is the owner's only.
    const int fichier = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL fails when the path already exists and O_NOFOLLOW refuses a symbolic link there, so
    // an existing file is never taken over.
    if (fichier < 0)
        throw ErreurRapport("Le fichier d'annulation " + chemin.string() + " ne peut pas être créé : " +
                            std::strerror(errno) + ".");
    ::close(fichier);
    try {
        auto base = std::make_unique<BaseSqlite>(chemin, BaseSqlite::Ouverture::Ecrire);
        // WAL journaling with NORMAL sync: each commit of the run writes to the file without a
        // full sync of the main database.
        base->executer("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        // The schema is created in one transaction, so a failure leaves no partial tables.
        base->executer(std::string("BEGIN;") + kSchema + "COMMIT;");
        InstructionSqlite(*base, "INSERT INTO pmupstock_annulation VALUES (?, ?, ?, ?, ?, ?, ?)")
            .lier(1, std::int64_t(entete.version))
            .lier(2, entete.societe)
            .lier(3, entete.base)
            .lier(4, entete.magasin)
            .lier(5, entete.portee)
            .lier(6, entete.debut)
            .lier(7, entete.rapport)
            .executer();
        return FichierAnnulation(chemin, std::move(base), entete);
    } catch (const ErreurSqlite& erreur) {
        // On any SQLite failure the file just made is removed, so its name is free again before
        // the error goes up.
        std::filesystem::remove(chemin);
        throw ErreurRapport("Le fichier d'annulation " + chemin.string() + " ne peut pas être écrit : " + erreur.what() + ".");
    }
}

FichierAnnulation FichierAnnulation::ouvrir(const std::filesystem::path& chemin) {
    const std::string nom = chemin.string();
    std::error_code code;
    // symlink_status does not follow links, so a symbolic link is refused as not a regular file.
    const auto etat = std::filesystem::symlink_status(chemin, code);
    if (code || !std::filesystem::exists(etat))
        throw ErreurFichierAnnulation("fichier d'annulation introuvable : " + nom);
    if (!std::filesystem::is_regular_file(etat))
        throw ErreurFichierAnnulation(nom + " n'est pas un fichier d'annulation (ni un fichier ordinaire)");
    try {
        // Opened for writing because an undo notes restored products and its own mark in the file.
        auto base = std::make_unique<BaseSqlite>(chemin, BaseSqlite::Ouverture::Ecrire);
        // quick_check's first row must read "ok" before anything else is trusted.
        InstructionSqlite verification(*base, "PRAGMA quick_check");
        if (!verification.pas() || verification.texte(0) != "ok")
            throw ErreurSqlite("fichier endommagé");
        InstructionSqlite lecture(*base, "SELECT version, societe, base, magasin, portee, debut, rapport FROM pmupstock_annulation");
        if (!lecture.pas()) throw ErreurSqlite("en-tête absent");
        EnteteAnnulation entete;
        entete.version = static_cast<int>(lecture.entier(0));
        // Only format numbers from 1 up to this program's kVersionFichierAnnulation are read.
        if (entete.version > kVersionFichierAnnulation || entete.version < 1)
            throw ErreurFichierAnnulation(nom + " a été écrit par une version plus récente du programme (format " +
                                          std::to_string(entete.version) + ", celle-ci lit le format " +
                                          std::to_string(kVersionFichierAnnulation) +
                                          ") : annulez le recalcul avec cette version-là ; rien n'est modifié.");
        entete.societe = lecture.texte(1);
        entete.base = lecture.texte(2);
        entete.magasin = lecture.texte(3);
        entete.portee = lecture.texte(4);
        entete.debut = lecture.texte(5);
        entete.rapport = lecture.texte(6);
        FichierAnnulation fichier(chemin, std::move(base), entete);
        fichier.lire();  // every row readable, or the file is refused now
        return fichier;
    } catch (const ErreurSqlite& erreur) {
        // Each SQLite error here, including a damaged row found by lire, becomes a refusal that
        // says nothing was changed.
        throw ErreurFichierAnnulation(nom + " n'est pas un fichier d'annulation lisible (endommagé, tronqué ou d'un "
                                            "autre programme : " + erreur.what() + ") ; rien n'est modifié.");
    }
}

// Called before the database commit: this commit's rows land in one file transaction with faite at
// 0, and validationFaite sets it once the database commit is done. A run killed between the two
// leaves faite at 0, which unitesDuFichier treats as values the run may have left.
void FichierAnnulation::ecrireValidation(int numero, const std::vector<ValeursChangees>& valeurs) {
    base_->executer("BEGIN");
    try {
        InstructionSqlite(*base_, "INSERT INTO validations VALUES (?, 0)").lier(1, std::int64_t(numero)).executer();
        InstructionSqlite insertion(*base_, "INSERT INTO valeurs VALUES (?, ?, ?, ?, ?, ?)");
        for (const ValeursChangees& v : valeurs) {
            insertion.lier(1, std::int64_t(numero))
                .lier(2, v.table)
                .lierOctets(3, v.cle)
                .lierOctets(4, v.ligne)
                .lier(5, v.unite)
                .lierOctets(6, valeursEncodees(v))
                .executer();
        }
        base_->executer("COMMIT");
    } catch (...) {
        // Rolls back so that a commit is never half recorded, then sends the error on.
        base_->executer("ROLLBACK");
        throw;
    }
}

void FichierAnnulation::validationFaite(int numero) {
    // Marks the commit done after the database has committed it.
    InstructionSqlite(*base_, "UPDATE validations SET faite = 1 WHERE numero = ?").lier(1, std::int64_t(numero)).executer();
}

void FichierAnnulation::setRapport(const std::string& rapport) {
    InstructionSqlite(*base_, "UPDATE pmupstock_annulation SET rapport = ?").lier(1, rapport).executer();
    // Keeps the header held in memory in step with the file.
    entete_.rapport = rapport;
}

// Leaving WAL mode folds the write-ahead log back into the main file, so the undo file is a single
// file again.
void FichierAnnulation::fermer() { base_->executer("PRAGMA journal_mode=DELETE"); }

std::vector<FichierAnnulation::Enregistrement> FichierAnnulation::lire() const {
    std::vector<Enregistrement> enregistrements;
    // Rows come in commit order and, within a commit, in insertion order. unitesDuFichier depends
    // on this to let the latest commit win.
    InstructionSqlite lecture(*base_,
                              "SELECT v.validation, w.faite, v.tab, v.cle, v.ligne, v.unite, v.valeurs "
                              "FROM valeurs v JOIN validations w ON w.numero = v.validation ORDER BY v.validation, v.rowid");
    while (lecture.pas()) {
        Enregistrement e;
        e.validation = static_cast<int>(lecture.entier(0));
        e.faite = lecture.entier(1) != 0;
        e.valeurs.table = lecture.texte(2);
        e.valeurs.cle = lecture.texte(3);
        e.valeurs.ligne = lecture.texte(4);
        e.valeurs.unite = lecture.texte(5);
        const auto& tables = tablesEcrites();
        const auto table = std::find_if(tables.begin(), tables.end(), [&](const TableEcrite& t) { return e.valeurs.table == t.nom; });
        // The table must be one of the written tables and the key must decode. The row field holds
        // eight bytes for a table with several rows per key, and nothing otherwise.
        if (table == tables.end() || !valeursCle(*table, e.valeurs.cle) ||
            e.valeurs.ligne.size() != (table->plusieursLignes ? 8u : 0u))
            throw ErreurSqlite("une ligne de la table " + e.valeurs.table + " est illisible");
        // The values are decoded against that table's column count.
        if (!valeursDecodees(lecture.texte(6), table->colonnes.size(), e.valeurs))
            throw ErreurSqlite("des valeurs de la table " + e.valeurs.table + " sont illisibles");
        enregistrements.push_back(std::move(e));
    }
    return enregistrements;
}

std::vector<FichierAnnulation::Annulee> FichierAnnulation::annulations() const {
    std::vector<Annulee> annulees;
    // Undos in the order they were noted.
    InstructionSqlite lecture(*base_, "SELECT quand, retablis, laisses FROM annulations ORDER BY rowid");
    while (lecture.pas())
        annulees.push_back({lecture.texte(0), static_cast<int>(lecture.entier(1)), static_cast<int>(lecture.entier(2))});
    return annulees;
}

void FichierAnnulation::noterRetablis(const std::vector<std::string>& unites) {
    // An empty list opens no transaction.
    if (unites.empty()) return;
    base_->executer("BEGIN");
    try {
        // OR IGNORE keeps a product noted twice as a single row.
        InstructionSqlite insertion(*base_, "INSERT OR IGNORE INTO retablis VALUES (?)");
        for (const std::string& unite : unites) insertion.lier(1, unite).executer();
        base_->executer("COMMIT");
    } catch (...) {
        base_->executer("ROLLBACK");
        throw;
    }
}

std::set<std::string> FichierAnnulation::retablis() const {
    std::set<std::string> unites;
    InstructionSqlite lecture(*base_, "SELECT unite FROM retablis");
    while (lecture.pas()) unites.insert(lecture.texte(0));
    return unites;
}

void FichierAnnulation::noterAnnulation(const Annulee& annulee) {
    InstructionSqlite(*base_, "INSERT INTO annulations VALUES (?, ?, ?)")
        .lier(1, annulee.quand)
        .lier(2, std::int64_t(annulee.retablis))
        .lier(3, std::int64_t(annulee.laisses))
        .executer();
}

std::filesystem::path cheminAnnulation(const std::filesystem::path& rapport) {
    std::filesystem::path chemin = rapport;
    // Example: "dossier/x.csv" gives "dossier/x" with kExtensionAnnulation in place of ".csv".
    return chemin.replace_extension(kExtensionAnnulation);
}

FichierAnnulation creerFichierAnnulation(const std::filesystem::path& chemin, const EnteteAnnulation& entete) {
    std::error_code code;
    // Errors making the folder are ignored here, because creer reports a path it cannot create.
    std::filesystem::create_directories(chemin.parent_path(), code);
    std::filesystem::path libre = chemin;
    // Tries x, then x-2, x-3 and so on until a name is unused. A dangling link counts as used.
    // creer's O_EXCL still refuses a name taken in the meantime.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(libre, code)); ++n)
        libre.replace_filename(chemin.stem().string() + "-" + std::to_string(n) + kExtensionAnnulation);
    return FichierAnnulation::creer(libre, entete);
}

// ---- What a run overwrites ----

namespace {

// The price statements' columns of every product, read whole.
constexpr const char* kSqlLecturePrix =
    "select c_produit, puht, p_distht, p_vent1ht, p_vent2ht, prix_vent3, prix_vent4, prix_vent5 from produit";

}  // namespace

ReleveAnnulation::ReleveAnnulation(Connexion& connexion, const Rejeu& rejeu, std::filesystem::path chemin,
                                   EnteteAnnulation entete)
    : connexion_(connexion), rejeu_(rejeu), chemin_(std::move(chemin)), entete_(std::move(entete)), lectures_(connexion) {
    // Registers one read per written table; lectureDeTable_ is indexed by the table's number in
    // tablesEcrites.
    for (const TableEcrite& table : tablesEcrites())
        lectureDeTable_.push_back(lectures_.inscrire(sqlLectureTable(table), table.colonnes.size(), table.plusieursLignes));
    // The connection calls back into this object while it is its witness, so the connection must
    // outlive it; the destructor removes it.
    connexion_.setTemoin(this);
}

ReleveAnnulation::~ReleveAnnulation() { connexion_.setTemoin(nullptr); }

void ReleveAnnulation::ecritureAjoutee(const Executeur& executeur) {
    // Statements that write no tracked table are ignored.
    const std::optional<std::size_t> table = rejeu_.tableEcrite(executeur);
    if (!table) return;
    Cle cle{*table, cleEncodee(tablesEcrites()[*table], executeur.parametres())};
    // The first time a key is seen, the product in hand (unite_) is recorded and the key is queued
    // for its read of the values before. Later writes of the same key within the run reuse that
    // first record.
    const auto [place, nouveau] = suivis_.try_emplace(cle);
    if (nouveau) {
        place->second.table = *table;
        place->second.unite = unite_;
        aLire_.push_back(cle);
    }
    // Every write lists the key for this commit, whether or not it was seen before.
    ecrits_.insert(std::move(cle));
}

void ReleveAnnulation::lireValeurs(const std::vector<Cle>& cles, bool avant) {
    if (cles.empty()) return;
    // Several keys are read together as one batch of reads.
    lectures_.preparer();
    for (const Cle& cle : cles) {
        lectures_.ajouter(lectureDeTable_[cle.first], *valeursCle(tablesEcrites()[cle.first], cle.second));
        if (!avant)
            for (auto& [ligne, suivie] : suivis_.at(cle).lignes) suivie.ecrit.reset();
    }
    for (ProgrammeLectures::Ligne& lue : lectures_.lire()) {
        Suivi& suivi = suivis_.at(cles.at(lue.lecture));
        // Rows are padded or cut to the table's column count, so comparisons always see the same
        // length.
        lue.valeurs.resize(tablesEcrites()[suivi.table].colonnes.size());
        if (avant) {
            // The values before, stored per row under its cleLigne.
            suivi.lignes[lue.cleLigne].avant = std::move(lue.valeurs);
        } else if (const auto ligne = suivi.lignes.find(lue.cleLigne); ligne != suivi.lignes.end()) {
            ligne->second.ecrit = std::move(lue.valeurs);  // a row come meanwhile was none of the run's
        }
    }
}

void ReleveAnnulation::avantEnvoi() {
    std::vector<Cle> cles;
    // Only keys first seen since the last send; the swap leaves aLire_ empty for the next
    // statements.
    cles.swap(aLire_);
    lireValeurs(cles, true);
}

std::map<std::string, Valeurs> ReleveAnnulation::lirePrix() {
    std::map<std::string, Valeurs> prix;
    Requete lecture(connexion_, kSqlLecturePrix);
    // Read forward only, because the whole table is walked once.
    lecture.setUnidirectionnel(true);
    lecture.open();
    for (; !lecture.eof(); lecture.next()) {
        Valeurs valeurs;
        for (int c = 1; c <= static_cast<int>(kColonnesProduit.size()); ++c)
            valeurs.push_back(lecture.estNul(c) ? std::nullopt : std::optional(lecture.reel(c)));
        Parametres cle;
        // The code is converted to Windows-1252 and encoded as PRODUIT's key, so it matches keys
        // that cleEncodee builds from statements.
        cle.setOctets("c_produit", versWindows1252(lecture.texte(0)));
        prix.emplace(cleEncodee(tablesEcrites()[numeroTableEcrite("PRODUIT")], cle), std::move(valeurs));
    }
    return prix;
}

// A set-wide price update is not seen statement by statement, so every product's prices are taken
// before it and compared after it.
void ReleveAnnulation::avantMiseAJourEnsemble() { prixAvant_ = lirePrix(); }

void ReleveAnnulation::apresMiseAJourEnsemble() {
    // Without a snapshot taken first, nothing is compared.
    if (!prixAvant_) return;
    const std::size_t table = numeroTableEcrite("PRODUIT");
    for (auto& [cle, apres] : lirePrix()) {
        const auto avant = prixAvant_->find(cle);
        // Products absent from the snapshot or with unchanged prices are skipped.
        if (avant == prixAvant_->end() || avant->second == apres) continue;
        const Cle cleSuivie{table, cle};
        const auto [place, nouveau] = suivis_.try_emplace(cleSuivie);
        // A product already tracked keeps its first values before. A new one is tracked under its
        // code, row "", with the snapshot's prices as its values before.
        if (nouveau) {
            place->second.table = table;
            place->second.unite = depuisWindows1252(valeursCle(tablesEcrites()[table], cle)->valeur("C_PRODUIT").texte);
            place->second.lignes[""].avant = avant->second;
        }
        ecrits_.insert(cleSuivie);
    }
    // Dropped, so the next update starts from a fresh snapshot.
    prixAvant_.reset();
}

// Runs after this commit's writes and before the database commit. It reads the current values of
// the keys written in this commit, then records in the file the rows that hold something new.
void ReleveAnnulation::avantValidation() {
    std::vector<Cle> cles;
    for (const Cle& cle : ecrits_)
        if (!suivis_.at(cle).lignes.empty()) cles.push_back(cle);
    lireValeurs(cles, false);
    std::vector<ValeursChangees> changees;
    for (const Cle& cle : cles) {
        Suivi& suivi = suivis_.at(cle);
        // Rows that hold their values from before cost nothing, unless an earlier commit kept others of theirs.
        const bool change = std::any_of(suivi.lignes.begin(), suivi.lignes.end(), [](const auto& ligne) {
            return ligne.second.ecrit && ligne.second.avant != *ligne.second.ecrit;
        });
        // Example: a key written at commit 1 with no change is skipped. If commit 2 changes it, it
        // is recorded. If commit 3 writes it back to its values before, it is still recorded, so
        // an undo sees its latest state.
        if (!suivi.enregistre && !change) continue;
        suivi.enregistre = true;
        for (const auto& [ligne, suivie] : suivi.lignes)
            if (suivie.ecrit)
                changees.push_back(
                    {tablesEcrites()[suivi.table].nom, cle.second, ligne, suivi.unite, suivie.avant, *suivie.ecrit, {}});
    }
    // The file is created at the first commit, so a run that never commits leaves none.
    if (!fichier_) fichier_.emplace(creerFichierAnnulation(chemin_, entete_));
    // Commits are numbered 1, 2, 3 in the file.
    ++validation_;
    fichier_->ecrireValidation(validation_, changees);
}

void ReleveAnnulation::apresValidation() {
    // Needs avantValidation to have run first, since it is what creates the file.
    fichier_->validationFaite(validation_);
    // Only this commit's keys are cleared; suivis_ keeps the values from before the run for the
    // rest of the run.
    ecrits_.clear();
}

// ---- Taking a run back ----

namespace {

// What the file says of one row: its values before the run, and those the run left at its last commit done (and
// at the commit after it, begun but perhaps not done when the run was killed).
struct Retour {
    // Index of the table in tablesEcrites.
    std::size_t table = 0;
    std::string cle, ligne;
    std::vector<bool> change;  // the columns the run changed, at any of its commits
    Valeurs avant;
    // ecritFait holds the values of the last commit that was done. ecritPeutEtre holds those of a
    // later commit that was never marked done.
    std::optional<ValeursChangees> ecritFait, ecritPeutEtre;
    // What the run left in column c at that commit: a column it had left as it was holds its value before.
    std::optional<double> ecrit(const ValeursChangees& v, std::size_t c) const { return v.change[c] ? v.ecrit[c] : avant[c]; }
};

struct Unite {
    // The product code the row was written under.
    std::string produit;
    std::vector<Retour> retours;
};

// The products of the run not yet put back by an earlier undo.
std::vector<Unite> unitesDuFichier(const FichierAnnulation& fichier) {
    // Products an earlier undo noted as put back are read once, to be left out at the end.
    const std::set<std::string> retablis = fichier.retablis();
    using Place = std::tuple<std::string, std::string, std::string>;  // table name, key, row
    std::map<Place, std::pair<std::string, Retour>> retours;             // the product, and the row
    std::vector<std::string> ordre;  // the products in the order the run reached them
    std::set<std::string> vus;
    for (const FichierAnnulation::Enregistrement& e : fichier.lire()) {
        // A table, key and row seen at several commits merge into one Retour.
        auto [place, nouveau] = retours.try_emplace(Place{e.valeurs.table, e.valeurs.cle, e.valeurs.ligne});
        auto& [unite, retour] = place->second;
        if (nouveau) {
            unite = e.valeurs.unite;
            retour.table = numeroTableEcrite(e.valeurs.table);
            retour.cle = e.valeurs.cle;
            retour.ligne = e.valeurs.ligne;
            retour.change.assign(e.valeurs.change.size(), false);
            retour.avant.assign(e.valeurs.change.size(), std::nullopt);
            // Product order is the order of first appearance in the file.
            if (vus.insert(unite).second) ordre.push_back(unite);
        }
        // A column changed at any commit counts as changed for the row.
        for (std::size_t c = 0; c < e.valeurs.change.size(); ++c)
            if (e.valeurs.change[c]) {
                retour.change[c] = true;
                retour.avant[c] = e.valeurs.avant[c];  // the same at every commit: the value before the run
            }
        // Rows come in commit order, so a done commit replaces the previous one and drops an
        // earlier pending one. Only a commit after the last done one can stay pending.
        if (e.faite) {
            retour.ecritFait = e.valeurs;
            retour.ecritPeutEtre.reset();
        } else {
            retour.ecritPeutEtre = e.valeurs;
        }
    }
    // Groups the rows by product.
    std::map<std::string, Unite> unites;
    for (auto& [place, valeur] : retours) {
        Unite& unite = unites[valeur.first];
        unite.produit = valeur.first;
        unite.retours.push_back(std::move(valeur.second));
    }
    std::vector<Unite> liste;
    for (const std::string& produit : ordre)
        if (!retablis.count(produit)) liste.push_back(std::move(unites[produit]));
    return liste;
}

// What a product's rows hold now, decided: put back, already as before, or changed since (why).
struct Decision {
    // A product with no row to restore stays DejaAvant.
    enum class Genre { ARetablir, DejaAvant, Change } genre = Genre::DejaAvant;
    std::string raison;
    // The rows to put back: the row's place in the unit, and what it holds now (the restoring statement's guard).
    std::vector<std::pair<std::size_t, Valeurs>> aRetablir;
};

// actuelles: for each row of the unit, the values of the rows its key and RDB$DB_KEY find now.
Decision decider(const Unite& unite, const std::vector<std::vector<Valeurs>>& actuelles) {
    // Each row must be found exactly once. If it holds its values before, it needs nothing. If it
    // holds what the run left, it is restored. Otherwise the whole product is left, with the
    // reason, and its queued rows are dropped, so a product is never put back in part.
    Decision decision;
    for (std::size_t k = 0; k < unite.retours.size(); ++k) {
        const Retour& retour = unite.retours[k];
        const TableEcrite& table = tablesEcrites()[retour.table];
        const std::string ou = std::string(table.nom) + " (" + texteCle(table, *valeursCle(table, retour.cle)) + ")";
        const auto change = [&](const std::string& raison) {
            decision.genre = Decision::Genre::Change;
            decision.raison = ou + " : " + raison;
            decision.aRetablir.clear();
            return decision;
        };
        if (actuelles[k].size() != 1)
            return change(actuelles[k].empty() ? "la ligne n'y est plus" : "plusieurs lignes portent cette clé");
        const Valeurs& maintenant = actuelles[k].front();
        // Only the columns the run changed count: the others it left as they were.
        const auto tient = [&](const auto& valeur) {
            for (std::size_t c = 0; c < table.colonnes.size(); ++c)
                if (retour.change[c] && maintenant[c] != valeur(c)) return false;
            return true;
        };
        // Example: a column was 10 before, the run wrote 12, and now reads 10: nothing to do for
        // this row.
        if (tient([&](std::size_t c) { return retour.avant[c]; })) continue;
        const auto tientCeQuIlAEcrit = [&](const std::optional<ValeursChangees>& v) {
            return v && tient([&](std::size_t c) { return retour.ecrit(*v, c); });
        };
        // Now 15 in that column matches neither the done commit nor the pending one.
        if (!tientCeQuIlAEcrit(retour.ecritFait) && !tientCeQuIlAEcrit(retour.ecritPeutEtre)) {
            // The reason quotes the latest commit's values, the pending one when it exists.
            const ValeursChangees& derniere = retour.ecritPeutEtre ? *retour.ecritPeutEtre : *retour.ecritFait;
            for (std::size_t c = 0; c < table.colonnes.size(); ++c)
                if (retour.change[c] && maintenant[c] != retour.ecrit(derniere, c))
                    return change(std::string(table.colonnes[c]) + " vaut " + texteValeur(maintenant[c]) +
                                  ", le recalcul y avait écrit " + texteValeur(retour.ecrit(derniere, c)));
            return change("changé depuis le recalcul");
        }
        // Now 12, what the run left: queued for restoring, with its current values kept as the
        // restoring statement's guard.
        decision.aRetablir.emplace_back(k, maintenant);
    }
    decision.genre = decision.aRetablir.empty() ? Decision::Genre::DejaAvant : Decision::Genre::ARetablir;
    return decision;
}

// At most this many products are read and put back together, in one block that lands whole.
constexpr std::size_t kProduitsParGroupe = 200;

// Reads, decides and puts back the products of the file, group by group, on the company's connection.
class Retablissement {
public:
    Retablissement(Connexion& connexion, std::vector<Unite> unites)
        : connexion_(connexion), unites_(std::move(unites)), lectures_(connexion), ecritures_(connexion) {
        for (const TableEcrite& table : tablesEcrites()) {
            lectureDeTable_.push_back(lectures_.inscrire(sqlLectureTable(table), table.colonnes.size(), table.plusieursLignes));
            // The statements are held by unique_ptr, so they stay at the same address when the
            // vector grows while ecritures_ holds them.
            restaurations_.push_back(std::make_unique<Executeur>(connexion, sqlRetablissementTable(table)));
            ecritures_.inscrire(*restaurations_.back());
        }
    }

    std::size_t taille() const { return unites_.size(); }
    const std::string& produit(std::size_t u) const { return unites_[u].produit; }

    // What the products from debut to fin hold now, decided: each key read once, its rows told apart by their
    // RDB$DB_KEY.
    std::vector<Decision> decider(std::size_t debut, std::size_t fin) {
        lectures_.preparer();
        // A key shared by several rows or products is queued for reading once.
        std::map<std::pair<std::size_t, std::string>, std::size_t> lectureDeCle;  // table and key: its place in the queue
        std::vector<std::pair<std::size_t, std::string>> clesLues;
        for (std::size_t u = debut; u < fin; ++u)
            for (const Retour& retour : unites_[u].retours)
                if (lectureDeCle.try_emplace({retour.table, retour.cle}, clesLues.size()).second) {
                    lectures_.ajouter(lectureDeTable_[retour.table], *valeursCle(tablesEcrites()[retour.table], retour.cle));
                    clesLues.emplace_back(retour.table, retour.cle);
                }
        // A multimap per key, so two rows found under one row key show up as two.
        std::vector<std::multimap<std::string, Valeurs>> lues(clesLues.size());  // by row
        for (ProgrammeLectures::Ligne& ligne : lectures_.lire()) {
            // Padded to the table's column count, as ::decider compares column by column.
            ligne.valeurs.resize(tablesEcrites()[clesLues.at(ligne.lecture).first].colonnes.size());
            lues[ligne.lecture].emplace(ligne.cleLigne, std::move(ligne.valeurs));
        }
        std::vector<Decision> decisions;
        for (std::size_t u = debut; u < fin; ++u) {
            std::vector<std::vector<Valeurs>> actuelles;
            for (const Retour& retour : unites_[u].retours) {
                const auto& rangees = lues[lectureDeCle.at({retour.table, retour.cle})];
                // The rows found under the row's own row key. Zero or several of them make
                // ::decider leave the product.
                const auto [premiere, derniere] = rangees.equal_range(retour.ligne);
                actuelles.emplace_back();
                for (auto r = premiere; r != derniere; ++r) actuelles.back().push_back(r->second);
            }
            // The leading :: calls the free function that judges one product, not this member.
            decisions.push_back(::decider(unites_[u], actuelles));
        }
        return decisions;
    }

    // Queues the unit's restoring statements; the count numbers to check, and the rows each must touch.
    void ajouter(std::size_t u, const Decision& decision, std::vector<std::pair<std::size_t, int>>& attendus) {
        ecritures_.preparer();
        for (const auto& [k, maintenant] : decision.aRetablir) {
            const Retour& retour = unites_[u].retours[k];
            const TableEcrite& table = tablesEcrites()[retour.table];
            Executeur& restauration = *restaurations_[retour.table];
            const Parametres cle = *valeursCle(table, retour.cle);
            // DK picks the exact row on tables with several rows per key.
            if (table.plusieursLignes) restauration.setOctets("DK", retour.ligne);
            for (const Parametres::Valeur& valeur : cle.valeurs()) {
                // Keys hold text as Windows-1252 bytes, so text is converted back before binding.
                if (valeur.type == Parametres::Type::Entier) restauration.setEntier(valeur.nom, valeur.entier);
                else if (valeur.type == Parametres::Type::Texte) restauration.setTexte(valeur.nom, depuisWindows1252(valeur.texte));
                else restauration.setNul(valeur.nom);
            }
            for (std::size_t c = 0; c < table.colonnes.size(); ++c) {
                const std::string n = std::to_string(c + 1);
                const auto lier = [&](const std::string& nom, const std::optional<double>& v) {
                    if (v) restauration.setReel(nom, *v);
                    else restauration.setNul(nom);
                };
                // A is what to write: the value before for columns the run changed, and the
                // current value for the rest, so the rest stay as they are.
                lier("A" + n, retour.change[c] ? retour.avant[c] : maintenant[c]);
                // L is the current value the row must still hold for the statement to touch it.
                lier("L" + n, maintenant[c]);
            }
            // Each restoring statement is expected to touch exactly one row; the recorded number
            // is where its count comes back.
            attendus.emplace_back(ecritures_.ajouter(restauration, true), 1);
        }
    }

    ProgrammeEcritures& ecritures() { return ecritures_; }

private:
    Connexion& connexion_;
    std::vector<Unite> unites_;
    ProgrammeLectures lectures_;
    ProgrammeEcritures ecritures_;
    std::vector<std::size_t> lectureDeTable_;
    std::vector<std::unique_ptr<Executeur>> restaurations_;
};

bool comptesAttendus(const std::vector<std::int64_t>& comptes, const std::vector<std::pair<std::size_t, int>>& attendus) {
    // A guard that no longer matches touches 0 rows, which fails the check for the whole batch.
    return std::all_of(attendus.begin(), attendus.end(),
                       [&](const auto& attendu) { return comptes.at(attendu.first) == attendu.second; });
}

constexpr const char* kChangePendant = "changé par un autre utilisateur pendant l'annulation";

// The report of the run taken back says so at its end.
void marquerRapport(const std::string& rapport, const std::string& ligne) {
    // A run with no report path is only marked in the undo file.
    if (rapport.empty()) return;
    // Opened without O_CREAT and refusing a link, so only an existing regular report is appended
    // to.
    const int fichier = ::open(rapport.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fichier < 0) return;  // a report moved or removed: the undo file keeps the mark
    const std::string texte = "\n" + ligne + "\n";
    [[maybe_unused]] const auto ecrits = ::write(fichier, texte.data(), texte.size());
    ::close(fichier);
}

}  // namespace

std::vector<RecalculConnu> recalculsRecents(const std::filesystem::path& dossier) {
    // An empty folder means the folder of the default report.
    const std::filesystem::path ou = dossier.empty() ? cheminRapportParDefaut("", "", 0).parent_path() : dossier;
    std::vector<RecalculConnu> recalculs;
    std::error_code code;
    // A folder that cannot be read leaves the error in code and yields no entries.
    for (const auto& entree : std::filesystem::directory_iterator(ou, code)) {
        if (entree.path().extension() != kExtensionAnnulation || !entree.is_regular_file(code)) continue;
        try {
            BaseSqlite base(entree.path(), BaseSqlite::Ouverture::Lire);
            InstructionSqlite entete(base, "SELECT version, societe, base, magasin, portee, debut, rapport FROM pmupstock_annulation");
            // A file with no header row is not offered.
            if (!entete.pas()) continue;
            RecalculConnu connu;
            connu.fichier = entree.path();
            connu.entete = {static_cast<int>(entete.entier(0)), entete.texte(1), entete.texte(2), entete.texte(3),
                            entete.texte(4), entete.texte(5), entete.texte(6)};
            InstructionSqlite produits(base, "SELECT count(DISTINCT unite) FROM valeurs");
            if (produits.pas()) connu.produits = static_cast<int>(produits.entier(0));
            InstructionSqlite retablis(base, "SELECT count(*) FROM retablis");
            if (retablis.pas()) connu.retablis = static_cast<int>(retablis.entier(0));
            // A run counts as undone when every product in its file is noted restored; a file with
            // no rows never does.
            connu.annule = connu.produits > 0 && connu.retablis == connu.produits;
            recalculs.push_back(std::move(connu));
        } catch (const ErreurSqlite&) {
            // not an undo file this program can read: not a run to offer
        }
    }
    // Newest first by start text, which sorts by time when written in maintenant's form.
    std::sort(recalculs.begin(), recalculs.end(),
              [](const RecalculConnu& a, const RecalculConnu& b) { return a.entete.debut > b.entete.debut; });
    return recalculs;
}

FichierAnnulation ouvrirFichierAnnulation(const std::filesystem::path& nom) {
    // A path with the undo extension is opened as it is.
    if (nom.extension() == kExtensionAnnulation) return FichierAnnulation::ouvrir(nom);
    const std::filesystem::path voisin = cheminAnnulation(nom);
    std::error_code code;
    // Otherwise the path is taken as a report and its undo file is looked for beside it.
    if (std::filesystem::exists(std::filesystem::symlink_status(voisin, code)))
        return FichierAnnulation::ouvrir(voisin);
    // A report that exists without its undo file is refused, naming the file expected.
    if (std::filesystem::exists(std::filesystem::symlink_status(nom, code)))
        throw ErreurFichierAnnulation("aucun fichier d'annulation à côté du rapport " + nom.string() + " (" +
                                      voisin.filename().string() + " attendu)");
    // When neither exists, ouvrir reports the path as not found.
    return FichierAnnulation::ouvrir(nom);
}

std::string refusBase(const EnteteAnnulation& run, const std::string& base) {
    // An empty answer means the run may be undone here; the bases are compared as exact text.
    if (base == run.base) return {};
    return "la société " + run.societe + " est aujourd'hui dans la base " + base +
           ", le recalcul de ce fichier a écrit dans " + run.base + " : rien n'est modifié";
}

namespace {

// Taking one run back: what would be done, the question, then the products group by group, each group committed
// whole, a group whose products changed meanwhile or are held done again product by product.
class Reprise {
public:
    Reprise(Tdatam& datam, FichierAnnulation& fichier, FenetreLot& fenetre, const DemandeAnnulation& demande)
        : connexion_(datam.dbsource),
          fichier_(fichier),
          fenetre_(fenetre),
          demande_(demande),
          retablissement_(connexion_, unitesDuFichier(fichier)) {
        issue_.run = fichier.entete();
    }

    IssueAnnulation executer() {
        // Decides every product without writing, for the question and for a preview.
        const std::vector<Decision> prevues = prevoir();
        const auto compte = [&](Decision::Genre genre) {
            return std::count_if(prevues.begin(), prevues.end(), [&](const Decision& d) { return d.genre == genre; });
        };
        // For a preview, or when nothing is to be restored, there is no question, no transaction
        // and no mark in the file.
        if (demande_.apercu || compte(Decision::Genre::ARetablir) == 0) {
            for (std::size_t u = 0; u < prevues.size(); ++u) compter(u, prevues[u]);
            // Already undone: nothing to put back, and an earlier undo was noted in this file.
            issue_.dejaAnnule = issue_.retablis.empty() && !fichier_.annulations().empty();
            return issue_;
        }
        if (!demander(compte(Decision::Genre::ARetablir), compte(Decision::Genre::Change))) return issue_;
        // One explicit transaction for the whole undo, waiting verrous.attente on other users'
        // locks. Each group commits within it.
        TransactionExplicite transaction(connexion_, demande_.verrous.attente);
        try {
            // Example: 450 products go in groups 0 to 199, 200 to 399 and 400 to 449, until a stop
            // is noted.
            for (std::size_t debut = 0; debut < retablissement_.taille() && !issue_.arrete; debut += kProduitsParGroupe)
                groupe(transaction, debut, std::min(retablissement_.taille(), debut + kProduitsParGroupe));
        } catch (const std::exception& erreur) {
            issue_.arrete = fenetre_.arretDemande();  // a statement cut short by the stop
            issue_.erreur = (issue_.arrete ? "Annulation arrêtée à la demande pendant les produits " + enCours_ + "."
                                           : std::string(erreur.what())) +
                            "\nLes " + std::to_string(issue_.retablis.size()) +
                            " produits rétablis avant le restent (validés par groupes) ; rien du groupe en cours n'est "
                            "rétabli. Relancez l'annulation pour la terminer.";
        }
        // The undo is noted in the file and the report even after an error.
        noter();
        return issue_;
    }

private:
    // What each product's rows hold now, decided, without writing.
    std::vector<Decision> prevoir() {
        std::vector<Decision> prevues;
        for (std::size_t debut = 0; debut < retablissement_.taille(); debut += kProduitsParGroupe)
            for (Decision& d : retablissement_.decider(debut, std::min(retablissement_.taille(), debut + kProduitsParGroupe)))
                prevues.push_back(std::move(d));
        return prevues;
    }

    // The counts come from the forecast; each group decides again when it runs, so the outcome can
    // differ.
    bool demander(long aRetablir, long changes) {
        const EnteteAnnulation& run = issue_.run;
        const std::string question = "Annuler le recalcul du " + dateLisible(run.debut) + " (société " + run.societe +
                                     ", magasin " + run.magasin + ", " + run.portee + ") : rétablir " +
                                     std::to_string(aRetablir) + " produits" +
                                     (changes ? ", en laisser " + std::to_string(changes) + " changés depuis" : "") + " ?";
        if (fenetre_.confirmer(question)) return true;
        fenetre_.reponduNon("rien n'est rétabli ; la base reste comme le recalcul l'a laissée.");
        issue_.refusee = true;
        return false;
    }

    // The product's decision counted where it belongs.
    void compter(std::size_t u, const Decision& decision) {
        // The product's decision is counted once, where it belongs.
        const std::string& produit = retablissement_.produit(u);
        switch (decision.genre) {
            case Decision::Genre::ARetablir: issue_.retablis.push_back(produit); break;
            case Decision::Genre::Change: issue_.laisses.push_back({produit, decision.raison}); break;
            case Decision::Genre::DejaAvant: ++issue_.dejaAvant; break;
        }
    }

    // The products from debut to fin read, decided and put back in one block; committed, and noted in the file so
    // that no later undo of this run puts them back again over a later run's values.
    void groupe(TransactionExplicite& transaction, std::size_t debut, std::size_t fin) {
        // Products are named for progress and for a stop message.
        enCours_ = retablissement_.produit(debut) + " à " + retablissement_.produit(fin - 1);
        fenetre_.informer("Annulation : produits " + enCours_);
        // Restored products before this group, so that only this group's are noted in the file.
        const std::size_t avant = issue_.retablis.size();
        const std::vector<Decision> decisions = retablissement_.decider(debut, fin);
        std::vector<std::pair<std::size_t, int>> attendus;
        for (std::size_t u = debut; u < fin; ++u)
            if (decisions[u - debut].genre == Decision::Genre::ARetablir)
                retablissement_.ajouter(u, decisions[u - debut], attendus);
        // A savepoint before sending, so a failed group can be undone alone.
        transaction.pointDeReprise();
        if (envoyer(attendus)) {
            for (std::size_t u = debut; u < fin; ++u) compter(u, decisions[u - debut]);
        } else {
            // The group is undone, then each product is tried alone and counted by seul.
            transaction.revenirAuPoint();
            try {
                for (std::size_t u = debut; u < fin; ++u) seul(transaction, u);
            } catch (const std::exception&) {
                // The product that failed is undone back to its start: those put back before it stay.
                transaction.valider();
                noterRetablis(avant);
                throw;
            }
        }
        // Each group is committed before the next starts, then its products are noted.
        transaction.valider();
        noterRetablis(avant);
        fenetre_.produitsRestants(static_cast<int>(retablissement_.taille() - fin));
        // A stop is checked between groups, and only while products remain.
        if (fenetre_.arretDemande() && fin < retablissement_.taille()) {
            issue_.arrete = true;
            issue_.erreur = "Annulation arrêtée à la demande après le produit " + retablissement_.produit(fin - 1) +
                            " : les " + std::to_string(issue_.retablis.size()) +
                            " produits rétablis jusqu'à lui le restent, chacun entier ; relancez l'annulation pour la "
                            "terminer.";
        }
    }

    // Sends what is queued: false when a product's row changed meanwhile (a count short) or another user holds one.
    bool envoyer(const std::vector<std::pair<std::size_t, int>>& attendus) {
        // A count short returns false; a lock error empties the queue and returns false; any other
        // error empties it and goes up.
        try {
            return comptesAttendus(retablissement_.ecritures().envoyer(), attendus);
        } catch (const ErreurBase& erreur) {
            retablissement_.ecritures().vider();
            if (natureErreur(erreur) != NatureErreur::Verrou) throw;
            return false;
        }
    }

    // One product alone, whole or not at all: started again while another user's lock ends in time, left and named
    // when it does not and the undo is to go on.
    void seul(TransactionExplicite& transaction, std::size_t u) {
        // Each try decides again, since the row may have changed between tries.
        const std::string& produit = retablissement_.produit(u);
        const auto debut = std::chrono::steady_clock::now();
        for (;;) {
            const Decision decision = retablissement_.decider(u, u + 1).front();
            if (decision.genre != Decision::Genre::ARetablir) return compter(u, decision);
            std::vector<std::pair<std::size_t, int>> attendus;
            transaction.pointDeReprise();
            try {
                retablissement_.ajouter(u, decision, attendus);
                if (comptesAttendus(retablissement_.ecritures().envoyer(), attendus)) return compter(u, decision);
                // A count short means a row changed after it was read: the product is undone and
                // left as changed during the undo.
                transaction.revenirAuPoint();
                issue_.laisses.push_back({produit, kChangePendant});
                return;
            } catch (const ErreurBase& erreur) {
                retablissement_.ecritures().vider();
                transaction.revenirAuPoint();
                if (natureErreur(erreur) != NatureErreur::Verrou) throw expliquerErreur(erreur, "le produit " + produit);
                // Lock errors are retried until verrous.attente seconds have passed since the
                // first try.
                if (std::chrono::steady_clock::now() - debut < std::chrono::seconds(demande_.verrous.attente)) continue;
                if (!demande_.verrous.passerBloques) throw expliquerErreur(erreur, "le produit " + produit);
                const auto autre = erreur.transactionConcurrente();
                // When blocked products may be passed over, the product is named as blocked, with
                // the other transaction's number when the error gives it.
                issue_.bloques.push_back({produit, "bloqué par un autre utilisateur" +
                                                       (autre ? " (transaction " + std::to_string(*autre) + ")" : "")});
                return;
            }
        }
    }

    void noterRetablis(std::size_t depuis) {
        try {
            // Notes only the products restored since depuis.
            fichier_.noterRetablis({issue_.retablis.begin() + static_cast<std::ptrdiff_t>(depuis), issue_.retablis.end()});
        } catch (const ErreurSqlite&) {
            // They are back in the database: a later undo finds them holding their values from before.
        }
    }

    // The file and the report say the run was taken back, and how far.
    void noter() {
        // Both left and blocked products count as left in the mark.
        const FichierAnnulation::Annulee annulee{maintenant(), static_cast<int>(issue_.retablis.size()),
                                                 static_cast<int>(issue_.laisses.size() + issue_.bloques.size())};
        try {
            fichier_.noterAnnulation(annulee);
        } catch (const ErreurSqlite&) {
            // The values are back in the database; the mark is only a note.
        }
        marquerRapport(issue_.run.rapport, "Recalcul annulé le " + dateLisible(annulee.quand) + " : " +
                                               std::to_string(annulee.retablis) + " produits rétablis, " +
                                               std::to_string(annulee.laisses) + " laissés.");
    }

    Connexion& connexion_;
    FichierAnnulation& fichier_;
    FenetreLot& fenetre_;
    const DemandeAnnulation& demande_;
    Retablissement retablissement_;
    IssueAnnulation issue_;
    std::string enCours_;  // the products of the group in hand
};

}  // namespace

IssueAnnulation annulerRecalcul(Tdatam& datam, FichierAnnulation& fichier, FenetreLot& fenetre,
                                const DemandeAnnulation& demande) {
    // The Reprise is built and run for this one call.
    return Reprise(datam, fichier, fenetre, demande).executer();
}

std::string texteAnnulation(const IssueAnnulation& issue, bool apercu) {
    // Left and blocked products are listed first. A refusal or an already undone run ends the text
    // there.
    std::ostringstream texte;
    texte << (apercu ? "Aperçu de l'annulation" : "Annulation") << " du recalcul du " << dateLisible(issue.run.debut)
          << " (société " << issue.run.societe << ", magasin " << issue.run.magasin << ", " << issue.run.portee << ").\n";
    for (const ProduitLaisse& laisse : issue.laisses)
        texte << "Produit " << laisse.produit << (apercu ? " à laisser" : " laissé") << " tel quel : " << laisse.raison << ".\n";
    for (const ProduitLaisse& bloque : issue.bloques)
        texte << "Produit " << bloque.produit << " non rétabli : " << bloque.raison << ".\n";
    if (issue.refusee) {
        texte << "Annulation refusée : rien n'est modifié.\n";
        return texte.str();
    }
    if (issue.dejaAnnule) {
        texte << "Ce recalcul est déjà annulé : rien n'est à rétablir, rien n'est modifié.\n";
        return texte.str();
    }
    if (!issue.erreur.empty()) texte << issue.erreur << "\n";
    if (apercu && !issue.retablis.empty()) {
        // The products to put back, ten codes a line.
        texte << "Produits à rétablir :";
        // Example: 23 codes print as lines of 10, 10 and 3.
        for (std::size_t i = 0; i < issue.retablis.size(); ++i)
            texte << (i % 10 == 0 ? "\n  " : " ") << issue.retablis[i];
        texte << "\n";
    }
    if (apercu)
        texte << issue.retablis.size() << " produits seraient rétablis, " << issue.laisses.size()
              << " laissés (changés depuis le recalcul) ; rien n'est modifié.\n";
    else
        texte << issue.retablis.size() << " produits rétablis, " << issue.laisses.size()
              << " laissés (changés depuis le recalcul)"
              << (issue.bloques.empty() ? "" : ", " + std::to_string(issue.bloques.size()) + " bloqués") << ".\n";
    return texte.str();
}
