/*
 * Builds one Instruction per statement of the split script, all on the same connection. Each
 * operation is then applied to them in script order, with the one Parametres they share.
 */
#include "Executeur.h"

#include "Instruction.h"
#include "TexteSql.h"

Executeur::Executeur(Connexion& connexion, std::string_view script) {
    for (const std::string& sql : decouperScript(script))
        instructions_.push_back(std::make_unique<Instruction>(connexion, sql));
}

Executeur::~Executeur() = default;

void Executeur::execute() {
    for (auto& instruction : instructions_) instruction->executer(parametres_);
}

std::int64_t Executeur::lignesTouchees() {
    std::int64_t lignes = 0;
    for (auto& instruction : instructions_) lignes += instruction->lignesTouchees();
    return lignes;
}

void Executeur::preparer() {
    for (auto& instruction : instructions_) instruction->preparer();
}

// Only the first statement naming the parameter decides; when none names it, the value comes back
// unchanged.
double Executeur::commeLaColonne(std::string_view nom, double valeur) const {
    for (const auto& instruction : instructions_)
        if (instruction->aLeParametre(nom)) return instruction->commeLaColonne(nom, valeur);
    return valeur;
}
