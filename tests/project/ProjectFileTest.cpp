// Project files: what is written, what loads back, and what a damaged file loads.
#include <gtest/gtest.h>

#include "ProjectFakes.h"

using namespace projecttest;

namespace {

// Each test gets its own temporary folder, fake window and picture tool from TProjectFixture, so
// files written here do not outlive the test.
struct TProjectFileTest : TProjectFixture {
    // Replaces %A%, %B%, %C% by the paths of the pictures a.jpg, b.jpg, c.jpg and %S% by song.mp3.
    std::string Expand(std::string Text) {
        // Every key is three characters long, which the fixed length 3 in the replace below relies
        // on. Looking up a picture also creates its file, so the paths exist when a project loads
        // them.
        const std::pair<const char*, std::string> Names[] = {
            {"%A%", Photo("a.jpg")},    {"%B%", Photo("b.jpg")},          {"%C%", Photo("c.jpg")},
            {"%S%", Photo("song.mp3")}, {"%W%", Temp.Folder() + "work/"}, {"%P%", Temp.Folder() + "program/"},
            {"%T%", Temp.Folder()}};
        // The search starts again from the front after each replacement, so every occurrence of
        // each key is replaced.
        for (const auto& [Key, Value] : Names)
            for (size_t At; (At = Text.find(Key)) != std::string::npos;) Text.replace(At, 3, Value);
        return Text;
    }
    // A fresh project that loads Text as its project file.
    TProject& LoadText(const std::string& Text) {
        // in.pvs is overwritten on each call, and MakeProject replaces the fixture's project. A
        // reference returned by an earlier call no longer refers to a live project.
        WriteFile(Temp / "in.pvs", Expand(Text));
        TProject& P = MakeProject();
        EXPECT_TRUE(P.LoadProject(Temp / "in.pvs"));
        return P;
    }
    // Two photos with a transition, an overlay and a song, saved under show.pvs.
    TProject& SavedShow() {
        // The settings file is written before the project is made, so its Main, Options and
        // RecentProject sections are what the saved file copies in front of the strip.
        WriteFile(SettingsFile,
                  "[Main]\r\nMaximized=1\r\n[Options]\r\nWidth=640\r\n[RecentProject]\r\n0=/x.pvs\r\n");
        TProject& P = MakeProject();
        Add("a.jpg");
        // The strip becomes a, (Fade:3), b and then the trailing empty transition and placeholder.
        Add("b.jpg", "Fade", 3);
        TSlideImageData& A = P.Entry(0);
        A.Description = "first";
        A.URL = "http://u";
        // The fields run text, font, size, colour, style, left, top, matching FontColor0=255,
        // Left0=10 and Top0=5 in ShowFile.
        A.TextDataList.push_back({"Hi", "Arial", 20, 0x0000FF, fsBold | fsUnderline, 10, 5});
        P.AddMusic(Photo("song.mp3"));
        // The project has no file yet, so SaveProject asks for a name, and the fake window answers
        // with this path.
        Window.FileNameToChoose = Temp / "show.pvs";
        EXPECT_TRUE(P.SaveProject());
        return P;
    }
};

// Exact bytes expected on disk: CRLF line ends and the settings sections first. SlideCount=3
// counts a, the Fade transition and b, but not the trailing empty transition or the placeholder.
// Photos point at their working copies image0 and image1 and keep their pictures in OriginalFile.
const char* const ShowFile =
    "[Main]\r\nMaximized=1\r\n[Options]\r\nWidth=640\r\nSlideCount=3\r\nBgMusicCount=1\r\n[RecentProject]\r\n"
    "0=/x.pvs\r\n"
    "[Slide0]\r\nFileName=%W%image0.jpg\r\nOriginalFile=%A%\r\nURL=http://"
    "u\r\nURLTarget=_blank\r\nTitle=a\r\n"
    "Description=first\r\nSlideNo=1\r\nDuration=2\r\nRotateAngle=0\r\nIsSlide=1\r\nTextCount=1\r\nText0="
    "Hi\r\n"
    "FontName0=Arial\r\nFontSize0=20\r\nFontColor0=255\r\nTop0=5\r\nLeft0=10\r\nFontBold0=1\r\nFontItalic0="
    "0\r\n"
    "FontUnderline0=1\r\n"
    "[Slide1]\r\nFileName=%P%Transitions/Fade.bmp\r\nOriginalFile=\r\nURL=\r\nURLTarget=\r\nTitle=\r\n"
    "Description=\r\nSlideNo=0\r\nDuration=3\r\nRotateAngle=0\r\nIsSlide=0\r\nTextCount=0\r\n"
    "[Slide2]\r\nFileName=%W%image1.jpg\r\nOriginalFile=%B%\r\nURL=\r\nURLTarget=_blank\r\nTitle=b\r\n"
    "Description=\r\nSlideNo=2\r\nDuration=2\r\nRotateAngle=0\r\nIsSlide=1\r\nTextCount=0\r\n"
    "[BackgroundMusic0]\r\nFileName=%S%\r\n";

TEST_F(TProjectFileTest, SaveWritesTheSettingsCopyThenStripAndMusic) {
    TProject& P = SavedShow();
    EXPECT_EQ(ReadFile(Temp / "show.pvs"), Expand(ShowFile));
    EXPECT_EQ(P.ProjectFile(), Temp / "show.pvs");
    EXPECT_FALSE(P.Modified());
    // saving again rebuilds the same file
    P.SetModified(true);
    EXPECT_TRUE(P.SaveProject());
    EXPECT_EQ(ReadFile(Temp / "show.pvs"), Expand(ShowFile));
}

TEST_F(TProjectFileTest, ReloadGivesTheSameProject) {
    TProject& Saved = SavedShow();
    // Only entry 2 (b) is selected before rotating, so only b takes the angle of 90 that must
    // survive the reload.
    Saved.Entry(2).Selected = true;
    Saved.Entry(0).Selected = false;
    Saved.RotateSelected(90);
    // A two-line description shows that a value reads back as one line only, as checked further
    // down.
    Saved.Entry(2).Description = "two\r\nlines";
    ASSERT_TRUE(Saved.SaveProject());
    const std::string Before = Describe(Saved);
    // The entries are copied by value so the saved state can be compared field by field with the
    // project loaded next.
    std::vector<TSlideImageData> Entries;
    for (const auto& E : Saved.SlideList()) Entries.push_back(*E);
    const std::string Caption = Saved.Music(0).FileCaption;

    TFakeWindow OtherWindow;
    // A second project with its own window and the separate work folder work2 must make every
    // working copy afresh rather than reuse those of the first.
    TProject Loaded(OtherWindow, Pictures, TSettingsFile(SettingsFile), Temp / "program", Temp / "work2");
    ASSERT_TRUE(Loaded.LoadProject(Temp / "show.pvs"));
    EXPECT_EQ(Describe(Loaded), Before);
    ExpectStripInvariants(Loaded);
    ASSERT_EQ(Loaded.SlideList().size(), Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
        SCOPED_TRACE(i);
        const TSlideImageData& E = *Loaded.SlideList()[i];
        const TSlideImageData& W = Entries[i];
        EXPECT_EQ(E.OriginalFile, W.OriginalFile);
        EXPECT_EQ(E.FileCaption, W.FileCaption);
        EXPECT_EQ(E.URL, W.URL);
        EXPECT_EQ(E.URLTarget, W.URLTarget);
        EXPECT_EQ(E.Title, W.Title);
        EXPECT_EQ(E.Duration, W.Duration);
        EXPECT_EQ(E.RotateAngle, W.RotateAngle);
        EXPECT_EQ(E.TextDataList, W.TextDataList);
        EXPECT_FALSE(E.Selected);  // adding the music deselected the photos
        // A photo's FileName is its new working copy under work2, so it is compared only for
        // transitions.
        if (!E.IsPhoto()) {
            EXPECT_EQ(E.FileName, W.FileName);
        }
    }
    EXPECT_EQ(Loaded.Entry(0).Description, "first");
    EXPECT_EQ(Loaded.Entry(2).Description, "two");  // a value is one line
    // each photo gets a fresh working copy, made with its angle
    EXPECT_EQ(Loaded.Entry(2).FileName, Temp.Folder() + "work2/image1.jpg");
    // The last working copy made was b's, and the recorded call shows it was made with the saved
    // angle of 90.
    EXPECT_EQ(Pictures.Calls.back().Angle, 90);
    EXPECT_EQ(Loaded.ImageCounter(), 2);
    ASSERT_EQ(Loaded.MusicList().size(), 1u);
    EXPECT_EQ(Loaded.Music(0).FileCaption, Caption);
    EXPECT_FALSE(Loaded.Modified());
    EXPECT_FALSE(OtherWindow.ProgressVisible);
    // Progress is reported once for each of the three saved entries, 0, 33 and 66 percent, and the
    // bar is hidden once loading ends.
    EXPECT_EQ(OtherWindow.Progress, (std::vector<int>{0, 33, 66}));
    EXPECT_TRUE(OtherWindow.Messages.empty());

    // rotating clockwise once more gives angle 0
    for (const auto& E : Loaded.SlideList()) E->Selected = false;
    Loaded.Entry(2).Selected = true;
    // Rotating b by -90 from its angle of 90 brings it back to 0.
    Loaded.RotateSelected(-90);
    EXPECT_EQ(Loaded.Entry(2).RotateAngle, 0);
}

// An empty project saves only the copied settings with no SlideCount, and it loads back as the
// bare placeholder.
TEST_F(TProjectFileTest, StripSizes) {
    WriteFile(SettingsFile, "[Options]\r\nWidth=640\r\n");
    TProject& P = MakeProject();
    Window.FileNameToChoose = Temp / "empty.pvs";
    ASSERT_TRUE(P.SaveProject());
    EXPECT_EQ(ReadFile(Temp / "empty.pvs"), "[Options]\r\nWidth=640\r\n");
    ASSERT_TRUE(P.LoadProject(Temp / "empty.pvs"));
    EXPECT_EQ(Describe(P), "#");

    // With one photo, SlideCount is 1 and only Slide0 is written: the trailing empty transition is
    // never saved, and no music means no BgMusicCount key.
    Add("a.jpg");
    ASSERT_TRUE(P.SaveProject());
    const TIniFile One(Temp / "empty.pvs");
    EXPECT_EQ(One.ReadInteger("Options", "SlideCount", -1), 1);
    EXPECT_TRUE(One.SectionExists("Slide0"));
    EXPECT_FALSE(One.SectionExists("Slide1"));
    EXPECT_FALSE(One.ValueExists("Options", "BgMusicCount"));
}

// The project's options are taken from the settings file when the project is made (Width 800,
// FrameRate 12).
TEST_F(TProjectFileTest, SaveKeepsTheProjectsOptionsAndFollowsTheSettingsFile) {
    WriteFile(SettingsFile, "[Main]\r\nOld=1\r\n[Options]\r\nWidth=800\r\nFrameRate=12\r\n");
    TProject& P = MakeProject();
    Add("a.jpg");
    Window.FileNameToChoose = Temp / "p.pvs";
    ASSERT_TRUE(P.SaveProject());
    // the settings file changes meanwhile and even carries a strip of its own
    WriteFile(SettingsFile,
              "[Main]\r\nNew=1\r\n[Options]\r\nWidth=640\r\nSlideCount=7\r\nBgMusicCount=2\r\n[Slide5]"
              "\r\nIsSlide=1\r\n"
              "[BackgroundMusic1]\r\nFileName=/x.mp3\r\n");
    ASSERT_TRUE(P.SaveProject());
    const TIniFile Saved(Temp / "p.pvs");
    // Later saves copy Main from the current settings file but keep the project's own options. The
    // strip and music sections found in the settings file are dropped.
    EXPECT_EQ(Saved.ReadSections(), (std::vector<std::string>{"Main", "Options", "Slide0"}));
    EXPECT_EQ(Saved.ReadSection("Main"), std::vector<std::string>{"New"});
    EXPECT_EQ(Saved.ReadInteger("Options", "Width", 0), 800);
    EXPECT_EQ(Saved.ReadInteger("Options", "FrameRate", 0), 12);
    EXPECT_EQ(Saved.ReadInteger("Options", "SlideCount", 0), 1);
    EXPECT_FALSE(Saved.ValueExists("Options", "BgMusicCount"));
    // the open project is the source of the options
    P.RefreshOptions();
    EXPECT_EQ(P.Options().Width, 800);
}

// Confirmed movie options go both into the open project file and into the settings file.
TEST_F(TProjectFileTest, ConfirmedOptionsGoIntoTheProjectAndTheSettings) {
    TProject& P = SavedShow();
    TMovieOptions O = P.MovieOptions();
    O.Width = 800;
    O.FrameRate = 30;
    P.SaveMovieOptions(O);
    const TIniFile Project(Temp / "show.pvs"), Settings(SettingsFile);
    // Width stays the first key of Options, so the value is replaced in place rather than moved to
    // the end of the section.
    EXPECT_EQ(Project.ReadSection("Options")[0], "Width");  // replaced in place
    EXPECT_EQ(Project.ReadInteger("Options", "Width", 0), 800);
    EXPECT_EQ(Project.ReadInteger("Options", "SlideCount", 0), 3);
    EXPECT_EQ(Settings.ReadInteger("Options", "FrameRate", 0), 30);
    EXPECT_EQ(P.Options().Width, 800);
    EXPECT_EQ(P.MovieOptions().FrameRate, 30);
}

TEST_F(TProjectFileTest, FailedSaveKeepsTheOldFileAndNamesIt) {
    TProject& P = SavedShow();
    const std::string Old = ReadFile(Temp / "show.pvs");
    Add("c.jpg");
    // the temporary file beside the target cannot be created
    std::filesystem::create_directory(Temp / ("show.pvs.tmp" + std::to_string(getpid())));
    try {
        P.SaveProject();
        ADD_FAILURE() << "saved";
    } catch (const ESWFError& E) {
        // The error must name the target in quotes and never the temporary file. The old file
        // stays as it was, and the project stays modified.
        EXPECT_EQ(std::string(E.what()).find(".tmp"), std::string::npos) << E.what();
        EXPECT_NE(std::string(E.what()).find("\"" + Temp / "show.pvs\""), std::string::npos) << E.what();
    }
    EXPECT_EQ(ReadFile(Temp / "show.pvs"), Old);
    EXPECT_TRUE(P.Modified());
}

TEST_F(TProjectFileTest, SaveOnAFullDiskKeepsTheOldFileAndNamesIt) {
    std::filesystem::create_directory(Temp / "disk");
    // A 64 KiB tmpfs that can be filled. Where mounting is refused, the test is skipped.
    TSmallDisk Disk(Temp / "disk", 64 << 10);
    if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why() << "; the full-disk case needs a file system of its own";
    TProject& P = SavedShow();
    Window.FileNameToChoose = Temp / "disk/show.pvs";
    ASSERT_TRUE(P.SaveProjectAs());
    const std::string Old = ReadFile(Temp / "disk/show.pvs");
    // A 2000-character description makes the new file larger than the old one.
    P.Entry(0).Description = std::string(2000, 'd');
    // The filler takes all the remaining free space, so the next write must fail.
    Disk.Fill("other", 0);
    try {
        P.SaveProject();
        ADD_FAILURE() << "saved on a full disk";
    } catch (const ESWFError& E) {
        // the file is named, whether the disk was found full when its copy was made or when it was written
        EXPECT_NE(std::string(E.what()).find("\"" + Temp / "disk/show.pvs" + "\": No space left on device"),
                  std::string::npos)
            << E.what();
    }
    EXPECT_EQ(ReadFile(Temp / "disk/show.pvs"), Old);
    // Only show.pvs and the filler remain, so a failed save removes its temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Temp / "disk"), {}), 2)
        << "no temporary file";
}

// Something else renamed ".pvs" is said to be no project, by its name, and the open project stays.
TEST_F(TProjectFileTest, AFileThatIsNoProjectIsNamed) {
    TProject& P = SavedShow();
    const std::string Strip = Describe(P);
    // Three files that are not projects: binary bytes, a settings-like file that carries a strip
    // but no Options section, and an empty file.
    const std::pair<const char*, std::string> Files[] = {
        {"picture.pvs", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(300, '\x80')},
        {"settings.pvs", "[Main]\r\nMaximized=1\r\n[Slide0]\r\nIsSlide=1\r\n"},
        {"empty.pvs", ""},
    };
    for (const auto& [Name, Bytes] : Files) {
        WriteFile(Temp / Name, Bytes);
        try {
            P.LoadProject(Temp / Name);
            ADD_FAILURE() << Name << " loaded";
        } catch (const ESWFError& E) {
            EXPECT_EQ(std::string(E.what()),
                      "The file below is not a Pictavo project. It can not be opened.\r\n\r\n" + Temp / Name);
        }
        // A refused file leaves the open strip and the project file name untouched.
        EXPECT_EQ(Describe(P), Strip);
        EXPECT_EQ(P.ProjectFile(), Temp / "show.pvs");
    }
    // what is saved from a settings file without options is still a project
    WriteFile(SettingsFile, "");
    TProject& Q = MakeProject();
    Window.FileNameToChoose = Temp / "bare.pvs";
    ASSERT_TRUE(Q.SaveProject());
    EXPECT_TRUE(Q.LoadProject(Temp / "bare.pvs"));
    EXPECT_EQ(Describe(Q), "#");
}

// Windows Notepad saves projects and settings with a UTF-8 byte-order mark in front.
TEST_F(TProjectFileTest, ProjectAndSettingsSavedWithAByteOrderMarkRead) {
    const std::string Bom = "\xEF\xBB\xBF";
    // The byte-order mark must not hide the first section header, in the settings file or in a
    // project.
    WriteFile(SettingsFile, Bom + "[Options]\r\nWidth=800\r\nSlideDuration=7\r\n");
    TProject& P = MakeProject();
    EXPECT_EQ(P.Options().Width, 800);
    EXPECT_EQ(P.Options().SlideDuration, 7);
    WriteFile(Temp / "bom.pvs",
              Bom + Expand("[Options]\r\nSlideCount=1\r\nWidth=320\r\n[Slide0]\r\nIsSlide=1\r\n"
                           "OriginalFile=%A%\r\nDuration=3\r\nTitle=\xC3\xA9t\xC3\xA9\r\n"));
    ASSERT_TRUE(P.LoadProject(Temp / "bom.pvs"));
    EXPECT_EQ(Describe(P), "a () #");
    EXPECT_EQ(P.Entry(0).Duration, 3);
    // The UTF-8 bytes of the title are kept as they are.
    EXPECT_EQ(P.Entry(0).Title, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(P.Options().Width, 320);
    EXPECT_TRUE(Window.Messages.empty());
}

// A photo that would last no time, or whose duration is no number, would hold the show on one slide: it
// gets the duration of a new photo, and the user is told which slide it is.
TEST_F(TProjectFileTest, PhotoDurationsBelowOneSecondAreReplaced) {
    // The settings file says 5, but every replaced duration below is 3, the SlideDuration of the
    // loaded project.
    WriteFile(SettingsFile, "[Options]\r\nSlideDuration=5\r\n");
    TProject& P = LoadText(
        "[Options]\r\nSlideCount=9\r\nSlideDuration=3\r\n"
        "[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\nDuration=0\r\n"
        "[Slide1]\r\nIsSlide=0\r\nFileName=%P%Transitions/Fade.bmp\r\nDuration=-4\r\n"
        "[Slide2]\r\nIsSlide=1\r\nOriginalFile=%B%\r\nDuration=4\r\n"
        "[Slide4]\r\nIsSlide=1\r\nOriginalFile=%C%\r\nDuration=-7\r\n"
        "[Slide6]\r\nIsSlide=1\r\nOriginalFile=%A%\r\nDuration=1.5\r\n"
        "[Slide8]\r\nIsSlide=1\r\nOriginalFile=%B%\r\n");
    std::vector<int32_t> Durations;
    // Photos sit at even indexes, so the k-th photo is entry 2k.
    for (int k = 0; k < P.PhotoCount(); ++k) Durations.push_back(P.Entry(2 * k).Duration);
    EXPECT_EQ(Durations, (std::vector<int32_t>{3, 4, 3, 3, 3}));
    // The transition's -4 is read as 0 and carries no message.
    EXPECT_EQ(P.Entry(1).Duration, 0) << "a transition cannot turn the clock back";
    const auto Warning = [](const char* Value, int Slide, const char* Name) {
        return std::string("The duration \"") + Value + "\" of slide " + std::to_string(Slide) + " (" + Name +
               ") is not a number of seconds from 1 up. The slide is shown for 3 seconds.";
    };
    // One message per bad photo, in strip order, numbered by photo (1 to 5): 0, -7, 1.5 and a
    // missing Duration. The valid 4 of slide 2 gives no message.
    EXPECT_EQ(Window.Messages,
              (std::vector<std::string>{Warning("0", 1, "a.jpg"), Warning("-7", 3, "c.jpg"),
                                        Warning("1.5", 4, "a.jpg"), Warning("", 5, "b.jpg")}));
    // Replacing durations while loading does not mark the project modified.
    EXPECT_FALSE(P.Modified());
}

TEST_F(TProjectFileTest, MissingFilesAreReportedAndLeftOut) {
    TProject& P = LoadText(
        "[Options]\r\nSlideCount=5\r\nBgMusicCount=2\r\n"
        "[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\nDuration=2\r\n"
        "[Slide1]\r\nIsSlide=0\r\nFileName=%P%Transitions/Fade.bmp\r\nDuration=3\r\n"
        "[Slide2]\r\nIsSlide=1\r\nOriginalFile=%T%gone.jpg\r\n"
        "[Slide3]\r\nIsSlide=0\r\nFileName=%P%Transitions/Wipe.bmp\r\nDuration=4\r\n"
        "[Slide4]\r\nIsSlide=1\r\nOriginalFile=%C%\r\nDuration=2\r\n"
        "[BackgroundMusic0]\r\nFileName=%T%gone.mp3\r\n[BackgroundMusic1]\r\nFileName=%S%\r\n");
    // gone.jpg is dropped together with the Fade transition before it, and the Wipe transition
    // after it joins a to c.
    EXPECT_EQ(Describe(P), "a (Wipe:4) c () #");
    // one message lists them all
    EXPECT_EQ(Window.Messages,
              (std::vector<std::string>{
                  "The files below are not found. They can not be loaded in this project.\r\n\r\n" +
                  Temp / "gone.jpg" + "\r\n" + Temp / "gone.mp3"}));
    // The missing song is dropped, and the remaining one is renumbered to index 0.
    ASSERT_EQ(P.MusicList().size(), 1u);
    EXPECT_EQ(P.Music(0).SlideIndex, 0);
    EXPECT_FALSE(P.Modified());
    // Only two working copies were made, so the image counter is 2.
    EXPECT_EQ(P.ImageCounter(), 2);
}

// Each damaged text must load without an exception, keep the strip invariants, and leave the
// project unmodified.
TEST_F(TProjectFileTest, DamagedFilesLoadWhatTheyCan) {
    const struct {
        const char* Name;
        const char* Text;
        const char* Strip;
    } Cases[] = {
        {"absurd slide count",
         "[Options]\r\nSlideCount=1000000000\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\n", "a () #"},
        {"absurd counts of overlays and music",
         "[Options]\r\nSlideCount=1\r\nBgMusicCount=2000000000\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%"
         "\r\n"
         "TextCount=1000000000\r\n",
         "a () #"},
        {"count that is no number",
         "[Options]\r\nSlideCount=many\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\n", "#"},
        {"negative count", "[Options]\r\nSlideCount=-3\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\n",
         "#"},
        {"missing count", "[Options]\r\nWidth=640\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\n", "#"},
        {"truncated last line",
         "[Options]\r\nSlideCount=1\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\nDurat", "a () #"},
        {"truncated header", "[Options]\r\nSlideCount=1\r\n[Slide", "#"},
        {"missing IsSlide reads as a transition",
         "[Options]\r\nSlideCount=1\r\n[Slide0]\r\nOriginalFile=%A%\r\n", "#"},
        {"a missing section between two photos is an empty transition",
         "[Options]\r\nSlideCount=4\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\n[Slide1]\r\nIsSlide=0\r\n"
         "FileName=Fade\r\nDuration=3\r\n[Slide3]\r\nIsSlide=1\r\nOriginalFile=%B%\r\n",
         "a () b () #"},
        {"section names in another case",
         "[OPTIONS]\r\nslidecount=3\r\n[slide0]\r\nisslide=1\r\noriginalfile=%A%\r\n[SLIDE1]\r\nFILENAME="
         "Fade\r\n"
         "DURATION=$A\r\n[Slide2]\r\nIsSlide=1\r\nOriginalFile=%B%\r\n",
         "a (Fade:10) b () #"},
        {"sections out of order and numbered oddly",
         "[Options]\r\nSlideCount=3\r\n[Slide2]\r\nIsSlide=1\r\nOriginalFile=%B%\r\n[Slide01]\r\nIsSlide="
         "1\r\n"
         "OriginalFile=%C%\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\n",
         "a () b () #"},
        {"empty original file", "[Options]\r\nSlideCount=1\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=\r\n",
         "#"},
        {"a folder for a photo", "[Options]\r\nSlideCount=1\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%T%\r\n",
         "#"},
        {"binary garbage", "\x01\xFF[\x7F]=\r\n\r\r\n=[]\r\n[Options]\r\nSlideCount=\xFF\r\n", "#"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Window.Messages.clear();
        TProject& P = LoadText(C.Text);
        EXPECT_EQ(Describe(P), C.Strip);
        ExpectStripInvariants(P);
        EXPECT_FALSE(P.Modified());
        // However large TextCount is, an entry keeps at most three overlays.
        for (const auto& E : P.SlideList()) EXPECT_LE(E->TextDataList.size(), 3u);
    }
}

// Width 100000 is clamped to 1920 and ImageQuality 20 is raised to 50, as the recorded picture
// call shows. $FF00 is read as the number FF00 in hexadecimal.
TEST_F(TProjectFileTest, DefaultsOfAPhotoSection) {
    TProject& P = LoadText(
        "[Options]\r\nSlideCount=1\r\nWidth=100000\r\nImageQuality=20\r\nBackgroundColor=$FF00\r\n"
        "[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\nDuration=x\r\nRotateAngle=45\r\nTextCount=2\r\n"
        "Text0=Hello\r\nFontBold0=7\r\nFontItalic1=1\r\nLeft1=-4\r\n");
    const TSlideImageData& E = P.Entry(0);
    // Besides a duration that is no number, an angle of 45 reads as 0, and a missing URLTarget as
    // _blank.
    EXPECT_EQ(E.Duration, 2);  // a duration that is no number is the one of a new photo
    EXPECT_EQ(E.RotateAngle, 0);
    EXPECT_EQ(E.URLTarget, "_blank");
    EXPECT_EQ(E.URL, "");
    EXPECT_EQ(E.Title, "");
    ASSERT_EQ(E.TextDataList.size(), 2u);
    // Missing overlay keys give an empty font, size 16 and colour 0xFFFFFF. FontBold0=7 still
    // counts as bold.
    EXPECT_EQ(E.TextDataList[0], (TTextData{"Hello", "", 16, 0xFFFFFF, fsBold, 0, 0}));
    EXPECT_EQ(E.TextDataList[1], (TTextData{"", "", 16, 0xFFFFFF, fsItalic, -4, 0}));
    // out-of-range movie options are clamped to their ranges
    ASSERT_FALSE(Pictures.Calls.empty());
    EXPECT_EQ(Pictures.Calls.back().Width, 1920);
    EXPECT_EQ(Pictures.Calls.back().Quality, 50);
    EXPECT_EQ(Pictures.Calls.back().Background, 0xFF00u);
}

TEST_F(TProjectFileTest, LoadingStopsWhenCancelledOrWhenAPictureFails) {
    const char* const Three =
        "[Options]\r\nSlideCount=5\r\n[Slide0]\r\nIsSlide=1\r\nOriginalFile=%A%\r\n[Slide2]\r\nIsSlide=1\r\n"
        "OriginalFile=%B%\r\n[Slide4]\r\nIsSlide=1\r\nOriginalFile=%C%\r\n";
    // The third progress call reports cancellation, so a and b are loaded and c is not.
    Window.CancelAfter = 2;
    TProject& P = LoadText(Three);
    EXPECT_EQ(Describe(P), "a () b () #");
    EXPECT_FALSE(Window.ProgressVisible);
    EXPECT_TRUE(P.Entry(0).Selected && P.Entry(2).Selected);  // every loaded photo is left selected

    Window.CancelAfter = -1;
    WriteFile(Temp / "in.pvs", Expand(Three));
    // The working copy for b throws, so loading stops with a kept, the error passed on, and the
    // progress bar hidden.
    Pictures.FailingSource = Temp / "b.jpg";
    TProject& Q = MakeProject();
    EXPECT_THROW(Q.LoadProject(Temp / "in.pvs"), ESWFError);
    EXPECT_EQ(Describe(Q), "a () #");
    EXPECT_FALSE(Window.ProgressVisible);
}

TEST_F(TProjectFileTest, ChangesAreOfferedForSavingFirst) {
    TProject& P = SavedShow();
    WriteFile(Temp / "other.pvs", "[Options]\r\n");
    Add("c.jpg");
    const std::string Strip = Describe(P);

    // Cancel at the save question refuses the load and leaves the strip as it was. The question
    // names the project's file name.
    Window.Answer = TSaveAnswer::Cancel;
    EXPECT_FALSE(P.LoadProject(Temp / "other.pvs"));
    EXPECT_EQ(Describe(P), Strip);
    EXPECT_EQ(Window.Questions, std::vector<std::string>{"show.pvs"});

    // Yes, but no name is chosen in the Save dialog: nothing is lost
    Window.Answer = TSaveAnswer::Yes;
    const std::string Saved = ReadFile(Temp / "show.pvs");
    P.ClearProject();
    Add("d.jpg");
    Window.FileNameToChoose.clear();
    // The user answers Yes but chooses no name, so NewProject fails and nothing is cleared. An
    // unnamed project is asked about as "New Slideshow".
    EXPECT_FALSE(P.NewProject());
    EXPECT_EQ(Describe(P), "d () #");
    EXPECT_EQ(Window.Questions.back(), "New Slideshow");

    // No discards the changes without saving, so show.pvs on disk stays as it was.
    Window.Answer = TSaveAnswer::No;
    EXPECT_TRUE(P.LoadProject(Temp / "show.pvs"));
    EXPECT_EQ(Describe(P), "a (Fade:3) b () #");
    EXPECT_EQ(ReadFile(Temp / "show.pvs"), Saved);
}

TEST_F(TProjectFileTest, RecentProjectsFollowOpenedAndSavedProjects) {
    TProject& P = SavedShow();
    Window.FileNameToChoose = Temp / "copy & more.pvs";
    // The new name contains a space and an ampersand. Saving under it pushes show.pvs to the first
    // recent slot, ahead of /x.pvs.
    ASSERT_TRUE(P.SaveProjectAs());
    EXPECT_EQ(P.ProjectFile(), Temp / "copy & more.pvs");
    EXPECT_EQ(P.RecentProjects().Slots()[0], Temp / "show.pvs");
    EXPECT_EQ(P.RecentProjects().Slots()[1], "/x.pvs");
    // A new project clears the strip, the music and the file name, and puts the file just closed
    // at the front of the recent list.
    ASSERT_TRUE(P.NewProject());
    EXPECT_EQ(P.ProjectFile(), "");
    EXPECT_EQ(Describe(P), "#");
    EXPECT_EQ(P.MusicList().size(), 0u);
    EXPECT_EQ(P.RecentProjects().Slots()[0], Temp / "copy & more.pvs");
    // The recent list is written to the settings file in the same order.
    const TIniFile Settings(SettingsFile);
    EXPECT_EQ(Settings.ReadString("RecentProject", "0", ""), Temp / "copy & more.pvs");
    EXPECT_EQ(Settings.ReadString("RecentProject", "1", ""), Temp / "show.pvs");
    EXPECT_EQ(Settings.ReadString("RecentProject", "2", ""), "/x.pvs");
}

}  // namespace
