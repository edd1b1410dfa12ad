// The slideshow project in memory: the slide strip, the music line, the project state and its operations,
// the project file. Nothing here needs a window: what needs one goes through TProjectWindow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Motion.h"
#include "MotionAim.h"
#include "MotionPresets.h"
#include "PublishSettings.h"
#include "Settings.h"

enum class TSlideType : uint8_t { stSlide = 0, stTransition = 1, stBackgroundMusic = 2 };

// Bits of TTextData::FontStyle.
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

// One text overlay of a photo.
struct TTextData {
    std::string Text;
    std::string FontName;
    int32_t FontSize = 16;          // points
    uint32_t FontColor = 0xFFFFFF;  // $00BBGGRR
    uint8_t FontStyle = 0;          // fsBold | fsItalic | fsUnderline
    int32_t Left = 0;               // top-left corner in pixels of the working copy; 0 = never placed
    int32_t Top = 0;

    bool operator==(const TTextData&) const = default;
};

// The data of one entry of the slide strip or the music line; the visual tile wraps it.
struct TSlideImageData {
    std::string
        FileName;  // photo: working copy; transition: glyph; music: the music icon; placeholder: empty
    bool Selected = false;
    int32_t SlideNo = 0;   // 1-based number of a photo, 0 otherwise
    int32_t Duration = 0;  // seconds
    // photo: the display time in milliseconds when it is no whole number of seconds, else 0; Duration
    // then holds it rounded, for readers that know only seconds
    int32_t DurationMs = 0;
    std::string FileCaption;
    std::string Text;  // the placeholder's hint
    int32_t SlideIndex = 0;
    TSlideType SlideType = TSlideType::stSlide;
    std::string OriginalFile;
    std::string URLTarget;
    std::string Title;
    std::string Description;
    std::vector<TTextData> TextDataList;
    int32_t PictureWidth = 0;  // of the picture last loaded through FileName
    int32_t PictureHeigt = 0;
    int32_t RotateAngle = 0;  // degrees, counter-clockwise positive, a multiple of 90
    bool ShowDuration = true;
    std::string URL;
    TMotion Motion;  // photos only

    bool IsPhoto() const { return SlideType == TSlideType::stSlide && !FileName.empty(); }
    bool IsTransition() const { return SlideType == TSlideType::stTransition; }
    // The exact display time of a photo, or the time of a transition, in milliseconds.
    int32_t Milliseconds() const {
        return DurationMs > 0 ? DurationMs
                              : static_cast<int32_t>(
                                    std::clamp<int64_t>(int64_t{Duration} * 1000, INT32_MIN, INT32_MAX));
    }
    // Sets it: whole seconds go to Duration alone, as older projects hold them.
    void SetMilliseconds(int32_t Ms) {
        Duration = (Ms + 500) / 1000;
        DurationMs = Ms % 1000 == 0 ? 0 : Ms;
    }
    bool operator==(const TSlideImageData&) const = default;
};

using TEntryList = std::vector<std::unique_ptr<TSlideImageData>>;

enum class TMessageKind { Information, Warning };

// Makes Folder a folder of this user alone (0700), or checks that it is one: a real folder, not a link, of
// this user. Raises ESWFError naming it otherwise.
void MakePrivateFolder(const std::string& Folder);
enum class TSaveAnswer { Yes, No, Cancel };

// What the project needs from the window it is shown in; the command line and the tests implement it too.
class TProjectWindow {
  public:
    virtual ~TProjectWindow() = default;
    // The progress window of long loops; false once the user has cancelled.
    virtual bool ShowProgress(const std::string& Text, int Percent) = 0;
    virtual void HideProgress() = 0;
    // A modal message box titled with the main window's caption.
    virtual void ShowMessage(const std::string& Text, TMessageKind Kind) = 0;
    // "The project ... has changed. Do you want to save the changes?"
    virtual TSaveAnswer AskSaveChanges(const std::string& ProjectName) = 0;
    // The Save dialog: a project file name, or empty when none was chosen.
    virtual std::string AskProjectFileName() = 0;
    // The length of a music file as "mm:ss", "00:00" when it cannot be read.
    virtual std::string MusicLength(const std::string& FileName) = 0;
    // The photos and music a project names that are not where it says, told in one message (Missing lists
    // them). A window may offer to look for them; the answer maps those found to their new places.
    virtual std::map<std::string, std::string> LocateMissingFiles(
        const std::string& Message, const std::vector<std::string>& /*Missing*/) {
        ShowMessage(Message, TMessageKind::Warning);
        return {};
    }

    // A picture added to the project is damaged, though what could be read of it was kept; Message names it
    // and the place of the damage.
    virtual void PictureDamaged(const std::string& Message) { ShowMessage(Message, TMessageKind::Warning); }

    // Saving waits for the automatic motions of photos just added that are still found away from the window
    // (TProject::AimsAwaited), so that the file holds what they end with; false when the user cancelled.
    virtual bool AwaitAims() { return true; }

    // Notifications for the visual side.
    virtual void ModifiedChanged(bool /*Modified*/) {}
    virtual void ScrollStripToEnd() {}
    virtual void PictureChanged(const TSlideImageData& /*Entry*/) {}
    virtual void MusicAdded() {}
};

// Closes the progress window however a long loop ends.
struct TProgressCloser {
    TProjectWindow& Window;
    ~TProgressCloser() { Window.HideProgress(); }
};

struct TPictureSize {
    int32_t Width = 0;
    int32_t Height = 0;
};

// Where a picture lies on a working copy, in the copy's pixels.
struct TPictureRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    bool operator==(const TPictureRect&) const = default;
};

// The picture work behind the working copies.
class TPictureTool {
  public:
    virtual ~TPictureTool() = default;
    // Writes Target: Source rotated by Angle degrees (counter-clockwise), reduced to fit Width by Height,
    // centred on BackgroundColor ($00BBGGRR) on a canvas of exactly that size, as a progressive JPEG of that
    // Quality.
    virtual void MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width,
                                 int32_t Height, int32_t Quality, int32_t Angle,
                                 uint32_t BackgroundColor) = 0;
    // The size of a picture file; 0 by 0 when it cannot be read.
    virtual TPictureSize PictureSize(const std::string& FileName) = 0;
    // Where Source lands on a working copy of Width by Height turned by Angle. By default the picture's
    // size, turned, reduced to fit and centred; the whole copy when its size cannot be told.
    virtual TPictureRect PictureArea(const std::string& Source, int32_t Width, int32_t Height, int32_t Angle);
    // Where a picture that can be read is damaged (a drawing cut short keeps what comes before the damage);
    // empty when it is whole or cannot be read at all.
    virtual std::string PictureDamage(const std::string& /*FileName*/) { return {}; }
    // Copies Existing to Target when Existing is a working copy made from Source as it is now, with these
    // settings, so that a project opened again need not make its copies anew; false when it is not.
    virtual bool ReuseWorkingCopy(const std::string& /*Existing*/, const std::string& /*Source*/,
                                  const std::string& /*Target*/, int32_t /*Width*/, int32_t /*Height*/,
                                  int32_t /*Quality*/, int32_t /*Angle*/, uint32_t /*BackgroundColor*/) {
        return false;
    }
    // What the picture is about, as the photo stands upright (before the user's rotation); by default
    // nothing found, the centre.
    virtual TPictureInterest PointOfInterest(const std::string& /*File*/) { return {}; }
};

// One working copy to make: what the picture tool is handed, and whether it is the photo's first copy.
struct TCopyOrder {
    std::string Source;
    std::string Target;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Quality = 85;
    int32_t Angle = 0;
    uint32_t BackgroundColor = 0;
    // A photo's first copy: when it cannot be made, the photo cannot be in the show.
    bool First = false;
    // The copy a project was saved with: it serves again, copied, when it was made from Source as it is now
    // with these settings (TPictureTool::ReuseWorkingCopy).
    std::string Reuse;
    // The photo was added with the automatic motion: what it is about is found with the copy (TFoundAim).
    bool Aim = false;
};

// What was found of a photo's picture away from the window, for its automatic motion: what the picture is
// about (TPictureTool::PointOfInterest) and where it lies on the working copy made with Angle.
struct TFoundAim {
    TPictureInterest Interest;
    TPictureRect Area;
    int32_t Angle = 0;
};

// What the window is told of a picture that is damaged (Damage: where) though what could be read of it is
// kept.
std::string DamagedPictureText(const std::string& Damage, const std::string& Source);

// Makes working copies away from the caller, so that the window goes on while they are made. The file name
// of a copy is decided when it is ordered; until the copy is there its entry takes the size ordered.
class TCopyScheduler {
  public:
    virtual ~TCopyScheduler() = default;
    // A later order for the same target replaces one not yet begun, or follows the one under way.
    virtual void Order(const TCopyOrder& Order) = 0;
    // The size a copy ordered and not yet made will have; nothing when none is awaited.
    virtual std::optional<TPictureSize> Awaited(const std::string& Target) const = 0;
};

// The options the project keeps at hand, refreshed from the project file or the settings file.
struct TCachedOptions {
    int32_t Width = 640;
    int32_t Height = 480;
    int32_t ImageQuality = 85;
    std::string DefaultURL;
    std::string URLTarget = "_blank";
    int32_t SlideDuration = 2;
    int32_t TransDuration = 2;
    // [Options] "Motion": how photos move when they are added; 0 not at all, 1 automatically.
    int32_t Motion = 0;
};

inline constexpr const char* PlaceholderText =
    "Drag photos here\r\n\r\nor Double click here to select photos";

class TProject {
  public:
    // ProgramFolder and WorkFolder end with "/".
    TProject(TProjectWindow& Window, TPictureTool& Pictures, TSettingsFile Settings,
             std::string ProgramFolder, std::string WorkFolder);
    // "PictavoData/" in the user's private folder of the system's temporary folder ($TMPDIR or /tmp):
    // "pictavo-" and the user's id.
    static std::string DefaultWorkFolder();
    static std::string PrivateFolderName();

    // The strip: photo k at 2k, the transition after it at 2k+1, the placeholder last.
    const TEntryList& SlideList() const { return SlideList_; }
    const TEntryList& MusicList() const { return MusicList_; }
    TSlideImageData& Entry(size_t Index) { return *SlideList_.at(Index); }
    TSlideImageData& Music(size_t Index) { return *MusicList_.at(Index); }
    int32_t PhotoCount() const { return static_cast<int32_t>(SlideList_.size() / 2); }

    const std::string& ProjectFile() const { return ProjectFile_; }
    bool Modified() const { return Modified_; }
    int32_t ImageCounter() const { return ImageCounter_; }
    std::string LastFolder;
    // The Publish tab's choices for this project: read with it, written with it.
    TPublishSettings Publish;
    const TCachedOptions& Options() const { return Options_; }
    const std::string& WorkFolder() const { return WorkFolder_; }
    const TSettingsFile& Settings() const { return Settings_; }
    const TRecentProjects& RecentProjects() const { return Recent_; }
    // The shift-selection anchor of the strip, -1 when there is none.
    int32_t SelectionAnchor = -1;
    void SeedRandom(uint32_t Seed) { Random_.seed(Seed); }

    // Strip and music operations.
    void MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width, int32_t Height,
                         int32_t Quality, int32_t Angle);
    // A working copy of Source in the work folder, named after ImageCounter, which then counts on. A damaged
    // picture is told to the window (PictureDamaged) and its copy kept. With a scheduler the copy is ordered
    // and the name returned at once; a failure then comes from the scheduler.
    std::string NewWorkingCopy(const std::string& Source, int32_t Angle = 0);
    // Makes a copy again (rotating, new options, undo): ordered from the scheduler when there is one, else
    // made before this returns.
    void RemakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width,
                           int32_t Height, int32_t Quality, int32_t Angle);
    // Copies made on worker threads from now on; null: made by the caller, as the command line does.
    void SetCopyScheduler(TCopyScheduler* Scheduler) { Scheduler_ = Scheduler; }
    TCopyScheduler* CopyScheduler() const { return Scheduler_; }
    std::string RandomTransition();
    int32_t AppendSlide(const std::string& Copy, const std::string& Source, const std::string& Glyph,
                        int32_t SlideDuration, int32_t TransDuration);
    void InsertSlide(int32_t Index, const std::string& Copy, const std::string& Source,
                     const std::string& Glyph, int32_t SlideDuration, int32_t TransDuration);
    void DeleteSlide(int32_t Index);
    void MoveSelectedSlides(int32_t Target);
    void RenumberStrip(int32_t From);
    void SetTransition(int32_t Index, const std::string& EffectName);
    void ApplyTransitionToAll(const std::string& Glyph);
    void ApplyRandomTransitions();
    void ApplySlideDurationToAll(int32_t Seconds);
    void ApplySlideMillisecondsToAll(int32_t Ms);
    // Photo k of the strip gets Ms[k] (the photos beyond Ms keep theirs); marks the project modified.
    void SetPhotoTimes(const std::vector<int32_t>& Ms);
    void ApplyTransDurationToAll(int32_t Seconds);
    void RotateSelected(int32_t Delta);
    void ReloadPhotos();
    void AddMusic(const std::string& Path);
    void DeleteMusic(int32_t Index);
    // The motion photos get when they are added, in place of what [Options] "Motion" says (the command line
    // chooses one for a whole project).
    void SetNewPhotoMotion(TMotionPreset Preset) { NewPhotoMotion_ = Preset; }
    // The automatic motion of a photo entry: aimed at what its picture is about, as it is turned.
    TMotion AutomaticMotionOf(const TSlideImageData& Photo);
    // With a scheduler, a photo added with the automatic motion stands still until what its picture is about
    // is found with its copy (TCopyOrder::Aim). The copies whose photos await that, and the motion such a
    // photo gets from what was found, as it was added and turned by Found.Angle; nothing when none awaits
    // it. AimedMotion forgets the copy, as ForgetAim does for one whose aim will not come.
    size_t AimsAwaited() const { return AwaitedAims_.size(); }
    bool AimAwaited(const std::string& Copy) const { return AwaitedAims_.count(Copy) > 0; }
    std::optional<TMotion> AimedMotion(const std::string& Copy, const TFoundAim& Found);
    // Gives Photo, when it is the photo of Copy still standing as it was added, Motion (aimed for the photo
    // turned by Angle) turned as the photo is; false when it is not such a photo.
    static bool GiveAimedMotion(TSlideImageData& Photo, const std::string& Copy, const TMotion& Motion,
                                int32_t Angle);
    void ForgetAim(const std::string& Copy) { AwaitedAims_.erase(Copy); }
    // Puts back the strip (ending with its placeholder) and the music line as they were at another time: the
    // working copies they name are still in the work folder. The modified mark is the caller's.
    void ReplaceEntries(TEntryList Slides, TEntryList Music, int32_t Anchor);
    // Reads the cached options; a value out of the range the options dialog allows is clamped to it and
    // told, once for each file and value.
    void RefreshOptions();
    void SetModified(bool Value);
    // Gives an entry its picture and the picture's size.
    void AssignFileName(TSlideImageData& Entry, const std::string& FileName);
    // The glyph of a transition effect: program folder + "Transitions/" + name + ".bmp".
    std::string TransitionGlyph(const std::string& EffectName) const;
    // Creates the work folder (one level) when it is missing, in the user's private folder when it lies in
    // one (made private or refused when it is a link or another user's).
    void EnsureWorkFolder() const;

    // Project files.
    // Asks to save a modified project first; false when the user cancelled.
    bool NewProject();
    // Back to the empty project without asking.
    void ClearProject();
    // The empty project is one the user begins: saved, its songs crossfade as new projects' do ([Options]
    // "MusicCrossfade", 2 s), unless the settings name a crossfade of their own.
    void BeginNewProject() { NewMusicCrossfades_ = true; }
    // False when the user cancelled the save prompt.
    bool LoadProject(const std::string& Path);
    // Loads a recovery file as the project ProjectFile (empty: one never saved), modified, since what it
    // holds is not in that file.
    bool RestoreRecovery(const std::string& RecoveryFile, const std::string& ProjectFile);
    // What saving writes: the settings file's copy with the strip and the music.
    TIniFile ProjectContent() const;
    // False when no file name was given.
    bool SaveProject();
    bool SaveProjectAs();
    // Appends the strip and music sections to Ini, which holds a copy of the settings file.
    void WriteProject(TIniFile& Ini) const;
    void WriteProject(const std::string& Path) const;
    void AddRecentProject();
    void LoadRecentProjects();
    // [Options] of the project file when one is open, else of the settings file.
    TIniFile OptionsSource() const;
    // The movie options of that file, each within the range the options dialog allows.
    TMovieOptions MovieOptions() const;
    // The file OptionsSource reads.
    std::string OptionsFileName() const;
    // What the options dialog confirms: into the open project file, then always into the settings file.
    void SaveMovieOptions(const TMovieOptions& Options);
    // After a publish: Publish into the open project file, so that a project closed without saving still
    // offers what it was published with.
    void SavePublishSettings();
    // [Options] "MusicCrossfade" (ms) of that file; a project begun in the window that has none gets 2 s.
    std::optional<int32_t> MusicCrossfade() const;
    // [Options] "MusicCrossfade" in whole seconds, written as SaveMovieOptions writes.
    void SaveMusicCrossfade(int32_t Seconds);

  private:
    void OrderWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width, int32_t Height,
                          int32_t Quality, int32_t Angle, bool First, const std::string& Reuse = {},
                          bool Aim = false);
    // AppendSlide without the motion a new photo gets: a loaded photo has the motion its project gives it.
    int32_t AppendPhoto(const std::string& Copy, const std::string& Source, const std::string& Glyph,
                        int32_t SlideDuration, int32_t TransDuration);
    // The motion [Options] "Motion", or the one chosen for new photos, gives a photo just added.
    void GiveNewPhotoMotion(TSlideImageData& Photo);
    TMotionPreset NewPhotoPreset() const;
    std::unique_ptr<TSlideImageData> NewPhoto(int32_t Index, const std::string& Copy,
                                              const std::string& Source, int32_t SlideDuration) const;
    std::unique_ptr<TSlideImageData> NewTransition(int32_t Index, const std::string& Glyph,
                                                   int32_t TransDuration);
    static std::unique_ptr<TSlideImageData> NewPlaceholder(int32_t Index);
    void SaveTo(const std::string& Path);
    // Refreshes the cached options without telling anyone; returns what was clamped.
    std::vector<std::string> ReadOptions();
    void ReadSlides(const TIniFile& Ini);
    // The photos and music of a project file that are missing, and where those found elsewhere are now.
    std::vector<std::string> MissingFiles(const TIniFile& Ini) const;
    // Where a photo or music file the project file names as Stored is: in the project's folder when
    // relative, or where the user found it.
    std::string Located(const std::string& Stored) const;
    // The "Duration" of a photo's section; one below 1 second or not a number is reported and replaced by
    // the duration a new photo gets, one above the property editor's range is reported and clamped to it.
    int32_t ReadPhotoDuration(const TIniFile& Ini, const std::string& Section, const std::string& Photo);
    // The "DurationMs" of a photo's section when it is in range and goes with its "Duration"; else 0.
    int32_t ReadPhotoMilliseconds(const TIniFile& Ini, const std::string& Section);
    // Tells of the "Duration" of the transition Section, above its range, when the strip kept it before
    // the photo at Index ("No Transition" lasts no time; the first photo has none before it).
    void ReportLongTransition(const TIniFile& Ini, const std::string& Section, int32_t Index);
    void ReadMusic(const TIniFile& Ini);

    TProjectWindow& Window_;
    TPictureTool& Pictures_;
    TCopyScheduler* Scheduler_ = nullptr;
    TSettingsFile Settings_;
    std::string ProgramFolder_;
    bool NewMusicCrossfades_ = false;
    std::string WorkFolder_;
    TEntryList SlideList_;
    TEntryList MusicList_;
    std::string ProjectFile_;
    bool Modified_ = false;
    int32_t ImageCounter_ = 0;
    TCachedOptions Options_;
    TRecentProjects Recent_;
    std::map<std::string, std::string> Relinks_;  // of the project being loaded
    std::set<std::string> OptionWarningsShown_;
    std::optional<TMotionPreset> NewPhotoMotion_;
    // By copy, the photos added whose automatic motion waits for what their pictures are about: the photo's
    // number and the stage as it was added.
    struct TAwaitedAim {
        int32_t PhotoNumber = 0;
        int32_t Width = 0;
        int32_t Height = 0;
    };
    std::map<std::string, TAwaitedAim> AwaitedAims_;
    std::mt19937 Random_{std::random_device{}()};
};
