// The application's settings file: where it lives, its sections, keys and defaults.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "IniFile.h"

namespace settings {
inline constexpr const char* Main = "Main";
inline constexpr const char* Options = "Options";
inline constexpr const char* RecentProject = "RecentProject";
inline constexpr const char* VOXFormat = "VOXFormat";
}  // namespace settings

// The folder of the running program, with a trailing "/".
std::string ProgramFolder();
// The file PICTAVO_SETTINGS names; else the program's name with ".ini" in the program's folder when that
// file exists (the build tree and portable copies carry one); else $XDG_CONFIG_HOME/pictavo/pictavo.ini
// (~/.config when unset). Without a name, the running executable's own.
std::string SettingsFileName();
std::string SettingsFileName(const std::string& ProgramName);
// An XDG user folder ("DOCUMENTS", "PICTURES", "MUSIC") with a trailing "/": the XDG_<Name>_DIR variable,
// else the user-dirs.dirs file of the XDG configuration folder; empty when neither names it.
std::string UserFolder(const std::string& Name);

// The settings file is opened, read or changed, and closed again for every group of values.
class TSettingsFile {
  public:
    explicit TSettingsFile(std::string FileName = SettingsFileName()) : FileName_(std::move(FileName)) {}
    const std::string& FileName() const { return FileName_; }
    // A settings file that does not exist reads as all defaults.
    TIniFile Read() const { return TIniFile(FileName_); }
    // Reads the file, applies Change and saves it safely.
    void Update(const std::function<void(TIniFile&)>& Change) const;

  private:
    std::string FileName_;
};

// The movie options of [Options], written by the options dialog in this order into the open project and the
// settings file, and read by the publishing side with the same defaults.
struct TMovieOptions {
    int32_t Width = 640;
    int32_t Height = 480;
    uint32_t BackgroundColor = 0;  // $00BBGGRR
    int32_t FrameRate = 25;
    int32_t ImageQuality = 85;
    bool IsLoop = true;
    std::string DefaultURL;  // no link unless the user sets one
    std::string URLTarget = "_blank";
    int32_t SlideDuration = 2;
    int32_t TransDuration = 2;
    bool Navigation = false;
    bool AlwaysShow = true;
    uint32_t Color1 = 0xCCCCCC;
    uint32_t Color2 = 0xFFFFFF;
    uint32_t FaceColor = 0;
    bool ShowTime = false;
    bool VolumeControl = false;
    bool VolumeMute = false;
    bool ScreenModeSwitcher = false;
    bool FullScreen = false;
    bool Preloader = false;
    uint32_t PreloaderColor = 0;
    bool ExtFile = false;
    std::string PreloaderName;

    static TMovieOptions Read(const TIniFile& Ini);
    void Write(TIniFile& Ini) const;
    bool operator==(const TMovieOptions&) const = default;
    // The key names in their written order.
    static const std::array<const char*, 24>& Keys();
};

// [Main]: the main window's state.
struct TMainWindowSettings {
    bool Maximized = true;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 820;
    int32_t Height = 500;
    int32_t DirectoryWidth = 268;
    int32_t PublishType = 0;  // 0 Flash file and HTML page, 1 Flash file only, 2 EXE file
    bool ShowTextLabel = true;
    std::string LastDir;  // default: the pictures folder
    std::string LastProjectPath;

    // Read in the order Width, Height, Left, Top (centred on the screen by default), Maximized, ...
    static TMainWindowSettings Read(const TIniFile& Ini, int32_t ScreenWidth, int32_t ScreenHeight);
    // What the main window writes when it closes: Maximized, then the bounds only when not maximised, then
    // DirectoryWidth.
    void WriteOnClose(TIniFile& Ini) const;
};

// The remembered folders of [Options] that belong to the settings file only.
struct TRememberedFolders {
    std::string LastPhotoPath;     // default: the documents folder
    std::string LastMusicPath;     // default: the music folder
    std::string LastOutputFolder;  // default: the explorer's current folder

    static TRememberedFolders Read(const TIniFile& Ini, const std::string& ExplorerFolder);
};

// [Options] "WebPlayer": published pages get Ruffle's web player beside them, so that today's browsers,
// which no longer have a Flash plugin, play the movie. On by default.
bool ReadWebPlayer(const TIniFile& Ini);

// [VOXFormat] "Frequency": the sample rate of ".vox" music files.
int32_t ReadVoxFrequency(const TIniFile& Ini);

// The ten recent-project menu slots and their [RecentProject] keys "0" (newest) to "9".
class TRecentProjects {
  public:
    static constexpr int SlotCount = 10;
    // The path a slot shows; empty when the slot is not in use.
    const std::array<std::string, SlotCount>& Slots() const { return Slots_; }
    // Every present non-empty key fills its slot; slots are never emptied again.
    void Load(const TIniFile& Ini);
    // Records ProjectFile as the newest entry unless it is empty or already in a slot (compared in upper
    // case); the other slots move one key on and the oldest falls off.
    void Add(TIniFile& Ini, const std::string& ProjectFile) const;
    bool Contains(const std::string& ProjectFile) const;

  private:
    std::array<std::string, SlotCount> Slots_;
};

// Text helpers shared by the project files.
std::string UpperCase(std::string S);
std::string LowerCase(std::string S);
std::string FileNameOf(const std::string& Path);        // "a/b/c.jpg" -> "c.jpg"
std::string WithoutExtension(const std::string& Name);  // "c.tar.jpg" -> "c.tar"
std::string WithTrailingSlash(std::string Folder);
