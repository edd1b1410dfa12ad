// FlashPlayer.exe, the projector: plays the movie appended to its own file (or, for convenience, the SWF
// file named by its first argument) in a window of the movie's size, with Ruffle's web player.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "AppendedMovie.h"
#include "PlayerWindow.h"
#include "RufflePlayer.h"

namespace {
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
    QString MovieFolder = Self;
    std::vector<uint8_t> Movie;
    TMovieFrame Frame;
    try {
        if (auto Appended = ReadAppendedMovie("/proc/self/exe")) {
            Movie = std::move(*Appended);
        } else if (argc > 1) {
            Movie = ReadMovieFile(argv[1]);
            MovieFolder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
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

    PrepareRufflePlayer();
    QApplication App(argc, argv);
    App.setApplicationName("FlashPlayer");
    TPlayerWindow Window(
        QByteArray(reinterpret_cast<const char*>(Movie.data()), static_cast<qsizetype>(Movie.size())), Frame,
        Title);
    Movie = {};
    // A published executable keeps its photos beside it.
    Window.SetMovieFolder(QFileInfo(MovieFolder).absolutePath() + "/");
    Window.show();
    return App.exec();
}
