// TFlashForm: the splash window shown while the program starts, one picture filling a borderless window in
// the middle of the screen. The main window closes it when it is first shown.
#pragma once

#include <QWidget>

class TFlashForm : public QWidget {
  public:
    explicit TFlashForm(const QString& PictureFile);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QPixmap Picture_;
};
