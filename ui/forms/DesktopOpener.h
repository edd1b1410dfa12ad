// Hands files, folders and addresses to the desktop, and says so when the desktop cannot open them: the
// path or the address is shown to be copied, and the folder that holds a file can be opened instead.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class TUserDialogs;

class TDesktopOpener {
  public:
    using TOpenUrl = std::function<bool(const QUrl&)>;
    // OpenUrl hands a target to the desktop; Qt's when null.
    explicit TDesktopOpener(TUserDialogs& Dialogs, TOpenUrl OpenUrl = {});

    // False, after telling the user, when the desktop could not open Target. With a Folder, the message
    // offers "Open Output Folder".
    bool Open(const QUrl& Target, const QString& Folder = {});
    // Tells that Target could not be opened, as Open does.
    void TellFailure(const QUrl& Target, const QString& Folder = {});

  private:
    bool HandOver(const QUrl& Target) const;

    TUserDialogs& Dialogs_;
    TOpenUrl OpenUrl_;
};
