// What a site sets up around the program: its database account on a real server (the fixed account by
// default, the site's own through ISC_USER and ISC_PASSWORD, a wrong user or password refused with a sentence
// that never shows the password), and the alias of its company list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Essai.h"
#include "ErreurBase.h"
#include "Explication.h"

namespace {

constexpr const char* kUtilisateurSite = "PMUP_SITE";
constexpr const char* kMotDePasseSite = "Site-Secret-7";

// Sets (or removes, for nullopt) an environment variable for the life of the object.
class Variable {
public:
    Variable(const char* nom, std::optional<std::string> valeur) : nom_(nom) {
        if (const char* avant = std::getenv(nom)) avant_ = avant;
        if (valeur)
            setenv(nom, valeur->c_str(), 1);
        else
            unsetenv(nom);
    }
    ~Variable() {
        if (avant_)
            setenv(nom_, avant_->c_str(), 1);
        else
            unsetenv(nom_);
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* nom_;
    std::optional<std::string> avant_;
};

class CompteDuSite : public testing::Test {
protected:
    void SetUp() override {
        // The site's own account, made on the server by its administrator (the fixed account here).
        AccesEssai administrateur(chaine());
        administrateur.sql(std::string("create or alter user ") + kUtilisateurSite + " password '" +
                           kMotDePasseSite + "' using plugin Srp");
    }
    std::string chaine() const { return adresseServeurEssai() + ":" + SocieteEssai::fichier(dossier_ / "soc1"); }

    DossierEssai dossier_{"compte"};
    SocieteEssai societe_{dossier_ / "soc1"};
};

TEST_F(CompteDuSite, UnMauvaisUtilisateurOuMotDePasseEstRefuse) {
    const struct {
        std::optional<std::string> utilisateur, motDePasse;
    } cas[] = {
        {std::nullopt, "faux-Secret-42"},       // the fixed user with a wrong password
        {kUtilisateurSite, "faux-Secret-42"},   // the site's user with a wrong password
        {kUtilisateurSite, std::nullopt},       // the site's user with the fixed password
        {"INCONNU", kMotDePasseSite},           // a user the server does not know
    };
    for (const auto& c : cas) {
        const std::string quoi = c.utilisateur.value_or("(défaut)") + " / " + c.motDePasse.value_or("(défaut)");
        Variable utilisateur("ISC_USER", c.utilisateur), motDePasse("ISC_PASSWORD", c.motDePasse);
        AccesEssai acces(chaine());
        try {
            acces.connexion().connect();
            ADD_FAILURE() << "the server took " << quoi;
        } catch (const ErreurBase& e) {
            const std::string message = e.what();
            EXPECT_EQ(natureErreur(e), NatureErreur::AccesRefuse) << quoi << " : " << message;
            EXPECT_NE(message.find("le serveur a refusé l'utilisateur ou le mot de passe. Indiquez-les dans les "
                                   "variables d'environnement ISC_USER et ISC_PASSWORD."),
                      std::string::npos)
                << message;
            EXPECT_EQ(message.find(c.motDePasse.value_or("pinecrest")), std::string::npos) << message;
        }
        EXPECT_FALSE(acces.connexion().connected()) << quoi;
    }
}

TEST_F(CompteDuSite, LeCompteDuSiteRemplaceLeCompteFixe) {
    {
        Variable utilisateur("ISC_USER", kUtilisateurSite), motDePasse("ISC_PASSWORD", kMotDePasseSite);
        AccesEssai acces(chaine());
        EXPECT_EQ(acces.texte("select current_user from rdb$database"), kUtilisateurSite);
    }
    // Without the variables, the fixed account, as before.
    Variable utilisateur("ISC_USER", std::nullopt), motDePasse("ISC_PASSWORD", std::nullopt);
    AccesEssai acces(chaine());
    EXPECT_EQ(acces.texte("select current_user from rdb$database"), "SYSDBA");
}

// An alias the engine's databases.conf does not define: the message says which line to add to which file.
TEST(AliasDeLaListe, UnAliasInconnuDitQuelleLigneAjouterOu) {
    AccesEssai acces("liste_absente");
    try {
        acces.connexion().connect();
        ADD_FAILURE() << "an unknown alias was opened";
    } catch (const ErreurBase& e) {
        EXPECT_EQ(natureErreur(e), NatureErreur::FichierIntrouvable) << e.what();
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "Impossible d'ouvrir la base de données « liste_absente » : l'alias liste_absente n'est défini dans "
            "aucun databases.conf de ce poste. Ajoutez à " + std::string(std::getenv("FIREBIRD")) +
            "/databases.conf la ligne « liste_absente = /chemin/de/la/liste/des/societes.fdb » (le fichier de la "
            "liste des sociétés), ou indiquez l'adresse du serveur dans les paramètres de connexion si la liste "
            "est sur un serveur.\nDétail : I/O error during \"open\" operation for file \"liste_absente\""))
            << e.what();
    }
}

}  // namespace
