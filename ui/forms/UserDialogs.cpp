/*
 * Implements TUserDialogs with Qt. Message boxes are built on the heap over Parent_, run modally,
 * selectable for copying, and deleted through a guard. OpenFile, OpenFiles and ChooseFolder use
 * QFileDialog's static functions; SaveFile builds its own dialog to set a default suffix. Boxes
 * are titled with the parent's top-level window title, or "Pictavo" without a parent.
 */
#include "UserDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

// "a\r\nb" becomes "a\nb". A lone CR is left as it is.
QString ForDisplay(const std::string& Text) {
    QString S = QString::fromStdString(Text);
    S.replace("\r\n", "\n");
    return S;
}

QString TQtDialogs::Caption() const {
    // window() climbs to the top-level window, so a box asked for from a child widget still takes
    // the main window's title.
    return Parent_ ? Parent_->window()->windowTitle() : QString("Pictavo");
}

namespace {

// Error, the only remaining value, maps to Critical.
QMessageBox::Icon BoxIcon(TMessageIcon Icon) {
    return Icon == TMessageIcon::Information ? QMessageBox::Information
           : Icon == TMessageIcon::Warning   ? QMessageBox::Warning
                                             : QMessageBox::Critical;
}

// A box on the heap, held by a guard: if its parent goes while the box is open, nothing is left dangling.
QMessageBox::StandardButton Ask(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title,
                                const QString& Text, QMessageBox::StandardButtons Buttons,
                                QMessageBox::StandardButton Default) {
    QPointer<QMessageBox> Box = new QMessageBox(Icon, Title, Text, Buttons, Parent);
    Box->setDefaultButton(Default);
    Box->setObjectName("messageBox");
    // a path or an address told can be copied from the box
    Box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // exec runs a nested event loop. If Parent is deleted meanwhile, the box goes with it, the
    // QPointer turns null, and deleting a null pointer does nothing.
    const int Result = Box->exec();
    delete Box;
    return static_cast<QMessageBox::StandardButton>(Result);
}

}  // namespace

void TQtDialogs::Message(const QString& Text, TMessageIcon Icon) {
    Ask(Parent_, BoxIcon(Icon), Caption(), Text, QMessageBox::Ok, QMessageBox::Ok);
}

bool TQtDialogs::MessageWithAction(const QString& Text, TMessageIcon Icon, const QString& Action) {
    QPointer<QMessageBox> Box = new QMessageBox(BoxIcon(Icon), Caption(), Text, QMessageBox::Ok, Parent_);
    Box->setObjectName("messageBox");
    Box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Pressing the ActionRole button also closes the box, like OK.
    QPushButton* Button = Box->addButton(Action, QMessageBox::ActionRole);
    Button->setObjectName("btnMessageAction");
    Box->setDefaultButton(QMessageBox::Ok);
    Box->exec();
    // A box already gone with its parent counts as not pressed.
    const bool Pressed = Box && Box->clickedButton() == Button;
    delete Box;
    return Pressed;
}

TAnswer TQtDialogs::AskYesNoCancel(const QString& Text) {
    switch (Ask(Parent_, QMessageBox::Warning, Caption(), Text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
        case QMessageBox::Yes:
            return TAnswer::Yes;
        case QMessageBox::No:
            return TAnswer::No;
        // Cancel, closing the box and any other result all count as Cancel.
        default:
            return TAnswer::Cancel;
    }
}

bool TQtDialogs::AskYesNo(const QString& Text) {
    // Anything but Yes, closing the box included, gives false.
    return Ask(Parent_, QMessageBox::Warning, Caption(), Text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes) == QMessageBox::Yes;
}

QString TQtDialogs::OpenFile(const QString& Title, const QString& Folder, const QString& Filter) {
    return QFileDialog::getOpenFileName(Parent_, Title, Folder, Filter);
}

QStringList TQtDialogs::OpenFiles(const QString& Title, const QString& Folder, const QString& Filter) {
    return QFileDialog::getOpenFileNames(Parent_, Title, Folder, Filter);
}

QString TQtDialogs::SaveFile(const QString& Title, const QString& Folder, const QString& Filter,
                             const QString& DefaultSuffix) {
    // A hand-built dialog, because the static save function takes no default suffix.
    QPointer<QFileDialog> Dialog = new QFileDialog(Parent_, Title, Folder, Filter);
    Dialog->setObjectName("saveDialog");
    Dialog->setAcceptMode(QFileDialog::AcceptSave);
    Dialog->setFileMode(QFileDialog::AnyFile);
    // With "swf", a name typed as "movie" becomes "movie.swf".
    Dialog->setDefaultSuffix(DefaultSuffix);
    QString Chosen;
    // Cancelling, or accepting with nothing selected, leaves Chosen empty.
    if (Dialog->exec() == QDialog::Accepted && !Dialog->selectedFiles().isEmpty())
        Chosen = Dialog->selectedFiles().front();
    delete Dialog;
    return Chosen;
}

QString TQtDialogs::ChooseFolder(const QString& Prompt, const QString& Folder) {
    return QFileDialog::getExistingDirectory(Parent_, Prompt, Folder);
}
