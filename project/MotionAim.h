// Automatic motion: what the photo is about decides where the camera goes.
#pragma once

#include <cstdint>

#include "Motion.h"

// What a photo is about: a point as fractions of the photo's width and height (0,0 its top-left corner, as
// the photo stands upright). Found is false when nothing stands out (a plain or empty photo): the centre.
struct TPictureInterest {
    bool Found = false;
    double X = 0.5;
    double Y = 0.5;

    bool operator==(const TPictureInterest&) const = default;
};

// The point as it lies on the photo turned by Angle degrees (counter-clockwise positive, whole quarter
// turns), as the working copy turns it.
TPictureInterest TurnedInterest(const TPictureInterest& Interest, int32_t Angle);

// A motion that follows its photo when the photo is turned by Angle degrees: each frame shows the same part
// of the photo as before. Frames that are not valid are first brought to the nearest valid ones.
TMotion TurnedMotion(const TMotion& Motion, int32_t Angle);

// A gentle motion for a photo whose area on the stage has the shape AreaAspect (width / height) on a stage of
// StageAspect: odd photo numbers zoom in towards the point, even ones zoom out from it, by 1.2 times, so that
// neighbouring slides differ; a panorama (more than 1.6 times wider or taller than the stage) pans along its
// length towards the point instead. Without a point it zooms to or from the centre.
TMotion AutomaticMotion(const TPictureInterest& Interest, int32_t PhotoNumber, double AreaAspect,
                        double StageAspect);
