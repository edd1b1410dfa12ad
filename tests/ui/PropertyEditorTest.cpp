// The slide property editor: the selection's geometry, the number edit's keys, the dialog's fields and
// buttons, moving and resizing text boxes by mouse, what OK stores and what Cancel leaves, the texts drawn
// as publishing draws them, and the window's Properties command.
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <climits>
#include <cmath>

#include "Caption.h"
#include "UiTestSupport.h"
#include "dialogs/PhotoPropertyForm.h"
#include "dialogs/Selection.h"
#include "dialogs/TextBox.h"
#include "dialogs/UpDownEdit.h"
#include "strip/SlideStrip.h"

using namespace uitest;
using namespace selection;

namespace {

// ---- the geometry ----

TEST(SelectionGeometry, HandlesSitOnTheCornersAndMiddlesOfTheBounds) {
    // The bounds are 100 wide and 41 tall, with right and bottom one past the last pixel. Each
    // handle is the top-left of a 5 x 5 square centred on an edge pixel. Left 10 - 2 = 8 and right
    // 110 - 3 = 107 put the square's centre on columns 10 and 109. The middle 10 + 100 / 2 - 2 =
    // 58 centres it on column 60. The odd height checks that halving rounds down: 20 + 41 / 2 - 2
    // = 38.
    const TEdges B{10, 20, 110, 61};  // 100 x 41
    const struct {
        int Code;
        QPoint Place;
        Qt::CursorShape Cursor;
    } Cases[] = {
        {htTopLeft, {8, 18}, Qt::SizeFDiagCursor},    {htTop, {58, 18}, Qt::SizeVerCursor},
        {htTopRight, {107, 18}, Qt::SizeBDiagCursor}, {htLeft, {8, 38}, Qt::SizeHorCursor},
        {htRight, {107, 38}, Qt::SizeHorCursor},      {htBottomLeft, {8, 58}, Qt::SizeBDiagCursor},
        {htBottom, {58, 58}, Qt::SizeVerCursor},      {htBottomRight, {107, 58}, Qt::SizeFDiagCursor},
    };
    // The code is streamed into each failure so a broken case names its handle.
    for (const auto& C : Cases) {
        EXPECT_EQ(HandlePlace(C.Code, B), C.Place) << C.Code;
        EXPECT_EQ(HandleCursor(C.Code), C.Cursor) << C.Code;
    }
    // The list of handle codes holds exactly the eight codes checked above, so loops over it in
    // later tests reach every handle.
    EXPECT_EQ(HandleCodes.size(), 8u);
}

TEST(SelectionGeometry, TheHandlesCodeSaysWhichEdgesFollowThePointer) {
    const TEdges R{10, 20, 110, 60};
    const QPoint P{50, 40};
    const struct {
        int Code;
        TEdges Expected;
    } Cases[] = {
        {htTopLeft, {50, 40, 110, 60}}, {htTop, {10, 40, 110, 60}},        {htTopRight, {10, 40, 50, 60}},
        {htLeft, {50, 20, 110, 60}},    {htRight, {10, 20, 50, 60}},       {htBottomLeft, {50, 20, 110, 40}},
        {htBottom, {10, 20, 110, 40}},  {htBottomRight, {10, 20, 50, 40}},
    };
    // Only the edges named by the handle take the pointer's coordinates; the rest stay as in R.
    // For example, htTopRight sets top to P.y = 40 and right to P.x = 50, and keeps left 10 and
    // bottom 60.
    for (const auto& C : Cases) EXPECT_EQ(Tracked(R, C.Code, P), C.Expected) << C.Code;
    // dragged past the opposite edge the rectangle is inside out until it is ordered
    const TEdges Flipped = Tracked(R, htBottomRight, {0, 5});
    // Tracked does no reordering: the right edge 0 lies left of the left edge 10, and the bottom 5
    // lies above the top 20.
    EXPECT_EQ(Flipped, (TEdges{10, 20, 0, 5}));
    // Ordered swaps each pair so that left <= right and top <= bottom.
    EXPECT_EQ(Ordered(Flipped), (TEdges{0, 5, 10, 20}));
    // Rect treats right and bottom as exclusive: the width is 10 - 0 = 10 and the height is 20 - 5
    // = 15.
    EXPECT_EQ(Ordered(Flipped).Rect(), QRect(0, 5, 10, 15));
}

TEST(SelectionGeometry, RoundingGoesToTheEvenNeighbourAtHalves) {
    const struct {
        double Value;
        int64_t Rounded;
    } Cases[] = {{0.5, 0},       {1.5, 2},  {2.5, 2},  {-0.5, 0},   {-1.5, -2}, {-2.5, -2},
                 {319.257, 319}, {2.49, 2}, {2.51, 3}, {-2.51, -3}, {7, 7}};
    // Ties go to the even integer for both signs, so 2.5 and -2.5 lose magnitude while 1.5 and
    // -1.5 gain it. Values off a half round to nearest, as 2.49, 2.51 and 319.257 show.
    for (const auto& C : Cases) EXPECT_EQ(RoundHalfEven(C.Value), C.Rounded) << C.Value;
    // A NaN has no nearest integer and comes out as 0.
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
    // A value far outside the 64-bit range still comes out large and positive rather than wrapping
    // to a negative number.
    EXPECT_GT(RoundHalfEven(1e300), int64_t{1} << 61);
}

TEST(SelectionGeometry, PreviewAndPicturePixels) {
    // a 640 x 480 working copy shown at 431 x 335 from (1, 1): x 216 is 215 x 640 / 431 = 319.26
    EXPECT_EQ(ToPicture(216, 1, 431, 640), 319);
    // Back the other way: 1 + 319 x 431 / 640 = 1 + 214.83 = 215.83 rounds to 216, so an unmoved x
    // survives a round trip here.
    EXPECT_EQ(ToPreview(319, 1, 431, 640), 216);
    // exact halves go to the even neighbour: 1 x 3 / 2 = 1.5, 3 x 3 / 2 = 4.5
    EXPECT_EQ(ToPicture(2, 1, 2, 3), 2);
    EXPECT_EQ(ToPicture(4, 1, 2, 3), 4);
    // The preview direction ties the same way: 0 + 1 x 3 / 2 = 1.5 goes to 2.
    EXPECT_EQ(ToPreview(1, 0, 3, 2), 2);
    // no sizes: one to one; values of damaged files stay placeable and storable
    EXPECT_EQ(ToPicture(30, 1, 431, 0), 29);
    // A preview position is held to plus or minus 2^20, so INT32_MAX and INT32_MIN from a damaged
    // file still give a box position Qt can place.
    EXPECT_EQ(ToPreview(INT32_MAX, 1, 431, 640), 1 << 20);
    EXPECT_EQ(ToPreview(INT32_MIN, 1, 431, 640), -(1 << 20));
    // 2^20 x 2^30 / 1 would be 2^50; the result is capped at INT32_MAX so it fits the stored
    // 32-bit field.
    EXPECT_EQ(ToPicture(1 << 20, 0, 1, 1 << 30), INT32_MAX);
}

TEST(SelectionGeometry, AnUnmovedBoxKeepsTheValueItWasOpenedWith) {
    // 2 x 431 / 640 = 1.35 shows at x 2, which would be stored as 1
    ASSERT_EQ(ToPreview(2, 1, 431, 640), 2);
    // This pair shows the loss: 1 + 2 x 431 / 640 = 2.35 gives preview x 2, and (2 - 1) x 640 /
    // 431 = 1.48 converts back to 1, not 2.
    ASSERT_EQ(ToPicture(2, 1, 431, 640), 1);
    // The arguments are the shown position, the position shown at opening, the stored value, the
    // origin and the two sizes. When the box is still where it opened, the stored 2 is returned as
    // it is.
    EXPECT_EQ(StoredPosition(2, 2, 2, 1, 431, 640), 2);
    EXPECT_EQ(StoredPosition(216, 2, 2, 1, 431, 640), 319) << "moved: converted";
    // A stored 0 marks a box that was never placed, so even an unmoved box is converted from where
    // it was shown: (216 - 1) x 640 / 431 gives 319.
    EXPECT_EQ(StoredPosition(216, 216, 0, 1, 431, 640), 319) << "never placed: where it was shown";
}

// ---- the number edit ----

struct UpDownEditTest : ::testing::Test {
    // Each test gets a fresh edit limited to 1..10. The spy counts every Beeped signal from
    // construction on.
    TUpDownEdit Edit;
    QSignalSpy Beeps{&Edit, &TUpDownEdit::Beeped};
    UpDownEditTest() {
        Edit.SetMinValue(1);
        Edit.SetMaxValue(10);
    }
};

TEST_F(UpDownEditTest, TakesDigitsAndSignsAndRefusesTheRestWithABeep) {
    Edit.clear();
    // The '.' and 'a' are refused and beep. Digits and both signs are kept in the order typed,
    // even a sign after digits.
    QTest::keyClicks(&Edit, "1.2a+-");
    EXPECT_EQ(Edit.text(), "12+-");
    EXPECT_EQ(Beeps.count(), 2);
    QTest::keyClick(&Edit, Qt::Key_Backspace);
    // Backspace is refused like any key that would change the text backwards, and it adds a third
    // beep.
    EXPECT_EQ(Edit.text(), "12+-") << "backspace is refused";
    EXPECT_EQ(Beeps.count(), 3);
    // other keys that type nothing work as in any edit
    QTest::keyClick(&Edit, Qt::Key_Home);
    QTest::keyClick(&Edit, Qt::Key_Delete);
    // Home puts the cursor before '1', and Delete removes that '1' without a beep.
    EXPECT_EQ(Edit.text(), "2+-");
    Edit.clear();
    QTest::keyClicks(&Edit, "1234567890");
    // Ten digits are typed, but only the first eight reach the text.
    EXPECT_EQ(Edit.text(), "12345678") << "at most 8 characters";
}

TEST_F(UpDownEditTest, ReadsAndAssignsWithinTheLimits) {
    const struct {
        const char* Text;
        int Value;
    } Reads[] = {{"", 0}, {"7", 7}, {"+4", 4}, {"-3", -3}, {"25", 25}, {"1-2", 1}, {"--", 1}};
    for (const auto& R : Reads) {
        Edit.setText(R.Text);
        EXPECT_EQ(Edit.Value(), R.Value) << R.Text;
    }
    Edit.SetValue(20);
    // SetValue clamps into the limits: 20 becomes 10 and -5 becomes 1.
    EXPECT_EQ(Edit.text(), "10");
    Edit.SetValue(-5);
    EXPECT_EQ(Edit.text(), "1");
    // This edit never had limits set, so -500 is kept.
    TUpDownEdit Free;
    Free.SetValue(-500);
    EXPECT_EQ(Free.Value(), -500) << "equal limits mean none";
}

TEST_F(UpDownEditTest, LosingTheFocusPutsAnOutOfRangeValueRight) {
    const struct {
        const char* Typed;
        const char* Left;
    } Cases[] = {{"25", "10"}, {"", "1"}, {"0", "1"}, {"7", "7"}, {"x", "1"}};
    for (const auto& C : Cases) {
        Edit.setText(C.Typed);
        QFocusEvent Out(QEvent::FocusOut);
        // The focus-out event is sent straight to the edit, so no other widget has to take the
        // focus. Empty and unreadable texts become the minimum 1.
        QCoreApplication::sendEvent(&Edit, &Out);
        EXPECT_EQ(Edit.text(), C.Left) << C.Typed;
    }
}

TEST_F(UpDownEditTest, ArrowKeysAndButtonsStepAndStopAtTheLimits) {
    Edit.SetValue(9);
    // Up from 9 reaches the maximum. A second Up stays at 10, and, as the final count shows,
    // stopping at a limit does not beep.
    QTest::keyClick(&Edit, Qt::Key_Up);
    EXPECT_EQ(Edit.Value(), 10);
    QTest::keyClick(&Edit, Qt::Key_Up);
    EXPECT_EQ(Edit.Value(), 10);
    Edit.DownButton()->click();
    Edit.DownButton()->click();
    EXPECT_EQ(Edit.Value(), 8);
    Edit.SetIncrement(5);
    // With an increment of 5 one step goes from 8 to 3, and the Up button's step returns it to 8.
    QTest::keyClick(&Edit, Qt::Key_Down);
    EXPECT_EQ(Edit.Value(), 3);
    Edit.UpButton()->click();
    EXPECT_EQ(Edit.Value(), 8);
    EXPECT_EQ(Beeps.count(), 0);
    Edit.setReadOnly(true);
    // Read-only, the Up key and the Up button each beep once and change nothing, which brings the
    // count to 2.
    QTest::keyClick(&Edit, Qt::Key_Up);
    Edit.UpButton()->click();
    EXPECT_EQ(Edit.Value(), 8);
    EXPECT_EQ(Beeps.count(), 2) << "a read-only edit beeps instead";
}

// ---- texts drawn as publishing draws them ----

// The bounding box of the light pixels of a dark picture.
QRect LightArea(const QImage& Picture) {
    // The result starts as a null rectangle and grows by each 1 x 1 pixel brighter than mid grey.
    // A picture with no light pixel gives an empty rectangle.
    QRect Area;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            if (qGray(Picture.pixel(x, y)) > 128) Area |= QRect(x, y, 1, 1);
    return Area;
}

void ExpectNear(const QRect& A, const QRect& B, int Tolerance) {
    // Each of the four edges is compared on its own, so a shifted or resized area fails on the
    // edge that moved. right() and bottom() are Qt's inclusive last pixel.
    EXPECT_NEAR(A.left(), B.left(), Tolerance);
    EXPECT_NEAR(A.top(), B.top(), Tolerance);
    EXPECT_NEAR(A.right(), B.right(), Tolerance);
    EXPECT_NEAR(A.bottom(), B.bottom(), Tolerance);
}

TEST(TextBox, DrawsTheTextWherePublishingDrawsItOnThePhotoAndOnThePreview) {
    TSandbox Box;
    QImage Black(640, 480, QImage::Format_RGB32);
    Black.fill(Qt::black);
    // The photo is a black JPEG saved to a scratch folder, so any light pixel afterwards comes
    // from the drawn text.
    ASSERT_TRUE(Black.save(Box.Path("photo.jpg"), "JPEG", 95));
    TTextData Text;
    Text.Text = "HELLO world";
    Text.FontName = "DejaVu Sans";
    Text.FontSize = 36;
    Text.FontStyle = fsBold | fsItalic;
    Text.Left = 120;
    Text.Top = 200;
    // The caption is drawn into the file at that path. The file is read back below to see what
    // publishing produced.
    DrawCaption(Box.Bytes("photo.jpg"), Text.Text, TCaptionFont::Of(Text), Text.Left, Text.Top);
    const QImage Published(Box.Path("photo.jpg"));
    const QRect Drawn = LightArea(Published);
    // Without light pixels every later comparison would hold trivially, so the test stops here.
    ASSERT_FALSE(Drawn.isEmpty());

    // at the photo's own size
    QWidget Panel;
    // A scale of 1 by 1 makes the box draw the text at the photo's own pixel size.
    TTextBox Full(Text, {1.0, 1.0}, &Panel);
    EXPECT_TRUE(QRect(Text.Left, Text.Top, Full.width(), Full.height()).contains(Drawn))
        << "the box holds the text";
    QImage Own = Black;
    // Only DrawChildren is passed, without DrawWindowBackground, so the box adds its text to the
    // black copy without painting its background.
    Full.render(&Own, QPoint(Text.Left, Text.Top), QRegion(), QWidget::DrawChildren);
    ExpectNear(LightArea(Own), Drawn, 1);

    // on the 431 x 335 preview the text is shrunk with the photo
    const QSizeF Scale(431.0 / 640, 335.0 / 480);
    TTextBox Small(Text, Scale, &Panel);
    QImage Preview(431, 335, QImage::Format_RGB32);
    Preview.fill(Qt::black);
    // The preview origin is 0 here: 120 x 431 / 640 = 80.8 rounds to 81, and 200 x 335 / 480 =
    // 139.6 rounds to 140.
    Small.render(&Preview, QPoint(ToPreview(Text.Left, 0, 431, 640), ToPreview(Text.Top, 0, 335, 480)),
                 QRegion(), QWidget::DrawChildren);
    // The published photo is shrunk smoothly to the preview's size. Blurring from the scaling is
    // why the tolerance below is 2 pixels rather than 1.
    const QImage Shrunk = Published.scaled(431, 335, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ExpectNear(LightArea(Preview), LightArea(Shrunk), 2);
    // Width and height shrink by their own factors, 431 / 640 and 335 / 480, which differ.
    EXPECT_NEAR(Small.width(), Full.width() * Scale.width(), 1);
    EXPECT_NEAR(Small.height(), Full.height() * Scale.height(), 1);
}

TEST(TextBox, ColoursAndFontsAsProjectsKeepThem) {
    // Stored colour values keep red in the low byte, so 0x0000FF is red and 0xFF8000 has blue 0xFF
    // and green 0x80.
    EXPECT_EQ(ColorOfValue(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorOfValue(0xFF8000), QColor(0, 0x80, 0xFF));
    // The reverse puts red 0x12 lowest and blue 0x56 highest.
    EXPECT_EQ(ValueOfColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
    TTextData T;
    T.FontSize = 12;
    // Size 12 gives 16 pixels, and -12 gives the same, so the sign is dropped.
    EXPECT_EQ(CaptionFontOf(T).pixelSize(), 16);
    T.FontSize = -12;
    EXPECT_EQ(CaptionFontOf(T).pixelSize(), 16);
    T.FontSize = INT32_MAX;
    // An absurd size is held at 4096 pixels.
    EXPECT_EQ(CaptionFontOf(T).pixelSize(), 4096);
    T.FontStyle = fsUnderline;
    EXPECT_TRUE(CaptionFontOf(T).underline());
    // The style bits are read one by one: underline alone sets no bold.
    EXPECT_FALSE(CaptionFontOf(T).bold());
}

TEST(FontSize, OnlyWholePointsThatCanBeDrawnAreSizes) {
    EXPECT_EQ(ParseFontSize("16"), 16);
    EXPECT_EQ(ParseFontSize(" 72 "), 72);
    // Fractions, exponents, zero, negatives, empty text and too-large values are all refused.
    // Surrounding spaces are allowed.
    for (const char* Bad : {"abc", "", "12.5", "0", "-5", "99999999", "1e3"})
        EXPECT_FALSE(ParseFontSize(Bad).has_value()) << Bad;
}

// ---- the dialog ----

struct PropertyEditorTest : TWindowFixture {
    // Each call to Edit replaces this pointer, which destroys the dialog opened before.
    std::unique_ptr<TPhotoPropertyForm> Editor;
    std::deque<QString> Inputs;  // answers of the input box
    // Each InputText call records "Title|Prompt" here, whether or not an answer was queued.
    std::vector<QString> InputPrompts;
    std::deque<QString> Picks;  // glyphs the picker returns; cancelled when empty
    // Returned as it is by ChooseColor. Left empty, no colour is handed back.
    std::optional<QColor> Colour;
    // Every link the dialog asks to open, in order; none is really opened.
    std::vector<QUrl> Opened;

    // A window with photos of 640 x 480, made into working copies of 640 x 480.
    TMainForm& WithPhotos(int Count) {
        TMainForm& F = Open();
        QStringList Files;
        for (int i = 0; i < Count; ++i)
            Files << Box.Picture(QString("p/%1.jpg").arg(i), QColor::fromHsv(i * 60, 200, 200), {640, 480});
        AddPhotos(Files);
        // Later tests rely on the entries alternating photo and transition, with a last transition
        // after the last photo. Photo i is entry 2i.
        EXPECT_EQ(F.Project().PhotoCount(), Count);
        return F;
    }
    // The dialog's outside effects all go through this host, so the fixture can answer pickers and
    // prompts and record what was asked.
    TPropertyEditorHost Host() {
        TPropertyEditorHost H;
        H.Project = &Form->Project();
        // The build's program folder is where the transition glyphs under Transitions/ are found.
        H.ProgramFolder = QString::fromStdString(ProgramFolderOfBuild());
        H.Dialogs = &Dialogs;
        // An empty queue stands for a cancelled picker, reported as false with Glyph untouched.
        H.PickTransition = [this](QString& Glyph) {
            if (Picks.empty()) return false;
            Glyph = Picks.front();
            Picks.pop_front();
            return true;
        };
        H.InputText = [this](const QString& Title, const QString& Prompt) {
            InputPrompts.push_back(Title + "|" + Prompt);
            // With no queued answer the prompt returns an empty text, as a cancelled input box
            // would.
            if (Inputs.empty()) return QString();
            QString A = Inputs.front();
            Inputs.pop_front();
            return A;
        };
        H.ChooseColor = [this](const QColor&) { return Colour; };
        // Each link is recorded and reported opened, so the dialog never takes its failure path.
        H.OpenUrl = [this](const QUrl& Url) {
            Opened.push_back(Url);
            return true;
        };
        return H;
    }
    TPhotoPropertyForm& Edit(int Photo, int Transition) {
        // A negative index passes no transition, which is how a photo without a following
        // transition is edited.
        TSlideImageData* T = Transition < 0 ? nullptr : &Form->Project().Entry(Transition);
        Editor = std::make_unique<TPhotoPropertyForm>(Form->Project().Entry(Photo), T, Host(), Form.get());
        // The dialog is shown rather than executed, so the test keeps control. Waiting for
        // exposure lets grabs and window mouse events reach it.
        Editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
        return *Editor;
    }
    template <typename T = QWidget>
    T* Find(const char* Name) {
        // The search is recursive by object name. A missing widget fails the test but still
        // returns null, so the caller's use of it crashes visibly.
        T* W = Editor->findChild<T*>(Name);
        EXPECT_NE(W, nullptr) << Name;
        return W;
    }
    void Click(const char* Button) { Find<QAbstractButton>(Button)->click(); }

    // Real mouse events through the editor's window, at a point of Widget.
    void Press(QWidget* Widget, QPoint Point, Qt::KeyboardModifiers Modifiers = {}) {
        // Sending through the window handle lets Qt pick the receiving child and handle the mouse
        // grab as for a real click. Sending straight to the widget would skip that.
        QTest::mousePress(Editor->windowHandle(), Qt::LeftButton, Modifiers,
                          Widget->mapTo(Editor.get(), Point));
    }
    void MoveTo(QWidget* Widget, QPoint Point) {
        QTest::mouseMove(Editor->windowHandle(), Widget->mapTo(Editor.get(), Point));
    }
    void Release(QWidget* Widget, QPoint Point) {
        QTest::mouseRelease(Editor->windowHandle(), Qt::LeftButton, {}, Widget->mapTo(Editor.get(), Point));
    }
    // A left-button drag on the panel from one point to another, in a few steps.
    void Drag(QPoint From, QPoint To) {
        QWidget* Panel = Editor->Panel();
        Press(Panel, From);
        // Three moves at one third, two thirds and the full travel, in integer steps, so the move
        // handlers see motion before the release.
        for (int Step = 1; Step <= 3; ++Step) MoveTo(Panel, From + (To - From) * Step / 3);
        Release(Panel, To);
    }

    // The common text: DejaVu Sans at 20, bold, colour value 0x00FFFF. Left and top default to 0,
    // which the dialog treats as not placed.
    static TTextData Text(const std::string& S, int32_t Left = 0, int32_t Top = 0) {
        TTextData T;
        T.Text = S;
        T.FontName = "DejaVu Sans";
        T.FontSize = 20;
        T.FontColor = 0x00FFFF;
        T.FontStyle = fsBold;
        T.Left = Left;
        T.Top = Top;
        return T;
    }
    // at() throws on a bad index instead of reading past the list.
    TTextBox* BoxAt(size_t i) { return Editor->Boxes().at(i); }
    // The centre in the box's parent's coordinates, which the tests hand to Press on the panel.
    QPoint Centre(size_t i) { return BoxAt(i)->geometry().center(); }
};

// Every field of an entry, to compare entries before and after.
std::string Fields(const TSlideImageData& E) {
    // Every field is joined with '|' so two entries compare as one string, and a mismatch prints
    // which field differs.
    std::string S = E.FileName + "|" + std::to_string(E.Selected) + "|" + std::to_string(E.SlideNo) + "|" +
                    std::to_string(E.Duration) + "|" + E.FileCaption + "|" + E.Text + "|" +
                    std::to_string(E.SlideIndex) + "|" + std::to_string(int(E.SlideType)) + "|" +
                    E.OriginalFile + "|" + E.URLTarget + "|" + E.Title + "|" + E.Description + "|" +
                    std::to_string(E.PictureWidth) + "|" + std::to_string(E.PictureHeigt) + "|" +
                    std::to_string(E.RotateAngle) + "|" + std::to_string(E.ShowDuration) + "|" + E.URL;
    // Each text adds its seven fields in a fixed order, so order and count of texts also count.
    for (const TTextData& T : E.TextDataList)
        S += "|" + T.Text + "," + T.FontName + "," + std::to_string(T.FontSize) + "," +
             std::to_string(T.FontColor) + "," + std::to_string(T.FontStyle) + "," + std::to_string(T.Left) +
             "," + std::to_string(T.Top);
    return S;
}

TEST_F(PropertyEditorTest, OpensWithTheEntrysFieldsAndTheWorkingCopyStretchedOverThePanel) {
    TMainForm& F = WithPhotos(2);
    // With two photos, entry 2 is the second photo and entry 1 the transition before it.
    TSlideImageData& Photo = F.Project().Entry(2);
    Photo.Title = "Beach";
    Photo.URL = "https://example.org/beach";
    Photo.URLTarget = "_self";
    // The stored description uses CR LF, which the editor shows as single line feeds. The final
    // check shows OK writes the CR LF back.
    Photo.Description = "first line\r\nsecond line";
    Photo.Duration = 20;
    F.Project().Entry(1).Duration = 4;
    TPhotoPropertyForm& E = Edit(2, 1);

    EXPECT_EQ(E.windowTitle(), "Photo Properties");
    // The dialog and its panel have fixed sizes. The preview is the panel less a one-pixel frame,
    // starting at (1, 1).
    EXPECT_EQ(E.size(), QSize(847, 404));
    EXPECT_EQ(E.Panel()->size(), QSize(433, 337));
    EXPECT_EQ(E.Panel()->PreviewRect(), QRect(1, 1, 431, 335));
    EXPECT_EQ(E.PictureSize(), QSize(640, 480));
    EXPECT_EQ(Find<QTabWidget>("tabs")->currentIndex(), 0);
    EXPECT_EQ(Find<QLineEdit>("edtTitle")->text(), "Beach");
    EXPECT_EQ(Find<QLineEdit>("edtURL")->text(), "https://example.org/beach");
    EXPECT_EQ(Find<QComboBox>("cbxURLTarget")->currentText(), "_self");
    EXPECT_EQ(Find<QPlainTextEdit>("edtDescription")->toPlainText(), "first line\nsecond line");
    // The edit's maximum is 10, so a stored 20 is shown clamped.
    EXPECT_EQ(Find<QLineEdit>("edtPhotoDuration")->text(), "10") << "20 is shown as the most there is";
    EXPECT_EQ(Find<QLineEdit>("edtTransDuration")->text(), "4");
    const QString Glyph = QString::fromStdString(F.Project().Entry(1).FileName);
    EXPECT_EQ(E.GlyphPath(), Glyph);
    // The label is the glyph file's name without folder or extension.
    EXPECT_EQ(Find<QLabel>("lblTransitionName")->text(), QFileInfo(Glyph).completeBaseName());
    EXPECT_FALSE(Find<QLabel>("imgTransition")->pixmap().isNull());
    EXPECT_TRUE(Find<QWidget>("btnChange")->isEnabled());
    // The photo has no texts, so the text fields show their defaults: size 16 and bold on.
    EXPECT_EQ(Find<QComboBox>("cbxSize")->currentText(), "16");
    EXPECT_FALSE(Find<QComboBox>("cbxFont")->currentText().isEmpty());
    EXPECT_GT(Find<QComboBox>("cbxFont")->count(), 0);
    EXPECT_TRUE(Find<QToolButton>("btnBold")->isChecked());
    EXPECT_FALSE(Find<QToolButton>("btnItalic")->isChecked());

    // the working copy's colour fills the preview
    const QImage Shown = E.Panel()->grab().toImage();
    const QColor Expected = QColor::fromHsv(60, 200, 200);
    // (216, 168) is the middle of the 431 x 335 preview after its 1-pixel offset. The tolerance of
    // 8 allows for JPEG changes to the colour.
    const QColor Middle = Shown.pixelColor(216, 168);
    EXPECT_NEAR(Middle.red(), Expected.red(), 8);
    EXPECT_NEAR(Middle.green(), Expected.green(), 8);
    EXPECT_NEAR(Middle.blue(), Expected.blue(), 8);

    // Enter in a number edit is the default button's, and OK stores the 10 shown
    QTest::keyClick(Find<QLineEdit>("edtPhotoDuration"), Qt::Key_Return);
    EXPECT_EQ(E.result(), QDialog::Accepted);
    EXPECT_EQ(Photo.Duration, 10);
    EXPECT_EQ(Photo.Description, "first line\r\nsecond line");
}

TEST_F(PropertyEditorTest, AnUnknownTargetSelectsNothingAndIsStoredEmpty) {
    TMainForm& F = WithPhotos(2);
    F.Project().Entry(0).URLTarget = "_new";
    TPhotoPropertyForm& E = Edit(0, 1);
    // A target not among the combo's items leaves no item selected, and accept stores that as
    // empty.
    EXPECT_EQ(Find<QComboBox>("cbxURLTarget")->currentIndex(), -1);
    E.accept();
    EXPECT_EQ(F.Project().Entry(0).URLTarget, "");
}

TEST_F(PropertyEditorTest, WithOnePhotoTheTransitionControlsAreDisabledAndOKChangesOnlyThePhoto) {
    TMainForm& F = WithPhotos(1);
    // With one photo, entry 1 is the empty last transition. Its fields are kept to check OK leaves
    // it alone.
    const std::string TransitionBefore = Fields(F.Project().Entry(1));
    TPhotoPropertyForm& E = Edit(0, -1);
    for (const char* Name : {"edtTransDuration", "lblTransition", "lblTransDuration",
                             "btnApplyToAllTransitions", "btnChange", "btnApplyToAll"})
        EXPECT_FALSE(Find<QWidget>(Name)->isEnabled()) << Name;
    EXPECT_TRUE(Find<QWidget>("edtPhotoDuration")->isEnabled());
    EXPECT_TRUE(Find<QLabel>("lblTransitionName")->text().isEmpty());
    EXPECT_TRUE(Find<QLabel>("imgTransition")->pixmap().isNull());
    Find<QLineEdit>("edtTitle")->setText("Alone");
    E.accept();
    EXPECT_EQ(F.Project().Entry(0).Title, "Alone");
    EXPECT_EQ(Fields(F.Project().Entry(1)), TransitionBefore);
}

TEST_F(PropertyEditorTest, TextsArePlacedFromTheirStoredPixelsCentredOrStacked) {
    TMainForm& F = WithPhotos(1);
    // The first text is placed, the second has left and top 0, and the third has only a left.
    F.Project().Entry(0).TextDataList = {Text("placed", 319, 100), Text("centred"), Text("stacked", 50)};
    TPhotoPropertyForm& E = Edit(0, -1);
    ASSERT_EQ(E.Boxes().size(), 3u);
    EXPECT_EQ(BoxAt(0)->pos(), QPoint(216, 1 + 70)) << "1 + 319 x 431 / 640, 1 + 100 x 335 / 480";
    // A left of 0 centres the box across the 431-pixel preview, without the origin offset.
    EXPECT_EQ(BoxAt(1)->x(), (431 - BoxAt(1)->width()) / 2);
    // A top of 0 stacks the box at the running y, which starts at 18. The placed first box has
    // already grown it by its height.
    EXPECT_EQ(BoxAt(1)->y(), 18 + BoxAt(0)->height()) << "the running y, grown by the first box";
    // The left 50 is converted as usual: 1 + 50 x 431 / 640 = 34.67 rounds to 35.
    EXPECT_EQ(BoxAt(2)->x(), 1 + 34);
    EXPECT_EQ(BoxAt(2)->y(), 18 + BoxAt(0)->height() + BoxAt(1)->height());
    // After all three boxes the running y has grown by each box's height. A new text added next
    // would go there.
    EXPECT_EQ(E.RunningY(), 18 + BoxAt(0)->height() + BoxAt(1)->height() + BoxAt(2)->height());
    // the last made is the one selected, and the fields show it
    EXPECT_EQ(E.Selection().Count(), 1);
    EXPECT_EQ(E.Selection().Item(0), BoxAt(2));
    EXPECT_EQ(Find<QLineEdit>("edtText")->text(), "stacked");
    // The fields show the selected text's own size, 20, not the default 16.
    EXPECT_EQ(Find<QComboBox>("cbxSize")->currentText(), "20");
}

TEST_F(PropertyEditorTest, OpeningAndConfirmingWithoutChangesStoresTheSameLeftAndTop) {
    TMainForm& F = WithPhotos(1);
    std::vector<TTextData> Texts;
    // The values cover a one-pixel loss case, an odd pair, the far corner and positions outside
    // the picture. None is moved, so each must come back exactly.
    for (const auto& [Left, Top] :
         std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {319, 100}, {637, 479}, {-40, 700}})
        Texts.push_back(Text("t", Left, Top));
    F.Project().Entry(0).TextDataList = Texts;
    Edit(0, -1).accept();
    EXPECT_EQ(F.Project().Entry(0).TextDataList, Texts);
}

TEST_F(PropertyEditorTest, ADraggedBoxMovesByThePointersTravelAndIsStoredInPicturePixels) {
    TMainForm& F = WithPhotos(1);
    F.Project().Entry(0).TextDataList = {Text("drag me", 100, 100)};
    TPhotoPropertyForm& E = Edit(0, -1);
    TTextBox* B = BoxAt(0);
    const QPoint Start = B->pos();
    const QRect Bounds = B->geometry();
    QWidget* Panel = E.Panel();
    // The travel takes the box's left to preview x 216 and down by 40.
    const QPoint From = Centre(0), Travel(216 - Start.x(), 40);
    Press(Panel, From);
    // Pressing inside the selected box starts a move at once.
    EXPECT_TRUE(E.Selection().Dragging());
    EXPECT_FALSE(E.Selection().Handle(htTopLeft)->isVisible()) << "handles hide while moving";
    MoveTo(Panel, From + Travel / 2);
    MoveTo(Panel, From + Travel);
    EXPECT_TRUE(E.Selection().RubberBand()[0]->isVisible());
    // The rubber band is the box's rectangle shifted by the whole travel.
    EXPECT_EQ(E.Selection().RubberBandRect(), Bounds.translated(Travel));
    EXPECT_EQ(B->pos(), Start) << "only the rubber band follows the pointer";
    Release(Panel, From + Travel);
    EXPECT_EQ(B->pos(), Start + Travel);
    EXPECT_EQ(B->x(), 216);
    EXPECT_FALSE(E.Selection().RubberBand()[0]->isVisible());
    EXPECT_TRUE(E.Selection().Handle(htTopLeft)->isVisible());
    // The top-left handle sits 2 pixels up and left, so its 5 x 5 square is centred on the box's
    // first pixel.
    EXPECT_EQ(E.Selection().Handle(htTopLeft)->pos(), B->pos() - QPoint(2, 2));
    E.accept();
    const TTextData& Stored = F.Project().Entry(0).TextDataList.at(0);
    // The top moved too: y 71 plus 40 is 111, and (111 - 1) x 480 / 335 = 157.6 converts to 158.
    EXPECT_EQ(Stored.Left, 319) << "215 x 640 / 431 = 319.26";
    EXPECT_EQ(Stored.Top, ToPicture(B->y(), 1, 335, 480));
    EXPECT_NE(Stored.Top, 100);
}

TEST_F(PropertyEditorTest, HandlesSurroundTheOneSelectedBoxBlackWithSizingCursors) {
    WithPhotos(1);
    Form->Project().Entry(0).TextDataList = {Text("one", 200, 200)};
    TPhotoPropertyForm& E = Edit(0, -1);
    const TEdges Bounds = TEdges::Of(BoxAt(0)->geometry());
    // With one box selected, every handle is shown in black, with the sizing cursor of its edge or
    // corner.
    for (const int Code : HandleCodes) {
        TGrabHandle* H = E.Selection().Handle(Code);
        ASSERT_NE(H, nullptr);
        EXPECT_TRUE(H->isVisible()) << Code;
        EXPECT_TRUE(H->Black()) << Code;
        EXPECT_EQ(H->geometry(), QRect(HandlePlace(Code, Bounds), QSize(5, 5))) << Code;
        EXPECT_EQ(H->cursor().shape(), HandleCursor(Code)) << Code;
        // (2, 2) is the centre pixel of the 5 x 5 handle.
        EXPECT_EQ(H->grab().toImage().pixelColor(2, 2), QColor(Qt::black));
    }
    // a press beside every box takes the selection and the handles away
    Press(E.Panel(), {5, 330});
    Release(E.Panel(), {5, 330});
    EXPECT_EQ(E.Selection().Count(), 0);
    EXPECT_FALSE(E.Selection().Handle(htTop)->isVisible());
}

TEST_F(PropertyEditorTest, ShiftClickingASecondBoxSelectsBothGreysTheHandlesAndMovesNothing) {
    WithPhotos(1);
    Form->Project().Entry(0).TextDataList = {Text("first", 40, 40), Text("second", 300, 300)};
    TPhotoPropertyForm& E = Edit(0, -1);
    const QPoint First = BoxAt(0)->pos(), Second = BoxAt(1)->pos();
    // A click without Shift on the first box makes it the only selected one and loads its fields.
    Press(E.Panel(), Centre(0));
    Release(E.Panel(), Centre(0));
    EXPECT_EQ(E.Selection().Count(), 1);
    EXPECT_EQ(Find<QLineEdit>("edtText")->text(), "first");
    // A press with Shift adds the box to the selection and starts no move, so the motion that
    // follows changes no position.
    Press(E.Panel(), Centre(1), Qt::ShiftModifier);
    MoveTo(E.Panel(), Centre(1) + QPoint(30, 30));
    Release(E.Panel(), Centre(1) + QPoint(30, 30));
    EXPECT_EQ(E.Selection().Count(), 2);
    // The selection's bounds are the union of both boxes' rectangles, and the handles surround
    // that union.
    EXPECT_EQ(E.Selection().Bounds(), BoxAt(0)->geometry() | BoxAt(1)->geometry());
    EXPECT_EQ(Find<QLineEdit>("edtText")->text(), "second") << "the last selected wins";
    EXPECT_EQ(BoxAt(0)->pos(), First);
    EXPECT_EQ(BoxAt(1)->pos(), Second);
    for (const int Code : HandleCodes) {
        TGrabHandle* H = E.Selection().Handle(Code);
        EXPECT_FALSE(H->Black()) << Code;
        EXPECT_EQ(H->cursor().shape(), Qt::ArrowCursor) << Code;
        // With more than one box selected the handles turn grey, 0x80 on each channel, with the
        // arrow cursor.
        EXPECT_EQ(H->grab().toImage().pixelColor(2, 2), QColor(0x80, 0x80, 0x80));
    }
    // a grey handle does not resize
    TGrabHandle* Corner = E.Selection().Handle(htBottomRight);
    const QRect Before = BoxAt(1)->geometry();
    // Pressing a grey handle starts no drag, so the release leaves the box unchanged.
    Press(Corner, {2, 2});
    EXPECT_FALSE(E.Selection().Dragging());
    Release(Corner, {2, 2});
    EXPECT_EQ(BoxAt(1)->geometry(), Before);
    // without Shift both follow the pointer; Shift again on the first leaves only the second
    Drag(Centre(1), Centre(1) + QPoint(-10, -20));
    EXPECT_EQ(BoxAt(0)->pos(), First + QPoint(-10, -20));
    EXPECT_EQ(BoxAt(1)->pos(), Second + QPoint(-10, -20));
    // Shift on a box that is already selected takes it out, leaving one box and black handles
    // again.
    Press(E.Panel(), Centre(0), Qt::ShiftModifier);
    Release(E.Panel(), Centre(0));
    EXPECT_EQ(E.Selection().Count(), 1);
    EXPECT_TRUE(E.Selection().Handle(htTop)->Black());
    // another button does nothing
    QTest::mousePress(Editor->windowHandle(), Qt::RightButton, {}, E.Panel()->mapTo(Editor.get(), Centre(0)));
    QTest::mouseRelease(Editor->windowHandle(), Qt::RightButton, {},
                        E.Panel()->mapTo(Editor.get(), Centre(0)));
    EXPECT_EQ(E.Selection().Count(), 1);
    EXPECT_EQ(E.Selection().Item(0), BoxAt(1));
}

TEST_F(PropertyEditorTest, ABlackHandleResizesTheBoxToThePointer) {
    WithPhotos(1);
    Form->Project().Entry(0).TextDataList = {Text("resize", 100, 100)};
    TPhotoPropertyForm& E = Edit(0, -1);
    TTextBox* B = BoxAt(0);
    const QRect Before = B->geometry();
    TGrabHandle* Corner = E.Selection().Handle(htBottomRight);
    // a press and release without a move leaves it as it was
    Press(Corner, {2, 2});
    EXPECT_TRUE(E.Selection().Dragging());
    Release(Corner, {2, 2});
    EXPECT_EQ(B->geometry(), Before);
    // the bottom-right corner follows the pointer
    Press(Corner, {2, 2});
    const QPoint Target = Before.topLeft() + QPoint(150, 60);
    MoveTo(E.Panel(), Target);
    // The rubber band runs from the unmoved top-left to the pointer, exclusive: 150 x 60.
    EXPECT_EQ(E.Selection().RubberBandRect(), QRect(Before.x(), Before.y(), 150, 60));
    Release(E.Panel(), Target);
    EXPECT_EQ(B->geometry(), QRect(Before.x(), Before.y(), 150, 60));
    // The pointer marks the first pixel past the box, so the last pixel is Target - (1, 1), and
    // the handle centred on it starts 2 further back.
    EXPECT_EQ(E.Selection().Handle(htBottomRight)->pos(), Target - QPoint(3, 3));
    // the left edge dragged past the right one: the rectangle is put the right way round
    TGrabHandle* Left = E.Selection().Handle(htLeft);
    Press(Left, {2, 2});
    ASSERT_TRUE(E.Selection().Dragging());
    MoveTo(E.Panel(), {Before.x() + 200, Before.y() + 5});
    Release(E.Panel(), {Before.x() + 200, Before.y() + 5});
    // The left edge at x + 200 passes the right edge at x + 150. Ordering swaps them, leaving a
    // width of 50 starting at x + 150.
    EXPECT_EQ(B->geometry(), QRect(Before.x() + 150, Before.y(), 50, 60));
    // only the corner is stored
    E.accept();
    EXPECT_EQ(Form->Project().Entry(0).TextDataList.at(0).Left, ToPicture(Before.x() + 150, 1, 431, 640));
    // The top-left y never changed, so the stored top 100 is kept unconverted. The new left is
    // converted from its preview x.
    EXPECT_EQ(Form->Project().Entry(0).TextDataList.at(0).Top, 100);
}

TEST_F(PropertyEditorTest, EditsOfTheTextTabGoToEverySelectedBox) {
    WithPhotos(1);
    Form->Project().Entry(0).TextDataList = {Text("a", 40, 40), Text("b", 300, 300), Text("c", 40, 300)};
    TPhotoPropertyForm& E = Edit(0, -1);
    // Box 0 is selected alone, then box 1 is added with Shift, so box 2 stays out.
    Press(E.Panel(), Centre(0));
    Release(E.Panel(), Centre(0));
    Press(E.Panel(), Centre(1), Qt::ShiftModifier);
    Release(E.Panel(), Centre(1));
    ASSERT_EQ(E.Selection().Count(), 2);
    const int Width = BoxAt(0)->width();
    Find<QLineEdit>("edtText")->setText("changed text");
    // Changing the text resizes each selected box to fit its new text.
    EXPECT_GT(BoxAt(0)->width(), Width) << "sized to its text";
    // The right handle follows the resize: right() is the union's last pixel, and the handle is
    // centred on it.
    EXPECT_EQ(E.Selection().Handle(htRight)->x(), (BoxAt(0)->geometry() | BoxAt(1)->geometry()).right() - 2)
        << "the handles follow";
    QComboBox* Fonts = Find<QComboBox>("cbxFont");
    Fonts->setCurrentIndex(Fonts->count() - 1);
    const std::string Font = Fonts->currentText().toStdString();
    QComboBox* Size = Find<QComboBox>("cbxSize");
    // The size typed here is a valid one, so it goes to the boxes without a message.
    Size->setCurrentText("48");
    Colour = QColor(0x10, 0x20, 0x30);
    Click("shpColor");
    // The boxes started bold, so this click clears bold, and underline then stands alone.
    Click("btnBold");  // off
    Click("btnUnderline");
    E.accept();
    const auto& T = Form->Project().Entry(0).TextDataList;
    for (size_t i : {0u, 1u}) {
        EXPECT_EQ(T[i].Text, "changed text");
        EXPECT_EQ(T[i].FontName, Font);
        EXPECT_EQ(T[i].FontSize, 48);
        // The chosen colour 0x10, 0x20, 0x30 is stored with red lowest: 0x302010.
        EXPECT_EQ(T[i].FontColor, 0x302010u);
        EXPECT_EQ(T[i].FontStyle, fsUnderline);
    }
    EXPECT_EQ(T[2], Text("c", 40, 300)) << "not selected, not changed";
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(PropertyEditorTest, AFontSizeThatIsNoNumberIsAnsweredAndChangesNothing) {
    WithPhotos(1);
    Form->Project().Entry(0).TextDataList = {Text("sized", 100, 100)};
    TPhotoPropertyForm& E = Edit(0, -1);
    const QSize Before = BoxAt(0)->size();
    QComboBox* Size = Find<QComboBox>("cbxSize");
    // Text that is no size is answered at once with one message, and the box keeps its size.
    Size->setCurrentText("abc");
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0], "Please input a valid font size.");
    EXPECT_EQ(BoxAt(0)->size(), Before);
    // Emptying the box is treated as typing in progress and raises no message.
    Size->setCurrentText("");
    EXPECT_EQ(Dialogs.Messages.size(), 1u) << "an emptied box is being typed into";
    // Add Text refuses too, and makes no box
    E.Selection().Clear();
    // No box is selected and the text edit is empty, so Add Text would need an answer from the
    // input box. One is queued.
    Find<QLineEdit>("edtText")->clear();
    Inputs = {"new"};
    // "0" is refused as it is set, which is the second message. Add Text refuses again, the third,
    // and no box is made.
    Size->setCurrentText("0");
    Click("btnAddText");
    EXPECT_EQ(E.Boxes().size(), 1u);
    EXPECT_EQ(Dialogs.Messages.size(), 3u);
    EXPECT_EQ(Dialogs.Messages.back(), "Please input a valid font size.");
    E.accept();
    // The refused sizes never reached the text, so it keeps its 20.
    EXPECT_EQ(Form->Project().Entry(0).TextDataList.at(0).FontSize, 20);
}

TEST_F(PropertyEditorTest, AddTextAsksForATextWhenTheEditIsEmptyAndTakesTheFieldsFont) {
    WithPhotos(1);
    TPhotoPropertyForm& E = Edit(0, -1);
    Click("btnAddText");
    // The text edit is empty, so Add Text prompts. No answer is queued, so it gets an empty text.
    EXPECT_EQ(InputPrompts, std::vector<QString>{"Input Text|Please input text:"});
    EXPECT_TRUE(E.Boxes().empty()) << "no text, no box";
    Inputs = {"HELLO"};
    Find<QComboBox>("cbxSize")->setCurrentText("36");
    Colour = QColor(Qt::red);
    Click("shpColor");
    // Bold is on by default, so italic is added to it, as the stored style below shows.
    Click("btnItalic");
    Click("btnAddText");
    ASSERT_EQ(E.Boxes().size(), 1u);
    EXPECT_EQ(BoxAt(0)->x(), (431 - BoxAt(0)->width()) / 2);
    // The first text on an empty photo is centred and put at the running y's start, 18.
    EXPECT_EQ(BoxAt(0)->y(), 18);
    EXPECT_EQ(Find<QLineEdit>("edtText")->text(), "HELLO");
    // the edit's text is taken as it is
    Click("btnAddText");
    ASSERT_EQ(E.Boxes().size(), 2u);
    EXPECT_EQ(BoxAt(1)->y(), 18 + BoxAt(0)->height());
    EXPECT_EQ(InputPrompts.size(), 2u);
    E.accept();
    const TTextData& T = Form->Project().Entry(0).TextDataList.at(0);
    EXPECT_EQ(T.Text, "HELLO");
    EXPECT_EQ(T.FontName, Find<QComboBox>("cbxFont")->currentText().toStdString());
    EXPECT_EQ(T.FontSize, 36);
    // Red is stored with red in the low byte.
    EXPECT_EQ(T.FontColor, 0x0000FFu);
    EXPECT_EQ(T.FontStyle, fsBold | fsItalic);
    EXPECT_EQ(T.Left, ToPicture(BoxAt(0)->x(), 1, 431, 640));
    // A new box has no stored position, so both coordinates are converted: (18 - 1) x 480 / 335 =
    // 24.4 gives 24.
    EXPECT_EQ(T.Top, ToPicture(18, 1, 335, 480));
}

TEST_F(PropertyEditorTest, RemoveTakesTheSelectedBoxesOrSaysThereAreNone) {
    WithPhotos(1);
    Form->Project().Entry(0).TextDataList = {Text("keep", 40, 40), Text("go", 300, 300)};
    TPhotoPropertyForm& E = Edit(0, -1);
    E.Selection().Clear();
    // With nothing selected Remove only shows its message.
    Click("btnRemove");
    EXPECT_EQ(Dialogs.Messages, std::vector<QString>{"Please select the text you want to remove first."});
    Press(E.Panel(), Centre(1));
    Release(E.Panel(), Centre(1));
    Click("btnRemove");
    ASSERT_EQ(E.Boxes().size(), 1u);
    // After removal the selection is empty and its handles are hidden.
    EXPECT_EQ(E.Selection().Count(), 0);
    EXPECT_FALSE(E.Selection().Handle(htTop)->isVisible());
    E.accept();
    EXPECT_EQ(Form->Project().Entry(0).TextDataList, std::vector<TTextData>{Text("keep", 40, 40)});
}

TEST_F(PropertyEditorTest, OKWritesExactlyTheFieldsOfThePhotoAndItsTransition) {
    TMainForm& F = WithPhotos(3);
    TSlideImageData& Photo = F.Project().Entry(2);
    TSlideImageData& Transition = F.Project().Entry(1);
    Photo.TextDataList = {Text("old", 10, 10)};
    // The glyph must exist in the build's Transitions folder, or the picker's answer would not
    // count as a transition.
    const std::string Glyph = ProgramFolderOfBuild() + "Transitions/Fade in.bmp";
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(Glyph)));
    std::vector<std::string> Others;
    // Three photos give six entries. All entries other than the edited photo (2) and its
    // transition (1) are kept as text to check OK leaves them alone.
    for (size_t i = 0; i < F.Project().SlideList().size(); ++i)
        if (i != 1 && i != 2) Others.push_back(Fields(F.Project().Entry(i)));

    TPhotoPropertyForm& E = Edit(2, 1);
    Find<QLineEdit>("edtTitle")->setText("New title");
    Find<QLineEdit>("edtURL")->setText("https://example.org/x");
    Find<QComboBox>("cbxURLTarget")->setCurrentText("_top");
    Find<QPlainTextEdit>("edtDescription")->setPlainText("about it");
    // The duration edits are number edits, so SetValue is used as the up/down controls would set
    // them.
    static_cast<TUpDownEdit*>(Find<QLineEdit>("edtPhotoDuration"))->SetValue(7);
    static_cast<TUpDownEdit*>(Find<QLineEdit>("edtTransDuration"))->SetValue(3);
    Picks = {QString::fromStdString(Glyph)};
    // The queued path is returned by the picker, and the label then shows its base name.
    Click("btnChange");
    EXPECT_EQ(Find<QLabel>("lblTransitionName")->text(), "Fade in");
    // The one text was the last made and is selected, so the text edit writes to it.
    Find<QLineEdit>("edtText")->setText("new");

    // The expected entries are copies of the originals with just the changed fields set. Anything
    // else OK wrote would show in Fields.
    TSlideImageData ExpectedPhoto = Photo, ExpectedTransition = Transition;
    ExpectedPhoto.Title = "New title";
    ExpectedPhoto.URL = "https://example.org/x";
    ExpectedPhoto.URLTarget = "_top";
    ExpectedPhoto.Description = "about it";
    ExpectedPhoto.Duration = 7;
    ExpectedPhoto.TextDataList[0].Text = "new";
    ExpectedTransition.FileName = Glyph;
    ExpectedTransition.Duration = 3;
    Click("btnOK");
    EXPECT_EQ(E.result(), QDialog::Accepted);
    EXPECT_EQ(Fields(Photo), Fields(ExpectedPhoto));
    EXPECT_EQ(Fields(Transition), Fields(ExpectedTransition));
    std::vector<std::string> After;
    for (size_t i = 0; i < F.Project().SlideList().size(); ++i)
        if (i != 1 && i != 2) After.push_back(Fields(F.Project().Entry(i)));
    EXPECT_EQ(After, Others);
}

TEST_F(PropertyEditorTest, CancelChangesNothing) {
    TMainForm& F = WithPhotos(2);
    F.Project().Entry(0).TextDataList = {Text("stay", 100, 100)};
    std::vector<std::string> Before;
    // Every entry is recorded before any change, including the transition picked below.
    for (const auto& Entry : F.Project().SlideList()) Before.push_back(Fields(*Entry));
    TPhotoPropertyForm& E = Edit(0, 1);
    Find<QLineEdit>("edtTitle")->setText("changed");
    Find<QLineEdit>("edtText")->setText("changed");
    // The selected box is moved, and Add Text then makes a new box from the queued answer. All of
    // this must vanish on Cancel.
    Drag(Centre(0), Centre(0) + QPoint(50, 50));
    Inputs = {"more"};
    Find<QLineEdit>("edtText")->clear();
    Click("btnAddText");
    Picks = {QString::fromStdString(ProgramFolderOfBuild() + "Transitions/Fade in.bmp")};
    Click("btnChange");
    Click("btnCancel");
    EXPECT_EQ(E.result(), QDialog::Rejected);
    std::vector<std::string> After;
    for (const auto& Entry : F.Project().SlideList()) After.push_back(Fields(*Entry));
    EXPECT_EQ(After, Before);
}

TEST_F(PropertyEditorTest, ApplyToAllActsAtOnceAndStaysAfterCancel) {
    TMainForm& F = WithPhotos(3);
    TPhotoPropertyForm& E = Edit(2, 1);
    // The '&' marks each button's keyboard mnemonic in Qt.
    EXPECT_EQ(Find<QPushButton>("btnApplyToAllPhotos")->text(), "Apply to all ph&otos");
    EXPECT_EQ(Find<QPushButton>("btnApplyToAllTransitions")->text(), "Apply to all tran&sitions");
    static_cast<TUpDownEdit*>(Find<QLineEdit>("edtPhotoDuration"))->SetValue(7);
    Click("btnApplyToAllPhotos");
    // Apply to all photos writes at once to the photos at entries 0, 2 and 4.
    for (int i : {0, 2, 4}) EXPECT_EQ(F.Project().Entry(i).Duration, 7) << i;
    // a value typed past the limits is applied as the edit would put it right
    Find<QLineEdit>("edtTransDuration")->setText("25");
    Click("btnApplyToAllTransitions");
    // 25 typed past the maximum is applied as 10 to the transitions at 1 and 3.
    for (int i : {1, 3}) EXPECT_EQ(F.Project().Entry(i).Duration, 10) << i;
    EXPECT_EQ(F.Project().Entry(5).Duration, 0) << "the empty last transition is left alone";
    const std::string Glyph = ProgramFolderOfBuild() + "Transitions/Fade in.bmp";
    Picks = {QString::fromStdString(Glyph)};
    Click("btnChange");
    Click("btnApplyToAll");
    for (int i : {1, 3}) EXPECT_EQ(F.Project().Entry(i).FileName, Glyph) << i;
    // Cancel does not undo what Apply to all already wrote into the project.
    E.reject();
    for (int i : {0, 2, 4}) EXPECT_EQ(F.Project().Entry(i).Duration, 7) << i;
    EXPECT_EQ(F.Project().Entry(3).FileName, Glyph);
}

TEST_F(PropertyEditorTest, ApplyingNoEffectToAllTransitionsLeavesThemAlone) {
    TMainForm& F = WithPhotos(3);
    // Emptying entry 1's file name leaves the dialog with no glyph to show.
    F.Project().Entry(1).FileName.clear();
    const std::string Kept = F.Project().Entry(3).FileName;
    TPhotoPropertyForm& E = Edit(2, 1);
    EXPECT_TRUE(E.GlyphPath().isEmpty());
    // With no glyph, applying to all transitions leaves each file name as it was.
    Click("btnApplyToAll");
    EXPECT_EQ(F.Project().Entry(3).FileName, Kept);
}

TEST_F(PropertyEditorTest, CheckOpensTheLinkOrSaysWhatIsWrongWithIt) {
    WithPhotos(1);
    Edit(0, -1);
    QLineEdit* Url = Find<QLineEdit>("edtURL");
    Url->setText("https://example.org/page?a=1");
    // A well-formed link is opened exactly as typed, query included.
    Click("btnCheck");
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], QUrl("https://example.org/page?a=1"));
    Url->setText("www.example.org");
    Click("btnCheck");
    ASSERT_EQ(Opened.size(), 2u);
    // Text without a scheme is still opened; the host comes out as typed.
    EXPECT_EQ(Opened[1].host(), "www.example.org");
    Url->setText("not a link");
    Click("btnCheck");
    Url->setText("");
    Click("btnCheck");
    EXPECT_EQ(Opened.size(), 2u);
    // Bad text and empty text each get a message and open nothing.
    EXPECT_EQ(Dialogs.Messages,
              (std::vector<QString>{"\"not a link\" is not a valid URL.", "Please input the URL first."}));
}

TEST_F(PropertyEditorTest, DamagedEntriesOpenAndStoreWithoutHarm) {
    TMainForm& F = WithPhotos(1);
    TSlideImageData& Photo = F.Project().Entry(0);
    // A long text at both extreme positions, with the least size and no font name, as a damaged
    // file could hold.
    TTextData Wild = Text(std::string(300, 'W'), INT32_MAX, INT32_MIN);
    Wild.FontSize = INT32_MIN;
    Wild.FontName.clear();
    TTextData Empty = Text("", -1, 1);
    Empty.FontSize = 0;
    Photo.TextDataList = {Wild, Empty};
    // A duration below the minimum, which the edit shows as 1.
    Photo.Duration = INT32_MIN;
    // The working copy no longer exists, so no picture can be read for the preview.
    Photo.FileName = Box.Bytes("missing.jpg");  // the working copy is gone
    TPhotoPropertyForm& E = Edit(0, -1);
    // The picture size is reported as the size the entry had, from before its file went missing.
    EXPECT_EQ(E.PictureSize(), QSize(640, 480)) << "the size it had";
    EXPECT_EQ(Find<QLineEdit>("edtPhotoDuration")->text(), "1");
    // A box for an empty text still has a width, so it can be clicked and selected.
    EXPECT_GT(BoxAt(1)->width(), 0) << "an empty text can still be found";
    E.accept();
    EXPECT_EQ(Photo.Duration, 1);
    ASSERT_EQ(Photo.TextDataList.size(), 2u);
    // Neither text was moved, so both come back field for field, extreme values included.
    EXPECT_EQ(Photo.TextDataList[1], Empty);
    EXPECT_EQ(Photo.TextDataList[0], Wild);
}

TEST_F(PropertyEditorTest, LooksRightWithAPhotoAndTwoTexts) {
    TMainForm& F = WithPhotos(2);
    TTextData Title = Text("Summer 2024", 60, 40);
    // A large white title and a smaller italic note, the note last so it ends up selected.
    Title.FontSize = 36;
    Title.FontColor = 0xFFFFFF;
    TTextData Note = Text("at the lake", 380, 400);
    Note.FontStyle = fsItalic;
    F.Project().Entry(2).TextDataList = {Title, Note};
    TPhotoPropertyForm& E = Edit(2, 1);
    const QImage General = E.grab().toImage();
    Find<QTabWidget>("tabs")->setCurrentIndex(1);
    const QImage TextTab = E.grab().toImage();
    // When the environment variable names a folder, both tabs are saved there as pictures.
    // Otherwise nothing is written.
    if (const QByteArray Folder = qgetenv("PICTAVO_SCREENSHOTS"); !Folder.isEmpty()) {
        General.save(QString::fromLocal8Bit(Folder) + "/property-editor-general.png");
        TextTab.save(QString::fromLocal8Bit(Folder) + "/property-editor-text.png");
    }
    // the white title is drawn on the preview, and the selected note has its black handles
    const QRect TitleBox = BoxAt(0)->geometry().translated(E.Panel()->pos());
    int White = 0;
    for (int y = TitleBox.top(); y <= TitleBox.bottom(); ++y)
        for (int x = TitleBox.left(); x <= TitleBox.right(); ++x)
            if (qGray(General.pixel(x, y)) > 240) ++White;
    EXPECT_GT(White, 50);
    const QPoint Handle = E.Selection().Handle(htTopLeft)->geometry().center() + E.Panel()->pos();
    // The note, last made, is selected, so its top-left handle is drawn black in the grab.
    EXPECT_EQ(General.pixelColor(Handle), QColor(Qt::black));
    // everything on the tabs lies within the dialog
    for (QWidget* W : E.findChildren<QWidget*>()) {
        // Hidden widgets, such as those on the tab not shown, are skipped.
        if (!W->isVisible()) continue;
        EXPECT_TRUE(E.rect().contains(QRect(W->mapTo(&E, QPoint()), W->size())))
            << W->objectName().toStdString();
    }
}

// ---- the window's Properties command ----

// Answers the editor when it opens: Change runs on it, then OK or Cancel.
void WhenTheEditorOpens(const std::function<void(TPhotoPropertyForm&)>& Change, bool Confirm) {
    // The zero-delay timer fires inside the modal loop that the Properties command runs. The
    // lambda copies its arguments, so it does not depend on the caller's locals.
    QTimer::singleShot(0, [=] {
        // The editor is expected to be the active modal widget. Anything else counts as a failure,
        // and the lambda returns without touching any dialog.
        auto* Editor = qobject_cast<TPhotoPropertyForm*>(QApplication::activeModalWidget());
        if (!Editor) {
            ADD_FAILURE() << "the editor did not open";
            return;
        }
        Change(*Editor);
        // Accepting or rejecting ends the modal loop, so the command returns to the test.
        Confirm ? Editor->accept() : Editor->reject();
    });
}

TEST_F(PropertyEditorTest, PropertiesEditsTheSelectedPhotoWithTheTransitionBeforeIt) {
    TMainForm& F = WithPhotos(3);
    // The project is marked unmodified first, so Modified below shows only what the command did.
    F.Project().SetModified(false);
    for (const auto& E : F.Project().SlideList()) E->Selected = false;
    // Entry 4 is the third photo, whose transition before it is entry 3.
    F.Project().Entry(4).Selected = true;
    const auto Change = [](TPhotoPropertyForm& E) {
        E.findChild<QLineEdit*>("edtTitle")->setText("third");
        static_cast<TUpDownEdit*>(E.findChild<QLineEdit*>("edtTransDuration"))->SetValue(9);
    };
    WhenTheEditorOpens(Change, false);
    F.EditProperties();
    // Cancel leaves the project unmodified and its fields unchanged.
    EXPECT_FALSE(F.Project().Modified()) << "cancelled";
    EXPECT_NE(F.Project().Entry(4).Title, "third");
    WhenTheEditorOpens(Change, true);
    F.EditProperties();
    EXPECT_TRUE(F.Project().Modified());
    EXPECT_EQ(F.Project().Entry(4).Title, "third");
    // The transition edited is the one before the selected photo, entry 3.
    EXPECT_EQ(F.Project().Entry(3).Duration, 9);
    // a selected transition is edited with the photo after it
    F.Project().Entry(4).Selected = false;
    // Selecting transition 1 makes the editor open on the photo after it, entry 2.
    F.Project().Entry(1).Selected = true;
    WhenTheEditorOpens([](TPhotoPropertyForm& E) { E.findChild<QLineEdit*>("edtTitle")->setText("second"); },
                       true);
    F.EditProperties();
    EXPECT_EQ(F.Project().Entry(2).Title, "second");
}

TEST_F(PropertyEditorTest, PropertiesWithOnePhotoPassesNoTransitionAndTheEmptyLastOneOpensNothing) {
    TMainForm& F = WithPhotos(1);
    bool Disabled = false;
    WhenTheEditorOpens(
        [&](TPhotoPropertyForm& E) { Disabled = !E.findChild<QWidget*>("btnChange")->isEnabled(); }, true);
    F.EditProperties();
    EXPECT_TRUE(Disabled);
    F.Project().Entry(0).Selected = false;
    // Entry 1 is that empty last transition, which has no photo after it.
    F.Project().Entry(1).Selected = true;
    bool Opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* Editor = qobject_cast<TPhotoPropertyForm*>(QApplication::activeModalWidget())) {
            Opened = true;
            Editor->reject();
        }
    });
    F.EditProperties();
    // If the command returned without running a modal loop, this runs the queued timer. Its check
    // then finds no editor.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Opened);
}

}  // namespace

// Stored times are milliseconds, shown and typed as seconds with one decimal.
TEST_F(PropertyEditorTest, ThePhotoTimeIsEditedInTenthsOfASecond) {
    struct TCase {
        int32_t Stored;     // ms the photo has
        const char* Shown;  // what the edit shows
        const char* Typed;  // what the user types over it
        int32_t Kept;       // ms stored on OK
    };
    const TCase Cases[] = {
        {2500, "2.5", "3.7", 3700},
        {4000, "4", "4.25", 4300},   // a tenth at most: 4.25 is 4.3
        {1234, "1.2", "0.5", 1000},  // below the least there is
        {3000, "3", "12.5", 10000},  // above the most
    };
    TMainForm& F = WithPhotos(4);
    // Four photos give entries 0, 2, 4 and 6, so each case edits its own photo.
    for (size_t K = 0; K < std::size(Cases); ++K) {
        const TCase& C = Cases[K];
        SCOPED_TRACE(C.Typed);
        const int Photo = static_cast<int>(2 * K);
        F.Project().Entry(size_t(Photo)).SetMilliseconds(C.Stored);
        // Each Edit destroys the dialog of the case before.
        TPhotoPropertyForm& E = Edit(Photo, -1);
        auto* Time = Find<QLineEdit>("edtPhotoDuration");
        EXPECT_EQ(Time->text(), C.Shown);
        Time->setText(C.Typed);
        E.accept();
        EXPECT_EQ(F.Project().Entry(size_t(Photo)).Milliseconds(), C.Kept);
        // Duration holds the time rounded to whole seconds: 3700 and 4300 give 4, 1000 gives 1,
        // and 10000 gives 10.
        EXPECT_EQ(F.Project().Entry(size_t(Photo)).Duration, (C.Kept + 500) / 1000)
            << "whole seconds for older readers";
    }
}
