// The show's timeline as the player reads it from the script: slides with their timed actions and reveal
// effects, the sounds with the times they play, and what happens at the end. Every question the player asks
// of a frame (which slides are seen, where each property stands, how far an effect has revealed) is answered
// here from the time alone, with the player's own rules, so that a frame drawn from it is the player's frame.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "SSObjects.h"

// The properties an action can move, in the order of TSlideProperties::Values.
enum TSlideProperty : uint8_t {
    spX,
    spY,
    spXScale,
    spYScale,
    spRotation,
    spXSkew,
    spYSkew,
    spAlpha,
    spRColor,
    spGColor,
    spBColor,
    spXCenter,
    spYCenter,
    spCount
};

// The script's attribute name of a property, and the value it rests at when no action names it.
const char* PropertyName(TSlideProperty Property);
double RestingValue(TSlideProperty Property);

struct TSlideProperties {
    std::array<double, spCount> Values{};
    // An action named a centre together with a position: x, y place the centre point, not the corner.
    bool Centred = false;

    TSlideProperties();
    double operator[](TSlideProperty P) const { return Values[P]; }
    bool operator==(const TSlideProperties&) const = default;
};

enum class TEffectKind : uint8_t { Mosaic, Shutter, Zoom, Liquid, Clock, Other };

struct TRevealEffect {
    TEffectKind Kind = TEffectKind::Other;
    bool Out = false;
    double XCount = 1, YCount = 1, Mode = 0, Count = 0, Angle = 0, Shape = 0, Hole = 0, Direction = 0;
    // Mosaic: the order in which the tiles appear, as (column, row).
    std::vector<std::pair<int, int>> Order;
};

struct TTween {
    TSlideProperty Property;
    double From, To;
};

struct TTimedAction {
    double Start = 0, Duration = 0;
    double Ease = 0;  // -1..1
    bool Restore = false;
    std::vector<TTween> Tweens;
    std::optional<TRevealEffect> Effect;
    bool NamesCentre = false, NamesPosition = false;
};

// Where the camera's motion stands: a point (x, y) of the slide goes to (Scale * x + X, Scale * y + Y)
// within the slide's placement.
struct TMotionPlace {
    double Scale = 1, X = 0, Y = 0;
    bool operator==(const TMotionPlace&) const = default;
};

struct TTimelineSlide {
    int32_t Index = 0;  // the number of its export name
    std::vector<TTimedAction> Actions;
    double First = 0, Last = 0;  // when its actions begin and end
    double Layer = 0;
    double TakenAt = 0;  // when a later slide takes its layer; +infinity when none does
    std::optional<TSSMotion> Motion;
};

// An effect in progress: how much of the slide it shows (0 nothing, below 1 part).
struct TRevealState {
    const TRevealEffect* Effect = nullptr;
    double Share = 0;
    bool operator==(const TRevealState&) const = default;
};

struct TSoundPlay {
    int32_t Sound = 0;  // the number of its export name
    double Start = 0, Duration = 0;
    double FadeIn = 0, FadeOut = 0;  // ms of crossfading at its start and its end
};

// What the show does when its time runs out.
struct TShowEnding {
    bool Endless = false;  // plays again without end
    int32_t Replays = 0;   // plays again this many times, then stops
};

class TShowTimeline {
  public:
    TShowTimeline(const TSSObjectList& Slides, const TSSSoundList& Sounds, double EndDuration,
                  TShowEnding Ending);

    // The slides in the order they begin (the script's order among those that begin together); slides
    // without actions are never shown and are left out.
    const std::vector<TTimelineSlide>& Slides() const { return Slides_; }
    const std::vector<TSoundPlay>& SoundPlays() const { return SoundPlays_; }
    const TShowEnding& Ending() const { return Ending_; }
    // The end of the last slide action plus the end duration (ms).
    double Total() const { return Total_; }

    // Every property of the slide at time t: actions apply in their order, later ones over earlier ones.
    static TSlideProperties PropertiesAt(const TTimelineSlide& Slide, double T);
    // The motion's place at time T, eased in and out by smoothstep; none for a slide that does not move.
    static std::optional<TMotionPlace> MotionAt(const TTimelineSlide& Slide, double T);
    // The latest effect begun by T and its share; none when it has revealed everything.
    static std::optional<TRevealState> RevealAt(const TTimelineSlide& Slide, double T);

    // The size of a slide's picture (its bounds at scale 100), which decides whether it covers the stage.
    struct TSize {
        double Width = 0, Height = 0;
    };
    // The slides seen at T, the topmost layer last. SizeOf gives a slide's size by its index.
    template <class SizeOfSlide>
    std::vector<const TTimelineSlide*> VisibleAt(double T, double StageWidth, double StageHeight,
                                                 SizeOfSlide SizeOf) const;

    // Where the slide's centre point lands and the centre within the slide, for properties P.
    struct TCentre {
        double X, Y, PX, PY;
    };
    static TCentre CentreOnStage(TSize Size, const TSlideProperties& P);
    static bool Covers(const TTimelineSlide& Slide, TSize Size, double StageWidth, double StageHeight);

  private:
    std::vector<TTimelineSlide> Slides_;
    std::vector<double> MaxLayer_;  // highest layer of the first k + 1 slides
    std::vector<TSoundPlay> SoundPlays_;
    TShowEnding Ending_;
    double Total_ = 0;
};

// The frames of a video of the show at a frame rate: the show's time of each frame, rounds of replays
// included. Each round lasts the frames the player needs to reach the end (its clock moves 1000 / fps ms a
// frame), so that a video lasts the show's length times its rounds; an endless show plays one round.
class TVideoClock {
  public:
    TVideoClock(double Total, const TShowEnding& Ending, double FramesPerSecond);
    int64_t FrameCount() const { return FrameCount_; }
    int64_t FramesPerRound() const { return PerRound_; }
    int32_t Rounds() const { return Rounds_; }
    double FrameDuration() const { return Step_; }  // ms
    // The show's time (ms) of a frame.
    double ShowTime(int64_t Frame) const;

  private:
    double Total_, Step_;
    int64_t PerRound_ = 1, FrameCount_ = 1;
    int32_t Rounds_ = 1;
};

// Parses a number as the player's Number() does: blanks around it allowed, empty text 0; Fallback for
// anything else that is not a number.
double ScriptNumber(const std::string& Text, double Fallback);
// The attributes of an attribute text (name="value" ...), in their order; a repeated name keeps its last
// value.
std::vector<std::pair<std::string, std::string>> ParseAttributes(const std::string& Text);

template <class SizeOfSlide>
std::vector<const TTimelineSlide*> TShowTimeline::VisibleAt(double T, double StageWidth, double StageHeight,
                                                            SizeOfSlide SizeOf) const {
    size_t Lo = 0, Hi = Slides_.size();
    while (Lo < Hi) {
        const size_t Mid = (Lo + Hi) / 2;
        if (Slides_[Mid].First <= T)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    std::vector<const TTimelineSlide*> Seen;
    double Cover = -std::numeric_limits<double>::infinity();
    for (size_t K = Lo; K-- > 0 && MaxLayer_[K] > Cover;) {
        const TTimelineSlide& Slide = Slides_[K];
        if (Slide.Layer <= Cover) continue;
        if (T < Slide.TakenAt) Seen.push_back(&Slide);
        // A slide taken over at the moment it begins was never seen and covers nothing.
        if (T >= Slide.Last && Slide.First < Slide.TakenAt &&
            Covers(Slide, SizeOf(Slide.Index), StageWidth, StageHeight))
            Cover = Slide.Layer;
    }
    return Seen;
}
