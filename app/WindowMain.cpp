// pictavo-window: the desktop application, opened on the project file given, if any. The program pictavo
// starts it when it is not asked for a command.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <cstdlib>
#include <iostream>

#include "MainForm.h"
#include "Project.h"
#include "RufflePlayer.h"
#include "Settings.h"
#include "forms/SplashForm.h"

namespace {

// The explorer's folder on a first start: the user's pictures folder, else the home folder.
QString PicturesFolder() {
    QString Folder = QString::fromStdString(UserFolder("PICTURES"));
    if (Folder.isEmpty() || !QDir(Folder).exists())
        Folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (Folder.isEmpty() || !QDir(Folder).exists()) Folder = QDir::homePath();
    return Folder;
}

// Whether Qt has a screen to open the window on.
bool HasDisplay() {
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* Value = std::getenv(Name);
        if (Value && *Value) return true;
    }
    return false;
}

}  // namespace

int main(int Argc, char** Argv) {
    // Without a display Qt would abort with its own words.
    if (!HasDisplay()) {
        std::cerr << "pictavo: the window needs a display, and DISPLAY and WAYLAND_DISPLAY are not set.\n"
                     "The commands work without one: pictavo --help\n";
        return 1;
    }

    // the transition preview and the show preview play movies in the web player
    PrepareRufflePlayer();
    QApplication App(Argc, Argv);
    App.setApplicationName("Pictavo");
    App.setDesktopFileName("pictavo");
    const QString Folder = QString::fromStdString(ProgramFolder());
    App.setWindowIcon(QIcon(Folder + "images/pictavo.png"));
    // Outside a desktop session Qt knows no icon theme; the one installed with the program stands in.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("breeze");

    auto* Splash = new TFlashForm(Folder + "images/splash.png");
    Splash->show();
    Splash->repaint();
    QCoreApplication::processEvents();

    TMainFormEnvironment Environment;
    Environment.ProgramFolder = ProgramFolder();
    Environment.WorkFolder = TProject::DefaultWorkFolder();
    Environment.SettingsFile = SettingsFileName("pictavo");
    Environment.PicturesFolder = PicturesFolder();
    TMainForm Form(std::move(Environment));
    Form.SetSplash(Splash);
    if (Argc > 1) Form.SetArgument(QString::fromLocal8Bit(Argv[1]));
    Form.show();
    return App.exec();
}
