/*
 * Turns the drawing calls of the metafile player into QPainter calls on a QImage, with device
 * units mapped to image pixels by a base transform. Each drawing call and SetClip begins with
 * Reset, so the transform, composition mode, opacity, pen and brush of one call never carry into
 * the next; only the clip stays between calls. Small helpers convert the player's paths, bitmaps,
 * colours and blends into Qt types. PaintMetafile builds the frame-to-target mapping, plays the
 * file onto a painter and ends it. DrawMetafile loads a file, fits its shape into a box and paints
 * it on white.
 */
#include "MetafilePainter.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "SWFObject.h"

namespace {

// Points are consumed in step with the ops: one for a move or a line, three for a cubic, none for
// a close. The path's builders keep enough points for its ops. Winding picks the nonzero rule,
// otherwise odd-even.
QPainterPath ToQPath(const TMFPath& P, bool Winding) {
    QPainterPath Q;
    Q.setFillRule(Winding ? Qt::WindingFill : Qt::OddEvenFill);
    size_t At = 0;
    for (TMFPath::TOp Op : P.Ops) {
        switch (Op) {
            case TMFPath::OpMove:
                Q.moveTo(P.Points[At].X, P.Points[At].Y), ++At;
                break;
            case TMFPath::OpLine:
                Q.lineTo(P.Points[At].X, P.Points[At].Y), ++At;
                break;
            case TMFPath::OpCubic:
                Q.cubicTo(P.Points[At].X, P.Points[At].Y, P.Points[At + 1].X, P.Points[At + 1].Y,
                          P.Points[At + 2].X, P.Points[At + 2].Y);
                At += 3;
                break;
            case TMFPath::OpClose:
                Q.closeSubpath();
                break;
        }
    }
    return Q;
}

// Bitmap pixels are packed 0xAARRGGBB with straight alpha, which is Format_ARGB32's own layout, so
// each row is copied as it is into the scanline that scanLine gives.
QImage ToQImage(const TMFBitmap& B) {
    QImage I(B.Width, B.Height, QImage::Format_ARGB32);
    for (int32_t Y = 0; Y < B.Height; ++Y)
        std::copy_n(B.Pixels.data() + static_cast<size_t>(Y) * B.Width, B.Width,
                    reinterpret_cast<uint32_t*>(I.scanLine(Y)));
    return I;
}

// Invert shares Difference because its callers pair it with a white fill, and white minus the
// destination inverts it. Normal and any other blend draw over the destination.
QPainter::CompositionMode ModeOf(TMFBlend Blend) {
    switch (Blend) {
        case TMFBlend::Lighten:
            return QPainter::CompositionMode_Lighten;
        case TMFBlend::Darken:
            return QPainter::CompositionMode_Darken;
        case TMFBlend::Difference:
        case TMFBlend::Invert:
            return QPainter::CompositionMode_Difference;
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

// Maps the bitmap's pixel grid onto the placed parallelogram: pixel (W, 0) lands on Origin + AxisX
// and (0, H) on Origin + AxisY. A 100-pixel-wide bitmap with AxisX (200, 0) spans 2 device units
// per pixel. Callers compose the result with Base_.
QTransform PlaceTransform(const TMFPlace& P, int W, int H) {
    return QTransform(P.AxisX.X / W, P.AxisX.Y / W, P.AxisY.X / H, P.AxisY.Y / H, P.Origin.X, P.Origin.Y);
}

}  // namespace

QColor ToQColor(const TMFColor& C) {
    return QColor(C.R, C.G, C.B, C.A);
}

TMetafilePainter::TMetafilePainter(QImage& Image, const QTransform& DeviceToImage)
    : Painter_(&Image), Base_(DeviceToImage) {
    // The square root of the determinant's magnitude is the mean linear scale: a map of 0.25 image
    // pixels per unit each way has determinant 0.0625, so Scale_ is 0.25 and Pixel_ is 4. A
    // singular or non-finite map falls back to 1.
    Scale_ = std::sqrt(std::abs(DeviceToImage.determinant()));
    if (!(Scale_ > 0) || !std::isfinite(Scale_)) Scale_ = 1;
    Pixel_ = std::max(1.0, 1 / Scale_);
    Painter_.setRenderHint(QPainter::Antialiasing);
    Painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    Reset();
}

TMetafilePainter::~TMetafilePainter() {
    // Finish may already have ended the painter.
    if (Painter_.isActive()) Painter_.end();
}

// Puts back the state that a drawing call may change. The clip is left as it is: only SetClip
// changes it.
void TMetafilePainter::Reset() {
    Painter_.setTransform(Base_);
    Painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Painter_.setOpacity(1);
    Painter_.setPen(Qt::NoPen);
    Painter_.setBrush(Qt::NoBrush);
}

void TMetafilePainter::DrawPath(const TMFPath& Path, const TMFFill& Fill, const TMFStroke& Stroke,
                                bool Winding) {
    Reset();
    const QPainterPath Q = ToQPath(Path, Winding);
    // The composition mode is set once, so both the fill and the stroke below use the fill's
    // blend.
    Painter_.setCompositionMode(ModeOf(Fill.Blend));
    if (Fill.Kind == TMFFill::Solid) {
        Painter_.fillPath(Q, ToQColor(Fill.Color));
    } else if (Fill.Kind == TMFFill::Pattern && Fill.Tile && Fill.Tile->Width > 0) {
        QBrush Brush(ToQImage(*Fill.Tile));
        // The tile is scaled so that one tile pixel covers Pixel_ device units, which keeps
        // hatches about one image pixel per dot when the drawing is shrunk.
        Brush.setTransform(QTransform::fromScale(Pixel_, Pixel_));
        Painter_.fillPath(Q, Brush);
    } else if (Fill.Kind == TMFFill::Gradient) {
        QLinearGradient G(Fill.Start.X, Fill.Start.Y, Fill.End.X, Fill.End.Y);
        G.setColorAt(0, ToQColor(Fill.Color));
        G.setColorAt(1, ToQColor(Fill.Color2));
        Painter_.fillPath(Q, G);
    }
    if (!Stroke.Visible) return;
    // A line never thinner than an image pixel.
    const bool Cosmetic = Stroke.Width * Scale_ < 1;
    QPen Pen(ToQColor(Stroke.Color), Cosmetic ? 0 : Stroke.Width);
    Pen.setCapStyle(Stroke.Cap == TMFStroke::SquareCap ? Qt::SquareCap
                    : Stroke.Cap == TMFStroke::FlatCap ? Qt::FlatCap
                                                       : Qt::RoundCap);
    Pen.setJoinStyle(Stroke.Join == TMFStroke::BevelJoin   ? Qt::BevelJoin
                     : Stroke.Join == TMFStroke::MiterJoin ? Qt::MiterJoin
                                                           : Qt::RoundJoin);
    if (!Stroke.Dashes.empty()) {
        // The gap colour is laid down as a solid line first, and the dashes are drawn over it.
        if (Stroke.HasGapColor) {
            QPen Gap = Pen;
            Gap.setColor(ToQColor(Stroke.GapColor));
            Painter_.strokePath(Q, Gap);
        }
        // Dash lengths are output pixels; QPainter counts them in line widths (pixels for a hairline).
        const double Unit = Cosmetic ? 1 : Pixel_ / Stroke.Width;
        QList<qreal> Pattern;
        for (uint8_t D : Stroke.Dashes) Pattern.push_back(std::max(D * Unit, 0.01));
        // Flat caps keep the dashes and gaps at their given lengths.
        Pen.setCapStyle(Qt::FlatCap);
        Pen.setDashPattern(Pattern);
    }
    Painter_.strokePath(Q, Pen);
}

void TMetafilePainter::DrawImage(const TMFBitmap& Image, const TMFPlace& Place, TMFBlend Blend,
                                 double Alpha) {
    // An empty bitmap draws nothing. Alpha is clamped because QPainter's opacity works within 0 to
    // 1.
    if (Image.Width <= 0 || Image.Height <= 0) return;
    Reset();
    Painter_.setTransform(PlaceTransform(Place, Image.Width, Image.Height) * Base_);
    Painter_.setCompositionMode(ModeOf(Blend));
    Painter_.setOpacity(std::clamp(Alpha, 0.0, 1.0));
    Painter_.drawImage(QPointF(0, 0), ToQImage(Image));
}

void TMetafilePainter::DrawText(const TMFText& Text) {
    // Without a face there are no outlines to draw, so the text is left out.
    if (!Text.Face) return;
    Reset();
    // All glyphs are gathered into one winding-filled path and filled once in the text colour.
    // Outlines are in a 1024-unit em, scaled by K to EmHeight.
    QPainterPath Glyphs;
    Glyphs.setFillRule(Qt::WindingFill);
    double Offset = 0;
    const double K = Text.EmHeight / 1024;
    for (size_t i = 0; i < Text.Codes.size(); ++i) {
        const TGlyph G = Text.Face->Glyph(Text.Codes[i]);
        QPainterPath One;
        size_t At = 0;
        for (TGlyphOutline::TOp Op : G.Outline.Ops) {
            if (Op == TGlyphOutline::Curve) {
                // A quadratic curve takes a control point and an end point; an outline that stops
                // short ends the glyph instead of reading past Points.
                if (At + 1 >= G.Outline.Points.size()) break;
                One.quadTo(G.Outline.Points[At].X, G.Outline.Points[At].Y, G.Outline.Points[At + 1].X,
                           G.Outline.Points[At + 1].Y);
                At += 2;
                continue;
            }
            if (At >= G.Outline.Points.size()) break;
            if (Op == TGlyphOutline::Move) {
                // A move first closes the contour before it, so each contour is filled as a closed
                // shape.
                One.closeSubpath();
                One.moveTo(G.Outline.Points[At].X, G.Outline.Points[At].Y);
            } else {
                One.lineTo(G.Outline.Points[At].X, G.Outline.Points[At].Y);
            }
            ++At;
        }
        One.closeSubpath();
        // Each glyph starts where the advances of the glyphs before it end along Direction.
        const TMFPoint O{Text.Origin.X + Text.Direction.X * Offset,
                         Text.Origin.Y + Text.Direction.Y * Offset};
        // The glyph's em square along the baseline: x along Direction, y across it (downwards on the page).
        const QTransform T(Text.Direction.X * K * Text.ScaleX, Text.Direction.Y * K * Text.ScaleX,
                           -Text.Direction.Y * K, Text.Direction.X * K, O.X, O.Y);
        Glyphs.addPath(T.map(One));
        // Advances given by the player take the place of the face's own advance (in em units times
        // K and ScaleX).
        Offset += i < Text.Advances.size() ? Text.Advances[i] : G.Advance * K * Text.ScaleX;
    }
    Painter_.fillPath(Glyphs, ToQColor(Text.Color));
}

void TMetafilePainter::SetClip(const TMFClip& Clip) {
    Reset();
    // The clip becomes the intersection of all the paths: the first replaces, the rest intersect.
    // An empty list leaves no clipping. Reset first puts the base transform back, so the clip
    // paths are read in device units.
    Painter_.setClipping(false);
    bool First = true;
    for (const TMFClipPath& C : Clip) {
        Painter_.setClipPath(ToQPath(C.Path, !C.EvenOdd), First ? Qt::ReplaceClip : Qt::IntersectClip);
        First = false;
    }
}

void TMetafilePainter::DrawRasterOp(const TMFBitmap* Source, const TMFPlace& Place, uint32_t Rop,
                                    const TMFFill& Brush) {
    Reset();
    QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
    // Raster operations missing from this table are drawn as plain SourceOver.
    switch (Rop) {
        case 0x00440328:
            Mode = QPainter::RasterOp_SourceAndNotDestination;
            break;  // SRCERASE
        case 0x001100A6:
            Mode = QPainter::RasterOp_NotSourceAndNotDestination;
            break;  // NOTSRCERASE
        case 0x00BB0226:
            Mode = QPainter::RasterOp_NotSourceOrDestination;
            break;  // MERGEPAINT
        case 0x00220326:
            Mode = QPainter::RasterOp_NotSourceAndDestination;
            break;  // DSna
        default:
            break;
    }
    // With a source bitmap the image is drawn with the raster mode. Without one, only a solid
    // brush fills the placed area; any other brush draws nothing.
    if (Source && Source->Width > 0 && Source->Height > 0) {
        Painter_.setTransform(PlaceTransform(Place, Source->Width, Source->Height) * Base_);
        Painter_.setCompositionMode(Mode);
        Painter_.drawImage(QPointF(0, 0), ToQImage(*Source));
        return;
    }
    if (Brush.Kind != TMFFill::Solid) return;
    Painter_.setCompositionMode(Mode);
    Painter_.fillPath(ToQPath(PlaceArea(Place), true), ToQColor(Brush.Color));
}

// ---- Drawing whole files
// ------------------------------------------------------------------------------------

void PaintMetafile(const TMetafile& Metafile, QImage& Image, const QRectF& Target) {
    // PageToDevice makes device coordinates relative to the frame, so only a scale and the
    // target's offset are needed. A 400 x 300 frame into a 200 x 150 target gives 0.5 each way, so
    // Pixel() is 2.
    const QTransform Map(Target.width() / Metafile.FrameWidth(), 0, 0,
                         Target.height() / Metafile.FrameHeight(), Target.left(), Target.top());
    TMetafilePainter Painter(Image, Map);
    TMetafilePlayer Player(Metafile, Painter);
    // The player needs the pixel size to turn dashes given in logical units into output pixels.
    Player.Pixel = Painter.Pixel();
    Player.Play();
    // Ends painting so the image is complete before it is used.
    Painter.Finish();
}

QSize FittedSize(double DrawingWidth, double DrawingHeight, int Width, int Height) {
    // Example: a 400 x 300 drawing in a 100 x 100 box scales by min(0.25, 0.333) to 100 x 75.
    // Drawings with no positive size take the whole box. The clamps keep rounding from exceeding
    // the box or reaching 0.
    Width = std::max(Width, 1), Height = std::max(Height, 1);
    if (!(DrawingWidth > 0) || !(DrawingHeight > 0)) return QSize(Width, Height);
    const double Scale = std::min(Width / DrawingWidth, Height / DrawingHeight);
    return QSize(std::clamp(static_cast<int>(std::lround(DrawingWidth * Scale)), 1, Width),
                 std::clamp(static_cast<int>(std::lround(DrawingHeight * Scale)), 1, Height));
}

QImage DrawMetafile(const std::string& FileName, int Width, int Height) {
    TMetafile Metafile;
    // LoadFromFile raises when the file cannot be read; a damaged file still draws the records
    // read before the damage.
    Metafile.LoadFromFile(FileName);
    const QSize Size = FittedSize(Metafile.Width(), Metafile.Height(), Width, Height);
    QImage Image(Size, QImage::Format_ARGB32_Premultiplied);
    // A null image means the image could not be made at that size.
    if (Image.isNull()) throw ESWFError("The drawing \"" + FileName + "\" cannot be drawn at that size");
    Image.fill(Qt::white);
    PaintMetafile(Metafile, Image, QRectF(0, 0, Size.width(), Size.height()));
    return Image;
}
