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
};
