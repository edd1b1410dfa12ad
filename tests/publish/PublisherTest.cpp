#include "SlideshowPublisher.h"

#include <gtest/gtest.h>

#include "FlashSprite.h"
#include "PublishFixture.h"

using namespace publishtest;

namespace {

struct TActionTime {
    int32_t Start, Duration, Layer;
    bool operator==(const TActionTime&) const = default;
};

void PrintTo(const TActionTime& A, std::ostream* Out) {
    *Out << "{" << A.Start << ", " << A.Duration << ", layer " << A.Layer << "}";
}

std::vector<TActionTime> Times(const TSSObject& Slide) {
    std::vector<TActionTime> T;
    for (const auto& A : Slide.Actions) T.push_back({A->Start, A->Duration, A->LayerValue});
    return T;
}

struct TTimingCase {
    const char* Name;
    std::vector<TStripPhoto> Photos;
    std::vector<std::vector<TActionTime>> Actions;  // of Slide1, Slide2, ...
    int32_t EndDuration;
    int32_t TotalDuration;
};

void PrintTo(const TTimingCase& C, std::ostream* Out) {
    *Out << C.Name;
}

class Timing : public TPublishFixture, public ::testing::WithParamInterface<TTimingCase> {};

TEST_P(Timing, SlideActionsAndShowLength) {
    const TTimingCase& C = GetParam();
    WriteSettings();
    MakeStrip(C.Photos);
    TSlideshowPublisher P = Publisher();
    P.ReadOptions();
    const auto Engine = P.BuildShow();
    ASSERT_EQ(Engine->Slides.size(), C.Photos.size() + 1);
    // Slide0 is the click area: it carries the first photo and is never shown by itself.
    EXPECT_TRUE(Engine->Slides[0]->Actions.empty());
    for (size_t k = 0; k < C.Actions.size(); ++k)
        EXPECT_EQ(Times(*Engine->Slides[k + 1]), C.Actions[k]) << "Slide" << k + 1;
    EXPECT_EQ(Engine->EndDuration, C.EndDuration);
    EXPECT_EQ(Engine->TotalDuration(), C.TotalDuration);
    EXPECT_FALSE(Engine->SyncToTime);
}

INSTANTIATE_TEST_SUITE_P(
    Publish, Timing,
    ::testing::Values(
        // The first photo's action lasts its duration in seconds, as a number of milliseconds.
        TTimingCase{"OnePhoto", {{5}}, {{{0, 5, 1}}}, 5000, 5005},
        TTimingCase{"FadeOfTwoSeconds", {{5}, {4, "fade", 2}}, {{{0, 5, 1}}, {{5000, 2000, 2}}}, 4000, 11000},
        // The empty transition adds no time: the photo after B starts its transition at 9 s.
        TTimingCase{"EmptyTransition",
                    {{5}, {4, "No Transition", 0}, {3, "fade", 1}},
                    {{{0, 5, 1}}, {{5000, 0, 2}}, {{9000, 1000, 3}}},
                    3000,
                    13000}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ParseMusicLength, MinutesAndSeconds) {
    const std::pair<const char*, int32_t> Cases[] = {
        {"3:20", 200000},
        {"03:20", 200000},
        {"1:02:03", 0},
        {"0:05", 5000},
        {"", 0},
        {"abc", 0},
        {"3", 0},
        {":20", 0},
        {"3:", 0},
        {"3:2x", 0},
        {"-1:00", -60000},
        {"99999999:00", 0},
        {"35000:00", 2100000000},
        {"1:99999999999", 0},
    };
    for (const auto& [Text, Ms] : Cases) EXPECT_EQ(ParseMusicLength(Text), Ms) << '"' << Text << '"';
}

TEST(ParseMusicLength, LengthTextOfACaption) {
    const std::pair<const char*, const char*> Cases[] = {
        {"03:20         song.mp3", "03:20"},
        {" 1:05  b.wav", "1:05"},
        {"song.mp3", "s"},  // no pair of blanks: only the first character
        {"", ""},
    };
    for (const auto& [Caption, Length] : Cases) EXPECT_EQ(MusicLengthOfCaption(Caption), Length) << Caption;
}

using PublishShow = TPublishFixture;

TEST_F(PublishShow, MusicIsLaidEndToEndAndUnreadableLengthsAreLeftOut) {
    WriteSettings();
    MakeStrip({{2}});
    const std::string Wave = Temp / "tone.wav";
    WriteSilentWave(Wave, 100);
    AddMusic("3:20         a.wav", Wave);
    AddMusic("00:00         broken.wav", Wave);
    AddMusic("without length", Wave);
    AddMusic("01:05         b.wav", Wave);
    TSlideshowPublisher P = Publisher();
    P.ReadOptions();
    const auto Engine = P.BuildShow();
    ASSERT_EQ(Engine->Sounds.size(), 2u);
    EXPECT_EQ(Engine->Sounds[0]->AsText(), R"(<Sound0><Action start="0" duration="200000"/></Sound0>)");
    EXPECT_EQ(Engine->Sounds[1]->AsText(), R"(<Sound1><Action start="200000" duration="65000"/></Sound1>)");
    // Sounds do not lengthen the show.
    EXPECT_EQ(Engine->TotalDuration(), 2002);
}

TEST_F(PublishShow, ExactPhotoTimesReachTheScriptInMilliseconds) {
    WriteSettings();
    MakeStrip({{3}, {3, "fade", 2}, {4, "No Transition", 0}});
    Slides[0]->SetMilliseconds(2500);
    Slides[2]->SetMilliseconds(3300);
    Slides[4]->SetMilliseconds(1750);
    TSlideshowPublisher P = Publisher();
    P.ReadOptions();
    const auto Engine = P.BuildShow();
    ASSERT_EQ(Engine->Slides.size(), 4u);
    // the first photo's action keeps its whole seconds; the show's clock runs on the exact times
    EXPECT_EQ(Times(*Engine->Slides[1]), (std::vector<TActionTime>{{0, 3, 1}}));
    EXPECT_EQ(Times(*Engine->Slides[2]), (std::vector<TActionTime>{{2500, 2000, 2}}));
    EXPECT_EQ(Times(*Engine->Slides[3]), (std::vector<TActionTime>{{7800, 0, 3}}));
    EXPECT_EQ(Engine->EndDuration, 1750);
    EXPECT_EQ(Engine->TotalDuration(), 7800 + 1750);
}

TEST_F(PublishShow, SongsOverlapByTheCrossfadeOnlyWhenTheProjectSetsIt) {
    const std::string First = Temp / "first.wav", Second = Temp / "second.wav";
    WriteSilentWave(First, 5400);
    WriteSilentWave(Second, 4000);
    struct TCase {
        const char* Setting;
        const char* Sound0;
        const char* Sound1;
        std::optional<int32_t> Window = std::nullopt;  // the window's own value (a new project's)
    };
    const TCase Cases[] = {
        {"", R"(<Sound0><Action start="0" duration="5000"/></Sound0>)",
         R"(<Sound1><Action start="5000" duration="4000"/></Sound1>)"},
        {"MusicCrossfade=2\r\n",
         R"(<Sound0><Action start="0" duration="5400" fadein="2000" fadeout="2000"/></Sound0>)",
         R"(<Sound1><Action start="3400" duration="4000" fadein="2000"/></Sound1>)"},
        {"MusicCrossfade=0\r\n", R"(<Sound0><Action start="0" duration="5400"/></Sound0>)",
         R"(<Sound1><Action start="5400" duration="4000"/></Sound1>)"},
        {"", R"(<Sound0><Action start="0" duration="5400" fadein="2000" fadeout="2000"/></Sound0>)",
         R"(<Sound1><Action start="3400" duration="4000" fadein="2000"/></Sound1>)", 2000},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Setting);
        WriteSettings(C.Setting);
        MakeStrip({{10}});  // longer than the songs
        Music.clear();
        AddMusic("00:05         first.wav", First);
        AddMusic("00:04         second.wav", Second);
        TSlideshowOptions O = Options(ptFlashAndHtml);
        O.MusicCrossfade = C.Window;
        TSlideshowPublisher P(Slides, Music, O, Environment);
        P.ReadOptions();
        const auto Engine = P.BuildShow();
        ASSERT_EQ(Engine->Sounds.size(), 2u);
        EXPECT_EQ(Engine->Sounds[0]->AsText(), C.Sound0);
        EXPECT_EQ(Engine->Sounds[1]->AsText(), C.Sound1);
    }
}

TEST_F(PublishShow, CrossfadingMusicFadesOutOverTheShowsLastSecondsInsteadOfBeingCut) {
    const std::string First = Temp / "first.wav", Second = Temp / "second.wav", Third = Temp / "third.wav";
    WriteSilentWave(First, 5400);
    WriteSilentWave(Second, 4000);
    WriteSilentWave(Third, 4000);
    struct TCase {
        const char* Setting;
        int32_t ShowSeconds;
        std::vector<std::string> Sounds;
    };
    const TCase Cases[] = {
        // the second song is still playing when the show ends: both fade out over the show's last 2 s (the
        // second keeps its fade in), the third would start after the end and is left out
        {"MusicCrossfade=2\r\n",
         5,
         {R"(<Sound0><Action start="0" duration="5000" fadein="2000" fadeout="2000"/></Sound0>)",
          R"(<Sound1><Action start="3400" duration="1600" fadein="2000" fadeout="1600"/></Sound1>)"}},
        // a show shorter than the first fade in
        {"MusicCrossfade=3\r\n",
         2,
         {R"(<Sound0><Action start="0" duration="2000" fadein="2700" fadeout="2000"/></Sound0>)"}},
        // without fades the song stops with the show, as the player stops every sound at the end
        {"MusicCrossfade=0\r\n",
         6,
         {R"(<Sound0><Action start="0" duration="5400"/></Sound0>)",
          R"(<Sound1><Action start="5400" duration="600"/></Sound1>)"}},
        // an older project's songs play as they always did
        {"",
         6,
         {R"(<Sound0><Action start="0" duration="5000"/></Sound0>)",
          R"(<Sound1><Action start="5000" duration="4000"/></Sound1>)",
          R"(<Sound2><Action start="9000" duration="4000"/></Sound2>)"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Setting);
        WriteSettings(C.Setting);
        MakeStrip({{C.ShowSeconds}});
        Music.clear();
        AddMusic("00:05         first.wav", First);
        AddMusic("00:04         second.wav", Second);
        AddMusic("00:04         third.wav", Third);
        TSlideshowPublisher P = Publisher();
        P.ReadOptions();
        const auto Engine = P.BuildShow();
        ASSERT_EQ(Engine->Sounds.size(), C.Sounds.size());
        for (size_t I = 0; I < C.Sounds.size(); ++I) EXPECT_EQ(Engine->Sounds[I]->AsText(), C.Sounds[I]);
    }
}

// The click area placed at depth 0 of a slide's sprite, below its picture.
const TFlashPlaceObject& ClickPlacement(const TSSObject& Slide, const TSSObject& ClickArea) {
    for (const auto& Object : Slide.Sprite->ObjectList())
        if (const auto* Place = dynamic_cast<const TFlashPlaceObject*>(Object.get());
            Place && Place->Depth() == 0) {
            EXPECT_EQ(Place->Character(), ClickArea.Sprite);
            return *Place;
        }
    throw std::runtime_error("no click area in the slide");
}

TEST_F(PublishShow, OnlyTheLinkedSlideOpensItsLinkOnRelease) {
    WriteSettings();
    MakeStrip({{2}, {2, "fade", 1, "https://example.org/trip?day=2"}, {2, "fade", 1}});
    TSlideshowPublisher P = Publisher();
    P.ReadOptions();
    const auto Engine = P.BuildShow();
    ASSERT_EQ(Engine->Slides.size(), 4u);
    for (size_t k = 1; k < 4; ++k) {
        SCOPED_TRACE("Slide" + std::to_string(k));
        const TFlashPlaceObject& Click = ClickPlacement(*Engine->Slides[k], *Engine->Slides[0]);
        auto& Record = const_cast<TFlashPlaceObject&>(Click).Record();
        ASSERT_EQ(Record.ClipActions().Records.Count(), 1u);
        const TSWFClipActionRecord& Clip = *Record.ClipActions().Records[0];
        ASSERT_EQ(Clip.Actions.Count(), 1u);
        const auto* URL = dynamic_cast<const TSWFActionGetUrl*>(Clip.Actions[0]);
        ASSERT_NE(URL, nullptr);
        if (k == 2) {
            EXPECT_EQ(Clip.EventFlags, static_cast<uint32_t>(ceRelease));
            EXPECT_EQ(URL->URL, "https://example.org/trip?day=2");
            EXPECT_EQ(URL->Target, "_blank");
        } else {
            // A key press with key code 0: an action no event triggers.
            EXPECT_EQ(Clip.EventFlags, 0u);
            EXPECT_EQ(Clip.KeyCode(), 0);
            EXPECT_EQ(URL->URL, "");
            EXPECT_EQ(URL->Target, "");
        }
    }
}

TEST_F(PublishShow, NavigationAndPreloaderOptionsReachTheEngine) {
    WriteSettings(
        "Navigation=1\r\nAlwaysShow=0\r\nVolumeControl=1\r\nShowTime=1\r\nPreloader=1\r\n"
        "ExtFile=1\r\nPreloaderName=" +
        Temp / "missing.swf" +
        "\r\nPreloaderColor=255\r\n"
        "FrameRate=300\r\nFullScreen=1\r\nIsLoop=0\r\n");
    MakeStrip({{2}});
    TSlideshowPublisher P = Publisher();
    P.ReadOptions();
    EXPECT_EQ(P.Options().FrameRate, 60)
        << "a frame rate beyond the options dialog's is clamped to its range";
    const auto Engine = P.BuildShow();
    EXPECT_EQ(Engine->ControllerMode, 2);
    EXPECT_EQ(Engine->ControllerAlpha(), 95);
    EXPECT_TRUE(Engine->ShowVolume);
    EXPECT_TRUE(Engine->ShowTimer);
    EXPECT_FALSE(Engine->ShowMute);
    EXPECT_TRUE(Engine->Preloader);
    EXPECT_EQ(Engine->PreloaderColor, 255u);
    EXPECT_EQ(Engine->PreloaderFile, "") << "a missing preloader file leaves the template's preloader";
    EXPECT_TRUE(Engine->FullScreen);
    EXPECT_FALSE(Engine->Loop);
    EXPECT_EQ(Engine->Width, 64);
}

TEST_F(PublishShow, TextsArePublishedFromACopyAndTheWorkingCopyStaysAsItWas) {
    WriteSettings();
    TTextData Hello{"Hello", "DejaVu Sans", 14, 0x0000FF, fsBold, 4, 4};
    TTextData World{"World", "DejaVu Sans", 14, 0xFF0000, 0, 4, 24};
    MakeStrip({{2, "", 0, "", {Hello, World}}});
    const std::string Copy = Slides[0]->FileName;
    const std::string Before = ReadFile(Copy);
    TSlideshowPublisher P = Publisher(ptFlashOnly);
    P.Publish();
    EXPECT_EQ(ReadFile(Copy), Before);
    const std::string TextCopy = Temp / "work/image0-txt.jpg";
    ASSERT_TRUE(std::filesystem::exists(TextCopy));
    EXPECT_NE(ReadFile(TextCopy), Before);
}

TEST_F(PublishShow, ProgressMovesPerTileAndEndsWithTheResult) {
    WriteSettings();
    MakeStrip({{1}, {1, "fade", 1}, {1, "fade", 1}});
    std::vector<std::pair<std::string, int>> Seen;
    TSlideshowPublisher P(Slides, Music, Options(ptFlashOnly), Environment,
                          [&](const std::string& Text, int Percent) { Seen.emplace_back(Text, Percent); });
    const TPublishResult R = P.Publish();
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.front().first, publishtext::AnalyzingPhotos);
    EXPECT_EQ(Seen.back(), std::make_pair(std::string(publishtext::Generated), 100));
    EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end(),
                               [](const auto& A, const auto& B) { return A.second < B.second; }));
    bool Generating = false;
    for (const auto& S : Seen) Generating |= S.first == publishtext::GeneratingFlash;
    EXPECT_TRUE(Generating);
    EXPECT_EQ(P.Status(), publishtext::Generated);
    EXPECT_EQ(R.Files, std::vector<std::string>{Output + "show.swf"});
    EXPECT_EQ(R.Snippet.substr(0, 7), "<object");
    EXPECT_EQ(TIniFile(Environment.SettingsFile).ReadString("Options", "LastOutputFolder", ""), Output);
}

}  // namespace
