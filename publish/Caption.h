// Text overlays drawn onto a photo's JPEG file.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <cstdint>
#include <string>

#include "Project.h"

// The font of one text overlay.
struct TCaptionFont {
    std::string Name;
    int32_t Size = 16;          // points, at the desktop's 96 pixels per inch
    uint32_t Color = 0xFFFFFF;  // $00BBGGRR
    uint8_t Style = 0;          // fsBold | fsItalic | fsUnderline

    static TCaptionFont Of(const TTextData& Text) {
        return {Text.FontName, Text.FontSize, Text.FontColor, Text.FontStyle};
    }
};

// The font a text overlay is drawn in: its size in points at 96 pixels per inch, kept to what a picture can
// show.
QFont FontOfCaption(const TCaptionFont& Caption);
// A colour value $00BBGGRR as a colour.
QColor ColorOfValue(uint32_t Value);

// Draws Text with its top-left corner at (Left, Top) pixels, without a background, onto Canvas; a canvas
// Scale times the size the place and the font were chosen on gets them Scale times larger.
void PaintCaption(QImage& Canvas, const std::string& Text, const TCaptionFont& Font, int32_t Left,
                  int32_t Top, double Scale = 1);
// Draws Text with its top-left corner at (Left, Top) pixels, without a background, onto the JPEG file and
// saves it again over the same file as a progressive JPEG of quality 85. Works without a display. Raises
// ESWFError when the file cannot be read or written; the file is then unchanged. A picture Scale times the
// size the place and the font were chosen on (a moving photo's larger copy) gets them Scale times larger.
void DrawCaption(const std::string& JPEGFile, const std::string& Text, const TCaptionFont& Font, int32_t Left,
                 int32_t Top, double Scale = 1);
