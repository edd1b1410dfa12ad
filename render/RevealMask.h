// The mask of a reveal effect over the stage, as the player draws it: the part of the slide shown when the
// effect has revealed the share P (0 nothing, 1 everything).
#pragma once

#include <QPainterPath>
#include <vector>

#include "ShowTimeline.h"

// In stage pixels, filled with the odd-even rule (a zoom's hole is the shape inside the stage's rectangle).
QPainterPath RevealMask(const TRevealEffect& Effect, double P, double StageWidth, double StageHeight);

// The same mask as pieces that do not overlap, empty when nothing shows: a painter clips to many long
// slanted edges at once far more slowly than to each of a few pieces in turn (a slanted shutter's strips).
std::vector<QPainterPath> RevealMaskPieces(const TRevealEffect& Effect, double P, double StageWidth,
                                           double StageHeight);
