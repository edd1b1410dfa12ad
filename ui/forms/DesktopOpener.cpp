/*
 * Hands a URL to the injected opener or, when none was given, to QDesktopServices. When that
 * reports failure, a warning shows the local path or the address so it can be copied. With a
 * Folder, the warning offers a button that opens that folder through Open. If the folder fails
 * too, it is reported again, this time without a button.
 */
#include "DesktopOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include "UserDialogs.h"

TDesktopOpener::TDesktopOpener(TUserDialogs& Dialogs, TOpenUrl OpenUrl)
    : Dialogs_(Dialogs), OpenUrl_(std::move(OpenUrl)) {}

bool TDesktopOpener::HandOver(const QUrl& Target) const {
    return OpenUrl_ ? OpenUrl_(Target) : QDesktopServices::openUrl(Target);
}

bool TDesktopOpener::Open(const QUrl& Target, const QString& Folder) {
    if (HandOver(Target)) return true;
    TellFailure(Target, Folder);
    return false;
}

void TDesktopOpener::TellFailure(const QUrl& Target, const QString& Folder) {
    const QString Where = Target.isLocalFile() ? Target.toLocalFile() : Target.toString();
    const QString Text =
        QCoreApplication::translate(
            "TDesktopOpener", "The desktop could not open this. Copy it from here to open it yourself:") +
        "\n\n" + Where;
    if (Folder.isEmpty()) return Dialogs_.Message(Text, TMessageIcon::Warning);
    const QString Caption = QCoreApplication::translate("TDesktopOpener", "&Open Output Folder");
    if (Dialogs_.MessageWithAction(Text, TMessageIcon::Warning, Caption)) Open(QUrl::fromLocalFile(Folder));
}
