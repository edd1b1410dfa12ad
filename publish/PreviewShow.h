// A show ready to be drawn at any moment without publishing it: its timeline, the pictures each slide shows
// and the music each sound plays, made from the strip and the music line with the movie options, and with no
// picture read but the headers of moving photos, so that it takes milliseconds even for a long show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ShowTimeline.h"
#include "SlideshowPublisher.h"
#include "TransitionRecipes.h"

// One picture of a slide: a working copy, with the text overlays drawn on it as publishing draws them.
struct TPreviewPicture {
    std::string File;
    std::vector<TTextData> Texts;
    bool operator==(const TPreviewPicture&) const = default;
};

class TPreviewShow {
  public:
    // Options: the movie options as ReadOptions leaves them. Pictures finds where moving photos lie on their
    // slides, reading their originals' headers; without it the photos stand still.
    TPreviewShow(const TEntryList& Strip, const TEntryList& MusicList, TSlideshowOptions Options,
                 const TTransitionCatalogue& Catalogue, TPictureTool* Pictures = nullptr);

    const TShowTimeline& Timeline() const { return *Timeline_; }
    const TSlideshowOptions& Options() const { return Options_; }
    // By the slide's number: its pictures, bottom first.
    const std::vector<std::vector<TPreviewPicture>>& SlidePictures() const { return SlidePictures_; }
    // By the sound's number: its music file.
    const std::vector<std::string>& SoundFiles() const { return SoundFiles_; }
    // The show's length (ms) as the strip adds it up, as a video of it lasts.
    double Length() const { return Length_; }
    // When each photo begins to show (ms), in the strip's order: the first at 0, every later one when the
    // transition that brings it in begins.
    const std::vector<double>& PhotoStarts() const { return PhotoStarts_; }
    // The photo (0 for the strip's first) that is the topmost slide at T.
    size_t PhotoAt(double T) const;

  private:
    TSlideshowOptions Options_;
    std::vector<std::vector<TPreviewPicture>> SlidePictures_;
    std::vector<std::string> SoundFiles_;
    std::unique_ptr<TShowTimeline> Timeline_;
    std::vector<double> PhotoStarts_;
    double Length_ = 0;
};

// The project's show with its movie options, read as publishing reads them (the project file, else the
// settings file). Raises ESWFError for a show without photos.
std::unique_ptr<TPreviewShow> SketchShow(const TEntryList& Strip, const TEntryList& MusicList,
                                         const std::string& ProjectFile,
                                         const TPublishEnvironment& Environment);
