// The modal questions and choosers the window asks the user, behind one interface so that tests answer them
// in place of a person. Message boxes are titled with the main window's caption.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

enum class TMessageIcon { Information, Warning, Error };
enum class TAnswer { Yes, No, Cancel };

class TUserDialogs {
  public:
    virtual ~TUserDialogs() = default;
    virtual void Message(const QString& Text, TMessageIcon Icon) = 0;
    // A message with a button captioned Action beside OK; true when that button was pressed.
    virtual bool MessageWithAction(const QString& Text, TMessageIcon Icon, const QString& /*Action*/) {
        Message(Text, Icon);
        return false;
    }
    // Yes, No and Cancel, warning icon.
    virtual TAnswer AskYesNoCancel(const QString& Text) = 0;
    // Yes and No, warning icon.
    virtual bool AskYesNo(const QString& Text) = 0;
    // File choosers: Filter in Qt's form ("Name (*.a *.b);;All files (*)"); empty answers when cancelled.
    virtual QString OpenFile(const QString& Title, const QString& Folder, const QString& Filter) = 0;
    virtual QStringList OpenFiles(const QString& Title, const QString& Folder, const QString& Filter) = 0;
    // Asks before overwriting; DefaultSuffix is added to a name given without extension.
    virtual QString SaveFile(const QString& Title, const QString& Folder, const QString& Filter,
                             const QString& DefaultSuffix) = 0;
    virtual QString ChooseFolder(const QString& Prompt, const QString& Folder) = 0;
};

// The real ones: Qt's message boxes and file dialogs over Parent.
class TQtDialogs : public TUserDialogs {
  public:
    explicit TQtDialogs(QWidget* Parent) : Parent_(Parent) {}
    void Message(const QString& Text, TMessageIcon Icon) override;
    bool MessageWithAction(const QString& Text, TMessageIcon Icon, const QString& Action) override;
    TAnswer AskYesNoCancel(const QString& Text) override;
    bool AskYesNo(const QString& Text) override;
    QString OpenFile(const QString& Title, const QString& Folder, const QString& Filter) override;
    QStringList OpenFiles(const QString& Title, const QString& Folder, const QString& Filter) override;
    QString SaveFile(const QString& Title, const QString& Folder, const QString& Filter,
                     const QString& DefaultSuffix) override;
    QString ChooseFolder(const QString& Prompt, const QString& Folder) override;

  private:
    QString Caption() const;
    QWidget* Parent_;
};

// The system's texts break lines with CR LF; Qt's boxes want LF.
QString ForDisplay(const std::string& Text);
