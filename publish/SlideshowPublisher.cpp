/*
 * Publishes a slideshow either as a movie (alone, with an HTML page, or wrapped in an executable)
 * or as a video. Publish reads and checks the options, then BuildShow sets up the engine, orders
 * zoomed copies of moving photos on worker threads and runs ScheduleShow through a sink that turns
 * each strip entry into an engine slide or sound. Each path writes its outputs into one
 * TStagedFiles set, commits them together, and re-raises any ESWFError with staged paths renamed
 * to their targets. SlidePictures_, SoundFiles_, VideoSounds_, MusicNotes_ and ShowMs_ are filled
 * by BuildShow and read by the later steps.
 */
#include "SlideshowPublisher.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>

#include <unistd.h>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "Caption.h"
#include "CopyWorkers.h"
#include "Executable.h"
#include "FlashSprite.h"
#include "HtmlPage.h"
#include "MovingPhotos.h"
#include "MusicTiming.h"
#include "PhotoFolder.h"
#include "PublishFiles.h"
#include "ShowSchedule.h"
#include "StartPicture.h"
#include "TextPlaces.h"
#include "TransitionCatalogueFile.h"
#include "TransitionRecipes.h"
#include "ValueRanges.h"
#include "VideoExport.h"
#include "VipsPictureTool.h"

namespace fs = std::filesystem;

namespace {

// The JPEG quality of a video's working copies: high enough that libvips keeps the colours at full
// resolution.
constexpr int32_t VideoCopyQuality = 90;

// The value is clamped into the int32 range: -5 gives 0, and 3,000,000,000 gives 2,147,483,647.
int32_t ClampedMilliseconds(int64_t Value) {
    return static_cast<int32_t>(std::clamp<int64_t>(Value, 0, std::numeric_limits<int32_t>::max()));
}

// "image3.jpg" -> "image3-txt.jpg", in the same folder.
std::string TextCopyName(const std::string& File) {
    // replace_extension() with no argument strips whatever extension the file has, so "a/b.png"
    // also becomes "a/b-txt.jpg".
    return fs::path(File).replace_extension().string() + "-txt.jpg";
}

// The bar of the video's frames follows the frames alone: frame 500 of 1326 is 38 %; it is full only once
// the last frame is in.
int FramePercent(int64_t Frame, int64_t Frames) {
    // This check comes first, so Frames of zero returns 100 before any division.
    if (Frame >= Frames) return 100;
    // Adding Frames before dividing by 2 * Frames rounds half up. Frame 1325 of 1326 gives 266326
    // / 2652 = 100, which the cap holds at 99.
    return static_cast<int>(std::min<int64_t>(99, (Frame * 200 + Frames) / (2 * Frames)));
}

}  // namespace

// Only stores its arguments; nothing is read or checked until Publish.
TSlideshowPublisher::TSlideshowPublisher(const TEntryList& SlideList, const TEntryList& MusicList,
                                         TSlideshowOptions Options, TPublishEnvironment Environment,
                                         TPublishProgress Progress)
    : SlideList_(SlideList),
      MusicList_(MusicList),
      Options_(std::move(Options)),
      Environment_(std::move(Environment)),
      Progress_(std::move(Progress)) {}

// The last text and percent are kept so later reports can repeat one of them while changing the
// other. The callback is optional.
void TSlideshowPublisher::Report(const std::string& Text, int Percent) {
    Status_ = Text;
    Percent_ = Percent;
    if (Progress_) Progress_(Text, Percent);
}

// The project file is used when one is named, otherwise the settings file. The movie's values
// overwrite whatever the caller had set in these fields.
void TSlideshowPublisher::ReadOptions() {
    const TIniFile Ini =
        Options_.ProjectFile.empty() ? TIniFile(Environment_.SettingsFile) : TIniFile(Options_.ProjectFile);
    TMovieOptions M = TMovieOptions::Read(Ini);
    // the same values the project went by; what was out of range was told when the file was opened
    ClampMovieOptions(M, "");
    TSlideshowOptions& O = Options_;
    O.Width = M.Width;
    O.Height = M.Height;
    O.BackgroundColor = M.BackgroundColor;
    O.FrameRate = M.FrameRate;
    O.ImageQuality = M.ImageQuality;
    O.IsLoop = M.IsLoop;
    O.DefaultURL = M.DefaultURL;
    O.URLTarget = M.URLTarget;
    O.Navigation = M.Navigation;
    O.AlwaysShow = M.AlwaysShow;
    O.Color1 = M.Color1;
    O.Color2 = M.Color2;
    O.FaceColor = M.FaceColor;
    O.ShowTime = M.ShowTime;
    O.VolumeControl = M.VolumeControl;
    O.VolumeMute = M.VolumeMute;
    O.ScreenModeSwitcher = M.ScreenModeSwitcher;
    O.FullScreen = M.FullScreen;
    O.Preloader = M.Preloader;
    O.PreloaderColor = M.PreloaderColor;
    O.ExtFile = M.ExtFile;
    O.PreloaderName = M.PreloaderName;
    // The web player choice always comes from the settings file, even when a project file is used.
    O.WebPlayer = ReadWebPlayer(TIniFile(Environment_.SettingsFile));
    // the window's own value, where it has one: a new project crossfades before its file says so
    if (!O.MusicCrossfade) O.MusicCrossfade = ReadMusicCrossfade(Ini);
}

void TSlideshowPublisher::CheckOutput() const {
    // Three entries with a photo first is the smallest strip ScheduleShow accepts: the photo, its
    // empty transition and the placeholder.
    if (SlideList_.size() < 3 || !SlideList_.front()->IsPhoto()) throw ESWFError(publishtext::EmptyShow);
    if (Options_.PublishType == ptVideo && Options_.VideoFileName.empty())
        throw ESWFError("Please specify a video file name.");
    if (Options_.PublishType != ptVideo && Options_.FlashFileName.empty())
        throw ESWFError("Please specify a Flash file name.");
    if (Options_.PublishType == ptFlashAndHtml && Options_.HtmlFileName.empty())
        throw ESWFError("Please specify a HTML file name.");
    // The names are checked before the folder, so a missing name is reported even when the folder
    // is also unusable.
    CheckWritableFolder(Options_.OutputFolder);
    std::error_code Error;
    // The error_code overload makes an unreadable or missing path yield false instead of throwing.
    if (Options_.PublishType == ptExe && !fs::is_regular_file(Environment_.ProjectorFile(), Error))
        throw ESWFError("The projector \"" + Environment_.ProjectorFile() +
                        "\" is missing: the executable cannot be made");
    if (Options_.PublishType == ptFlashAndHtml && Options_.WebPlayer &&
        !fs::is_regular_file(Environment_.WebPlayerFolder() + "ruffle.js", Error))
        throw ESWFError("The web player \"" + Environment_.WebPlayerFolder() + "ruffle.js\" is missing");
}

// A photo without texts is used as it stands. Otherwise its file is copied to a staged path and
// each caption is drawn into that copy in list order. The copy only replaces the "-txt.jpg" target
// when Outputs commits.
std::string TSlideshowPublisher::PhotoWithTexts(const TSlideImageData& Photo, TStagedFiles& Outputs) {
    if (Photo.TextDataList.empty()) return Photo.FileName;
    const std::string TextFile = Outputs.Stage(TextCopyName(Photo.FileName));
    CopyFileSafely(Photo.FileName, TextFile);
    for (const TTextData& Text : Photo.TextDataList)
        DrawCaption(TextFile, Text.Text, TCaptionFont::Of(Text), Text.Left, Text.Top);
    return TextFile;
}

// While a photo folder exists (HTML and executable output), the folder makes the slide. Otherwise
// the engine adds the picture itself.
TSSObject* TSlideshowPublisher::AddPicture(TSlideShowEngine& Engine, const std::string& Picture) {
    return PhotoFolder_ ? PhotoFolder_->AddSlide(Engine, Picture) : Engine.AddSlide(Picture, false);
}

TPictureTool& TSlideshowPublisher::Pictures() {
    // A tool supplied by the environment wins. Otherwise a libvips tool is made on first use and
    // kept for later calls.
    if (Environment_.Pictures) return *Environment_.Pictures;
    if (!OwnPictures_) OwnPictures_ = std::make_unique<TVipsPictureTool>();
    return *OwnPictures_;
}

TSlideshowPublisher::TMotionCopy TSlideshowPublisher::OrderMotionCopy(const TSlideImageData& Photo) {
    const int32_t W = Options_.Width, H = Options_.Height;
    TPictureTool& Tool = Pictures();
    TMotionCopy Copy;
    // Where the photo lies on the stage-sized slide, and how many more pixels it has to give.
    Copy.Area = PhotoArea(Tool, Photo, W, H);
    // PhotoLimit compares the original, fitted into twice the stage, with the photo's width on the
    // stage. For an 800 x 600 stage, an 800-pixel-wide area and an original fitting 1600 wide, the
    // limit is 2.
    double PhotoLimit = 1;
    const bool HasOriginal = !Photo.OriginalFile.empty() && fs::is_regular_file(Photo.OriginalFile);
    if (HasOriginal) {
        const TPictureRect Larger = Tool.PictureArea(Photo.OriginalFile, 2 * W, 2 * H, Photo.RotateAngle);
        if (Copy.Area.Width > 0) PhotoLimit = static_cast<double>(Larger.Width) / Copy.Area.Width;
    }
    // Without a readable original the scale stays 1, so no copy is ordered and Copy.Picture stays
    // empty.
    Copy.Scale = HasOriginal ? MotionCopyScale(Photo.Motion, W, H, PhotoLimit) : 1;
    if (Copy.Scale > 1) {
        // The scratch folder is made only when the first enlarged copy is needed.
        if (!MotionCopies_) MotionCopies_ = std::make_unique<TScratchFolder>("pictavo-motion");
        // The name uses the number of plans made so far. BuildShow inserts one plan after each
        // call, so successive copies are motion0.jpg, motion1.jpg, and so on.
        Copy.Picture = MotionCopies_->Path() + "motion" + std::to_string(MotionPlans_.size()) + ".jpg";
        // A video's copy is made as its stage-sized copies are, at a quality that keeps every colour's
        // pixels.
        const int32_t Quality = Options_.PublishType == ptVideo ? VideoCopyQuality : Options_.ImageQuality;
        TCopyOrder Order;
        Order.Source = Photo.OriginalFile;
        Order.Target = Copy.Picture;
        // The copy covers the stage scaled up. A scale of 1.5 on 800 x 600 orders 1200 x 900.
        Order.Width = static_cast<int32_t>(std::lround(W * Copy.Scale));
        Order.Height = static_cast<int32_t>(std::lround(H * Copy.Scale));
        Order.Quality = Quality;
        Order.Angle = Photo.RotateAngle;
        Order.BackgroundColor = Options_.BackgroundColor;
        // The copy is only ordered here; AddMovingPhoto waits for it by its path.
        CopyWorkers_->Order(Order);
    }
    return Copy;
}

TSSObject* TSlideshowPublisher::AddMovingPhoto(TSlideShowEngine& Engine, const TSlideImageData& Photo,
                                               TStagedFiles& Outputs) {
    const int32_t W = Options_.Width, H = Options_.Height;
    // Plans are normally ordered by BuildShow before the schedule runs. A photo without one orders
    // its copy now and waits for it just below.
    auto Planned = MotionPlans_.find(&Photo);
    if (Planned == MotionPlans_.end()) Planned = MotionPlans_.emplace(&Photo, OrderMotionCopy(Photo)).first;
    const TMotionCopy& Copy = Planned->second;
    std::string Picture = Copy.Picture;
    if (!Picture.empty()) {
        try {
            // Captions are drawn only after the worker has finished the file, and at Copy.Scale so
            // they land where they would on the stage-sized photo.
            CopyWorkers_->Wait(Picture);
            for (const TTextData& Text : Photo.TextDataList)
                DrawCaption(Picture, Text.Text, TCaptionFont::Of(Text), Text.Left, Text.Top, Copy.Scale);
        } catch (const std::exception&) {
            // An original that cannot be read now moves on its working copy, less sharp when zoomed.
            Picture.clear();
        }
    }
    TSSObject* Slide = nullptr;
    if (!Picture.empty()) {
        // A video draws the copy from its file: the movie's picture of it (a progressive JPEG made baseline
        // again) is not needed, only a slide of the stage's size.
        Slide = Options_.PublishType == ptVideo ? Engine.AddPhotoSlide(Picture, W, H)
                                                : Engine.AddImageSlide(Picture, W, H, 0);
        // The slide's pictures list the first photo's file (the click area) first, then this copy
        // at its stage size.
        SlidePictures_.push_back({{Slides().front()->FileName, {}}, {Picture, QSize(W, H)}});
    } else {
        // The fallback still gets its texts through a staged text copy. Copy.Area still drives the
        // motion below.
        Picture = PhotoWithTexts(Photo, Outputs);
        Slide = AddPicture(Engine, Picture);
        SlidePictures_.push_back({{Slides().front()->FileName, {}}, {Picture, {}}});
    }
    Slide->Motion = MotionRecord(Photo.Motion, Copy.Area);
    return Slide;
}

std::unique_ptr<TSlideShowEngine> TSlideshowPublisher::BuildShow() {
    // Builds with a staged set of its own, so the text copies are committed when only the engine
    // is wanted. If the build fails, the set is destroyed uncommitted.
    TStagedFiles TextCopies;
    std::unique_ptr<TSlideShowEngine> Engine;
    try {
        Engine = BuildShow(TextCopies);
        TextCopies.Commit();
    } catch (const ESWFError& E) {
        throw ESWFError(TextCopies.NamedByTargets(E.what()));
    }
    return Engine;
}

// The results of any earlier build are cleared first, so a second build does not append to them.
std::unique_ptr<TSlideShowEngine> TSlideshowPublisher::BuildShow(TStagedFiles& Outputs) {
    const TEntryList& Strip = Slides();
    if (Strip.size() < 3 || !Strip.front()->IsPhoto()) throw ESWFError(publishtext::EmptyShow);
    SlidePictures_.clear();
    SoundFiles_.clear();
    VideoSounds_.clear();
    MusicNotes_.clear();
    const TSlideshowOptions& O = Options_;
    auto Engine = std::make_unique<TSlideShowEngine>(O.Width, O.Height, static_cast<uint8_t>(O.FrameRate));
    Engine->SetBackgroundColor(O.BackgroundColor);
    Engine->Loop = O.IsLoop;
    Engine->FullScreen = O.FullScreen;
    if (O.Navigation) {
        Engine->ControllerMode = O.AlwaysShow ? 1 : 2;
        Engine->SetControllerAlpha(95);
        Engine->Color1 = O.Color1;
        Engine->Color2 = O.Color2;
        Engine->FaceColor = O.FaceColor;
        Engine->ShowVolume = O.VolumeControl;
        Engine->ShowMute = O.VolumeMute;
        Engine->ScreenModeSwitcher = O.ScreenModeSwitcher;
        Engine->ShowTimer = O.ShowTime;
    } else {
        Engine->ControllerMode = 0;
    }
    Engine->Preloader = O.Preloader;
    if (O.Preloader) {
        Engine->PreloaderColor = O.PreloaderColor;
        std::error_code Error;
        // The preloader file is only set when external files are chosen and the named file exists;
        // otherwise PreloaderFile is left as the engine has it.
        if (O.ExtFile && !O.PreloaderName.empty() && fs::is_regular_file(O.PreloaderName, Error))
            Engine->PreloaderFile = O.PreloaderName;
    }
    Engine->SyncToTime = false;

    // Resets the bar to 0 and keeps the current text.
    Report(Status_, 0);
    // The engine makes each slide with its picture in the movie; the schedule times them.
    class TEngineSink : public TShowScheduleSink {
      public:
        TEngineSink(TSlideshowPublisher& Publisher, TSlideShowEngine& Engine, TStagedFiles& Outputs)
            : P_(Publisher), Engine_(Engine), Outputs_(Outputs) {}
        TSSObject& ClickArea(const TSlideImageData& First) override {
            // ScheduleShow asks for the click area before any photo, so First_ is set by the time
            // Photo uses it.
            TSSObject* Slide = P_.PhotoFolder_ ? P_.PhotoFolder_->AddClickArea(Engine_, First.FileName)
                                               : Engine_.AddSlide(First.FileName, false);
            P_.SlidePictures_.push_back({{First.FileName, {}}});
            First_ = First.FileName;
            return *Slide;
        }
        TSSObject& Photo(const TSlideImageData& Tile, TSSObject& ClickArea) override {
            TSSObject* Slide = nullptr;
            if (Tile.Motion.Moves) {
                Slide = P_.AddMovingPhoto(Engine_, Tile, Outputs_);
            } else {
                const std::string Picture = P_.PhotoWithTexts(Tile, Outputs_);
                Slide = P_.AddPicture(Engine_, Picture);
                // The entry lists the click area's picture beneath this photo's, matching the
                // sprite placed under it below.
                P_.SlidePictures_.push_back({{First_, {}}, {Picture, {}}});
            }
            // The click-area sprite is placed into every photo's sprite. A photo with a URL opens
            // it, in its target, on release.
            TFlashPlaceObject* Click = Slide->Sprite->PlaceObject(ClickArea.Sprite, 0);
            if (!Tile.URL.empty()) {
                Click->OnRelease().GetURL(Tile.URL, Tile.URLTarget);
            } else {
                Click->OnKeyPress(0).GetURL("", "");
            }
            return *Slide;
        }
        TSSSound& Music(const TSlideImageData& Music) override {
            // A video decodes its music as it goes: the movie need not hold it.
            TSSSound* Sound = nullptr;
            if (P_.Options_.PublishType == ptVideo) {
                // A video's sound is a bare record. Its Index is SoundFiles_'s size before the
                // push below, so it names the file added next; the order of these steps matters.
                P_.VideoSounds_.push_back(std::make_unique<TSSSound>());
                Sound = P_.VideoSounds_.back().get();
                Sound->Index = static_cast<int32_t>(P_.SoundFiles_.size());
            } else {
                Sound = Engine_.AddSound(Music.OriginalFile);
            }
            P_.SoundFiles_.push_back(Music.OriginalFile);
            return *Sound;
        }
        void StripProgress(size_t Done, size_t Count) override {
            // Done runs from 0 to Count - 1, so this never reaches 100. Entry 5 of 20 reports 25.
            P_.Report(P_.Status_, static_cast<int>(Done * 100 / Count));
        }
        void MusicProgress() override { P_.Report(publishtext::AddingMusic, P_.Percent_); }

      private:
        TSlideshowPublisher& P_;
        TSlideShowEngine& Engine_;
        TStagedFiles& Outputs_;
        std::string First_;
    } Sink(*this, *Engine, Outputs);
    // The moving photos' copies are made on worker threads while the strip is built, which waits for each
    // only as it adds its photo.
    struct TCopiesDone {
        TSlideshowPublisher& P;
        // Runs on every exit, including a throw: the workers are released and the plans, keyed by
        // entry addresses, do not outlive the build.
        ~TCopiesDone() {
            P.CopyWorkers_.reset();
            P.MotionPlans_.clear();
        }
    } CopiesDone{*this};
    MotionPlans_.clear();
    CopyWorkers_ = std::make_unique<TCopyWorkers>(Pictures(), 0);
    for (const auto& Tile : Strip)
        if (Tile->IsPhoto() && Tile->Motion.Moves) MotionPlans_.emplace(Tile.get(), OrderMotionCopy(*Tile));
    const TIniTransitionCatalogue Catalogue(Environment_.TransitionCatalogue());
    // Crossfading songs play as long as they decode to, which the schedule's lengths from the captions
    // do not know.
    static const TEntryList NoMusic;
    // ScheduleShow sets the show's length, and crossfading music needs it, so ShowMs_ is stored
    // before AddCrossfadingMusic runs.
    const TShowTimes Times =
        ScheduleShow(Strip, O.MusicCrossfade ? NoMusic : MusicList_, O.Width, O.Height, Catalogue, Sink);
    Engine->EndDuration = Times.EndDuration;
    ShowMs_ = Times.ShowMs;
    if (O.MusicCrossfade) AddCrossfadingMusic(*Engine);
    return Engine;
}

void TSlideshowPublisher::AddCrossfadingMusic(TSlideShowEngine& Engine) {
    // Songs are measured by decoding; any notes about them go into MusicNotes_. The planned plays
    // are then cut to end with the show.
    std::vector<TMusicPlay> Plays =
        PlanMusic(MeasureSongs(MusicList_, &MusicNotes_), Options_.MusicCrossfade);
    EndMusicWithShow(Plays, ShowMs_, *Options_.MusicCrossfade);
    for (const TMusicPlay& Play : Plays) {
        const TSlideImageData& Music = *MusicList_[Play.Song];
        TSSSound* Sound = nullptr;
        if (Options_.PublishType == ptVideo) {
            VideoSounds_.push_back(std::make_unique<TSSSound>());
            Sound = VideoSounds_.back().get();
            // As in the sink, the index is the position the file takes in SoundFiles_ just below.
            Sound->Index = static_cast<int32_t>(SoundFiles_.size());
        } else {
            // The player plays each sound at one volume: the fades are in the samples.
            Sound = Engine.AddSound(Music.OriginalFile, {Play.FadeIn, Play.FadeOut, Play.Length});
        }
        // The fade attributes are written only for nonzero fades.
        TSSSoundAction* Action = Sound->AddAction(ClampedMilliseconds(Play.Start), Play.Length);
        if (Play.FadeIn > 0) Action->Attributes += " fadein=\"" + std::to_string(Play.FadeIn) + "\"";
        if (Play.FadeOut > 0) Action->Attributes += " fadeout=\"" + std::to_string(Play.FadeOut) + "\"";
        SoundFiles_.push_back(Music.OriginalFile);
        Report(publishtext::AddingMusic, Percent_);
    }
}

TPublishResult TSlideshowPublisher::Publish() {
    Report(publishtext::AnalyzingPhotos, 0);
    ReadOptions();
    // The video takes the movie's name when it has none of its own.
    if (Options_.PublishType == ptVideo && Options_.VideoFileName.empty() && !Options_.FlashFileName.empty())
        Options_.VideoFileName = fs::path(Options_.FlashFileName).replace_extension(".mp4").string();
    CheckOutput();
    // A video is staged and committed by PublishVideo itself.
    if (Options_.PublishType == ptVideo) return PublishVideo();
    TPublishResult Result;
    {
        // The inner block destroys the set before the final report, so anything uncommitted is
        // removed at that point.
        TStagedFiles Outputs;
        try {
            const std::string MovieFile = Outputs.Stage(Options_.OutputFolder + Options_.FlashFileName);
            {
                // A page's photos stay beside its movie, which then starts at once however long the show.
                if (Options_.PublishType == ptFlashAndHtml || Options_.PublishType == ptExe)
                    PhotoFolder_ = std::make_unique<TPhotoFolder>(Options_.OutputFolder,
                                                                  Options_.FlashFileName, Outputs);
                std::unique_ptr<TSlideShowEngine> Engine = BuildShow(Outputs);
                // Recorded before the folder is reset, since StageResults still needs to know
                // whether photos were placed beside the movie.
                PhotosBeside_ = PhotoFolder_ && PhotoFolder_->Made();
                if (PhotoFolder_) PhotoFolder_->RemoveLeftovers();
                // The folder is dropped before composing, so later builds embed their pictures
                // unless a new folder is set.
                PhotoFolder_.reset();
                Report(publishtext::GeneratingFlash, Percent_);
                Engine->Compose();
                Engine->SaveToFile(MovieFile);
                // Cleared on each run, so StageResults never lists a start picture from an earlier
                // run.
                StartPicture_.clear();
                if (Options_.PublishType == ptFlashAndHtml && Options_.WebPlayer) {
                    StartPicture_ = StartPictureName(Options_.FlashFileName);
                    WriteStartPicture(*Engine, SlidePictures_, ColorOfValue(Options_.BackgroundColor),
                                      Outputs.Stage(Options_.OutputFolder + StartPicture_));
                }
            }
            Result = StageResults(MovieFile, Outputs);
            Result.Warnings = MusicNotes_;
            // Nothing reaches its target before this commit; an error before it leaves every
            // target untouched.
            Outputs.Commit();
        } catch (const ESWFError& E) {
            // After a failure the folder is dropped too, so the next publish starts without it.
            PhotoFolder_.reset();
            throw ESWFError(Outputs.NamedByTargets(E.what()));
        }
    }
    Report(publishtext::Generated, 100);
    RememberOutputFolder(Result);
    return Result;
}

// The movie's target is listed first. For an executable it is replaced there by the executable's
// path.
TPublishResult TSlideshowPublisher::StageResults(const std::string& MovieFile, TStagedFiles& Outputs) {
    const TSlideshowOptions& O = Options_;
    TPublishResult Result;
    const std::string MoviePath = O.OutputFolder + O.FlashFileName;
    Result.Files.push_back(MoviePath);
    switch (O.PublishType) {
        case ptFlashAndHtml: {
            if (O.WebPlayer) CopyWebPlayer(Environment_.WebPlayerFolder(), O.OutputFolder, Outputs);
            const std::string Page = O.OutputFolder + O.HtmlFileName;
            WriteHtmlPage(Outputs.Stage(Page), O.Title, O.FlashFileName, O.Width, O.Height, O.WebPlayer,
                          StartPicture_);
            Result.Files.push_back(Page);
            if (!StartPicture_.empty()) Result.Files.push_back(O.OutputFolder + StartPicture_);
            if (PhotosBeside_) Result.Files.push_back(O.OutputFolder + PhotoFolderName(O.FlashFileName));
            break;
        }
        case ptFlashOnly:
            Result.Snippet = HtmlSnippet(O.FlashFileName, O.Width, O.Height);
            break;
        case ptExe: {
            Report(publishtext::GeneratingExe, 100);
            // "out/show.swf" gives "out/show.exe".
            const std::string ExePath = fs::path(MoviePath).replace_extension(".exe").string();
            // WriteExe reads the staged movie, so it must run before Remove drops the staged file;
            // on commit the movie's target is then removed.
            WriteExe(MovieFile, Environment_.ProjectorFile(), Outputs.Stage(ExePath));
            // The movie lives on only inside the executable.
            Outputs.Remove(MoviePath);
            Result.Files.front() = ExePath;
            if (PhotosBeside_) Result.Files.push_back(O.OutputFolder + PhotoFolderName(O.FlashFileName));
            break;
        }
        // Video output never gets here, because Publish returns through PublishVideo first.
        default:
            break;
    }
    return Result;
}

void TSlideshowPublisher::RememberOutputFolder(TPublishResult& Result) {
    // The files are complete: a settings file that cannot be written only loses the remembered folder.
    try {
        TSettingsFile(Environment_.SettingsFile).Update([&](TIniFile& Ini) {
            Ini.WriteString(settings::Options, "LastOutputFolder", Options_.OutputFolder);
        });
    } catch (const std::exception& E) {
        Result.Warnings.push_back(std::string("The output folder was not remembered: ") + E.what());
    }
}

namespace {

// The picture drawn at Area of a W x H canvas of the background colour, as a JPEG file.
void FitPicture(const std::string& Source, const std::string& Target, int32_t W, int32_t H,
                const TPictureRect& Area, QColor Background) {
    // A file Qt cannot decode raises ESWFError naming it.
    QImage Picture;
    if (!QImageReader(QString::fromStdString(Source)).read(&Picture))
        throw ESWFError("The photo \"" + Source + "\" cannot be read");
    // The canvas is filled with the background first, so whatever Area leaves uncovered shows as
    // bars.
    QImage Canvas(W, H, QImage::Format_RGB32);
    Canvas.fill(Background);
    QPainter Painter(&Canvas);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter.drawImage(QRect(Area.Left, Area.Top, Area.Width, Area.Height), Picture);
    // Painting is ended before saving so the canvas holds every stroke.
    Painter.end();
    if (!Canvas.save(QString::fromStdString(Target), "JPEG", VideoCopyQuality))
        throw ESWFError("The working copy \"" + Target + "\" cannot be written");
}

}  // namespace

// Works on a copy of each entry, so SlideList_ is not changed. Only photos whose file is not
// already W x H get a copy, named video1.jpg, video2.jpg and so on inside Folder.
void TSlideshowPublisher::MakeVideoCopies(const std::string& Folder, std::vector<std::string>& Notes) {
    const int32_t W = Options_.Width, H = Options_.Height;
    const QColor Background = ColorOfValue(Options_.BackgroundColor);
    VideoSlides_.clear();
    int Made = 0;
    for (size_t I = 0; I < SlideList_.size(); ++I) {
        auto Entry = std::make_unique<TSlideImageData>(*SlideList_[I]);
        if (Entry->IsPhoto()) {
            const QSize Now = QImageReader(QString::fromStdString(Entry->FileName)).size();
            if (Now != QSize(W, H)) {
                const std::string Copy = Folder + "video" + std::to_string(++Made) + ".jpg";
                // Where the photo lies on the project's copy and on the video's: the texts keep their spot
                // on the photo and their size relative to it, whatever the shape of the stage. A copy made
                // from the project's copy carries its bars along.
                TPictureRect From{0, 0, Now.width(), Now.height()};
                TPictureRect To = CentredFit({Now.width(), Now.height()}, W, H, true);
                bool Done = false;
                // A new copy is made from the original when the environment has a picture tool; if
                // that fails, the note names the original and the working copy is fitted instead.
                if (Environment_.Pictures && !Entry->OriginalFile.empty()) {
                    TPictureTool& Pictures = *Environment_.Pictures;
                    try {
                        Pictures.MakeWorkingCopy(Entry->OriginalFile, Copy, W, H, VideoCopyQuality,
                                                 Entry->RotateAngle, Options_.BackgroundColor);
                        From = Pictures.PictureArea(Entry->OriginalFile, Now.width(), Now.height(),
                                                    Entry->RotateAngle);
                        To = Pictures.PictureArea(Entry->OriginalFile, W, H, Entry->RotateAngle);
                        Done = true;
                    } catch (const std::exception& E) {
                        Notes.push_back("The photo below was taken from its working copy: " +
                                        std::string(E.what()) + "\r\n" + Entry->OriginalFile);
                    }
                }
                // Without an original copy, the working copy is fitted at the centred area,
                // keeping the bars it already has.
                if (!Done) FitPicture(Entry->FileName, Copy, W, H, To, Background);
                MoveTexts(Entry->TextDataList, From, To);
                Entry->FileName = Copy;
            }
        }
        VideoSlides_.push_back(std::move(Entry));
        // This pass fills the first half of the bar. The last of 10 entries reports 45.
        Report(publishtext::AnalyzingPhotos, static_cast<int>(I * 50 / SlideList_.size()));
    }
}

TPublishResult TSlideshowPublisher::PublishVideo() {
    KeepMemoryFlat();
    std::vector<std::string> Notes;
    TSlideshowOptions& O = Options_;
    // The video's own size and frame rate are used where they are set, otherwise the movie's.
    // CheckVideoFormat may adjust them and add notes.
    const TVideoFormat Format = CheckVideoFormat(
        O.VideoWidth > 0 ? O.VideoWidth : O.Width, O.VideoHeight > 0 ? O.VideoHeight : O.Height,
        O.VideoFrameRate != 0 ? O.VideoFrameRate : O.FrameRate, Notes);
    // The checked size goes into the options so the copies and the engine are made at the video's
    // size.
    O.Width = Format.Width;
    O.Height = Format.Height;
    TPublishResult Result;
    const std::string VideoFile = O.OutputFolder + O.VideoFileName;
    {
        TStagedFiles Outputs;
        // Declared after Outputs, so the scratch folder is removed before the staged set is
        // destroyed.
        TScratchFolder Copies("pictavo-video");
        try {
            const std::string Staged = Outputs.Stage(VideoFile);
            MakeVideoCopies(Copies.Path(), Notes);
            std::unique_ptr<TSlideShowEngine> Engine = BuildShow(Outputs);
            // The timeline takes the engine's slides before the engine is released. A loop with a
            // replay count of 0 plays on without end; otherwise the count is passed, or 0 when the
            // show does not loop.
            const TShowTimeline Timeline(
                Engine->Slides, VideoSounds_, Engine->EndDuration,
                TShowEnding{Engine->Loop && Engine->ReplayCount == 0,
                            Engine->Loop ? static_cast<int32_t>(Engine->ReplayCount) : 0});
            Engine.reset();  // the movie's pictures are not needed for the video
            TFileArtwork Artwork(SlidePictures_);
            // The callback reports once per second of video and once at the last frame, and it
            // always returns true.
            const int Every = Format.FramesPerSecond;  // a report for each second of video
            TVideoShow Show{Timeline, Artwork, ColorOfValue(O.BackgroundColor), SoundFiles_,
                            static_cast<double>(ShowMs_)};
            // Crossfading songs carry their own fades, the last one out to the show's end, as in the movie.
            if (O.MusicCrossfade) Show.MusicFade = 0;
            const TVideoResult Made = ExportVideo(Show, Format, Staged, [&](int64_t Frame, int64_t Frames) {
                if (Frame % Every == 0 || Frame == Frames)
                    Report(std::string(publishtext::GeneratingVideo) + " (frame " + std::to_string(Frame) +
                               " of " + std::to_string(Frames) + ")",
                           FramePercent(Frame, Frames));
                return true;
            });
            // Notes end up in this order: format, working copies, music, then the exporter's
            // warnings.
            Notes.insert(Notes.end(), MusicNotes_.begin(), MusicNotes_.end());
            Notes.insert(Notes.end(), Made.Warnings.begin(), Made.Warnings.end());
            Outputs.Commit();
        } catch (const ESWFError& E) {
            // The slide copies point into the scratch folder, so they are dropped before it goes,
            // on failure as well as on success.
            VideoSlides_.clear();
            throw ESWFError(Outputs.NamedByTargets(E.what()));
        }
        // The working copies go with their folder; the staged text copies pointed into it.
        VideoSlides_.clear();
    }
    // Listed by target name, since the staged file has been renamed into place by now.
    Result.Files.push_back(VideoFile);
    Result.Warnings = Notes;
    Report(publishtext::Generated, 100);
    RememberOutputFolder(Result);
    return Result;
}
