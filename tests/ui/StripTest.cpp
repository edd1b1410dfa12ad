// The slide strip and its tiles: what a tile shows where, how presses select, what drags are accepted and
// what drops do, and removing entries.
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "../builder/MetafileFixtures.h"
#include "UiTestSupport.h"
#include "explorer/PhotoListModel.h"
#include "strip/SlideImage.h"
#include "strip/SlideStrip.h"
#include "strip/StripDrop.h"
#include "strip/StripGeometry.h"
#include "strip/StripSelection.h"
#include "transitions/TransitionList.h"

using namespace uitest;

namespace {

// Photo tile: the shadow is the inner rect shifted by 2,2, and the 124-wide picture leaves 2 px
// either side of 128 (2 + 124 + 2). Below the picture (y 2 to 87) come the number and duration row
// at 93, then the caption at 111.
TEST(SlideImage, TheThreeLayoutsAtTheStandardSizes) {
    const TTileLayout Photo = TSlideImage::Layout(TSlideType::stSlide, tiles::PhotoSize, "2\"");
    EXPECT_EQ(Photo.Inner, QRect(0, 0, 128, 128));
    EXPECT_EQ(Photo.Shadow, QRect(2, 2, 128, 128));
    EXPECT_EQ(Photo.Picture, QRect(2, 2, 124, 86));
    EXPECT_EQ(Photo.Number.topLeft(), QPoint(5, 93));
    EXPECT_EQ(Photo.Duration.y(), 93);
    EXPECT_EQ(Photo.Duration.right() + 1, 127) << "right-aligned at x 112 + 15";
    EXPECT_EQ(Photo.Caption.topLeft(), QPoint(3, 111));
    EXPECT_EQ(Photo.Caption.width(), 124);
    EXPECT_EQ(Photo.Text, QRect(3, 30, 124, 90));
    EXPECT_TRUE(Photo.CaptionVisible && Photo.NumberVisible && Photo.DurationVisible);

    const TTileLayout Transition = TSlideImage::Layout(TSlideType::stTransition, tiles::TransitionSize);
    EXPECT_EQ(Transition.Picture, QRect(3, 3, 40, 31));
    EXPECT_EQ(Transition.Duration.topLeft(), QPoint(5, 38));
    EXPECT_FALSE(Transition.CaptionVisible || Transition.NumberVisible);

    const TTileLayout Music = TSlideImage::Layout(TSlideType::stBackgroundMusic, tiles::MusicSize);
    EXPECT_EQ(Music.Picture, QRect(3, 1, 32, 25));
    EXPECT_EQ(Music.Caption.topLeft(), QPoint(38, 7));
    EXPECT_FALSE(Music.DurationVisible || Music.NumberVisible);
}

// A slide number or duration of 0 gives an empty label; ShowDuration false hides the duration even
// when it is 5.
TEST(SlideImage, LabelsFollowTheEntry) {
    TSlideImageData E;
    E.SlideNo = 3;
    E.Duration = 2;
    EXPECT_EQ(TSlideImage(E).NumberText(), "Slide 3");
    EXPECT_EQ(TSlideImage(E).DurationText(), "2\"");
    E.SlideNo = 0;
    E.Duration = 0;
    EXPECT_EQ(TSlideImage(E).NumberText(), "");
    EXPECT_EQ(TSlideImage(E).DurationText(), "");
    E.Duration = 5;
    E.ShowDuration = false;
    EXPECT_FALSE(TSlideImage(E).ShowsDuration());
    // selecting changes colours, never the layout
    TSlideImageData Selected = E;
    Selected.Selected = true;
    EXPECT_EQ(TSlideImage(E).Layout(tiles::PhotoSize).Picture,
              TSlideImage(Selected).Layout(tiles::PhotoSize).Picture);
    // The data holds no picture, so the point 60,60, inside the picture rect (x 2 to 125, y 2 to
    // 87), shows the tile's fill: Silver unselected and MedGray selected. The painters end with
    // the block before the pixels are read.
    QImage A(130, 130, QImage::Format_RGB32), B(130, 130, QImage::Format_RGB32);
    A.fill(Qt::white);
    B.fill(Qt::white);
    {
        QPainter PA(&A), PB(&B);
        TSlideImage(E).Paint(PA, {0, 0}, tiles::PhotoSize, {});
        TSlideImage(Selected).Paint(PB, {0, 0}, tiles::PhotoSize, {});
    }
    EXPECT_EQ(QColor(A.pixel(60, 60)), QColor(tiles::Silver));
    EXPECT_EQ(QColor(B.pixel(60, 60)), QColor(tiles::MedGray));
}

// Photos are 130 wide and transitions 46, each followed by a 3 px gap, so a photo-and-transition
// pair takes 182 and entry 4 starts at 3 + 2*182 = 367. Music tiles step by 238 + 3 = 241, so
// music 2 starts at 3 + 482. The marker rect starts 5 left of the given x.
TEST(StripGeometry, TilesLieWhereTheStripPutsThem) {
    EXPECT_EQ(strip::EntryRect(0), QRect(3, 5, 130, 130));
    EXPECT_EQ(strip::EntryRect(1), QRect(136, 41, 46, 55));
    EXPECT_EQ(strip::EntryRect(4), QRect(3 + 364, 5, 130, 130));
    EXPECT_EQ(strip::MusicRect(2), QRect(3 + 482, 145, 238, 28));
    EXPECT_EQ(strip::MarkerRect(185), QRect(180, 2, 7, 138));
    EXPECT_EQ(strip::SeparatorWidth(5, 300), 367) << "to the placeholder's x";
    EXPECT_EQ(strip::SeparatorWidth(1, 800), 780) << "never narrower than the visible width - 20";
    using strip::THit;
    // Traced: (60,60) falls in photo 0 (x 3 to 132). (150,60) falls in transition 1 (x 136 to 181,
    // y 41 to 95), but at y 20 it is above that tile. (250,150) is in music 1 (x 244 to 481, y 145
    // to 172). (600,160) lies past the last music tile, on the hint.
    const auto Hit = [](QPoint P) { return strip::HitTest(P, 5, 2, 800); };
    EXPECT_EQ(Hit({60, 60}).Index, 0);
    EXPECT_EQ(Hit({150, 60}).Index, 1);
    EXPECT_EQ(Hit({150, 20}).What, THit::Background) << "above the transition tile";
    EXPECT_EQ(Hit({370, 60}).Index, 4) << "the placeholder";
    EXPECT_EQ(Hit({250, 150}).Index, 1);
    EXPECT_EQ(Hit({250, 150}).What, THit::Music);
    EXPECT_EQ(Hit({600, 160}).What, THit::MusicHint);
}

// A window with photos on its strip.
struct StripTest : TWindowFixture {
    // Pictures here step their hue by 40 and use the default size. Unlike the key tests, nothing
    // waits for the window to become active.
    TMainForm& WithPhotos(int Count) {
        TMainForm& F = Open();
        QStringList Files;
        for (int i = 0; i < Count; ++i)
            Files << Box.Picture(QString("p/%1.jpg").arg(i), QColor::fromHsv(i * 40, 200, 200));
        AddPhotos(Files);
        strip::ClearAll(F.Project());
        return F;
    }
    std::vector<int> Selected() {
        std::vector<int> S;
        const auto& List = Form->Project().SlideList();
        for (size_t i = 0; i < List.size(); ++i)
            if (List[i]->Selected) S.push_back(static_cast<int>(i));
        return S;
    }
    // Keeps whole file names, so the order stays exact for any number of photos.
    std::vector<std::string> Order() {
        std::vector<std::string> O;
        for (const auto& E : Form->Project().SlideList())
            if (E->IsPhoto()) O.push_back(FileNameOf(E->OriginalFile));
        return O;
    }
    void Click(int Index, Qt::KeyboardModifiers Modifiers = {}) {
        TSlideStrip* S = Form->Strip();
        const QPoint At = S->EntryOnScreen(Index).center();
        QTest::mousePress(S->viewport(), Qt::LeftButton, Modifiers, At);
        QTest::mouseRelease(S->viewport(), Qt::LeftButton, Modifiers, At);
    }
    // Drags Data over the strip's viewport and drops it at At, as the window system would.
    void Drop(QMimeData* Data, QPoint At) {
        QWidget* V = Form->Strip()->viewport();
        // Copy and move are both offered, so whichever action the strip picks is allowed.
        QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(V, &Enter);
        QDragMoveEvent Move(At, Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(V, &Move);
        QDropEvent DropEvent(At, Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(V, &DropEvent);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(StripTest, AddingPhotosSelectsThemAndCountsThem) {
    TMainForm& F = Open();
    AddPhotos(
        {Box.Picture("a.jpg", Qt::red), Box.Picture("b.jpg", Qt::green), Box.Picture("c.jpg", Qt::blue)});
    // Three photos give seven entries: three photos, two transitions, the empty last transition
    // and the placeholder. Only the added photos (0, 2, 4) end up selected.
    EXPECT_EQ(F.StatusText(0), " Total Images: 3");
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(F.Project().SlideList().size(), 7u);
    EXPECT_FALSE(F.Progress().Form()) << "the progress window is gone";
}

TEST_F(StripTest, ShiftSelectsOneKindCtrlTogglesWithinTheAnchorsKind) {
    WithPhotos(4);
    // Four photos put the last transition at 7 and the placeholder at 8. Shift from 0 to 4 takes
    // only photos, and Ctrl on 2 toggles it off.
    Click(0);
    Click(4, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 4})) << "photos between, not the transitions";
    Click(1, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 4})) << "a transition is not of the anchor's kind";
    Click(2, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 4}));
    Click(7);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 4}))
        << "the last transition holds no effect and takes no press";
    Click(8);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 4})) << "the placeholder takes no press";
    Click(3);
    EXPECT_EQ(Selected(), std::vector<int>{3}) << "press and release without keys leaves the clicked one";
}

TEST_F(StripTest, PressAndDragOfSeveralTilesMovesThemAllAndReleaseAloneSelectsOne) {
    WithPhotos(4);
    Click(0);
    Click(2, Qt::ControlModifier);
    TProject& P = Form->Project();
    // pressed on one of the selected tiles, the selection stays for the drag
    ASSERT_TRUE(strip::Press(P, 2, false, false));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    auto* Tiles = new QMimeData;
    QTest::mousePress(Form->Strip()->viewport(), Qt::LeftButton, {},
                      Form->Strip()->EntryOnScreen(2).center());
    // the drag's data, as the strip makes it when the pointer has moved 20 pixels
    Tiles->setData(mime::StripTiles, QByteArray::number(QCoreApplication::applicationPid()) + ":" +
                                         QByteArray::number(reinterpret_cast<quintptr>(Form->Strip()), 16) +
                                         ":2");
    Drop(Tiles, Form->Strip()->EntryOnScreen(8).center());
    delete Tiles;
    // Dropped on the placeholder, photos "0" and "1" (tiles 0 and 2) move together to the end,
    // behind "2" and "3".
    EXPECT_EQ(Order(), (std::vector<std::string>{"2.jpg", "3.jpg", "0.jpg", "1.jpg"}));
    // The second-to-last entry is the last transition, since the placeholder comes after it.
    EXPECT_TRUE(P.SlideList()[P.SlideList().size() - 2]->FileName.empty())
        << "the last transition stays empty";
}

// A press selects as a file manager does: Ctrl and Shift extend, a plain press on an unselected tile selects
// it alone, a plain press on one of several selected tiles keeps them for a drag.
TEST_F(StripTest, APressOnAnUnselectedTileSelectsItAloneUnlessCtrlOrShiftIsHeld) {
    WithPhotos(4);
    const struct {
        int Index;
        bool Shift, Ctrl;
        std::vector<int> Expected;
    } Cases[] = {{4, false, false, {4}},
                 {3, false, false, {3}},
                 {2, false, false, {0, 2}},
                 {4, false, true, {0, 2, 4}},
                 {6, true, false, {0, 2, 4, 6}}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Index);
        Click(0);
        Click(2, Qt::ControlModifier);
        ASSERT_TRUE(strip::Press(Form->Project(), C.Index, C.Shift, C.Ctrl));
        EXPECT_EQ(Selected(), C.Expected);
    }
}

TEST_F(StripTest, DraggingAnUnselectedTileMovesItAlone) {
    WithPhotos(4);
    Click(0);
    Click(2, Qt::ControlModifier);
    QTest::mousePress(Form->Strip()->viewport(), Qt::LeftButton, {},
                      Form->Strip()->EntryOnScreen(4).center());
    // The press alone moves the selection to tile 4, before any drag starts.
    EXPECT_EQ(Selected(), std::vector<int>{4});
    auto* Tiles = new QMimeData;
    Tiles->setData(mime::StripTiles, QByteArray::number(QCoreApplication::applicationPid()) + ":" +
                                         QByteArray::number(reinterpret_cast<quintptr>(Form->Strip()), 16) +
                                         ":4");
    Drop(Tiles, Form->Strip()->EntryOnScreen(8).center());
    delete Tiles;
    // Only "2.jpg" (tile 4) moves to the end; the earlier selection of 0 and 2 plays no part.
    EXPECT_EQ(Order(), (std::vector<std::string>{"0.jpg", "1.jpg", "3.jpg", "2.jpg"}));
}

TEST_F(StripTest, DroppingATileOntoThePhotoRightAfterItChangesNothing) {
    WithPhotos(3);
    Click(0);
    auto* Tiles = new QMimeData;
    Tiles->setData(mime::StripTiles, QByteArray::number(QCoreApplication::applicationPid()) + ":" +
                                         QByteArray::number(reinterpret_cast<quintptr>(Form->Strip()), 16) +
                                         ":0");
    // Tile 0 dropped on photo 2 would be inserted just before it, which is where it already is.
    Drop(Tiles, Form->Strip()->EntryOnScreen(2).center());
    EXPECT_EQ(Order(), (std::vector<std::string>{"0.jpg", "1.jpg", "2.jpg"}));
    // tiles of another strip (another window, another program) are never a move
    Tiles->setData(mime::StripTiles, "1:abc:0");
    Drop(Tiles, Form->Strip()->EntryOnScreen(4).center());
    EXPECT_EQ(Order(), (std::vector<std::string>{"0.jpg", "1.jpg", "2.jpg"}));
    delete Tiles;
}

TEST_F(StripTest, PhotoListItemsDroppedOnThePlaceholderAppendOnTheSecondPhotoInsert) {
    WithPhotos(2);
    const auto Items = [&](QStringList Names) {
        std::vector<std::string> Paths;
        for (const QString& N : Names)
            Paths.push_back(QFile::encodeName(Box.Picture("list/" + N, Qt::cyan)).toStdString());
        auto* Data = new QMimeData;
        Data->setData(mime::PhotoList, EncodePaths(Paths));
        return Data;
    };
    std::unique_ptr<QMimeData> End(Items({"x.jpg", "y.jpg"}));
    // With two photos the placeholder is entry 4, so the two names are appended; entry 2 is photo
    // "1.jpg", and "z.jpg" goes in before it.
    Drop(End.get(), Form->Strip()->EntryOnScreen(4).center());
    EXPECT_EQ(Order(), (std::vector<std::string>{"0.jpg", "1.jpg", "x.jpg", "y.jpg"}));
    std::unique_ptr<QMimeData> Before(Items({"z.jpg"}));
    Drop(Before.get(), Form->Strip()->EntryOnScreen(2).center());
    EXPECT_EQ(Order(), (std::vector<std::string>{"0.jpg", "z.jpg", "1.jpg", "x.jpg", "y.jpg"}));
    // After both inserts every entry's SlideIndex must equal its position in the list.
    for (size_t i = 0; i < Form->Project().SlideList().size(); ++i)
        EXPECT_EQ(Form->Project().SlideList()[i]->SlideIndex, static_cast<int>(i));
}

TEST_F(StripTest, FilesOfOtherProgramsAddPhotosAndMusicAndNothingElse) {
    TMainForm& F = Open();
    Box.Write("songs/tune.mp3", "ID3");
    Box.Write("notes.txt", "text");
    QDir().mkpath(Box.Path("folder.jpg"));
    Box.Write("broken.jpg", "not a picture");
    auto* Data = new QMimeData;
    // Only the picture and the song should be taken. The text file, a folder named like a picture,
    // a missing file and a web link are not.
    Data->setUrls({QUrl::fromLocalFile(Box.Picture("a.jpg", Qt::red)),
                   QUrl::fromLocalFile(Box.Path("songs/tune.mp3")),
                   QUrl::fromLocalFile(Box.Path("notes.txt")), QUrl::fromLocalFile(Box.Path("folder.jpg")),
                   QUrl::fromLocalFile(Box.Path("missing.jpg")), QUrl("https://example.com/b.jpg")});
    Drop(Data, {200, 60});
    EXPECT_EQ(Order(), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(F.Project().MusicList().size(), 1u);
    // the song is no real MP3: it is added, and that its length cannot be measured is said
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_TRUE(Dialogs.Messages[0].startsWith("Pictavo encountered an unknown error."));
    // the rest is named, each with its reason
    const QString& Refused = Dialogs.Messages[1];
    EXPECT_TRUE(Refused.contains(Box.Path("notes.txt") + ": it is not a picture or music"))
        << Refused.toStdString();
    EXPECT_TRUE(Refused.contains(Box.Path("folder.jpg") + ": it is not a file")) << Refused.toStdString();
    EXPECT_TRUE(Refused.contains(Box.Path("missing.jpg") + ": the file does not exist"))
        << Refused.toStdString();
    EXPECT_FALSE(Refused.contains("a.jpg:") || Refused.contains("tune.mp3"));
    Dialogs.Messages.clear();
    // a file that claims to be a picture and is not leaves the strip once its copy fails, named in a message
    Data->setUrls({QUrl::fromLocalFile(Box.Path("broken.jpg"))});
    Drop(Data, {200, 60});
    EXPECT_TRUE(CopiesMade());
    EXPECT_EQ(Order(), std::vector<std::string>{"a.jpg"});
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].contains("broken.jpg"));
    EXPECT_FALSE(F.Progress().Form());
    delete Data;
}

TEST_F(StripTest, ADamagedDrawingIsAddedAndItsDamageToldInAMessage) {
    TMainForm& F = Open();
    // A red rectangle whose end record has a size of 0, at byte 188.
    std::vector<uint8_t> Bytes = RedRectangleEMF();
    // An EMF record starts with a 4-byte type followed by a 4-byte size, so zeroing bytes 192 to
    // 195 sets the size of the record at 188 to 0.
    std::fill_n(Bytes.begin() + 188 + 4, 4, 0);
    Box.Write("cut.emf", QByteArray(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size())));
    auto* Data = new QMimeData;
    Data->setUrls({QUrl::fromLocalFile(Box.Path("cut.emf"))});
    Drop(Data, {200, 60});
    delete Data;
    EXPECT_TRUE(CopiesMade());
    EXPECT_EQ(Order(), std::vector<std::string>{"cut.emf"});
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    // The message ends with the path of the project's copy, read back from entry 0.
    EXPECT_EQ(
        Dialogs.Messages[0].toStdString(),
        "The picture below is damaged: record 7, at byte 188, has a size of 0 bytes. What could be read of "
        "it is kept in this project.\n\n" +
            F.Project().Entry(0).OriginalFile);
}

TEST_F(StripTest, DragsAreAcceptedWhereTheirDropMeansSomething) {
    WithPhotos(2);
    TProject& P = Form->Project();
    using namespace strip;
    struct TCase {
        TDragSource Source;
        THit Hit;
        int Y;
        bool Music;
        bool Accept;
        bool Marker;
    };
    // With two photos, 0 is a photo, 1 a transition and 4 the placeholder. The music row spans y
    // 145 to 172, so Y 160 is on it and 60 is not.
    const THit Photo{THit::Entry, 0}, Transition{THit::Entry, 1}, Placeholder{THit::Entry, 4}, Background{},
        Hint{THit::MusicHint, -1};
    // Photo-list items go on photos, the placeholder or the background. When Music is set they are
    // taken only on the music row. Effects go only on transitions here, since photo 0 has none
    // before it. Tiles over a photo show a marker, files are taken anywhere, and other sources
    // nowhere.
    const TCase Cases[] = {
        {TDragSource::PhotoList, Photo, 60, false, true, true},
        {TDragSource::PhotoList, Placeholder, 60, false, true, true},
        {TDragSource::PhotoList, Transition, 60, false, false, false},
        {TDragSource::PhotoList, Photo, 60, true, false, false},
        {TDragSource::PhotoList, Background, 60, false, true, false},
        {TDragSource::PhotoList, Background, 60, true, false, false},
        {TDragSource::PhotoList, Background, 160, true, true, false},
        {TDragSource::PhotoList, Hint, 160, true, true, false},
        {TDragSource::PhotoList, Hint, 160, false, false, false},
        {TDragSource::Transitions, Transition, 60, false, true, false},
        {TDragSource::Transitions, Photo, 60, false, false, false},
        {TDragSource::Tiles, Photo, 60, false, true, true},
        {TDragSource::Files, Background, 60, false, true, false},
        {TDragSource::Other, Photo, 60, false, false, false},
    };
    for (const TCase& C : Cases) {
        const TDropDecision D = DecideDrag(P, {C.Source, C.Hit, C.Y, C.Music});
        EXPECT_EQ(D.Accept, C.Accept) << int(C.Source) << " over " << C.Hit.What << ":" << C.Hit.Index;
        EXPECT_EQ(D.MarkerTileX.has_value(), C.Marker) << int(C.Source) << " over " << C.Hit.Index;
    }
    // Once photo 0 is itself selected, dropping tiles on it gets no marker.
    P.Entry(0).Selected = true;
    EXPECT_FALSE(DecideDrag(P, {TDragSource::Tiles, Photo, 60, false}).MarkerTileX)
        << "no marker over a selected tile";
}

// Removing every slide asks first; No keeps the show as it is, and an empty show asks nothing.
TEST_F(StripTest, RemoveAllSlidesAsksFirst) {
    TMainForm& F = WithPhotos(3);
    // The first pass answers No and the three photos stay; the second answers Yes and all are
    // removed.
    for (const bool Yes : {false, true}) {
        SCOPED_TRACE(Yes);
        Dialogs.Questions.clear();
        Dialogs.YesNo = {Yes};
        F.Command("mniRemoveAllSlides")->trigger();
        ASSERT_EQ(Dialogs.Questions.size(), 1u);
        EXPECT_EQ(Dialogs.Questions[0], "Remove all 3 slides?");
        EXPECT_EQ(F.Project().PhotoCount(), Yes ? 0 : 3);
    }
    Dialogs.Questions.clear();
    F.Command("mniRemoveAllSlides")->trigger();
    EXPECT_TRUE(Dialogs.Questions.empty()) << "nothing to remove, nothing to ask";
    // With a single photo the question uses its singular wording.
    AddPhotos({Box.Picture("one.jpg", Qt::red)});
    Dialogs.YesNo = {true};
    F.Command("mniRemoveAllSlides")->trigger();
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0], "Remove the only slide?");
    EXPECT_EQ(F.Project().PhotoCount(), 0);
}

TEST_F(StripTest, RotatingOnlyATransitionIsRefused) {
    WithPhotos(2);
    // Only transition 1 is selected, so rotating by -90 degrees is refused with a message.
    Click(1);
    Form->Rotate(-90);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0], "Transition cannot be rotated!");
}

TEST_F(StripTest, RemovingThePlayingMusicStopsItAndSelectsTheNext) {
    TMainForm& F = Open();
    // The songs are added straight to the project, skipping the strip's drop path.
    for (const char* Name : {"one.mp3", "two.mp3", "three.mp3"}) {
        Box.Write(Name, "ID3");
        F.Project().AddMusic(Box.Bytes(Name));
    }
    // Music 1 is pressed to select it before playing, so the removal below hits the song that
    // plays.
    strip::PressMusic(F.Project(), 1);
    F.PlayMusic();
    ASSERT_EQ(F.PlayingIndex(), 1);
    F.RemoveSelected();
    // Removal stops the song (index -1), the song after it moves to 1 and is selected, and the
    // play button shows again.
    EXPECT_EQ(F.PlayingIndex(), -1);
    ASSERT_EQ(F.Project().MusicList().size(), 2u);
    EXPECT_TRUE(F.Project().Music(1).Selected) << "the entry that took its place";
    EXPECT_TRUE(F.Command("tbnPlay")->isVisible());
    F.RemoveSelected();
    EXPECT_TRUE(F.Project().Music(0).Selected) << "the new last one";
}

TEST_F(StripTest, RemovingPhotosSelectsTheEntryThatTookTheirPlace) {
    WithPhotos(3);
    // Tile 4 is "2.jpg". After the removal, entry 4 is the placeholder, so the selection goes to
    // photo "1.jpg" at 2.
    Click(4);
    Form->RemoveSelected();
    EXPECT_EQ(Order(), (std::vector<std::string>{"0.jpg", "1.jpg"}));
    EXPECT_EQ(Selected(), std::vector<int>{2}) << "two before the placeholder";
    Form->SelectAll();
    // Select all takes photos 0 and 2 and transition 1, but not the empty last transition at 3.
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    Form->RemoveSelected();
    EXPECT_EQ(Form->Project().PhotoCount(), 0);
    EXPECT_EQ(Form->StatusText(0), "Please click \"Add Photos\" button to start");
}

}  // namespace

namespace {

TEST_F(StripTest, AnEffectDroppedOnATransitionTileIsApplied) {
    TMainForm& F = WithPhotos(3);
    // Row 0's effect is dropped on transition 1, and its glyph must then be that transition's file
    // name.
    F.Transitions()->setCurrentRow(0);
    const QString Effect = F.Transitions()->item(0)->text();
    auto* Data = new QMimeData;
    Data->setData(mime::Transition, Effect.toUtf8());
    Drop(Data, F.Strip()->EntryOnScreen(1).center());
    EXPECT_EQ(F.Project().Entry(1).FileName, F.Project().TransitionGlyph(Effect.toStdString()));
    // Dropped on photo 0, which has no transition before it, the effect is ignored, so transition
    // 1 keeps its glyph.
    Drop(Data, F.Strip()->EntryOnScreen(0).center());  // a photo takes no effect
    EXPECT_NE(F.Project().Entry(1).FileName, "");
    delete Data;
}

}  // namespace
