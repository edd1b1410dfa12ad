// A test chart for checks of the camera's motion: a colour gradient under a grid of coloured cells with dark
// lines between them and a white ring in the middle, so that a zoom or a pan shows as a change of place and
// size anywhere on it. With Grain, every pixel also carries a fixed pseudo-random speckle, fine detail whose
// loss shows blur.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>

inline QImage TestChart(int W, int H, bool Grain = false) {
    QImage Chart(W, H, QImage::Format_RGB32);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) Chart.setPixel(X, Y, qRgb(255 * X / W, 255 * Y / H, 255 - 255 * X / W));
    QPainter P(&Chart);
    const int Columns = 8, Rows = 6;
    for (int J = 0; J < Rows; ++J)
        for (int I = 0; I < Columns; ++I)
            if ((I + J) % 2)
                P.fillRect(
                    QRectF(W * (I + 0.2) / Columns, H * (J + 0.2) / Rows, W * 0.6 / Columns, H * 0.6 / Rows),
                    QColor::fromHsv((I * 45 + J * 30) % 360, 200, 230));
    P.setPen(QPen(QColor(20, 20, 20), std::max(1.0, W / 160.0)));
    for (int I = 1; I < Columns; ++I)
        P.drawLine(QPointF(W * I / double(Columns), 0), QPointF(W * I / double(Columns), H));
    for (int J = 1; J < Rows; ++J)
        P.drawLine(QPointF(0, H * J / double(Rows)), QPointF(W, H * J / double(Rows)));
    P.setPen(QPen(Qt::white, std::max(2.0, W / 80.0)));
    P.drawEllipse(QPointF(W / 2.0, H / 2.0), W / 6.0, H / 6.0);
    P.end();
    if (Grain) {
        uint32_t Seed = 12345;
        for (int Y = 0; Y < H; ++Y) {
            auto* Line = reinterpret_cast<QRgb*>(Chart.scanLine(Y));
            for (int X = 0; X < W; ++X) {
                Seed = Seed * 1103515245u + 12345u;
                const int D = static_cast<int>(Seed >> 24) % 81 - 40;
                const QRgb C = Line[X];
                const auto Ch = [D](int V) { return std::clamp(V + D, 0, 255); };
                Line[X] = qRgb(Ch(qRed(C)), Ch(qGreen(C)), Ch(qBlue(C)));
            }
        }
    }
    return Chart;
}
