#include "Caption.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "PublishFiles.h"
#include "Stream.h"

namespace {

// Fonts need a GUI application. The desktop program has one; the command line and the tests get one on the
// "offscreen" platform, which needs no display.
void EnsureGuiApplication() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        if (QGuiApplication::instance()) return;
        // Without a session there is no runtime folder; Qt's note about it means nothing here.
        static QtMessageHandler Previous = nullptr;
        Previous = qInstallMessageHandler(
            [](QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
                if (Type == QtWarningMsg && Text.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
                    return;
                if (Previous) Previous(Type, Context, Text);
            });
        static int Argc = 3;
        static char Name[] = "pictavo", Option[] = "-platform", Platform[] = "offscreen";
        static char* Argv[] = {Name, Option, Platform, nullptr};
        // Lives as long as the process; reachable from this static, so never reported as a leak.
        static QGuiApplication* App = new QGuiApplication(Argc, Argv);
        (void)App;
    });
}

}  // namespace

QColor ColorOfValue(uint32_t Value) {
    return QColor(static_cast<int>(Value & 0xFF), static_cast<int>(Value >> 8 & 0xFF),
                  static_cast<int>(Value >> 16 & 0xFF));
}

QFont FontOfCaption(const TCaptionFont& Caption) {
    QFont Font(QString::fromStdString(Caption.Name));
    // Point sizes as the desktop draws them, at 96 pixels per inch, whatever the picture's resolution.
    // Sizes from damaged project files are kept to what a picture can show.
    const int64_t Pixels = (std::abs(int64_t{Caption.Size}) * 96 + 36) / 72;
    Font.setPixelSize(static_cast<int>(std::clamp<int64_t>(Pixels, 1, 4096)));
    Font.setBold(Caption.Style & fsBold);
    Font.setItalic(Caption.Style & fsItalic);
    Font.setUnderline(Caption.Style & fsUnderline);
    return Font;
}

void PaintCaption(QImage& Canvas, const std::string& Text, const TCaptionFont& Font, int32_t Left,
                  int32_t Top, double Scale) {
    QPainter Painter(&Canvas);
    Painter.setRenderHint(QPainter::TextAntialiasing);
    QFont Drawn = FontOfCaption(Font);
    if (Scale != 1) {
        Drawn.setPixelSize(static_cast<int>(std::clamp(std::lround(Drawn.pixelSize() * Scale), 1L, 8192L)));
        Left = static_cast<int32_t>(std::clamp(std::lround(Left * Scale), -(1L << 24), 1L << 24));
        Top = static_cast<int32_t>(std::clamp(std::lround(Top * Scale), -(1L << 24), 1L << 24));
    }
    Painter.setFont(Drawn);
    Painter.setPen(ColorOfValue(Font.Color));
    Painter.setBackgroundMode(Qt::TransparentMode);
    // A corner far outside the picture draws nothing; clamped, it cannot overflow the text's rectangle.
    constexpr int32_t Far = 1 << 16, Room = 1 << 20;
    const QRect Area(std::clamp(Left, -Far, Far), std::clamp(Top, -Far, Far), Room, Room);
    Painter.drawText(Area, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(Text));
}

void DrawCaption(const std::string& JPEGFile, const std::string& Text, const TCaptionFont& Font, int32_t Left,
                 int32_t Top, double Scale) {
    EnsureGuiApplication();
    const std::vector<uint8_t> Bytes = ReadWholeFile(JPEGFile);
    QImage Picture;
    if (Bytes.size() > static_cast<size_t>(INT_MAX) ||
        !Picture.loadFromData(Bytes.data(), static_cast<int>(Bytes.size())))
        throw ESWFError("Cannot read the picture \"" + JPEGFile + "\"");
    QImage Canvas = Picture.convertToFormat(QImage::Format_RGB32);
    PaintCaption(Canvas, Text, Font, Left, Top, Scale);
    QByteArray Encoded;
    QBuffer Buffer(&Encoded);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, "jpeg");
    Writer.setQuality(85);
    Writer.setProgressiveScanWrite(true);
    if (!Writer.write(Canvas))
        throw ESWFError("Cannot encode the picture \"" + JPEGFile +
                        "\": " + Writer.errorString().toStdString());
    WriteFileSafely(JPEGFile, std::string_view(Encoded.constData(), static_cast<size_t>(Encoded.size())));
}
