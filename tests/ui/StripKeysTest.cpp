// The strip from the keyboard and the wheel, an effect dropped onto a photo, the tool bar's Add Photos, the
// tabs from the keyboard and music dropped out of sight.
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "../../ui/dialogs/PhotoPropertyForm.h"
#include "ModalAnswers.h"
#include "UiTestSupport.h"
#include "explorer/FileExplorer.h"
#include "explorer/PhotoListView.h"
#include "strip/SlideStrip.h"
#include "strip/StripDrop.h"
#include "strip/StripGeometry.h"
#include "strip/StripKeys.h"
#include "strip/StripSelection.h"
#include "transitions/TransitionList.h"

namespace {

using namespace uitest;
using strip::PhotoStep;

struct StripKeysTest : TWindowFixture {
    // Opens the window and adds Count pictures named p/0.jpg to p/(Count-1).jpg, each 64x48 with
    // its hue stepped by 30 (0, 30, 60, ...) so the files differ. strip::ClearAll then runs on the
    // project before any test presses a key. The window is activated and waited on because the
    // keys below need the strip to have keyboard focus.
    TMainForm& WithPhotos(int Count) {
        TMainForm& F = Open();
        QStringList Files;
        for (int i = 0; i < Count; ++i)
            Files << Box.Picture(QString("p/%1.jpg").arg(i), QColor::fromHsv(i * 30, 200, 200), {64, 48});
        AddPhotos(Files);
        strip::ClearAll(F.Project());
        F.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&F));
        return F;
    }
    // Indexes into SlideList, which interleaves photos and transitions, so the photos sit at even
    // indexes 0, 2, 4 and the transitions at the odd ones.
    std::vector<int> Selected() {
        std::vector<int> S;
        const auto& List = Form->Project().SlideList();
        for (size_t i = 0; i < List.size(); ++i)
            if (List[i]->Selected) S.push_back(static_cast<int>(i));
        return S;
    }
    // Keeps one character per photo, the first of its file name, so three photos in their added
    // order read "012"; this tells photos apart only while their names start differently.
    std::string Order() {
        std::string O;
        for (const auto& E : Form->Project().SlideList())
            if (E->IsPhoto()) O += FileNameOf(E->OriginalFile).substr(0, 1);
        return O;
    }
    // Presses and releases at the centre of the tile's on-screen rect, sent to the viewport, which
    // is where the scroll area takes its mouse events.
    void Click(int Index) {
        TSlideStrip* S = Form->Strip();
        const QPoint At = S->EntryOnScreen(Index).center();
        QTest::mousePress(S->viewport(), Qt::LeftButton, {}, At);
        QTest::mouseRelease(S->viewport(), Qt::LeftButton, {}, At);
    }
    // Sends enter, move and drop in the order a real drag delivers them; Data stays owned by the
    // caller. Events are processed twice so that work posted while handling the first pass also
    // runs before the checks.
    void Drop(QMimeData* Data, QPoint At) {
        QWidget* V = Form->Strip()->viewport();
        QDragEnterEvent Enter(At, Qt::CopyAction, Data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(V, &Enter);
        QDragMoveEvent Move(At, Qt::CopyAction, Data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(V, &Move);
        QDropEvent DropEvent(At, Qt::CopyAction, Data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(V, &DropEvent);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

// Strip of three photos: photos at 0, 2, 4, transitions at 1, 3, the empty last transition at 5.
TEST_F(StripKeysTest, KeysMoveTheCurrentTileSelectAndExtend) {
    TMainForm& F = WithPhotos(3);
    struct TKey {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods = {};
    };
    // ClickedFirst is pressed before the keys to reset the selection; Current and Selected are the
    // expected tile and selected indexes after the keys.
    struct TCase {
        const char* Name;
        int ClickedFirst;
        std::vector<TKey> Keys;
        int Current;
        std::vector<int> Selected;
    };
    const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
    // "right stops at the last photo": six Rights from 0 would reach 6, but 5 is the empty last
    // transition, so it stops at 4. "shift+left from a transition": Shift+Home from transition 3
    // makes 0 current, yet only transitions 1 and 3 are selected, because extending keeps the
    // anchor's kind.
    const TCase Cases[] = {
        {"right", 0, {{Qt::Key_Right}}, 1, {1}},
        {"right stops at the last photo",
         0,
         {{Qt::Key_Right},
          {Qt::Key_Right},
          {Qt::Key_Right},
          {Qt::Key_Right},
          {Qt::Key_Right},
          {Qt::Key_Right}},
         4,
         {4}},
        {"left stops at the first", 2, {{Qt::Key_Left}, {Qt::Key_Left}, {Qt::Key_Left}}, 0, {0}},
        {"end then home", 2, {{Qt::Key_End}, {Qt::Key_Home}}, 0, {0}},
        {"shift extends over the anchor's kind",
         0,
         {{Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}},
         2,
         {0, 2}},
        {"shift+end", 0, {{Qt::Key_End, Shift}}, 4, {0, 2, 4}},
        {"shift back narrows",
         0,
         {{Qt::Key_End, Shift}, {Qt::Key_Left, Shift}, {Qt::Key_Left, Shift}},
         2,
         {0, 2}},
        {"shift+left from a transition", 3, {{Qt::Key_Home, Shift}}, 0, {1, 3}},
    };
    // Each case starts with a click so the previous case's selection is replaced; the click must
    // also give the strip focus, as a user's keys would need.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Click(C.ClickedFirst);
        ASSERT_TRUE(F.Strip()->hasFocus());
        for (const TKey& K : C.Keys) QTest::keyClick(F.Strip(), K.Key, K.Mods);
        EXPECT_EQ(F.Strip()->Current(), C.Current);
        EXPECT_EQ(Selected(), C.Selected);
    }
}

TEST_F(StripKeysTest, AltArrowsMoveTheSelectedPhotosEnterOpensPropertiesDeleteRemoves) {
    TMainForm& F = WithPhotos(3);
    Click(0);
    struct TCase {
        Qt::Key Key;
        const char* Order;
        int Current;
    };
    // Traced from photo "0" at 0: Alt+Left at the start changes nothing; Right swaps it with "1"
    // ("102", current 2); again ("120", 4); at the end nothing moves; Left returns it to "102" at
    // 2.
    const TCase Moves[] = {{Qt::Key_Left, "012", 0},
                           {Qt::Key_Right, "102", 2},
                           {Qt::Key_Right, "120", 4},
                           {Qt::Key_Right, "120", 4},
                           {Qt::Key_Left, "102", 2}};
    for (const TCase& M : Moves) {
        QTest::keyClick(F.Strip(), M.Key, Qt::AltModifier);
        EXPECT_EQ(Order(), M.Order);
        EXPECT_EQ(F.Strip()->Current(), M.Current);
        EXPECT_EQ(Selected(), std::vector<int>{M.Current}) << "the moved photo stays selected";
    }
    // two photos side by side go together
    QTest::keyClick(F.Strip(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(F.Strip(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(F.Strip(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Order(), "021");

    QSignalSpy Properties(F.Strip(), &TSlideStrip::PropertiesRequested);
    QObject Scope;
    TModalWatchdog Watchdog;
    bool Opened = false;
    // The hook rejects the properties dialog as soon as it shows, so the modal loop returns and
    // the test goes on.
    WhenShown<TPhotoPropertyForm>(&Scope, [&](TPhotoPropertyForm* D) {
        Opened = true;
        D->reject();
    });
    // Home selects tile 0 alone, and Return asks for that entry's properties, so the spy records
    // index 0.
    QTest::keyClick(F.Strip(), Qt::Key_Home);
    QTest::keyClick(F.Strip(), Qt::Key_Return);
    ASSERT_EQ(Properties.size(), 1);
    EXPECT_EQ(Properties[0][0].toInt(), 0);
    EXPECT_TRUE(Opened);
    // The window is activated again after the modal dialog closed, so the strip can take the
    // Delete key.
    F.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F));

    // Tile 0 holds "0" of "021", so deleting it leaves "21".
    QTest::keyClick(F.Strip(), Qt::Key_Delete);
    EXPECT_EQ(Order(), "21");
}

TEST_F(StripKeysTest, TheStripIsInTheTabOrderAndCtrlTabSwitchesTabs) {
    TMainForm& F = WithPhotos(2);
    F.Explorer()->PhotoList()->setFocus();
    bool Reached = false;
    // At most 30 Tabs, so the loop ends even if the strip is never reached.
    for (int i = 0; i < 30 && !Reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Reached = F.Strip()->hasFocus();
    }
    EXPECT_TRUE(Reached);
    EXPECT_EQ(F.Strip()->Current(), 0) << "the keys work on the first tile";
    QTest::keyClick(F.Strip(), Qt::Key_Right);
    EXPECT_EQ(Selected(), std::vector<int>{1});

    ASSERT_EQ(F.Tabs()->currentIndex(), 0);
    // Ctrl+Tab steps the tabs forward, wrapping from 2 back to 0; Ctrl+Shift+Tab from 0 wraps back
    // to 2. Keys go to whichever widget has focus, so the switch must work from the strip.
    const std::pair<Qt::KeyboardModifiers, int> Switches[] = {{Qt::ControlModifier, 1},
                                                              {Qt::ControlModifier, 2},
                                                              {Qt::ControlModifier, 0},
                                                              {Qt::ControlModifier | Qt::ShiftModifier, 2}};
    for (const auto& [Mods, Tab] : Switches) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Mods);
        EXPECT_EQ(F.Tabs()->currentIndex(), Tab);
    }
}

TEST_F(StripKeysTest, TheWheelScrollsTheStripSideways) {
    TMainForm& F = WithPhotos(12);
    QScrollBar* Bar = F.Strip()->horizontalScrollBar();
    // Twelve photos make the strip wider than the viewport by more than two photo steps, so one
    // notch forward cannot hit the end.
    ASSERT_GT(Bar->maximum(), 2 * PhotoStep);
    Bar->setValue(0);
    const QPoint At = F.Strip()->viewport()->rect().center();
    // Qt reports one wheel notch as 120 in angleDelta. A notch down (-120) moves the bar on by
    // PhotoStep. Two notches up (+240) would give PhotoStep - 2*PhotoStep, which the bar clamps to
    // 0.
    const auto Turn = [&](QPoint Angle) {
        QWheelEvent Wheel(At, F.Strip()->viewport()->mapToGlobal(At), {}, Angle, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(F.Strip()->viewport(), &Wheel);
    };
    Turn({0, -120});  // a notch down: on by one photo
    EXPECT_EQ(Bar->value(), PhotoStep);
    Turn({0, 240});
    EXPECT_EQ(Bar->value(), 0);
    Turn({-120, 0});  // a sideways wheel the same way
    EXPECT_EQ(Bar->value(), PhotoStep);
}

TEST_F(StripKeysTest, AnEffectDroppedOnAPhotoSetsTheTransitionBeforeIt) {
    TMainForm& F = WithPhotos(3);
    using namespace strip;
    struct TCase {
        int Index;
        bool Accept;
    };
    // the first photo has none before it; the empty last transition and the placeholder take none
    const TCase Cases[] = {{0, false}, {1, true}, {2, true}, {4, true}, {5, false}, {6, false}};
    for (const TCase& C : Cases)
        EXPECT_EQ(DecideDrag(F.Project(), {TDragSource::Transitions, {THit::Entry, C.Index}, 60}).Accept,
                  C.Accept)
            << C.Index;

    // An effect other than the one the photos were added with at random, so that the drop shows.
    int Row = 0;
    // Takes the first row whose glyph differs from what transition 3 already holds, stopping at
    // the last row. The ASSERT_NE below fails if none differs.
    while (Row + 1 < F.Transitions()->count() &&
           F.Project().TransitionGlyph(F.Transitions()->item(Row)->text().toStdString()) ==
               F.Project().Entry(3).FileName)
        ++Row;
    F.Transitions()->setCurrentRow(Row);
    const QString Effect = F.Transitions()->item(Row)->text();
    const std::string Glyph = F.Project().TransitionGlyph(Effect.toStdString());
    ASSERT_NE(F.Project().Entry(3).FileName, Glyph);
    auto* Data = new QMimeData;
    Data->setData(mime::Transition, Effect.toUtf8());
    // Dropped on photo 4, the effect must land on transition 3, the one before it.
    Drop(Data, F.Strip()->EntryOnScreen(4).center());
    delete Data;
    EXPECT_EQ(F.Project().Entry(3).FileName, Glyph);
    // The undo text shows the drop went through an undoable Set Transition command.
    EXPECT_EQ(F.Command("mniUndo")->text(), "&Undo Set Transition");
}

TEST_F(StripKeysTest, TheToolBarsAddPhotosTakesTheExplorersSelectionElseOpensInItsFolder) {
    Box.Picture("Pictures/a.jpg", Qt::red, {64, 48});
    Box.Picture("Pictures/b.jpg", Qt::green, {64, 48});
    TMainForm& F = Open();
    // The explorer's model fills after the window opens, so the test waits for both rows before
    // selecting them.
    ASSERT_TRUE(WaitFor([&] { return F.Explorer()->Model()->rowCount() == 2; }));
    F.Explorer()->PhotoList()->selectAll();
    F.Command("tbnAddPhotos")->trigger();
    EXPECT_EQ(F.Project().PhotoCount(), 2);
    // Choosers counts file choosers shown; with a selection in the explorer, the selected files
    // are added directly.
    EXPECT_EQ(Dialogs.Choosers, 0) << "no dialog";

    F.Explorer()->PhotoList()->clearSelection();
    F.Command("tbnAddPhotos")->trigger();
    EXPECT_EQ(Dialogs.Choosers, 1);
    // With nothing selected, one chooser opens in the explorer's folder. Both paths are compared
    // through canonicalPath, so links and relative parts do not matter.
    EXPECT_EQ(QDir(Dialogs.LastFolder).canonicalPath(), QDir(Box.Path("Pictures")).canonicalPath());
}

TEST_F(StripKeysTest, MusicDroppedWhileTheStripIsScrolledComesIntoView) {
    TMainForm& F = WithPhotos(12);
    for (const char* Name : {"a.mp3", "b.mp3"}) Box.Write(Name, "ID3");
    // The signal is emitted directly, standing in for a real drag of music onto the strip.
    emit F.Strip()->MusicDropped({Box.Bytes("a.mp3")});
    QScrollBar* Bar = F.Strip()->horizontalScrollBar();
    // After scrolling to the far end, the first music tile lies wholly left of the viewport (its
    // right edge below 0).
    Bar->setValue(Bar->maximum());
    ASSERT_LT(F.Strip()->MusicOnScreen(0).right(), 0) << "the music line's start is out of sight";
    emit F.Strip()->MusicDropped({Box.Bytes("b.mp3")});
    const QRect Shown = F.Strip()->MusicOnScreen(1);
    // The second song's tile must be scrolled fully into the viewport after its drop.
    EXPECT_TRUE(F.Strip()->viewport()->rect().contains(Shown)) << Shown.x();
}

}  // namespace
