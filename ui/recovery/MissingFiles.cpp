/*
 * Offers to search a folder for a project's missing files and returns what FindFilesByName finds
 * there. The user first answers one question, then picks the folder; the search runs on a pool
 * thread while a local event loop waits. A 100 ms timer redraws the progress window, and its
 * Cancel sets the shared stop flag. A report then gives how many of the files were found.
 */
#include "MissingFiles.h"

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>
#include <atomic>
#include <memory>

#include "FileFinder.h"
#include "forms/ProgressForm.h"
#include "forms/UserDialogs.h"

std::map<std::string, std::string> LocateMissingFiles(TUserDialogs& Dialogs, TProgress& Progress,
                                                      const QString& StartFolder, const std::string& Message,
                                                      const std::vector<std::string>& Missing) {
    const QString Offer = ForDisplay(Message) + "\n\nDo you want to look for them in a folder?";
    // Declining the offer or cancelling the folder dialog returns an empty map without searching.
    if (!Dialogs.AskYesNo(Offer)) return {};
    const QString Folder = Dialogs.ChooseFolder(QObject::tr("Look for the missing files in"), StartFolder);
    if (Folder.isEmpty()) return {};

    // Shared with the worker, which captures its own copy of the pointer.
    auto Stop = std::make_shared<std::atomic<bool>>(false);
    const std::string Root = QFile::encodeName(Folder).toStdString();
    QFutureWatcher<std::map<std::string, std::string>> Search;
    QEventLoop Loop;
    QObject::connect(&Search, &QFutureWatcherBase::finished, &Loop, &QEventLoop::quit);
    Search.setFuture(
        QtConcurrent::run([Root, Missing, Stop] { return FindFilesByName(Root, Missing, {}, Stop.get()); }));
    // the progress window keeps the window's events running; its Cancel ends the search
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, [&] {
        if (!Progress.Show(QObject::tr("Looking for the missing files, please wait..."), 0)) *Stop = true;
    });
    Tick.start(100);
    // The loop runs only while the search is still going; the watcher's finished signal ends it.
    if (!Search.isFinished()) Loop.exec();
    Tick.stop();
    Progress.Hide();
    // The search has ended here, so result returns at once; a cancelled search returns what it had
    // found.
    const std::map<std::string, std::string> Found = Search.result();

    QString Report = QObject::tr("%1 of the %2 missing files were found in %3.")
                         .arg(Found.size())
                         .arg(Missing.size())
                         .arg(Folder);
    if (!Found.empty()) Report += "\n\n" + QObject::tr("Save the project to keep their new places.");
    Dialogs.Message(Report, TMessageIcon::Information);
    return Found;
}
