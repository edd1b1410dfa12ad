// The vector canvas: a Windows metafile (EMF or WMF) turned into movie characters. Every figure becomes a
// shape, every bitmap an image, every text a static text with embedded glyph outlines, stacked in layer
// sprites (clips as masked layers), so that the drawing stays sharp at any size.
#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "FlashMovie.h"
#include "Metafile.h"
#include "MetafilePlayer.h"

class TFlashImage;
class TFlashSprite;
class TMetafilePainter;

class TFlashCanvas : private TMetafileOutput {
  public:
    // Records only a bitmap can show (raster operations on what is below) are played onto a bitmap and
    // their area shown as a picture.
    bool RasterFallback = true;
    // Texts carry the outlines of their characters (else they name a font the player must have).
    bool EmbedFonts = true;
    // Each drawing lies on a white sheet the size of its frame, as viewers of these files show it; one that
    // paints its own background covers the sheet.
    bool Paper = false;

    explicit TFlashCanvas(TFlashMovie& Owner);
    ~TFlashCanvas() override;

    // Draws the metafile into a new sprite: stretched over Rect, or with Stretch false at its own size with
    // its top left corner at Rect's. A drawing with nothing to draw adds nothing but its paper. Raises
    // ESWFError when the movie's character IDs run out.
    void DrawMetafile(const TRect& Rect, const TMetafile& Metafile, bool Stretch);
    // The sprite of the last drawing (made on first access after DrawMetafile began).
    TFlashSprite* RootSprite();

  private:
    void DrawPath(const TMFPath& Path, const TMFFill& Fill, const TMFStroke& Stroke, bool Winding) override;
    void DrawImage(const TMFBitmap& Image, const TMFPlace& Place, TMFBlend Blend, double Alpha) override;
    void DrawText(const TMFText& Text) override;
    void SetClip(const TMFClip& Clip) override;
    void DrawRasterOp(const TMFBitmap* Source, const TMFPlace& Place, uint32_t Rop,
                      const TMFFill& Brush) override;

    TFlashSprite* Layer() const;
    void CheckIDsLeft() const;
    void AddShape(const TMFPath& Path, const TMFFill& Fill, const TMFStroke& Stroke);
    // A lossless image character of the bitmap (its colours multiplied by its alpha).
    TFlashImage* ImageOf(const TMFBitmap& Image);
    void AddImage(const TMFBitmap& Image, const TMFPlace& Place, TMFBlend Blend, double Alpha);
    // The shape of a path in device units (its records, not yet its styles).
    void BuildEdges(TFlashShape& Shape, const TMFPath& Path, bool Close);
    void SetFill(TFlashShape& Shape, const TMFFill& Fill);

    TFlashMovie& Movie_;
    TFlashSprite* Root_ = nullptr;
    TFlashSprite* RootLayer_ = nullptr;
    // The clip layers open now, outermost first: the clip path each one applies and its content layer.
    std::vector<std::pair<TMFClipPath, TFlashSprite*>> Clips_;
    double Pixel_ = 1;    // device units of one pixel of the movie
    double Limit_ = 1e6;  // device units: coordinates are held within this far from the drawing
    double Hold(double V) const;
    // The playback bitmap of the raster fallback.
    std::unique_ptr<QImage> Playback_;
    std::unique_ptr<TMetafilePainter> Painter_;
    double PlaybackScaleX_ = 1, PlaybackScaleY_ = 1;
};
