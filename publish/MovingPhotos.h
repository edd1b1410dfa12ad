// The camera's motion across a photo slide, made ready for the movie and the video: the motion checked, the
// size of the photo's copy its deepest zoom needs, and the engine's record of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Motion.h"
#include "Project.h"
#include "SSObjects.h"

// A part shown of the area: of the area's shape (Width == Height in thousandths), at most 10 times
// enlarged, and inside the area.
bool IsShownPart(const TMotionFrame& Frame);

// How many times the stage's size a moving photo's copy is made: as large as its deepest zoom needs, at most
// 2, at most what the photo's own pixels give (PhotoLimit: the photo's pixels over its area's on the stage)
// and at least 1. It is kept to a step at which both Width * scale and Height * scale are whole, so the copy
// has the stage's shape exactly; 1 when no step above 1 fits.
double MotionCopyScale(const TMotion& Motion, int32_t Width, int32_t Height, double PhotoLimit);

// Where a photo lies on the stage-sized slide (Width x Height): where its original fits, turned as the strip
// turns it; the whole slide when the original is gone or cannot be read.
TPictureRect PhotoArea(TPictureTool& Tool, const TSlideImageData& Photo, int32_t Width, int32_t Height);

// The engine's record of a motion over Area, the photo's place on the stage-sized slide; its times are set
// once the slides around it are known. None when the slide does not move or a part is not one.
std::optional<TSSMotion> MotionRecord(const TMotion& Motion, const TPictureRect& Area);

// A folder of its own in the system's temporary folder, removed with everything in it.
class TScratchFolder {
  public:
    explicit TScratchFolder(const std::string& Prefix);
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    const std::string& Path() const { return Path_; }  // ends with "/"

  private:
    std::string Path_;
};
