# The layer check on a tiny tree of its own: data/ (no Qt) under ui/ (Qt), each a library. The clean tree
# configures, a header of the same name in ui/ included; each case then adds or replaces one file and the
# configuration must stop, naming the breach.
#   cmake -DCOUCHES=cmake/Couches.cmake -DENTETES_QT="dir;dir" -DDOSSIER=scratch -P couches_test.cmake

# The clean tree: every include in its layer, a header named like one of ui/ in data/, a subfolder.
set(propre
  "CMakeLists.txt" "cmake_minimum_required(VERSION 3.20)
project(essai NONE)
add_subdirectory(data)
add_subdirectory(ui)
include(\${COUCHES})
verifier_couches(SANS_QT data AVEC_QT ui ENTETES_QT \${ENTETES_QT})
"
  "data/CMakeLists.txt" "add_library(data INTERFACE)\n"
  "data/base.h" "#pragma once\n#include <string>\n"
  "data/base.cpp" "#include \"base.h\"\n#include <cstdio>\n"
  "data/sous/outil.cpp" "#include \"base.h\"\n#include \"../base.h\"\n"
  "ui/CMakeLists.txt" "add_library(ui INTERFACE)\ntarget_link_libraries(ui INTERFACE data Qt6::Widgets)\n"
  "ui/base.h" "#pragma once\n#include <QString>\n"
  "ui/fenetre.h" "#pragma once\n#include <QtWidgets/QWidget>\n#include <qstring.h>\n#include \"base.h\"\n"
  "ui/fenetre.cpp" "#include \"fenetre.h\"\n#include \"../data/base.h\"\n")

# Case, file, content (no ";": the cases are one list), what the check must say.
set(cas
  "Qt par son module" "data/base.cpp" "#include <QtCore/QString>\n"
      "data/base.cpp : data/ ne doit pas utiliser Qt (QtCore/QString)"
  "Qt par sa classe" "data/base.cpp" "#include <QString>\n"
      "data/base.cpp : data/ ne doit pas utiliser Qt (QString)"
  "Qt en minuscules" "data/base.cpp" "  #  include <qstring.h>\n"
      "data/base.cpp : data/ ne doit pas utiliser Qt (qstring.h)"
  "en-tête du projet entre chevrons" "data/base.cpp" "#include <base.h>\n"
      "data/base.cpp : l'en-tête du projet base.h s'inclut entre guillemets"
  "fichier source inclus" "data/sous/outil.cpp" "#include \"../base.cpp\"\n"
      "data/sous/outil.cpp : inclut le fichier source ../base.cpp"
  "en-tête d'un dossier au-dessus" "data/base.cpp" "#include \"fenetre.h\"\n"
      "data/base.cpp : data/ inclut ui/fenetre.h, d'un dossier au-dessus"
  "en-tête au-dessus par son chemin" "data/sous/outil.cpp" "#include \"../../ui/fenetre.h\"\n"
      "data/sous/outil.cpp : data/ inclut ui/fenetre.h, d'un dossier au-dessus"
  "dossier absent de la liste" "outils/aide.cpp" "// a source file in no listed folder\n"
      "outils/aide.cpp : le dossier « outils » n'est pas dans la liste des couches"
  "bibliothèque Qt liée" "data/CMakeLists.txt" "add_library(data INTERFACE)\ntarget_link_libraries(data INTERFACE Qt6::Core)\n"
      "cible data de data/ : lie la bibliothèque Qt Qt6::Core"
  "bibliothèque d'un dossier au-dessus" "data/CMakeLists.txt"
      "add_library(data INTERFACE)\nadd_library(outil INTERFACE)\ntarget_link_libraries(outil INTERFACE ui)\n"
      "cible outil de data/ : lie ui de ui/, un dossier au-dessus")

# Writes the clean tree in DIR, then FILE with CONTENT when given; configures it, and sets STATUS and OUTPUT.
function(configurer dossier fichier contenu)
  file(REMOVE_RECURSE ${dossier})
  set(liste ${propre})
  while(liste)
    list(POP_FRONT liste nom texte)
    file(WRITE ${dossier}/${nom} "${texte}")
  endwhile()
  if(fichier)
    file(WRITE ${dossier}/${fichier} "${contenu}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dossier} -B ${dossier}/construction -DCOUCHES=${COUCHES}
                          "-DENTETES_QT=${ENTETES_QT}"
                  RESULT_VARIABLE statut OUTPUT_VARIABLE sortie ERROR_VARIABLE sortie)
  set(statut ${statut} PARENT_SCOPE)
  set(sortie "${sortie}" PARENT_SCOPE)
endfunction()

set(echecs 0)
configurer(${DOSSIER}/propre "" "")
if(NOT statut EQUAL 0)
  message(SEND_ERROR "the clean tree was refused:\n${sortie}")
  math(EXPR echecs "${echecs} + 1")
endif()
set(numero 0)
while(cas)
  list(POP_FRONT cas nom fichier contenu attendu)
  math(EXPR numero "${numero} + 1")
  configurer(${DOSSIER}/cas${numero} ${fichier} "${contenu}")
  string(REPLACE "\n" " " sortieSurUneLigne "${sortie}")
  string(REGEX REPLACE "[ ]+" " " sortieSurUneLigne "${sortieSurUneLigne}")
  string(FIND "${sortieSurUneLigne}" "${attendu}" position)
  if(statut EQUAL 0 OR position EQUAL -1)
    message(SEND_ERROR "${nom}: expected the configuration to stop with « ${attendu} » (status ${statut}):\n${sortie}")
    math(EXPR echecs "${echecs} + 1")
  else()
    message(STATUS "${nom} : refusé")
  endif()
endwhile()
file(REMOVE_RECURSE ${DOSSIER})
if(echecs GREATER 0)
  message(FATAL_ERROR "${echecs} case(s) failed")
endif()
