// The interpreter of metafile records: a device-context model of our own (mapping modes, window and viewport,
// world transform, saved states, paths, clip, current point, pens, brushes, fonts, stock objects) that turns
// every drawing record into figures, images and texts in device units, handed to an output: the movie's
// vector canvas, or a QPainter drawing into a picture. One walker serves both, so both show the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FontEngine.h"
#include "Metafile.h"

struct TMFPoint {
    double X = 0, Y = 0;
};

struct TMFColor {
    uint8_t R = 0, G = 0, B = 0, A = 255;
    bool operator==(const TMFColor&) const = default;
};

// A figure in device units: moves, straight lines and cubic curves (a cubic takes three points).
class TMFPath {
  public:
    enum TOp : uint8_t { OpMove, OpLine, OpCubic, OpClose };
    // What the figure is when it is a box or an ellipse with sides along the axes (the outputs then use
    // their own primitives for it).
    enum class TKind : uint8_t { Path, Rect, Ellipse, RoundRect };

    std::vector<TOp> Ops;
    std::vector<TMFPoint> Points;
    TKind Kind = TKind::Path;
    TMFPoint BoxMin, BoxMax;  // Rect, Ellipse, RoundRect
    TMFPoint Radius;          // RoundRect: the corner ellipse's radii

    void MoveTo(TMFPoint P);
    void LineTo(TMFPoint P);
    void CubicTo(TMFPoint C1, TMFPoint C2, TMFPoint P);
    void Close();
    bool Empty() const { return Ops.empty(); }
    // True when a figure is open (lines may be added to it).
    bool FigureOpen() const { return Open_; }
    TMFPoint Current() const { return Current_; }
    void Append(const TMFPath& Other);
    void Translate(double DX, double DY);
    // Box of all points (curve control points included); false when empty.
    bool Bounds(TMFPoint& Min, TMFPoint& Max) const;
    // The same figures with every curve replaced by straight lines.
    TMFPath Flattened() const;

  private:
    TMFPoint Current_, Start_;
    bool Open_ = false;
};

// A bitmap as the walker hands it out: straight (not premultiplied) 0xAARRGGBB pixels, top row first.
struct TMFBitmap {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    bool HasAlpha = false;  // some pixel is not opaque
};

// Blend modes of the raster operations that the vector outputs can express.
enum class TMFBlend : uint8_t { Normal = 1, Lighten = 5, Darken = 6, Difference = 7, Invert = 10 };

struct TMFFill {
    enum TKind : uint8_t { None, Solid, Pattern, Gradient };
    TKind Kind = None;
    TMFBlend Blend = TMFBlend::Normal;  // how the figure combines with what is below
    TMFColor Color;
    std::shared_ptr<const TMFBitmap> Tile;  // Pattern: repeated from the device origin, one pixel a unit
    TMFColor Color2;                        // Gradient: from Color at Start to Color2 at End
    TMFPoint Start, End;
};

struct TMFStroke {
    bool Visible = false;
    double Width = 0;  // device units; 0 is the thinnest line the output draws
    TMFColor Color;
    std::vector<uint8_t> Dashes;  // lengths in the output's pixels, drawn and skipped in turn; empty: solid
    bool HasGapColor = false;     // the gaps are drawn in GapColor (an opaque background)
    TMFColor GapColor;
    enum TCap : uint8_t { RoundCap, SquareCap, FlatCap } Cap = RoundCap;
    enum TJoin : uint8_t { RoundJoin, BevelJoin, MiterJoin } Join = RoundJoin;
};

// Where an image goes: pixel (U, V) of a W x H bitmap lands on Origin + U / W AxisX + V / H AxisY.
struct TMFPlace {
    TMFPoint Origin, AxisX, AxisY;
};

// The parallelogram an image placed so covers.
TMFPath PlaceArea(const TMFPlace& Place);

struct TMFText {
    std::u16string Codes;  // UTF-16 units; bytes of symbol fonts as SymbolCodeBase + byte
    std::string Ansi;      // the text as ANSI bytes when it came so and needs no wide codes
    TLogFont Font;         // the description, Height the em height in device units (negative)
    std::shared_ptr<TFontFace> Face;
    double EmHeight = 0;           // device units
    double ScaleX = 1;             // glyph width relative to the em height
    TMFPoint Origin;               // start of the baseline, after alignment
    TMFPoint Direction{1, 0};      // unit vector along the baseline, device units
    std::vector<double> Advances;  // per code, device units along the baseline
    bool CustomAdvances = false;   // the record spaced the characters, and not as the font would
    TMFColor Color;
    double Ascent = 0, Descent = 0;  // device units
};

// The clip: the visible area is where every path of the list is filled (no path: everything).
struct TMFClipPath {
    TMFPath Path;
    bool EvenOdd = false;
};
using TMFClip = std::vector<TMFClipPath>;

class TMetafileOutput {
  public:
    virtual ~TMetafileOutput() = default;
    // A figure filled (by the winding or the even-odd rule) and outlined.
    virtual void DrawPath(const TMFPath& Path, const TMFFill& Fill, const TMFStroke& Stroke,
                          bool Winding) = 0;
    // A bitmap with a blend mode and an overall opacity (0..1).
    virtual void DrawImage(const TMFBitmap& Image, const TMFPlace& Place, TMFBlend Blend, double Alpha) = 0;
    virtual void DrawText(const TMFText& Text) = 0;
    virtual void SetClip(const TMFClip& Clip) = 0;
    // A raster operation the other calls cannot express, over the parallelogram Place (Source may be null,
    // Brush is the current brush): drawn as a bitmap of what is below combined with the operation.
    virtual void DrawRasterOp(const TMFBitmap* Source, const TMFPlace& Place, uint32_t Rop,
                              const TMFFill& Brush) = 0;
};

// Raster operations (ROP3) the outputs express without a bitmap of the destination.
bool IsVectorRop(uint32_t Rop);
// True for a record that only a raster fallback can show.
bool NeedsRasterFallback(const TMFRecord& Record);

class TMetafilePlayer {
  public:
    TMetafilePlayer(const TMetafile& Metafile, TMetafileOutput& Output);
    ~TMetafilePlayer();
    // Plays every record; a record whose fields do not fit it is skipped. Device units are those of the
    // metafile's reference device, moved so that its frame starts at (0, 0).
    void Play();
    // Device units of the output's pixel: dash lengths and hatch patterns are drawn at least that large.
    double Pixel = 1;

    // Decodes a BITMAPINFO and its bits (a DIB) into a bitmap; nullptr when it cannot be read. Opaque unless
    // KeepAlpha and the pixels have an alpha channel.
    static std::shared_ptr<TMFBitmap> DecodeDIB(const uint8_t* Info, size_t InfoSize, const uint8_t* Bits,
                                                size_t BitsSize, bool KeepAlpha);
    // Bitmaps larger than this many pixels are not decoded.
    static constexpr int64_t MaxBitmapPixels = int64_t{4096} * 4096;

  private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
};
