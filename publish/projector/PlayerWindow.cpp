#include "PlayerWindow.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>

namespace {
bool IsTrue(const QString& Value) {
    return Value.compare("true", Qt::CaseInsensitive) == 0 || Value == "1" ||
           Value.compare("yes", Qt::CaseInsensitive) == 0;
}
}  // namespace

// The web player is the program's resource (:/ruffle/): a published executable carries everything it needs.
// Its problems go to the standard error stream, where whoever started the projector from a terminal sees
// them.
TPlayerWindow::TPlayerWindow(QByteArray Movie, const TMovieFrame& Frame, const QString& Title)
    : TRufflePlayer(":/ruffle/", "FlashPlayer") {
    SetVerbose(!qEnvironmentVariableIsEmpty("PICTAVO_PROJECTOR_LOG"));
    connect(this, &TRufflePlayer::FSCommand, this, &TPlayerWindow::FSCommand);
    connect(this, &TRufflePlayer::FullScreenRequested, this,
            [this](bool On) { FSCommand("fullscreen", On ? "true" : "false"); });

    setWindowTitle(Title);
    QSize Size(Frame.Width, Frame.Height);
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        Size = Size.boundedTo(Screen->availableSize());  // the player scales the stage into a smaller window
    resize(Size);

    auto* Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(Escape, &QShortcut::activated, this, &TPlayerWindow::LeaveFullScreen);
    Play(std::move(Movie));
}

void TPlayerWindow::FSCommand(const QString& Command, const QString& Args) {
    if (Verbose()) Log(QString("FSCommand %1 %2").arg(Command, Args));
    const QString Name = Command.trimmed().toLower();
    if (Name == "fullscreen") {
        if (IsTrue(Args))
            EnterFullScreen();
        else
            LeaveFullScreen();
    } else if (Name == "quit") {
        close();
    }
}

// The screen's geometry is also set by hand: without a window manager (a kiosk, Xvfb) the full-screen state
// alone changes nothing.
void TPlayerWindow::EnterFullScreen() {
    if (isFullScreen()) return;
    NormalGeometry_ = geometry();
    showFullScreen();
    if (const QScreen* Screen = screen()) setGeometry(Screen->geometry());
}

void TPlayerWindow::LeaveFullScreen() {
    if (!isFullScreen()) return;
    showNormal();
    setGeometry(NormalGeometry_);
}
