/*
 * Plays one music file as a preview. Play first checks on a worker thread that the project's own
 * reader can measure the file; only then does Checked make the player, start the 100 ms timer and
 * play. The state goes Idle, Checking, Playing and back to Idle through Stop, which every failure
 * path also runs. Tick turns the player's position into a percent that drives the time panel and a
 * marquee scrolling one character per two percent; end of media restarts from 0 unless the
 * position never moved. MusicLength, separate from playback, formats a file's length and reports
 * an unreadable one.
 */
#include "AudioTools.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>

#include "MovieMusic.h"
#include "MusicLength.h"
#include "forms/UserDialogs.h"

namespace {

constexpr int TickMs = 100;

// "m:ss" of a time in ms.
QString Clock(qint64 Ms) {
    // Negative times show as 0; 65000 ms gives "1:05", with the seconds padded to two digits.
    const qint64 Seconds = std::max<qint64>(0, Ms) / 1000;
    return QString("%1:%2").arg(Seconds / 60).arg(Seconds % 60, 2, 10, QChar('0'));
}

}  // namespace

TAudioTools::TAudioTools(QLabel* Panel, TUserDialogs& Dialogs, QObject* Parent)
    : QObject(Parent),
      Panel_(Panel),
      DeviceCheck_([] { return !QMediaDevices::defaultAudioOutput().isNull(); }),
      Dialogs_(Dialogs) {
    Timer_.setInterval(TickMs);
    connect(&Timer_, &QTimer::timeout, this, &TAudioTools::Tick);
    Check_ = new QFutureWatcher<TCheck>(this);
    connect(Check_, &QFutureWatcher<TCheck>::finished, this, [this] {
        // a check that Stop overtook, or that a later Play replaced, has nothing left to start
        if (State_ == TState::Checking && Check_->future().isValid()) Checked(Check_->result());
    });
}

TAudioTools::~TAudioTools() {
    // the owner is going: it is told nothing
    blockSignals(true);
    Stop();
}

void TAudioTools::Play(const QString& FileName) {
    // Playing() is already true during the check, so a second Play before the player starts is
    // ignored too.
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile() || Playing()) return;
    State_ = TState::Checking;
    FileName_ = FileName;
    Percent_ = Marquee_ = MarqueePercent_ = 0;
    ShowStatus(QString("Playing %1 ...").arg(QFileInfo(FileName).fileName()));
    // the project's own reader must be able to use the file, as publishing will; a large file is read away
    // from the window
    const std::string Bytes = QFile::encodeName(FileName).toStdString();
    Check_->setFuture(QtConcurrent::run([Bytes] {
        TCheck Result;
        std::string Problem;
        const double Seconds = MusicSeconds(Bytes, &Problem);
        Result.Readable = Problem.empty();
        // Seconds become truncated milliseconds, 2.5 s giving 2500; Readable depends only on
        // whether the reader reported a problem.
        Result.LengthMs = static_cast<qint64>(Seconds * 1000);
        return Result;
    }));
}

void TAudioTools::Checked(const TCheck& Result) {
    if (!Result.Readable) return Fail(QString());
    LengthMs_ = Result.LengthMs;
    if (LengthMs_ <= 0) return Stop();  // nothing to hear
    // without a device the player would play in silence, and "Playing ..." would scroll for nothing
    if (!DeviceCheck_()) {
        Stop();
        ShowStatus(tr("The music cannot be played: there is no sound device."));
        return;
    }
    CreatePlayer();
    // The state is Playing before setSource, so an error the player raises during setSource
    // reaches Fail through the handler made in CreatePlayer.
    State_ = TState::Playing;
    Advanced_ = false;
    Paused_ = false;
    Timer_.start();
    ShowTime();
    emit StateChanged();
    Player_->setSource(QUrl::fromLocalFile(FileName_));
    // a source refused at once has already been reported and stopped
    if (State_ == TState::Playing) Player_->play();
}

void TAudioTools::CreatePlayer() {
    // made on first use, so that a window that never plays never starts the sound system
    if (Player_) return;
    Player_ = new QMediaPlayer(this);
    Output_ = new QAudioOutput(this);
    Player_->setAudioOutput(Output_);
    connect(Player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error Error, const QString& Text) {
                // Errors are acted on only while playing, so those raised after Stop emptied the
                // source are ignored.
                if (State_ == TState::Playing && Error != QMediaPlayer::NoError) Fail(Text);
            });
    connect(Player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus Status) {
        if (State_ == TState::Playing && Status == QMediaPlayer::EndOfMedia) Ended();
    });
}

void TAudioTools::Stop() {
    if (State_ == TState::Idle) return;
    // The state goes Idle first, so the player's signals from stopping and from the emptied source
    // find nothing to act on.
    State_ = TState::Idle;
    Timer_.stop();
    if (Player_) {
        Player_->stop();
        Player_->setSource(QUrl());  // lets go of the file
    }
    ShowStatus(QString());
    Percent_ = Marquee_ = MarqueePercent_ = 0;
    Paused_ = false;
    if (TimePanel_) TimePanel_->clear();
    emit Stopped();
    emit StateChanged();
}

void TAudioTools::Pause() {
    if (State_ != TState::Playing || Paused_) return;
    Paused_ = true;
    Timer_.stop();
    Player_->pause();
    emit StateChanged();
}

void TAudioTools::Resume() {
    if (State_ != TState::Playing || !Paused_) return;
    Paused_ = false;
    Player_->play();
    Timer_.start();
    emit StateChanged();
}

void TAudioTools::SetTimePanel(QLabel* Panel) {
    TimePanel_ = Panel;
}

QString TAudioTools::TimeText() const {
    if (State_ != TState::Playing) return QString();
    return Clock(Position()) + " / " + Clock(Length());
}

void TAudioTools::ShowTime() {
    if (TimePanel_) TimePanel_->setText(TimeText());
}

void TAudioTools::Fail(const QString& Reason) {
    const QString Path = QDir::toNativeSeparators(FileName_);
    // The path is read first; Stop runs before the dialog, so the panels are empty and Stopped has
    // been emitted while the message shows.
    Stop();
    QString Text =
        QString("'%1'\n\nFile can not be opened, maybe there is something wrong with the source file!")
            .arg(Path);
    if (!Reason.isEmpty()) Text += "\n\n" + Reason;
    Dialogs_.Message(Text, TMessageIcon::Error);
}

void TAudioTools::Ended() {
    // music that ends before it ever moved would only end again: it cannot be played
    if (!Advanced_) return Fail(QString());
    Restart();
}

void TAudioTools::Restart() {
    // Resets the marquee and Advanced_ as a fresh start does; a paused preview jumps to 0 and
    // stays paused.
    Percent_ = Marquee_ = MarqueePercent_ = 0;
    Advanced_ = false;
    ShowStatus(QString("Playing %1 ...").arg(QFileInfo(FileName_).fileName()));
    Player_->setPosition(0);
    if (!Paused_) Player_->play();
}

void TAudioTools::Forward() {
    if (State_ != TState::Playing) return;
    // At 95 percent Forward restarts instead of seeking to 105; at 40 it seeks to 50.
    if (Percent_ + 10 >= 100) return Restart();
    SeekPercent(Percent_ + 10);
}

void TAudioTools::Backward() {
    if (State_ != TState::Playing) return;
    // At 10 percent or less, Backward goes to the start through Restart rather than seeking to 0
    // or below.
    if (Percent_ - 10 <= 0) return Restart();
    SeekPercent(Percent_ - 10);
}

void TAudioTools::SeekPercent(int Percent) {
    Percent_ = Percent;
    // A 180000 ms file at 50 percent seeks to 90000 ms; play is called again when the player has
    // stopped, at end of media for example, unless paused.
    Player_->setPosition(Length() * Percent / 100);
    if (!Paused_ && Player_->playbackState() != QMediaPlayer::PlayingState) Player_->play();
    ShowTime();
}

qint64 TAudioTools::Length() const {
    const qint64 Decoded = Player_ ? Player_->duration() : 0;
    // The player's decoded duration wins once known; before that, the length measured during Play
    // stands.
    return Decoded > 0 ? Decoded : LengthMs_;
}

qint64 TAudioTools::Position() const {
    return Player_ && State_ == TState::Playing ? Player_->position() : 0;
}

void TAudioTools::Tick() {
    if (State_ != TState::Playing) return;
    const qint64 At = Player_->position();
    const qint64 Length = this->Length();
    // Any position past 0 counts as having played, which Ended uses to tell music that ends at
    // once from music that ran.
    if (At > 0) Advanced_ = true;
    ShowTime();
    if (Length <= 0) return;
    // 45000 ms into 180000 gives 25; the percent is capped at 100.
    Percent_ = static_cast<int>(std::min<qint64>(100, At * 100 / Length));
    // one character further at every second percent
    if (Percent_ % 2 != 0 || Percent_ == MarqueePercent_) return;
    MarqueePercent_ = Percent_;
    const QString Text = MarqueeText();
    Marquee_ = Marquee_ + 1 >= Text.size() ? 0 : Marquee_ + 1;
    ShowStatus(Text.mid(Marquee_));
}

QString TAudioTools::MarqueeText() const {
    // The marquee scrolls the full native path, while the first status after Play and Restart
    // shows the file name only.
    return QString("Playing %1 ...").arg(QDir::toNativeSeparators(FileName_));
}

void TAudioTools::ShowStatus(const QString& Text) {
    if (Panel_) Panel_->setText(Text);
}

std::string TAudioTools::MusicLength(const std::string& FileName, TUserDialogs& Dialogs) {
    std::string Problem;
    const std::string Text = MusicLengthText(FileName, &Problem);
    std::error_code Error;
    // The error dialog appears only for a regular file whose length could not be read; a missing
    // file gives no message, and the error_code overload keeps is_regular_file from throwing.
    if (!Problem.empty() && std::filesystem::is_regular_file(FileName, Error))
        Dialogs.Message("Pictavo encountered an unknown error.\nPlease check your audio file!",
                        TMessageIcon::Error);
    return Text;
}
