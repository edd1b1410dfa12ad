// Publishing: the slide strip and the music line of a project become an SWF movie and, by the publish type,
// an HTML page, an HTML snippet or a standalone executable. This is the window-free core of the publishing
// dialog; the dialog and the command line show its progress and its results.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CopyWorkers.h"
#include "MovingPhotos.h"
#include "MusicPlan.h"
#include "PhotoFolder.h"
#include "Project.h"
#include "PublishFiles.h"
#include "SlideArtwork.h"
#include "SlideShowEngine.h"

// What the movie is published as.
enum : uint8_t {
    ptFlashAndHtml = 0,  // the movie and an HTML page that embeds it
    ptFlashOnly = 1,     // the movie and an HTML snippet to paste into a page of one's own
    ptExe = 2,           // a standalone executable: the projector with the movie appended
    ptVideo = 3,         // a video file (MP4) of the show, drawn and encoded here
};

// The publishing options: the first group comes from the caller, the movie options from ReadOptions.
struct TSlideshowOptions {
    std::string ProjectFile;  // INI file of the movie options; empty: the application's settings file
    uint8_t PublishType = ptFlashAndHtml;
    int32_t Width = 640;
    int32_t Height = 480;
    int32_t FrameRate = 25;
    int32_t ImageQuality = 85;  // of the moving photos' larger copies, as of the working copies
    bool IsLoop = true;
    bool Navigation = false;
    bool AlwaysShow = true;
    bool ShowTime = false;
    bool FullScreen = false;
    bool VolumeControl = false;
    bool VolumeMute = false;
    bool ScreenModeSwitcher = false;
    bool Preloader = false;
    bool ExtFile = false;
    TColorValue BackgroundColor = 0;
    TColorValue Color1 = 0xCCCCCC;
    TColorValue Color2 = 0xFFFFFF;
    TColorValue FaceColor = 0;
    TColorValue PreloaderColor = 0;
    std::string Title;  // the page's heading
    std::string DefaultURL;
    std::string URLTarget = "_blank";
    std::string PreloaderName;
    std::string OutputFolder;   // ends with "/"
    std::string FlashFileName;  // "name.swf", also for the executable
    std::string HtmlFileName;
    // Ruffle's web player goes beside the page, so that today's browsers play it; from the settings file.
    bool WebPlayer = true;
    // A video: its file name ("name.mp4"), its size and frame rate; 0 takes the movie's.
    std::string VideoFileName;
    int32_t VideoWidth = 0;
    int32_t VideoHeight = 0;
    int32_t VideoFrameRate = 0;
    // [Options] "MusicCrossfade" (ms): the songs crossfade; without it they follow end to end as before. Set
    // before the options are read, it stands for the file's value.
    std::optional<int32_t> MusicCrossfade;
};

// Where publishing finds what comes with the application, and where it remembers the output folder.
struct TPublishEnvironment {
    std::string ProgramFolder = ::ProgramFolder();  // FlashPlayer.exe, ruffle/, Transitions/; ends with "/"
    std::string SettingsFile = SettingsFileName();

    std::string ProjectorFile() const { return ProgramFolder + "FlashPlayer.exe"; }
    std::string WebPlayerFolder() const { return ProgramFolder + "ruffle/"; }
    std::string TransitionCatalogue() const { return ProgramFolder + "Transitions/transitions.ini"; }
    // Makes the working copies of a video at its size from the photos themselves; without it they are the
    // project's working copies fitted to that size.
    TPictureTool* Pictures = nullptr;
};

// What the result screen shows.
struct TPublishResult {
    std::vector<std::string> Files;     // the movie or the executable, then the page
    std::string Snippet;                // publish type 1: the HTML code to paste into a page
    std::vector<std::string> Warnings;  // what went wrong without spoiling the files
};

// Progress of a run: a message and a percentage from 0 to 100.
using TPublishProgress = std::function<void(const std::string& Text, int Percent)>;

class TSlideshowPublisher {
  public:
    // The lists are the project's, read and never changed; the text copies of photos with text overlays
    // are written beside their working copies.
    TSlideshowPublisher(const TEntryList& SlideList, const TEntryList& MusicList, TSlideshowOptions Options,
                        TPublishEnvironment Environment = {}, TPublishProgress Progress = {});

    // Fills the movie options of the record from [Options] of the project file or the settings file, and
    // WebPlayer from the settings file.
    void ReadOptions();
    // Checks that publishing can succeed before any work is done: a show with photos, a writable output
    // folder, and what the publish type needs of the application's folder. Raises ESWFError.
    void CheckOutput() const;
    // The engine with every slide, action and sound in, not yet composed; the text copies are in place.
    std::unique_ptr<TSlideShowEngine> BuildShow();
    // The whole run: ReadOptions, the show, the movie, then the extra output of the publish type. Every
    // output (movie, page, web player, executable, text copies) is put in place only once all of them are
    // written, and only then is the run reported done. Raises ESWFError, with every folder as it was, when
    // something fails.
    TPublishResult Publish();

    const TSlideshowOptions& Options() const { return Options_; }
    // Publish type video: the files of each slide's pictures, bottom first, by the slide's number, the
    // music file of each sound, and the sounds with their plays, as BuildShow made them (the engine gets
    // no sounds then).
    // A moving photo's larger copy is given the stage's size, over which it is drawn.
    const std::vector<std::vector<TFileArtwork::TPicture>>& SlidePictures() const { return SlidePictures_; }
    const std::vector<std::string>& SoundFiles() const { return SoundFiles_; }
    const TSSSoundList& VideoSounds() const { return VideoSounds_; }
    // The last progress message.
    const std::string& Status() const { return Status_; }

  private:
    void Report(const std::string& Text, int Percent);
    std::unique_ptr<TSlideShowEngine> BuildShow(TStagedFiles& Outputs);
    std::string PhotoWithTexts(const TSlideImageData& Photo, TStagedFiles& Outputs);
    // A moving photo's slide: its copy as large as its deepest zoom needs, texts burnt in at their places
    // scaled with it, drawn over the stage; its motion, whose times BuildShow sets.
    TSSObject* AddMovingPhoto(TSlideShowEngine& Engine, const TSlideImageData& Photo, TStagedFiles& Outputs);
    // A moving photo's place on the stage-sized slide and the scale of its copy, which is ordered from the
    // copy workers when it is larger than the stage (Picture names it then).
    struct TMotionCopy {
        TPictureRect Area;
        double Scale = 1;
        std::string Picture;
    };
    TMotionCopy OrderMotionCopy(const TSlideImageData& Photo);
    TPictureTool& Pictures();
    // A slide of the picture: in the movie, or beside it for a page.
    TSSObject* AddPicture(TSlideShowEngine& Engine, const std::string& Picture);
    // With a crossfade: each song as long as it decodes to, overlapping the one before.
    void AddCrossfadingMusic(TSlideShowEngine& Engine);
    // The movie is staged as MovieFile; stages the extra output of the publish type.
    TPublishResult StageResults(const std::string& MovieFile, TStagedFiles& Outputs);
    void RememberOutputFolder(TPublishResult& Result);
    // The strip being published: the project's, or its copy with the video's working copies.
    const TEntryList& Slides() const { return VideoSlides_.empty() ? SlideList_ : VideoSlides_; }
    TPublishResult PublishVideo();
    // The video's working copies, made in Folder, for a copy of the strip.
    void MakeVideoCopies(const std::string& Folder, std::vector<std::string>& Notes);

    const TEntryList& SlideList_;
    const TEntryList& MusicList_;
    TSlideshowOptions Options_;
    TPublishEnvironment Environment_;
    TPublishProgress Progress_;
    std::string Status_;
    int Percent_ = 0;
    TEntryList VideoSlides_;
    std::vector<std::vector<TFileArtwork::TPicture>> SlidePictures_;
    std::string StartPicture_;  // the page's picture of the first frame, beside the movie; empty when none
    std::unique_ptr<TPictureTool> OwnPictures_;  // when the environment brings none
    std::unique_ptr<TScratchFolder> MotionCopies_;
    // While the show is built: the moving photos' copies being made, and what was ordered for each photo.
    std::unique_ptr<TCopyWorkers> CopyWorkers_;
    std::map<const TSlideImageData*, TMotionCopy> MotionPlans_;
    std::unique_ptr<TPhotoFolder> PhotoFolder_;  // a page's photos, while the show is made
    bool PhotosBeside_ = false;  // the page's photos are in their folder  // the moving photos' copies, kept
                                 // while the show is made
    std::vector<std::string> SoundFiles_;
    TSSSoundList VideoSounds_;
    std::vector<std::string> MusicNotes_;  // songs that cannot be decoded, left out
    // The show's length as the strip adds it up: the video lasts this long, not the few milliseconds more
    // the first photo's action may reach.
    int64_t ShowMs_ = 0;
};

// Progress messages of a run.
namespace publishtext {
inline constexpr const char* AnalyzingPhotos = "Analyzing photos, please wait...";
inline constexpr const char* AddingMusic = "Analyzing and adding background music, please wait...";
inline constexpr const char* GeneratingFlash = "Generating Flash file, please wait...";
inline constexpr const char* GeneratingExe = "Generating EXE file, please wait...";
// Followed by the frame count: " (frame 120 of 900)".
inline constexpr const char* GeneratingVideo = "Generating video file, please wait...";
inline constexpr const char* Generated = "The following files have been generated successfully.";
inline constexpr const char* CopySnippet =
    "Please copy and paste the following HTML code to <body>...</body> of HTML page:";
inline constexpr const char* EmptyShow = "This slideshow is empty. Please add some photos and try again";
}  // namespace publishtext
