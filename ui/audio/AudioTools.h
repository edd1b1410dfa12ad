// TAudioTools: the music preview. It plays one music file of the project through Qt Multimedia, again from
// the start each time it ends, until stopped; pauses and goes on; jumps a tenth of the music on or back;
// scrolls "Playing ..." through a status panel and shows the time played and the music's length in another.
// Music that cannot be played, on a machine without a sound device too, is said instead of "Playing ...".
// It also measures music files for the music line.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class TUserDialogs;

class TAudioTools : public QObject {
    Q_OBJECT
  public:
    // Panel shows the playback text; messages go through Dialogs.
    TAudioTools(QLabel* Panel, TUserDialogs& Dialogs, QObject* Parent = nullptr);
    ~TAudioTools() override;

    // Plays FileName from the start. Nothing happens for an empty name, a missing file, or while music plays;
    // a file that cannot be played is reported. The file is checked away from the window, so playing begins
    // a moment later.
    void Play(const QString& FileName);
    // Ends playback and empties the panel; nothing happens when nothing plays.
    void Stop();
    // Holds the music where it is, and goes on from there; only while playing.
    void Pause();
    void Resume();
    bool Paused() const { return Paused_; }
    // Where the time played and the length are shown ("0:42 / 3:05") while music plays.
    void SetTimePanel(QLabel* Panel);
    QString TimeText() const;
    // Whether output can be heard: a sound device is there. Tests put their own answer in.
    void SetDeviceCheck(std::function<bool()> Check) { DeviceCheck_ = std::move(Check); }
    // A tenth of the music on or back, while playing; past the end or the start it begins again.
    void Forward();
    void Backward();

    // From Play until Stop, the file's check included.
    bool Playing() const { return State_ != TState::Idle; }
    const QString& FileName() const { return FileName_; }
    // Position in percent of the music, 0 to 100, as of the last tick.
    int Percent() const { return Percent_; }
    // Milliseconds into the music.
    qint64 Position() const;
    // Index of the first character the panel shows of the scrolling text.
    int MarqueePosition() const { return Marquee_; }

    // The length of a music file as "mm:ss"; a file that exists but cannot be read is reported and gives
    // "00:00".
    static std::string MusicLength(const std::string& FileName, TUserDialogs& Dialogs);

  signals:
    // Playback ended: by Stop, or because the file could not be played.
    void Stopped();
    // Playing, paused or stopped changed.
    void StateChanged();

  private:
    enum class TState { Idle, Checking, Playing };
    struct TCheck {
        bool Readable = false;
        qint64 LengthMs = 0;
    };

    void Checked(const TCheck& Result);
    void CreatePlayer();
    void Restart();
    void SeekPercent(int Percent);
    void Tick();
    void Ended();
    void Fail(const QString& Reason);
    qint64 Length() const;
    void ShowStatus(const QString& Text);
    void ShowTime();
    QString MarqueeText() const;

    QPointer<QLabel> Panel_;
    QPointer<QLabel> TimePanel_;
    std::function<bool()> DeviceCheck_;
    TUserDialogs& Dialogs_;
    QMediaPlayer* Player_ = nullptr;
    QAudioOutput* Output_ = nullptr;
    QFutureWatcher<TCheck>* Check_ = nullptr;
    QTimer Timer_;
    TState State_ = TState::Idle;
    QString FileName_;
    qint64 LengthMs_ = 0;  // as the project's reader measured it
    int Percent_ = 0;
    int Marquee_ = 0;
    int MarqueePercent_ = 0;  // the percent at which the marquee last moved
    bool Advanced_ = false;   // the position moved since the music (re)started
    bool Paused_ = false;
};
