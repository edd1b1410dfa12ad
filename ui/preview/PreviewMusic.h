// The show's music in the preview: the song that plays at the shown moment, from its place in that song,
// following play, pause and every seek. A song that cannot be played, or a machine without a sound device,
// is said through Failed, once; the pictures go on without it.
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

    // Which play sounds at T (ms) and how far into its song; Play -1 when none does.
    struct TCue {
        int Play = -1;
        qint64 Offset = 0;
        bool operator==(const TCue&) const = default;
    };
    static TCue CueAt(const std::vector<TSoundPlay>& Plays, double T);

    // The show plays from T, or moved to T while playing.
    void Play(double T);
    // The show went on to T by itself: a new song starts when one begins.
    void Follow(double T);
    void Pause();

    // The file of the song playing, empty when none is; where the player is in it (ms), and whether it
    // sounds.
    QString Playing() const { return Playing_; }
    qint64 Position() const;
    bool Sounding() const;
    const QString& Problem() const { return Problem_; }

  signals:
    void Failed(const QString& Text);

  private:
    bool MakePlayer();
    void Fail(const QString& Text);

    std::vector<TSoundPlay> Plays_;
    std::vector<std::string> Files_;
    QMediaPlayer* Player_ = nullptr;
    QAudioOutput* Output_ = nullptr;
    TCue Cue_;
    QString Playing_;
    QString Problem_;
};
