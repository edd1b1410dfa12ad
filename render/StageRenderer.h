// The stage of a show at any time, drawn with QPainter the way the player draws it: the background colour,
// then the slides seen at that time, lowest layer first, each placed by its matrix (position, scale,
// rotation and skew around its centre point), with its alpha and colour offsets and, while an effect
// reveals it, clipped to the effect's mask. A frame that would come out as the last one is not drawn again.
#pragma once

#include <QColor>
#include <QImage>
#include <QTransform>
#include <cstdint>
#include <vector>

#include "ShowTimeline.h"
#include "SlideArtwork.h"

class TStageRenderer {
  public:
    TStageRenderer(const TShowTimeline& Timeline, TSlideArtwork& Artwork, int Width, int Height,
                   QColor Background);

    // The stage at show time T (ms); Changed tells whether it differs from the frame returned before.
    const QImage& Frame(double T, bool* Changed = nullptr);
    // Whether the stage looks the same at show times A and B: the same slides seen, in the same states.
    bool SameStage(double A, double B) { return StateAt(A) == StateAt(B); }
    int Width() const { return Width_; }
    int Height() const { return Height_; }

    // The matrix that places a slide of the given size with properties P, moved by Motion within that
    // placement, as the player sets it; offsets are kept to the twips the player's matrix holds.
    static QTransform SlideMatrix(TShowTimeline::TSize Size, const TSlideProperties& P,
                                  const std::optional<TMotionPlace>& Motion = std::nullopt);

  private:
    struct TSlideState {
        int32_t Index;
        TSlideProperties Properties;
        std::optional<TRevealState> Reveal;
        std::optional<TMotionPlace> Motion;
        bool operator==(const TSlideState&) const = default;
    };
    // The picture to draw for one that the placement shows at Scale times its size: a picture larger than
    // it is drawn (a moving photo's copy) is drawn from its smaller copy at half its size while that has
    // the pixels needed, so that no more than half the pixels are passed over.
    const QImage& PictureFor(const QImage& Picture, double Scale);
    std::vector<TSlideState> StateAt(double T);
    void Draw(const std::vector<TSlideState>& States);
    // Whether the slide, drawn, sets every pixel of the stage.
    bool CoversStage(const TSlideState& S);
    void DrawSlide(class QPainter& Painter, const TSlideState& S);

    const TShowTimeline& Timeline_;
    TSlideArtwork& Artwork_;
    int Width_, Height_;
    QColor Background_;
    QImage Frame_;
    QImage Tinted_;                                      // the picture drawn last with colour offsets
    std::vector<std::pair<qint64, QImage>> HalfCopies_;  // by the cache key of the picture they halve
    std::vector<TSlideState> Drawn_;
    bool HasFrame_ = false;
};

// A copy of Picture with the colour offsets added to its channels, as a colour transform adds them.
QImage WithColourOffsets(const QImage& Picture, int Red, int Green, int Blue);
// The same into Out, whose memory is used again when it has the size and no one else holds it.
const QImage& WithColourOffsets(const QImage& Picture, int Red, int Green, int Blue, QImage& Out);
