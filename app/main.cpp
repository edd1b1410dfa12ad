// pictavo: with no argument or a project file, the desktop application; with a command ("new", "publish",
// "help"), the command line.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>

#include "CommandLine.h"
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

}  // namespace

int main(int Argc, char** Argv) {
    if (IsCommandLine(Argc, Argv)) return RunCommandLine(Argc, Argv);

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
    Environment.SettingsFile = SettingsFileName();
    Environment.PicturesFolder = PicturesFolder();
    TMainForm Form(std::move(Environment));
    Form.SetSplash(Splash);
    if (Argc > 1) Form.SetArgument(QString::fromLocal8Bit(Argv[1]));
    Form.show();
    return App.exec();
}
