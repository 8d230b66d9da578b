/*
 * Builds Form1 on the company connection; each list's setTri gets the column its statement orders
 * by.
 */
#include "USTOCK.h"

TForm1::TForm1(Connexion& connexion) : dbsource(connexion) {
    produit.setTri("C_PRODUIT");
    famille.setTri("C_FAMIL");
}
