/*
 * Locates the settings file and maps its sections to typed structures. Each group follows one
 * pattern: a Read that keeps the field's default when a key is absent, and a Write or Update that
 * puts values back. TSettingsFile::Update reads the whole file, modifies it and writes it back.
 * TMovieOptions drives its reading, writing and key list from one visitor, so the three stay in
 * the same order.
 */
#include "Settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <type_traits>

namespace {

// The /proc/self/exe link resolves the running binary. On error the empty path makes ProgramFolder
// return an empty string, since WithTrailingSlash leaves an empty string as it is.
std::string ExecutablePath() {
    std::error_code Error;
    const std::filesystem::path P = std::filesystem::read_symlink("/proc/self/exe", Error);
    return Error ? std::string() : P.string();
}

std::string Environment(const char* Name) {
    const char* V = std::getenv(Name);
    return V ? V : "";
}

// One value of user-dirs.dirs: XDG_<Name>_DIR="$HOME/Pictures" or an absolute path in double quotes.
std::string UserDirsValue(const std::string& Name) {
    // Falls back to $HOME/.config when XDG_CONFIG_HOME is unset or empty; a missing file simply
    // ends the loop and yields an empty string.
    std::string Config = Environment("XDG_CONFIG_HOME");
    if (Config.empty()) Config = Environment("HOME") + "/.config";
    std::ifstream File(Config + "/user-dirs.dirs");
    const std::string Prefix = "XDG_" + Name + "_DIR=";
    std::string Line;
    while (std::getline(File, Line)) {
        // Only the first line with the prefix counts; a commented-out line starting with "#" never
        // matches.
        if (Line.compare(0, Prefix.size(), Prefix) != 0) continue;
        // Example: XDG_PICTURES_DIR="$HOME/Pictures" with HOME=/home/u gives /home/u/Pictures once
        // the trailing CR, the quotes and $HOME are handled in turn.
        std::string V = Line.substr(Prefix.size());
        if (!V.empty() && V.back() == '\r') V.pop_back();
        if (V.size() >= 2 && V.front() == '"' && V.back() == '"') V = V.substr(1, V.size() - 2);
        if (V.compare(0, 5, "$HOME") == 0) V = Environment("HOME") + V.substr(5);
        return V;
    }
    return "";
}

}  // namespace

// Only ASCII letters change and other bytes pass through, so comparisons built on it ignore case
// for ASCII letters only.
std::string UpperCase(std::string S) {
    for (char& C : S)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    return S;
}

std::string LowerCase(std::string S) {
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return S;
}

std::string FileNameOf(const std::string& Path) {
    // Both separators count, so a Windows path from another machine still yields its file name.
    const size_t Slash = Path.find_last_of("/\\");
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string WithoutExtension(const std::string& Name) {
    const size_t Dot = Name.rfind('.');
    // A dot at position 0 marks a hidden name, not an extension: ".ini" stays ".ini".
    return Dot == std::string::npos || Dot == 0 ? Name : Name.substr(0, Dot);
}

std::string WithTrailingSlash(std::string Folder) {
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    return Folder;
}

std::string ProgramFolder() {
    return WithTrailingSlash(std::filesystem::path(ExecutablePath()).parent_path().string());
}

std::string SettingsFileName() {
    return SettingsFileName(std::filesystem::path(ExecutablePath()).stem().string());
}

std::string SettingsFileName(const std::string& ProgramName) {
    const std::string Override = Environment("PICTAVO_SETTINGS");
    if (!Override.empty()) return Override;
    // a copy that carries its settings beside the program (the build tree, a portable copy) keeps them there
    const std::string Beside = ProgramFolder() + ProgramName + ".ini";
    std::error_code Error;
    if (std::filesystem::is_regular_file(Beside, Error)) return Beside;
    std::string Config = Environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored here, just like an empty one.
    if (Config.empty() || Config[0] != '/') Config = Environment("HOME") + "/.config";
    return Config + "/pictavo/pictavo.ini";
}

std::string UserFolder(const std::string& Name) {
    std::string V = UserDirsValue(Name);
    // The environment variable is consulted only when user-dirs.dirs names nothing; with both
    // empty the result stays empty.
    if (V.empty()) V = Environment(("XDG_" + Name + "_DIR").c_str());
    return WithTrailingSlash(V);
}

void TSettingsFile::Update(const std::function<void(TIniFile&)>& Change) const {
    // Change works on the file's current content, so keys it does not touch are written back as
    // they were read.
    TIniFile Ini = Read();
    Change(Ini);
    // the settings' folder is made on the first write
    std::error_code Error;
    const std::filesystem::path Folder = std::filesystem::path(FileName_).parent_path();
    // A bare file name has no parent folder and needs none made; errors from create_directories
    // are ignored.
    if (!Folder.empty()) std::filesystem::create_directories(Folder, Error);
    Ini.SaveToFile(FileName_);
}

namespace {
// Visits every option with its key, in the written order, so reading and writing cannot drift apart.
template <class Options, class Visitor>
void VisitOptions(Options& O, Visitor&& V) {
    // The number of calls here must equal the 24 of Keys' array, because A[i++] there is not
    // bounds-checked.
    V("Width", O.Width);
    V("Height", O.Height);
    V("BackgroundColor", O.BackgroundColor);
    V("FrameRate", O.FrameRate);
    V("ImageQuality", O.ImageQuality);
    V("IsLoop", O.IsLoop);
    V("DefaultURL", O.DefaultURL);
    V("URLTarget", O.URLTarget);
    V("SlideDuration", O.SlideDuration);
    V("TransDuration", O.TransDuration);
    V("Navigation", O.Navigation);
    V("AlwaysShow", O.AlwaysShow);
    V("Color1", O.Color1);
    V("Color2", O.Color2);
    V("FaceColor", O.FaceColor);
    V("ShowTime", O.ShowTime);
    V("VolumeControl", O.VolumeControl);
    V("VolumeMute", O.VolumeMute);
    V("ScreenModeSwitcher", O.ScreenModeSwitcher);
    V("FullScreen", O.FullScreen);
    V("Preloader", O.Preloader);
    V("PreloaderColor", O.PreloaderColor);
    V("ExtFile", O.ExtFile);
    V("PreloaderName", O.PreloaderName);
}
}  // namespace

const std::array<const char*, 24>& TMovieOptions::Keys() {
    // Built once, on first use, from a default TMovieOptions; only the keys are taken and the
    // field values are ignored.
    static const std::array<const char*, 24> K = [] {
        std::array<const char*, 24> A{};
        size_t i = 0;
        TMovieOptions O;
        VisitOptions(O, [&](const char* Key, auto&) { A[i++] = Key; });
        return A;
    }();
    return K;
}

TMovieOptions TMovieOptions::Read(const TIniFile& Ini) {
    TMovieOptions O;
    VisitOptions(O, [&](const char* Key, auto& Field) {
        using T = std::decay_t<decltype(Field)>;
        // bool, std::string and each other field type (the int32_t sizes and uint32_t colours)
        // pick their accessor at compile time.
        if constexpr (std::is_same_v<T, bool>) {
            Field = Ini.ReadBool(settings::Options, Key, Field);
        } else if constexpr (std::is_same_v<T, std::string>) {
            Field = Ini.ReadString(settings::Options, Key, Field);
        } else {
            // Unsigned colours pass through int32_t and back, so 0xFFFFFF stored as 16777215 reads
            // back unchanged. The field's current value serves as the default.
            Field = static_cast<T>(Ini.ReadInteger(settings::Options, Key, static_cast<int32_t>(Field)));
        }
    });
    return O;
}

void TMovieOptions::Write(TIniFile& Ini) const {
    VisitOptions(*this, [&](const char* Key, const auto& Field) {
        using T = std::decay_t<decltype(Field)>;
        if constexpr (std::is_same_v<T, bool>) {
            Ini.WriteBool(settings::Options, Key, Field);
        } else if constexpr (std::is_same_v<T, std::string>) {
            Ini.WriteString(settings::Options, Key, Field);
        } else {
            Ini.WriteInteger(settings::Options, Key, static_cast<int32_t>(Field));
        }
    });
}

TMainWindowSettings TMainWindowSettings::Read(const TIniFile& Ini, int32_t ScreenWidth,
                                              int32_t ScreenHeight) {
    TMainWindowSettings S;
    S.Width = Ini.ReadInteger(settings::Main, "Width", S.Width);
    S.Height = Ini.ReadInteger(settings::Main, "Height", S.Height);
    // The default position centres the window: a screen 1920 wide and a width of 820 give Left
    // (1920 - 820) / 2 = 550.
    S.Left = Ini.ReadInteger(settings::Main, "Left", (ScreenWidth - S.Width) / 2);
    S.Top = Ini.ReadInteger(settings::Main, "Top", (ScreenHeight - S.Height) / 2);
    S.Maximized = Ini.ReadBool(settings::Main, "Maximized", S.Maximized);
    S.DirectoryWidth = Ini.ReadInteger(settings::Main, "DirectoryWidth", S.DirectoryWidth);
    S.PublishType = Ini.ReadInteger(settings::Main, "PublishType", S.PublishType);
    S.ShowTextLabel = Ini.ReadBool(settings::Main, "ShowTextLabel", S.ShowTextLabel);
    // LastDir defaults to the pictures folder, which is empty when no such user folder is
    // configured.
    S.LastDir = Ini.ReadString(settings::Main, "LastDir", UserFolder("PICTURES"));
    S.LastProjectPath = Ini.ReadString(settings::Main, "LastProjectPath", "");
    return S;
}

void TMainWindowSettings::WriteOnClose(TIniFile& Ini) const {
    Ini.WriteBool(settings::Main, "Maximized", Maximized);
    // A maximised window leaves its stored bounds untouched, so the last normal size and place
    // stay in the file.
    if (!Maximized) {
        Ini.WriteInteger(settings::Main, "Left", Left);
        Ini.WriteInteger(settings::Main, "Top", Top);
        Ini.WriteInteger(settings::Main, "Width", Width);
        Ini.WriteInteger(settings::Main, "Height", Height);
    }
    Ini.WriteInteger(settings::Main, "DirectoryWidth", DirectoryWidth);
}

TRememberedFolders TRememberedFolders::Read(const TIniFile& Ini, const std::string& ExplorerFolder) {
    // Each default argument is evaluated, so user-dirs.dirs is read twice even when both keys
    // exist.
    return {Ini.ReadString(settings::Options, "LastPhotoPath", UserFolder("DOCUMENTS")),
            Ini.ReadString(settings::Options, "LastMusicPath", UserFolder("MUSIC")),
            Ini.ReadString(settings::Options, "LastOutputFolder", ExplorerFolder)};
}

bool ReadWebPlayer(const TIniFile& Ini) {
    return Ini.ReadBool(settings::Options, "WebPlayer", true);
}

int32_t ReadVoxFrequency(const TIniFile& Ini) {
    return Ini.ReadInteger(settings::VOXFormat, "Frequency", 44100);
}

void TRecentProjects::Load(const TIniFile& Ini) {
    for (int k = 0; k < SlotCount; ++k) {
        std::string Path = Ini.ReadString(settings::RecentProject, std::to_string(k), "");
        // An empty or absent key leaves the slot as it was, so loading twice can only add entries.
        if (!Path.empty()) Slots_[k] = std::move(Path);
    }
}

bool TRecentProjects::Contains(const std::string& ProjectFile) const {
    // Matching ignores ASCII case, so /Home/a.pvs and /home/A.pvs count as one entry.
    const std::string Upper = UpperCase(ProjectFile);
    for (const std::string& S : Slots_)
        if (!S.empty() && UpperCase(S) == Upper) return true;
    return false;
}

void TRecentProjects::Add(TIniFile& Ini, const std::string& ProjectFile) const {
    if (ProjectFile.empty() || Contains(ProjectFile)) return;
    // The section is rebuilt from Slots_, that is, from what Load saw, and Slots_ itself is left
    // unchanged. Example: with slots 0..9 full, adding X writes 0=X, 1=old 0, up to 9=old 8, and
    // old 9 drops. An entry already present keeps its place.
    Ini.EraseSection(settings::RecentProject);
    Ini.WriteString(settings::RecentProject, "0", ProjectFile);
    for (int k = 0; k + 1 < SlotCount; ++k)
        if (!Slots_[k].empty()) Ini.WriteString(settings::RecentProject, std::to_string(k + 1), Slots_[k]);
}
