// Values out of the ranges the options dialog and the property editor allow, read from project and settings
// files: each is clamped to its range and told once, naming the option or the slide.
#include <gtest/gtest.h>

#include <functional>

#include "ProjectFakes.h"
#include "ValueRanges.h"

using namespace projecttest;

namespace {

struct TValueRangesTest : TProjectFixture {
    // Loads a project of photos a, b and c whose [Options] also hold Options and whose sections hold the
    // durations given.
    TProject& Load(const std::string& Options, const std::string& A = "2", const std::string& Fade = "3",
                   const std::string& B = "2") {
        WriteFile(Temp / "in.pvs",
                  "[Options]\r\nSlideCount=3\r\n" + Options +
                      "[Slide0]\r\nIsSlide=1\r\nOriginalFile=" + Photo("a.jpg") + "\r\nDuration=" + A +
                      "\r\n[Slide1]\r\nIsSlide=0\r\nFileName=" + Glyph("Fade") + "\r\nDuration=" + Fade +
                      "\r\n[Slide2]\r\nIsSlide=1\r\nOriginalFile=" + Photo("b.jpg") + "\r\nDuration=" + B +
                      "\r\n");
        TProject& P = MakeProject();
        EXPECT_TRUE(P.LoadProject(Temp / "in.pvs"));
        return P;
    }
    std::string Option(const std::string& Key, const std::string& Value, const std::string& Range,
                       const std::string& Used) {
        return "The option " + Key + "=" + Value + " in \"" + Temp / "in.pvs" + "\" is not from " + Range +
               ". " + Used + " is used.";
    }
};

TEST_F(TValueRangesTest, OptionsOutOfRangeAreClampedWithOneWarningNamingTheOption) {
    using TGet = std::function<int32_t(TProject&)>;
    const TGet Width = [](TProject& P) { return P.Options().Width; };
    const TGet Height = [](TProject& P) { return P.Options().Height; };
    const TGet FrameRate = [](TProject& P) { return P.MovieOptions().FrameRate; };
    const TGet Quality = [](TProject& P) { return P.Options().ImageQuality; };
    const TGet SlideDuration = [](TProject& P) { return P.Options().SlideDuration; };
    const TGet TransDuration = [](TProject& P) { return P.Options().TransDuration; };
    const struct {
        std::string Line;
        TGet Get;
        int32_t Becomes;
        std::string Warning;  // empty: none
    } Cases[] = {
        {"Width=-640", Width, 1, Option("Width", "-640", "1 to 1920", "1")},
        {"Width=100000", Width, 1920, Option("Width", "100000", "1 to 1920", "1920")},
        {"Width=1920", Width, 1920, ""},
        {"Height=-640", Height, 1, Option("Height", "-640", "1 to 8192", "1")},
        {"Height=100000", Height, 8192, Option("Height", "100000", "1 to 8192", "8192")},
        {"FrameRate=0", FrameRate, 1, Option("FrameRate", "0", "1 to 60", "1")},
        {"FrameRate=1000", FrameRate, 60, Option("FrameRate", "1000", "1 to 60", "60")},
        {"FrameRate=60", FrameRate, 60, ""},
        {"ImageQuality=20", Quality, 50, Option("ImageQuality", "20", "50 to 100", "50")},
        {"ImageQuality=$7FFFFFFF", Quality, 100, Option("ImageQuality", "2147483647", "50 to 100", "100")},
        {"SlideDuration=0", SlideDuration, 1, Option("SlideDuration", "0", "1 to 10", "1")},
        {"SlideDuration=100000", SlideDuration, 10, Option("SlideDuration", "100000", "1 to 10", "10")},
        {"TransDuration=-1", TransDuration, 1, Option("TransDuration", "-1", "1 to 10", "1")},
        {"TransDuration=11", TransDuration, 10, Option("TransDuration", "11", "1 to 10", "10")},
        // what is no number keeps the default, as ever
        {"FrameRate=fast", FrameRate, 25, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Line);
        Window.Messages.clear();
        TProject& P = Load(C.Line + "\r\n");
        EXPECT_EQ(C.Get(P), C.Becomes);
        EXPECT_EQ(Window.Messages,
                  C.Warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Warning});
        // the options are read again and again, and told of once
        P.RefreshOptions();
        EXPECT_EQ(Window.Messages.size(), C.Warning.empty() ? 0u : 1u);
        EXPECT_EQ(C.Get(P), C.Becomes);
        EXPECT_FALSE(P.Modified());
    }
    // the working copies are made at the clamped size and quality
    Load("Width=100000\r\nHeight=-640\r\nImageQuality=1000\r\n");
    ASSERT_FALSE(Pictures.Calls.empty());
    EXPECT_EQ(Pictures.Calls.back().Width, 1920);
    EXPECT_EQ(Pictures.Calls.back().Height, 1);
    EXPECT_EQ(Pictures.Calls.back().Quality, 100);
}

TEST_F(TValueRangesTest, DurationsAboveTenSecondsAreClampedWithAWarningNamingTheSlide) {
    const auto Photo = [](const char* Value, int Slide, const char* Name) {
        return std::string("The duration \"") + Value + "\" of slide " + std::to_string(Slide) + " (" + Name +
               ") is more than 10 seconds. The slide is shown for 10 seconds.";
    };
    const auto Transition = [](const char* Value, int Slide, const char* Name) {
        return std::string("The duration \"") + Value + "\" of the transition to slide " +
               std::to_string(Slide) + " (" + Name +
               ") is more than 10 seconds. The transition lasts 10 seconds.";
    };
    const struct {
        const char *A, *Fade, *B;
        const char* Strip;
        std::vector<std::string> Warnings;
    } Cases[] = {
        {"2147483647",
         "3",
         "100000",
         "a (Fade:3) b () #",
         {Photo("2147483647", 1, "a.jpg"), Photo("100000", 2, "b.jpg")}},
        {"2",
         "100000",
         "11",
         "a (Fade:10) b () #",
         {Photo("11", 2, "b.jpg"), Transition("100000", 2, "b.jpg")}},
        {"$7FFFFFFF", "-4", "10", "a (Fade:0) b () #", {Photo("$7FFFFFFF", 1, "a.jpg")}},
        // within range, or too short as before
        {"10", "10", "1", "a (Fade:10) b () #", {}},
        {"0",
         "0",
         "2",
         "a (Fade:0) b () #",
         {"The duration \"0\" of slide 1 (a.jpg) is not a number of seconds from 1 up. The slide is shown "
          "for 2 "
          "seconds."}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.A) + " " + C.Fade + " " + C.B);
        Window.Messages.clear();
        TProject& P = Load("", C.A, C.Fade, C.B);
        EXPECT_EQ(Describe(P), C.Strip);
        for (int k = 0; k < P.PhotoCount(); ++k) {
            EXPECT_GE(P.Entry(2 * k).Duration, 1);
            EXPECT_LE(P.Entry(2 * k).Duration, 10);
        }
        EXPECT_EQ(Window.Messages, C.Warnings);
        EXPECT_FALSE(P.Modified());
    }
}

// A transition the strip does not keep is not told of: none goes before the first photo, and "No Transition"
// lasts no time.
TEST_F(TValueRangesTest, LongTransitionsTheStripDropsAreNotTold) {
    WriteFile(Temp / "in.pvs",
              "[Options]\r\nSlideCount=3\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=" + Temp / "gone.jpg" +
                  "\r\n[Slide1]\r\nIsSlide=0\r\nFileName=" + Glyph("Fade") +
                  "\r\nDuration=500\r\n[Slide2]\r\nIsSlide=1\r\nOriginalFile=" + Photo("b.jpg") +
                  "\r\nDuration=2\r\n");
    TProject& P = MakeProject();
    ASSERT_TRUE(P.LoadProject(Temp / "in.pvs"));
    EXPECT_EQ(Describe(P), "b () #");
    EXPECT_EQ(Window.Messages.size(), 1u) << "only the missing photo";
    Window.Messages.clear();
    TProject& Q = Load("", "2", "500", "2");
    EXPECT_EQ(Window.Messages.size(), 1u);
    std::string Text = ReadFile(Temp / "in.pvs");
    WriteFile(Temp / "in.pvs", Text.replace(Text.find("Fade.bmp"), 8, "No Transition.bmp"));
    Window.Messages.clear();
    ASSERT_TRUE(Q.LoadProject(Temp / "in.pvs"));
    EXPECT_EQ(Describe(Q), "a (No Transition:0) b () #");
    EXPECT_TRUE(Window.Messages.empty());
}

// Without a project the settings file is the source: its values are clamped the same way, and told once the
// options are read for the window, not while the project is made.
TEST_F(TValueRangesTest, SettingsFileValuesAreClampedAndToldOnce) {
    WriteFile(SettingsFile, "[Options]\r\nWidth=5000\r\nFrameRate=1000\r\n");
    TProject& P = MakeProject();
    EXPECT_EQ(P.Options().Width, 1920);
    EXPECT_EQ(P.MovieOptions().FrameRate, 60);
    EXPECT_TRUE(Window.Messages.empty());
    P.RefreshOptions();
    P.RefreshOptions();
    const std::string In = " in \"" + SettingsFile + "\" is not from ";
    EXPECT_EQ(Window.Messages,
              (std::vector<std::string>{"The option Width=5000" + In + "1 to 1920. 1920 is used.",
                                        "The option FrameRate=1000" + In + "1 to 60. 60 is used."}));
}

}  // namespace
