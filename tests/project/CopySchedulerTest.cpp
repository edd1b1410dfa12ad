// The project with a scheduler for its working copies: adding, rotating and new options order the copies
// instead of making them, with the names and sizes the synchronous way gives, and an entry whose copy is
// awaited takes the size ordered rather than that of an older file of the same name.
#include <tuple>

#include "ProjectFakes.h"

namespace {

using namespace projecttest;

// Keeps the orders; a copy is awaited until the test says it is made.
struct TRecordingScheduler : TCopyScheduler {
    std::vector<TCopyOrder> Orders;
    std::map<std::string, TPictureSize> Waiting;
    void Order(const TCopyOrder& O) override {
        Orders.push_back(O);
        Waiting[O.Target] = {O.Width, O.Height};
    }
    std::optional<TPictureSize> Awaited(const std::string& Target) const override {
        const auto It = Waiting.find(Target);
        return It == Waiting.end() ? std::nullopt : std::optional(It->second);
    }
};

struct CopySchedulerTest : TProjectFixture {
    TRecordingScheduler Scheduler;
};

TEST_F(CopySchedulerTest, CopiesAreOrderedWithTheNamesAndSettingsTheyWouldBeMadeWith) {
    TSettingsFile(SettingsFile).Update([](TIniFile& Ini) {
        Ini.WriteInteger(settings::Options, "Width", 800);
        Ini.WriteInteger(settings::Options, "Height", 600);
        Ini.WriteInteger(settings::Options, "ImageQuality", 70);
        Ini.WriteInteger(settings::Options, "BackgroundColor", 0x336699);
    });
    TProject& P = MakeProject();
    P.SetCopyScheduler(&Scheduler);
    // an older file of the first copy's name, of another size, is left from an earlier run
    std::filesystem::create_directories(Temp / "work");
    Pictures.Sizes[Temp / "work/image0.jpg"] = {320, 200};
    WriteFile(Temp / "work/image0.jpg", "old");

    Add("a.jpg");
    Add("b.jpg");
    EXPECT_TRUE(Pictures.Calls.empty()) << "nothing is made while adding";
    EXPECT_EQ(P.ImageCounter(), 2);
    ASSERT_EQ(Scheduler.Orders.size(), 2u);
    const TCopyOrder& First = Scheduler.Orders[0];
    EXPECT_EQ(First.Source, Temp / "a.jpg");
    EXPECT_EQ(First.Target, Temp / "work/image0.jpg");
    EXPECT_EQ(std::tie(First.Width, First.Height, First.Quality, First.Angle, First.BackgroundColor),
              std::make_tuple(800, 600, 70, 0, 0x336699u));
    EXPECT_TRUE(First.First);
    EXPECT_EQ(Scheduler.Orders[1].Target, Temp / "work/image1.jpg");
    EXPECT_EQ(P.Entry(0).FileName, Temp / "work/image0.jpg");
    EXPECT_EQ(std::tie(P.Entry(0).PictureWidth, P.Entry(0).PictureHeigt), std::make_tuple(800, 600));
    ExpectStripInvariants(P);

    // turned while awaited: ordered again at the size it keeps, as a photo's first copy still
    P.Entry(0).Selected = true;
    P.Entry(2).Selected = false;
    P.RotateSelected(90);
    ASSERT_EQ(Scheduler.Orders.size(), 3u);
    EXPECT_EQ(Scheduler.Orders[2].Target, Temp / "work/image0.jpg");
    EXPECT_EQ(Scheduler.Orders[2].Angle, 90);
    EXPECT_FALSE(Scheduler.Orders[2].First) << "the scheduler knows it is still the first";
    EXPECT_EQ(P.Entry(0).RotateAngle, 90);

    // new options: every copy ordered anew at the new size, which the entries take at once
    TSettingsFile(SettingsFile).Update([](TIniFile& Ini) {
        Ini.WriteInteger(settings::Options, "Width", 640);
    });
    P.RefreshOptions();
    P.ReloadPhotos();
    ASSERT_EQ(Scheduler.Orders.size(), 5u);
    EXPECT_EQ(std::tie(Scheduler.Orders[3].Width, Scheduler.Orders[3].Angle), std::make_tuple(640, 90));
    EXPECT_EQ(Scheduler.Orders[4].Target, Temp / "work/image1.jpg");
    EXPECT_EQ(P.Entry(2).PictureWidth, 640);
    EXPECT_TRUE(Pictures.Calls.empty());

    // once made, the entry's size is read from its file again
    Scheduler.Waiting.clear();
    Pictures.Sizes[Temp / "work/image1.jpg"] = {641, 601};
    P.AssignFileName(P.Entry(2), P.Entry(2).FileName);
    EXPECT_EQ(P.Entry(2).PictureWidth, 641);
}

TEST_F(CopySchedulerTest, AProjectLoadedOrdersItsCopiesOfferingTheSavedOnesWhenNoOtherCopyIsMadeThere) {
    TProject& Saved = MakeProject();
    Add("a.jpg");
    Add("b.jpg");
    Add("c.jpg");
    Saved.Entry(2).Selected = true;
    Saved.Entry(0).Selected = Saved.Entry(4).Selected = false;
    Saved.RotateSelected(90);
    Window.FileNameToChoose = Temp / "show.pvs";
    ASSERT_TRUE(Saved.SaveProject());
    // the saved copies as a later run finds them: the first names a copy of another folder, the second the
    // name the third photo's copy gets as it loads (which may be written while it would be read), the third
    // that same name, its own
    TIniFile Ini(Temp / "show.pvs");
    Ini.WriteString("Slide0", "FileName", Temp / "kept/image7.jpg");
    Ini.WriteString("Slide2", "FileName", Temp / "work/image5.jpg");
    Ini.WriteString("Slide4", "FileName", Temp / "work/image5.jpg");
    Ini.SaveToFile(Temp / "show.pvs");

    TProject& P = MakeProject();
    for (int i = 0; i < 3; ++i) P.NewWorkingCopy(Photo("earlier.jpg"));
    P.ClearProject();
    Pictures.Calls.clear();
    P.SetCopyScheduler(&Scheduler);
    ASSERT_TRUE(P.LoadProject(Temp / "show.pvs"));
    EXPECT_TRUE(Pictures.Calls.empty()) << "nothing made while loading";
    ASSERT_EQ(P.PhotoCount(), 3);
    ASSERT_EQ(Scheduler.Orders.size(), 3u);
    const std::string Offered[] = {Temp / "kept/image7.jpg", "", Temp / "work/image5.jpg"};
    static_assert(std::size(Offered) == 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const TCopyOrder& O = Scheduler.Orders[static_cast<size_t>(k)];
        EXPECT_EQ(O.Target, Temp / ("work/image" + std::to_string(3 + k) + ".jpg"));
        EXPECT_EQ(P.Entry(2 * k).FileName, O.Target);
        EXPECT_EQ(O.Reuse, Offered[k]);
        EXPECT_TRUE(O.First) << "a copy that cannot be made takes its photo out";
        EXPECT_EQ(O.Angle, k == 1 ? 90 : 0);
        EXPECT_EQ(std::tie(P.Entry(2 * k).PictureWidth, P.Entry(2 * k).PictureHeigt),
                  std::make_tuple(640, 480));
    }
    EXPECT_EQ(P.Entry(2).RotateAngle, 90);
    ExpectStripInvariants(P);
}

TEST_F(CopySchedulerTest, APhotoAddedWithTheAutomaticMotionStandsStillUntilItsAimIsFoundWithItsCopy) {
    for (const bool Automatic : {false, true}) {
        SCOPED_TRACE(Automatic ? "automatic" : "still");
        WriteFile(SettingsFile, std::string("[Options]\r\nWidth=640\r\nHeight=480\r\n") +
                                    (Automatic ? "Motion=1\r\n" : ""));
        Scheduler = {};
        TProject& P = MakeProject();
        P.SetCopyScheduler(&Scheduler);
        Add("a.jpg");
        Add("b.jpg");
        ASSERT_EQ(Scheduler.Orders.size(), 2u);
        EXPECT_EQ(Scheduler.Orders[1].Aim, Automatic);
        EXPECT_FALSE(P.Entry(2).Motion.Moves);
        EXPECT_EQ(P.AimsAwaited(), Automatic ? 2u : 0u);
        const std::string Copy = P.Entry(2).FileName;
        // found for the copy made turned a quarter: a picture 300 wide and 400 high on the copy
        const TPictureInterest Interest{true, 0.7, 0.4};
        const TFoundAim Found{Interest, {170, 40, 300, 400}, 90};
        const std::optional<TMotion> Motion = P.AimedMotion(Copy, Found);
        ASSERT_EQ(Motion.has_value(), Automatic);
        EXPECT_FALSE(P.AimedMotion(Copy, Found)) << "told once";
        if (!Automatic) continue;
        EXPECT_EQ(*Motion, AutomaticMotion(TurnedInterest(Interest, 90), 2, 300 / 400.0, 640 / 480.0));
        // given to the photo as it is turned now, and never over a motion given meanwhile
        TSlideImageData Photo = P.Entry(2);
        Photo.RotateAngle = 180;
        EXPECT_FALSE(TProject::GiveAimedMotion(Photo, P.Entry(0).FileName, *Motion, 90)) << "another copy";
        ASSERT_TRUE(TProject::GiveAimedMotion(Photo, Copy, *Motion, 90));
        EXPECT_EQ(Photo.Motion, TurnedMotion(*Motion, 90));
        EXPECT_FALSE(TProject::GiveAimedMotion(Photo, Copy, PresetMotion(TMotionPreset::ZoomOut), 180));
        EXPECT_EQ(Photo.Motion, TurnedMotion(*Motion, 90));
        P.ClearProject();
        EXPECT_EQ(P.AimsAwaited(), 0u) << "the other photo left with its project";
    }
}

TEST_F(CopySchedulerTest, AStageSizeNoCopyCanHaveIsRefusedBeforeAnythingIsOrdered) {
    TProject& P = MakeProject();
    P.SetCopyScheduler(&Scheduler);
    Add("a.jpg");
    P.Entry(0).Selected = true;
    P.Entry(0).PictureWidth = 9000;
    EXPECT_THROW(P.RotateSelected(90), ESWFError);
    EXPECT_EQ(Scheduler.Orders.size(), 1u);
    EXPECT_EQ(P.Entry(0).RotateAngle, 0);
}

}  // namespace
