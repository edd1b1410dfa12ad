/*
 * Places a picture centred on a canvas and carries text overlays along when the rectangle their
 * photo is drawn in changes. CentredFit works out that rectangle; MoveTexts maps each text's
 * position and font size from one such rectangle to another. Both round through ClampedRound.
 */
#include "TextPlaces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rounds half away from zero, then clamps into the int32_t range so that the cast cannot overflow
// on a huge scaled value.
int32_t ClampedRound(double V) {
    constexpr double Low = std::numeric_limits<int32_t>::min(), High = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::round(V), Low, High));
}

}  // namespace

TPictureRect CentredFit(TPictureSize Picture, int32_t Width, int32_t Height, bool Enlarge) {
    // A picture without a size fills the whole canvas.
    if (Picture.Width <= 0 || Picture.Height <= 0) return {0, 0, Width, Height};
    const double W = Picture.Width, H = Picture.Height;
    TPictureSize Fitted = Picture;
    // Example: 4000x3000 on 1920x1080 gives 4,320,000 < 5,760,000, so the height leads and the
    // width is round(4000*1080/3000) = 1440, placed at Left 240.
    if (Enlarge || W > Width || H > Height) {
        // the side that meets the canvas's edge first takes its length, the other follows the shape
        if (W * Height >= H * Width)
            Fitted = {Width, std::max(1, ClampedRound(H * Width / W))};
        else
            Fitted = {std::max(1, ClampedRound(W * Height / H)), Height};
    }
    return {static_cast<int32_t>(std::nearbyint((Width - Fitted.Width) / 2.0)),
            static_cast<int32_t>(std::nearbyint((Height - Fitted.Height) / 2.0)), Fitted.Width,
            Fitted.Height};
}

void MoveTexts(std::vector<TTextData>& Texts, const TPictureRect& From, const TPictureRect& To) {
    // Equal rectangles, or any rectangle without a size, leave the texts as they are, which also
    // avoids dividing by zero.
    if (From == To || From.Width <= 0 || From.Height <= 0 || To.Width <= 0 || To.Height <= 0) return;
    const double SX = double(To.Width) / From.Width, SY = double(To.Height) / From.Height;
    const auto Moved = [](int32_t V, int32_t FromEdge, int32_t ToEdge, double Scale) {
        if (V == 0) return V;
        // Example: V 300 with From.Left 100, To.Left 50 and Scale 0.5 gives 50 + 200 * 0.5 = 150.
        const double Place = ToEdge + (double(V) - FromEdge) * Scale;
        const int32_t Rounded = ClampedRound(Place);
        // a pixel off rather than 0, which would read as never placed
        return Rounded != 0 ? Rounded : Place < 0 ? -1 : 1;
    };
    for (TTextData& Text : Texts) {
        Text.Left = Moved(Text.Left, From.Left, To.Left, SX);
        Text.Top = Moved(Text.Top, From.Top, To.Top, SY);
        // The smaller scale is used so that the text still fits. The size is never below 1.
        Text.FontSize = std::max(1, ClampedRound(Text.FontSize * std::min(SX, SY)));
    }
}
