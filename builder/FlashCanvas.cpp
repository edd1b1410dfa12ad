/*
 * Turns a played metafile into movie characters. DrawMetafile resets the canvas and places a root
 * layer sprite, scaled from the metafile's frame onto Rect, into the root sprite. It then runs a
 * TMetafilePlayer, which calls back DrawPath, DrawImage, DrawText, SetClip and DrawRasterOp. Each
 * callback adds a shape, image or text to the current layer: the content sprite of the innermost
 * open clip, or else the root layer. When a playback painter exists, each callback also hands its
 * record to it, so raster operations can cut their result from the playback bitmap as a picture.
 * Shapes keep the metafile's own units; only placement matrices scale them.
 */
#include "FlashCanvas.h"

#include <algorithm>
#include <cmath>

#include "FlashFont.h"
#include "FlashImage.h"
#include "FlashShape.h"
#include "FlashSprite.h"
#include "MetafilePainter.h"

namespace {

// Rounds to the nearest integer in the current rounding mode, which is ties to even by default,
// with no clamp.
int32_t Rnd(double X) {
    return static_cast<int32_t>(std::nearbyint(X));
}

// Twenty twips a pixel, held within a signed 32-bit range: 2.5 pixels gives 50, and 1e9 pixels
// gives 2147483647.
int32_t Twips(double Pixels) {
    return static_cast<int32_t>(std::clamp(std::nearbyint(Pixels * 20), -2147483647.0, 2147483647.0));
}

// The constructor is told whether the colour is translucent (A below 255), and the alpha is then
// set from C.A.
TSWFRGBA RGBA(const TMFColor& C) {
    TSWFRGBA Out(C.A < 255);
    Out.R = C.R, Out.G = C.G, Out.B = C.B;
    Out.SetA(C.A);
    return Out;
}

// The placement's matrix: (X, Y) of the character goes to (A X + C Y + TX, B X + D Y + TY), TX and TY in
// pixels.
void SetMatrix(TFlashPlaceObject& P, double A, double B, double C, double D, double TX, double TY) {
    TSWFMatrix& M = P.Record().Matrix();
    // Scale and skew are only set when they differ from the identity.
    if (A != 1 || D != 1) M.SetScale(static_cast<float>(A), static_cast<float>(D));
    // SetSkew takes C, the factor of Y in the new X, first and B, the factor of X in the new Y,
    // second.
    if (B != 0 || C != 0) M.SetSkew(static_cast<float>(C), static_cast<float>(B));
    M.SetTranslate(Twips(TX), Twips(TY));
}

// An exact comparison: the fill rule, the op list and every point must match, so a path moved by
// any fraction counts as different.
bool SamePath(const TMFClipPath& A, const TMFClipPath& B) {
    // The sizes are checked first so the loop below can index both point lists.
    if (A.EvenOdd != B.EvenOdd || A.Path.Ops != B.Path.Ops || A.Path.Points.size() != B.Path.Points.size())
        return false;
    for (size_t i = 0; i < A.Path.Points.size(); ++i)
        if (A.Path.Points[i].X != B.Path.Points[i].X || A.Path.Points[i].Y != B.Path.Points[i].Y)
            return false;
    return true;
}

// Records that put something on the page.
bool Draws(uint32_t Type) {
    // Any type not listed counts as drawing nothing; DrawMetafile checks EMF+ content separately.
    switch (Type) {
        case emr::POLYBEZIER:
        case emr::POLYGON:
        case emr::POLYLINE:
        case emr::POLYBEZIERTO:
        case emr::POLYLINETO:
        case emr::POLYPOLYLINE:
        case emr::POLYPOLYGON:
        case emr::SETPIXELV:
        case emr::ANGLEARC:
        case emr::ELLIPSE:
        case emr::RECTANGLE:
        case emr::ROUNDRECT:
        case emr::ARC:
        case emr::CHORD:
        case emr::PIE:
        case emr::LINETO:
        case emr::ARCTO:
        case emr::POLYDRAW:
        case emr::FILLPATH:
        case emr::STROKEANDFILLPATH:
        case emr::STROKEPATH:
        case emr::FILLRGN:
        case emr::FRAMERGN:
        case emr::INVERTRGN:
        case emr::PAINTRGN:
        case emr::BITBLT:
        case emr::STRETCHBLT:
        case emr::MASKBLT:
        case emr::PLGBLT:
        case emr::SETDIBITSTODEVICE:
        case emr::STRETCHDIBITS:
        case emr::EXTTEXTOUTA:
        case emr::EXTTEXTOUTW:
        case emr::POLYBEZIER16:
        case emr::POLYGON16:
        case emr::POLYLINE16:
        case emr::POLYBEZIERTO16:
        case emr::POLYLINETO16:
        case emr::POLYPOLYLINE16:
        case emr::POLYPOLYGON16:
        case emr::POLYDRAW16:
        case emr::SMALLTEXTOUT:
        case emr::ALPHABLEND:
        case emr::TRANSPARENTBLT:
        case emr::GRADIENTFILL:
            return true;
        default:
            return false;
    }
}

}  // namespace

TFlashCanvas::TFlashCanvas(TFlashMovie& Owner) : Movie_(Owner) {}

TFlashCanvas::~TFlashCanvas() = default;

// Made lazily: DrawMetafile clears Root_, so the first call after that adds a new sprite to the
// movie and later calls return the same one.
TFlashSprite* TFlashCanvas::RootSprite() {
    if (!Root_) Root_ = Movie_.AddSprite();
    return Root_;
}

// A counter that has wrapped to 0 fails the check as well.
void TFlashCanvas::CheckIDsLeft() const {
    // Character IDs are 16-bit: a drawing of more figures than that would give two characters one ID.
    if (Movie_.NextCharacterID == 0 || Movie_.NextCharacterID > 0xFFFF - 16)
        throw ESWFError("The drawing holds more figures than one movie can take");
}

// Null until DrawMetafile has made the root layer; otherwise the innermost clip's content sprite,
// or the root layer when no clip is open.
TFlashSprite* TFlashCanvas::Layer() const {
    return Clips_.empty() ? RootLayer_ : Clips_.back().second;
}

void TFlashCanvas::DrawMetafile(const TRect& Rect, const TMetafile& Metafile, bool Stretch) {
    // Every drawing starts afresh, with its own root sprite, no open clips and no playback bitmap
    // left from an earlier call.
    Root_ = nullptr;
    RootLayer_ = nullptr;
    Clips_.clear();
    Painter_.reset();
    Playback_.reset();
    const auto& Records = Metafile.Records();
    // EMF+ records draw too, in files whose plain records may draw nothing.
    const bool Drawn =
        Metafile.DualEMFPlus() ||
        std::any_of(Records.begin(), Records.end(), [](const TMFRecord& R) { return Draws(R.Type); });
    // With nothing drawn and no paper, the movie gets nothing and Root_ stays null.
    if (!Drawn && !Paper) return;

    // Without Stretch the metafile's own size is used: a 200 x 100 metafile with Rect
    // (10,10)-(50,50) draws 200 x 100 at (10,10).
    const double Width = Stretch ? Rect.Right - Rect.Left : Metafile.Width();
    const double Height = Stretch ? Rect.Bottom - Rect.Top : Metafile.Height();
    if (Paper) {
        CheckIDsLeft();
        // The values are clamped to ±1e8 so the int32 cast cannot overflow; the min and max below
        // keep a sheet proper even when Width or Height is negative.
        const auto Pixels = [](double V) { return static_cast<int32_t>(std::clamp(V, -1e8, 1e8)); };
        const int32_t Left = Pixels(Rect.Left), Top = Pixels(Rect.Top);
        const int32_t Right = Pixels(Left + Width), Bottom = Pixels(Top + Height);
        TFlashShape* Sheet = Movie_.AddRectangle(std::min(Left, Right), std::min(Top, Bottom),
                                                 std::max(Left, Right), std::max(Top, Bottom));
        Sheet->AddSolidFill(TSWFRGB(255, 255, 255));
        RootSprite()->PlaceObject(Sheet, static_cast<uint16_t>(RootSprite()->MaxDepth() + 1));
        // For paper alone, the definitions go through MoveDefinitions for the current frame, as at
        // the end of a full drawing.
        if (!Drawn) {
            const int Frame = Movie_.CurrentFrame();
            Movie_.MoveDefinitions(Frame, Frame, Frame);
            return;
        }
    }
    // Frame units to movie pixels: a frame 1000 units wide drawn 250 pixels wide gives ScaleX
    // 0.25, so Pixel_ is 4 units.
    const double ScaleX = Width / Metafile.FrameWidth(), ScaleY = Height / Metafile.FrameHeight();
    // Lines, dashes and hatches are never drawn smaller than a pixel of the movie.
    Pixel_ = std::max(1.0, 1 / std::max(1e-9, std::min(std::abs(ScaleX), std::abs(ScaleY))));
    // Sixteen times the frame's larger side plus 1000, capped at 2e6; a 1000 x 500 frame gives
    // 17000.
    Limit_ = std::min(16 * std::max(Metafile.FrameWidth(), Metafile.FrameHeight()) + 1000, 2e6);

    CheckIDsLeft();
    // The root layer carries the whole scale and offset, so every shape placed below it is built
    // in the metafile's own units.
    RootLayer_ = Movie_.AddSprite();
    TFlashSprite* Root = RootSprite();
    TFlashPlaceObject* Place = Root->PlaceObject(RootLayer_, static_cast<uint16_t>(Root->MaxDepth() + 1));
    SetMatrix(*Place, ScaleX, 0, 0, ScaleY, Rect.Left, Rect.Top);

    // The playback bitmap is made only when some record needs it, sized to the drawing in pixels
    // with 1 to 8192 on each side.
    if (RasterFallback && std::any_of(Records.begin(), Records.end(), NeedsRasterFallback)) {
        const int W = std::clamp(static_cast<int>(std::ceil(std::abs(Width))), 1, 8192);
        const int H = std::clamp(static_cast<int>(std::ceil(std::abs(Height))), 1, 8192);
        Playback_ = std::make_unique<QImage>(W, H, QImage::Format_ARGB32_Premultiplied);
        // The bitmap is filled with the movie's background colour, or white, so raster operations
        // combine with that colour rather than with transparent pixels.
        const TSWFRGB Back = Movie_.HasBackgroundColor ? Movie_.BackgroundColor() : TSWFRGB(255, 255, 255);
        Playback_->fill(QColor(Back.R, Back.G, Back.B));
        // The bitmap has its own scale because its size was rounded up and clamped, so it can
        // differ from ScaleX and ScaleY.
        PlaybackScaleX_ = W / Metafile.FrameWidth(), PlaybackScaleY_ = H / Metafile.FrameHeight();
        Painter_ = std::make_unique<TMetafilePainter>(
            *Playback_, QTransform::fromScale(PlaybackScaleX_, PlaybackScaleY_));
    }

    // The player calls back the private TMetafileOutput overrides below while it plays; Pixel
    // gives it the size of one movie pixel in metafile units.
    TMetafilePlayer Player(Metafile, *this);
    Player.Pixel = Pixel_;
    Player.Play();
    // The playback bitmap and its painter live for this one playback only.
    Painter_.reset();
    Playback_.reset();
    const int Frame = Movie_.CurrentFrame();
    Movie_.MoveDefinitions(Frame, Frame, Frame);
}

double TFlashCanvas::Hold(double V) const {
    return std::clamp(V, -Limit_, Limit_);
}

void TFlashCanvas::BuildEdges(TFlashShape& Shape, const TMFPath& Source, bool Close) {
    TFlashEdges& E = Shape.Edges();
    // Points far off the drawing would make edges of thousands of records: they are held near it.
    TMFPath Path = Source;
    for (TMFPoint& P : Path.Points) P = {Hold(P.X), Hold(P.Y)};
    Path.BoxMin = {Hold(Path.BoxMin.X), Hold(Path.BoxMin.Y)};
    Path.BoxMax = {Hold(Path.BoxMax.X), Hold(Path.BoxMax.Y)};
    // The box is measured after holding, so a box reaching beyond Limit_ is cut back to the held
    // box.
    const double W = Path.BoxMax.X - Path.BoxMin.X, H = Path.BoxMax.Y - Path.BoxMin.Y;
    // Rectangles, ellipses and rounded rectangles are drawn from their box alone; their Points are
    // not read.
    switch (Path.Kind) {
        case TMFPath::TKind::Rect:
            E.MoveTo(Path.BoxMin.X, Path.BoxMin.Y);
            E.MakeRectangle(W, H);
            return;
        case TMFPath::TKind::Ellipse:
            E.MoveTo(Path.BoxMin.X, Path.BoxMin.Y);
            E.MakeEllipse(W, H);
            return;
        case TMFPath::TKind::RoundRect:
            E.MoveTo(Path.BoxMin.X, Path.BoxMin.Y);
            E.MakeRoundRect(W, H, Path.Radius.X, Path.Radius.Y);
            return;
        default:
            break;
    }
    // At walks Points: a move or a line takes one point, a cubic three, and a close none, so the
    // op list must match the point count.
    size_t At = 0;
    bool Open = false;
    for (TMFPath::TOp Op : Path.Ops) {
        switch (Op) {
            case TMFPath::OpMove:
                // With Close, a new subpath first shuts the one before it, so each filled subpath
                // is closed.
                if (Open && Close) E.CloseShape();
                E.MoveTo(Path.Points[At].X, Path.Points[At].Y);
                ++At;
                Open = true;
                break;
            case TMFPath::OpLine:
                E.LineTo(Path.Points[At].X, Path.Points[At].Y), ++At;
                break;
            case TMFPath::OpCubic: {
                const TMFPoint* P = &Path.Points[At];
                E.MakeCubicBezier({P[0].X, P[0].Y}, {P[1].X, P[1].Y}, {P[2].X, P[2].Y}, 4);
                At += 3;
                break;
            }
            case TMFPath::OpClose:
                E.CloseShape();
                Open = false;
                break;
        }
    }
    // The last subpath is closed as well when it was left open.
    if (Open && Close) E.CloseShape();
}

void TFlashCanvas::SetFill(TFlashShape& Shape, const TMFFill& Fill) {
    switch (Fill.Kind) {
        case TMFFill::Solid:
            Shape.AddSolidFill(RGBA(Fill.Color));
            break;
        case TMFFill::Gradient: {
            // The angle of the vector from start to end, in degrees: a gradient from (0,0) to
            // (0,10) gives 90.
            const double Angle =
                std::atan2(Fill.End.Y - Fill.Start.Y, Fill.End.X - Fill.Start.X) * 180 / 3.14159265358979;
            Shape.AddLinearGradient({RGBA(Fill.Color), RGBA(Fill.Color2)}, static_cast<float>(Angle));
            break;
        }
        case TMFFill::Pattern: {
            // A pattern with no tile, or a tile with no width, adds no fill style.
            if (!Fill.Tile || Fill.Tile->Width <= 0) break;
            // The tile as a repeated bitmap, one tile pixel a movie pixel.
            TFlashImage* I = ImageOf(*Fill.Tile);
            Shape.SetImageFill(*I, 2, static_cast<float>(Pixel_), static_cast<float>(Pixel_));
            break;
        }
        default:
            break;
    }
}

// Winding is passed only to the painter; the movie shape does not use it.
void TFlashCanvas::DrawPath(const TMFPath& Path, const TMFFill& Fill, const TMFStroke& Stroke, bool Winding) {
    if (Painter_) Painter_->DrawPath(Path, Fill, Stroke, Winding);
    AddShape(Path, Fill, Stroke);
}

void TFlashCanvas::AddShape(const TMFPath& Path, const TMFFill& Fill, const TMFStroke& Stroke) {
    // Nothing is added before DrawMetafile has made its root layer.
    if (Path.Empty() || !RootLayer_) return;
    CheckIDsLeft();
    TFlashShape* Shape = Movie_.AddShape();
    Shape->Edges().MergeEdges = true;
    // Only filled paths are closed; a path that is only stroked keeps its open ends.
    BuildEdges(*Shape, Path, Fill.Kind != TMFFill::None);
    Shape->Edges().EndShape();
    Shape->CalcBounds();
    SetFill(*Shape, Fill);
    // The fill lies to the right of the edges of a figure drawn clockwise on the screen.
    if (Fill.Kind != TMFFill::None && !Shape->Edges().IsClockwise() && Shape->FillStyle1() > 0) {
        // For a counterclockwise figure, the fill style moves from slot 1 to slot 0 so that the
        // inside is still filled.
        const int16_t Index = Shape->FillStyle1();
        Shape->SetFillStyle1(0);
        Shape->SetFillStyle0(Index);
    }
    if (Stroke.Visible) {
        TSWFLineStyle* Line = Shape->AddLineStyle(0, RGBA(Stroke.Color));
        // The width is never below one movie pixel: a 0.3-unit stroke with Pixel_ 4 becomes 4
        // units, which is 80 twips, held within 1 to 65535.
        Line->Width = static_cast<uint16_t>(std::clamp(Twips(std::max(Stroke.Width, Pixel_)), 1, 65535));
        if (!Stroke.Dashes.empty()) {
            std::vector<uint8_t>& Dashes = Shape->DashPattern();
            for (uint8_t D : Stroke.Dashes)
                Dashes.push_back(static_cast<uint8_t>(std::clamp(std::lround(D * Pixel_), 1L, 255L)));
            if (Stroke.HasGapColor) Shape->GapColor() = RGBA(Stroke.GapColor);
        }
    }
    TFlashSprite* L = Layer();
    // Each shape goes one depth above the layer's highest, so later records draw on top of earlier
    // ones.
    TFlashPlaceObject* Place = L->PlaceObject(Shape, static_cast<uint16_t>(L->MaxDepth() + 1));
    // The blend mode is passed on as TMFBlend's numeric value.
    if (Fill.Blend != TMFBlend::Normal) Place->SetBlendMode(static_cast<uint8_t>(Fill.Blend));
}

TFlashImage* TFlashCanvas::ImageOf(const TMFBitmap& Image) {
    TBMPReader Bitmap;
    Bitmap.Create(Image.Width, Image.Height, Image.HasAlpha ? 32 : 24);
    for (int32_t Y = 0; Y < Image.Height; ++Y) {
        uint8_t* Row = Bitmap.ImageRow(Y);
        // Pixels holds the image row by row, Width pixels to a row. Each pixel has A in its top
        // byte, then R and G, with B in its low byte. The rows are written in B, G, R order,
        // followed by A when there is alpha.
        const uint32_t* Src = Image.Pixels.data() + static_cast<size_t>(Y) * Image.Width;
        for (int32_t X = 0; X < Image.Width; ++X) {
            const uint32_t P = Src[X], A = P >> 24;
            if (Image.HasAlpha) {
                // Players take the colours of a bitmap with alpha as multiplied by it.
                Row[4 * X] = static_cast<uint8_t>((P & 0xFF) * A / 255);
                Row[4 * X + 1] = static_cast<uint8_t>((P >> 8 & 0xFF) * A / 255);
                Row[4 * X + 2] = static_cast<uint8_t>((P >> 16 & 0xFF) * A / 255);
                Row[4 * X + 3] = static_cast<uint8_t>(A);
            } else {
                Row[3 * X] = static_cast<uint8_t>(P), Row[3 * X + 1] = static_cast<uint8_t>(P >> 8);
                Row[3 * X + 2] = static_cast<uint8_t>(P >> 16);
            }
        }
    }
    // The movie writes 32-bit pictures opaque unless told to keep their alpha.
    if (Image.HasAlpha) Movie_.CheckImageAlpha = true;
    // The image is registered and listed among the movie's images, then loaded. Its bitmap copy is
    // freed once the lossless data has been made.
    TFlashImage* I = Movie_.RegisterCharacter(std::make_unique<TFlashImage>(&Movie_));
    Movie_.Images().Add(I);
    I->LoadDataFromBitmap(Bitmap);
    I->MakeLosslessData();
    I->BMPReader().FreeBitmap();
    return I;
}

void TFlashCanvas::AddImage(const TMFBitmap& Image, const TMFPlace& Place, TMFBlend Blend, double Alpha) {
    TFlashSprite* L = Layer();
    TFlashShape* Shape = nullptr;
    if (std::max({std::abs(Place.Origin.X), std::abs(Place.Origin.Y), std::abs(Place.AxisX.X),
                  std::abs(Place.AxisX.Y), std::abs(Place.AxisY.X), std::abs(Place.AxisY.Y)}) > Limit_)
        return;  // a picture far off the drawing
    CheckIDsLeft();
    // Aligned when the axes have no cross terms, so the picture needs no rotation or skew.
    const bool Aligned = std::abs(Place.AxisX.Y) < 1e-9 && std::abs(Place.AxisY.X) < 1e-9;
    if (Image.Width == 1 && Image.Height == 1) {
        // A single pixel is a fill of its colour.
        const uint32_t P = Image.Pixels.front();
        TMFFill F;
        F.Kind = TMFFill::Solid;
        // The pixel's alpha is multiplied by Alpha: 255 at Alpha 0.5 gives 128.
        F.Color = {static_cast<uint8_t>(P >> 16), static_cast<uint8_t>(P >> 8), static_cast<uint8_t>(P),
                   static_cast<uint8_t>(std::lround((P >> 24) * std::clamp(Alpha, 0.0, 1.0)))};
        F.Blend = Blend;
        AddShape(PlaceArea(Place), F, TMFStroke{});
        return;
    }
    TFlashImage* I = ImageOf(Image);

    TFlashPlaceObject* P = nullptr;
    if (Aligned) {
        // The destination box, stretched over by the picture; a box given backwards mirrors it.
        const double X0 = std::min(Place.Origin.X, Place.Origin.X + Place.AxisX.X);
        const double X1 = std::max(Place.Origin.X, Place.Origin.X + Place.AxisX.X);
        const double Y0 = std::min(Place.Origin.Y, Place.Origin.Y + Place.AxisY.Y);
        const double Y1 = std::max(Place.Origin.Y, Place.Origin.Y + Place.AxisY.Y);
        Shape = Movie_.AddShape();
        Shape->Edges().MoveTo(X0, Y0);
        Shape->Edges().MakeRectangle(X1 - X0, Y1 - Y0);
        Shape->Edges().EndShape();
        Shape->CalcBounds();
        Shape->SetImageFill(*I, 1);
        P = L->PlaceObject(Shape, static_cast<uint16_t>(L->MaxDepth() + 1));
        // A negative axis mirrors the picture: x goes to X0 + X1 - x, which maps the box onto
        // itself reversed, so with X0 2 and X1 10 the point 2 goes to 10.
        const bool MirrorX = Place.AxisX.X < 0, MirrorY = Place.AxisY.Y < 0;
        if (MirrorX || MirrorY)
            SetMatrix(*P, MirrorX ? -1 : 1, 0, 0, MirrorY ? -1 : 1, MirrorX ? X0 + X1 : 0,
                      MirrorY ? Y0 + Y1 : 0);
    } else {
        // The shape is the bitmap at one unit a pixel, and the matrix maps its corners onto the
        // place's axes: a picture 100 pixels wide with AxisX (50, 50) gets A 0.5 and B 0.5.
        Shape = Movie_.AddShape();
        Shape->Edges().MoveTo(0, 0);
        Shape->Edges().MakeRectangle(Image.Width, Image.Height);
        Shape->Edges().EndShape();
        Shape->CalcBounds();
        Shape->SetImageFill(*I, 1);
        P = L->PlaceObject(Shape, static_cast<uint16_t>(L->MaxDepth() + 1));
        SetMatrix(*P, Place.AxisX.X / Image.Width, Place.AxisX.Y / Image.Width, Place.AxisY.X / Image.Height,
                  Place.AxisY.Y / Image.Height, Place.Origin.X, Place.Origin.Y);
    }
    if (Blend != TMFBlend::Normal) P->SetBlendMode(static_cast<uint8_t>(Blend));
    if (Alpha < 1) {
        // The colours are kept: a transform with multiplication terms multiplies every channel.
        TSWFColorTransform& C = P->ColorTransform();
        C.SetRedMult(256), C.SetGreenMult(256), C.SetBlueMult(256);
        // Alpha 0.5 gives an alpha multiplier of 128 out of 256.
        C.SetAlphaMult(static_cast<int32_t>(std::lround(std::clamp(Alpha, 0.0, 1.0) * 256)));
    }
}

void TFlashCanvas::DrawImage(const TMFBitmap& Image, const TMFPlace& Place, TMFBlend Blend, double Alpha) {
    // The painter gets the image even when the movie takes nothing from it.
    if (Painter_) Painter_->DrawImage(Image, Place, Blend, Alpha);
    if (!RootLayer_ || Image.Width <= 0 || Image.Height <= 0) return;
    AddImage(Image, Place, Blend, Alpha);
}

void TFlashCanvas::DrawRasterOp(const TMFBitmap* Source, const TMFPlace& Place, uint32_t Rop,
                                const TMFFill& Brush) {
    // Without a playback bitmap, a raster operation adds nothing to the movie.
    if (!Painter_ || !RootLayer_) return;
    Painter_->DrawRasterOp(Source, Place, Rop, Brush);
    // The area as the playback bitmap shows it now.
    const double XS[4] = {Place.Origin.X, Place.Origin.X + Place.AxisX.X, Place.Origin.X + Place.AxisY.X,
                          Place.Origin.X + Place.AxisX.X + Place.AxisY.X};
    const double YS[4] = {Place.Origin.Y, Place.Origin.Y + Place.AxisX.Y, Place.Origin.Y + Place.AxisY.Y,
                          Place.Origin.Y + Place.AxisX.Y + Place.AxisY.Y};
    // The bounding box of the four corners, so a rotated place is cut out as its enclosing
    // rectangle.
    const double X0 = *std::min_element(XS, XS + 4), X1 = *std::max_element(XS, XS + 4);
    const double Y0 = *std::min_element(YS, YS + 4), Y1 = *std::max_element(YS, YS + 4);
    // The box is scaled to bitmap pixels, widened outward to whole pixels and clamped to the
    // bitmap: X0 10.3 at a scale of 2 gives PX0 20.
    const int PX0 = std::clamp(static_cast<int>(std::floor(X0 * PlaybackScaleX_)), 0, Playback_->width());
    const int PX1 = std::clamp(static_cast<int>(std::ceil(X1 * PlaybackScaleX_)), 0, Playback_->width());
    const int PY0 = std::clamp(static_cast<int>(std::floor(Y0 * PlaybackScaleY_)), 0, Playback_->height());
    const int PY1 = std::clamp(static_cast<int>(std::ceil(Y1 * PlaybackScaleY_)), 0, Playback_->height());
    if (PX1 <= PX0 || PY1 <= PY0) return;
    TMFBitmap Cut;
    Cut.Width = PX1 - PX0, Cut.Height = PY1 - PY0;
    const QImage Part =
        Playback_->copy(PX0, PY0, Cut.Width, Cut.Height).convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Cut.Height; ++Y) {
        const auto* Row = reinterpret_cast<const uint32_t*>(Part.constScanLine(Y));
        Cut.Pixels.insert(Cut.Pixels.end(), Row, Row + Cut.Width);
    }
    // The cut stands in for the area below it, so each of its pixels is made opaque.
    for (uint32_t& P : Cut.Pixels) P |= 0xFF000000;
    // The area goes back to metafile units, taken from the whole pixels actually cut.
    const TMFPlace Area{{PX0 / PlaybackScaleX_, PY0 / PlaybackScaleY_},
                        {Cut.Width / PlaybackScaleX_, 0},
                        {0, Cut.Height / PlaybackScaleY_}};
    // Added at full alpha with the normal blend, because the raster operation's result is already
    // in the pixels.
    AddImage(Cut, Area, TMFBlend::Normal, 1);
}

void TFlashCanvas::DrawText(const TMFText& Text) {
    if (Painter_) Painter_->DrawText(Text);
    if (!RootLayer_ || Text.Codes.empty()) return;
    if (std::abs(Text.Origin.X) > Limit_ || std::abs(Text.Origin.Y) > Limit_) return;
    CheckIDsLeft();
    TLogFont Description = Text.Font;
    // The probe matches an existing font by name, bold and italic, ignoring size, so texts of
    // every size share one font character.
    TFlashFont Probe(&Movie_);
    Probe.SetLogFont(Description);
    TFlashFont* Font = FindFont(Movie_.Fonts(), Probe, false);
    // A new font is a device font only when fonts are not embedded.
    if (!Font) Font = Movie_.AddFont(Description, !EmbedFonts);
    const TSWFRGBA Color = RGBA(Text.Color);
    // The ANSI string is used when there is one; otherwise the UTF-16 codes are used.
    TFlashText* T = Text.Ansi.empty() ? Movie_.AddText(Text.Codes, Color, TRect{}, Font)
                                      : Movie_.AddText(Text.Ansi, Color, TRect{}, Font);
    T->Height = std::clamp(Twips(Text.EmHeight), 1, 65535);
    // The baseline runs through the text's origin.
    T->Position = {0, -Rnd(Font->Ascent() / 1024.0 * T->Height)};
    // An advance of 10 units at ScaleX 2 is stored as 5 pixels, which is 100 twips, held within
    // ±2^24.
    if (Text.CustomAdvances) {
        // Widths along the baseline before the placement stretches the text.
        for (double A : Text.Advances)
            T->Advances.push_back(std::clamp(Twips(A / std::max(Text.ScaleX, 1e-6)), -(1 << 24), 1 << 24));
    }
    TFlashSprite* L = Layer();
    TFlashPlaceObject* P = L->PlaceObject(T, static_cast<uint16_t>(L->MaxDepth() + 1));
    const TMFPoint D = Text.Direction;
    // The matrix turns the text along Direction and stretches it by ScaleX along the baseline:
    // Direction (0, 1) gives a baseline running down the page.
    SetMatrix(*P, D.X * Text.ScaleX, D.Y * Text.ScaleX, -D.Y, D.X, Text.Origin.X, Text.Origin.Y);
}

void TFlashCanvas::SetClip(const TMFClip& Clip) {
    if (Painter_) Painter_->SetClip(Clip);
    if (!RootLayer_) return;
    // Open clips that match the new clip from the outermost inward are kept; the rest are dropped,
    // so content goes into the deepest clip that is kept.
    size_t Same = 0;
    while (Same < Clip.size() && Same < Clips_.size() && SamePath(Clip[Same], Clips_[Same].first)) ++Same;
    Clips_.resize(Same);
    // Each new clip path becomes a black mask, placed together with a fresh content sprite into
    // the current layer. That sprite then becomes the layer, so clips nest.
    for (size_t i = Same; i < Clip.size(); ++i) {
        CheckIDsLeft();
        TFlashShape* Mask = Movie_.AddShape();
        Mask->Edges().MergeEdges = true;
        BuildEdges(*Mask, Clip[i].Path, true);
        Mask->Edges().EndShape();
        Mask->CalcBounds();
        Mask->AddSolidFill(TSWFRGB(0, 0, 0));
        // As in AddShape, a counterclockwise mask moves its only fill style from slot 1 to slot 0.
        if (!Mask->Edges().IsClockwise()) {
            Mask->SetFillStyle1(0);
            Mask->SetFillStyle0(1);
        }
        TFlashSprite* Content = Movie_.AddSprite();
        TFlashSprite* L = Layer();
        L->PlaceObject(Mask, Content, static_cast<uint16_t>(L->MaxDepth() + 1));
        Clips_.emplace_back(Clip[i], Content);
    }
}

// ---- The movie's canvas
// ---------------------------------------------------------------------------------------

TFlashCanvas& TFlashMovie::Canvas() {
    // Made on first use and kept for the life of the movie.
    if (!Canvas_) Canvas_ = std::make_unique<TFlashCanvas>(*this);
    return *Canvas_;
}
