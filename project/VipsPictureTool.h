// Working copies made with libvips.
#pragma once

#include "Project.h"

// Reads every picture format libvips reads; the photo's EXIF orientation is applied before the user's
// rotation, which turns by whole quarter turns without smoothing; reduction uses the Lanczos3 kernel and
// never enlarges; the result is centred on the background colour and saved as a progressive JPEG. EMF and WMF
// drawings, which libvips cannot read, are drawn by the metafile canvas's picture output, fitted to the size.
class TVipsPictureTool : public TPictureTool {
  public:
    void MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width, int32_t Height,
                         int32_t Quality, int32_t Angle, uint32_t BackgroundColor) override;
    TPictureSize PictureSize(const std::string& FileName) override;
    // Measured as the copy is made, from the picture's header: EXIF orientation, rotation and the reduction's
    // rounding included; a drawing is fitted, larger or smaller.
    TPictureRect PictureArea(const std::string& Source, int32_t Width, int32_t Height,
                             int32_t Angle) override;
    // libvips' attention measure (edges, skin and saturation) on a small copy of the photo, upright as its
    // EXIF orientation stands it; not found for drawings, pictures that cannot be read, and a point where the
    // photo is flat, which is no subject but an empty wall or sky.
    TPictureInterest PointOfInterest(const std::string& File) override;
    // Drawings only: a damaged photo is refused when its copy is made.
    std::string PictureDamage(const std::string& FileName) override;
    bool ReuseWorkingCopy(const std::string& Existing, const std::string& Source, const std::string& Target,
                          int32_t Width, int32_t Height, int32_t Quality, int32_t Angle,
                          uint32_t BackgroundColor) override;
};

// What a working copy was made from and how, as its JPEG comment holds it: the source's path, size and time
// of change, and the settings of the copy.
std::string WorkingCopyRecipe(const std::string& Source, int32_t Width, int32_t Height, int32_t Quality,
                              int32_t Angle, uint32_t BackgroundColor);
// What the markers of a JPEG file tell before its picture: its first comment and its frame size (empty and
// 0 x 0 when it has none, or is no JPEG).
struct TJpegHead {
    std::string Comment;
    int32_t Width = 0, Height = 0;
};
TJpegHead ReadJpegHead(const std::string& FileName);
std::string JpegComment(const std::string& FileName);
