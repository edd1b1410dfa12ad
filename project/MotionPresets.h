// The motions a user picks by name, and the rule that makes any frame one the stage can show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Motion.h"
#include "MotionAim.h"

enum class TMotionPreset { None, ZoomIn, ZoomOut, PanLeft, PanRight, PanUp, PanDown, Automatic };

// In menu order: None first, Automatic last.
const std::vector<TMotionPreset>& MotionPresets();
// "None", "Zoom in", "Zoom out", "Pan left", "Pan right", "Pan up", "Pan down", "Automatic".
std::string MotionPresetName(TMotionPreset Preset);
// The motion of a fixed preset, eased in and out. Automatic depends on the photo
// (TProject::AutomaticMotionOf); without one it is the gentle zoom to the centre.
TMotion PresetMotion(TMotionPreset Preset);
// The fixed preset whose motion Motion is (None for a slide that stands still); none for any other motion.
std::optional<TMotionPreset> MatchingPreset(const TMotion& Motion);

// A frame keeps the area's shape (Width == Height), is 100 to 1000 thousandths wide and lies inside the area.
bool IsValidFrame(const TMotionFrame& Frame);
// The valid frame nearest to Frame: a rectangle given with negative sizes is turned the right way round, its
// size becomes the mean of its width and height within 100 .. 1000, its centre is kept as far as the frame
// then stays inside the area. A valid frame is returned as it is.
TMotionFrame NearestValidFrame(TMotionFrame Frame);
