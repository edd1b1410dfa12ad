// The raster output of the metafile walker: every figure, bitmap and text drawn with QPainter into a QImage.
// It needs no window system (texts are drawn from the glyph outlines of the font engine), so it serves the
// working copies, the thumbnails and the canvas's raster fallback alike.
#pragma once

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <string>

#include "Metafile.h"
#include "MetafilePlayer.h"

class TMetafilePainter : public TMetafileOutput {
  public:
    // Draws on Image; DeviceToImage maps the walker's device units to the image's pixels.
    TMetafilePainter(QImage& Image, const QTransform& DeviceToImage);
    ~TMetafilePainter() override;

    void DrawPath(const TMFPath& Path, const TMFFill& Fill, const TMFStroke& Stroke, bool Winding) override;
    void DrawImage(const TMFBitmap& Image, const TMFPlace& Place, TMFBlend Blend, double Alpha) override;
    void DrawText(const TMFText& Text) override;
    void SetClip(const TMFClip& Clip) override;
    void DrawRasterOp(const TMFBitmap* Source, const TMFPlace& Place, uint32_t Rop,
                      const TMFFill& Brush) override;
    // Device units of one image pixel (at least 1): hairlines, dashes and hatches keep that size.
    double Pixel() const { return Pixel_; }
    void Finish() { Painter_.end(); }

  private:
    void Reset();

    QPainter Painter_;
    QTransform Base_;
    double Pixel_ = 1;
    double Scale_ = 1;  // image pixels per device unit
};

// Plays the metafile onto Image with its frame stretched over Target (image pixels).
void PaintMetafile(const TMetafile& Metafile, QImage& Image, const QRectF& Target);

// The drawing of an EMF or WMF file fitted into Width x Height pixels with its shape kept: an image of the
// fitted size (one side Width or Height, the other no larger), the drawing on a white background. Raises
// ESWFError naming the file when it cannot be read.
QImage DrawMetafile(const std::string& FileName, int Width, int Height);

// The size (Width x Height at most) that a drawing of the given shape takes when fitted into that box; at
// least one pixel each way.
QSize FittedSize(double DrawingWidth, double DrawingHeight, int Width, int Height);

QColor ToQColor(const TMFColor& C);
