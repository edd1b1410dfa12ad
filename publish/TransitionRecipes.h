// The transition recipes: a transition tile's effect becomes timed actions on the two slides it joins.
#pragma once

#include <cstdint>
#include <string>

#include "SSObjects.h"

// The catalogue "transitions.ini" of the Transitions folder: entry i names an effect's bitmap (file name
// without folder) and the recipe it selects.
struct TTransitionCatalogue {
    virtual ~TTransitionCatalogue() = default;
    virtual int32_t Count() const = 0;
    virtual std::string FileName(int32_t I) const = 0;
    virtual int32_t Index(int32_t I) const = 0;
};

// Recipes 0 to 45 exist; every other number, -1 among them, selects the default recipe.
constexpr int32_t TransitionRecipeCount = 46;

// "Transitions/" in the folder of the running executable, ending with "/".
std::string TransitionsFolder();
// The catalogue file inside TransitionsFolder().
std::string TransitionCatalogueFile();

// The file name part of a path (after the last "/" or "\"), in lower case.
std::string TransitionFileKey(const std::string& TransitionFile);
// The empty transition: a file name containing "no transition.bmp", in any case.
bool IsNoTransition(const std::string& TransitionFile);

// The recipe number of the catalogue entry whose file name matches the path's file name without regard to
// case; -1 for an empty path or a name the catalogue does not hold.
int32_t TransitionIndex(const std::string& TransitionFile, const TTransitionCatalogue& Catalogue);

// Adds recipe Recipe's actions for a W x H movie. Layer is the new slide's layer; Previous lies on
// Layer - 1. Start (when Previous's display ends) and Duration are whole seconds.
void ApplyTransitionRecipe(int32_t Recipe, int32_t W, int32_t H, int32_t Layer, TSSObject& Previous,
                           TSSObject& Slide, int32_t Start, int32_t Duration);

// ApplyTransitionRecipe with the recipe the catalogue gives for TransitionFile.
void ApplyTransition(const std::string& TransitionFile, const TTransitionCatalogue& Catalogue, int32_t W,
                     int32_t H, int32_t Layer, TSSObject& Previous, TSSObject& Slide, int32_t Start,
                     int32_t Duration);

// The same with Start in milliseconds, for photos shown for times that are no whole seconds; Duration is
// still whole seconds.
void ApplyTransitionRecipeAt(int32_t Recipe, int32_t W, int32_t H, int32_t Layer, TSSObject& Previous,
                             TSSObject& Slide, int64_t StartMs, int32_t Duration);
void ApplyTransitionAt(const std::string& TransitionFile, const TTransitionCatalogue& Catalogue, int32_t W,
                       int32_t H, int32_t Layer, TSSObject& Previous, TSSObject& Slide, int64_t StartMs,
                       int32_t Duration);
