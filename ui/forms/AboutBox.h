// The About box: the program's name and version, its addresses, and the licences of what comes with it.
#pragma once

#include <QDialog>

class TAboutBox : public QDialog {
  public:
    explicit TAboutBox(QWidget* Parent = nullptr);
    // The text it shows, for tests and for the help.
    static QString Text();
};
