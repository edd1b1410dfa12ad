// The body of the metafile fuzz targets: the bytes are read as a metafile and, when they are one, drawn by
// the vector canvas into a movie that is then built, and by the picture output into a small image.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FlashCanvas.h"
#include "MetafilePainter.h"

inline int DrawFuzzedMetafile(const uint8_t* Data, size_t Size, const char* Name) {
    TMetafile M;
    try {
        M.LoadFromBytes(std::vector<uint8_t>(Data, Data + Size), Name);
    } catch (const ESWFError&) {
        return 0;
    }
    TFlashMovie Movie(0, 0, 64, 48, 12, true);
    Movie.Canvas().DrawMetafile({0, 0, 64, 48}, M, true);
    Movie.BuildBody();
    QImage Picture(64, 48, QImage::Format_ARGB32_Premultiplied);
    Picture.fill(Qt::white);
    PaintMetafile(M, Picture, QRectF(0, 0, 64, 48));
    return 0;
}
