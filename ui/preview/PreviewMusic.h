// The show's music in the preview: the songs that sound at the shown moment, each from its place in its
// song, following play, pause and every seek. Where songs crossfade, both play at once, each at the gain the
// video's mix gives it then. A song that cannot be played, or a machine without a sound device, is said
// through Failed, once; the pictures go on without it.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "ShowTimeline.h"

class QAudioOutput;
class QMediaPlayer;

class TPreviewMusic : public QObject {
    Q_OBJECT
  public:
    TPreviewMusic(std::vector<TSoundPlay> Plays, std::vector<std::string> Files, QObject* Parent = nullptr);

    // Which play sounds at T (ms) and how far into its song; Play -1 when none does. Of two crossfading, the
    // later one.
    struct TCue {
        int Play = -1;
        qint64 Offset = 0;
        bool operator==(const TCue&) const = default;
    };
    static TCue CueAt(const std::vector<TSoundPlay>& Plays, double T);
    // Every play sounding at T, in order, with its gain (0 to 1) through its fades.
    struct TVoice {
        TCue Cue;
        double Gain = 1;
    };
    static std::vector<TVoice> VoicesAt(const std::vector<TSoundPlay>& Plays, double T);

    // The show plays from T, or moved to T while playing.
    void Play(double T);
    // The show went on to T by itself: a song starts when its play begins, gains follow the fades.
    void Follow(double T);
    void Pause();

    // The file of the (later) song playing, empty when none is; where the player is in it (ms), and whether
    // it sounds.
    QString Playing() const;
    qint64 Position() const;
    bool Sounding() const;
    // How many songs sound at once now.
    int Voices() const;
    const QString& Problem() const { return Problem_; }

  signals:
    void Failed(const QString& Text);

  private:
    // A player of its own for each song sounding at once.
    struct TChannel {
        QMediaPlayer* Player = nullptr;
        QAudioOutput* Output = nullptr;
        int Play = -1;
        QString File;
    };
    bool CanPlay();
    // The channel playing Play, if any; one given to it, free or new.
    TChannel* ChannelOf(int Play);
    TChannel* FreeChannel(int Play);
    // Seek: the show moved, so songs already playing go to their place too.
    void Sound(const std::vector<TVoice>& Voices, bool Seek);
    const TChannel* Latest() const;
    void Fail(const QString& Text);
    QString FileOf(int Play) const;

    std::vector<TSoundPlay> Plays_;
    std::vector<std::string> Files_;
    std::vector<TChannel> Channels_;
    QString Problem_;
};
