// Text overlays follow their photo when it is drawn at another place and size: each keeps its spot on the
// photo and its size relative to it, whatever the shape of the stage.
#pragma once

#include <vector>

#include "Project.h"

// Where a picture of Picture's size lands on a canvas of Width by Height: reduced to fit with its shape
// kept (enlarged too when Enlarge), centred with halves going to the even neighbour.
TPictureRect CentredFit(TPictureSize Picture, int32_t Width, int32_t Height, bool Enlarge);

// Moves Texts placed on a photo drawn at From to the same spots of the photo drawn at To, their font sizes
// scaled with it. A coordinate 0 means never placed and stays 0.
void MoveTexts(std::vector<TTextData>& Texts, const TPictureRect& From, const TPictureRect& To);
