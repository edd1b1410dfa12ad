#include "PreviewMusic.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <cmath>

TPreviewMusic::TPreviewMusic(std::vector<TSoundPlay> Plays, std::vector<std::string> Files, QObject* Parent)
    : QObject(Parent), Plays_(std::move(Plays)), Files_(std::move(Files)) {}

TPreviewMusic::TCue TPreviewMusic::CueAt(const std::vector<TSoundPlay>& Plays, double T) {
    TCue Cue;
    // a later play takes over from one still sounding, as the songs follow each other
    for (size_t I = 0; I < Plays.size(); ++I)
        if (T >= Plays[I].Start && T < Plays[I].Start + Plays[I].Duration) {
            Cue.Play = static_cast<int>(I);
            Cue.Offset = static_cast<qint64>(std::floor(T - Plays[I].Start));
        }
    return Cue;
}

bool TPreviewMusic::MakePlayer() {
    if (Player_) return true;
    if (!Problem_.isEmpty()) return false;
    // a machine without a sound device would play in silence, saying nothing
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        Fail(tr("The music is not played: there is no sound device."));
        return false;
    }
    Player_ = new QMediaPlayer(this);
    Output_ = new QAudioOutput(this);
    Player_->setAudioOutput(Output_);
    connect(Player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error Error, const QString& Text) {
                if (Error == QMediaPlayer::NoError) return;
                Fail(tr("The music \"%1\" cannot be played: %2").arg(QFileInfo(Playing_).fileName(), Text));
            });
    return true;
}

void TPreviewMusic::Fail(const QString& Text) {
    if (Player_) Player_->stop();
    Playing_.clear();
    if (!Problem_.isEmpty()) return;
    Problem_ = Text;
    emit Failed(Text);
}

void TPreviewMusic::Play(double T) {
    Cue_ = CueAt(Plays_, T);
    if (Cue_.Play < 0 || Plays_[static_cast<size_t>(Cue_.Play)].Sound < 0 ||
        static_cast<size_t>(Plays_[static_cast<size_t>(Cue_.Play)].Sound) >= Files_.size()) {
        Pause();
        Playing_.clear();
        return;
    }
    if (!MakePlayer()) return;
    const QString File =
        QFile::decodeName(QByteArray::fromStdString(Files_[Plays_[static_cast<size_t>(Cue_.Play)].Sound]));
    if (File != Playing_) {
        Playing_ = File;
        Player_->setSource(QUrl::fromLocalFile(File));
    }
    Player_->setPosition(Cue_.Offset);
    Player_->play();
}

void TPreviewMusic::Follow(double T) {
    // within one play the song runs by itself; only a change of play needs the player
    if (CueAt(Plays_, T).Play != Cue_.Play) Play(T);
}

qint64 TPreviewMusic::Position() const {
    return Player_ ? Player_->position() : 0;
}

bool TPreviewMusic::Sounding() const {
    return Player_ && !Playing_.isEmpty() && Player_->playbackState() == QMediaPlayer::PlayingState;
}

void TPreviewMusic::Pause() {
    if (Player_) Player_->pause();
}
