/*
 * Shows a fixed 380 x 198 borderless, always-on-top window, centred on the primary screen. The
 * picture is stretched over the whole window, or a solid colour fills it when the picture could
 * not be loaded. WA_DeleteOnClose makes closing the window delete it.
 */
#include "SplashForm.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TFlashForm::TFlashForm(const QString& PictureFile)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Picture_(PictureFile) {
    setObjectName("splash");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(380, 198);
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        move(Screen->geometry().center() - rect().center());
}

void TFlashForm::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    if (Picture_.isNull())
        Painter.fillRect(rect(), QColor(0x1e, 0x3c, 0x72));
    else
        Painter.drawPixmap(rect(), Picture_);
}
