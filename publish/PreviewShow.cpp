/*
 * Runs the publisher's schedule against a sink that only records slides, sounds and the pictures
 * and files they stand for. It then wraps those slides and sounds in a timeline. PhotoStarts_ is
 * taken from that timeline so that PhotoAt can binary-search it. SketchShow reads the movie
 * options the way publishing does before building a show.
 */
#include "PreviewShow.h"

#include <algorithm>

#include "MovingPhotos.h"
#include "ShowSchedule.h"
#include "Stream.h"
#include "TransitionCatalogueFile.h"
#include "VipsPictureTool.h"

namespace {

// Bare slides and sounds: the timeline needs their actions only.
class TBareSink : public TShowScheduleSink {
  public:
    TBareSink(TPictureTool* Pictures, int32_t Width, int32_t Height)
        : Pictures_(Pictures), Width_(Width), Height_(Height) {}

    TSSObjectList Slides;
    TSSSoundList Sounds;
    std::vector<std::vector<TPreviewPicture>> Pictures;
    std::vector<std::string> SoundFiles;

    // Click_ is kept so every later slide lists the first photo, without overlays, beneath its own
    // photo.
    TSSObject& ClickArea(const TSlideImageData& First) override {
        Click_ = {First.FileName, {}};
        return NewSlide({Click_});
    }
    TSSObject& Photo(const TSlideImageData& Photo, TSSObject&) override {
        // Bottom first: the click area's picture, then the photo with its text overlays.
        TSSObject& Slide = NewSlide({Click_, {Photo.FileName, Photo.TextDataList}});
        // the working copy moves as the movie's larger copy does: both stand for the whole slide
        if (Photo.Motion.Moves && Pictures_)
            Slide.Motion = MotionRecord(Photo.Motion, PhotoArea(*Pictures_, Photo, Width_, Height_));
        return Slide;
    }
    TSSSound& Music(const TSlideImageData& Music) override {
        Sounds.push_back(std::make_unique<TSSSound>());
        // The index is the sound's place in SoundFiles, so SoundFiles()[Index] is its music.
        Sounds.back()->Index = static_cast<int32_t>(SoundFiles.size());
        SoundFiles.push_back(Music.OriginalFile);
        return *Sounds.back();
    }

  private:
    TSSObject& NewSlide(std::vector<TPreviewPicture> Of) {
        Slides.push_back(std::make_unique<TSSObject>());
        Pictures.push_back(std::move(Of));
        return *Slides.back();
    }
    TPreviewPicture Click_;
    TPictureTool* Pictures_;
    int32_t Width_, Height_;
};

}  // namespace

TPreviewShow::TPreviewShow(const TEntryList& Strip, const TEntryList& MusicList, TSlideshowOptions Options,
                           const TTransitionCatalogue& Catalogue, TPictureTool* Pictures)
    : Options_(std::move(Options)) {
    // Fewer than three strip entries, or a strip that does not begin with a photo, counts as an
    // empty show.
    if (Strip.size() < 3 || !Strip.front()->IsPhoto()) throw ESWFError(publishtext::EmptyShow);
    TBareSink Sink(Pictures, Options_.Width, Options_.Height);
    const TShowTimes Times = ScheduleShow(Strip, MusicList, Options_.Width, Options_.Height, Catalogue, Sink);
    const bool Loop = Options_.IsLoop;
    Timeline_ =
        std::make_unique<TShowTimeline>(Sink.Slides, Sink.Sounds, Times.EndDuration, TShowEnding{Loop, 0});
    SlidePictures_ = std::move(Sink.Pictures);
    SoundFiles_ = std::move(Sink.SoundFiles);
    Length_ = static_cast<double>(Times.ShowMs);
    // Slide 0 is the click area, which has no actions; photo k is slide k + 1.
    PhotoStarts_.assign(SlidePictures_.size() - 1, 0);
    for (const TTimelineSlide& Slide : Timeline_->Slides())
        if (Slide.Index >= 1) PhotoStarts_[static_cast<size_t>(Slide.Index - 1)] = Slide.First;
}

size_t TPreviewShow::PhotoAt(double T) const {
    // The starts rise along the strip: the last one begun by T is on top.
    const auto It = std::upper_bound(PhotoStarts_.begin(), PhotoStarts_.end(), T);
    // Starts {0, 3000, 7000}: T = 5000 stops at 7000, index 2, photo 1; T = 3000 is photo 1 too,
    // as a start equal to T has begun; T below every start gives 0.
    return It == PhotoStarts_.begin() ? 0 : static_cast<size_t>(It - PhotoStarts_.begin() - 1);
}

std::unique_ptr<TPreviewShow> SketchShow(const TEntryList& Strip, const TEntryList& MusicList,
                                         const std::string& ProjectFile,
                                         const TPublishEnvironment& Environment) {
    TSlideshowOptions Options;
    Options.ProjectFile = ProjectFile;
    TSlideshowPublisher Reader(Strip, MusicList, Options, Environment);
    // The options must be read before Options() is handed on, as the show's size and loop come
    // from them.
    Reader.ReadOptions();
    const TIniTransitionCatalogue Catalogue(Environment.TransitionCatalogue());
    TVipsPictureTool OwnPictures;
    // The local tool lives until this function returns, which is enough: the show uses it only
    // while it is being built.
    TPictureTool& Pictures = Environment.Pictures ? *Environment.Pictures : OwnPictures;
    return std::make_unique<TPreviewShow>(Strip, MusicList, Reader.Options(), Catalogue, &Pictures);
}
