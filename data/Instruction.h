// One prepared statement of a connection: its parameter and row buffers, prepared once per attachment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Connexion.h"
#include "Parametres.h"
#include "Poignees.h"
#include "TexteSql.h"
#include "TypesSql.h"

class Instruction {
public:
    Instruction(Connexion& connexion, std::string_view sql);
    ~Instruction();
    Instruction(const Instruction&) = delete;
    Instruction& operator=(const Instruction&) = delete;

    const std::string& sql() const { return sql_; }

    // Prepares the statement once per attachment (nothing when it already is), so that a statement naming
    // what the database lacks fails before anything runs.
    void preparer();
    // Prepared on the current attachment.
    bool preparee() const { return static_cast<bool>(poignee_); }
    // A double as the column behind the parameter of that name will hold it: rounded to its scale when it is
    // a scaled integer, unchanged otherwise (and when the statement is not prepared or has no such name).
    double commeLaColonne(std::string_view nom, double valeur) const;
    bool aLeParametre(std::string_view nom) const;
    // Binds the parameters by name and runs the statement; a SELECT leaves its cursor open.
    void executer(const Parametres& parametres);
    // The rows its last execution updated, inserted or deleted (asked of the server).
    std::int64_t lignesTouchees();
    // Reads the next row of the cursor into the row buffer; false (cursor closed) past the last row.
    bool lireLigne();
    void fermerCurseur();
    // Open, and in that transaction.
    bool curseurOuvertDans(std::uint32_t transaction) const { return curseur_.ouvertDans(transaction); }

    // Once prepared: each parameter occurrence's description, in order, and each column's.
    std::size_t nombreParametres() const { return positionnel_.noms.size(); }
    const std::string& nomParametre(std::size_t i) const { return positionnel_.noms[i]; }
    const TypeSql& typeParametre(std::size_t i) const { return typesParametres_[i]; }
    TypeSql typeColonne(std::size_t i) const {
        return {colonnes_[i].type, colonnes_[i].echelle, colonnes_[i].longueur};
    }
    const std::string& nomColonne(std::size_t i) const { return colonnes_[i].nom; }
    // Its executions are not told to the connection's observer (a block that runs statements told one by one).
    void setDiscrete(bool discrete) { discrete_ = discrete; }

    // Columns of the current row buffer, or of a saved copy of it.
    std::size_t nombreColonnes() const { return colonnes_.size(); }
    int indiceColonne(std::string_view nom) const;  // -1 when absent; case does not matter
    const std::vector<char>& ligne() const { return ligne_; }
    bool estNul(const char* ligne, int colonne) const;
    std::string texte(const char* ligne, int colonne) const;  // UTF-8; NULL reads ""
    std::string octets(const char* ligne, int colonne) const;  // a text's bytes as stored; NULL reads ""
    double reel(const char* ligne, int colonne) const;        // NULL reads 0
    std::int32_t entier(const char* ligne, int colonne) const;

private:
    // The plan the engine chose for the prepared statement; empty when it gives none (or none that fits).
    std::string plan();
    struct Colonne {
        std::string nom;
        short type = 0;  // without the nullable bit
        short echelle = 0;
        short longueur = 0;
        std::size_t donnees = 0;  // offset in the row buffer
        std::size_t indicateur = 0;
    };

    // The steps of preparer(), on the statement's handle.
    PoigneeInstruction allouer();
    void preparerTexte(std::uint32_t instruction);
    bool estUnSelect(std::uint32_t instruction);
    void decrireParametres(std::uint32_t instruction);
    void disposerLigne();

    void lier(const Parametres& parametres);
    void relacher() noexcept;

    Connexion& connexion_;
    std::string sql_;
    SqlPositionnel positionnel_;
    PoigneeInstruction poignee_;
    Curseur curseur_;  // after the statement, so that it goes first
    bool select_ = false;
    bool discrete_ = false;
    std::unique_ptr<char[]> entree_;  // XSQLDA of the parameters
    std::unique_ptr<char[]> sortie_;  // XSQLDA of the columns
    std::vector<TypeSql> typesParametres_;
    std::vector<std::int64_t> tamponsParametres_;
    std::vector<char> tamponNul_;
    std::vector<short> indicateursParametres_;
    std::vector<Colonne> colonnes_;
    std::vector<char> ligne_;
    // The statement goes before its attachment does; it is prepared again on the next one.
    AvisFinTransaction::Abonnement finTransaction_;
};
