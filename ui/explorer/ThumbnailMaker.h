// The 80 x 80 thumbnails of the photo list: which files the list shows, and how a file becomes a thumbnail.
// Everything here may run on any thread (QImage only, no QPixmap).
#pragma once

#include <QImage>
#include <QRect>
#include <string>

namespace thumbnails {
inline constexpr int Size = 80;
inline constexpr int Inner = 68;  // the picture's square, from (6, 6) to (74, 74)
inline constexpr int Margin = (Size - Inner) / 2;
// Pictures beyond this many pixels are refused: their thumbnail would cost seconds and gigabytes.
inline constexpr int64_t MaxPixels = 200'000'000;
}  // namespace thumbnails

// Whether the photo list shows a file of this name (its extension, in any case, is a picture or music one).
bool IsListedFile(const std::string& Name);
// The music extensions (MP3, WAV and the kinds that are decoded) in any case.
bool IsMusicFile(const std::string& Name);
// ".EMF" and ".WMF" in any case.
bool IsMetafile(const std::string& Name);

// Where a picture of that size goes in the thumbnail: the whole inner square's width for a wide picture, its
// height otherwise, the other side in proportion (whole pixels), centred.
QRect ThumbnailPictureRect(int PictureWidth, int PictureHeight);

// The thumbnail: a raised soft edge around the whole square, its face filled, the picture stretched into
// its place (ThumbnailPictureRect of the picture's own size).
QImage DrawThumbnail(const QImage& Picture);

// Reads a picture file, already reduced to the size it takes in a thumbnail. Raises ESWFError when the file
// cannot be read or is too large. Path is the file system's bytes.
QImage LoadThumbnailPicture(const std::string& Path);

// A thumbnail as the cache stores it (a JPEG at the writer's default quality), and back; a null image when
// the bytes are no JPEG.
std::string EncodeThumbnail(const QImage& Thumbnail);
QImage DecodeThumbnail(const std::string& Jpeg);
