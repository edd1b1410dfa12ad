#include "StageRenderer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "RevealMask.h"

namespace {

constexpr double Degree = M_PI / 180;

// A colour offset as the player's colour transform holds it: a whole number from -255 to 255.
int Offset(double Value) {
    return static_cast<int>(std::clamp(std::trunc(Value), -255.0, 255.0));
}

int Channel(int Value) {
    return std::clamp(Value, 0, 255);
}

}  // namespace

namespace {

// Each channel byte plus its offset, kept within 0..255, alpha as it is: a saturating add of the positive
// offsets and a saturating subtraction of the negative ones, 16 bytes at a time.
void AddOffsets(const QImage& From, QImage& To, int Red, int Green, int Blue) {
    // The bytes of a pixel in memory: blue, green, red, alpha.
    const int Offsets[4] = {Blue, Green, Red, 0};
    alignas(16) uint8_t Up[16], Down[16];
    for (int I = 0; I < 16; ++I) {
        Up[I] = static_cast<uint8_t>(std::max(0, Offsets[I % 4]));
        Down[I] = static_cast<uint8_t>(std::max(0, -Offsets[I % 4]));
    }
    const qsizetype Bytes = qsizetype{From.width()} * 4;
    for (int Y = 0; Y < From.height(); ++Y) {
        const uchar* In = From.constScanLine(Y);
        uchar* Out = To.scanLine(Y);
        qsizetype X = 0;
#ifdef __SSE2__
        const __m128i Add = _mm_load_si128(reinterpret_cast<const __m128i*>(Up)),
                      Sub = _mm_load_si128(reinterpret_cast<const __m128i*>(Down));
        for (; X + 16 <= Bytes; X += 16) {
            const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + X));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + X), _mm_subs_epu8(_mm_adds_epu8(P, Add), Sub));
        }
#endif
        for (; X < Bytes; ++X) Out[X] = static_cast<uchar>(Channel(In[X] + Up[X % 16] - Down[X % 16]));
    }
}

}  // namespace

QImage WithColourOffsets(const QImage& Picture, int Red, int Green, int Blue) {
    QImage Out;
    return WithColourOffsets(Picture, Red, Green, Blue, Out);
}

const QImage& WithColourOffsets(const QImage& Picture, int Red, int Green, int Blue, QImage& Out) {
    const bool Alpha = Picture.hasAlphaChannel();
    if (Alpha) {
        Out = Picture.convertToFormat(QImage::Format_ARGB32);
        AddOffsets(Out, Out, Red, Green, Blue);
        Out = Out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return Out;
    }
    const QImage In = Picture.convertToFormat(QImage::Format_RGB32);
    // An opaque picture is tinted into Out as it is, its memory taken again only for another size.
    if (Out.size() != In.size() || Out.format() != QImage::Format_RGB32 || !Out.isDetached())
        Out = QImage(In.size(), QImage::Format_RGB32);
    Out.setDevicePixelRatio(In.devicePixelRatio());
    AddOffsets(In, Out, Red, Green, Blue);
    return Out;
}

TStageRenderer::TStageRenderer(const TShowTimeline& Timeline, TSlideArtwork& Artwork, int Width, int Height,
                               QColor Background)
    : Timeline_(Timeline),
      Artwork_(Artwork),
      Width_(Width),
      Height_(Height),
      Background_(Background),
      Frame_(Width, Height, QImage::Format_RGB32) {}

QTransform TStageRenderer::SlideMatrix(TShowTimeline::TSize Size, const TSlideProperties& P,
                                       const std::optional<TMotionPlace>& Motion) {
    const double SX = P[spXScale] / 100, SY = P[spYScale] / 100;
    const double AY = (P[spRotation] + P[spYSkew]) * Degree, AX = (P[spRotation] + P[spXSkew]) * Degree;
    double A = SX * std::cos(AY), B = SX * std::sin(AY), C = -SY * std::sin(AX), D = SY * std::cos(AX);
    const TShowTimeline::TCentre O = TShowTimeline::CentreOnStage(Size, P);
    double X = O.X - (A * O.PX + C * O.PY), Y = O.Y - (B * O.PX + D * O.PY);
    if (Motion) {
        X += A * Motion->X + C * Motion->Y;
        Y += B * Motion->X + D * Motion->Y;
        A *= Motion->Scale;
        B *= Motion->Scale;
        C *= Motion->Scale;
        D *= Motion->Scale;
    }
    const auto Twips = [](double V) { return std::round(V * 20) / 20; };
    return QTransform(A, B, C, D, Twips(X), Twips(Y));
}

const QImage& TStageRenderer::PictureFor(const QImage& Picture, double Scale) {
    const double Ratio = Picture.devicePixelRatio();
    // Pictures drawn at their own size are drawn as they are, as the player draws them.
    if (Ratio <= 1 || Ratio / 2 < Scale || Picture.width() < 2 || Picture.height() < 2) return Picture;
    const qint64 Key = Picture.cacheKey();
    for (const auto& [K, Half] : HalfCopies_)
        if (K == Key) return Half;
    QImage Half = Picture.scaled(Picture.width() / 2, Picture.height() / 2, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    Half.setDevicePixelRatio(Ratio * Half.width() / Picture.width());
    // A few slides are on the stage at once; older copies go.
    if (HalfCopies_.size() >= 4) HalfCopies_.erase(HalfCopies_.begin());
    HalfCopies_.emplace_back(Key, std::move(Half));
    return HalfCopies_.back().second;
}

std::vector<TStageRenderer::TSlideState> TStageRenderer::StateAt(double T) {
    auto Seen = Timeline_.VisibleAt(T, Width_, Height_, [this](int32_t Index) {
        const QSize S = Artwork_.Size(Index);
        return TShowTimeline::TSize{static_cast<double>(S.width()), static_cast<double>(S.height())};
    });
    // Each layer is a depth of its own: the lower layer is drawn first.
    std::stable_sort(Seen.begin(), Seen.end(),
                     [](const TTimelineSlide* A, const TTimelineSlide* B) { return A->Layer < B->Layer; });
    std::vector<TSlideState> States;
    for (const TTimelineSlide* Slide : Seen)
        States.push_back({Slide->Index, TShowTimeline::PropertiesAt(*Slide, T),
                          TShowTimeline::RevealAt(*Slide, T), TShowTimeline::MotionAt(*Slide, T)});
    return States;
}

const QImage& TStageRenderer::Frame(double T, bool* Changed) {
    std::vector<TSlideState> States = StateAt(T);
    const bool Same = HasFrame_ && States == Drawn_;
    if (!Same) {
        Draw(States);
        Drawn_ = std::move(States);
        HasFrame_ = true;
    }
    if (Changed) *Changed = !Same;
    return Frame_;
}

bool TStageRenderer::CoversStage(const TSlideState& S) {
    const TSlideProperties& P = S.Properties;
    if (P[spAlpha] < 100 || S.Reveal) return false;
    const QSize Size = Artwork_.Size(S.Index);
    const QTransform Matrix =
        SlideMatrix({static_cast<double>(Size.width()), static_cast<double>(Size.height())}, P, S.Motion);
    if (Matrix.m12() != 0 || Matrix.m21() != 0 || Matrix.m11() <= 0 || Matrix.m22() <= 0) return false;
    if (!Matrix.mapRect(QRectF(QPointF(0, 0), QSizeF(Size))).contains(QRectF(0, 0, Width_, Height_)))
        return false;
    for (const QImage& Picture : Artwork_.Pictures(S.Index))
        if (!Picture.hasAlphaChannel() && Picture.deviceIndependentSize().width() >= Size.width() &&
            Picture.deviceIndependentSize().height() >= Size.height())
            return true;
    return false;
}

void TStageRenderer::Draw(const std::vector<TSlideState>& States) {
    // The background shows only where the lowest slide leaves the stage uncovered: an opaque photo over the
    // whole stage (the most frames of a show) leaves none.
    if (States.empty() || !CoversStage(States.front())) Frame_.fill(Background_);
    QPainter Painter(&Frame_);
    for (const TSlideState& S : States) DrawSlide(Painter, S);
}

void TStageRenderer::DrawSlide(QPainter& Painter, const TSlideState& S) {
    const TSlideProperties& P = S.Properties;
    const double Alpha = std::clamp(P[spAlpha] / 100, 0.0, 1.0);
    if (Alpha <= 0) return;
    const QSize Size = Artwork_.Size(S.Index);
    const QTransform Matrix =
        SlideMatrix({static_cast<double>(Size.width()), static_cast<double>(Size.height())}, P, S.Motion);
    if (!Matrix.isInvertible()) return;
    // The mask's pieces, each a clip of its own; none without an effect.
    std::vector<QPainterPath> Pieces;
    if (S.Reveal) {
        Pieces = RevealMaskPieces(*S.Reveal->Effect, S.Reveal->Share, Width_, Height_);
        if (Pieces.empty()) return;
    }
    const int R = Offset(P[spRColor]), G = Offset(P[spGColor]), B = Offset(P[spBColor]);
    std::vector<QImage> Pictures = Artwork_.Pictures(S.Index);
    // Each picture of the slide is drawn with the slide's colour transform, one over another; a picture
    // under an opaque one of at least its size shows only while the slide is translucent.
    size_t First = 0;
    if (Alpha >= 1)
        for (size_t I = Pictures.size(); I-- > 0;)
            if (!Pictures[I].hasAlphaChannel() &&
                Pictures[I].deviceIndependentSize().width() >= Size.width() &&
                Pictures[I].deviceIndependentSize().height() >= Size.height()) {
                First = I;
                break;
            }
    // How many of the stage's pixels a pixel of the slide covers.
    const double Scale = std::sqrt(std::abs(Matrix.determinant()));
    for (size_t I = First; I < Pictures.size(); ++I) {
        const QImage& Picture = PictureFor(Pictures[I], Scale);
        const QImage& Drawn = R || G || B ? WithColourOffsets(Picture, R, G, B, Tinted_) : Picture;
        for (size_t K = 0; K < std::max<size_t>(1, Pieces.size()); ++K) {
            Painter.save();
            if (!Pieces.empty()) {
                // The player smooths the edges of masks as it does those of shapes.
                Painter.setRenderHint(QPainter::Antialiasing, true);
                Painter.setClipPath(Pieces[K]);
            }
            Painter.setTransform(Matrix);
            Painter.setOpacity(Alpha);
            Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            Painter.drawImage(QPointF(0, 0), Drawn);
            Painter.restore();
        }
    }
}
