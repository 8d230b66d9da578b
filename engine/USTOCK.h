// The statement holder of the company database: the lists the windows share, and the replay of a product's
// journal with its statements, its movement handlers and the product recalculation.
#pragma once

#include <string>

#include "Connexion.h"
#include "Rejeu.h"
#include "Requete.h"

// The product list as it stands after start-up: every product, managed or not.
inline constexpr const char* kSqlProduitsDemarrage =
    "SELECT C_PRODUIT , D1_PROD , D2_PROD , PUHT,TVA ,\n"
    "MARG_DIST , MARG_VENT1 , MARG_VENT2 ,\n"
    "P_DISTHT , P_VENT1HT , P_VENT2HT , MODELE\n"
    "FROM PRODUIT order by c_produit";

// Form1, the program's never-shown holder of the company database's statements: the lists the windows share, and
// the replay (the journal, the write-back statements, the handlers and the product recalculation).
class TForm1 {
public:
    explicit TForm1(Connexion& dbsource);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // See Rejeu.
    BilanProduit RecalculerProduit(const std::string& codeProduit, const std::string& codeMagasin,
                                   const std::string& majPrixAchat, ControleProduit* controle = nullptr) {
        return rejeu.RecalculerProduit(codeProduit, codeMagasin, majPrixAchat, controle);
    }
    BilanProduit ApercuProduit(const std::string& codeProduit, const std::string& codeMagasin,
                               const std::string& majPrixAchat, Historique& historique,
                               ControleProduit* controle = nullptr) {
        return rejeu.ApercuProduit(codeProduit, codeMagasin, majPrixAchat, historique, controle);
    }
    Historique HistoriqueProduit(const std::string& codeProduit, const std::string& codeMagasin,
                                 ControleProduit* controle = nullptr) {
        return rejeu.HistoriqueProduit(codeProduit, codeMagasin, controle);
    }
    HorsJournalMagasin LireHorsJournal(const std::string& codeMagasin) { return rejeu.LireHorsJournal(codeMagasin); }
    void Traite00BT(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite00BT(etat, ligne); }
    void Traite10BE(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite10BE(etat, ligne); }
    void Traite20PR(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite20PR(etat, ligne); }
    void Traite30RE(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite30RE(etat, ligne); }
    void Traite31RE(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite31RE(etat, ligne); }
    void Traite40BL(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite40BL(etat, ligne); }
    void Traite41BL(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite41BL(etat, ligne); }
    void Traite50CO(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite50CO(etat, ligne); }
    void Traite60BS(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite60BS(etat, ligne); }
    void Traite70BT(EtatCout& etat, const LigneMouvement& ligne) { rejeu.Traite70BT(etat, ligne); }

    Connexion& dbsource;

    // Lists shared with the windows.
    Requete Modele{dbsource, "select * from magasins"};  // the store list
    Requete produit{dbsource, kSqlProduitsDemarrage};
    Requete famille{dbsource, "select * from famil order by c_famil"};
    Requete pass{dbsource, "select MOTDEPASSE from entete"};

    // The replay, its statements and what a run follows with it.
    Rejeu rejeu{dbsource};
};
