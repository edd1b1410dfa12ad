/*
 * Assembles the markup text of a slideshow script. A TSSObject owns its TSSConditionActions, and
 * each Add call appends, in call order, attributes to the Start and Finish strings or an element
 * to Effects. AsText then nests these inside one Action element with its Layer, so text taken
 * earlier does not include later calls. TSSSound does the same for sound actions, and
 * EndActionText builds the closing element. ScriptText joins the slides, the end action and the
 * sounds in that order.
 */
#include "SSObjects.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// Produces name="value" followed by a space, so pairs can be chained: Quoted("x", 5) gives x="5"
// with a trailing space.
std::string Quoted(const char* Name, const std::string& Value) {
    return std::string(Name) + "=\"" + Value + "\" ";
}

std::string Quoted(const char* Name, int32_t Value) {
    return Quoted(Name, std::to_string(Value));
}

std::string Pair(const char* NameX, const char* NameY, int32_t X, int32_t Y) {
    return Quoted(NameX, X) + Quoted(NameY, Y);
}

// The player knows three layer kinds; an index it does not know is written as a numbered layer.
const char* LayerTypeName(uint8_t LayerType) {
    static const char* const Names[] = {"num", "up", "down"};
    return LayerType < 3 ? Names[LayerType] : Names[0];
}

}  // namespace

std::string FormatAngle(double Angle) {
    if (Angle == 0) return "0";  // also for -0
    char Buffer[64];
    // Up to 15 significant digits in general form: 90.0 prints "90", and 0.1 + 0.2 prints "0.3"
    // rather than its floating-point noise.
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Angle, std::chars_format::general, 15);
    return std::string(Buffer, Result.ptr);
}

void TSSConditionActions::AddPosition(int32_t StartX, int32_t StartY, int32_t FinishX, int32_t FinishY) {
    StartAttributes += Pair("x", "y", StartX, StartY);
    FinishAttributes += Pair("x", "y", FinishX, FinishY);
}

void TSSConditionActions::AddFixedPosition(int32_t X, int32_t Y) {
    // The same point at start and finish, so the position does not move.
    AddPosition(X, Y, X, Y);
}

void TSSConditionActions::AddCenter(int32_t X, int32_t Y) {
    // One center serves both start and finish.
    StartAttributes += Pair("xcenter", "ycenter", X, Y);
    FinishAttributes += Pair("xcenter", "ycenter", X, Y);
}

void TSSConditionActions::AddScale(int32_t StartX, int32_t StartY, int32_t FinishX, int32_t FinishY) {
    StartAttributes += Pair("xscale", "yscale", StartX, StartY);
    FinishAttributes += Pair("xscale", "yscale", FinishX, FinishY);
}

void TSSConditionActions::AddRotation(double StartAngle, double FinishAngle) {
    StartAttributes += Quoted("rotation", FormatAngle(StartAngle));
    FinishAttributes += Quoted("rotation", FormatAngle(FinishAngle));
}

void TSSConditionActions::AddSkew(int32_t StartX, int32_t StartY, int32_t FinishX, int32_t FinishY) {
    StartAttributes += Pair("xskew", "yskew", StartX, StartY);
    FinishAttributes += Pair("xskew", "yskew", FinishX, FinishY);
}

void TSSConditionActions::AddAlpha(int32_t StartAlpha, int32_t FinishAlpha) {
    StartAttributes += Quoted("alpha", StartAlpha);
    FinishAttributes += Quoted("alpha", FinishAlpha);
}

void TSSConditionActions::AddRedOffset(int32_t StartOffset, int32_t FinishOffset) {
    StartAttributes += Quoted("rcolor", StartOffset);
    FinishAttributes += Quoted("rcolor", FinishOffset);
}

void TSSConditionActions::AddGreenOffset(int32_t StartOffset, int32_t FinishOffset) {
    StartAttributes += Quoted("gcolor", StartOffset);
    FinishAttributes += Quoted("gcolor", FinishOffset);
}

void TSSConditionActions::AddBlueOffset(int32_t StartOffset, int32_t FinishOffset) {
    StartAttributes += Quoted("bcolor", StartOffset);
    FinishAttributes += Quoted("bcolor", FinishOffset);
}

void TSSConditionActions::AddColorOffset(int32_t StartRed, int32_t StartGreen, int32_t StartBlue,
                                         int32_t FinishRed, int32_t FinishGreen, int32_t FinishBlue) {
    // Red, green and blue go in that order into both attribute strings.
    AddRedOffset(StartRed, FinishRed);
    AddGreenOffset(StartGreen, FinishGreen);
    AddBlueOffset(StartBlue, FinishBlue);
}

void TSSConditionActions::AddMosaic(int32_t XCount, int32_t YCount, uint8_t Mode, uint8_t Out) {
    // to_string promotes Mode and Out to int, so they print as numbers, not as characters.
    Effects += "<Mosaic xcount=\"" + std::to_string(XCount) + "\" ycount=\"" + std::to_string(YCount) +
               "\" mode=\"" + std::to_string(Mode) + "\" out=\"" + std::to_string(Out) + "\"/>";
}

void TSSConditionActions::AddShutter(int32_t Count, int32_t Angle, uint8_t Out) {
    Effects += "<Shutter count=\"" + std::to_string(Count) + "\" angle=\"" + std::to_string(Angle) +
               "\" out=\"" + std::to_string(Out) + "\"/>";
}

void TSSConditionActions::AddZoom(uint8_t Shape, uint8_t Hole, uint8_t Out) {
    Effects += "<Zoom shape=\"" + std::to_string(Shape) + "\" hole=\"" + std::to_string(Hole) + "\" out=\"" +
               std::to_string(Out) + "\"/>";
}

void TSSConditionActions::AddLiquid(uint8_t N, uint8_t Out) {
    // N + 2 is computed in int, so N 255 gives count 257 without wrapping, and N 3 gives 5.
    Effects += "<Liquid count=\"" + std::to_string(N + 2) + "\" out=\"" + std::to_string(Out) + "\"/>";
}

void TSSConditionActions::AddClock(uint8_t Direction, uint8_t Out) {
    Effects += "<Clock out=\"" + std::to_string(Out) + "\" direction=\"" + std::to_string(Direction) + "\"/>";
}

std::string TSSConditionActions::AsText() const {
    // Start and Finish are always written, as "<Start />" when nothing was added; effects follow
    // Finish inside the Action.
    return "<Action start=\"" + std::to_string(Start) + "\" duration=\"" + std::to_string(Duration) +
           "\" ease=\"" + std::to_string(Ease) + "\" restore=\"" + std::to_string(Restore) +
           "\"><Layer type=\"" + LayerTypeName(LayerType) + "\" value=\"" + std::to_string(LayerValue) +
           "\"/><Start " + StartAttributes + "/><Finish " + FinishAttributes + "/>" + Effects + "</Action>";
}

TSSConditionActions* TSSObject::AddAction(uint8_t LayerType, int32_t LayerValue, int32_t Start,
                                          int32_t Duration, int32_t Ease, uint8_t Restore) {
    auto Action = std::make_unique<TSSConditionActions>();
    Action->LayerType = LayerType;
    Action->LayerValue = LayerValue;
    Action->Start = Start;
    Action->Duration = Duration;
    // Ease is the only value limited here: 250 becomes 100.
    Action->Ease = std::clamp(Ease, -100, 100);
    Action->Restore = Restore;
    Actions.push_back(std::move(Action));
    // The pointer stays valid while the action remains in Actions, since a growing vector moves
    // the unique_ptrs and not the actions they own.
    return Actions.back().get();
}

// Zero when there are no actions; otherwise the earliest Start, which may be negative.
int32_t TSSObject::FirstStart() const {
    if (Actions.empty()) return 0;
    int32_t First = Actions.front()->Start;
    for (const auto& Action : Actions) First = std::min(First, Action->Start);
    return First;
}

int32_t TSSObject::LastEnd() const {
    // Starting at 0 keeps the result non-negative. A negative Duration counts as 0, and the sum is
    // taken in 64 bits and capped at the int32 maximum: Start 1000 with Duration -5 gives 1000.
    int64_t Last = 0;
    for (const auto& Action : Actions)
        Last = std::max(Last, int64_t{Action->Start} + std::max(0, Action->Duration));
    return static_cast<int32_t>(std::min<int64_t>(Last, std::numeric_limits<int32_t>::max()));
}

// A slide without motion writes only its actions, as players that know no motion read them; those players
// skip the Motion element, which is not an Action.
std::string TSSObject::AsText() const {
    std::string Text;
    for (const auto& Action : Actions) Text += Action->AsText();
    // Motion, when present, comes after all actions.
    if (Motion) Text += Motion->AsText();
    return Text;
}

std::string TSSMotion::AsText() const {
    // Joins four values with commas, for example 0,0,640,480.
    const auto Four = [](const std::array<int32_t, 4>& V) {
        return std::to_string(V[0]) + "," + std::to_string(V[1]) + "," + std::to_string(V[2]) + "," +
               std::to_string(V[3]);
    };
    return "<Motion start=\"" + std::to_string(Start) + "\" duration=\"" + std::to_string(Duration) +
           "\" area=\"" + Four(Area) + "\" from=\"" + Four(From) + "\" to=\"" + Four(To) + "\" ease=\"" +
           std::to_string(Ease) + "\"/>";
}

std::string TSSSoundAction::AsText() const {
    // Self-closing when there is no content.
    if (Content.empty()) return "<Action " + Attributes + "/>";
    return "<Action " + Attributes + ">" + Content + "</Action>";
}

TSSSoundAction* TSSSound::AddAction(int32_t Start, int32_t Duration) {
    auto Action = std::make_unique<TSSSoundAction>();
    // Attributes begins as start and duration: 500 and 2000 give start="500" duration="2000".
    Action->Attributes =
        "start=\"" + std::to_string(Start) + "\" duration=\"" + std::to_string(Duration) + "\"";
    Actions.push_back(std::move(Action));
    return Actions.back().get();
}

std::string TSSSound::AsText() const {
    // The element name carries the index: Index 2 writes <Sound2>...</Sound2>.
    const std::string Name = "Sound" + std::to_string(Index);
    std::string Text = "<" + Name + ">";
    for (const auto& Action : Actions) Text += Action->AsText();
    return Text + "</" + Name + ">";
}

// Values go in as they are, without escaping: the caller hands plain URLs.
std::string EndActionText(bool Loop, uint16_t ReplayCount, const std::string& EndLoadMovieURL,
                          const std::string& EndURL, const std::string& EndURLTarget) {
    std::string Text = "<EndAction>";
    // Not looping writes Stop. Looping with ReplayCount 0 writes nothing, and with 3 writes Replay
    // repeat="3". LoadMovie and GetURL follow independently, each only when its URL is non-empty,
    // and GetURL is written even with an empty target.
    if (!Loop)
        Text += "<Stop />";
    else if (ReplayCount > 0)
        Text += "<Replay repeat=\"" + std::to_string(ReplayCount) + "\"/>";
    if (!EndLoadMovieURL.empty()) Text += "<LoadMovie url=\"" + EndLoadMovieURL + "\"/>";
    if (!EndURL.empty()) Text += "<GetURL url=\"" + EndURL + "\" target=\"" + EndURLTarget + "\"/>";
    return Text + "</EndAction>";
}

std::string ScriptText(const TSSObjectList& Slides, const std::string& EndAction,
                       const TSSSoundList& Sounds) {
    std::string Text;
    for (size_t I = 0; I < Slides.size(); ++I) {
        // Slides are named by their position, starting with Slide0, and get a photo attribute only
        // when Photo is non-empty.
        const std::string Name = "Slide" + std::to_string(I);
        const std::string Photo = Slides[I]->Photo.empty() ? "" : " photo=\"" + Slides[I]->Photo + "\"";
        Text += "<" + Name + Photo + ">" + Slides[I]->AsText() + "</" + Name + ">";
    }
    // EndAction goes in as given, after every slide and before the sounds.
    Text += EndAction;
    for (const auto& Sound : Sounds) Text += Sound->AsText();
    return Text;
}
