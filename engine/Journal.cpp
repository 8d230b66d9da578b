/*
 * Describes the movement kinds and builds two statements from them: the journal, which lists a
 * product's validated movements in a store, and the statement of what the journal leaves out.
 * LecteurJournal copies the current row of a journal statement into a LigneMouvement.
 * JournauxGardes keeps compact copies of read journals by store and product, so that a later run
 * can take a product's lines from memory through lire instead of from the database. garder stores
 * a journal after a read, oublier drops it, and prixTransfertRecu rewrites the price of kept
 * received-transfer lines. With no map behind it, each of these does nothing.
 */
#include "Journal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Montant.h"
#include "Requete.h"

namespace {

// The journal's kinds, in the order its statement's branches read them (the statement of what it leaves out has
// them in the same order): each kind's code, its name, whether it comes in, whether its date is checked against
// the day of the run, and its branch of each statement.
constexpr GenreMouvement kGenres[] = {
    {kLivraison, "Livraison", false, false,
     "SELECT p.c_produit,(dl.qte*dl.coeff)as qte,cast(l.date_bon as date) as date_bon,'40BL' as "
     "piece,dl.pmup as puht,dl.numbon,dl.ordre,0 as ordre2\n"
     "FROM magasins m,D_LIVR dl,BON_LIVR l,PRODUIT p\n"
     "where m.CODEMAGASIN=:mag and p.gere='OUI' and p.c_produit=:prod and dl.c_produit=p.c_produit and "
     "l.numbon=dl.numbon and (l.valide='OUI') and m.CODEMAGASIN=l.CODEMAGASIN and p.c_produit=:prod\n",
     "select '40BL' as piece,dl.qte*dl.coeff as qte,dl.pmup as puht,cast(l.date_bon as date) as "
     "date_bon,dl.c_produit,dl.numbon,dl.ordre,0 as ordre2,l.valide,null as gere\n"
     "from bon_livr l join d_livr dl on dl.numbon=l.numbon join produit p on p.c_produit=dl.c_produit and "
     "p.gere='OUI' where l.codemagasin=:mag and l.valide is distinct from 'OUI'\n"},
    {kLivraisonComposant, "Livraison (composant de kit)", false, false,
     "SELECT p.c_produit,(densl.qte*d.coeff)as qte,cast(l.date_bon as date) as date_bon,'41BL' as "
     "piece,densl.pmup as puht ,d.numbon,densl.ordreens,densl.ordre as ordre2\n"
     "FROM magasins m,D_ENSL densl inner join d_livr d on (d.numbon=densl.numpiece and "
     "densl.ordreens=d.ordre),BON_LIVR l,PRODUIT p\n"
     "where m.CODEMAGASIN=:mag and densl.c_produit=p.c_produit and l.numbon=densl.numpiece and "
     "l.valide='OUI' and m.CODEMAGASIN=l.CODEMAGASIN and p.c_produit=:prod\n",
     "select '41BL',densl.qte*d.coeff,densl.pmup,cast(l.date_bon as "
     "date),densl.c_produit,d.numbon,densl.ordreens,densl.ordre,l.valide,null\n"
     "from bon_livr l join d_livr d on d.numbon=l.numbon join d_ensl densl on densl.numpiece=d.numbon and "
     "densl.ordreens=d.ordre where l.codemagasin=:mag and l.valide is distinct from 'OUI'\n"},
    {kProduction, "Production (produit fini)", true, false,
     "SELECT p.c_produit,(da.qte*da.coeff)as qte,cast(ba.date_bon as date) as date_bon,'20PR' as "
     "piece,da.pmup as puht ,da.numbon,da.ordre,0 as ordre2\n"
     "from BON_ASSEMB ba,D_ASSEMB da,PRODUIT p ,magasins m\n"
     "where (m.CODEMAGASIN=:mag) and p.c_produit=:prod and (ba.numbon=da.numbon) and "
     "(da.C_PRODUIT=p.C_PRODUIT) and (ba.magensemble= m.codemagasin) and (ba.valide='OUI')\n",
     "select '20PR',da.qte*da.coeff,da.pmup,cast(ba.date_bon as "
     "date),da.c_produit,da.numbon,da.ordre,0,ba.valide,null\n"
     "from bon_assemb ba join d_assemb da on da.numbon=ba.numbon where ba.magensemble=:mag and ba.valide "
     "is distinct from 'OUI'\n"},
    {kConsommation, "Production (composant consommé)", false, false,
     "SELECT p.c_produit,(dens.qte)as qte,cast(ba.date_bon as date) as date_bon,'50CO' as piece,dENS.pmup "
     "as puht ,ba.numbon,dens.ordreens,dens.ordre as ordre2\n"
     "from BON_ASSEMB ba,D_ENSA dens,PRODUIT p ,magasins m\n"
     "where (m.CODEMAGASIN=:mag) and p.c_produit=:prod and (ba.numbon=dens.NUMPIECE) and "
     "(dens.C_PRODUIT=p.C_PRODUIT) and (ba.MAGCOMPOSANT=m.CODEMAGASIN) and (ba.valide='OUI')\n",
     "select '50CO',dens.qte,dens.pmup,cast(ba.date_bon as "
     "date),dens.c_produit,ba.numbon,dens.ordreens,dens.ordre,ba.valide,null\n"
     "from bon_assemb ba join d_ensa dens on dens.numpiece=ba.numbon where ba.magcomposant=:mag and "
     "ba.valide is distinct from 'OUI'\n"},
    {kRetourClient, "Retour client", true, false,
     "SELECT p.c_produit,(dr.qte)as qte,cast(r.date_bon as date) as date_bon,'30RE' as piece,dR.pump as "
     "puht ,dr.numbon,dr.ordre,0 as ordre2\n"
     "FROM magasins m,D_RET dr,BON_RET r,PRODUIT p\n"
     "where m.CODEMAGASIN=:mag and p.gere='OUI' and p.c_produit=:prod and dr.c_produit=p.c_produit and "
     "r.numbon=dr.numbon and (r.valide='OUI') and m.CODEMAGASIN=R.CODEMAGASIN\n",
     "select '30RE',dr.qte,dr.pump,cast(r.date_bon as "
     "date),dr.c_produit,dr.numbon,dr.ordre,0,r.valide,null\n"
     "from bon_ret r join d_ret dr on dr.numbon=r.numbon join produit p on p.c_produit=dr.c_produit and "
     "p.gere='OUI' where r.codemagasin=:mag and r.valide is distinct from 'OUI'\n"},
    {kRetourComposant, "Retour client (composant de kit)", true, false,
     "SELECT p.c_produit,(dENSr.qte*D.COEFF)as qte,cast(r.date_bon as date) as date_bon,'31RE' as "
     "piece,densr.pmup as puht ,d.numbon,densr.ordreens,densr.ordre as ordre2\n"
     "FROM magasins m, D_ENSR densr inner join d_ret d on (d.numbon=densr.numpiece and "
     "densr.ordreens=d.ordre),BON_RET r,PRODUIT p\n"
     "where m.CODEMAGASIN=:mag and P.c_produit=p.c_produit and p.c_produit=:prod and "
     "densr.c_produit=p.c_produit and r.numbon=densr.numpiece and r.valide='OUI' and "
     "m.CODEMAGASIN=r.CODEMAGASIN\n",
     "select '31RE',densr.qte*d.coeff,densr.pmup,cast(r.date_bon as "
     "date),densr.c_produit,d.numbon,densr.ordreens,densr.ordre,r.valide,null\n"
     "from bon_ret r join d_ret d on d.numbon=r.numbon join d_ensr densr on densr.numpiece=d.numbon and "
     "densr.ordreens=d.ordre where r.codemagasin=:mag and r.valide is distinct from 'OUI'\n"},
    {kBonEntree, "Bon d'entrée", true, true,
     "SELECT p.c_produit,(dE.qte*De.COEFF)as qte,cast(E.date_bon as date) as date_bon,'10BE' as "
     "piece,dE.PUHT as puht,de.numbon,de.ordre,0 as ordre2\n"
     "FROM magasins m,D_ENTR de,BON_ENTR e,PRODUIT p\n"
     "where m.CODEMAGASIN=:mag and p.gere='OUI' and p.c_produit=:prod and de.c_produit=p.c_produit and "
     "e.numbon=de.numbon and (e.valide='OUI') and m.CODEMAGASIN=e.CODEMAGASIN\n",
     "select '10BE',de.qte*de.coeff,de.puht,cast(e.date_bon as "
     "date),de.c_produit,de.numbon,de.ordre,0,e.valide,null\n"
     "from bon_entr e join d_entr de on de.numbon=e.numbon join produit p on p.c_produit=de.c_produit and "
     "p.gere='OUI' where e.codemagasin=:mag and e.valide is distinct from 'OUI'\n"},
    {kBonSortie, "Bon de sortie", false, false,
     "SELECT p.c_produit,(dS.qte*Ds.COEFF)as qte,cast(bs.date_bon as date) as date_bon,'60BS' as "
     "piece,ds.PUHT as puht ,ds.numbon,0 as ordre,0 as ordre2\n"
     "FROM magasins m,D_SORT ds,BON_SORT bs,PRODUIT p\n"
     "where m.CODEMAGASIN=:mag and p.gere='OUI' and p.c_produit=:prod and ds.c_produit=p.c_produit and "
     "bs.numbon=ds.numbon and (bs.valide='OUI') and m.CODEMAGASIN=bs.CODEMAGASIN\n",
     "select '60BS',ds.qte*ds.coeff,ds.puht,cast(bs.date_bon as "
     "date),ds.c_produit,ds.numbon,0,0,bs.valide,null\n"
     "from bon_sort bs join d_sort ds on ds.numbon=bs.numbon join produit p on p.c_produit=ds.c_produit "
     "and p.gere='OUI' where bs.codemagasin=:mag and bs.valide is distinct from 'OUI'\n"},
    {kTransfertRecu, "Transfert reçu", true, true,
     "SELECT p.c_produit,(dt.qte)as qte,cast(bt.date_bon as date) as date_bon,'00BT' as piece,dt.PUHT as "
     "puht ,dt.numbon,0 as ordre,0 as ordre2\n"
     "FROM PRODUIT p ,magasins m,D_TRANSF dt,BON_TRANSF bt\n"
     "where m.CODEMAGASIN=:mag and p.gere='OUI' and p.c_produit=:prod and dt.c_produit=p.c_produit and "
     "bt.numbon=dt.numbon and (bt.valide='OUI' )and bt.MAGDEST=m.CODEMAGASIN\n",
     "select '00BT',dt.qte,dt.puht,cast(bt.date_bon as date),dt.c_produit,dt.numbon,0,0,bt.valide,null\n"
     "from bon_transf bt join d_transf dt on dt.numbon=bt.numbon join produit p on "
     "p.c_produit=dt.c_produit and p.gere='OUI' where bt.magdest=:mag and bt.valide is distinct from "
     "'OUI'\n"},
    {kTransfertEnvoye, "Transfert envoyé", false, true,
     "SELECT p.c_produit,(dt.qte)as qte,cast(bt.date_bon as date) as date_bon,'70BT' as piece,dt.PUHT as "
     "puht ,dt.numbon,0 as ordre,0 as ordre2\n"
     "FROM PRODUIT p ,magasins m,D_TRANSF dt,BON_TRANSF bt\n"
     "where m.CODEMAGASIN=:mag and p.gere='OUI' and p.c_produit=:prod and dt.c_produit=p.c_produit and "
     "bt.numbon=dt.numbon and (bt.valide='OUI' )and bt.MAGSOURCE=m.CODEMAGASIN\n",
     "select '70BT',dt.qte,dt.puht,cast(bt.date_bon as date),dt.c_produit,dt.numbon,0,0,bt.valide,null\n"
     "from bon_transf bt join d_transf dt on dt.numbon=bt.numbon join produit p on "
     "p.c_produit=dt.c_produit and p.gere='OUI' where bt.magsource=:mag and bt.valide is distinct from "
     "'OUI'\n"},
};

// The branches of one statement, in the kinds' order, joined as the statement joins them.
std::string branches(const char* GenreMouvement::*branche) {
    // Each branch ends in a newline, so joining A, B and C gives A, then union all before B and
    // again before C.
    std::string texte;
    for (const GenreMouvement& genre : kGenres) texte += (texte.empty() ? "" : "union all\n") + std::string(genre.*branche);
    return texte;
}

}  // namespace

// A view of the static table, valid for the whole run; kept rows refer to kinds by their index in
// it.
std::span<const GenreMouvement> genresMouvement() { return kGenres; }

// A linear search over the table; a code that is not there gives nullptr, which dateControlee
// reads as a date that is not checked.
const GenreMouvement* genreMouvement(std::string_view piece) {
    for (const GenreMouvement& genre : kGenres)
        if (genre.code == piece) return &genre;
    return nullptr;
}

const std::string& sqlJournal() {
    // Built once, at the first call, and kept for the run. Rows come by day, then by piece code as
    // text, not in the table's order; rows of one day and code come in an order the engine
    // chooses.
    static const std::string texte = "select PIECE,qte,puht,date_bon ,c_produit,numbon,ordre, ordre2 from (\n" +
                                     branches(&GenreMouvement::brancheJournal) + ")\nORDER BY DAte_bon,piece";
    return texte;
}

// Ordered by product first, so each product's rows come together. The last branch adds one row per
// product that is not managed, with only its code and GERE set and every movement column NULL.
const std::string& sqlHorsJournal() {
    // Each kind's lines of documents not validated, then the products whose stock is not managed.
    static const std::string texte =
        "select PIECE,qte,puht,date_bon,c_produit,numbon,ordre,ordre2,valide,gere from (\n" +
        branches(&GenreMouvement::brancheHorsJournal) + "union all\n" +
        "select null,null,null,null,p.c_produit,null,null,null,null,p.gere from produit p where p.gere is "
        "distinct from 'OUI'\n" +
        ")\norder by c_produit,date_bon,piece";
    return texte;
}

// Column indices are found once, by name. prod must be a statement with these columns, such as the
// journal's, and must outlive the reader, which keeps a reference to it.
LecteurJournal::LecteurJournal(const Requete& prod)
    : prod_(prod),
      piece_(prod.indiceChamp("PIECE")),
      qte_(prod.indiceChamp("QTE")),
      puht_(prod.indiceChamp("PUHT")),
      date_(prod.indiceChamp("DATE_BON")),
      produit_(prod.indiceChamp("C_PRODUIT")),
      numbon_(prod.indiceChamp("NUMBON")),
      ordre_(prod.indiceChamp("ORDRE")),
      ordre2_(prod.indiceChamp("ORDRE2")) {}

// Reads whatever row prod is positioned on; nuls() tells a NULL quantity or price from a real
// value.
void LecteurJournal::lire(LigneMouvement& ligne) const {
    ligne.PIECE = prod_.texte(piece_);
    ligne.QTE = prod_.reel(qte_);
    ligne.PUHT = prod_.reel(puht_);
    ligne.DATE_BON = prod_.texte(date_);
    ligne.C_PRODUIT = prod_.texte(produit_);
    ligne.NUMBON = prod_.entier(numbon_);
    ligne.ORDRE = prod_.entier(ordre_);
    ligne.ORDRE2 = prod_.entier(ordre2_);
}

// Only the quantity and the price are checked for NULL.
NulsMouvement LecteurJournal::nuls() const { return {prod_.estNul(qte_), prod_.estNul(puht_)}; }

// Keeps lignes_ equal to the total of kept lines, which garder compares with kLignesAuPlus; a
// missing journal or a null map changes nothing.
void JournauxGardes::oublier(const std::string& magasin, const std::string& produit) {
    if (!journaux_) return;
    const auto journal = journaux_->find({magasin, produit});
    if (journal == journaux_->end()) return;
    lignes_ -= journal->second.lignes.size();
    journaux_->erase(journal);
}

bool JournauxGardes::lire(const std::string& magasin, const std::string& produit,
                          std::vector<MouvementLu>& lignes) const {
    // False sends the caller back to the database, either because keeping is off or because no
    // journal is kept for this store and product.
    if (!journaux_) return false;
    const auto journal = journaux_->find({magasin, produit});
    if (journal == journaux_->end()) return false;
    lignes.resize(journal->second.lignes.size());
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const Ligne& gardee = journal->second.lignes[i];
        LigneMouvement& ligne = lignes[i].ligne;
        // The kind is stored as its index in the table, so it turns back into the same code text.
        ligne.PIECE = genresMouvement()[gardee.piece].code;
        ligne.QTE = gardee.qte;
        ligne.PUHT = gardee.puht;
        // The YYYYMMDD integer is split by / 10000, / 100 % 100 and % 100; 16 bytes hold the ten
        // characters and the terminator.
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", gardee.date / 10000, gardee.date / 100 % 100,
                      gardee.date % 100);
        ligne.DATE_BON = date;
        // Every line takes the product as kept, which is the spelling read from the rows when the
        // journal was stored.
        ligne.C_PRODUIT = journal->second.produit;
        ligne.NUMBON = gardee.numbon;
        ligne.ORDRE = gardee.ordre;
        ligne.ORDRE2 = gardee.ordre2;
        // The NULL flags return as they were read, unless prixTransfertRecu has cleared the
        // price's flag.
        lignes[i].nuls = {gardee.qteNulle, gardee.puhtNul};
    }
    return true;
}

namespace {

// A journal date, YYYY-MM-DD, as YYYYMMDD; none for any other text.
std::optional<std::int32_t> dateEnEntier(const std::string& date) {
    // Accepts only exactly ten characters, with dashes at 4 and 7 and digits everywhere else; any
    // other text gives none, and garder then keeps nothing. Eight digits fit in 32 bits.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    std::int32_t valeur = 0;
    for (std::size_t i = 0; i < date.size(); ++i) {
        if (i == 4 || i == 7) continue;
        if (date[i] < '0' || date[i] > '9') return std::nullopt;
        valeur = valeur * 10 + (date[i] - '0');
    }
    return valeur;
}

// A piece code's place in the kinds' table, as a kept row holds it; none for a code not there.
constexpr std::optional<std::uint8_t> placeDuCode(std::string_view piece) {
    // constexpr, so prixTransfertRecu finds the received transfer's index at compile time; every
    // index of the table fits in one byte.
    for (std::size_t i = 0; i < std::size(kGenres); ++i)
        if (kGenres[i].code == piece) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}  // namespace

void JournauxGardes::garder(const std::string& magasin, const std::string& produit,
                            const std::vector<MouvementLu>& lignes) {
    if (!journaux_) return;
    // The journal is dropped first, so one that cannot be kept leaves no stale copy behind and the
    // next run reads the database.
    oublier(magasin, produit);
    // Over the limit nothing is kept; the limit counts lines summed over every kept journal.
    if (lignes_ + lignes.size() > kLignesAuPlus) return;
    // Rows of one day and kind come in an order the journal's statement leaves to the engine, which can change
    // once their lines are rewritten (seen with two lines of one product on a document). Entries' lines no run
    // writes; outgoing rows of whole ten-thousandths leave the same state in any order (the cost does not move,
    // the quantity is exact). With any other such pair, the journal is read again at each run.
    const auto ordreIndifferent = [](const LigneMouvement& l) {
        const long double dixMilliemes = l.QTE * kDixMille;
        return !estEntrant(l.PIECE) && dixMilliemes == std::nearbyint(dixMilliemes);
    };
    // Only neighbours are compared. That finds every pair when the lines come in the journal
    // statement's order, because rows of one day and kind are then adjacent. Entry vouchers never
    // count, and two outgoing rows count only when either has a quantity finer than a
    // ten-thousandth.
    const auto ordreQuiCompte = [&](const MouvementLu& a, const MouvementLu& b) {
        return a.ligne.DATE_BON == b.ligne.DATE_BON && a.ligne.PIECE == b.ligne.PIECE &&
               a.ligne.PIECE != kBonEntree && !(ordreIndifferent(a.ligne) && ordreIndifferent(b.ligne));
    };
    // One such pair is enough to keep nothing; the journal was already dropped above.
    if (std::adjacent_find(lignes.begin(), lignes.end(), ordreQuiCompte) != lignes.end()) return;
    // The product's code as the rows spell it, or the caller's code for an empty journal; every
    // row must carry that same code.
    Journal journal{lignes.empty() ? produit : lignes.front().ligne.C_PRODUIT, {}};
    journal.lignes.reserve(lignes.size());
    for (const auto& [ligne, nuls] : lignes) {
        const auto piece = placeDuCode(ligne.PIECE);
        const auto date = dateEnEntier(ligne.DATE_BON);
        // An unknown code, another product or a date not in YYYY-MM-DD stops the keeping midway,
        // and lignes_ is unchanged because it only grows below.
        if (!piece || ligne.C_PRODUIT != journal.produit || !date) return;
        journal.lignes.push_back(
            {ligne.QTE, ligne.PUHT, ligne.NUMBON, ligne.ORDRE, ligne.ORDRE2, *date, *piece, nuls.QTE, nuls.PUHT});
    }
    lignes_ += journal.lignes.size();
    // The key uses the caller's product while journal.produit keeps the rows' spelling; emplace
    // cannot meet an existing key because oublier removed it.
    journaux_->emplace(std::pair(magasin, produit), std::move(journal));
}

// Every kept received-transfer line of document numbon for this store and product takes the price
// and loses its NULL flag; when nothing is kept for them, nothing changes.
void JournauxGardes::prixTransfertRecu(const std::string& magasin, const std::string& produit, std::int32_t numbon,
                                       double prix) {
    if (!journaux_) return;
    const auto journal = journaux_->find({magasin, produit});
    if (journal == journaux_->end()) return;
    // The received transfer's index in the table, found at compile time.
    constexpr std::uint8_t recu = *placeDuCode(kTransfertRecu);
    for (Ligne& ligne : journal->second.lignes)
        if (ligne.piece == recu && ligne.numbon == numbon) {
            ligne.puht = prix;
            ligne.puhtNul = false;
        }
}
