// What the window tests share: a QApplication on the offscreen platform, dialogs answered by the test, a
// sandbox folder with generated pictures, and a main window set up in it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "MainForm.h"
#include "copies/WorkingCopyQueue.h"
#include "forms/UserDialogs.h"
#include "player/MovieScreen.h"

namespace uitest {

// Runs the event loop until Done() holds or the time is up; true when it held.
inline bool WaitFor(const std::function<bool()>& Done, int TimeoutMs = 15000) {
    QElapsedTimer Clock;
    Clock.start();
    QTimer Tick;  // wakes the sleeping loop to look again
    Tick.start(10);
    while (!Done()) {
        if (Clock.elapsed() > TimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Answers the window's questions from a script and records what it was told.
struct TScriptedDialogs : TUserDialogs {
    std::vector<QString> Messages;
    std::vector<QString> Questions;
    std::deque<TAnswer> Answers;        // AskYesNoCancel, in order; Cancel when empty
    std::deque<bool> YesNo;             // AskYesNo; No when empty
    std::deque<QString> Files;          // OpenFile, SaveFile, ChooseFolder; empty when none is left
    std::deque<QStringList> FileLists;  // OpenFiles
    int Choosers = 0;

    std::vector<QString> Actions;    // the extra button of each MessageWithAction
    std::deque<bool> ActionAnswers;  // whether that button is pressed; OK when empty

    void Message(const QString& Text, TMessageIcon) override { Messages.push_back(Text); }
    bool MessageWithAction(const QString& Text, TMessageIcon, const QString& Action) override {
        Messages.push_back(Text);
        Actions.push_back(Action);
        return Take(ActionAnswers, false);
    }
    TAnswer AskYesNoCancel(const QString& Text) override {
        Questions.push_back(Text);
        return Take(Answers, TAnswer::Cancel);
    }
    bool AskYesNo(const QString& Text) override {
        Questions.push_back(Text);
        return Take(YesNo, false);
    }
    QString OpenFile(const QString&, const QString&, const QString&) override { return Chooser(); }
    QString LastFilter;  // of the last OpenFiles
    QString LastFolder;  // where the last OpenFiles opened
    QStringList OpenFiles(const QString&, const QString& Folder, const QString& Filter) override {
        ++Choosers;
        LastFilter = Filter;
        LastFolder = Folder;
        return Take(FileLists, QStringList());
    }
    QString SaveFile(const QString&, const QString&, const QString&, const QString&) override {
        return Chooser();
    }
    QString ChooseFolder(const QString&, const QString&) override { return Chooser(); }

  private:
    QString Chooser() {
        ++Choosers;
        return Take(Files, QString());
    }
    template <typename T>
    static T Take(std::deque<T>& From, T Default) {
        if (From.empty()) return Default;
        T V = From.front();
        From.pop_front();
        return V;
    }
};

// A movie screen that writes down what it is asked to play, in place of the web player; it "plays" as soon as
// the event loop turns.
struct TFakeScreen : TMovieScreen {
    using TMovieScreen::TMovieScreen;
    QStringList Played;
    int Stops = 0;
    void PlayFile(const QString& Path) override {
        Played << Path;
        QTimer::singleShot(0, this, [this] { emit Playing(0); });
    }
    void Stop() override { ++Stops; }
};

inline TMovieScreen* MakeFakeScreen(QWidget* Parent) {
    return new TFakeScreen(Parent);
}

// A folder of its own for each test, removed afterwards.
class TSandbox {
  public:
    QString Path(const QString& Name = {}) const { return Dir_.path() + "/" + Name; }
    std::string Bytes(const QString& Name = {}) const { return QFile::encodeName(Path(Name)).toStdString(); }
    // A JPEG of a solid colour.
    QString Picture(const QString& Name, QColor Colour, QSize Size = {320, 240}) const {
        QDir().mkpath(QFileInfo(Path(Name)).absolutePath());
        QImage Image(Size, QImage::Format_RGB32);
        Image.fill(Colour);
        Image.save(Path(Name), nullptr, 90);
        return Path(Name);
    }
    void Write(const QString& Name, const QByteArray& Bytes) const {
        QDir().mkpath(QFileInfo(Path(Name)).absolutePath());
        QFile F(Path(Name));
        F.open(QIODevice::WriteOnly);
        F.write(Bytes);
    }
    QByteArray Read(const QString& Name) const {
        QFile F(Path(Name));
        F.open(QIODevice::ReadOnly);
        return F.readAll();
    }

  private:
    QTemporaryDir Dir_;
};

// The application's folder of this build, beside the test programs.
std::string ProgramFolderOfBuild();

// A main window in a sandbox: its settings file, work folder and pictures folder are the sandbox's.
struct TWindowFixture : ::testing::Test {
    TSandbox Box;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMainForm> Form;

    TMainFormEnvironment Environment() {
        TMainFormEnvironment E;
        E.ProgramFolder = ProgramFolderOfBuild();
        E.WorkFolder = Box.Bytes("work/");
        E.SettingsFile = Box.Bytes("pictavo.ini");
        E.Dialogs = &Dialogs;
        E.PicturesFolder = Box.Path("Pictures");
        E.MakeScreen = MakeFakeScreen;
        QDir().mkpath(Box.Path("Pictures"));
        return E;
    }
    TMainForm& Open() {
        Form = std::make_unique<TMainForm>(Environment());
        Form->show();
        EXPECT_TRUE(WaitFor([&] { return Form->WasShown(); }));
        return *Form;
    }
    // Adds the pictures as the user would, through the Add Photos dialog, and waits until their tiles can
    // show the working copies.
    void AddPhotos(const QStringList& Files) {
        Dialogs.FileLists.push_back(Files);
        Form->AddPhotosWithDialog();
        EXPECT_TRUE(CopiesMade());
    }
    // Waits until every working copy ordered (adding, rotating, new options, undo) is made.
    bool CopiesMade() {
        const bool Made = WaitFor([&] { return Form->Copies().Pending() == 0; });
        // what the last of them had to tell is told as the loop turns once more
        QCoreApplication::processEvents();
        return Made;
    }
};

}  // namespace uitest
