// The project file: a copy of the settings file with the strip and the music appended, and its loading.
#include <algorithm>
#include <filesystem>

#include "MotionKeys.h"
#include "MusicPlan.h"
#include "Project.h"
#include "ProjectPaths.h"
#include "Stream.h"
#include "ValueRanges.h"

namespace {

const char* const PhotoNotFound =
    "The photo file below is not found. It can not be loaded in this project.\r\n\r\n";
const char* const MusicNotFound =
    "The background music file below is not found. It can not be loaded in this project.\r\n\r\n";
const char* const FilesNotFound =
    "The files below are not found. They can not be loaded in this project.\r\n\r\n";
const char* const NotAProject = "The file below is not a Pictavo project. It can not be opened.\r\n\r\n";

// The number N of a section named Prefix + N (N in decimal without leading zeros), or -1.
int64_t SectionNumber(const std::string& Name, const std::string& Prefix) {
    if (Name.size() <= Prefix.size() || LowerCase(Name.substr(0, Prefix.size())) != LowerCase(Prefix))
        return -1;
    const std::string Digits = Name.substr(Prefix.size());
    if (Digits.size() > 10 || (Digits.size() > 1 && Digits[0] == '0') ||
        !std::all_of(Digits.begin(), Digits.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return -1;
    return std::stoll(Digits);
}

// The numbers N below Count of the sections named Prefix + N, in increasing order. Loading walks these
// instead of 0 .. Count-1, so an absurd count in a damaged file costs nothing.
std::vector<int32_t> NumberedSections(const TIniFile& Ini, const std::string& Prefix, int32_t Count) {
    std::vector<int32_t> Numbers;
    for (const std::string& Name : Ini.ReadSections()) {
        const int64_t N = SectionNumber(Name, Prefix);
        if (N >= 0 && N < Count) Numbers.push_back(static_cast<int32_t>(N));
    }
    std::sort(Numbers.begin(), Numbers.end());
    Numbers.erase(std::unique(Numbers.begin(), Numbers.end()), Numbers.end());
    return Numbers;
}

bool FileExists(const std::string& Path) {
    std::error_code Error;
    return std::filesystem::is_regular_file(Path, Error);
}

// Whether Path, where the project file ProjectFile's music or photo was looked for, is one of its music
// files rather than one of its photos.
bool IsMusicOfProject(const TIniFile& Ini, const std::string& ProjectFile, const std::string& Path) {
    for (const std::string& Name : Ini.ReadSections())
        if (SectionNumber(Name, "BackgroundMusic") >= 0 &&
            PathInProjectFolder(Ini.ReadString(Name, "FileName", ""), ProjectFile) == Path)
            return true;
    return false;
}

}  // namespace

void TProject::WriteProject(TIniFile& Ini) const {
    const auto Count = static_cast<int32_t>(SlideList_.size());
    if (Count > 2) {
        Ini.WriteInteger(settings::Options, "SlideCount", Count - 2);
        for (int32_t i = 0; i < Count - 2; ++i) {
            const TSlideImageData& E = *SlideList_[i];
            const std::string S = "Slide" + std::to_string(i);
            Ini.WriteString(S, "FileName", E.FileName);
            Ini.WriteString(S, "OriginalFile", E.OriginalFile);
            Ini.WriteString(S, "URL", E.URL);
            Ini.WriteString(S, "URLTarget", E.URLTarget);
            Ini.WriteString(S, "Title", E.Title);
            Ini.WriteString(S, "Description", E.Description);
            Ini.WriteInteger(S, "SlideNo", E.SlideNo);
            Ini.WriteInteger(S, "Duration", E.Duration);
            // only a time that is no whole number of seconds: older files stay as they were
            if (E.DurationMs > 0) Ini.WriteInteger(S, "DurationMs", E.DurationMs);
            Ini.WriteInteger(S, "RotateAngle", E.RotateAngle);
            Ini.WriteBool(S, "IsSlide", E.SlideType == TSlideType::stSlide);
            Ini.WriteInteger(S, "TextCount", static_cast<int32_t>(E.TextDataList.size()));
            for (size_t j = 0; j < E.TextDataList.size(); ++j) {
                const TTextData& T = E.TextDataList[j];
                const std::string N = std::to_string(j);
                Ini.WriteString(S, "Text" + N, T.Text);
                Ini.WriteString(S, "FontName" + N, T.FontName);
                Ini.WriteInteger(S, "FontSize" + N, T.FontSize);
                Ini.WriteInteger(S, "FontColor" + N, static_cast<int32_t>(T.FontColor));
                Ini.WriteInteger(S, "Top" + N, T.Top);
                Ini.WriteInteger(S, "Left" + N, T.Left);
                Ini.WriteBool(S, "FontBold" + N, T.FontStyle & fsBold);
                Ini.WriteBool(S, "FontItalic" + N, T.FontStyle & fsItalic);
                Ini.WriteBool(S, "FontUnderline" + N, T.FontStyle & fsUnderline);
            }
            WriteMotionKeys(Ini, S, E.Motion);
        }
    }
    if (!MusicList_.empty()) {
        Ini.WriteInteger(settings::Options, "BgMusicCount", static_cast<int32_t>(MusicList_.size()));
        for (size_t k = 0; k < MusicList_.size(); ++k)
            Ini.WriteString("BackgroundMusic" + std::to_string(k), "FileName", MusicList_[k]->OriginalFile);
    }
}

void TProject::WriteProject(const std::string& Path) const {
    TIniFile Ini(Path);
    WriteProject(Ini);
    Ini.SaveToFile(Path);
}

TIniFile TProject::ProjectContent() const {
    TIniFile Ini = Settings_.Read();
    // A settings file that holds a strip of its own must not lend it to the project.
    Ini.DeleteKey(settings::Options, "SlideCount");
    Ini.DeleteKey(settings::Options, "BgMusicCount");
    for (const std::string& Name : Ini.ReadSections())
        if (SectionNumber(Name, "Slide") >= 0 || SectionNumber(Name, "BackgroundMusic") >= 0)
            Ini.EraseSection(Name);
    // The open project's movie options are the current ones: they survive the save.
    if (!ProjectFile_.empty()) {
        const TIniFile Old(ProjectFile_);
        for (const char* Key : TMovieOptions::Keys())
            if (Old.ValueExists(settings::Options, Key))
                Ini.WriteString(settings::Options, Key, Old.ReadString(settings::Options, Key, ""));
        // So is the music's crossfade: a project without one keeps its hard cuts.
        if (Old.ValueExists(settings::Options, MusicCrossfadeKey))
            Ini.WriteString(settings::Options, MusicCrossfadeKey,
                            Old.ReadString(settings::Options, MusicCrossfadeKey, ""));
        else
            Ini.DeleteKey(settings::Options, MusicCrossfadeKey);
    } else if (NewMusicCrossfades_ && !Ini.ValueExists(settings::Options, MusicCrossfadeKey)) {
        // A project begun in the window crossfades its songs, unless the settings say otherwise.
        Ini.WriteInteger(settings::Options, MusicCrossfadeKey, static_cast<int32_t>(DefaultMusicCrossfade));
    }
    Publish.Write(Ini);
    WriteProject(Ini);
    // Every project has its options section, even one saved from an empty settings file: that is how a
    // project is told from other files.
    if (!Ini.SectionExists(settings::Options)) TMovieOptions().Write(Ini);
    return Ini;
}

void TProject::SaveTo(const std::string& Path) {
    ProjectContent().SaveToFile(Path);
}

bool TProject::SaveProject() {
    std::string Path = ProjectFile_;
    if (Path.empty()) Path = Window_.AskProjectFileName();
    if (Path.empty()) return false;
    // the file holds the motions photos end with, as it would once the work away from the window is done
    if (!AwaitedAims_.empty() && !Window_.AwaitAims()) return false;
    SaveTo(Path);
    ProjectFile_ = Path;
    SetModified(false);
    return true;
}

bool TProject::SaveProjectAs() {
    AddRecentProject();
    const std::string Path = Window_.AskProjectFileName();
    if (Path.empty()) return false;
    if (!AwaitedAims_.empty() && !Window_.AwaitAims()) return false;
    SaveTo(Path);
    ProjectFile_ = Path;
    SetModified(false);
    LoadRecentProjects();
    return true;
}

void TProject::SaveMovieOptions(const TMovieOptions& Options) {
    if (!ProjectFile_.empty()) {
        TIniFile Ini(ProjectFile_);
        Options.Write(Ini);
        Ini.SaveToFile(ProjectFile_);
    }
    Settings_.Update([&](TIniFile& Ini) { Options.Write(Ini); });
    RefreshOptions();
}

void TProject::SavePublishSettings() {
    if (ProjectFile_.empty()) return;
    TIniFile Ini(ProjectFile_);
    Publish.Write(Ini);
    Ini.SaveToFile(ProjectFile_);
}

std::optional<int32_t> TProject::MusicCrossfade() const {
    const std::optional<int32_t> Set = ReadMusicCrossfade(OptionsSource());
    if (Set || !NewMusicCrossfades_ || !ProjectFile_.empty()) return Set;
    return static_cast<int32_t>(DefaultMusicCrossfade * 1000);
}

void TProject::SaveMusicCrossfade(int32_t Seconds) {
    if (!ProjectFile_.empty()) {
        TIniFile Ini(ProjectFile_);
        Ini.WriteInteger(settings::Options, MusicCrossfadeKey, Seconds);
        Ini.SaveToFile(ProjectFile_);
    }
    Settings_.Update([&](TIniFile& Ini) { Ini.WriteInteger(settings::Options, MusicCrossfadeKey, Seconds); });
}

void TProject::AddRecentProject() {
    if (ProjectFile_.empty() || Recent_.Contains(ProjectFile_)) return;
    Settings_.Update([&](TIniFile& Ini) { Recent_.Add(Ini, ProjectFile_); });
}

void TProject::LoadRecentProjects() {
    Recent_.Load(Settings_.Read());
}

void TProject::ClearProject() {
    ProjectFile_.clear();
    Publish = {};
    NewMusicCrossfades_ = false;
    RefreshOptions();
    for (int32_t k = PhotoCount() - 1; k >= 0; --k) DeleteSlide(2 * k);
    MusicList_.clear();
    AwaitedAims_.clear();
    SelectionAnchor = -1;
    SetModified(false);
}

bool TProject::NewProject() {
    if (Modified_) {
        const std::string Name = ProjectFile_.empty() ? "New Slideshow" : FileNameOf(ProjectFile_);
        const TSaveAnswer Answer = Window_.AskSaveChanges(Name);
        if (Answer == TSaveAnswer::Cancel) return false;
        // a save whose name dialog was cancelled keeps the project
        if (Answer == TSaveAnswer::Yes && !SaveProject()) return false;
    }
    AddRecentProject();
    ClearProject();
    LoadRecentProjects();
    return true;
}

bool TProject::LoadProject(const std::string& Path) {
    // Checked before the open project is given up for it.
    if (FileExists(Path) && !TIniFile(Path).SectionExists(settings::Options))
        throw ESWFError(NotAProject + Path);
    if (!NewProject()) return false;
    EnsureWorkFolder();
    const TIniFile Ini(Path);
    ProjectFile_ = Path;
    Publish = TPublishSettings::Read(Ini);
    RefreshOptions();
    Relinks_.clear();
    const std::vector<std::string> Missing = MissingFiles(Ini);
    if (!Missing.empty()) {
        std::string Message;
        if (Missing.size() == 1) {
            const bool Music = IsMusicOfProject(Ini, ProjectFile_, Missing[0]);
            Message = (Music ? MusicNotFound : PhotoNotFound) + Missing[0];
        } else {
            Message = FilesNotFound;
            for (size_t i = 0; i < Missing.size(); ++i) Message += (i ? "\r\n" : "") + Missing[i];
        }
        Relinks_ = Window_.LocateMissingFiles(Message, Missing);
    }
    TProgressCloser Closer{Window_};
    ReadSlides(Ini);
    ReadMusic(Ini);
    SetModified(false);
    // files found in their new places: saving the project keeps those places
    if (!Relinks_.empty()) SetModified(true);
    Relinks_.clear();
    return true;
}

bool TProject::RestoreRecovery(const std::string& RecoveryFile, const std::string& ProjectFile) {
    try {
        if (!LoadProject(RecoveryFile)) return false;
    } catch (...) {
        // what was loaded belongs to the project, never to the recovery file
        ProjectFile_ = ProjectFile;
        throw;
    }
    ProjectFile_ = ProjectFile;
    RefreshOptions();
    // cleared first, so that the title names the project rather than the recovery file
    SetModified(false);
    SetModified(true);
    return true;
}

std::vector<std::string> TProject::MissingFiles(const TIniFile& Ini) const {
    std::vector<std::string> Missing;
    const auto Check = [&](const std::string& Stored) {
        const std::string Path = PathInProjectFolder(Stored, ProjectFile_);
        if (!Path.empty() && !FileExists(Path) &&
            std::find(Missing.begin(), Missing.end(), Path) == Missing.end())
            Missing.push_back(Path);
    };
    for (const int32_t i :
         NumberedSections(Ini, "Slide", Ini.ReadInteger(settings::Options, "SlideCount", 0))) {
        const std::string S = "Slide" + std::to_string(i);
        if (Ini.ReadBool(S, "IsSlide", false)) Check(Ini.ReadString(S, "OriginalFile", ""));
    }
    for (const int32_t k :
         NumberedSections(Ini, "BackgroundMusic", Ini.ReadInteger(settings::Options, "BgMusicCount", 0)))
        Check(Ini.ReadString("BackgroundMusic" + std::to_string(k), "FileName", ""));
    return Missing;
}

std::string TProject::Located(const std::string& Stored) const {
    const std::string Path = PathInProjectFolder(Stored, ProjectFile_);
    const auto It = Relinks_.find(Path);
    return It == Relinks_.end() ? Path : It->second;
}

void TProject::ReadSlides(const TIniFile& Ini) {
    const int32_t SlideCount = Ini.ReadInteger(settings::Options, "SlideCount", 0);
    // The transition read last, given to the next photo as the link from the photo before it.
    std::string Glyph;
    std::string GlyphSection;
    int32_t Previous = -1;
    // Whether File may be the copy of another photo of this project (the numbers from here on were not made
    // in this run): made on a worker meanwhile, it cannot serve as an earlier copy.
    const int32_t FirstCopy = ImageCounter_;
    const auto LoadsInto = [&](const std::string& File) {
        const std::string Head = WorkFolder_ + "image";
        if (File.size() <= Head.size() + 4 || File.compare(0, Head.size(), Head) != 0 ||
            File.compare(File.size() - 4, 4, ".jpg") != 0)
            return false;
        const std::string Number = File.substr(Head.size(), File.size() - Head.size() - 4);
        if (Number.size() > 9 || Number.find_first_not_of("0123456789") != std::string::npos) return false;
        return std::stoll(Number) >= FirstCopy;
    };
    for (const int32_t i : NumberedSections(Ini, "Slide", SlideCount)) {
        if (i != Previous + 1) {  // a missing section reads as a transition without effect
            Glyph.clear();
            GlyphSection.clear();
        }
        Previous = i;
        if (!Window_.ShowProgress("Loading photos, please wait...",
                                  static_cast<int>(int64_t(i) * 100 / SlideCount)))
            break;
        const std::string S = "Slide" + std::to_string(i);
        if (!Ini.ReadBool(S, "IsSlide", false)) {
            Glyph = Ini.ReadString(S, "FileName", "");
            GlyphSection = S;
            continue;
        }
        const std::string Original = Located(Ini.ReadString(S, "OriginalFile", ""));
        // a missing photo was reported with the others before loading began
        if (Original.empty() || !FileExists(Original)) continue;
        int32_t Angle = Ini.ReadInteger(S, "RotateAngle", 0);
        if (Angle % 90 != 0) Angle = 0;
        const std::string Copy = WorkFolder_ + "image" + std::to_string(ImageCounter_) + ".jpg";
        // the copy the project was saved with serves again when it was made from the picture as it is now;
        // with a scheduler that is found out, and the copy made, while the window goes on, and a copy that
        // cannot be made takes its photo out as an added photo's does
        const std::string Earlier = Ini.ReadString(S, "FileName", "");
        const auto Background =
            static_cast<uint32_t>(Ini.ReadInteger(settings::Options, "BackgroundColor", 0));
        if (Scheduler_)
            OrderWorkingCopy(Original, Copy, Options_.Width, Options_.Height, Options_.ImageQuality, Angle,
                             true, Earlier == Copy || !LoadsInto(Earlier) ? Earlier : std::string());
        else if (!Pictures_.ReuseWorkingCopy(Earlier, Original, Copy, Options_.Width, Options_.Height,
                                             Options_.ImageQuality, Angle, Background))
            MakeWorkingCopy(Original, Copy, Options_.Width, Options_.Height, Options_.ImageQuality, Angle);
        const int32_t Duration = ReadPhotoDuration(Ini, S, Original);
        // a transition cannot turn the show's clock back
        const int32_t TransSeconds =
            GlyphSection.empty() ? 0 : std::max(Ini.ReadInteger(GlyphSection, "Duration", 0), 0);
        const int32_t Index =
            AppendPhoto(Copy, Original, Glyph, Duration, std::min(TransSeconds, valueranges::Duration.Max));
        if (TransSeconds > valueranges::Duration.Max) ReportLongTransition(Ini, GlyphSection, Index);
        TSlideImageData& E = *SlideList_[Index];
        if (const int32_t Ms = ReadPhotoMilliseconds(Ini, S); Ms > 0) E.SetMilliseconds(Ms);
        E.RotateAngle = Angle;
        E.URL = Ini.ReadString(S, "URL", "");
        E.URLTarget = Ini.ReadString(S, "URLTarget", "_blank");
        E.Title = Ini.ReadString(S, "Title", "");
        E.Description = Ini.ReadString(S, "Description", "");
        // every overlay has keys of its own, so a count beyond the section's keys comes from damage
        const auto TextCount = std::clamp<int64_t>(Ini.ReadInteger(S, "TextCount", 0), 0, Ini.KeyCount(S));
        for (int64_t j = 0; j < TextCount; ++j) {
            const std::string N = std::to_string(j);
            TTextData T;
            T.Text = Ini.ReadString(S, "Text" + N, "");
            T.FontName = Ini.ReadString(S, "FontName" + N, "");
            T.FontSize = Ini.ReadInteger(S, "FontSize" + N, 16);
            T.FontColor = static_cast<uint32_t>(Ini.ReadInteger(S, "FontColor" + N, 0xFFFFFF));
            T.Top = Ini.ReadInteger(S, "Top" + N, 0);
            T.Left = Ini.ReadInteger(S, "Left" + N, 0);
            T.FontStyle =
                static_cast<uint8_t>((Ini.ReadBool(S, "FontBold" + N, false) ? fsBold : 0) |
                                     (Ini.ReadBool(S, "FontItalic" + N, false) ? fsItalic : 0) |
                                     (Ini.ReadBool(S, "FontUnderline" + N, false) ? fsUnderline : 0));
            E.TextDataList.push_back(std::move(T));
        }
        std::vector<std::string> Warnings;
        E.Motion = ReadMotionKeys(
            Ini, S, "slide " + std::to_string(Index / 2 + 1) + " (" + FileNameOf(Original) + ")", Warnings);
        for (const std::string& Warning : Warnings) Window_.ShowMessage(Warning, TMessageKind::Warning);
        ++ImageCounter_;
    }
}

int32_t TProject::ReadPhotoDuration(const TIniFile& Ini, const std::string& Section,
                                    const std::string& Photo) {
    const int32_t Seconds = Ini.ReadInteger(Section, "Duration", 0);
    const int32_t Max = valueranges::Duration.Max;
    if (Seconds > Max) {
        Window_.ShowMessage("The duration \"" + Ini.ReadString(Section, "Duration", "") + "\" of slide " +
                                std::to_string(PhotoCount() + 1) + " (" + FileNameOf(Photo) +
                                ") is more than " + std::to_string(Max) +
                                " seconds. The slide is shown for " + std::to_string(Max) + " seconds.",
                            TMessageKind::Warning);
        return Max;
    }
    if (Seconds >= 1) return Seconds;
    // A show whose photo lasts no time would sit on one slide; the photo gets the duration of a new one.
    const int32_t Default =
        Options_.SlideDuration >= 1 ? Options_.SlideDuration : TCachedOptions().SlideDuration;
    Window_.ShowMessage("The duration \"" + Ini.ReadString(Section, "Duration", "") + "\" of slide " +
                            std::to_string(PhotoCount() + 1) + " (" + FileNameOf(Photo) +
                            ") is not a number of seconds from 1 up. The slide is shown for " +
                            std::to_string(Default) + " seconds.",
                        TMessageKind::Warning);
    return Default;
}

int32_t TProject::ReadPhotoMilliseconds(const TIniFile& Ini, const std::string& Section) {
    const int32_t Ms = Ini.ReadInteger(Section, "DurationMs", 0);
    // An exact time goes with the whole seconds written beside it; when they differ, a program that knows
    // only seconds changed them, and its time wins. One out of range is dropped as damage.
    const TValueRange Range = valueranges::Duration;
    if (Ms < Range.Min * 1000 || Ms > Range.Max * 1000 ||
        (Ms + 500) / 1000 != Ini.ReadInteger(Section, "Duration", 0))
        return 0;
    return Ms;
}

void TProject::ReportLongTransition(const TIniFile& Ini, const std::string& Section, int32_t Index) {
    if (Index < 2 || SlideList_[Index - 1]->Duration == 0) return;
    const int32_t Max = valueranges::Duration.Max;
    Window_.ShowMessage("The duration \"" + Ini.ReadString(Section, "Duration", "") +
                            "\" of the transition to slide " + std::to_string(Index / 2 + 1) + " (" +
                            FileNameOf(SlideList_[Index]->OriginalFile) + ") is more than " +
                            std::to_string(Max) + " seconds. The transition lasts " + std::to_string(Max) +
                            " seconds.",
                        TMessageKind::Warning);
}

void TProject::ReadMusic(const TIniFile& Ini) {
    const int32_t Count = Ini.ReadInteger(settings::Options, "BgMusicCount", 0);
    for (const int32_t k : NumberedSections(Ini, "BackgroundMusic", Count)) {
        const std::string Path =
            Located(Ini.ReadString("BackgroundMusic" + std::to_string(k), "FileName", ""));
        if (!Path.empty() && FileExists(Path)) AddMusic(Path);
    }
}
