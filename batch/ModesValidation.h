// The ways a run commits its work, each written once: its name (the command line's --validation, the settings
// file's fourth line), the settings dialog's choice, what it means (--help, the dialog's tip) and when it
// commits. Adding a way of committing is one entry of the table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Lot.h"

struct ModeValidation {
    std::string_view nom;    // "N" for the entry whose name is a whole number of products
    std::string_view choix;  // the settings dialog's text
    std::string_view sens;   // what it does: lines of --help, "\n" between them
    std::optional<Validation> validation;  // none for a number of products, which the name gives
};

// In the settings dialog's order, the default first.
std::span<const ModeValidation> modesValidation();
// What a settings file without a fourth line and a command line without --validation mean.
const ModeValidation& modeParDefaut();
// A mode's name, or a whole number of products from 1 up; anything else is refused, naming the modes.
Validation lireValidation(const std::string& texte);
// The entry a way of committing belongs to: the mode that gives it, else the number's.
const ModeValidation& modeDe(const Validation& validation);
// The help of --validation: when the work is committed, then each mode's name and meaning.
const std::string& aideValidation();
