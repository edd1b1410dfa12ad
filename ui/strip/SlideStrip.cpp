/*
 * Shows the project's slide list as a horizontally scrolled row of tiles, with the background
 * music bars below it. It turns mouse, key, wheel and drag-and-drop input into selection changes
 * and signals for the rest of the window. Geometry comes from EntryRect, MusicRect, HitTest,
 * ContentWidth and similar helpers in content coordinates, which the strip shifts by the scroll
 * bar's value. Relayout refreshes the crossfade, the beat requests, the song marks and the scroll
 * range; nested Hold calls put these off until the outermost hold ends. Drops are judged by
 * DecideDrag and DecideDrop and carried out by a queued call after the drop returns.
 */
#include "SlideStrip.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <utility>

#include "../explorer/PhotoListModel.h"
#include "../explorer/ThumbnailMaker.h"
#include "MusicStarts.h"
#include "SlideImage.h"
#include "StripKeys.h"
#include "StripSelection.h"

using namespace strip;

TSlideStrip::TSlideStrip(TProject& Project, QWidget* Parent)
    : QAbstractScrollArea(Parent), Project_(Project) {
    setObjectName("slideStrip");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette P = viewport()->palette();
    P.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(P);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // The token is the process id and this widget's address. DragOver compares it with the start
    // of the tile drag's payload to tell drags from this very strip from all others.
    Token_ = QByteArray::number(QCoreApplication::applicationPid()) + ":" +
             QByteArray::number(reinterpret_cast<quintptr>(this), 16);
    // Each picture the loader finishes triggers a repaint, which then picks it up from the cache.
    connect(&Pictures_, &TTilePictures::Ready, viewport(), qOverload<>(&QWidget::update));
    // Beat analysis that finishes can change known song lengths and beats, so the song marks are
    // placed again before the repaint.
    connect(&Beats_, &TMusicBeats::Ready, this, [this] {
        PlaceSongs();
        viewport()->update();
    });
    // While a dragged tile sits at an edge, the strip scrolls one step every 30 ms.
    EdgeTimer_.setInterval(30);
    connect(&EdgeTimer_, &QTimer::timeout, this, &TSlideStrip::EdgeScroll);
}

QSize TSlideStrip::sizeHint() const {
    // The height is the music row's top plus its height, a 6-pixel margin and the scroll bar.
    return {640, MusicY + tiles::MusicSize.height() + 6 + horizontalScrollBar()->sizeHint().height()};
}

void TSlideStrip::Relayout() {
    // While held, only note that a relayout is owed; Hold runs it once the last hold is released.
    if (Holds_ > 0) {
        LayoutWaits_ = true;
        return;
    }
    ++Layouts_;
    Crossfade_ = Project_.MusicCrossfade();
    std::vector<std::string> Files;
    for (const auto& Music : Project_.MusicList()) Files.push_back(Music->OriginalFile);
    // The beat finder is told the current music files each time, in list order.
    Beats_.Want(Files);
    PlaceSongs();
    LayOutScroll();
}

void TSlideStrip::PlaceSongs() {
    const TEntryList& Music = Project_.MusicList();
    // One play per music entry, in list order; a song left out of the show has no play.
    const std::vector<std::optional<TMusicPlay>> Plays =
        PlaysBySong(ListedSongs(Music, Beats_.KnownLength()), Crossfade_);
    std::vector<std::vector<double>> Beats = Beats_.SongBeats(Music);
    // Assigning fresh marks first gives every song without a play an empty mark with no Start,
    // which paints nothing. Plays and Beats must each hold at least one element per music entry,
    // since both are indexed up to its size.
    SongMarks_.assign(Music.size(), {});
    for (size_t K = 0; K < Music.size(); ++K)
        if (Plays[K]) SongMarks_[K] = {Plays[K]->Start, Plays[K]->Length, std::move(Beats[K])};
}

TSongMarks TSlideStrip::SongMarks(int Index) const {
    // An index outside the marks gives an empty mark, with no start and no ticks.
    return Index >= 0 && Index < static_cast<int>(SongMarks_.size()) ? SongMarks_[Index] : TSongMarks();
}

void TSlideStrip::LayOutScroll() {
    const int Entries = static_cast<int>(Project_.SlideList().size());
    const int Music = static_cast<int>(Project_.MusicList().size());
    const int Visible = viewport()->width();
    QScrollBar* Bar = horizontalScrollBar();
    Bar->setPageStep(Visible);
    // The range is the content width minus the view, never below 0, so a strip no wider than the
    // view does not scroll.
    Bar->setRange(0, std::max(0, ContentWidth(Entries, Music, Visible) - Visible));
    viewport()->update();
}

void TSlideStrip::ScrollToEnd() {
    if (Holds_ > 0) {
        // Both flags are set, so releasing the hold takes the scroll branch, which also relayouts.
        LayoutWaits_ = ScrollWaits_ = true;
        return;
    }
    Relayout();
    // Relayout runs first so that maximum() already reflects the new content width.
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

void TSlideStrip::Hold(int Delta) {
    Holds_ += Delta;
    // The early return covers a strip still held and one with nothing put off; exchange clears
    // each flag as it reads it, so a put-off action runs once. For example, Hold(1),
    // ScrollToEnd(), Hold(-1) ends with one relayout followed by a scroll to the end.
    if (Holds_ > 0 || !std::exchange(LayoutWaits_, false)) return;
    if (std::exchange(ScrollWaits_, false))
        ScrollToEnd();
    else
        Relayout();
}

void TSlideStrip::ShowMusic(int Index) {
    // Relayout first so MusicRect and the scroll range match the latest music list.
    Relayout();
    EnsureVisible(MusicRect(Index));
}

void TSlideStrip::EnsureVisible(QRect Place) {
    QScrollBar* Bar = horizontalScrollBar();
    const int Visible = viewport()->width();
    // If the right edge is past the view, it is scrolled just into view: with a view 600 wide at
    // value 0 and a place ending at 700, the value becomes 101.
    if (Place.right() >= Bar->value() + Visible) Bar->setValue(Place.right() + 1 - Visible);
    // The left edge is checked last, so a place wider than the view shows its left end.
    if (Place.left() < Bar->value()) Bar->setValue(Place.left());
}

void TSlideStrip::SetCurrent(int Index) {
    Current_ = Index;
    // A negative index clears the current tile without scrolling.
    if (Index >= 0) EnsureVisible(EntryRect(Index));
    viewport()->update();
}

void TSlideStrip::PausePictures(bool Paused) {
    PicturesPaused_ = Paused;
    // Resuming repaints, so tiles drawn without pictures while paused get them; pausing simply
    // waits for the next paint.
    if (!Paused) viewport()->update();
}

bool TSlideStrip::Preparing(const TSlideImageData& Entry) const {
    // An entry counts as preparing only when a copy tracker is set, the entry is a photo, and a
    // working copy of its file is still awaited.
    return Copies_ && Entry.IsPhoto() && Copies_->Awaited(Entry.FileName).has_value();
}

void TSlideStrip::PictureChanged(const std::string& FileName) {
    // Dropping the cached picture makes the next paint load the file's picture again.
    Pictures_.Forget(FileName);
    viewport()->update();
}

void TSlideStrip::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    LayOutScroll();
}

// paintEvent reads the scroll value itself, so a repaint is all that scrolling needs.
void TSlideStrip::scrollContentsBy(int, int) {
    viewport()->update();
}

// Only horizontal scrolling exists, so y is the same on screen and in the content.
QPoint TSlideStrip::ToContent(QPoint P) const {
    return P + QPoint(horizontalScrollBar()->value(), 0);
}

QRect TSlideStrip::EntryOnScreen(int Index) const {
    return EntryRect(Index).translated(-horizontalScrollBar()->value(), 0);
}

QRect TSlideStrip::MusicOnScreen(int Index) const {
    return MusicRect(Index).translated(-horizontalScrollBar()->value(), 0);
}

std::optional<QRect> TSlideStrip::Marker() const {
    if (!Marker_) return std::nullopt;
    return Marker_->translated(-horizontalScrollBar()->value(), 0);
}

THit TSlideStrip::HitAt(QPoint P) const {
    return HitTest(ToContent(P), static_cast<int>(Project_.SlideList().size()),
                   static_cast<int>(Project_.MusicList().size()), viewport()->width());
}

void TSlideStrip::paintEvent(QPaintEvent*) {
    QPainter Painter(viewport());
    const int Scroll = horizontalScrollBar()->value();
    const int Visible = viewport()->width();
    const auto& List = Project_.SlideList();
    const int Entries = static_cast<int>(List.size());
    // Pictures are fetched at device pixels and tagged with the ratio, so they draw at their
    // logical size without blur: a box 124 by 86 at ratio 2 fetches 248 by 172.
    const qreal Ratio = devicePixelRatioF();
    const auto PictureOf = [&](const TSlideImageData& E, QSize Tile) {
        // A null picture makes Paint leave the panel bare, or show the preparing mark.
        if (PicturesPaused_ || Preparing(E)) return QImage();
        const QRect Box = TSlideImage::Layout(E.SlideType, Tile).Picture;
        QImage Picture = Pictures_.Picture(E.FileName, (QSizeF(Box.size()) * Ratio).toSize());
        Picture.setDevicePixelRatio(Ratio);
        return Picture;
    };

    // only the photos and transitions in view
    const int FirstK = std::max(0, (Scroll - 3 - tiles::PhotoSize.width()) / PhotoStep);
    // One more pair than the view's right edge reaches covers a pair only partly shown.
    const int LastK = (Scroll + Visible) / PhotoStep + 1;
    for (int Index = 2 * FirstK; Index < Entries && Index <= 2 * LastK + 1; ++Index) {
        const TSlideImageData& E = *List[Index];
        const QRect R = EntryRect(Index);
        TSlideImage(E).Paint(Painter, R.topLeft() - QPoint(Scroll, 0), R.size(), PictureOf(E, R.size()),
                             Preparing(E));
    }

    Painter.setPen(QColor(tiles::Gray));
    Painter.drawLine(1 - Scroll, SeparatorY, 1 + SeparatorWidth(Entries, Visible) - 1 - Scroll, SeparatorY);
    // The hint shows only while there is no music at all.
    if (Project_.MusicList().empty()) {
        QFont Hint = TSlideImage::LabelFont(true);
        Hint.setPixelSize(16);
        Painter.setFont(Hint);
        Painter.drawText(MusicHintRect(Entries, Visible).translated(-Scroll, 0), Qt::AlignLeft | Qt::AlignTop,
                         tr("Drag music here, or double click here to add Background Music"));
    }
    const auto& Music = Project_.MusicList();
    for (size_t k = 0; k < Music.size(); ++k) {
        const QRect R = MusicRect(static_cast<int>(k)).translated(-Scroll, 0);
        // Bars wholly outside the view are skipped.
        if (R.right() < 0 || R.left() > Visible) continue;
        TSlideImage(*Music[k]).Paint(Painter, R.topLeft(), R.size(), PictureOf(*Music[k], R.size()));
        // The bound guards against a music list that has grown since the marks were last placed.
        if (k < SongMarks_.size())
            PaintSongMarks(Painter, R.topLeft(), R.size(), SongMarks_[k], Music[k]->Selected);
    }
    if (const auto M = Marker()) PaintMarker(Painter, *M);
    // The dotted focus rectangle shows only while focused and on a selectable entry, drawn 2
    // pixels outside the tile.
    if (hasFocus() && IsSelectable(Project_, Current_)) {
        Painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(EntryRect(Current_).translated(-Scroll, 0).adjusted(-2, -2, 1, 1));
    }
}

void TSlideStrip::keyPressEvent(QKeyEvent* Event) {
    // The keypad flag is masked, so arrow keys on the number pad act like the main ones.
    const Qt::KeyboardModifiers Mods = Event->modifiers() & ~Qt::KeypadModifier;
    const bool Shift = Mods == Qt::ShiftModifier;
    const auto MoveTo = [&](TKeyMove Move) {
        // A negative result means there is nowhere to move, and nothing changes.
        const int Index = MovedCurrent(Project_, Current_, Move);
        if (Index < 0) return;
        SelectByKey(Project_, Index, Shift);
        SetCurrent(Index);
        emit EntrySelected();
    };
    const int Key = Event->key();
    // Alt with Left or Right moves the selected tiles one place that way, when MoveTarget finds a
    // place.
    if (Mods == Qt::AltModifier && (Key == Qt::Key_Left || Key == Qt::Key_Right)) {
        const int Direction = Key == Qt::Key_Left ? -1 : 1;
        const int Target = MoveTarget(Project_, Direction);
        if (Target >= 0) {
            emit TilesMoved(Target);
            // the current tile goes with the photos
            const auto& List = Project_.SlideList();
            int Moved = -1;
            // Only photo indices are scanned. Moving left keeps the first selected photo and
            // moving right the last one, so the current tile lands at the leading end of the moved
            // group.
            for (int i = 0; i + 1 < static_cast<int>(List.size()); i += 2)
                if (List[i]->Selected && (Moved < 0 || Direction > 0)) Moved = i;
            if (Moved >= 0) SetCurrent(Moved);
        }
        return Event->accept();
    }
    // Any modifier combination other than none or Shift alone goes to the base class.
    if (Mods != Qt::NoModifier && !Shift) return QAbstractScrollArea::keyPressEvent(Event);
    switch (Key) {
        case Qt::Key_Left:
            return MoveTo(TKeyMove::Previous);
        case Qt::Key_Right:
            return MoveTo(TKeyMove::Next);
        case Qt::Key_Home:
            return MoveTo(TKeyMove::First);
        case Qt::Key_End:
            return MoveTo(TKeyMove::Last);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter asks for properties only without Shift, and only on a selectable entry that
            // has a file.
            if (!Shift && IsSelectable(Project_, Current_) &&
                !Project_.SlideList()[Current_]->FileName.empty())
                emit PropertiesRequested(Current_);
            return;
        default:
            return QAbstractScrollArea::keyPressEvent(Event);
    }
}

void TSlideStrip::wheelEvent(QWheelEvent* Event) {
    // one row of tiles: either wheel scrolls it sideways, a notch by a photo and its transition
    const QPoint Pixels = Event->pixelDelta(), Angle = Event->angleDelta();
    const auto Dominant = [](QPoint P) { return std::abs(P.x()) > std::abs(P.y()) ? P.x() : P.y(); };
    // A pixel delta, if given, is used as it is. Otherwise the angle delta is scaled so each
    // 120-unit notch moves one PhotoStep, with 240 giving two steps. Whichever axis moved more
    // decides, so both wheels scroll sideways.
    const int Step = !Pixels.isNull() ? Dominant(Pixels) : Dominant(Angle) * PhotoStep / 120;
    QScrollBar* Bar = horizontalScrollBar();
    // The delta is subtracted, so turning the wheel away from the user scrolls toward the start.
    Bar->setValue(Bar->value() - Step);
    Event->accept();
}

void TSlideStrip::focusInEvent(QFocusEvent* Event) {
    QAbstractScrollArea::focusInEvent(Event);
    // Gaining focus with no valid current tile picks the first selected entry, or else the first
    // one a key move would reach.
    if (!IsSelectable(Project_, Current_)) {
        const int Selected = FirstSelected(Project_);
        Current_ = Selected >= 0 ? Selected : MovedCurrent(Project_, -1, TKeyMove::First);
    }
    viewport()->update();
}

void TSlideStrip::focusOutEvent(QFocusEvent* Event) {
    QAbstractScrollArea::focusOutEvent(Event);
    viewport()->update();
}

void TSlideStrip::PaintMarker(QPainter& Painter, QRect Place) const {
    // a navy bar with a teal-edged inner bar
    Painter.fillRect(Place, QColor(0x00, 0x00, 0x80));
    const QRect Inner = Place.adjusted(2, 2, -2, -2);
    Painter.setPen(QColor(0x00, 0x80, 0x80));
    Painter.setBrush(QColor(0x00, 0x00, 0x80));
    Painter.drawRect(Inner.adjusted(0, 0, -1, -1));
}

void TSlideStrip::mousePressEvent(QMouseEvent* Event) {
    const THit Hit = HitAt(Event->position().toPoint());
    const bool Shift = Event->modifiers() & Qt::ShiftModifier;
    const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
    // The drag candidate is cleared on every press, so only a left press on a photo that Press
    // accepts can start a drag.
    PressedIndex_ = -1;
    PressAt_ = Event->position().toPoint();
    switch (Hit.What) {
        case THit::Entry:
            // Only when Press returns true does the tile become current, take focus and send the
            // selection signal.
            if (Press(Project_, Hit.Index, Shift, Ctrl)) {
                Current_ = Hit.Index;
                setFocus(Qt::MouseFocusReason);
                if (Event->button() == Qt::LeftButton && Project_.SlideList()[Hit.Index]->IsPhoto())
                    PressedIndex_ = Hit.Index;
                emit EntrySelected();
            }
            break;
        case THit::Music:
            // A press on a music bar always sends the music selection signal, whatever the
            // modifiers.
            PressMusic(Project_, Hit.Index);
            emit MusicSelected();
            break;
        default:
            // a right click on the background keeps the selection for the context menu
            if (Event->button() != Qt::LeftButton) break;
            ClearAll(Project_);
            emit SelectionCleared();
            break;
    }
    viewport()->update();
}

void TSlideStrip::mouseMoveEvent(QMouseEvent* Event) {
    // A drag starts only from a pressed photo, with the left button still down, no drag already
    // running, and a move of at least DragDistance.
    if (PressedIndex_ < 0 || !(Event->buttons() & Qt::LeftButton) || Dragging_) return;
    if ((Event->position().toPoint() - PressAt_).manhattanLength() < DragDistance) return;
    StartTileDrag();
}

void TSlideStrip::mouseReleaseEvent(QMouseEvent* Event) {
    const THit Hit = HitAt(Event->position().toPoint());
    if (Hit.What == THit::Entry && Event->button() == Qt::LeftButton) {
        // Release gets the same modifier tests as the press did.
        Release(Project_, Hit.Index, Event->modifiers() & Qt::ShiftModifier,
                Event->modifiers() & Qt::ControlModifier);
        viewport()->update();
    }
    // Clearing the candidate keeps later moves from starting a drag.
    PressedIndex_ = -1;
}

void TSlideStrip::mouseDoubleClickEvent(QMouseEvent* Event) {
    const THit Hit = HitAt(Event->position().toPoint());
    if (Hit.What == THit::MusicHint) {
        emit AddMusicRequested();
        return;
    }
    if (Hit.What != THit::Entry) return;
    const TSlideImageData& E = *Project_.SlideList()[Hit.Index];
    const int Last = static_cast<int>(Project_.SlideList().size()) - 1;
    // A double click on the last entry asks for photos to add; on any other entry with a file it
    // asks for that entry's properties.
    if (Hit.Index == Last)
        emit AddPhotosRequested();
    else if (!E.FileName.empty())
        emit PropertiesRequested(Hit.Index);
}

void TSlideStrip::StartTileDrag() {
    const int Dragged = PressedIndex_;
    // Cleared before exec, so the mouse moves that the drag loop delivers cannot start a second
    // drag.
    PressedIndex_ = -1;
    auto* Data = new QMimeData;
    // The payload is token, colon, index. Since the token has a colon of its own, dropEvent takes
    // the third colon-separated part, so "100:ab12:5" yields 5.
    Data->setData(mime::StripTiles, Token_ + ":" + QByteArray::number(Dragged));
    auto* Drag = new QDrag(this);
    Drag->setMimeData(Data);
    // the dragged tile, stacked when several go
    const int Count = SelectedCount(Project_);
    const QRect Tile = EntryRect(Dragged);
    // With several tiles, the pixmap is 8 pixels larger each way, leaving room for a second copy
    // offset by 8 that reads as a stack.
    QPixmap Picture(Tile.size() + QSize(Count > 1 ? 8 : 0, Count > 1 ? 8 : 0));
    Picture.fill(Qt::transparent);
    {
        QPainter P(&Picture);
        P.setOpacity(0.8);
        const TSlideImageData& E = *Project_.SlideList()[Dragged];
        const QRect Box = TSlideImage::Layout(E.SlideType, Tile.size()).Picture;
        // The back copy is painted first, without a picture, so the front copy covers it.
        if (Count > 1) TSlideImage(E).Paint(P, {8, 8}, Tile.size(), {});
        TSlideImage(E).Paint(P, {0, 0}, Tile.size(), Pictures_.Picture(E.FileName, Box.size()));
        if (Count > 1) {
            P.setOpacity(1);
            P.setPen(Qt::white);
            P.setBrush(QColor(0, 0, 0x80));
            // The count sits in a 24-pixel circle near the front tile's top-right corner.
            P.drawEllipse(QRect(Tile.width() - 30, 4, 24, 24));
            P.drawText(QRect(Tile.width() - 30, 4, 24, 24), Qt::AlignCenter, QString::number(Count));
        }
    }
    Drag->setPixmap(Picture);
    // The hot spot keeps the pointer on the spot within the tile where it was pressed.
    Drag->setHotSpot(PressAt_ - EntryOnScreen(Dragged).topLeft());
    Dragging_ = true;
    // exec returns only when the drag ends; the edge timer and the marker are cleared after it,
    // however the drag ended.
    Drag->exec(Qt::MoveAction);
    Dragging_ = false;
    EdgeTimer_.stop();
    Marker_.reset();
    viewport()->update();
}

TDragOver TSlideStrip::DragOver(const QMimeData* Data, QPoint P) const {
    TDragOver Over;
    Over.Hit = HitAt(P);
    Over.ContentY = ToContent(P).y();
    if (Data->hasFormat(mime::StripTiles)) {
        // A tile drag whose token does not match comes from another strip or process and counts as
        // Other, which the enter refuses.
        const bool Ours = Data->data(mime::StripTiles).startsWith(Token_ + ":");
        Over.Source = Ours ? TDragSource::Tiles : TDragSource::Other;
    } else if (Data->hasFormat(mime::PhotoList)) {
        Over.Source = TDragSource::PhotoList;
        const std::vector<std::string> Paths = DecodePaths(Data->data(mime::PhotoList));
        // Only the first path decides whether a photo-list drag counts as music.
        Over.MusicItem = !Paths.empty() && IsMusicFile(Paths.front());
    } else if (Data->hasFormat(mime::Transition)) {
        Over.Source = TDragSource::Transitions;
    } else if (Data->hasUrls()) {
        Over.Source = TDragSource::Files;
    }
    return Over;
}

void TSlideStrip::dragEnterEvent(QDragEnterEvent* Event) {
    const TDragOver Over = DragOver(Event->mimeData(), Event->position().toPoint());
    // whatever may be dropped somewhere on the strip enters (a refused enter would end the moves); each place
    // then decides as the pointer moves over it
    if (Over.Source == TDragSource::Other) return Event->ignore();
    UpdateDrag(Event);
    Event->acceptProposedAction();
}

void TSlideStrip::dragMoveEvent(QDragMoveEvent* Event) {
    UpdateDrag(Event);
}

void TSlideStrip::UpdateDrag(QDragMoveEvent* Event) {
    const QPoint P = Event->position().toPoint();
    const TDragOver Over = DragOver(Event->mimeData(), P);
    const TDropDecision Decision = DecideDrag(Project_, Over);
    if (Decision.Accept)
        Event->acceptProposedAction();
    else
        Event->ignore(QRect(P, QSize(1, 1)));
    const std::optional<QRect> Marker =
        Decision.MarkerTileX ? std::optional<QRect>(MarkerRect(*Decision.MarkerTileX)) : std::nullopt;
    // The marker is repainted only when it changes.
    if (Marker != Marker_) {
        Marker_ = Marker;
        viewport()->update();
    }
    // a dragged tile scrolls the strip while the pointer is at its left or right edge
    EdgeDirection_ = 0;
    // Only tiles from this strip scroll it at the edges; other drags just get the marker.
    if (Over.Source == TDragSource::Tiles) {
        if (P.x() <= ScrollMargin) EdgeDirection_ = -1;
        if (P.x() >= viewport()->width() - 1 - ScrollMargin) EdgeDirection_ = 1;
    }
    if (EdgeDirection_ != 0) {
        // The first step comes at once, then the timer repeats it every 30 ms until the pointer
        // leaves the edge.
        if (!EdgeTimer_.isActive()) {
            EdgeScroll();
            EdgeTimer_.start();
        }
    } else {
        EdgeTimer_.stop();
    }
}

void TSlideStrip::EdgeScroll() {
    // The scroll bar clamps the value to its range, so edge scrolling stops at either end.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + EdgeDirection_ * ScrollStep);
}

void TSlideStrip::dragLeaveEvent(QDragLeaveEvent*) {
    EdgeTimer_.stop();
    Marker_.reset();
    viewport()->update();
}

void TSlideStrip::dropEvent(QDropEvent* Event) {
    EdgeTimer_.stop();
    Marker_.reset();
    viewport()->update();
    const QMimeData* Data = Event->mimeData();
    const TDragOver Over = DragOver(Data, Event->position().toPoint());
    int Dragged = -1;
    // The dragged tile's index is the third colon-separated part of the payload written by
    // StartTileDrag.
    if (Over.Source == TDragSource::Tiles) Dragged = Data->data(mime::StripTiles).split(':').value(2).toInt();
    const TDropAction Action = DecideDrop(Project_, Over, Dragged);
    if (Action.What == TDropAction::Nothing) return Event->ignore();
    Event->acceptProposedAction();
    // The work (working copies, progress) happens after the drag has ended, so the program that dragged is
    // not kept waiting.
    std::vector<std::string> Paths;
    if (Over.Source == TDragSource::PhotoList) Paths = DecodePaths(Data->data(mime::PhotoList));
    if (Over.Source == TDragSource::Files)
        for (const QUrl& Url : Data->urls())
            if (std::string P = LocalPath(Url); !P.empty()) Paths.push_back(std::move(P));
    // Only ApplyTransition uses Effect; for other drags the format is absent and the text is
    // empty.
    const QString Effect = QString::fromUtf8(Data->data(mime::Transition));
    // The lambda holds its own copies of Action, Paths and Effect, since the drag's mime data is
    // not used once dropEvent returns.
    QMetaObject::invokeMethod(
        this,
        [this, Action, Paths = std::move(Paths), Effect] {
            switch (Action.What) {
                case TDropAction::AppendPhotos:
                    // An index of -1 asks for the photos to be added at the end.
                    emit PhotosDropped(Paths, -1);
                    break;
                case TDropAction::InsertPhotos:
                    emit PhotosDropped(Paths, Action.Index);
                    break;
                case TDropAction::AddMusicItems:
                    emit MusicDropped(Paths);
                    break;
                case TDropAction::ApplyTransition:
                    emit TransitionDropped(Action.Index, Effect);
                    break;
                case TDropAction::MoveTiles:
                    emit TilesMoved(Action.Index);
                    break;
                case TDropAction::AddFiles:
                    emit FilesDropped(Paths);
                    break;
                case TDropAction::Nothing:
                    break;
            }
        },
        Qt::QueuedConnection);
}
