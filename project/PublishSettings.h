// What the Publish tab offers again when a project is reopened: the publish type, the output folder, the
// names the user typed and the video's size and frame rate.
#pragma once

#include <cstdint>
#include <string>

#include "IniFile.h"

// The type and the folder are the keys every project file already carries from the settings file ([Main]
// "PublishType", [Options] "LastOutputFolder"); the rest is in [Publish], each key only when it was set, so a
// project without them reads as before. None of them changes the movie.
struct TPublishSettings {
    static constexpr const char* Section = "Publish";

    int32_t PublishType = -1;   // 0 .. 3; -1: none stored, the tab keeps its own
    std::string OutputFolder;   // empty: none stored
    std::string Title;          // the page's heading as typed; empty: the project's name
    std::string FlashFileName;  // as typed ("summer.swf"); empty: the project's name
    std::string HtmlFileName;   // as typed; empty with FlashFileName
    int32_t VideoWidth = 0;     // 0 by 0: the movie's size
    int32_t VideoHeight = 0;
    int32_t VideoFrameRate = 0;  // 0: the movie's frame rate

    static TPublishSettings Read(const TIniFile& Ini);
    // Writes the type and the folder when set, and replaces [Publish].
    void Write(TIniFile& Ini) const;
    bool operator==(const TPublishSettings&) const = default;
};
