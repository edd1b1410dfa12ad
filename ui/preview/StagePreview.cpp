/*
 * Plays the show on a widget of its own: a timer ticks at the frame rate, the elapsed clock sets
 * the position, the renderer draws that moment from the artwork, and the screen paints the frame
 * into the stage rectangle. SetShow builds the artwork per show and Render builds the renderer on
 * demand; the renderer is dropped before the artwork, and whenever pictures change, so its frame
 * is drawn anew. Complete_ says whether the last new frame needed no placeholder; only incomplete
 * frames are redrawn when pictures arrive. Music follows the show's own sound plays or, with a
 * crossfade set, the music line planned as the published show plays it, whose beats also mark the
 * timeline.
 */
#include "StagePreview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Caption.h"
#include "MusicStarts.h"
#include "MusicTiming.h"
#include "PreviewArtwork.h"
#include "PreviewMusic.h"
#include "StageRenderer.h"
#include "TimeLine.h"
#include "audio/MusicBeats.h"

// The surface the stage is painted on.
class TStagePreview::TScreen : public QWidget {
  public:
    explicit TScreen(TStagePreview& Owner) : QWidget(&Owner), Owner_(Owner) {
        setObjectName("stageScreen");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // PaintStage fills the whole area itself, so no background erase is needed.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QSize sizeHint() const override {
        const TPreviewShow* Show = Owner_.Show();
        return Show ? QSize(Show->Options().Width, Show->Options().Height) : QSize(640, 480);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter Painter(this);
        // The frame is drawn into StageRect within the given area.
        Owner_.PaintStage(Painter, rect());
    }

  private:
    TStagePreview& Owner_;
};

namespace {

// How many photos ahead of the shown one are decoded before they are needed.
constexpr size_t LookAhead = 3;

}  // namespace

TStagePreview::TStagePreview(QWidget* Parent) : QWidget(Parent) {
    setObjectName("stagePreview");
    setFocusPolicy(Qt::StrongFocus);
    Screen_ = new TScreen(*this);
    TimeLine_ = new TTimeLine(this);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(2);
    Layout->addWidget(Screen_, 1);
    Layout->addWidget(TimeLine_);
    connect(TimeLine_, &TTimeLine::Seeked, this, &TStagePreview::Seek);
    // Each tick renders one frame, so the timer is kept precise.
    Timer_.setTimerType(Qt::PreciseTimer);
    connect(&Timer_, &QTimer::timeout, this, &TStagePreview::Tick);
}

TStagePreview::~TStagePreview() {
    // the renderer draws with the artwork: it goes first
    Renderer_.reset();
}

void TStagePreview::SetShow(std::unique_ptr<TPreviewShow> Show, bool Music) {
    // Playback stops before the renderer, artwork and music it uses are dropped, the renderer
    // before the artwork it draws with.
    Pause();
    Renderer_.reset();
    Artwork_.reset();
    delete Music_;
    Music_ = nullptr;
    Show_ = std::move(Show);
    WantMusic_ = Music;
    // Frame_ pointed into the dropped renderer.
    Frame_ = nullptr;
    Position_ = 0;
    if (!Show_) {
        TimeLine_->SetShow(0, {});
        ShowBeats();
        Screen_->update();
        return;
    }
    const TSlideshowOptions& O = Show_->Options();
    Artwork_ = std::make_unique<TPreviewArtwork>(Show_->SlidePictures(), QSize(O.Width, O.Height));
    connect(Artwork_.get(), &TPreviewArtwork::Arrived, this, &TStagePreview::Arrived);
    // Copies still being made carry over to the new artwork.
    for (const auto& [File, Name] : Preparing_)
        Artwork_->Preparing(File, Name, ColorOfValue(O.BackgroundColor));
    TimeLine_->SetShow(Show_->Length(), Show_->PhotoStarts());
    TimeLine_->SetPosition(0);
    ShowBeats();
    // E.g. FrameRate 30 gives 1000/30 ≈ 33 ms; a rate of 0 counts as 1, giving 1000 ms.
    Timer_.setInterval(std::max(1, static_cast<int>(std::lround(1000.0 / std::max(1, O.FrameRate)))));
    Render();
}

void TStagePreview::SetBeatSource(TMusicBeats* Beats, const TEntryList& MusicLine,
                                  std::optional<int32_t> Crossfade) {
    if (Beats_) Beats_->disconnect(this);
    Beats_ = Beats;
    MusicLine_.clear();
    std::vector<std::string> Files;
    for (const auto& Song : MusicLine) {
        // The song entries are copied, so later changes to the line do not reach the preview.
        MusicLine_.push_back(std::make_unique<TSlideImageData>(*Song));
        Files.push_back(Song->OriginalFile);
    }
    Crossfade_ = Crossfade;
    if (Beats_) {
        connect(Beats_, &TMusicBeats::Ready, this, &TStagePreview::ShowBeats);
        // Beats are asked for; Ready redraws the timeline's marks.
        Beats_->Want(Files);
    }
    ShowBeats();
}

std::vector<TMusicPlay> TStagePreview::MusicPlan() const {
    // the songs placed as the published show plays them, cut where the show ends
    std::vector<TMusicPlay> Plan =
        PlanMusic(ListedSongs(MusicLine_, Beats_ ? Beats_->KnownLength() : TKnownLength{}), Crossfade_);
    // Needs a show; only with a crossfade are the songs cut where the show ends.
    if (Crossfade_) EndMusicWithShow(Plan, std::llround(Show_->Length()), *Crossfade_);
    return Plan;
}

void TStagePreview::ShowBeats() {
    // Without a show or a beats source the timeline shows no beats.
    if (!Show_ || !Beats_) return TimeLine_->SetBeats({});
    TimeLine_->SetBeats(BeatsInShow(MusicPlan(), Beats_->SongBeats(MusicLine_)));
}

std::vector<TSoundPlay> TStagePreview::CrossfadingPlays() const {
    // each by its number on the music line
    std::vector<TSoundPlay> Plays;
    for (const TMusicPlay& P : MusicPlan())
        Plays.push_back({static_cast<int32_t>(P.Song), double(P.Start), double(P.Length), double(P.FadeIn),
                         double(P.FadeOut)});
    return Plays;
}

std::vector<std::string> TStagePreview::MusicFiles() const {
    std::vector<std::string> Files;
    for (const auto& Song : MusicLine_) Files.push_back(Song->OriginalFile);
    return Files;
}

QImage TStagePreview::Frame() const {
    return Frame_ ? *Frame_ : QImage();
}

QRect TStagePreview::StageRect() const {
    if (!Show_) return {};
    const QSize Stage(Show_->Options().Width, Show_->Options().Height);
    // E.g. stage 800x600 on a 1000x600 screen fits as 800x600 at left 100, top 0; the result is in
    // this widget's coordinates.
    const QSize Fitted = Stage.scaled(Screen_->size(), Qt::KeepAspectRatio);
    const QRect Local((Screen_->width() - Fitted.width()) / 2, (Screen_->height() - Fitted.height()) / 2,
                      Fitted.width(), Fitted.height());
    return Local.translated(Screen_->pos());
}

void TStagePreview::Render() {
    if (!Show_) return;
    if (!Renderer_) {
        const TSlideshowOptions& O = Show_->Options();
        // Built on demand, so resetting it anywhere makes the next Render draw afresh.
        Renderer_ = std::make_unique<TStageRenderer>(Show_->Timeline(), *Artwork_, O.Width, O.Height,
                                                     ColorOfValue(O.BackgroundColor));
    }
    // the photos about to come are decoded while this one shows
    const size_t Photo = Show_->PhotoAt(Position_);
    const size_t Photos = Show_->PhotoStarts().size();
    // Placeholders counted before drawing tell whether the new frame needed any.
    const int Given = Artwork_->PlaceholdersGiven();
    bool Changed = false;
    Frame_ = &Renderer_->Frame(Position_, &Changed);
    // a frame the renderer had already drawn keeps what it knew of its pictures
    if (Changed) Complete_ = Artwork_->PlaceholdersGiven() == Given;
    // E.g. Photo 2 of 10 with LookAhead 3 visits Next 3, 4 and 5 and wants slides 4, 5 and 6.
    for (size_t Next = Photo + 1; Next < std::min(Photos, Photo + 1 + LookAhead); ++Next)
        Artwork_->Want(static_cast<int32_t>(Next + 1));
    // Only the stage rectangle is repainted, in the screen's coordinates.
    Screen_->update(StageRect().translated(-Screen_->pos()));
}

void TStagePreview::SetPreparing(std::map<std::string, QString> Files) {
    Preparing_ = std::move(Files);
    if (!Artwork_) return;
    const QColor Background = ColorOfValue(Show_->Options().BackgroundColor);
    bool Shown = false;
    // The call comes before || so every file reaches the artwork even after one was shown.
    for (const auto& [File, Name] : Preparing_) Shown = Artwork_->Preparing(File, Name, Background) || Shown;
    if (!Shown) return;
    Renderer_.reset();
    Render();
}

void TStagePreview::CopyReady(const std::string& File) {
    Preparing_.erase(File);
    if (!Artwork_) return;
    // the frame shown may hold the copy as it was: it is drawn again (Prepared tells Arrived at once)
    const bool Was = Complete_;
    // Cleared so the Arrived that Prepared emits redraws the frame; restored when no slide shows
    // the file.
    Complete_ = false;
    if (!Artwork_->Prepared(File)) Complete_ = Was;
}

void TStagePreview::Arrived() {
    emit PicturesArrived();
    // a frame drawn with a placeholder is drawn again with the picture; the renderer forgets its frame
    if (Complete_ || !Show_) return;
    Renderer_.reset();
    Render();
}

void TStagePreview::PaintStage(QPainter& Painter, const QRect& Area) {
    Painter.fillRect(Area, Qt::black);
    // The black shows around the letterboxed stage, or alone without a frame.
    if (!Frame_) return;
    const QRect Target = StageRect().translated(-Screen_->pos());
    // while the moment moves, speed counts more than the last bit of smoothness
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, !Playing());
    Painter.drawImage(Target, *Frame_);
    // Painted tells whether the painted frame had every picture.
    emit Painted(Complete_);
}

void TStagePreview::Seek(double T) {
    if (!Show_) return;
    // E.g. T -5 becomes 0, and a T past the end becomes the show's length.
    Position_ = std::clamp(T, 0.0, Show_->Length());
    Artwork_->Refocus();
    if (Playing()) {
        // Tick computes the moment as PlayedFrom_ plus elapsed time, so both restart from here.
        PlayedFrom_ = Position_;
        Clock_.restart();
        if (Music_) Music_->Play(Position_);
    }
    TimeLine_->SetPosition(Position_);
    Render();
    emit PositionChanged(Position_);
}

void TStagePreview::Play() {
    if (!Show_ || Playing()) return;
    // from the end, the show plays again from its start
    if (Position_ >= Show_->Length()) Seek(0);
    PlayedFrom_ = Position_;
    Clock_.start();
    Timer_.start();
    // The music player is made once per show, on the first play, only when music is wanted and the
    // show has sound files.
    if (WantMusic_ && !Music_ && !Show_->SoundFiles().empty()) {
        Music_ = Crossfade_ ? new TPreviewMusic(CrossfadingPlays(), MusicFiles(), this)
                            : new TPreviewMusic(Show_->Timeline().SoundPlays(), Show_->SoundFiles(), this);
        connect(Music_, &TPreviewMusic::Failed, this, &TStagePreview::MusicFailed);
    }
    if (Music_) Music_->Play(Position_);
    emit PlayingChanged(true);
}

void TStagePreview::Pause() {
    if (!Playing()) return;
    Timer_.stop();
    Clock_.invalidate();
    if (Music_) Music_->Pause();
    // the still frame is drawn smooth again
    Screen_->update();
    emit PlayingChanged(false);
}

void TStagePreview::TogglePlay() {
    Playing() ? Pause() : Play();
}

void TStagePreview::Tick() {
    if (!Show_ || !Playing()) return;
    // the clock decides the moment: a late tick skips the frames it missed
    const double T = std::min(PlayedFrom_ + static_cast<double>(Clock_.elapsed()), Show_->Length());
    Position_ = T;
    TimeLine_->SetPosition(T);
    Render();
    if (Music_) Music_->Follow(T);
    emit PositionChanged(T);
    // Reaching the end pauses; the next Play starts again from 0.
    if (T >= Show_->Length()) Pause();
}

void TStagePreview::StepForward() {
    if (Show_) Seek(NextMark(Show_->PhotoStarts(), Position_, Show_->Length()));
}

void TStagePreview::StepBack() {
    if (Show_) Seek(PreviousMark(Show_->PhotoStarts(), Position_));
}

void TStagePreview::keyPressEvent(QKeyEvent* Event) {
    // Without a show every key goes to the base class.
    if (!Show_) return QWidget::keyPressEvent(Event);
    switch (Event->key()) {
        case Qt::Key_Space:
            TogglePlay();
            break;
        case Qt::Key_Left:
            StepBack();
            break;
        case Qt::Key_Right:
            StepForward();
            break;
        case Qt::Key_Home:
            Seek(0);
            break;
        case Qt::Key_End:
            Seek(Show_->Length());
            break;
        default:
            // Other keys go to the base class and are not accepted here.
            return QWidget::keyPressEvent(Event);
    }
    Event->accept();
}
