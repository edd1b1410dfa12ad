// The show's first frame as a picture file beside a page, which the page shows at once, before the web
// player has started and the movie has arrived.
#pragma once

#include <QColor>
#include <string>
#include <vector>

#include "SlideArtwork.h"

class TSlideShowEngine;

// Draws the stage at the show's first moment from the engine's slides, whose pictures SlidePictures lists
// by the slide's number (bottom first), and writes it to Path as a JPEG picture. Raises ESWFError when it
// cannot be written.
void WriteStartPicture(const TSlideShowEngine& Engine,
                       const std::vector<std::vector<TFileArtwork::TPicture>>& SlidePictures,
                       QColor Background, const std::string& Path);
