/*
 * Wraps one Instruction built lazily from sql_ and serves the rows of its cursor. In the default
 * mode each fetched row's bytes are copied into lignes_, and navigation goes through ordre_, a
 * list of row indexes that sorting reorders. In unidirectional mode accessors read the
 * Instruction's current row buffer directly. Rows are fetched on demand, except that sorting,
 * counting and locating read them all. The connection's end-of-transaction signal lets an open
 * query read its remaining rows or close before its cursor goes.
 */
#include "Requete.h"

#include <algorithm>

#include "ErreurBase.h"
#include "Instruction.h"

Requete::Requete(Connexion& connexion, std::string sql)
    : connexion_(connexion),
      sql_(std::move(sql)),
      finTransaction_(connexion.finTransaction().ecouter(
          [this](std::uint32_t transaction, bool finAttachement) { avantFinTransaction(transaction, finAttachement); })) {}

// Close errors are swallowed because a destructor must not throw; the statement is dropped only
// after its cursor is closed.
Requete::~Requete() {
    try {
        close();
    } catch (const ErreurBase&) {
    }
    instruction_.reset();
}

// Closing and dropping the statement makes the next preparer or open build one from the new text;
// parametres_ is kept.
void Requete::setSql(std::string sql) {
    close();
    instruction_.reset();
    sql_ = std::move(sql);
}

void Requete::preparer() {
    creerInstruction();
    instruction_->preparer();
}

void Requete::setDiscrete(bool discrete) {
    discrete_ = discrete;
    if (instruction_) instruction_->setDiscrete(discrete);
}

// The statement gets the current discrete_ flag, so a setDiscrete made before it exists still
// applies.
void Requete::creerInstruction() {
    if (instruction_) return;
    instruction_ = std::make_unique<Instruction>(connexion_, sql_);
    instruction_->setDiscrete(discrete_);
}

bool Requete::preparee() const { return instruction_ && instruction_->preparee(); }

// Acts only when this query is open and its cursor belongs to the ending transaction, or when the
// whole attachment ends. A default-mode query then reads every remaining row into its cache, so
// they stay readable after the cursor goes. In every other case, or if that reading fails, it
// closes; errors never leave this noexcept method.
void Requete::avantFinTransaction(std::uint32_t transaction, bool finAttachement) noexcept {
    if (!actif_ || (!finAttachement && !instruction_->curseurOuvertDans(transaction))) return;
    try {
        if (!unidirectionnel_ && !finAttachement) {
            while (chargerLigne()) {
            }
            return;
        }
    } catch (const ErreurBase&) {  // rows that cannot all be read are not kept in part
    }
    try {
        close();
    } catch (const ErreurBase&) {
    }
}

void Requete::open() {
    if (actif_) return;
    creerInstruction();
    instruction_->executer(parametres_);
    actif_ = true;
    toutLu_ = false;
    // Every row has the same byte size, so cached row k starts at k × tailleLigne_: with 40-byte
    // rows, row 3 starts at byte 120.
    tailleLigne_ = instruction_->ligne().size();
    lignes_.clear();
    ordre_.clear();
    position_ = 0;
    if (unidirectionnel_) {
        eof_ = !instruction_->lireLigne();
        return;
    }
    if (!tri_.empty()) {
        const int champ = indiceChamp(tri_);
        while (chargerLigne()) {
        }
        // Sorts indexes, not bytes, by the field's text; stable_sort keeps the server's order
        // among equal keys.
        std::stable_sort(ordre_.begin(), ordre_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return instruction_->texte(&lignes_[a * tailleLigne_], champ) <
                   instruction_->texte(&lignes_[b * tailleLigne_], champ);
        });
    } else {
        // Without sorting only the first row is fetched; eof_ is true when there was none.
        chargerLigne();
    }
    eof_ = ordre_.empty();
}

void Requete::close() {
    if (!actif_) return;
    actif_ = false;
    eof_ = true;
    lignes_.clear();
    // shrink_to_fit gives the cache's memory back, not just its contents.
    lignes_.shrink_to_fit();
    ordre_.clear();
    instruction_->fermerCurseur();
}

bool Requete::chargerLigne() {
    // toutLu_ stops further fetches once the cursor has reported its end, so repeated calls after
    // the end return false without touching the statement.
    if (toutLu_ || !instruction_->lireLigne()) {
        toutLu_ = true;
        return false;
    }
    const std::vector<char>& ligne = instruction_->ligne();
    lignes_.insert(lignes_.end(), ligne.begin(), ligne.end());
    // ordre_ starts as 0, 1, 2… in fetch order, and only open's sort reorders it.
    ordre_.push_back(static_cast<std::uint32_t>(ordre_.size()));
    return true;
}

void Requete::exigerActive() const {
    if (!actif_) throw ErreurBase("Opération impossible sur une requête fermée");
}

void Requete::first() {
    exigerActive();
    if (unidirectionnel_) throw ErreurBase("Retour à la première ligne impossible sur une requête unidirectionnelle");
    position_ = 0;
    eof_ = ordre_.empty();
}

void Requete::next() {
    exigerActive();
    if (eof_) return;
    if (unidirectionnel_) {
        eof_ = !instruction_->lireLigne();
        return;
    }
    // Moves within the cache, fetching one more row when at its end. When none is left, position_
    // stays on the last row and only eof_ changes.
    if (position_ + 1 < ordre_.size() || chargerLigne()) {
        ++position_;
    } else {
        eof_ = true;
    }
}

int Requete::recordCount() {
    exigerActive();
    if (unidirectionnel_) throw ErreurBase("Comptage impossible sur une requête unidirectionnelle");
    while (chargerLigne()) {
    }
    return static_cast<int>(ordre_.size());
}

// Reads every row first, then compares the field's text exactly in the current order (sorted if
// tri_ was set). On failure, position_ and eof_ are left as they were.
bool Requete::locate(std::string_view champ, std::string_view valeur) {
    exigerActive();
    const int indice = indiceChamp(champ);
    while (chargerLigne()) {
    }
    for (std::size_t i = 0; i < ordre_.size(); ++i) {
        if (instruction_->texte(&lignes_[ordre_[i] * tailleLigne_], indice) == valeur) {
            position_ = i;
            eof_ = false;
            return true;
        }
    }
    return false;
}

int Requete::indiceChamp(std::string_view nom) const {
    const int indice = instruction_ ? instruction_->indiceColonne(nom) : -1;
    if (indice < 0) throw ErreurBase(std::string("Champ introuvable : ") + std::string(nom));
    return indice;
}

int Requete::nombreChamps() const { return instruction_ ? static_cast<int>(instruction_->nombreColonnes()) : 0; }

// Null when closed or when the cache is empty. In unidirectional mode it is the statement's buffer
// until eof. Otherwise position_ is clamped to the last row.
const char* Requete::ligneCourante() const {
    if (!actif_ || (ordre_.empty() && !unidirectionnel_)) return nullptr;
    if (unidirectionnel_) return eof_ ? nullptr : instruction_->ligne().data();
    return &lignes_[ordre_[std::min(position_, ordre_.size() - 1)] * tailleLigne_];
}

// With no current row, accessors answer NULL, an empty string or 0 instead of throwing.
bool Requete::estNul(int champ) const {
    const char* ligne = ligneCourante();
    return !ligne || instruction_->estNul(ligne, champ);
}

std::string Requete::texte(int champ) const {
    const char* ligne = ligneCourante();
    return ligne ? instruction_->texte(ligne, champ) : std::string();
}

std::string Requete::octets(int champ) const {
    const char* ligne = ligneCourante();
    return ligne ? instruction_->octets(ligne, champ) : std::string();
}

double Requete::reel(int champ) const {
    const char* ligne = ligneCourante();
    return ligne ? instruction_->reel(ligne, champ) : 0;
}

std::int32_t Requete::entier(int champ) const {
    const char* ligne = ligneCourante();
    return ligne ? instruction_->entier(ligne, champ) : 0;
}
