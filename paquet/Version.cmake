# The package's version and its changelog, from the git checkout the build comes from; run at every build
# (cmake -P), each file rewritten only when its text changes.
#   cmake -DSOURCES=dir -DDECLAREE=1.0.0 -DMAINTENEUR="Name <address>" -DSORTIE=dir -P Version.cmake
# In a checkout: BASE+N.gHASH, BASE the latest tag vX.Y.Z before the commit (git describe; the declared
# version without one), N the number of commits up to it, so every commit makes a newer package than its
# ancestors. Outside a checkout: the declared version.

function(git resultat)
  execute_process(COMMAND git -C ${SOURCES} ${ARGN} RESULT_VARIABLE statut OUTPUT_VARIABLE sortie
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(statut EQUAL 0)
    set(${resultat} "${sortie}" PARENT_SCOPE)
  else()
    set(${resultat} "" PARENT_SCOPE)
  endif()
endfunction()

# Writes the text unless the file already holds it, so that nothing after it is rebuilt for nothing.
function(ecrire fichier texte)
  if(EXISTS ${fichier})
    file(READ ${fichier} avant)
    if(avant STREQUAL texte)
      return()
    endif()
  endif()
  file(WRITE ${fichier} "${texte}")
endfunction()

# The words of TEXT on lines of at most 78 columns, the first after PREMIER, the others after SUITE.
function(couper texte premier suite resultat)
  # A semicolon would split a CMake list: held aside meanwhile.
  string(REPLACE ";" "<pv>" texte "${texte}")
  string(REGEX REPLACE "[ \t\r\n]+" ";" mots "${texte}")
  set(lignes "")
  set(ligne "${premier}")
  set(vide TRUE)
  foreach(mot ${mots})
    string(LENGTH "${ligne} ${mot}" longueur)
    if(NOT vide AND longueur GREATER 78)
      string(APPEND lignes "${ligne}\n")
      set(ligne "${suite}${mot}")
    elseif(vide)
      set(ligne "${ligne}${mot}")
    else()
      set(ligne "${ligne} ${mot}")
    endif()
    set(vide FALSE)
  endforeach()
  string(REPLACE "<pv>" ";" texte "${lignes}${ligne}\n")
  set(${resultat} "${texte}" PARENT_SCOPE)
endfunction()

# A checkout of this project, not a copy of its sources inside another repository.
git(racine rev-parse --show-toplevel)
set(nombre "")
if(racine)
  file(REAL_PATH ${racine} racine)
  file(REAL_PATH ${SOURCES} sources)
  if(racine STREQUAL sources)
    git(nombre rev-list --count HEAD)
  endif()
endif()
if(nombre)
  git(etiquette describe --tags --abbrev=0 --match "v[0-9]*" HEAD)
  string(REGEX REPLACE "^v" "" base "${etiquette}")
  if(base STREQUAL "")
    set(base ${DECLAREE})
  endif()
  git(court rev-parse --short=7 HEAD)
  git(date log -1 --format=%aD HEAD)
  git(sujet log -1 --format=%s HEAD)
  set(version "${base}+${nombre}.g${court}")
  set(entree "Build of commit ${court}: ${sujet}")
else()
  set(version ${DECLAREE})
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(entree "Build outside a git checkout, version ${DECLAREE} as declared.")
endif()

couper("${entree}" "  * " "    " texte)
ecrire(${SORTIE}/version.txt "${version}")
ecrire(${SORTIE}/changelog "pmupstock (${version}) unstable; urgency=medium

${texte}
 -- ${MAINTENEUR}  ${date}
")
