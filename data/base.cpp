/*
 * Builds the data module around two connections: societe holds the company list, and dbsource
 * holds the current company with the statements that derive prices. The constructor that takes a
 * report delegates to the SansListe one, so the delays and statements are in place before the list
 * is attached and opened. A std::exception from that attachment goes to the report, and the object
 * exists all the same. reprendreListe runs the same attachment later on a new address and leaves
 * its errors to the caller.
 */
#include "base.h"

namespace {

// Every product takes its stock cost in the store, except one without a cost there (no stock row, or a row
// no recalculation has written yet): it keeps its purchase price rather than losing it to NULL. Like every
// price statement, it leaves alone a row that already holds the value, compared as the column holds it.
constexpr const char* kUpprod =
    "update produit p set p.puht=(select first 1 s.puht from stock s where s.c_produit=p.c_produit and "
    "s.codemagasin=:mag and s.puht is not null)\nwhere exists (select 1 from stock s where "
    "s.c_produit=p.c_produit and s.codemagasin=:mag and s.puht is not null) and p.puht is distinct from "
    "cast((select first 1 s.puht from stock s where s.c_produit=p.c_produit and s.codemagasin=:mag and s.puht is "
    "not null) as type of column produit.puht)";

}  // namespace

// An address srv gives srv:mabase; an empty one leaves the bare alias, for a local attachment.
std::string baseListeSocietes(const std::string& adresseServeur) {
    return adresseServeur.empty() ? "mabase" : adresseServeur + ":mabase";
}

Tdatam::Tdatam(std::string adresseServeur, const RapportErreur& rapport, int delaiConnexion)
    : Tdatam(std::move(adresseServeur), SansListe{}, delaiConnexion) {
    // Only std::exception is caught here; with an empty report the error is dropped and the list
    // stays closed.
    try {
        DataModuleCreate();
    } catch (const std::exception& erreur) {
        if (rapport) rapport(erreur);
    }
}

// The statements take dbsource, which the class declares before them, so it is already constructed
// when they receive it. Each derived price is PUHT plus its margin percent: PUHT 10 with Marg_dist
// 25 gives 10 + 250/100 = 12.5. A margin of 0 leaves that price as it is.
Tdatam::Tdatam(std::string adresseServeur, SansListe, int delaiConnexion)
    : upprod(dbsource, kUpprod),
      upprod1(dbsource, "update produit p set p.P_DistHT=p.PUHT + (p.Marg_dist * p.PUHT) / 100\n"
                        "where p.Marg_dist<>0 and p.P_DistHT is distinct from cast(p.PUHT + (p.Marg_dist * "
                        "p.PUHT) / 100 as type of column produit.P_DistHT);"),
      upprod2(dbsource, "update produit p set p.P_VENT1HT=p.PUHT + (p.Marg_Vent1 * p.PUHT) / 100\n"
                        "where p.Marg_Vent1<>0 and p.P_VENT1HT is distinct from cast(p.PUHT + (p.Marg_Vent1 * "
                        "p.PUHT) / 100 as type of column produit.P_VENT1HT);"),
      upprod3(dbsource, "update produit p set p.P_VENT2HT=p.PUHT + (p.Marg_Vent2* p.PUHT) / 100\n"
                        "where p.Marg_Vent2<>0 and p.P_VENT2HT is distinct from cast(p.PUHT + (p.Marg_Vent2* "
                        "p.PUHT) / 100 as type of column produit.P_VENT2HT);"),
      upprod4(dbsource, "update produit p set p.PRIX_VENT3=p.PUHT + (p.Marg_Vent3 * p.PUHT) / 100\n"
                        "where p.Marg_Vent3<>0 and p.PRIX_VENT3 is distinct from cast(p.PUHT + (p.Marg_Vent3 * "
                        "p.PUHT) / 100 as type of column produit.PRIX_VENT3);"),
      upprod5(dbsource, "update produit p set p.PRIX_VENT4=p.PUHT + (p.Marg_Vent4 * p.PUHT) / 100\n"
                        "where p.Marg_Vent4<>0 and p.PRIX_VENT4 is distinct from cast(p.PUHT + (p.Marg_Vent4 * "
                        "p.PUHT) / 100 as type of column produit.PRIX_VENT4);"),
      upprod6(dbsource, "update produit p set p.PRIX_VENT5=p.PUHT + (p.Marg_Vent5 * p.PUHT) / 100\n"
                        "where p.Marg_Vent5<>0 and p.PRIX_VENT5 is distinct from cast(p.PUHT + (p.Marg_Vent5 * "
                        "p.PUHT) / 100 as type of column produit.PRIX_VENT5);"),
      adresseServeur_(std::move(adresseServeur)) {
    societe.setDelaiConnexion(delaiConnexion);
    dbsource.setDelaiConnexion(delaiConnexion);
    socsource.setTri("SOCIETE");
    // The bare alias stays until DataModuleCreate sets it with the server address.
    societe.setDatabase("mabase");
}

void Tdatam::reprendreListe(std::string adresseServeur) {
    // The address is stored first, so adresseServeur() gives the new one even when attaching
    // throws, and that exception reaches the caller.
    adresseServeur_ = std::move(adresseServeur);
    DataModuleCreate();
}

void Tdatam::DataModuleCreate() {
    societe.setDatabase(baseListeSocietes(adresseServeur_));
    societe.connect();
    socsource.open();
}
