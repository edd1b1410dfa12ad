// The show's timing as the strip gives it: each photo becomes a slide with its timed actions (the first one
// placed at the start, every later one brought in by the transition before it), and each music entry with a
// length becomes a sound that plays after the one before. Where the slides and sounds come from is the
// caller's: the movie's engine, which holds their pictures, or bare records for drawing the show at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Project.h"
#include "SSObjects.h"
#include "TransitionRecipes.h"

class TShowScheduleSink {
  public:
    virtual ~TShowScheduleSink() = default;
    // The click area, made of the first photo: the first slide, held under every photo's picture.
    virtual TSSObject& ClickArea(const TSlideImageData& FirstPhoto) = 0;
    virtual TSSObject& Photo(const TSlideImageData& Photo, TSSObject& ClickArea) = 0;
    virtual TSSSound& Music(const TSlideImageData& Music) = 0;
    // After each strip entry (Done of Count), and after each music entry.
    virtual void StripProgress(size_t /*Done*/, size_t /*Count*/) {}
    virtual void MusicProgress() {}
};

struct TShowTimes {
    int64_t ShowMs = 0;       // the show's length as the strip adds it up
    int32_t EndDuration = 0;  // ms the last photo stands
};

// Times the show of a W x H movie. The strip holds at least one photo, its empty transition and the
// placeholder.
TShowTimes ScheduleShow(const TEntryList& Strip, const TEntryList& MusicList, int32_t W, int32_t H,
                        const TTransitionCatalogue& Catalogue, TShowScheduleSink& Sink);
