// The slide strip: the photos of the project as tiles with a transition tile between each two and the
// placeholder at the end, the separator, and the music line under them. One painted surface that draws only
// the tiles in view; mouse presses select (StripSelection), tiles are dragged to move them, and photos,
// effects, music and files of other programs are dropped onto it (StripDrop). The keyboard moves the current
// tile and the selected photos (StripKeys); the wheel scrolls. Each music bar shows where its song starts in
// the show and where its beats fall (MusicMarks); the beats are found away from the window (MusicBeats).
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "MusicMarks.h"
#include "StripDrop.h"
#include "TilePictures.h"
#include "audio/MusicBeats.h"

class QMimeData;
class TProject;
class TCopyScheduler;
struct TSlideImageData;

class TSlideStrip : public QAbstractScrollArea {
    Q_OBJECT
  public:
    TSlideStrip(TProject& Project, QWidget* Parent = nullptr);

    // The project's lists or its options changed: sizes, tiles, the songs' starts and the scroll range
    // follow.
    void Relayout();
    void ScrollToEnd();
    // How many times the strip was laid out.
    int Layouts() const { return Layouts_; }
    // Scrolls as little as it takes to show music entry Index whole.
    void ShowMusic(int Index);
    // The tile the keyboard works on, -1 when none; it follows presses of the mouse.
    int Current() const { return Current_; }
    // A tile's picture was made again on disk.
    void PictureChanged(const std::string& FileName);
    TTilePictures& Pictures() { return Pictures_; }
    // While a long loop adds or loads photos, the tiles show no pictures: those in view at its end are read.
    void PausePictures(bool Paused);
    // The beats and lengths of the music files, shared with the show preview.
    TMusicBeats& Beats() { return Beats_; }
    // What music entry Index shows of its song's place in the show, as of the last Relayout and beats found.
    TSongMarks SongMarks(int Index) const;
    // Where the photos' working copies are being made: a tile whose copy is awaited shows it is preparing.
    void SetCopies(const TCopyScheduler* Copies) { Copies_ = Copies; }
    bool Preparing(const TSlideImageData& Entry) const;

    // Where a strip entry or a music entry is on the screen (viewport coordinates).
    QRect EntryOnScreen(int Index) const;
    QRect MusicOnScreen(int Index) const;
    // The move marker's place on the screen, when it shows.
    std::optional<QRect> Marker() const;
    // Whether a selection-changing press came from the music line (playback buttons show) or the strip.
    QSize sizeHint() const override;

  signals:
    // A press changed the selection: a strip entry, a music entry, or nothing is selected now.
    void EntrySelected();
    void MusicSelected();
    void SelectionCleared();
    // Double clicks: a tile with a file, the placeholder, the music hint.
    void PropertiesRequested(int Index);
    void AddPhotosRequested();
    void AddMusicRequested();
    // Drops: photo list items (inserted before Index, or appended when Index is -1), music items of the
    // photo list, an effect onto the transition at Index, selected tiles moved before Index, files of another
    // program.
    void PhotosDropped(const std::vector<std::string>& Paths, int Index);
    void MusicDropped(const std::vector<std::string>& Paths);
    void TransitionDropped(int Index, const QString& Name);
    void TilesMoved(int Index);
    void FilesDropped(const std::vector<std::string>& Paths);

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;

  private:
    QPoint ToContent(QPoint ViewportPoint) const;
    strip::THit HitAt(QPoint ViewportPoint) const;
    strip::TDragOver DragOver(const QMimeData* Data, QPoint ViewportPoint) const;
    void UpdateDrag(QDragMoveEvent* Event);
    void StartTileDrag();
    void EdgeScroll();
    void PaintMarker(QPainter& Painter, QRect Place) const;
    // Scrolls as little as it takes to show Place (content coordinates) whole.
    void EnsureVisible(QRect Place);
    void SetCurrent(int Index);
    // The scroll range for the strip's size.
    void LayOutScroll();
    // The songs' starts and beats from the music line, the crossfade read last and the beats found.
    void PlaceSongs();

    TProject& Project_;
    TTilePictures Pictures_;
    TMusicBeats Beats_;
    std::optional<int32_t> Crossfade_;
    std::vector<TSongMarks> SongMarks_;  // by music entry
    QPoint PressAt_;
    int PressedIndex_ = -1;  // the photo tile under the left button, -1 when none
    bool Dragging_ = false;
    std::optional<QRect> Marker_;  // content coordinates
    QTimer EdgeTimer_;
    int EdgeDirection_ = 0;
    QByteArray Token_;  // names this strip's tile drags
    bool PicturesPaused_ = false;
    const TCopyScheduler* Copies_ = nullptr;
    int Current_ = -1;
    int Layouts_ = 0;
    // TStripLayoutHold: while held, the layout and the scroll to the end wait for the hold to end.
    friend class TStripLayoutHold;
    void Hold(int Delta);
    int Holds_ = 0;
    bool LayoutWaits_ = false;
    bool ScrollWaits_ = false;
};
