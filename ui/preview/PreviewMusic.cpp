/*
 * Turns the show's sound plays into running media players. VoicesAt finds each play sounding at a
 * moment with its equal-power gain, and Sound matches those voices to channels (a player and an
 * output each), reusing channels whose play stopped before making new ones. Play sends every
 * sounding song to its place; Follow only sets gains and starts songs that are not yet playing.
 * The first failure, from a missing sound device or a player error, stops every channel and is
 * reported once; after it CanPlay refuses every song. Latest, the channel with the highest play
 * number, answers what is playing.
 */
#include "PreviewMusic.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>
#include <cmath>

TPreviewMusic::TPreviewMusic(std::vector<TSoundPlay> Plays, std::vector<std::string> Files, QObject* Parent)
    : QObject(Parent), Plays_(std::move(Plays)), Files_(std::move(Files)) {}

std::vector<TPreviewMusic::TVoice> TPreviewMusic::VoicesAt(const std::vector<TSoundPlay>& Plays, double T) {
    std::vector<TVoice> Voices;
    for (size_t I = 0; I < Plays.size(); ++I) {
        const TSoundPlay& P = Plays[I];
        // A play sounds from Start up to, but not at, Start + Duration.
        if (!(T >= P.Start && T < P.Start + P.Duration)) continue;
        // The offset is floored to whole ms and the gain starts at 1; e.g. Start 1000 and T 1500.7
        // give offset 500.
        TVoice V{{static_cast<int>(I), static_cast<qint64>(std::floor(T - P.Start))}, 1};
        // the curves of the video's mix: equal power through a crossfade
        const double In = T - P.Start, Out = P.Start + P.Duration - T;
        // E.g. FadeIn 2000 at In 1000 gives sin(pi/4) ≈ 0.707; at In 0 the gain is 0.
        if (P.FadeIn > 0 && In < P.FadeIn) V.Gain = std::sin(M_PI / 2 * In / P.FadeIn);
        // The minimum keeps the lower gain when a short play is inside both fades at once.
        if (P.FadeOut > 0 && Out < P.FadeOut) V.Gain = std::min(V.Gain, std::sin(M_PI / 2 * Out / P.FadeOut));
        Voices.push_back(V);
    }
    return Voices;
}

TPreviewMusic::TCue TPreviewMusic::CueAt(const std::vector<TSoundPlay>& Plays, double T) {
    // a later play takes over from one still sounding, as the songs follow each other
    const std::vector<TVoice> Voices = VoicesAt(Plays, T);
    // Voices keep the order of Plays, so back() is the sounding play with the highest index; none
    // gives Play -1.
    return Voices.empty() ? TCue{} : Voices.back().Cue;
}

bool TPreviewMusic::CanPlay() {
    // Once a problem is set, no song is started again.
    if (!Problem_.isEmpty()) return false;
    // a machine without a sound device would play in silence, saying nothing
    if (Channels_.empty() && QMediaDevices::defaultAudioOutput().isNull()) {
        Fail(tr("The music is not played: there is no sound device."));
        return false;
    }
    return true;
}

QString TPreviewMusic::FileOf(int Play) const {
    const int Sound = Plays_[static_cast<size_t>(Play)].Sound;
    // A sound number outside Files_ gives an empty name, which Sound skips.
    if (Sound < 0 || static_cast<size_t>(Sound) >= Files_.size()) return {};
    return QFile::decodeName(QByteArray::fromStdString(Files_[static_cast<size_t>(Sound)]));
}

TPreviewMusic::TChannel* TPreviewMusic::ChannelOf(int Play) {
    for (TChannel& C : Channels_)
        if (C.Play == Play) return &C;
    return nullptr;
}

TPreviewMusic::TChannel* TPreviewMusic::FreeChannel(int Play) {
    // A freed channel is reused first, so Channels_ grows only to the most songs sounding at once.
    for (TChannel& C : Channels_)
        if (C.Play < 0) {
            C.Play = Play;
            return &C;
        }
    TChannel C;
    C.Player = new QMediaPlayer(this);
    C.Output = new QAudioOutput(this);
    C.Player->setAudioOutput(C.Output);
    C.Play = Play;
    // The handler keeps the player, not the channel, because push_back may move the channels; the
    // file is looked up when the error comes.
    connect(C.Player, &QMediaPlayer::errorOccurred, this,
            [this, Player = C.Player](QMediaPlayer::Error Error, const QString& Text) {
                if (Error == QMediaPlayer::NoError) return;
                QString File;
                for (const TChannel& Each : Channels_)
                    if (Each.Player == Player) File = Each.File;
                Fail(tr("The music \"%1\" cannot be played: %2").arg(QFileInfo(File).fileName(), Text));
            });
    Channels_.push_back(C);
    // The pointer holds only until the next channel is added, since that may move the vector.
    return &Channels_.back();
}

void TPreviewMusic::Sound(const std::vector<TVoice>& Voices, bool Seek) {
    // songs no longer sounding make room
    for (TChannel& C : Channels_)
        if (std::none_of(Voices.begin(), Voices.end(),
                         [&](const TVoice& V) { return V.Cue.Play == C.Play; })) {
            // Freed channels are paused, not stopped, and marked free with -1.
            if (C.Play >= 0) C.Player->pause();
            C.Play = -1;
        }
    for (const TVoice& V : Voices) {
        const QString File = FileOf(V.Cue.Play);
        if (File.isEmpty() || !CanPlay()) continue;
        TChannel* Own = ChannelOf(V.Cue.Play);
        const bool Running = Own != nullptr;
        TChannel& C = Running ? *Own : *FreeChannel(V.Cue.Play);
        // The volume is set on every call, so running songs follow their fades.
        C.Output->setVolume(static_cast<float>(V.Gain));
        // a song under way runs by itself (its player may still be loading it)
        if (Running && !Seek) continue;
        // The source is set only when the file changes, so a channel reused for the same song is
        // not reloaded.
        if (File != C.File) {
            C.File = File;
            C.Player->setSource(QUrl::fromLocalFile(File));
        }
        C.Player->setPosition(V.Cue.Offset);
        C.Player->play();
    }
}

void TPreviewMusic::Fail(const QString& Text) {
    // Channels are stopped on every call, but the message is kept and emitted only once.
    for (TChannel& C : Channels_) {
        C.Player->stop();
        C.Play = -1;
    }
    if (!Problem_.isEmpty()) return;
    Problem_ = Text;
    emit Failed(Text);
}

void TPreviewMusic::Play(double T) {
    Sound(VoicesAt(Plays_, T), true);
}

void TPreviewMusic::Follow(double T) {
    // within its play a song runs by itself; only its gain follows the fades
    Sound(VoicesAt(Plays_, T), false);
}

void TPreviewMusic::Pause() {
    // Channels keep their plays; the next Play seeks and resumes them.
    for (TChannel& C : Channels_) C.Player->pause();
}

const TPreviewMusic::TChannel* TPreviewMusic::Latest() const {
    const TChannel* Found = nullptr;
    for (const TChannel& C : Channels_)
        if (C.Play >= 0 && (!Found || C.Play > Found->Play)) Found = &C;
    return Found;
}

QString TPreviewMusic::Playing() const {
    const TChannel* C = Latest();
    return C ? C->File : QString();
}

qint64 TPreviewMusic::Position() const {
    const TChannel* C = Latest();
    return C ? C->Player->position() : 0;
}

bool TPreviewMusic::Sounding() const {
    const TChannel* C = Latest();
    return C && !C->File.isEmpty() && C->Player->playbackState() == QMediaPlayer::PlayingState;
}

int TPreviewMusic::Voices() const {
    return static_cast<int>(std::count_if(Channels_.begin(), Channels_.end(), [](const TChannel& C) {
        return C.Play >= 0 && C.Player->playbackState() == QMediaPlayer::PlayingState;
    }));
}
