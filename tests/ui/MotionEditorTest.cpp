// The motion editor: frames moved, resized, drawn and nudged stay valid and keep their shape; the view the
// editor plays is the one the stage shows; the Motion tab's presets, swap, easing, play and "Apply to all";
// what OK and Cancel store; the strip's mark on moving photos.
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "UiTestSupport.h"
#include "VipsPictureTool.h"
#include "dialogs/MotionFrameEditor.h"
#include "dialogs/MotionGeometry.h"
#include "dialogs/MotionTab.h"
#include "dialogs/PhotoPropertyForm.h"
#include "dialogs/UpDownEdit.h"
#include "strip/MotionMark.h"
#include "strip/SlideImage.h"
#include "strip/SlideStrip.h"

using namespace uitest;
using namespace motionedit;
using TWhich = TMotionFrameEditor::TWhich;

// Lets googletest print a frame in failure messages as left,top,width,height rather than as raw
// bytes, so a failed EXPECT_EQ on two frames shows which edge differs.
void PrintTo(const TMotionFrame& F, std::ostream* Out) {
    *Out << F.Left << "," << F.Top << "," << F.Width << "," << F.Height;
}

namespace {

// The whole area in thousandths, 1000 each way: every frame below is measured against it, and it
// is the start frame of the presets used here.
const TMotionFrame All{0, 0, 1000, 1000};

// ---- the arithmetic ----

TEST(MotionGeometry, MovesStopAtTheAreasEdges) {
    // Each case is a frame, a shift in thousandths and the frame expected after Moved. For
    // example, 800 wide at 100 moved by 500 stops at 200, because 200 + 800 reaches the edge at
    // 1000.
    const struct {
        TMotionFrame From;
        int Dx, Dy;
        TMotionFrame To;
    } Cases[] = {
        {{100, 100, 800, 800}, 50, -30, {150, 70, 800, 800}},
        {{100, 100, 800, 800}, 500, 500, {200, 200, 800, 800}},
        {{100, 100, 800, 800}, -500, 0, {0, 100, 800, 800}},
        {All, 40, 40, All},
        {{0, 0, 100, 100}, INT32_MAX, INT32_MIN, {900, 0, 100, 100}},
        // a damaged frame is first made valid
        {{-50, 980, 1200, 1200}, 0, 0, All},
    };
    // Besides the exact result, every moved frame must still pass IsValidFrame. This also covers
    // the extreme INT32_MAX and INT32_MIN shifts, which must land on 900 and 0 rather than wrap.
    for (const auto& C : Cases) {
        const TMotionFrame R = Moved(C.From, C.Dx, C.Dy);
        EXPECT_EQ(R, C.To) << C.Dx << " " << C.Dy;
        EXPECT_TRUE(IsValidFrame(R));
    }
}

TEST(MotionGeometry, ResizingKeepsTheOppositeCornerTheShapeAndTheLimits) {
    const TMotionFrame F{200, 300, 400, 400};  // right edge 600, bottom 700
    // Grip is a mask of the dragged edges, and the opposite corner stays fixed. With right and
    // bottom gripped, the anchor is (200, 300): a pointer at (700, 750) is 500 and 450 away, so
    // the side becomes 500. At (5000, 5000) there is 800 of room to the right but only 700 down,
    // so the side becomes 700.
    const struct {
        int Grip;
        QPoint Pointer;
        TMotionFrame To;
    } Cases[] = {
        {gRight | gBottom, {700, 750}, {200, 300, 500, 500}},    // the farther distance wins
        {gRight | gBottom, {250, 350}, {200, 300, 100, 100}},    // no smaller than a tenth
        {gRight | gBottom, {100, 100}, {200, 300, 100, 100}},    // dragged past the anchor: no flip
        {gRight | gBottom, {5000, 5000}, {200, 300, 700, 700}},  // room to the bottom edge only
        {gLeft | gTop, {100, 250}, {100, 200, 500, 500}},
        {gLeft | gTop, {-900, -900}, {0, 100, 600, 600}},  // as far as the left edge
        {gRight | gTop, {900, 200}, {200, 0, 700, 700}},
        {gLeft | gBottom, {150, 800}, {100, 300, 500, 500}},
    };
    // The other cases follow the same rule from the other anchors. Gripped at left and top, the
    // anchor is (600, 700): a pointer at (100, 250) is 500 and 450 away, giving {100, 200, 500,
    // 500}. Gripped at right and top, the anchor is (200, 700): a pointer at (900, 200) is 700 and
    // 500 away, and there is exactly 700 of room upwards.
    for (const auto& C : Cases) {
        const TMotionFrame R = Resized(F, C.Grip, C.Pointer);
        EXPECT_EQ(R, C.To) << C.Grip << " to " << C.Pointer.x() << "," << C.Pointer.y();
        EXPECT_TRUE(IsValidFrame(R));
    }
    // wherever the pointer goes, the frame stays valid
    for (const int Grip : {gLeft | gTop, gRight | gTop, gLeft | gBottom, gRight | gBottom})
        for (int X = -2000; X <= 3000; X += 250)
            for (int Y = -2000; Y <= 3000; Y += 250) EXPECT_TRUE(IsValidFrame(Resized(F, Grip, {X, Y})));
}

// Drawn makes a square from the press towards the pointer. From (600, 600) to (300, 500), the
// larger distance is 300, so the square runs left and up to (300, 300). From (950, 950) the side
// is raised to the smallest size of 100, and the square is pushed back to 900 so it stays inside.
TEST(MotionGeometry, ADrawnFrameStartsAtThePressAndReachesThePointer) {
    const struct {
        QPoint Anchor, Pointer;
        TMotionFrame To;
    } Cases[] = {
        {{200, 200}, {600, 500}, {200, 200, 400, 400}},
        {{600, 600}, {300, 500}, {300, 300, 300, 300}},
        {{950, 950}, {990, 990}, {900, 900, 100, 100}},  // the smallest frame, inside
        {{500, 500}, {-3000, 4000}, {0, 500, 500, 500}},
    };
    for (const auto& C : Cases) EXPECT_EQ(Drawn(C.Anchor, C.Pointer), C.To);
}

TEST(MotionGeometry, TheFrameAtAMomentFollowsTheEasing) {
    // Start is the whole area and End is centred, so the width runs from 1000 to 800 and both
    // edges stay symmetric. That is why Left is always (1000 - Width) / 2.
    TMotion M{true, All, {100, 100, 800, 800}, TMotionEasing::Linear};
    // The fractions outside 0 to 1 expect the start and end widths, so FrameAt is held to that
    // range. The eased widths use the factors 0.15625 and 0.84375, which add up to 1 as the two
    // quarter points mirror each other, while the half point stays at 0.5.
    const struct {
        double Fraction, Linear, Eased;  // the width
    } Cases[] = {{-1, 1000, 1000},
                 {0, 1000, 1000},
                 {0.25, 950, 1000 - 200 * 0.15625},
                 {0.5, 900, 900},
                 {0.75, 850, 1000 - 200 * 0.84375},
                 {1, 800, 800},
                 {3, 800, 800}};
    // The same motion is read twice per fraction, switching only the easing, so any difference
    // between the Linear and Eased columns comes from the easing alone.
    for (const auto& C : Cases) {
        M.Easing = TMotionEasing::Linear;
        EXPECT_DOUBLE_EQ(FrameAt(M, C.Fraction).Width, C.Linear) << C.Fraction;
        M.Easing = TMotionEasing::EaseInOut;
        const TFrameF F = FrameAt(M, C.Fraction);
        EXPECT_DOUBLE_EQ(F.Width, C.Eased) << C.Fraction;
        EXPECT_DOUBLE_EQ(F.Height, F.Width);
        EXPECT_DOUBLE_EQ(F.Left, (1000 - F.Width) / 2) << "towards the centre all the way";
    }
}

// Each area is a rectangle in stage pixels, and each frame is in thousandths of it. MotionMatrix
// must carry the frame's rectangle exactly onto the whole area, within 1e-9.
TEST(MotionGeometry, TheMatrixPutsTheFrameOntoTheArea) {
    const struct {
        QRectF Area;
        TFrameF Frame;
    } Cases[] = {
        {{0, 0, 640, 480}, {100, 100, 800, 800}},
        {{80, 0, 480, 480}, {167, 83, 833, 833}},
        {{0, 120, 640, 240}, {0, 500, 500, 500}},
        {{13, 7, 300, 200}, {412.5, 37.25, 550.5, 550.5}},
    };
    for (const auto& C : Cases) {
        const QTransform M = MotionMatrix(C.Area, C.Frame);
        const QRectF Mapped = M.mapRect(FrameRect(C.Area, C.Frame));
        EXPECT_NEAR(Mapped.left(), C.Area.left(), 1e-9);
        EXPECT_NEAR(Mapped.top(), C.Area.top(), 1e-9);
        EXPECT_NEAR(Mapped.right(), C.Area.right(), 1e-9);
        EXPECT_NEAR(Mapped.bottom(), C.Area.bottom(), 1e-9);
        // For the frame that covers everything there is nothing to scale or shift, so the matrix
        // must be the identity whatever the area is.
        EXPECT_TRUE(MotionMatrix(C.Area, ToFrameF(All)).isIdentity());
    }
}

// A stage-sized slide: red on the left, blue on the right, green in the top-left quarter.
QImage Quarters(QSize Size = {640, 480}) {
    // For 640 x 480, x of 320 or more is blue, x below 320 with y below 240 is green, and the rest
    // stays red. So the top-left quarter is green, the bottom-left red and the whole right half
    // blue.
    QImage Slide(Size, QImage::Format_RGB32);
    Slide.fill(Qt::red);
    const int W = Size.width(), H = Size.height();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x >= W / 2)
                Slide.setPixel(x, y, qRgb(0, 0, 255));
            else if (y < H / 2)
                Slide.setPixel(x, y, qRgb(0, 255, 0));
    return Slide;
}

// The view of a frame on a quarter of the slide, on the stage and on the editor playing it.
const struct {
    // A frame of 500 x 500 thousandths covers one quarter. The top-left one shows green and the
    // bottom-left red. The bottom-right one shows blue, since the whole right half of Quarters is
    // blue.
    TMotionFrame Frame;
    QRgb Shown;  // all over the stage
} QuarterViews[] = {
    {{0, 0, 500, 500}, qRgb(0, 255, 0)},
    {{0, 500, 500, 500}, qRgb(255, 0, 0)},
    {{500, 500, 500, 500}, qRgb(0, 0, 255)},
};

// Compares channel by channel, each within Tolerance, so that scaling and smoothing at quarter
// borders do not fail a pixel check.
bool Near(QRgb A, QRgb B, int Tolerance = 40) {
    return std::abs(qRed(A) - qRed(B)) <= Tolerance && std::abs(qGreen(A) - qGreen(B)) <= Tolerance &&
           std::abs(qBlue(A) - qBlue(B)) <= Tolerance;
}

TEST(MotionGeometry, TheStageShowsTheFramesPartOfTheSlideOverTheWholeArea) {
    const QImage Slide = Quarters();
    for (const auto& C : QuarterViews) {
        // The four sample points are the corners and the centre of the stage, each a few pixels in
        // from the edge. A view that filled only part of the stage would fail at one of them.
        const QImage Stage = StageView(Slide, QRectF(0, 0, 640, 480), ToFrameF(C.Frame));
        for (const QPoint P : {QPoint(4, 4), QPoint(320, 240), QPoint(635, 475), QPoint(4, 475)})
            EXPECT_TRUE(Near(Stage.pixel(P), C.Shown))
                << C.Frame.Left << "," << C.Frame.Top << " at " << P.x() << "," << P.y();
    }
}

// ---- the frame editor on its own ----

// An editor of 372 x 282: the 640 x 480 copy fills 360 x 270 from (6, 6), so 100 thousandths are 36 pixels
// across and 27 down.
struct FrameEditorTest : ::testing::Test {
    TMotionFrameEditor Editor;
    // Records each MotionEdited signal, so a test can tell an edit that changed the motion from
    // one that changed nothing.
    QSignalSpy Edits{&Editor, &TMotionFrameEditor::MotionEdited};

    // The picture is drawn before show, and waiting for exposure makes later grabs and mouse
    // events land on a painted window of the expected size.
    FrameEditorTest() {
        Editor.resize(372, 282);
        Editor.SetPicture(Quarters(), {640, 480}, {0, 0, 640, 480});
        Editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Editor));
    }
    // Turns thousandths into editor pixels. For example, At(300, 700) is (6 + 108, 6 + 189) =
    // (114, 195). The integer division truncates, so ToThousandths is checked to give the same
    // values back.
    static QPoint At(int X, int Y) { return {6 + X * 36 / 100, 6 + Y * 27 / 100}; }
    void Drag(QPoint From, QPoint To) {
        QWindow* W = Editor.windowHandle();
        QTest::mousePress(W, Qt::LeftButton, {}, From);
        // Moving in four steps rather than jumping sends several move events while the button is
        // down, the way a real drag does.
        for (int Step = 1; Step <= 4; ++Step) QTest::mouseMove(W, From + (To - From) * Step / 4);
        QTest::mouseRelease(W, Qt::LeftButton, {}, To);
    }
    static TMotion ZoomIn() { return {true, All, {100, 100, 800, 800}, TMotionEasing::EaseInOut}; }
};

TEST_F(FrameEditorTest, ScreenAndThousandthsAgree) {
    EXPECT_EQ(Editor.AreaOnScreen(), QRectF(6, 6, 360, 270));
    EXPECT_EQ(Editor.ToThousandths(At(300, 700)), QPoint(300, 700));
    Editor.SetMotion(ZoomIn());
    // End {100, 100, 800, 800} maps to left 6 + 36 = 42 and top 6 + 27 = 33, with a width of 800 x
    // 0.36 = 288 and a height of 800 x 0.27 = 216.
    EXPECT_EQ(Editor.FrameOnScreen(TWhich::End), QRectF(42, 33, 288, 216));
}

TEST_F(FrameEditorTest, DraggingInsideAFrameMovesItWithinTheArea) {
    const struct {
        TWhich Which;
        QPoint From, To;  // thousandths
        TMotionFrame Start, End;
    } Cases[] = {
        // in both frames the smaller one is taken
        {TWhich::End, {500, 500}, {600, 600}, All, {200, 200, 800, 800}},
        {TWhich::End, {500, 500}, {300, 600}, All, {0, 200, 800, 800}},
        {TWhich::End, {500, 500}, {-500, 1500}, All, {0, 200, 800, 800}},
        // beside the smaller one, the larger: the whole area cannot move
        {TWhich::Start, {50, 50}, {300, 300}, All, {100, 100, 800, 800}},
    };
    // Each case starts again from ZoomIn. A press inside both frames selects the smaller End
    // frame. Its shift of +100 gives 200, shifts of -200 and -1000 stop at 0, and a shift of +1000
    // stops at 200, because the frame is 800 wide.
    for (const auto& C : Cases) {
        Editor.SetMotion(ZoomIn());
        Edits.clear();
        Drag(At(C.From.x(), C.From.y()), At(C.To.x(), C.To.y()));
        EXPECT_EQ(Editor.Selected(), C.Which);
        EXPECT_EQ(Editor.Motion().Start, C.Start);
        EXPECT_EQ(Editor.Motion().End, C.End);
        // A signal is expected exactly when the drag changed a frame. Dragging the whole-area
        // Start frame changes nothing, so it must not report an edit.
        EXPECT_EQ(Edits.isEmpty(), C.Start == All && C.End == ZoomIn().End);
    }
}

TEST_F(FrameEditorTest, DraggingACornerResizesTheFrameKeepingItsShape) {
    const struct {
        QPoint Corner, To;  // thousandths
        TMotionFrame End;
    } Cases[] = {
        {{900, 900}, {700, 800}, {100, 100, 700, 700}},
        {{100, 100}, {400, 300}, {300, 300, 600, 600}},
        {{900, 100}, {1300, -300}, {100, 0, 900, 900}},
        {{100, 900}, {1000, 0}, {800, 100, 100, 100}},
    };
    // End is {100, 100, 800, 800}. Dragging corner (900, 900) to (700, 800) keeps (100, 100) and
    // takes the larger distance of 700. Dragging corner (100, 900) to (1000, 0) goes past the
    // anchor at (900, 100) both ways, so the frame keeps only the smallest side of 100.
    for (const auto& C : Cases) {
        Editor.SetMotion(ZoomIn());
        Editor.Select(TWhich::End);
        // taken a pixel beside the corner, which does not make it jump
        Drag(At(C.Corner.x(), C.Corner.y()) + QPoint(2, -1), At(C.To.x(), C.To.y()) + QPoint(2, -1));
        const TMotionFrame& E = Editor.Motion().End;
        EXPECT_EQ(E, C.End) << C.Corner.x() << "," << C.Corner.y();
        EXPECT_TRUE(IsValidFrame(E));
        EXPECT_EQ(Editor.Motion().Start, All);
    }
}

// A default motion does not move, and the editor must then draw no frames at all. The grab taken
// before any input is the reference for that.
TEST_F(FrameEditorTest, AStillPhotoShowsNoFramesUntilOneIsDrawn) {
    EXPECT_FALSE(Editor.Motion().Moves);
    const QImage Before = Editor.grab().toImage();
    // a click draws nothing
    Drag(At(200, 200), At(200, 200));
    // A press and release at the same point has no size to draw, so the motion, the signal spy and
    // the picture all stay as they were.
    EXPECT_FALSE(Editor.Motion().Moves);
    EXPECT_TRUE(Edits.isEmpty());
    EXPECT_EQ(Editor.grab().toImage(), Before);
    Drag(At(200, 200), At(600, 500));
    EXPECT_TRUE(Editor.Motion().Moves);
    EXPECT_EQ(Editor.Motion().Start, All);
    // From (200, 200) to (600, 500) the distances are 400 and 300, and the larger wins. The start
    // frame becomes the whole area, and the drawn frame becomes the selected End frame.
    EXPECT_EQ(Editor.Motion().End, (TMotionFrame{200, 200, 400, 400}));
    EXPECT_EQ(Editor.Selected(), TWhich::End);
    EXPECT_FALSE(Edits.isEmpty());
    // the end frame now shows in its colour
    const QImage After = Editor.grab().toImage();
    // The point sampled is 40 pixels along the top edge of the end frame, away from its corner
    // grip.
    const QPoint Edge = Editor.FrameOnScreen(TWhich::End).toRect().topLeft() + QPoint(40, 0);
    EXPECT_TRUE(Near(After.pixel(Edge), TMotionFrameEditor::Colour(TWhich::End).rgb(), 30));
}

TEST_F(FrameEditorTest, ArrowKeysNudgeTheSelectedFrameAndSpaceSwitchesFrames) {
    // Each step's expectations follow from the previous step. A plain arrow moves the frame 10,
    // and a Shift arrow moves it 1. Up from a top of 1 stops at 0. Space changes only the
    // selection, so the final Left moves Start from 100 to 90.
    Editor.SetMotion({true, {100, 100, 800, 800}, {0, 0, 500, 500}, TMotionEasing::Linear});
    Editor.Select(TWhich::End);
    Editor.setFocus();
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        TMotionFrame Start, End;
    } Steps[] = {
        {Qt::Key_Right, {}, {100, 100, 800, 800}, {10, 0, 500, 500}},
        {Qt::Key_Down, Qt::ShiftModifier, {100, 100, 800, 800}, {10, 1, 500, 500}},
        {Qt::Key_Up, {}, {100, 100, 800, 800}, {10, 0, 500, 500}},  // stopped at the edge
        {Qt::Key_Space, {}, {100, 100, 800, 800}, {10, 0, 500, 500}},
        {Qt::Key_Left, {}, {90, 100, 800, 800}, {10, 0, 500, 500}},
    };
    for (const auto& S : Steps) {
        QTest::keyClick(&Editor, S.Key, S.Modifiers);
        EXPECT_EQ(Editor.Motion().Start, S.Start) << S.Key;
        EXPECT_EQ(Editor.Motion().End, S.End) << S.Key;
    }
}

TEST_F(FrameEditorTest, APlayedViewIsWhatTheStageShows) {
    Editor.SetMotion(ZoomIn());
    // The played view is sampled inside the picture copy, 3 pixels in from its corners, so the
    // editor's margin does not count.
    const QRect Copy = Editor.CopyOnScreen().toRect();
    for (const auto& C : QuarterViews) {
        Editor.ShowView(ToFrameF(C.Frame));
        EXPECT_TRUE(Editor.ShowingView());
        const QImage Shown = Editor.grab().toImage();
        for (const QPoint P :
             {Copy.topLeft() + QPoint(3, 3), Copy.center(), Copy.bottomRight() - QPoint(3, 3)})
            EXPECT_TRUE(Near(Shown.pixel(P), C.Shown)) << C.Frame.Left << "," << C.Frame.Top;
    }
    // a drag while a view shows changes nothing
    Drag(At(500, 500), At(700, 700));
    // While a view is shown, mouse input must not touch the frames: the motion is still exactly
    // ZoomIn.
    EXPECT_EQ(Editor.Motion(), ZoomIn());
    // Passing nullopt ends the played view and returns the editor to showing frames.
    Editor.ShowView(std::nullopt);
    EXPECT_FALSE(Editor.ShowingView());
}

// ---- the Motion tab of the dialog ----

struct MotionTabTest : TWindowFixture {
    TVipsPictureTool Pictures;
    // Holds the open property dialog. Edit replaces it, so each Edit call destroys the dialog
    // opened before.
    std::unique_ptr<TPhotoPropertyForm> Editor;

    // A window with photos of Size, made into working copies of 640 x 480.
    TMainForm& WithPhotos(int Count, QSize Size = {640, 480}) {
        TMainForm& F = Open();
        QStringList Files;
        for (int i = 0; i < Count; ++i)
            Files << Box.Picture(QString("p/%1.jpg").arg(i), QColor::fromHsv(i * 60, 200, 200), Size);
        AddPhotos(Files);
        EXPECT_EQ(F.Project().PhotoCount(), Count);
        // Adding photos can leave entries selected, and the tests choose their own selection.
        // Clearing Modified afterwards lets a test see whether the dialog changed the project.
        for (const auto& E : F.Project().SlideList()) E->Selected = false;
        F.Project().SetModified(false);
        return F;
    }
    TPhotoPropertyForm& Edit(int Photo) {
        TPropertyEditorHost H;
        H.Project = &Form->Project();
        H.ProgramFolder = QString::fromStdString(ProgramFolderOfBuild());
        H.Dialogs = &Dialogs;
        H.Pictures = &Pictures;
        // The dialog edits the project's entry directly. Form is its parent, and the host carries
        // the project, dialogs and picture tool it uses.
        Editor = std::make_unique<TPhotoPropertyForm>(Form->Project().Entry(Photo), nullptr, H, Form.get());
        // The tests work on the Motion page, so it is made current before the dialog shows.
        // Leaving this page later is one of the ways that stops playing.
        Editor->findChild<QTabWidget*>("tabs")->setCurrentWidget(Editor->MotionTab());
        Editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
        return *Editor;
    }
    template <typename T = QWidget>
    T* Find(const char* Name) {
        // The failure names the missing child, instead of a later null dereference with no
        // message.
        T* W = Editor->findChild<T*>(Name);
        EXPECT_NE(W, nullptr) << Name;
        return W;
    }
    // Chooses an item of a combo box as the user does.
    void Choose(const char* Combo, const QString& Text) {
        auto* Box = Find<QComboBox>(Combo);
        const int Index = Box->findText(Text);
        ASSERT_GE(Index, 0) << Text.toStdString();
        // setCurrentIndex alone does not emit activated, the signal a user's choice sends.
        // Emitting it too makes the dialog react as it would to a click.
        Box->setCurrentIndex(Index);
        emit Box->activated(Index);
    }
    TMotionTab& Tab() { return *Editor->MotionTab(); }
    QString PresetShown() { return Find<QComboBox>("cbxMotionPreset")->currentText(); }
};

TEST_F(MotionTabTest, AStillPhotoShowsNoneAndCannotPlayOrSwap) {
    WithPhotos(1);
    TPhotoPropertyForm& E = Edit(0);
    // Motion is expected as the third page of the dialog.
    EXPECT_EQ(Find<QTabWidget>("tabs")->tabText(2), "Motion");
    EXPECT_EQ(PresetShown(), "None");
    QStringList Items;
    for (int i = 0; i < Find<QComboBox>("cbxMotionPreset")->count(); ++i)
        Items << Find<QComboBox>("cbxMotionPreset")->itemText(i);
    EXPECT_EQ(Items, QStringList({"None", "Zoom in", "Zoom out", "Pan left", "Pan right", "Pan up",
                                  "Pan down", "Automatic"}));
    for (const char* Name : {"btnSwap", "btnPlay", "cbxEasing"})
        EXPECT_FALSE(Find<QWidget>(Name)->isEnabled()) << Name;
    E.accept();
    // Accepting without touching anything must store the default motion unchanged.
    EXPECT_EQ(Form->Project().Entry(0).Motion, TMotion{}) << "a still photo stays still";
}

TEST_F(MotionTabTest, PresetsFillTheFramesAndSwapTurnsThemRound) {
    TMainForm& F = WithPhotos(2);
    // With two photos, Edit(2) opens the second one; the other tests treat entry 1 as a transition
    // between the photos.
    Edit(2);
    for (const TMotionPreset P : MotionPresets()) {
        const QString Name = QString::fromStdString(MotionPresetName(P));
        Choose("cbxMotionPreset", Name);
        // Automatic frames depend on the entry they are made for, so the expectation is asked from
        // the project for entry 2, while every other preset has fixed frames.
        const TMotion Expected = P == TMotionPreset::Automatic
                                     ? F.Project().AutomaticMotionOf(F.Project().Entry(2))
                                     : PresetMotion(P);
        EXPECT_EQ(Tab().Motion(), Expected) << Name.toStdString();
        EXPECT_EQ(PresetShown(), Name);
        EXPECT_EQ(Find<QWidget>("btnPlay")->isEnabled(), P != TMotionPreset::None) << Name.toStdString();
    }
    // Swapping the frames of one preset must give its mirror preset, and the combo box must
    // follow. Zoom in turned round is expected to show as Zoom out.
    const struct {
        TMotionPreset Chosen;
        const char* AfterSwap;
    } Swaps[] = {{TMotionPreset::ZoomIn, "Zoom out"},
                 {TMotionPreset::PanLeft, "Pan right"},
                 {TMotionPreset::PanDown, "Pan up"}};
    for (const auto& S : Swaps) {
        Choose("cbxMotionPreset", QString::fromStdString(MotionPresetName(S.Chosen)));
        const TMotion Before = Tab().Motion();
        Find<QPushButton>("btnSwap")->click();
        EXPECT_EQ(Tab().Motion().Start, Before.End);
        EXPECT_EQ(Tab().Motion().End, Before.Start);
        EXPECT_EQ(PresetShown(), S.AfterSwap);
    }
}

TEST_F(MotionTabTest, AFrameMadeByHandIsNoPresetAndTheEasingIsAChoiceOfItsOwn) {
    WithPhotos(1);
    TPhotoPropertyForm& E = Edit(0);
    // Easing is stored apart from the frames, so changing it must keep the preset shown.
    Choose("cbxMotionPreset", "Zoom in");
    Choose("cbxEasing", "Linear");
    EXPECT_EQ(PresetShown(), "Zoom in") << "the frames are still the preset's";
    EXPECT_EQ(Tab().Motion().Easing, TMotionEasing::Linear);
    TMotionFrameEditor& Frames = *Tab().Editor();
    Frames.Select(TWhich::End);
    Frames.setFocus();
    // Nudging End one step moves it from 100 to 90, which matches no preset, so the box shows no
    // item (index -1) and the easing choice stays.
    QTest::keyClick(&Frames, Qt::Key_Left);
    EXPECT_EQ(Find<QComboBox>("cbxMotionPreset")->currentIndex(), -1);
    EXPECT_EQ(Find<QComboBox>("cbxEasing")->currentText(), "Linear");
    E.accept();
    EXPECT_EQ(Form->Project().Entry(0).Motion,
              (TMotion{true, All, {90, 100, 800, 800}, TMotionEasing::Linear}));
}

// A 640 x 240 photo is letterboxed into the 640 x 480 copy, 120 pixels down. The area is therefore
// the full width, half the height, and starts a quarter of the way down.
TEST_F(MotionTabTest, TheFramesLieOnTheAreaThePhotoCovers) {
    WithPhotos(1, {640, 240});  // on a 640 x 480 copy: 640 x 240 from y 120
    Edit(0);
    Choose("cbxMotionPreset", "Zoom in");
    TMotionFrameEditor& Frames = *Tab().Editor();
    const QRectF Copy = Frames.CopyOnScreen(), Area = Frames.AreaOnScreen();
    EXPECT_NEAR(Area.width(), Copy.width(), 1e-6);
    EXPECT_NEAR(Area.height(), Copy.height() / 2, 1e-6);
    EXPECT_NEAR(Area.top(), Copy.top() + Copy.height() / 4, 1e-6);
    const QRectF End = Frames.FrameOnScreen(TWhich::End);
    // Frames are square in thousandths, but thousandths of this wide area, so on screen the frame
    // has the area's 640:240 shape.
    EXPECT_NEAR(End.width() / End.height(), 640.0 / 240, 1e-6) << "the area's shape";
}

TEST_F(MotionTabTest, TheTextsMoveWithThePhoto) {
    TMainForm& F = WithPhotos(1);
    TTextData Title;
    Title.Text = "HELLO";
    Title.FontName = "DejaVu Sans";
    Title.FontSize = 72;
    Title.FontColor = 0xFFFFFF;
    Title.Left = 40;
    // Text positions are in 640 x 480 pixels, so Top 300 lies below the middle at 240, on the
    // left. White was chosen because the photos here are not near white.
    Title.Top = 300;  // in the bottom-left quarter
    F.Project().Entry(0).TextDataList = {Title};
    F.Project().Entry(0).Motion = PresetMotion(TMotionPreset::ZoomIn);
    Edit(0);
    TMotionFrameEditor& Frames = *Tab().Editor();
    // Counts pixels brighter than 230 in gray within Part of a fresh grab, and so measures how
    // much of the white title shows.
    const auto WhiteIn = [&](const QRectF& Part) {
        const QImage Shot = Frames.grab().toImage();
        int White = 0;
        const QRect R = Part.toRect();
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x) White += qGray(Shot.pixel(x, y)) > 230;
        return White;
    };
    const QRectF Copy = Frames.CopyOnScreen();
    const QRectF BottomLeft(Copy.x(), Copy.center().y(), Copy.width() / 2, Copy.height() / 2);
    const int AtRest = WhiteIn(BottomLeft);
    EXPECT_GT(AtRest, 30) << "drawn where it stands";
    // seen through the frame on the photo's top-left quarter, it has left the stage
    Frames.ShowView(ToFrameF({0, 0, 500, 500}));
    // The inset of 2 pixels keeps the copy's edge out of the count.
    EXPECT_EQ(WhiteIn(Copy.adjusted(2, 2, -2, -2)), 0);
    // through the bottom-left quarter, it is twice as large each way
    Frames.ShowView(ToFrameF({0, 500, 500, 500}));
    // A half-size frame enlarges everything twice in width and height, about four times the area.
    // More than three times allows for smoothing and for letters cut at the edges.
    EXPECT_GT(WhiteIn(Copy), 3 * AtRest);
}

TEST_F(MotionTabTest, PlayShowsTheMotionWithoutHoldingTheDialogAndEndsByItself) {
    WithPhotos(1);
    Edit(0);
    // A one-second slide keeps the played motion short, so that its own end comes well within the
    // 10 second wait.
    static_cast<TUpDownEdit*>(Find<QWidget>("edtPhotoDuration"))->SetValue(1);
    Choose("cbxMotionPreset", "Zoom in");
    auto* Play = Find<QPushButton>("btnPlay");
    Play->click();
    EXPECT_TRUE(Tab().Playing());
    EXPECT_TRUE(Tab().Editor()->ShowingView());
    EXPECT_EQ(Play->text(), "&Stop");
    // Play must not block: WaitFor keeps events running while the tab plays, and it must end on
    // its own.
    EXPECT_TRUE(WaitFor([&] { return !Tab().Playing(); }, 10000));
    EXPECT_FALSE(Tab().Editor()->ShowingView());
    EXPECT_EQ(Play->text(), "&Play");
    // stopped by hand, by choosing a still photo, and by leaving the page
    const std::function<void()> Stops[] = {
        [&] { Play->click(); },
        [&] { Choose("cbxMotionPreset", "None"); },
        [&] { Find<QTabWidget>("tabs")->setCurrentIndex(0); },
    };
    for (const auto& Stop : Stops) {
        // Each stop starts from the Motion page with a moving preset, because the previous round
        // may have left the page or set a still photo.
        Find<QTabWidget>("tabs")->setCurrentWidget(&Tab());
        Choose("cbxMotionPreset", "Zoom out");
        Play->click();
        ASSERT_TRUE(Tab().Playing());
        Stop();
        EXPECT_FALSE(Tab().Playing());
        EXPECT_FALSE(Tab().Editor()->ShowingView());
    }
}

TEST_F(MotionTabTest, ApplyToAllGivesTheMotionToEverySelectedPhotoAtOnce) {
    TMainForm& F = WithPhotos(4);
    TProject& P = F.Project();
    // With four photos, entries 0, 2, 4 and 6 are photos. Entry 6 is left unselected to show that
    // Apply to all touches only the selection.
    for (const int i : {0, 2, 4}) P.Entry(i).Selected = true;
    P.Entry(1).Selected = true;  // a transition: no motion
    TPhotoPropertyForm& E = Edit(2);
    Choose("cbxMotionPreset", "Pan up");
    Choose("cbxEasing", "Linear");
    // Apply to all writes the project at once, not when the dialog closes, so Cancel below keeps
    // it.
    Find<QPushButton>("btnApplyMotionToAll")->click();
    TMotion Expected = PresetMotion(TMotionPreset::PanUp);
    Expected.Easing = TMotionEasing::Linear;
    for (const int i : {0, 2, 4}) EXPECT_EQ(P.Entry(i).Motion, Expected) << i;
    EXPECT_FALSE(P.Entry(6).Motion.Moves) << "not selected";
    EXPECT_FALSE(P.Entry(1).Motion.Moves);
    EXPECT_TRUE(P.Modified());
    E.reject();
    EXPECT_EQ(P.Entry(0).Motion, Expected) << "stays after Cancel";

    // automatic: each photo its own
    P.SetModified(false);
    Edit(2);
    Choose("cbxMotionPreset", "Automatic");
    Find<QPushButton>("btnApplyMotionToAll")->click();
    // Automatic is worked out for each photo, not copied from the one being edited, so
    // neighbouring photos get different frames.
    for (const int i : {0, 2, 4}) EXPECT_EQ(P.Entry(i).Motion, P.AutomaticMotionOf(P.Entry(i))) << i;
    EXPECT_NE(P.Entry(0).Motion, P.Entry(2).Motion) << "neighbours differ";
    EXPECT_TRUE(P.Modified());
    // nothing new: nothing changes
    P.SetModified(false);
    // The motions already equal what would be applied, so the project must not be marked as
    // modified.
    Find<QPushButton>("btnApplyMotionToAll")->click();
    EXPECT_FALSE(P.Modified());
}

TEST_F(MotionTabTest, CancelLeavesTheMotionAndOKStoresIt) {
    TMainForm& F = WithPhotos(1);
    // The test expects these frames to be recognised as the Pan right preset when the dialog
    // opens.
    const TMotion Stored{true, {0, 83, 833, 833}, {167, 83, 833, 833}, TMotionEasing::EaseInOut};
    F.Project().Entry(0).Motion = Stored;
    Edit(0);
    EXPECT_EQ(PresetShown(), "Pan right");
    Choose("cbxMotionPreset", "Zoom out");
    // Cancel must discard the Zoom out chosen in the dialog, and OK must store a None choice as
    // still.
    Editor->reject();
    EXPECT_EQ(F.Project().Entry(0).Motion, Stored);
    Edit(0);
    Choose("cbxMotionPreset", "None");
    Editor->accept();
    EXPECT_FALSE(F.Project().Entry(0).Motion.Moves);
}

TEST_F(MotionTabTest, LooksRightWithBothFrames) {
    WithPhotos(1);
    TPhotoPropertyForm& E = Edit(0);
    // The quarters picture gives known colours behind the frames, so the frame lines can be told
    // apart from the photo.
    Tab().Editor()->SetPicture(Quarters(), {640, 480}, {0, 0, 640, 480});
    Choose("cbxMotionPreset", "Zoom in");
    const QImage Shot = E.grab().toImage();
    // Screenshots are saved only when PICTAVO_SCREENSHOTS names a folder. The played view is shown
    // at half the motion, then removed, so that the checks below see the frames.
    if (const QByteArray Folder = qgetenv("PICTAVO_SCREENSHOTS"); !Folder.isEmpty()) {
        Shot.save(QString::fromLocal8Bit(Folder) + "/property-editor-motion.png");
        Tab().Editor()->ShowView(FrameAt(Tab().Motion(), 0.5));
        E.grab().save(QString::fromLocal8Bit(Folder) + "/property-editor-motion-playing.png");
        Tab().Editor()->ShowView(std::nullopt);
    }
    // each frame's edge in its own colour
    TMotionFrameEditor& Frames = *Tab().Editor();
    // Frame rectangles are in editor coordinates, so they are shifted by the editor's place in the
    // dialog to match the dialog's grab.
    const QPoint Offset = Frames.mapTo(&E, QPoint());
    for (const TWhich W : {TWhich::Start, TWhich::End}) {
        const QRect R = Frames.FrameOnScreen(W).toRect().translated(Offset);
        bool Seen = false;  // the line may fall between two rows of pixels
        for (int Dy = -2; Dy <= 2; ++Dy)
            Seen |=
                Near(Shot.pixel(R.center().x() + 10, R.top() + Dy), TMotionFrameEditor::Colour(W).rgb(), 40);
        EXPECT_TRUE(Seen) << int(W);
    }
    // Every visible control of the Motion page must lie wholly within the dialog, so none is cut
    // off at this size.
    for (QWidget* W : Tab().findChildren<QWidget*>()) {
        if (!W->isVisible()) continue;
        EXPECT_TRUE(E.rect().contains(QRect(W->mapTo(&E, QPoint()), W->size())))
            << W->objectName().toStdString();
    }
}

// ---- the strip's mark ----

// How many near-white pixels the mark's place of a photo tile shows.
int WhiteInMark(const QImage& Shot, QPoint TileAt) {
    // The mark's rectangle depends on where a photo tile puts its picture, and it is moved to the
    // tile's place in the shot.
    const QRect Mark =
        MotionMarkRect(TSlideImage::Layout(TSlideType::stSlide, tiles::PhotoSize).Picture).translated(TileAt);
    int White = 0;
    for (int y = Mark.top(); y <= Mark.bottom(); ++y)
        for (int x = Mark.left(); x <= Mark.right(); ++x) White += qGray(Shot.pixel(x, y)) > 230;
    return White;
}

// Only a photo whose motion moves is marked. A transition with Moves set is not.
TEST(MotionMark, OnlyMovingPhotosCarryIt) {
    TSlideImageData E;
    E.FileName = "photo.jpg";
    E.SlideNo = 1;
    const struct {
        TSlideType Type;
        bool Moves;
        bool Marked;
    } Cases[] = {{TSlideType::stSlide, true, true},
                 {TSlideType::stSlide, false, false},
                 {TSlideType::stTransition, true, false}};
    for (const auto& C : Cases) {
        E.SlideType = C.Type;
        E.Motion.Moves = C.Moves;
        QImage Tile(tiles::PhotoSize, QImage::Format_RGB32);
        Tile.fill(Qt::white);
        // The tile is white, but the dark blue photo covers the mark's place, so white found there
        // can only come from the mark. A threshold of 10 pixels allows for stray bright edges.
        QImage Photo(124, 86, QImage::Format_RGB32);
        Photo.fill(QColor(30, 90, 160));
        {
            QPainter P(&Tile);
            TSlideImage(E).Paint(P, {0, 0}, tiles::PhotoSize, Photo);
        }
        EXPECT_EQ(WhiteInMark(Tile, {0, 0}) > 10, C.Marked) << int(C.Type) << C.Moves;
    }
}

TEST_F(MotionTabTest, TheStripMarksAPhotoOnceItMovesAndNoLongerWhenItStops) {
    TMainForm& F = WithPhotos(2);
    TSlideStrip& Strip = *F.Strip();
    // Tiles are drawn only after their pictures load, so the marks are checked only when nothing
    // is pending.
    ASSERT_TRUE(WaitFor([&] { return Strip.Pictures().Pending() == 0; }));
    // Marks reports whether the first and the second photo show the mark, read from one grab of
    // the strip.
    const auto Marks = [&] {
        const QImage Shot = Strip.viewport()->grab().toImage();
        return std::pair(WhiteInMark(Shot, Strip.EntryOnScreen(0).topLeft()) > 10,
                         WhiteInMark(Shot, Strip.EntryOnScreen(2).topLeft()) > 10);
    };
    EXPECT_EQ(Marks(), std::pair(false, false));
    const auto EditFirst = [&](const char* Preset) {
        for (const auto& E : F.Project().SlideList()) E->Selected = false;
        F.Project().Entry(0).Selected = true;
        // EditProperties runs the dialog modally and does not return until it closes. The
        // zero-delay timer fires inside the dialog's event loop, picks the preset as a user would
        // and accepts. The preset is captured by value because the lambda outlives the call.
        QTimer::singleShot(0, [=] {
            auto* Dialog = qobject_cast<TPhotoPropertyForm*>(QApplication::activeModalWidget());
            if (!Dialog) return ADD_FAILURE() << "the editor did not open";
            auto* Box = Dialog->findChild<QComboBox*>("cbxMotionPreset");
            const int Index = Box->findText(Preset);
            Box->setCurrentIndex(Index);
            emit Box->activated(Index);
            Dialog->accept();
        });
        // Only entry 0 is selected, so the dialog edits the first photo, and after it closes the
        // strip must show the mark for it alone.
        F.EditProperties();
    };
    EditFirst("Zoom in");
    EXPECT_TRUE(F.Project().Modified());
    EXPECT_EQ(Marks(), std::pair(true, false));
    EditFirst("None");
    EXPECT_EQ(Marks(), std::pair(false, false));
}

}  // namespace
