// Draws the pictures that come with the application into its "images" folder: the music icons of the strip
// and the explorer ("music24.ico", "music64.ico"), the program's icon (and in "icons" at the sizes of the
// desktop's icon theme) and the splash picture.
//   pictavo-images FOLDER
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// A note pair on a rounded blue square.
QImage MusicIcon(int Size) {
    QImage Icon(Size, Size, QImage::Format_ARGB32);
    Icon.fill(Qt::transparent);
    QPainter P(&Icon);
    P.setRenderHint(QPainter::Antialiasing);
    QLinearGradient Fill(0, 0, 0, Size);
    Fill.setColorAt(0, QColor(0x4a, 0x90, 0xe2));
    Fill.setColorAt(1, QColor(0x1e, 0x3c, 0x72));
    P.setBrush(Fill);
    P.setPen(Qt::NoPen);
    // M is a sixteenth of the side, and the blue square is inset by it on every side; at Size 24,
    // M is 1.5, the square is 21 pixels wide and its corners have a radius of 4.
    const qreal M = Size / 16.0;
    P.drawRoundedRect(QRectF(M, M, Size - 2 * M, Size - 2 * M), Size / 6.0, Size / 6.0);
    P.setBrush(Qt::white);
    // The notes are laid out on a grid of 24 by 24 units, so they scale with the icon; at Size 64,
    // one unit U is about 2.67 pixels.
    const qreal U = Size / 24.0;
    // two heads, two stems, one beam
    P.drawEllipse(QRectF(5 * U, 14.5 * U, 5 * U, 4 * U));
    P.drawEllipse(QRectF(13 * U, 12.5 * U, 5 * U, 4 * U));
    P.drawRect(QRectF(9 * U, 6 * U, 1.3 * U, 10.5 * U));
    P.drawRect(QRectF(17 * U, 4 * U, 1.3 * U, 10.5 * U));
    // The beam runs from the top of the left stem (x 9, y 6) to the right edge of the right stem
    // (17 + 1.3 = 18.3, y 4), and is 2.5 units thick.
    QPainterPath Beam;
    Beam.moveTo(9 * U, 6 * U);
    Beam.lineTo(18.3 * U, 4 * U);
    Beam.lineTo(18.3 * U, 6.5 * U);
    Beam.lineTo(9 * U, 8.5 * U);
    Beam.closeSubpath();
    P.drawPath(Beam);
    return Icon;
}

// Three photos fanned out: the program's icon.
QImage ProgramIcon(int Size) {
    QImage Icon(Size, Size, QImage::Format_ARGB32);
    Icon.fill(Qt::transparent);
    QPainter P(&Icon);
    P.setRenderHint(QPainter::Antialiasing);
    const QColor Skies[] = {QColor(0xf7, 0x97, 0x1e), QColor(0x11, 0x99, 0x8e), QColor(0x2a, 0x52, 0x98)};
    // Each card is drawn over the ones before it, so the third card (blue, not rotated) lies on
    // top.
    const qreal Angles[] = {-14, 8, 0};
    for (int i = 0; i < 3; ++i) {
        // Saving and restoring puts each card's translation and rotation back to the unrotated
        // origin; without it, the rotations would add up from card to card.
        P.save();
        P.translate(Size / 2.0, Size / 2.0);
        P.rotate(Angles[i]);
        // After the translation the card is centred on the icon's middle, at 72% of the side in
        // width and 60% in height.
        const QRectF Card(-Size * 0.36, -Size * 0.3, Size * 0.72, Size * 0.6);
        P.setPen(QPen(QColor(0, 0, 0, 60), Size / 128.0));
        P.setBrush(Qt::white);
        P.drawRoundedRect(Card, Size / 40.0, Size / 40.0);
        const QRectF Photo = Card.adjusted(Size * 0.04, Size * 0.04, -Size * 0.04, -Size * 0.04);
        P.setPen(Qt::NoPen);
        P.setBrush(Skies[i]);
        P.drawRect(Photo);
        if (i == 2) {
            // a play mark on the top photo
            P.setBrush(QColor(255, 255, 255, 230));
            QPainterPath Play;
            Play.moveTo(-Size * 0.08, -Size * 0.12);
            Play.lineTo(Size * 0.14, 0);
            Play.lineTo(-Size * 0.08, Size * 0.12);
            Play.closeSubpath();
            P.drawPath(Play);
        }
        P.restore();
    }
    return Icon;
}

QImage Splash() {
    // Format_RGB32 has no alpha channel, and none is needed: the gradient fills every pixel.
    QImage Picture(380, 198, QImage::Format_RGB32);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    QLinearGradient Fill(0, 0, 380, 198);
    Fill.setColorAt(0, QColor(0x1e, 0x3c, 0x72));
    Fill.setColorAt(1, QColor(0x2a, 0x52, 0x98));
    P.fillRect(Picture.rect(), Fill);
    // The icon is painted at 216 pixels and scaled down into a 108 by 108 square.
    P.drawImage(QRect(24, 45, 108, 108), ProgramIcon(216));
    P.setPen(Qt::white);
    QFont Title("DejaVu Sans", 30, QFont::Bold);
    P.setFont(Title);
    P.drawText(QRect(150, 58, 220, 50), Qt::AlignLeft | Qt::AlignVCenter, "Pictavo");
    QFont Line("DejaVu Sans", 11);
    P.setFont(Line);
    P.drawText(QRect(152, 108, 220, 40), Qt::AlignLeft | Qt::AlignTop,
               "Photo slideshows with\ntransitions, texts and music");
    P.setPen(QColor(255, 255, 255, 160));
    P.setFont(QFont("DejaVu Sans", 8));
    P.drawText(QRect(0, 170, 368, 20), Qt::AlignRight | Qt::AlignVCenter, "Starting...");
    return Picture;
}

bool Save(const QImage& Image, const QString& File, const char* Format) {
    QImageWriter Writer(File, Format);
    if (Writer.write(Image)) return true;
    std::fprintf(stderr, "pictavo-images: %s: %s\n", qPrintable(File), qPrintable(Writer.errorString()));
    return false;
}

}  // namespace

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "Usage: pictavo-images FOLDER\n");
        return 2;
    }
    // This must be set before QGuiApplication is built, so that the tool can paint its images and
    // text without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(Argc, Argv);
    const QString Folder = QString::fromLocal8Bit(Argv[1]) + "/";
    // Because && stops at the first failure, no image after a failed save is written.
    bool Ok = Save(MusicIcon(24), Folder + "music24.ico", "ico") &&
              Save(MusicIcon(64), Folder + "music64.ico", "ico") &&
              Save(ProgramIcon(256), Folder + "pictavo.png", "png") &&
              Save(Splash(), Folder + "splash.png", "png");
    QDir().mkpath(Folder + "icons");
    // Once Ok is false, Save is no longer called, so the icon sizes after a failure are skipped.
    for (const int Size : {16, 24, 32, 48, 64, 128, 256})
        Ok = Ok && Save(ProgramIcon(Size), Folder + QString("icons/pictavo-%1.png").arg(Size), "png");
    // The exit status is 0 when every file was written and 1 when a save failed; 2 was returned
    // earlier for a wrong argument count.
    return Ok ? 0 : 1;
}
