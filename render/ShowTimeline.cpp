/*
 * Reads the script's slides and sounds into a timeline and answers questions about it from the
 * time alone. The constructor reads each action through ReadAction, which uses ParseAttributes and
 * ScriptNumber for the attribute texts and ReadEffect and TileOrder for the effects. It then sorts
 * the slides by their first action and links each slide to the later slide that takes its layer,
 * through TakenAt. It also keeps running layer maxima in MaxLayer_, which VisibleAt uses to stop
 * early. Sound actions become plays sorted by start. The static queries need only a slide and a
 * time, and TVideoClock maps frame numbers to show times.
 */
#include "ShowTimeline.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace {

struct TPropertyInfo {
    const char* Name;
    double Rest;
};

// Indexed by TSlideProperty in the enum's order; scales and alpha rest at 100 and centres at 50, a
// percentage of the slide's size as CentreOnStage reads it.
constexpr TPropertyInfo Properties[spCount] = {
    {"x", 0},      {"y", 0},        {"xscale", 100}, {"yscale", 100}, {"rotation", 0},
    {"xskew", 0},  {"yskew", 0},    {"alpha", 100},  {"rcolor", 0},   {"gcolor", 0},
    {"bcolor", 0}, {"xcenter", 50}, {"ycenter", 50}};

// A case-sensitive match among the 13 names; an unknown name gives none, and ReadAction skips that
// attribute.
std::optional<TSlideProperty> PropertyNamed(const std::string& Name) {
    for (int P = 0; P < spCount; ++P)
        if (Name == Properties[P].Name) return static_cast<TSlideProperty>(P);
    return std::nullopt;
}

std::string Trimmed(const std::string& Text) {
    const char* Blanks = " \t\r\n";
    const size_t First = Text.find_first_not_of(Blanks);
    if (First == std::string::npos) return "";
    // "  12 " gives "12"; all-blank text gives "".
    return Text.substr(First, Text.find_last_not_of(Blanks) - First + 1);
}

// The tiles of a mosaic in the order they appear: mode 1 row by row, mode 2 along the diagonals, otherwise
// shuffled by the player's generator with its fixed seed, in its double arithmetic.
std::vector<std::pair<int, int>> TileOrder(TRevealEffect& E) {
    // The clamped counts are written back into E, so RevealMask sizes its tiles with the same
    // counts the order was built from; at least one tile means Order.size() - 1 below cannot wrap.
    E.XCount = std::max(1.0, std::min(100.0, E.XCount));
    E.YCount = std::max(1.0, std::min(100.0, E.YCount));
    std::vector<std::pair<int, int>> Order;
    for (int J = 0; J < E.YCount; ++J)
        for (int I = 0; I < E.XCount; ++I) Order.emplace_back(I, J);
    if (E.Mode == 2) {
        // Stable, so each diagonal keeps the row-by-row order: 2 by 2 gives (0,0), (1,0), (0,1),
        // (1,1).
        std::stable_sort(Order.begin(), Order.end(), [](const auto& A, const auto& B) {
            return A.first + A.second < B.first + B.second;
        });
    } else if (E.Mode != 1) {
        // A shuffle from the last tile down, each swapped with a tile at or before it, drawn from
        // a linear congruential step kept below 2^31 in doubles; the fixed seed gives every export
        // the same order.
        double Seed = 12345;
        for (size_t K = Order.size() - 1; K > 0; --K) {
            Seed = std::fmod(Seed * 1103515245 + 12345, 2147483648.0);
            const auto R = static_cast<size_t>(std::floor(Seed / 2147483648.0 * static_cast<double>(K + 1)));
            std::swap(Order[K], Order[R]);
        }
    }
    return Order;
}

// The first effect element of an action's effect text.
std::optional<TRevealEffect> ReadEffect(const std::string& Effects) {
    // For <Zoom shape="1"/> the name is Zoom and the attributes are ` shape="1"/`; the stray '/'
    // holds no '=' and is ignored.
    const size_t Open = Effects.find('<');
    if (Open == std::string::npos) return std::nullopt;
    size_t NameEnd = Open + 1;
    while (NameEnd < Effects.size() && !std::isspace(static_cast<unsigned char>(Effects[NameEnd])) &&
           Effects[NameEnd] != '/' && Effects[NameEnd] != '>')
        ++NameEnd;
    const std::string Name = Effects.substr(Open + 1, NameEnd - Open - 1);
    if (Name.empty()) return std::nullopt;
    const size_t Close = Effects.find('>', NameEnd);
    const std::string Attributes =
        Effects.substr(NameEnd, (Close == std::string::npos ? Effects.size() : Close) - NameEnd);
    TRevealEffect E;
    // Unknown names become Other, which RevealMask shows as the whole stage.
    E.Kind = Name == "Mosaic"    ? TEffectKind::Mosaic
             : Name == "Shutter" ? TEffectKind::Shutter
             : Name == "Zoom"    ? TEffectKind::Zoom
             : Name == "Liquid"  ? TEffectKind::Liquid
             : Name == "Clock"   ? TEffectKind::Clock
                                 : TEffectKind::Other;
    for (const auto& [Key, Value] : ParseAttributes(Attributes)) {
        // Every value is read as a number, 0 when it is not one; unknown keys are ignored.
        const double V = ScriptNumber(Value, 0);
        if (Key == "out")
            E.Out = V != 0;
        else if (Key == "xcount")
            E.XCount = V;
        else if (Key == "ycount")
            E.YCount = V;
        else if (Key == "mode")
            E.Mode = V;
        else if (Key == "count")
            E.Count = V;
        else if (Key == "angle")
            E.Angle = V;
        else if (Key == "shape")
            E.Shape = V;
        else if (Key == "hole")
            E.Hole = V;
        else if (Key == "direction")
            E.Direction = V;
    }
    if (E.Kind == TEffectKind::Mosaic) E.Order = TileOrder(E);
    return E;
}

TTimedAction ReadAction(const TSSConditionActions& A) {
    TTimedAction Action;
    Action.Start = A.Start;
    // A negative duration counts as 0, so the action jumps to its end when it starts; the ease of
    // -100..100 becomes -1..1.
    Action.Duration = std::max(0, A.Duration);
    Action.Ease = std::clamp(A.Ease, -100, 100) / 100.0;
    Action.Restore = A.Restore != 0;
    const auto Finish = ParseAttributes(A.FinishAttributes);
    for (const auto& [Name, Value] : ParseAttributes(A.StartAttributes)) {
        const auto P = PropertyNamed(Name);
        if (!P) continue;
        // A start value that is not a number falls back to the resting value; a missing or
        // non-numeric finish keeps To at From, so the property holds still.
        const double From = ScriptNumber(Value, Properties[*P].Rest);
        double To = From;
        for (const auto& [FinishName, FinishValue] : Finish)
            if (FinishName == Name) To = ScriptNumber(FinishValue, From);
        Action.Tweens.push_back({*P, From, To});
        // PropertiesAt sets Centred only when one action names both a centre and a position.
        if (*P == spXCenter || *P == spYCenter) Action.NamesCentre = true;
        if (*P == spX || *P == spY) Action.NamesPosition = true;
    }
    Action.Effect = ReadEffect(A.Effects);
    return Action;
}

// Positive ease decelerates, negative accelerates.
double Eased(double F, double Ease) {
    // F 0.5 with Ease 1 gives 0.75 and with Ease -1 gives 0.25; 0 and 1 stay put.
    return F + Ease * F * (1 - F);
}

}  // namespace

const char* PropertyName(TSlideProperty Property) {
    return Properties[Property].Name;
}

double RestingValue(TSlideProperty Property) {
    return Properties[Property].Rest;
}

TSlideProperties::TSlideProperties() {
    // Properties no action touches keep their resting values.
    for (int P = 0; P < spCount; ++P) Values[P] = Properties[P].Rest;
}

double ScriptNumber(const std::string& Text, double Fallback) {
    const std::string T = Trimmed(Text);
    // Empty text is 0 whatever Fallback is.
    if (T.empty()) return 0;
    // Not strtod: the window runs in the user's locale, where a decimal point may be a comma.
    const char* First = T.data();
    const char* Last = First + T.size();
    // Sign and hex prefix are read by hand, since from_chars takes neither: "-0x10" gives -16, a
    // second sign as in "+-3" gives Fallback.
    const bool Negative = *First == '-';
    if (*First == '+' || Negative) ++First;
    const bool Hex = Last - First > 2 && First[0] == '0' && (First[1] == 'x' || First[1] == 'X');
    if (Hex) First += 2;
    if (First == Last || *First == '+' || *First == '-') return Fallback;
    double V = 0;
    const auto [End, Error] =
        std::from_chars(First, Last, V, Hex ? std::chars_format::hex : std::chars_format::general);
    // Text left over, as in "12px", or NaN gives Fallback.
    if (Error != std::errc() || End != Last || std::isnan(V)) return Fallback;
    return Negative ? -V : V;
}

std::vector<std::pair<std::string, std::string>> ParseAttributes(const std::string& Text) {
    std::vector<std::pair<std::string, std::string>> Out;
    size_t At = 0;
    while (true) {
        // A name is the trimmed text between the last closing quote and '='; the value runs to the
        // next quote without escapes. Parsing stops at the first unfinished pair, and a="1" b="2"
        // a="3" gives a=3, b=2, with a in its first place.
        const size_t Equals = Text.find('=', At);
        if (Equals == std::string::npos) break;
        const size_t Quote = Text.find('"', Equals);
        if (Quote == std::string::npos) break;
        const size_t EndQuote = Text.find('"', Quote + 1);
        if (EndQuote == std::string::npos) break;
        const std::string Name = Trimmed(Text.substr(At, Equals - At));
        const std::string Value = Text.substr(Quote + 1, EndQuote - Quote - 1);
        auto Same = std::find_if(Out.begin(), Out.end(), [&](const auto& P) { return P.first == Name; });
        if (Same != Out.end())
            Same->second = Value;
        else if (!Name.empty())
            Out.emplace_back(Name, Value);
        At = EndQuote + 1;
    }
    return Out;
}

TShowTimeline::TShowTimeline(const TSSObjectList& Slides, const TSSSoundList& Sounds, double EndDuration,
                             TShowEnding Ending)
    : Ending_(Ending) {
    for (size_t I = 0; I < Slides.size(); ++I) {
        // Slides without actions are left out, so Index keeps each slide's place in the script.
        if (Slides[I]->Actions.empty()) continue;
        TTimelineSlide Slide;
        Slide.Index = static_cast<int32_t>(I);
        for (const auto& A : Slides[I]->Actions) {
            TTimedAction Action = ReadAction(*A);
            if (Slide.Actions.empty()) {
                // The first action gives the slide its layer.
                Slide.First = Action.Start;
                Slide.Layer = A->LayerValue;
            }
            Slide.First = std::min(Slide.First, Action.Start);
            Slide.Last = std::max(Slide.Last, Action.Start + Action.Duration);
            Slide.Actions.push_back(std::move(Action));
        }
        // As the player reads it: a part shown must have a width.
        if (Slides[I]->Motion && Slides[I]->Motion->From[2] > 0 && Slides[I]->Motion->To[2] > 0)
            Slide.Motion = Slides[I]->Motion;
        Slides_.push_back(std::move(Slide));
    }
    std::stable_sort(Slides_.begin(), Slides_.end(),
                     [](const TTimelineSlide& A, const TTimelineSlide& B) { return A.First < B.First; });
    // The latest slide on each layer; when a later-starting slide takes the layer, the earlier
    // one's TakenAt becomes that slide's First.
    std::map<double, TTimelineSlide*> OnLayer;
    double Last = 0;
    for (size_t K = 0; K < Slides_.size(); ++K) {
        TTimelineSlide& Slide = Slides_[K];
        Slide.TakenAt = std::numeric_limits<double>::infinity();
        auto [It, New] = OnLayer.try_emplace(Slide.Layer, &Slide);
        if (!New) {
            It->second->TakenAt = Slide.First;
            It->second = &Slide;
        }
        // Layers 2, 5, 3 give 2, 5, 5; VisibleAt stops walking back once no earlier slide stands
        // above the layer found to cover the stage.
        MaxLayer_.push_back(K == 0 ? Slide.Layer : std::max(MaxLayer_[K - 1], Slide.Layer));
        Last = std::max(Last, Slide.Last);
    }
    // Last starts at 0, so a show without slides lasts EndDuration.
    Total_ = EndDuration + Last;
    for (const auto& Sound : Sounds)
        for (const auto& A : Sound->Actions) {
            // Each action of a sound is a play; missing attributes stay 0 and negative fades
            // become 0.
            TSoundPlay Play{Sound->Index, 0, 0, 0, 0};
            for (const auto& [Name, Value] : ParseAttributes(A->Attributes)) {
                if (Name == "start") Play.Start = ScriptNumber(Value, 0);
                if (Name == "duration") Play.Duration = ScriptNumber(Value, 0);
                if (Name == "fadein") Play.FadeIn = std::max(0.0, ScriptNumber(Value, 0));
                if (Name == "fadeout") Play.FadeOut = std::max(0.0, ScriptNumber(Value, 0));
            }
            SoundPlays_.push_back(Play);
        }
    std::stable_sort(SoundPlays_.begin(), SoundPlays_.end(),
                     [](const TSoundPlay& A, const TSoundPlay& B) { return A.Start < B.Start; });
}

TSlideProperties TShowTimeline::PropertiesAt(const TTimelineSlide& Slide, double T) {
    TSlideProperties P;
    for (const TTimedAction& A : Slide.Actions) {
        if (T < A.Start) continue;
        // A restoring action that has finished no longer applies, so earlier actions or the
        // resting values show again.
        if (A.Restore && T >= A.Start + A.Duration) continue;
        // Start 1000, Duration 500 at T 1250 gives F 0.5, eased by 0.5 to 0.625, so a tween from 0
        // to 100 stands at 62.5; a zero duration jumps to 1.
        const double F = Eased(A.Duration > 0 ? std::min(1.0, (T - A.Start) / A.Duration) : 1, A.Ease);
        for (const TTween& Tw : A.Tweens) P.Values[Tw.Property] = Tw.From + (Tw.To - Tw.From) * F;
        if (A.NamesCentre && A.NamesPosition) P.Centred = true;
    }
    return P;
}

std::optional<TMotionPlace> TShowTimeline::MotionAt(const TTimelineSlide& Slide, double T) {
    if (!Slide.Motion) return std::nullopt;
    const TSSMotion& M = *Slide.Motion;
    const double Duration = std::max(0, M.Duration);
    // A zero duration steps at Start; smoothstep turns F 0.25 into 0.15625.
    double F = Duration > 0 ? std::clamp((T - M.Start) / Duration, 0.0, 1.0) : (T >= M.Start ? 1 : 0);
    if (M.Ease) F = F * F * (3 - 2 * F);
    const auto At = [&](int K) { return M.From[K] + (static_cast<double>(M.To[K]) - M.From[K]) * F; };
    // Width 500 gives Scale 2. X and Y are chosen so the slide point AX + Left * AW / 1000 lands
    // on AX, and likewise for y, which puts the framed window's corner on the area's corner.
    const double Left = At(0), Top = At(1), Scale = 1000 / At(2);
    const double AX = M.Area[0], AY = M.Area[1], AW = M.Area[2], AH = M.Area[3];
    return TMotionPlace{Scale, AX - (AX + Left * AW / 1000) * Scale, AY - (AY + Top * AH / 1000) * Scale};
}

std::optional<TRevealState> TShowTimeline::RevealAt(const TTimelineSlide& Slide, double T) {
    std::optional<TRevealState> Found;
    for (const TTimedAction& A : Slide.Actions) {
        if (!A.Effect || T < A.Start) continue;
        const double F = A.Duration > 0 ? std::min(1.0, (T - A.Start) / A.Duration) : 1;
        // A later effect replaces an earlier one; an Out effect runs its share backward.
        Found = TRevealState{&*A.Effect, A.Effect->Out ? 1 - F : F};
    }
    // Only a share of 1 or more gives none; an Out effect that has ended stays at share 0, showing
    // nothing.
    if (Found && Found->Share >= 1) return std::nullopt;
    return Found;
}

TShowTimeline::TCentre TShowTimeline::CentreOnStage(TSize Size, const TSlideProperties& P) {
    const double PX = Size.Width * P[spXCenter] / 100, PY = Size.Height * P[spYCenter] / 100;
    // Centred: x and y place the centre point; otherwise they place the corner, so the centre
    // lands at x + PX.
    return P.Centred ? TCentre{P[spX], P[spY], PX, PY} : TCentre{P[spX] + PX, P[spY] + PY, PX, PY};
}

bool TShowTimeline::Covers(const TTimelineSlide& Slide, TSize Size, double StageWidth, double StageHeight) {
    // For a slide of 800 by 600 at scale 100, with x and y 0 and centres 50: the centre is (400,
    // 300), Left and Top are 0, and the right edge is 800, which covers an 800-wide stage.
    const TSlideProperties P = PropertiesAt(Slide, Slide.Last);
    const TCentre O = CentreOnStage(Size, P);
    const double Left = O.X - O.PX * P[spXScale] / 100, Top = O.Y - O.PY * P[spYScale] / 100;
    return P[spAlpha] >= 100 && std::fmod(P[spRotation], 360) == 0 && P[spXSkew] == 0 && P[spYSkew] == 0 &&
           Left <= 0 && Top <= 0 && Left + Size.Width * P[spXScale] / 100 >= StageWidth &&
           Top + Size.Height * P[spYScale] / 100 >= StageHeight;
}

TVideoClock::TVideoClock(double Total, const TShowEnding& Ending, double FramesPerSecond)
    : Total_(std::max(0.0, Total)), Step_(1000 / FramesPerSecond) {
    // The player's clock reaches the end on the first frame whose time is not below it; that frame
    // already shows the next round, or nothing more when the show stops.
    PerRound_ = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(Total_ / Step_ - 1e-9)));
    // A negative Replays counts as 0.
    Rounds_ = Ending.Endless ? 1 : 1 + std::max(0, Ending.Replays);
    FrameCount_ = PerRound_ * Rounds_;
}

double TVideoClock::ShowTime(int64_t Frame) const {
    // Frames past the end show the end; others wrap within their round, so with 30 frames a round,
    // frame 45 stands at 15 steps.
    if (Frame >= FrameCount_) return Total_;
    return static_cast<double>(Frame % PerRound_) * Step_;
}
