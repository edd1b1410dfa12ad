// The motion of a photo in its project file section: "MotionStart=L,T,W,H", "MotionEnd=L,T,W,H" in
// thousandths of the photo's area and "MotionEasing=0|1". A photo without them stands still.
#pragma once

#include <string>
#include <vector>

#include "IniFile.h"
#include "Motion.h"

// Writes the keys of a photo that moves; nothing for one that stands still, so older files stay as they were.
void WriteMotionKeys(TIniFile& Ini, const std::string& Section, const TMotion& Motion);

// Reads the keys of Section. A frame that is not one the stage can show is read as the nearest one that is,
// a key that cannot be read leaves the photo still; each such value adds a warning naming Slide (as
// "slide 2 (b.jpg)") to Warnings.
TMotion ReadMotionKeys(const TIniFile& Ini, const std::string& Section, const std::string& Slide,
                       std::vector<std::string>& Warnings);

// "L,T,W,H".
std::string MotionFrameText(const TMotionFrame& Frame);
