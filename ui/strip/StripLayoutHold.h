// TStripLayoutHold: a command that changes many entries at once (adding a hundred photos) lays the strip out
// once, as the hold ends, rather than after each entry; a scroll to the end asked for meanwhile follows it.
#pragma once

#include <utility>

#include "SlideStrip.h"

class TStripLayoutHold {
  public:
    explicit TStripLayoutHold(TSlideStrip& Strip) : Strip_(&Strip) { Strip.Hold(+1); }
    ~TStripLayoutHold() { Release(); }
    TStripLayoutHold(const TStripLayoutHold&) = delete;
    TStripLayoutHold& operator=(const TStripLayoutHold&) = delete;

    // Ends the hold before the holder goes: what waited is done now.
    void Release() {
        if (Strip_) std::exchange(Strip_, nullptr)->Hold(-1);
    }

  private:
    TSlideStrip* Strip_;
};
