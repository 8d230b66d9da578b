// The statement floor: the statements a recorded run executed, with the same values in the same order and
// its commits at the same points, run back to back through the data layer (each prepared once, rows
// fetched and dropped), the record read as it goes, with a page cache that holds the whole database. Prints
// the number of executions and the seconds from attachment to detachment.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Connexion.h"
#include "Enregistrement.h"
#include "Instruction.h"
#include "Transaction.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage : plancher BASE ENREGISTREMENT\n");
        return 2;
    }
    try {
        LecteurEnregistrement enregistrement(argv[2]);
        // Declared first, so that it goes last: the statements and the transaction belong to it.
        Connexion base;
        std::map<int, std::unique_ptr<Instruction>> instructions;
        std::optional<TransactionExplicite> transaction;
        EvenementEnregistre evenement;
        std::size_t executions = 0;

        const auto debut = std::chrono::steady_clock::now();
        base.setDatabase(argv[1]);
        base.setCacheMaximal(std::size_t{1} << 30);
        base.connect();
        while (enregistrement.lire(evenement)) {
            if (!evenement.estExecution) {
                switch (evenement.etape) {
                    case Observateur::Etape::Debut: transaction.emplace(base); break;
                    case Observateur::Etape::Validation: transaction->valider(); break;
                    case Observateur::Etape::Annulation: transaction->annuler(); break;
                    case Observateur::Etape::Fin: transaction.reset(); break;
                    case Observateur::Etape::PointDeReprise: transaction->pointDeReprise(); break;
                    case Observateur::Etape::RetourAuPoint: transaction->revenirAuPoint(); break;
                }
                continue;
            }
            ++executions;
            auto& instruction = instructions[evenement.instruction];
            if (!instruction)
                instruction = std::make_unique<Instruction>(base, enregistrement.textes()[evenement.instruction]);
            instruction->executer(evenement.parametres);
            while (instruction->lireLigne()) {
            }
        }
        transaction.reset();
        base.disconnect();
        const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
        std::printf("%zu instructions en %.3f s\n", executions, duree.count());
        return 0;
    } catch (const std::exception& erreur) {
        std::fprintf(stderr, "%s\n", erreur.what());
        return 1;
    }
}
