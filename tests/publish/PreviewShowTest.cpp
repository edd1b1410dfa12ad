// The show drawn at once: its timeline, made without the movie, is the timeline of the movie publishing makes
// from the same strip and music, with the same pictures under each slide, and nothing is written for it.
#include "PreviewShow.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "PublishFixture.h"
#include "TransitionCatalogueFile.h"

using namespace publishtest;

namespace {

// One slide's place on the timeline, reduced to plain values so two timelines compare field by
// field with the defaulted ==; Actions keeps only the count of the slide's actions, not the
// actions themselves.
struct TSlideTimes {
    int32_t Index;
    double First, Last, Layer, TakenAt;
    size_t Actions;
    bool operator==(const TSlideTimes&) const = default;
};

// Lets gtest print a mismatching slide as readable times instead of raw bytes when the vectors
// below differ.
void PrintTo(const TSlideTimes& S, std::ostream* Out) {
    *Out << "{Slide" << S.Index << " " << S.First << ".." << S.Last << " layer " << S.Layer << " taken at "
         << S.TakenAt << ", " << S.Actions << " actions}";
}

// Copies the slides in their timeline order, so a slide missing, added, reordered or moved in any
// time makes the two vectors unequal.
std::vector<TSlideTimes> TimesOf(const TShowTimeline& T) {
    std::vector<TSlideTimes> Out;
    for (const TTimelineSlide& S : T.Slides())
        Out.push_back({S.Index, S.First, S.Last, S.Layer, S.TakenAt, S.Actions.size()});
    return Out;
}

// One parameter set; PhotoStarts holds the expected start of each photo in the preview, in ms.
struct TSketchCase {
    const char* Name;
    std::vector<TStripPhoto> Photos;
    std::vector<std::pair<std::string, int>> Music;  // caption, ms of its file
    std::vector<double> PhotoStarts;
};

void PrintTo(const TSketchCase& C, std::ostream* Out) {
    *Out << C.Name;
}

class PreviewShow : public TPublishFixture, public ::testing::WithParamInterface<TSketchCase> {};

TEST_P(PreviewShow, IsTheTimelineOfThePublishedMovie) {
    const TSketchCase& C = GetParam();
    // Settings go in before the strip, so the sketch and the publisher read the same frame rate
    // and background, which are checked at the end.
    WriteSettings("FrameRate=12\r\nBackgroundColor=255\r\n");
    MakeStrip(C.Photos);
    // Each song becomes a silent wave of the given length in ms, named song0.wav, song1.wav and so
    // on in the order it is added.
    for (size_t I = 0; I < C.Music.size(); ++I) {
        const std::string File = Temp / ("song" + std::to_string(I) + ".wav");
        WriteSilentWave(File, C.Music[I].second);
        AddMusic(C.Music[I].first, File);
    }
    // Lists the working folder sorted, so comparing before and after sketching finds any added
    // file regardless of directory order.
    const auto Work = [&] {
        std::vector<std::string> Names;
        for (const auto& E : std::filesystem::directory_iterator(Temp / "work")) Names.push_back(E.path());
        std::sort(Names.begin(), Names.end());
        return Names;
    };
    const std::vector<std::string> Before = Work();
    const auto Sketch = SketchShow(Slides, Music, "", Environment);
    EXPECT_EQ(Work(), Before) << "no text copy is written for the preview";

    TSlideshowPublisher P = Publisher();
    P.ReadOptions();
    const auto Engine = P.BuildShow();
    // The publisher's show is built but never composed; its slides, sounds and end duration give
    // the reference timeline the preview must match.
    const TShowTimeline Movie(Engine->Slides, Engine->Sounds, Engine->EndDuration, TShowEnding{true, 0});
    const TShowTimeline& Drawn = Sketch->Timeline();
    EXPECT_EQ(TimesOf(Drawn), TimesOf(Movie));
    EXPECT_EQ(Drawn.Total(), Movie.Total());
    // Asserted rather than expected, so the loop below never indexes past the shorter list.
    ASSERT_EQ(Drawn.SoundPlays().size(), Movie.SoundPlays().size());
    for (size_t I = 0; I < Movie.SoundPlays().size(); ++I) {
        EXPECT_EQ(Drawn.SoundPlays()[I].Start, Movie.SoundPlays()[I].Start);
        EXPECT_EQ(Drawn.SoundPlays()[I].Duration, Movie.SoundPlays()[I].Duration);
    }
    // the pictures under each slide are the movie's, the texts drawn by the preview instead of a copy
    ASSERT_EQ(Sketch->SlidePictures().size(), P.SlidePictures().size());
    for (size_t S = 0; S < P.SlidePictures().size(); ++S) {
        ASSERT_EQ(Sketch->SlidePictures()[S].size(), P.SlidePictures()[S].size());
        for (size_t I = 0; I < P.SlidePictures()[S].size(); ++I) {
            const TPreviewPicture& Picture = Sketch->SlidePictures()[S][I];
            // Without texts the preview draws the publisher's very file; with texts publishing
            // writes a copy whose path begins with the working file's path minus its extension
            // plus "-txt", e.g. work/image1.jpg gives work/image1-txt.jpg, and rfind at position 0
            // tests that prefix.
            if (Picture.Texts.empty())
                EXPECT_EQ(Picture.File, P.SlidePictures()[S][I].File);
            else  // publishing draws them into a copy beside the working copy
                EXPECT_EQ(P.SlidePictures()[S][I].File.rfind(
                              std::filesystem::path(Picture.File).replace_extension().string() + "-txt", 0),
                          0u)
                    << P.SlidePictures()[S][I].File;
        }
    }
    EXPECT_EQ(Sketch->SoundFiles(), P.SoundFiles()) << "the music with a length, in its order";
    // the movie options as publishing reads them
    EXPECT_EQ(Sketch->Options().Width, 64);
    EXPECT_EQ(Sketch->Options().FrameRate, 12);
    EXPECT_EQ(Sketch->Options().BackgroundColor, 255u);
    // Each start is the one before plus that photo's seconds and its transition's; in
    // FadesAndAnEmptyTransition that is 0, 0+5 s, 5+4+2 s, 11+3+0 s.
    EXPECT_EQ(Sketch->PhotoStarts(), C.PhotoStarts);
}

// The last argument names each instance after its case, so a failure reads as
// Publish/PreviewShow/TextsAndMusic.
INSTANTIATE_TEST_SUITE_P(
    Publish, PreviewShow,
    ::testing::Values(TSketchCase{"OnePhoto", {{5}}, {}, {0}},
                      TSketchCase{"FadesAndAnEmptyTransition",
                                  {{5}, {4, "fade", 2}, {3, "No Transition", 0}, {2, "fade", 1}},
                                  {},
                                  {0, 5000, 11000, 14000}},
                      TSketchCase{"TextsAndMusic",
                                  {{2}, {3, "fade", 1, "", {TTextData{"Hello", "", 16, 0xFFFFFF, 0, 4, 4}}}},
                                  {{"00:02  a", 2000}, {"bad", 500}, {"00:01  b", 1000}},
                                  {0, 2000}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

using PreviewShowMoments = TPublishFixture;

// Starts here are 0, 2+0+0 s and 2+2+1 s; a photo owns the ms it starts at (1999 is photo 0, 2000
// photo 1), the show's end 7000 stays on the last photo, and a negative time falls to the first.
TEST_F(PreviewShowMoments, ThePhotoOnTopAtEachMoment) {
    WriteSettings();
    MakeStrip({{2}, {2, "fade", 1}, {2, "No Transition", 0}});
    const auto Sketch = SketchShow(Slides, Music, "", Environment);
    ASSERT_EQ(Sketch->PhotoStarts(), (std::vector<double>{0, 2000, 5000}));
    EXPECT_EQ(Sketch->Length(), 7000);
    const std::pair<double, size_t> Cases[] = {{0, 0},    {1999, 0}, {2000, 1}, {2500, 1},
                                               {4999, 1}, {5000, 2}, {7000, 2}, {-5, 0}};
    for (const auto& [T, Photo] : Cases) EXPECT_EQ(Sketch->PhotoAt(T), Photo) << T;
}

TEST_F(PreviewShowMoments, AShowWithoutPhotosIsNoPreview) {
    WriteSettings();
    // A default-constructed slide is the strip's only entry; sketching it must throw rather than
    // give a preview.
    Slides.push_back(std::make_unique<TSlideImageData>());
    EXPECT_THROW(SketchShow(Slides, Music, "", Environment), ESWFError);
}

}  // namespace
