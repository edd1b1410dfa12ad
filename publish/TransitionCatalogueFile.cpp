/*
 * Reads the catalogue on demand from the INI file: the count from [Transitions] Num, each entry's
 * file name and recipe from its own section, with 0 or "" when a key is missing.
 */
#include "TransitionCatalogueFile.h"

namespace {
// Entry 3, for example, lives in section "Transition3".
std::string EntrySection(int32_t I) {
    return "Transition" + std::to_string(I);
}
}  // namespace

TIniTransitionCatalogue::TIniTransitionCatalogue(const std::string& FileName) : Ini_(FileName) {}

int32_t TIniTransitionCatalogue::Count() const {
    return Ini_.ReadInteger("Transitions", "Num", 0);
}

std::string TIniTransitionCatalogue::FileName(int32_t I) const {
    return Ini_.ReadString(EntrySection(I), "FileName", "");
}

int32_t TIniTransitionCatalogue::Index(int32_t I) const {
    return Ini_.ReadInteger(EntrySection(I), "Index", 0);
}
