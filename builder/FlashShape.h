// The shape character: a path of shape records drawn with pen operations, its fill and line styles and its
// bounds, written as DefineShape2 or DefineShape3.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "BitsEngine.h"
#include "FlashObject.h"
#include "SWFShapes.h"

class TFlashImage;
class TFlashMovie;

// A point of a cubic curve in the caller's units.
struct TFlashPointF {
    double X = 0, Y = 0;
};

// Pen-style path building over a shape's records. Coordinates are in the caller's units and multiplied by the
// shape's unit factor; the current point and the records are in twips. Edges longer than a record can hold
// are split.
class TFlashEdges {
  public:
    // Folds a straight edge into the previous one when both go the same way.
    bool MergeEdges = false;

    TFlashEdges(TSWFShapeRecordList& Records, const TFlashVisualObject& Owner);
    // A builder works on the records of its own shape: a copied shape copies only the pen state.
    TFlashEdges(const TFlashEdges&) = delete;
    TFlashEdges& operator=(const TFlashEdges&) = delete;
    void CopyState(const TFlashEdges& Other);

    void MoveTo(double X, double Y);
    void MoveDelta(double DX, double DY);
    void LineTo(double X, double Y);
    void LineDelta(double DX, double DY);
    void CurveTo(double ControlX, double ControlY, double AnchorX, double AnchorY);
    void CurveDelta(double ControlDX, double ControlDY, double AnchorDX, double AnchorDY);
    void CloseShape();
    void EndShape();

    void MakeRectangle(double W, double H);
    // The ellipse in the W x H box whose top left corner is the current point.
    void MakeEllipse(double W, double H);
    void MakeRoundRect(double W, double H, double RX, double RY);
    // Elliptic arc around (X, Y); angles in degrees, clockwise on the screen when Clockwise.
    void MakeArc(double X, double Y, double RadiusX, double RadiusY, double StartAngle, double EndAngle,
                 bool Closed = false, bool Clockwise = true);
    // A pie slice around the current point, which is also where the pen ends.
    void MakePie(double RadiusX, double RadiusY, double StartAngle, double EndAngle, bool Clockwise = true);
    // A cubic curve from the current point, approximated by quadratic curves; Parts 0 counts as 1.
    void MakeCubicBezier(TFlashPointF P1, TFlashPointF P2, TFlashPointF P3, int Parts = 4);
    // Moves to Start (to the first point when Start is (-1, -1)), then draws a cubic curve through every
    // following group of three points; points left over are joined by straight edges.
    void MakePolyBezier(const TFlashPointF* Points, size_t Count, TFlashPointF Start = {-1, -1});

    // True when the path turns clockwise on the screen more than it turns the other way.
    bool IsClockwise() const;

    TPoint CurrentPoint() const { return Current_; }  // twips
    TPoint StartPoint() const { return Start_; }      // twips, of the current sub-path

  private:
    int Factor() const;
    int32_t ToTwips(double V) const;
    void MoveToTwips(int32_t X, int32_t Y);
    void StraightTwips(int32_t DX, int32_t DY);
    void AddStraightPiece(int32_t DX, int32_t DY);
    void CurveTwips(int32_t CX, int32_t CY, int32_t AX, int32_t AY);
    void CurveToTwips(int32_t CX, int32_t CY, int32_t AX, int32_t AY);
    void LineToTwips(int32_t X, int32_t Y);
    void EllipseSegment(int i, int32_t W, int32_t H);
    void CubicPart(const TFlashPointF (&P)[4], double T0, double T1, int Depth);
    TSWFStyleChangeRecord& EnsureStyleChange();

    TSWFShapeRecordList* Records_;
    const TFlashVisualObject* Owner_;
    TPoint Current_;
    TPoint Start_;
};

class TFlashShape : public TFlashVisualObject {
  public:
    // Which style change record the style setters change: the last one of the path instead of the first.
    bool UseLastStyleChange = false;

    TFlashShape();
    TFlashShape(const TFlashShape& Other);
    TFlashShape& operator=(const TFlashShape& Other);
    void Assign(const TBasedSWFObject& Source) override;
    std::unique_ptr<TBasedSWFObject> Clone() const override { return std::make_unique<TFlashShape>(*this); }

    TFlashEdges& Edges() { return Edges_; }
    TSWFShapeRecordList& Records() { return Records_; }
    const TSWFShapeRecordList& Records() const { return Records_; }

    // ---- Bounds ----
    const TSWFRect& Bounds() const { return Bounds_; }  // twips
    void SetBounds(int32_t XMin, int32_t YMin, int32_t XMax, int32_t YMax);
    // The box of every move point, edge end and curve control point of the path.
    void CalcBounds();
    int32_t Width(bool InTwips = false) const;
    int32_t Height(bool InTwips = false) const;

    // ---- Fill styles ----
    TSWFFillStyleList& FillStyles() { return FillStyles_; }
    // Appends Fill and makes it the current fill style 1.
    TSWFFillStyle* AddFillStyle(std::unique_ptr<TSWFFillStyle> Fill);
    TSWFColorFill* AddSolidFill(const TSWFRGB& Color);
    TSWFColorFill* AddSolidFill(const TSWFRGBA& Color);
    // Colours spread evenly over the ratios 0..255 (at most 15), across the bounds, rotated by Angle degrees.
    TSWFGradientFill* AddLinearGradient(const std::vector<TSWFRGBA>& Colors, float Angle = 0);
    // Bitmap fill of the image: Mode 0 at its own size, 1 stretched to the bounds, 2 tiled.
    TSWFImageFill* SetImageFill(const TFlashImage& Image, int Mode, float ScaleX = 1, float ScaleY = 1);
    // The same for any bitmap definition (Definition may be null): it is moved in front of this shape in the
    // owner's object list when it stands behind it.
    TSWFImageFill* SetBitmapFill(uint16_t BitmapID, uint16_t BitmapWidth, uint16_t BitmapHeight,
                                 const TBasedSWFObject* Definition, int Mode, float ScaleX = 1,
                                 float ScaleY = 1);

    // ---- Line styles ----
    TSWFLineStyleList& LineStyles() { return LineStyles_; }
    // A line Width units wide; makes it the current line style.
    TSWFLineStyle* AddLineStyle(int32_t Width, const TSWFRGBA& Color);
    TSWFLineStyle* AddLineStyle(int32_t Width, const TSWFRGB& Color);

    // ---- Current styles (1-based indices, 0 none) ----
    int16_t FillStyle0() const { return FillStyle0_; }
    int16_t FillStyle1() const { return FillStyle1_; }
    int16_t LineStyle() const { return LineStyle_; }
    void SetFillStyle0(int16_t Index);
    void SetFillStyle1(int16_t Index);
    void SetLineStyle(int16_t Index);

    // ---- Dashed outlines ----
    // Lengths in pixels of drawn and skipped pieces in turn; accessing it turns dashing on.
    std::vector<uint8_t>& DashPattern();
    bool HasDashPattern() const { return HasDashPattern_; }
    // The colour the skipped pieces are drawn in; accessing it makes the outline no longer solid.
    TSWFRGBA& GapColor();
    bool SolidOutline() const { return SolidOutline_; }

    bool HasAlpha() const { return HasAlpha_; }
    // 3 when a colour has alpha (the shape is then written as DefineShape3), else 2.
    int MinVersion() const override { return NeedsAlpha() ? 3 : 2; }
    void WriteToStream(TBitsEngine& BE) override;

    // The records as written: the path itself, or with a dash pattern its fill and its dashed outline.
    TSWFShapeRecordList OutputRecords(TSWFLineStyleList& Lines) const;

  private:
    bool Dashed() const;
    bool NeedsAlpha() const;
    int16_t ApplyStyle(int16_t Index, void (TSWFStyleChangeRecord::*Set)(uint16_t));

    TSWFShapeRecordList Records_;
    TSWFRect Bounds_;
    TFlashEdges Edges_;
    std::vector<uint8_t> DashPattern_;
    bool SolidOutline_ = true;
    int16_t FillStyle0_ = 0, FillStyle1_ = 0, LineStyle_ = 0;
    bool HasDashPattern_ = false;
    TSWFFillStyleList FillStyles_;
    std::optional<TSWFRGBA> GapColor_;
    bool HasAlpha_ = false;
    bool ExtendedLineStyles_ = false;  // DefineShape4 with LINESTYLE2 entries; nothing turns it on
    TSWFLineStyleList LineStyles_;
};
