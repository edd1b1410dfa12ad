// The motion keys of a photo's section: written only for a photo that moves, read back as written, and a
// damaged or hand-made value read as the nearest motion the stage can show, with a warning naming the slide.
#include <gtest/gtest.h>

#include "MotionKeys.h"
#include "ProjectFakes.h"

using namespace projecttest;

namespace {

// Frames are compared as "L,T,W,H" text, so a failure prints the whole frame.
std::string FrameText(const TMotionFrame& F) {
    return MotionFrameText(F);
}

// Adds the path expansion the project texts below need.
struct TMotionKeysTest : TProjectFixture {
    // Replaces %A% and %B% by the paths of the pictures a.jpg and b.jpg, %W% by the work folder.
    std::string Expand(std::string Text) {
        // Every key is three characters long, which is why replace removes exactly three.
        const std::pair<const char*, std::string> Names[] = {
            {"%A%", Photo("a.jpg")}, {"%B%", Photo("b.jpg")}, {"%W%", Temp.Folder() + "work/"}};
        // Each key is replaced at every place it occurs, because the search starts again from the
        // front after each replace.
        for (const auto& [Key, Value] : Names)
            for (size_t At; (At = Text.find(Key)) != std::string::npos;) Text.replace(At, 3, Value);
        return Text;
    }
};

// A photo a.jpg, a transition, a photo b.jpg whose section ends with Keys, as the program writes them.
std::string TwoPhotos(const std::string& Keys) {
    // Slide1 is a transition (IsSlide=0, no file), so the photos are project entries 0 and 2.
    // Slide2 has SlideNo=2, which is the number the warnings give. Keys are appended after b's
    // text keys, so they land at the end of Slide2 and of the file.
    return "[Options]\r\nWidth=640\r\nSlideCount=3\r\n"
           "[Slide0]\r\nFileName=%W%image0.jpg\r\nOriginalFile=%A%\r\nURL=\r\nURLTarget=_blank\r\nTitle=a\r\n"
           "Description=\r\nSlideNo=1\r\nDuration=2\r\nRotateAngle=0\r\nIsSlide=1\r\nTextCount=0\r\n"
           "[Slide1]\r\nFileName=\r\nOriginalFile=\r\nURL=\r\nURLTarget=\r\nTitle=\r\n"
           "Description=\r\nSlideNo=0\r\nDuration=0\r\nRotateAngle=0\r\nIsSlide=0\r\nTextCount=0\r\n"
           "[Slide2]\r\nFileName=%W%image1.jpg\r\nOriginalFile=%B%\r\nURL=\r\nURLTarget=_blank\r\nTitle=b\r\n"
           "Description=\r\nSlideNo=2\r\nDuration=2\r\nRotateAngle=0\r\nIsSlide=1\r\nTextCount=1\r\n"
           "Text0=Hi\r\nFontName0=Arial\r\nFontSize0=20\r\nFontColor0=255\r\nTop0=5\r\nLeft0=10\r\n"
           "FontBold0=0\r\nFontItalic0=0\r\nFontUnderline0=0\r\n" +
           Keys;
}

// Each text must load without warnings and save back as exactly the same bytes, with or without
// motion keys.
TEST_F(TMotionKeysTest, FilesWithAndWithoutMotionLoadAndSaveByteForByte) {
    const struct {
        const char* Keys;
        bool Moves;
        const char* Start;
        const char* End;
        TMotionEasing Easing;
    } Cases[] = {
        {"", false, "0,0,1000,1000", "0,0,1000,1000", TMotionEasing::EaseInOut},
        {"MotionStart=0,0,1000,1000\r\nMotionEnd=100,100,800,800\r\nMotionEasing=1\r\n", true,
         "0,0,1000,1000", "100,100,800,800", TMotionEasing::EaseInOut},
        {"MotionStart=167,83,833,833\r\nMotionEnd=0,83,833,833\r\nMotionEasing=0\r\n", true, "167,83,833,833",
         "0,83,833,833", TMotionEasing::Linear},
        {"MotionStart=900,900,100,100\r\nMotionEnd=900,900,100,100\r\nMotionEasing=0\r\n", true,
         "900,900,100,100", "900,900,100,100", TMotionEasing::Linear},
    };
    WriteFile(SettingsFile, "[Options]\r\nWidth=640\r\n");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Keys);
        // Kept so the saved file can be compared byte for byte with what was loaded.
        const std::string Text = Expand(TwoPhotos(C.Keys));
        WriteFile(Temp / "show.pvs", Text);
        TFakeWindow W;
        TProject P(W, Pictures, TSettingsFile(SettingsFile), Temp / "program", Temp / "work");
        ASSERT_TRUE(P.LoadProject(Temp / "show.pvs"));
        EXPECT_TRUE(W.Messages.empty());
        // a.jpg has no motion keys, so it stays still.
        EXPECT_FALSE(P.Entry(0).Motion.Moves);
        const TMotion& M = P.Entry(2).Motion;
        EXPECT_EQ(M.Moves, C.Moves);
        EXPECT_EQ(FrameText(M.Start), C.Start);
        EXPECT_EQ(FrameText(M.End), C.End);
        EXPECT_EQ(M.Easing, C.Easing);
        P.SetModified(true);
        ASSERT_TRUE(P.SaveProject());
        // Any change in key order, line ends or added keys fails this comparison.
        EXPECT_EQ(ReadFile(Temp / "show.pvs"), Text);
    }
}

TEST_F(TMotionKeysTest, OnlyPhotosThatMoveGetTheKeys) {
    TProject& P = MakeProject();
    Add("a.jpg");
    // Entry 1 is the Fade transition between the two photos.
    Add("b.jpg", "Fade");
    P.Entry(2).Motion = {true, {10, 20, 500, 500}, {0, 0, 1000, 1000}, TMotionEasing::Linear};
    // The fake window answers the save dialog with this path.
    Window.FileNameToChoose = Temp / "show.pvs";
    ASSERT_TRUE(P.SaveProject());
    const TIniFile Ini(Temp / "show.pvs");
    // The still photo and the transition get none of the three keys.
    for (const char* Section : {"Slide0", "Slide1"})
        for (const char* Key : {"MotionStart", "MotionEnd", "MotionEasing"})
            EXPECT_FALSE(Ini.ValueExists(Section, Key)) << Section << " " << Key;
    EXPECT_EQ(Ini.ReadString("Slide2", "MotionStart", ""), "10,20,500,500");
    EXPECT_EQ(Ini.ReadString("Slide2", "MotionEnd", ""), "0,0,1000,1000");
    // Linear is written as 0.
    EXPECT_EQ(Ini.ReadString("Slide2", "MotionEasing", ""), "0");
}

// Each damaged value is repaired to the nearest valid frame. Worked examples: an end of
// -100,-100,800,800 becomes 0,0,800,800. An end of 500,500,800,800 would run to 1300, so it moves
// back to 200. The non-square 100,200,800,600 keeps its centre (500,500) with side 700. The empty
// 450,450,0,0 grows to side 100 about 450, giving 400,400. A frame that cannot be parsed at all
// leaves the slide still.
TEST_F(TMotionKeysTest, BadValuesAreReadAsTheNearestMotionAndNamed) {
    const struct {
        const char* Keys;
        bool Moves;
        const char* Start;
        const char* End;
        TMotionEasing Easing;
        std::vector<std::string> Warnings;  // the values named, one warning each
    } Cases[] = {
        {"MotionStart=0,0,1000,1000\r\nMotionEnd=-100,-100,800,800\r\n",
         true,
         "0,0,1000,1000",
         "0,0,800,800",
         TMotionEasing::EaseInOut,
         {"end \"-100,-100,800,800\""}},
        {"MotionStart=0,0,1200,1200\r\nMotionEnd=500,500,800,800\r\n",
         true,
         "0,0,1000,1000",
         "200,200,800,800",
         TMotionEasing::EaseInOut,
         {"start \"0,0,1200,1200\"", "end \"500,500,800,800\""}},
        {"MotionStart=100,200,800,600\r\nMotionEnd=0,0,1000,1000\r\n",
         true,
         "150,150,700,700",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"start \"100,200,800,600\""}},
        {"MotionStart=900,900,-800,-800\r\nMotionEnd=0,0,1000,1000\r\n",
         true,
         "100,100,800,800",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"start \"900,900,-800,-800\""}},
        {"MotionStart=0,0,1000,1000\r\nMotionEnd=450,450,0,0\r\nMotionEasing=0\r\n",
         true,
         "0,0,1000,1000",
         "400,400,100,100",
         TMotionEasing::Linear,
         {"end \"450,450,0,0\""}},
        {"MotionStart=100,100,800\r\nMotionEnd= 0 , 0 , 1000 , 1000 \r\n",
         true,
         "100,100,800,800",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"start \"100,100,800\""}},
        {"MotionStart=0,0,1000,1000,7\r\nMotionEnd=0,0,1000,1000\r\n",
         true,
         "0,0,1000,1000",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"start \"0,0,1000,1000,7\""}},
        {"MotionStart=99999999999,0,1000,1000\r\nMotionEnd=0,0,1000,1000\r\n",
         true,
         "0,0,1000,1000",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"start \"99999999999,0,1000,1000\""}},
        {"MotionStart=0,0,1000,1000\r\nMotionEnd=100,100,800,800\r\nMotionEasing=7\r\n",
         true,
         "0,0,1000,1000",
         "100,100,800,800",
         TMotionEasing::EaseInOut,
         {"easing \"7\""}},
        {"MotionStart=0,0,1000,1000\r\nMotionEnd=100,100,800,800\r\nMotionEasing=-3\r\n",
         true,
         "0,0,1000,1000",
         "100,100,800,800",
         TMotionEasing::Linear,
         {"easing \"-3\""}},
        {"MotionStart=0,0,1000,1000\r\nMotionEnd=100,100,800,800\r\nMotionEasing=slow\r\n",
         true,
         "0,0,1000,1000",
         "100,100,800,800",
         TMotionEasing::EaseInOut,
         {"easing \"slow\""}},
        {"MotionStart=100,100,800,800\r\n",
         true,
         "100,100,800,800",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"no end"}},
        // a frame that cannot be read leaves the slide still
        {"MotionStart=zoom\r\nMotionEnd=0,0,1000,1000\r\n",
         false,
         "0,0,1000,1000",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"start \"zoom\""}},
        {"MotionStart=0,0,1000,1000\r\nMotionEnd=10,x,800,800\r\n",
         false,
         "0,0,1000,1000",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"end \"10,x,800,800\""}},
        {"MotionStart=\r\nMotionEnd=0,0,1000,1000\r\n",
         false,
         "0,0,1000,1000",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"start \"\""}},
        {"MotionStart=1.5,0,1000,1000\r\nMotionEnd=0,0,1000,1000\r\n",
         false,
         "0,0,1000,1000",
         "0,0,1000,1000",
         TMotionEasing::EaseInOut,
         {"start \"1.5,0,1000,1000\""}},
        // an easing alone is no motion
        {"MotionEasing=0\r\n", false, "0,0,1000,1000", "0,0,1000,1000", TMotionEasing::EaseInOut, {}},
    };
    // Each case loads from a fresh project and window, so only its own warnings are counted.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Keys);
        WriteFile(Temp / "in.pvs", Expand(TwoPhotos(C.Keys)));
        TFakeWindow W;
        TProject P(W, Pictures, TSettingsFile(SettingsFile), Temp / "program", Temp / "work");
        ASSERT_TRUE(P.LoadProject(Temp / "in.pvs"));
        // The transition is not counted as a photo.
        ASSERT_EQ(P.PhotoCount(), 2);
        const TMotion& M = P.Entry(2).Motion;
        EXPECT_EQ(M.Moves, C.Moves);
        EXPECT_EQ(FrameText(M.Start), C.Start);
        EXPECT_EQ(FrameText(M.End), C.End);
        EXPECT_EQ(M.Easing, C.Easing);
        // Whatever was read, both frames end up valid.
        EXPECT_TRUE(IsValidFrame(M.Start) && IsValidFrame(M.End));
        // One message for each bad value, in the order the cases list them.
        ASSERT_EQ(W.Messages.size(), C.Warnings.size());
        for (size_t i = 0; i < C.Warnings.size(); ++i) {
            EXPECT_NE(W.Messages[i].find(C.Warnings[i]), std::string::npos) << W.Messages[i];
            // Every message names the slide by number and by its original file name.
            EXPECT_NE(W.Messages[i].find("of slide 2 (b.jpg)"), std::string::npos) << W.Messages[i];
        }
        // Loading with repairs does not mark the project modified.
        EXPECT_FALSE(P.Modified());
    }
    // the words of each kind of warning
    WriteFile(Temp / "in.pvs", Expand(TwoPhotos("MotionStart=0,0,1200,1200\r\nMotionEnd=zoom\r\n")));
    TProject& P = MakeProject();
    ASSERT_TRUE(P.LoadProject(Temp / "in.pvs"));
    // The unreadable end makes the slide still, so the out-of-range start gets no message of its
    // own.
    EXPECT_EQ(Window.Messages,
              (std::vector<std::string>{
                  "The motion end \"zoom\" of slide 2 (b.jpg) cannot be read. The slide does not move."}));
    // The same project is loaded again with a readable end, so this time the start warning
    // appears.
    WriteFile(Temp / "in.pvs", Expand(TwoPhotos("MotionStart=0,0,1200,1200\r\nMotionEnd=0,0,1000,1000\r\n")));
    Window.Messages.clear();
    ASSERT_TRUE(P.LoadProject(Temp / "in.pvs"));
    // The exact wording of the out-of-range warning, including the rule for a valid frame and the
    // frame used instead.
    EXPECT_EQ(
        Window.Messages,
        (std::vector<std::string>{
            "The motion start \"0,0,1200,1200\" of slide 2 (b.jpg) is not a part of the photo of the stage's "
            "shape (left, top, width, height in thousandths of the photo, width equal to height, from 100 "
            "to 1000). 0,0,1000,1000 is used."}));
}

}  // namespace
