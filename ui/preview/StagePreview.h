// The show drawn at once by the stage renderer: the stage at the shown moment, scaled into the widget with
// its shape kept, and the time line under it. Space plays and pauses, Left and Right step to the previous and
// next slide's start, Home and End go to the ends; a click or a drag on the time line shows that moment.
// Pictures are decoded on worker threads: a frame shows what is ready and is drawn again as the rest comes.
// Playing follows a clock and drops frames rather than lag; the music follows the shown moment. The time line
// marks the music's beats once they are found away from the window.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "PreviewShow.h"

class TMusicBeats;
class TPreviewArtwork;
class TPreviewMusic;
class TStageRenderer;
class TTimeLine;

class TStagePreview : public QWidget {
    Q_OBJECT
  public:
    explicit TStagePreview(QWidget* Parent = nullptr);
    ~TStagePreview() override;

    // Shows the show from its start, paused. Music: whether playing plays the songs.
    void SetShow(std::unique_ptr<TPreviewShow> Show, bool Music = true);
    const TPreviewShow* Show() const { return Show_.get(); }
    // The music line the show plays, as the songs' lengths and the crossfade (ms) place its songs, and where
    // their beats are found; without it the time line marks none.
    void SetBeatSource(TMusicBeats* Beats, const TEntryList& MusicLine, std::optional<int32_t> Crossfade);

    double Position() const { return Position_; }
    void Seek(double T);
    void Play();
    void Pause();
    void TogglePlay();
    bool Playing() const { return Clock_.isValid(); }
    void StepForward();
    void StepBack();

    TTimeLine* TimeLine() const { return TimeLine_; }
    TPreviewArtwork* Artwork() const { return Artwork_.get(); }
    TPreviewMusic* Music() const { return Music_; }
    // The stage at the shown moment, at the stage's size; null before a show is set.
    QImage Frame() const;
    // Where the stage is shown, in this widget's coordinates.
    QRect StageRect() const;
    // Every picture of the shown frame is decoded.
    bool Complete() const { return Complete_; }

    // The working copies still being made, by file, with their photos' names: their slides show the stage's
    // background naming the photo until CopyReady.
    void SetPreparing(std::map<std::string, QString> Files);
    // A working copy was made, or could not be: its slides show it from now on, the shown frame at once.
    void CopyReady(const std::string& File);
    int Preparing() const { return static_cast<int>(Preparing_.size()); }

  signals:
    void PositionChanged(double T);
    void PlayingChanged(bool Playing);
    // A frame was painted; Complete when none of its pictures was still loading.
    void Painted(bool Complete);
    // A picture was decoded, or found unreadable.
    void PicturesArrived();
    // The music cannot be played; Music()->Problem() says why.
    void MusicFailed();

  protected:
    void keyPressEvent(QKeyEvent* Event) override;

  private:
    class TScreen;
    void Render();
    void Tick();
    void Arrived();
    void PaintStage(class QPainter& Painter, const QRect& Area);
    // The beats found so far of the songs the show plays, onto the time line.
    void ShowBeats();
    // The songs as the published show places them (the length known so far of each).
    std::vector<TMusicPlay> MusicPlan() const;
    // With a crossfade: the songs' plays, and the files they number.
    std::vector<TSoundPlay> CrossfadingPlays() const;
    std::vector<std::string> MusicFiles() const;

    std::unique_ptr<TPreviewShow> Show_;
    std::unique_ptr<TPreviewArtwork> Artwork_;
    std::unique_ptr<TStageRenderer> Renderer_;
    TPreviewMusic* Music_ = nullptr;
    bool WantMusic_ = true;
    TScreen* Screen_ = nullptr;
    TTimeLine* TimeLine_ = nullptr;
    QPointer<TMusicBeats> Beats_;
    TEntryList MusicLine_;
    std::optional<int32_t> Crossfade_;
    const QImage* Frame_ = nullptr;
    double Position_ = 0;
    bool Complete_ = false;
    std::map<std::string, QString> Preparing_;
    QTimer Timer_;
    QElapsedTimer Clock_;  // valid while playing
    double PlayedFrom_ = 0;
};
