// The transition catalogue read from an INI file ("transitions.ini" of the Transitions folder).
#pragma once

#include <string>

#include "IniFile.h"
#include "TransitionRecipes.h"

class TIniTransitionCatalogue : public TTransitionCatalogue {
  public:
    // A missing file is an empty catalogue.
    explicit TIniTransitionCatalogue(const std::string& FileName = TransitionCatalogueFile());
    explicit TIniTransitionCatalogue(TIniFile Ini) : Ini_(std::move(Ini)) {}

    int32_t Count() const override;
    std::string FileName(int32_t I) const override;
    int32_t Index(int32_t I) const override;

  private:
    TIniFile Ini_;
};
