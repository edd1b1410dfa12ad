// FlashPlayer.exe, the projector: plays the movie appended to its own file (or, for convenience, the SWF
// file named by its first argument) in a window of the movie's size, with Ruffle's web player.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "AppendedMovie.h"
#include "PlayerWindow.h"
#include "ProjectorScheme.h"

namespace {
// Chromium's sandbox refuses to run as root, and a bare X server such as Xvfb has no GPU to speak of; the
// flags those need are added then, and only then, to whatever the user set.
void PrepareChromium() {
    QStringList Flags =
        QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).split(' ', Qt::SkipEmptyParts);
    const auto Add = [&Flags](const QString& Flag) {
        if (!Flags.contains(Flag)) Flags << Flag;
    };
    const bool Root = geteuid() == 0;
    const bool BareX = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                       qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP") &&
                       qEnvironmentVariableIsEmpty("XDG_SESSION_TYPE");
    if (Root) Add("--no-sandbox");
    if (Root || BareX) Add("--disable-gpu");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", Flags.join(' ').toLocal8Bit());
    // The engine's report of its graphics set-up is for developers, not for whoever plays a slideshow.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext=false");
}

// Errors go to the standard error stream; a projector started from the desktop also shows them in a box.
// PICTAVO_NO_DIALOGS keeps scripts and tests free of boxes.
int Fail(int& argc, char** argv, const QString& Message, int ExitCode) {
    std::fprintf(stderr, "FlashPlayer: %s\n", qUtf8Printable(Message));
    const bool Display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (Display && !isatty(STDERR_FILENO) && qEnvironmentVariableIsEmpty("PICTAVO_NO_DIALOGS")) {
        QApplication App(argc, argv);
        QMessageBox::critical(nullptr, "FlashPlayer", Message);
    }
    return ExitCode;
}
}  // namespace

int main(int argc, char* argv[]) {
    // The movie is found before anything of Qt starts, so a terminal without a display still gets the
    // message.
    const QString Self = QFileInfo("/proc/self/exe").canonicalFilePath();
    QString Title = QFileInfo(Self).completeBaseName();
    std::vector<uint8_t> Movie;
    TMovieFrame Frame;
    try {
        if (auto Appended = ReadAppendedMovie("/proc/self/exe")) {
            Movie = std::move(*Appended);
        } else if (argc > 1) {
            Movie = ReadMovieFile(argv[1]);
            Title = QFileInfo(QString::fromLocal8Bit(argv[1])).fileName();
        } else {
            return Fail(argc, argv,
                        "No movie is attached to this player (" + Self +
                            "). Publish a slideshow as an executable, or name an SWF file to play: "
                            "FlashPlayer.exe MOVIE.swf",
                        2);
        }
        Frame = ReadMovieFrame(Movie);
    } catch (const std::exception& Error) {
        return Fail(argc, argv, QString("The movie cannot be played: ") + Error.what(), 1);
    }

    PrepareChromium();
    TProjectorScheme::Register();
    QApplication App(argc, argv);
    App.setApplicationName("FlashPlayer");
    TPlayerWindow Window(
        QByteArray(reinterpret_cast<const char*>(Movie.data()), static_cast<qsizetype>(Movie.size())), Frame,
        Title);
    Movie = {};
    Window.show();
    return App.exec();
}
