/*
 * Loads and stores the Publish tab's remembered choices in a project's ini content. Read rejects
 * values the tab cannot use, so it falls back to its own choice. A type outside 0..3 stays -1, and
 * a size with either side zero or negative becomes 0 by 0. A negative frame rate becomes 0. Write
 * mirrors this and writes only values that are set.
 */
#include "PublishSettings.h"

#include <algorithm>

#include "Settings.h"

namespace {

// Publish types 0 to 3 are accepted; a stored 4 or a missing key leaves PublishType at -1.
constexpr int32_t PublishTypeCount = 4;

}  // namespace

TPublishSettings TPublishSettings::Read(const TIniFile& Ini) {
    TPublishSettings S;
    const int32_t Type = Ini.ReadInteger(settings::Main, "PublishType", -1);
    if (Type >= 0 && Type < PublishTypeCount) S.PublishType = Type;
    S.OutputFolder = Ini.ReadString(settings::Options, "LastOutputFolder", "");
    S.Title = Ini.ReadString(Section, "Title", "");
    S.FlashFileName = Ini.ReadString(Section, "FlashFileName", "");
    S.HtmlFileName = Ini.ReadString(Section, "HtmlFileName", "");
    S.VideoWidth = Ini.ReadInteger(Section, "VideoWidth", 0);
    S.VideoHeight = Ini.ReadInteger(Section, "VideoHeight", 0);
    if (S.VideoWidth <= 0 || S.VideoHeight <= 0) S.VideoWidth = S.VideoHeight = 0;
    S.VideoFrameRate = std::max(0, Ini.ReadInteger(Section, "VideoFrameRate", 0));
    return S;
}

void TPublishSettings::Write(TIniFile& Ini) const {
    if (PublishType >= 0) Ini.WriteInteger(settings::Main, "PublishType", PublishType);
    if (!OutputFolder.empty()) Ini.WriteString(settings::Options, "LastOutputFolder", OutputFolder);
    // Clearing [Publish] first means a value reset to empty or 0 loses its key instead of keeping
    // its old one.
    Ini.EraseSection(Section);
    if (!Title.empty()) Ini.WriteString(Section, "Title", Title);
    if (!FlashFileName.empty()) Ini.WriteString(Section, "FlashFileName", FlashFileName);
    if (!HtmlFileName.empty()) Ini.WriteString(Section, "HtmlFileName", HtmlFileName);
    if (VideoWidth > 0 && VideoHeight > 0) {
        Ini.WriteInteger(Section, "VideoWidth", VideoWidth);
        Ini.WriteInteger(Section, "VideoHeight", VideoHeight);
    }
    if (VideoFrameRate > 0) Ini.WriteInteger(Section, "VideoFrameRate", VideoFrameRate);
}
