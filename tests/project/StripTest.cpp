// The slide strip and the music line through their operations, with the strip's invariants after each.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProjectFakes.h"

using namespace projecttest;

namespace {

using TStripTest = TProjectFixture;

// An empty project shows only the placeholder and is unmodified; each Add puts a photo at an even
// index, followed by its transition and then the placeholder, and returns the photo's index.
TEST_F(TStripTest, AppendBuildsPhotoTransitionPairs) {
    TProject& P = MakeProject();
    EXPECT_EQ(Describe(P), "#");
    ExpectStripInvariants(P);
    EXPECT_FALSE(P.Modified());

    // the glyph given with the first photo is not used
    EXPECT_EQ(Add("a.jpg", "Fade", 3), 0);
    EXPECT_EQ(Describe(P), "a () #");
    ExpectStripInvariants(P);
    EXPECT_TRUE(P.Modified());
    // The effect and duration go on the transition before the new photo, index 1 here.
    EXPECT_EQ(Add("b.jpg", "Wipe", 3), 2);
    // Adding with No Transition shows a duration of 0 although 3 was passed.
    EXPECT_EQ(Add("c.jpg", "No Transition", 3), 4);
    EXPECT_EQ(Describe(P), "a (Wipe:3) b (No Transition:0) c () #");
    ExpectStripInvariants(P);

    const TSlideImageData& A = *P.SlideList()[0];
    // Working copies are numbered from 0 in the work folder, while the original path, the caption
    // with its extension and the title without it are kept separately; duration, target and size
    // come from the default movie options.
    EXPECT_EQ(A.FileName, Temp.Folder() + "work/image0.jpg");
    EXPECT_EQ(A.OriginalFile, Temp / "a.jpg");
    EXPECT_EQ(A.FileCaption, "a.jpg");
    EXPECT_EQ(A.Title, "a");
    EXPECT_EQ(A.URLTarget, "_blank");
    EXPECT_EQ(A.Duration, 2);
    EXPECT_TRUE(A.Selected);
    EXPECT_EQ(A.PictureWidth, 640);
    EXPECT_EQ(A.PictureHeigt, 480);
    EXPECT_EQ(P.SlideList()[2]->FileName, Temp.Folder() + "work/image1.jpg");
    // Three photos were added, so the counter is 3 and one picture was made for each, at the
    // default image quality.
    EXPECT_EQ(P.ImageCounter(), 3);
    ASSERT_EQ(Pictures.Calls.size(), 3u);
    EXPECT_EQ(Pictures.Calls[0].Quality, 85);
}

TEST_F(TStripTest, OperationsKeepTheStripInvariants) {
    // Each case starts from a (x:3) b (y:4) c () #, with photos at 0, 2 and 4, transitions at 1, 3
    // and 5 and the placeholder at 6; deleting all goes from the highest index down so the lower
    // indices stay valid.
    const struct {
        const char* Name;
        std::function<void(TProject&, TStripTest&)> Change;
        const char* Strip;
    } Cases[] = {
        {"delete the first", [](TProject& P, TStripTest&) { P.DeleteSlide(0); }, "b (y:4) c () #"},
        {"delete the middle: the link before it joins its neighbours",
         [](TProject& P, TStripTest&) { P.DeleteSlide(2); }, "a (x:3) c () #"},
        {"delete the last empties the new last transition",
         [](TProject& P, TStripTest&) { P.DeleteSlide(4); }, "a (x:3) b () #"},
        {"delete all", [](TProject& P, TStripTest&) { P.DeleteSlide(4), P.DeleteSlide(2), P.DeleteSlide(0); },
         "#"},
        {"insert at the front",
         [](TProject& P, TStripTest& T) {
             // The last argument becomes the duration of the new photo's transition, shown as z:5,
             // and d takes a's old place at index 0.
             P.InsertSlide(0, T.Temp / "d.jpg", T.Photo("d.jpg"), T.Glyph("z"), 2, 5);
         },
         "d (z:5) a (x:3) b (y:4) c () #"},
        {"insert in the middle",
         [](TProject& P, TStripTest& T) {
             P.InsertSlide(2, T.Temp / "d.jpg", T.Photo("d.jpg"), T.Glyph("z"), 2, 5);
         },
         "a (x:3) d (z:5) b (y:4) c () #"},
        {"insert at the placeholder appends",
         [](TProject& P, TStripTest& T) {
             // Index 6 is the placeholder: c's empty trailing transition takes z:5, and d becomes
             // the last photo with an empty one.
             P.InsertSlide(6, T.Temp / "d.jpg", T.Photo("d.jpg"), T.Glyph("z"), 2, 5);
         },
         "a (x:3) b (y:4) c (z:5) d () #"},
        {"move the last photo to the middle hands on the effect before the placeholder",
         [](TProject& P, TStripTest&) {
             P.Entry(4).Selected = true;
             // A photo carries its following transition; b becomes last, so it hands y to c, which
             // had the empty one.
             P.MoveSelectedSlides(2);
         },
         "a (x:3) c (y:4) b () #"},
        {"move the first photo to the end",
         [](TProject& P, TStripTest&) {
             P.Entry(0).Selected = true;
             // a takes x along, then as the new last photo gives it to c, the previous last, and
             // keeps the empty one.
             P.MoveSelectedSlides(6);
         },
         "b (y:4) c (x:3) a () #"},
        {"move the first photo before the last",
         [](TProject& P, TStripTest&) {
             P.Entry(0).Selected = true;
             // Target 4 is c's index, so a and its x land just before c and nothing changes at the
             // end.
             P.MoveSelectedSlides(4);
         },
         "b (y:4) a (x:3) c () #"},
        {"move two photos keeps their order",
         [](TProject& P, TStripTest&) {
             P.Entry(0).Selected = P.Entry(4).Selected = true;
             // a stays ahead of c, both go before b, and b, now last, hands y on.
             P.MoveSelectedSlides(2);
         },
         "a (x:3) c (y:4) b () #"},
        {"move the last photo to the end changes nothing",
         [](TProject& P, TStripTest&) {
             P.Entry(4).Selected = true;
             // Index 6 already follows c, so the strip stays as it was.
             P.MoveSelectedSlides(6);
         },
         "a (x:3) b (y:4) c () #"},
        {"move a photo onto itself changes nothing",
         [](TProject& P, TStripTest&) {
             P.Entry(2).Selected = true;
             P.MoveSelectedSlides(2);
         },
         "a (x:3) b (y:4) c () #"},
        {"move every photo to the end",
         [](TProject& P, TStripTest&) {
             P.Entry(0).Selected = P.Entry(2).Selected = P.Entry(4).Selected = true;
             P.MoveSelectedSlides(6);
         },
         "a (x:3) b (y:4) c () #"},
        {"move to a transition does nothing",
         [](TProject& P, TStripTest&) {
             P.Entry(0).Selected = true;
             // Index 3 is a transition, which is not a valid target for a move.
             P.MoveSelectedSlides(3);
         },
         "a (x:3) b (y:4) c () #"},
        {"rotate the selected photos, not the strip",
         [](TProject& P, TStripTest&) {
             P.Entry(2).Selected = P.Entry(3).Selected = true;
             // The selected transition at 3 does not change the strip; only photos are turned.
             P.RotateSelected(90);
         },
         "a (x:3) b (y:4) c () #"},
        {"apply an effect to all set transitions",
         [](TProject& P, TStripTest& T) { P.ApplyTransitionToAll(T.Glyph("w")); }, "a (w:3) b (w:4) c () #"},
        {"apply a transition duration to all set transitions",
         [](TProject& P, TStripTest&) { P.ApplyTransDurationToAll(9); }, "a (x:9) b (y:9) c () #"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TProject& P = MakeProject();
        Add("a.jpg");
        Add("b.jpg", "x", 3);
        Add("c.jpg", "y", 4);
        // Adding leaves entries selected, so every entry is deselected and each case selects its
        // own.
        for (const auto& E : P.SlideList()) E->Selected = false;
        C.Change(P, *this);
        EXPECT_EQ(Describe(P), C.Strip);
        ExpectStripInvariants(P);
        // Add already marked the project modified, so this also holds for the cases that change
        // nothing.
        EXPECT_TRUE(P.Modified());
    }
}

TEST_F(TStripTest, MovesKeepSelectionAndTheAnchorFollowsItsEntry) {
    TProject& P = MakeProject();
    // Four photos with effect x: a at 0, b at 2, c at 4, d at 6, the placeholder at 8.
    for (const char* N : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) Add(N, "x");
    for (const auto& E : P.SlideList()) E->Selected = false;
    P.Entry(2).Selected = true;
    P.SelectionAnchor = 4;  // c
    // b moves to the front and stays selected; a, now at 2, is not, and c is still at 4, so the
    // anchor stays 4.
    P.MoveSelectedSlides(0);
    EXPECT_EQ(Describe(P), "b (x:2) a (x:2) c (x:2) d () #");
    EXPECT_TRUE(P.Entry(0).Selected);
    EXPECT_FALSE(P.Entry(2).Selected);
    EXPECT_EQ(P.SelectionAnchor, 4);
    P.DeleteSlide(0);
    // Deleting b at 0 shifts c to 2, and the anchor with it; inserting at 0 then shifts both back
    // to 4.
    EXPECT_EQ(P.SelectionAnchor, 2);
    P.InsertSlide(0, Temp / "e.jpg", Photo("e.jpg"), Glyph("x"), 2, 2);
    EXPECT_EQ(P.SelectionAnchor, 4);
    P.DeleteSlide(4);
    // Deleting the anchored entry itself clears the anchor to -1.
    EXPECT_EQ(P.SelectionAnchor, -1);
    // Odd indices are transitions and the last index is the placeholder; neither can be deleted,
    // and an insert at a transition index is rejected too.
    EXPECT_THROW(P.DeleteSlide(1), std::out_of_range);
    EXPECT_THROW(P.DeleteSlide(static_cast<int32_t>(P.SlideList().size()) - 1), std::out_of_range);
    EXPECT_THROW(P.InsertSlide(3, "c", "s", "", 1, 1), std::out_of_range);
    ExpectStripInvariants(P);
}

TEST_F(TStripTest, SetTransitionPicksTheEntryAndShowsTheDuration) {
    const struct {
        int32_t Index;
        const char* Effect;
        const char* Strip;
        bool ShowDuration;
    } Cases[] = {
        {1, "Fade", "a (Fade:3) b () #", true},
        {0, "Fade", "a (Fade:3) b () #", true},  // the first photo: the transition after it
        {2, "Fade", "a (Fade:3) b () #", true},  // another photo: the transition before it
        {1, "No Transition", "a (No Transition:3) b () #", false},
        {4, "Fade", "a (x:3) b (Fade:0) #", true},  // the placeholder: the last transition keeps Duration 0
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Index) + " " + C.Effect);
        TProject& P = MakeProject();
        Add("a.jpg");
        Add("b.jpg", "x", 3);
        // Cleared so the check below shows that SetTransition itself marks the project modified.
        P.SetModified(false);
        P.SetTransition(C.Index, C.Effect);
        EXPECT_EQ(Describe(P), C.Strip);
        // Index 4 is the placeholder, whose target is the last transition at 3; every other index
        // here maps to the transition at 1.
        const int32_t T = C.Index == 4 ? 3 : 1;
        EXPECT_EQ(P.Entry(T).ShowDuration, C.ShowDuration);
        // The transition's file is the effect name with .bmp, in the program's Transitions folder.
        EXPECT_EQ(P.Entry(T).FileName, Temp.Folder() + "program/Transitions/" + C.Effect + ".bmp");
        EXPECT_TRUE(P.Modified());
        ExpectStripInvariants(P, true);
    }
    TProject& Empty = MakeProject();
    // With no photos there is no transition to set, so nothing changes and the project stays
    // unmodified.
    Empty.SetTransition(0, "Fade");
    EXPECT_EQ(Describe(Empty), "#");
    EXPECT_FALSE(Empty.Modified());
}

TEST_F(TStripTest, ApplyToAllChangesOnlyItsProperty) {
    TProject& P = MakeProject();
    Add("a.jpg");
    Add("b.jpg", "No Transition", 3);
    // b's transition was added as No Transition; ApplyTransitionToAll changes only the effect, so
    // ShowDuration stays false and the duration stays 0.
    P.SetTransition(1, "No Transition");
    P.ApplyTransitionToAll(Glyph("Fade"));
    EXPECT_FALSE(P.Entry(1).ShowDuration);
    // Photo durations change, while the placeholder keeps 0.
    P.ApplySlideDurationToAll(6);
    EXPECT_EQ(P.Entry(0).Duration, 6);
    EXPECT_EQ(P.Entry(2).Duration, 6);
    EXPECT_EQ(P.Entry(4).Duration, 0);  // the placeholder
    EXPECT_EQ(Describe(P), "a (Fade:0) b () #");

    WriteFile(Temp / "program/Transitions/transitions.ini", "");  // the folder is missing: no catalogue
    std::filesystem::create_directories(Temp / "program/Transitions");
    // An existing folder with no catalogue file also gives an empty name.
    EXPECT_EQ(P.RandomTransition(), "");
    // Num says 3 but only two entries exist, so the missing third entry comes back as an empty
    // name alongside the two effects.
    WriteFile(Temp / "program/Transitions/transitions.ini",
              "[Transitions]\r\nNum=3\r\n[Transition0]\r\nFileName=Fade.bmp\r\n[Transition1]\r\nFileName="
              "Wipe.bmp\r\n");
    std::set<std::string> Seen;
    // A fixed seed makes the 200 draws repeat from run to run.
    P.SeedRandom(7);
    for (int i = 0; i < 200; ++i) Seen.insert(P.RandomTransition());
    EXPECT_EQ(Seen, (std::set<std::string>{"", Glyph("Fade"), Glyph("Wipe")}));
    // Random effects go on the transitions, but the last one stays empty.
    P.ApplyRandomTransitions();
    EXPECT_EQ(P.Entry(3).FileName, "");  // the last transition stays empty
    ExpectStripInvariants(P);
}

TEST_F(TStripTest, RotateKeepsTheCopySizeAndCountsTheAngle) {
    TProject& P = MakeProject();
    Add("a.jpg");
    Add("b.jpg", "x");
    for (const auto& E : P.SlideList()) E->Selected = false;

    // Only a transition is selected, so a message is shown and no photo turns.
    P.Entry(1).Selected = true;
    P.RotateSelected(90);
    EXPECT_EQ(Window.Messages, std::vector<std::string>{"Transition cannot be rotated!"});
    EXPECT_EQ(P.Entry(0).RotateAngle, 0);

    // the copy keeps its size even when the options changed since
    WriteFile(SettingsFile, "[Options]\r\nWidth=320\r\nHeight=200\r\nBackgroundColor=255\r\n");
    // The options now say 320 x 200 with background 255, but the existing copy keeps its 640 x 480
    // size.
    P.RefreshOptions();
    P.Entry(0).Selected = true;  // with the transition: two entries are selected
    P.SetModified(false);
    const size_t Before = Pictures.Calls.size();
    // Angles add up without wrapping: four turns of -90 give -360, and each turn makes one new
    // picture from the original file.
    for (int i = 0; i < 4; ++i) P.RotateSelected(-90);
    EXPECT_EQ(P.Entry(0).RotateAngle, -360);
    EXPECT_EQ(P.Entry(2).RotateAngle, 0);
    ASSERT_EQ(Pictures.Calls.size(), Before + 4);
    const TFakePictures::TCall& Last = Pictures.Calls.back();
    EXPECT_EQ(Last.Target, P.Entry(0).FileName);
    EXPECT_EQ(Last.Source, P.Entry(0).OriginalFile);
    EXPECT_EQ(Last.Width, 640);
    EXPECT_EQ(Last.Height, 480);
    EXPECT_EQ(Last.Angle, -360);
    // The background, unlike the size, follows the current options.
    EXPECT_EQ(Last.Background, 255u);
    EXPECT_TRUE(P.Modified());

    // a failing picture leaves the angle as it was
    Pictures.FailingSource = P.Entry(0).OriginalFile;
    // ESWFError passes out of RotateSelected.
    EXPECT_THROW(P.RotateSelected(90), ESWFError);
    EXPECT_EQ(P.Entry(0).RotateAngle, -360);

    // reloading makes every copy again at the current options
    Pictures.FailingSource.clear();
    // The last call is for b at index 2, and PictureWidth is updated; progress is reported as 0
    // and then 40 and is hidden afterwards.
    P.ReloadPhotos();
    EXPECT_EQ(Pictures.Calls.back().Width, 320);
    EXPECT_EQ(Pictures.Calls.back().Target, P.Entry(2).FileName);
    EXPECT_EQ(P.Entry(0).PictureWidth, 320);
    EXPECT_EQ(Window.Progress, (std::vector<int>{0, 40}));
    EXPECT_FALSE(Window.ProgressVisible);
}

TEST_F(TStripTest, MusicLine) {
    TProject& P = MakeProject();
    Add("a.jpg");
    // The window fake reports this song's length, and other files get none.
    Window.Lengths["song.mp3"] = "03:25";
    P.AddMusic(Temp / "song.mp3");
    P.AddMusic(Temp / "broken.wav");
    ASSERT_EQ(P.MusicList().size(), 2u);
    // The caption is the length, a run of spaces and the file name; an unknown length shows as
    // 00:00.
    EXPECT_EQ(P.Music(0).FileCaption, "03:25         song.mp3");
    EXPECT_EQ(P.Music(1).FileCaption, "00:00         broken.wav");
    // A file without a length shows the music icon as its picture, while OriginalFile keeps the
    // path.
    EXPECT_EQ(P.Music(1).FileName, Temp.Folder() + "program/images/music24.ico");
    EXPECT_EQ(P.Music(1).OriginalFile, Temp / "broken.wav");
    EXPECT_FALSE(P.Entry(0).Selected);
    EXPECT_FALSE(P.Music(0).Selected);
    // Adding music deselects the photo and the earlier song and selects the newest.
    EXPECT_TRUE(P.Music(1).Selected);
    P.SetModified(false);
    P.DeleteMusic(0);
    EXPECT_TRUE(P.Modified());
    // After entry 0 is deleted, the second song moves up to index 0.
    EXPECT_EQ(P.Music(0).OriginalFile, Temp / "broken.wav");
    ExpectStripInvariants(P);
}

TEST_F(TStripTest, WorkFolderIsCreatedOneLevelDeep) {
    TProject& P = MakeProject();
    Add("a.jpg");
    // The work folder is created on the first Add because its parent exists.
    EXPECT_TRUE(std::filesystem::is_directory(Temp / "work"));
    // This project's work folder lies two levels below an existing folder; NewWorkingCopy does not
    // create the missing parent and throws instead.
    TProject Deep(Window, Pictures, TSettingsFile(SettingsFile), Temp / "program", Temp / "no/such/work");
    try {
        Deep.NewWorkingCopy(Photo("b.jpg"));
        FAIL();
    } catch (const ESWFError& E) {
        // The message quotes the folder with a trailing slash.
        EXPECT_EQ(std::string(E.what()), "Create directory error!\r\n\r\n\"" + Temp / "no/such/work/" + "\"");
    }
    // The failed copy leaves the counter at 0, and each project keeps its own count.
    EXPECT_EQ(Deep.ImageCounter(), 0);
    EXPECT_EQ(P.ImageCounter(), 1);
}

}  // namespace

namespace {

// The working copies' folder: the user's private folder in the temporary folder, never one another user made.
TEST(WorkFolder, IsPrivateAndRefusedWhenAnotherUserOrALinkHoldsIt) {
    TTempFolder Temp;
    const std::string Private = Temp / TProject::PrivateFolderName();
    TFakeWindow Window;
    TFakePictures Pictures;
    // Makes a fresh project for each step, all using the data subfolder inside the private folder.
    const auto Project = [&] {
        return std::make_unique<TProject>(Window, Pictures, TSettingsFile(Temp / "settings.ini"),
                                          Temp.Folder(), Private + "/PictavoData");
    };
    {
        // The default work folder is built from TMPDIR, the private folder's name and a data
        // subfolder, and ends with a slash.
        TScopedEnv Tmp("TMPDIR", Temp.Folder());
        EXPECT_EQ(TProject::DefaultWorkFolder(),
                  Temp.Folder() + TProject::PrivateFolderName() + "/PictavoData/");
    }
    // made private, 0700
    Project()->EnsureWorkFolder();
    struct stat Info {};
    // lstat reads the entry itself, not a link's target, and masking with 0777 keeps only the
    // permission bits.
    ASSERT_EQ(lstat(Private.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_directory(Private + "/PictavoData"));
    // opened up by someone: closed again
    chmod(Private.c_str(), 0777);
    // EnsureWorkFolder restores 0700 on a folder it finds more open.
    Project()->EnsureWorkFolder();
    ASSERT_EQ(lstat(Private.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0700u);

    // a link planted in its place: refused, nothing written through it
    std::filesystem::remove_all(Private);
    std::filesystem::create_directory(Temp / "elsewhere");
    std::filesystem::create_directory_symlink(Temp / "elsewhere", Private);
    // A symbolic link in the private folder's place makes it throw, and the link's target stays
    // empty.
    EXPECT_THROW(Project()->EnsureWorkFolder(), ESWFError);
    EXPECT_TRUE(std::filesystem::is_empty(Temp / "elsewhere"));
    std::filesystem::remove(Private);

    // another user's folder (made here as root for another user): refused
    if (geteuid() == 0) {
        // Only root can give a folder to a different user id, so this part runs only under root.
        std::filesystem::create_directory(Private);
        ASSERT_EQ(chown(Private.c_str(), 54321, 54321), 0);
        try {
            Project()->EnsureWorkFolder();
            ADD_FAILURE() << "another user's folder was used";
        } catch (const ESWFError& E) {
            // The error names the ownership problem, and nothing is created inside the refused
            // folder.
            EXPECT_NE(std::string(E.what()).find("belongs to another user"), std::string::npos) << E.what();
        }
        EXPECT_TRUE(std::filesystem::is_empty(Private));
    }
}

}  // namespace
