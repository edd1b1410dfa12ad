// The records of a slideshow's timeline: slides with their timed actions and sounds with their play actions,
// and the script text in which the whole timeline travels to the player.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TFlashSprite;

// One timed action of one slide: over [Start, Start + Duration] every property named in the Start and Finish
// attributes moves from its Start value to its Finish value, while the effects reveal the slide.
class TSSConditionActions {
  public:
    std::string StartAttributes;
    std::string FinishAttributes;
    std::string Effects;
    int32_t Ease = 0;       // -100..100
    uint8_t LayerType = 0;  // 0 "num", 1 "up", 2 "down"
    int32_t LayerValue = 0;
    int32_t Duration = 0;  // ms
    int32_t Start = 0;     // ms from the start of the show
    uint8_t Restore = 0;

    // Attribute writers: each appends one group, ending with a blank, to the Start and Finish texts.
    void AddPosition(int32_t StartX, int32_t StartY, int32_t FinishX, int32_t FinishY);
    void AddFixedPosition(int32_t X, int32_t Y);
    void AddCenter(int32_t X, int32_t Y);
    void AddScale(int32_t StartX, int32_t StartY, int32_t FinishX, int32_t FinishY);
    void AddRotation(double StartAngle, double FinishAngle);
    void AddSkew(int32_t StartX, int32_t StartY, int32_t FinishX, int32_t FinishY);
    void AddAlpha(int32_t StartAlpha, int32_t FinishAlpha);
    void AddRedOffset(int32_t StartOffset, int32_t FinishOffset);
    void AddGreenOffset(int32_t StartOffset, int32_t FinishOffset);
    void AddBlueOffset(int32_t StartOffset, int32_t FinishOffset);
    void AddColorOffset(int32_t StartRed, int32_t StartGreen, int32_t StartBlue, int32_t FinishRed,
                        int32_t FinishGreen, int32_t FinishBlue);

    // Effect writers: each appends one element to Effects.
    void AddMosaic(int32_t XCount, int32_t YCount, uint8_t Mode, uint8_t Out);
    void AddShutter(int32_t Count, int32_t Angle, uint8_t Out);
    void AddZoom(uint8_t Shape, uint8_t Hole, uint8_t Out);
    void AddLiquid(uint8_t N, uint8_t Out);
    void AddClock(uint8_t Direction, uint8_t Out);

    std::string AsText() const;
};

// The camera's motion across a slide: from Start for Duration ms the part of the slide's area shown moves
// from From to To (Left, Top, Width, Height in thousandths of the area), and the whole slide is scaled about
// the area so that the part shown fills the area. Ease 1 eases in and out, 0 moves evenly.
struct TSSMotion {
    int32_t Start = 0;              // ms from the start of the show
    int32_t Duration = 0;           // ms
    std::array<int32_t, 4> Area{};  // left, top, width, height in the slide's pixels
    std::array<int32_t, 4> From{0, 0, 1000, 1000};
    std::array<int32_t, 4> To{0, 0, 1000, 1000};
    uint8_t Ease = 1;

    std::string AsText() const;
};

// One slide of the show: the sprite exported for it, the size it was built at, its timed actions and its
// motion, if it moves.
class TSSObject {
  public:
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<std::unique_ptr<TSSConditionActions>> Actions;
    std::optional<TSSMotion> Motion;
    // The address, relative to the movie, of a picture the player loads as the show approaches the slide;
    // empty when the picture is in the movie.
    std::string Photo;
    TFlashSprite* Sprite = nullptr;  // owned by the movie

    // A new action with empty attribute and effect texts; Ease is clamped to -100..100.
    TSSConditionActions* AddAction(uint8_t LayerType, int32_t LayerValue, int32_t Start, int32_t Duration,
                                   int32_t Ease, uint8_t Restore);
    // When its first action begins and when its last one ends (ms); 0 without actions.
    int32_t FirstStart() const;
    int32_t LastEnd() const;
    std::string AsText() const;
};

// One play of a sound: its attribute text and an optional inner text.
class TSSSoundAction {
  public:
    std::string Attributes;
    std::string Content;

    std::string AsText() const;
};

// One music file of the show, exported under "Sound" and Index, with the times it plays.
class TSSSound {
  public:
    int32_t Index = 0;
    std::vector<std::unique_ptr<TSSSoundAction>> Actions;

    TSSSoundAction* AddAction(int32_t Start, int32_t Duration);
    std::string AsText() const;
};

using TSSObjectList = std::vector<std::unique_ptr<TSSObject>>;
using TSSSoundList = std::vector<std::unique_ptr<TSSSound>>;

// A rotation angle as the script writes it: general form, at most 15 significant digits, "." as the
// decimal separator whatever the process locale.
std::string FormatAngle(double Angle);

// The EndAction element: what the show does when its time runs out.
std::string EndActionText(bool Loop, uint16_t ReplayCount, const std::string& EndLoadMovieURL,
                          const std::string& EndURL, const std::string& EndURLTarget);

// The whole timeline script: one element per slide (Slide0, Slide1, ...), the end action, one element per
// sound.
std::string ScriptText(const TSSObjectList& Slides, const std::string& EndAction, const TSSSoundList& Sounds);
