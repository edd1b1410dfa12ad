// The camera's motion across a photo slide: the part of the photo shown when the slide appears and the part
// shown when it has gone. A part is a rectangle of the stage's shape inside the area the photo covers on the
// stage without motion, in thousandths of that area: the whole area is 0,0,1000,1000 and a zoom to the centre
// at 1.25 times is 100,100,800,800.
#pragma once

#include <cstdint>

struct TMotionFrame {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 1000;
    int32_t Height = 1000;

    bool operator==(const TMotionFrame&) const = default;
};

enum class TMotionEasing : uint8_t { Linear = 0, EaseInOut = 1 };

struct TMotion {
    bool Moves = false;  // a slide without motion keys stands still, as in older projects
    TMotionFrame Start;
    TMotionFrame End;
    TMotionEasing Easing = TMotionEasing::EaseInOut;

    bool operator==(const TMotion&) const = default;
};
