#include "ShowSchedule.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "SlideshowPublisher.h"

namespace {

int32_t ClampedMilliseconds(int64_t Value) {
    return static_cast<int32_t>(std::clamp<int64_t>(Value, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

TShowTimes ScheduleShow(const TEntryList& Strip, const TEntryList& MusicList, int32_t W, int32_t H,
                        const TTransitionCatalogue& Catalogue, TShowScheduleSink& Sink) {
    TShowTimes Times;
    const size_t Count = Strip.size();
    // The last photo stands three places from the end, before its empty transition and the placeholder.
    Times.EndDuration = ClampedMilliseconds(Strip[Count - 3]->Milliseconds());
    int32_t Layer = 2;
    TSSObject& Click = Sink.ClickArea(*Strip.front());
    TSSObject* Previous = nullptr;
    std::vector<TSSObject*> Photos;
    int64_t Time = 0;  // milliseconds
    for (size_t i = 0; i < Count; ++i) {
        const TSlideImageData& Tile = *Strip[i];
        if (Tile.IsPhoto()) {
            TSSObject& Slide = Sink.Photo(Tile, Click);
            Photos.push_back(&Slide);
            if (i == 0) {
                // The first photo is placed at the start; its duration in seconds only marks the action, the
                // display lasts until the next transition begins at Time.
                Slide.AddAction(0, 1, 0, Tile.Duration, 0, 0)->AddFixedPosition(0, 0);
                Time = Tile.Milliseconds();
            } else {
                const TSlideImageData& Before = *Strip[i - 1];
                const std::string Effect = Before.IsTransition() ? Before.FileName : "";
                ApplyTransitionAt(Effect, Catalogue, W, H, Layer, *Previous, Slide, Time, Before.Duration);
                ++Layer;
                const int64_t Next = Time + (IsNoTransition(Effect) ? 0 : int64_t{Before.Duration} * 1000) +
                                     Tile.Milliseconds();
                Time = std::clamp<int64_t>(Next, 0, std::numeric_limits<int32_t>::max());
            }
            Previous = &Slide;
        }
        Sink.StripProgress(i, Count);
    }
    Times.ShowMs = Time;
    // A photo moves through its whole time on the stage: from its first action until the next photo's
    // transition has brought that one in, the last photo until the show ends.
    for (size_t k = 0; k < Photos.size(); ++k) {
        if (!Photos[k]->Motion) continue;
        const int32_t Start = Photos[k]->FirstStart();
        const int64_t End = k + 1 < Photos.size() ? Photos[k + 1]->LastEnd() : Time;
        Photos[k]->Motion->Start = Start;
        Photos[k]->Motion->Duration = ClampedMilliseconds(End - Start);
    }

    int64_t MusicTime = 0;  // milliseconds
    for (const auto& Music : MusicList) {
        const std::string Length = MusicLengthOfCaption(Music->FileCaption);
        const int32_t Ms = Length.empty() ? 0 : ParseMusicLength(Length);
        if (Ms > 0) {
            Sink.Music(*Music).AddAction(ClampedMilliseconds(MusicTime), Ms);
            MusicTime += Ms;
        }
        Sink.MusicProgress();
    }
    return Times;
}
