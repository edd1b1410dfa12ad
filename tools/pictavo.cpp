// pictavo: slideshows from the command line.
//   pictavo new PROJECT.pvs PICTURES... [--music FILE...] [--motion MOTION] [--force]
//                                      [--fit-music | --beats N]
//   pictavo publish PROJECT.pvs --type html|swf|exe|mp4 --out FOLDER [--name NAME] [--title TITLE]
//                   [--video-size WxH] [--fps N]
//   pictavo vector DRAWING... --out MOVIE.swf [--size WxH] [--duration S]
//   pictavo vector DRAWING --out PICTURE.png --size WxH
//   pictavo --help | --version
// Exit status: 0 done, 1 failed, 2 wrong usage, 128 + the signal when interrupted.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QBuffer>

#include "CommandLine.h"
#include "Interrupt.h"
#include "Metafile.h"
#include "MetafilePainter.h"
#include "MusicFiles.h"
#include "MusicLength.h"
#include "MusicTiming.h"
#include "Project.h"
#include "PublishSettings.h"
#include "SlideShowEngine.h"
#include "SlideshowPublisher.h"
#include "Stream.h"
#include "Versions.h"
#include "VideoExport.h"
#include "VipsPictureTool.h"

namespace fs = std::filesystem;

namespace {

constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2;

const char* const Usage =
    "Usage:\n"
    "  pictavo new PROJECT.pvs PICTURES... [--music FILE...] [--motion MOTION] [--force]\n"
    "                                      [--fit-music | --beats N]\n"
    "      a project of the pictures in the order given, with the settings' durations and random\n"
    "      transitions; music files among them (MP3, WAV, FLAC, OGG, OGA, OPUS, M4A, AAC, WMA), and\n"
    "      those after --music, are its music.\n"
    "      --motion moves the camera across every photo: auto (towards what each photo is about, zooming\n"
    "      in and out by turns, along a panorama), none, zoom-in, zoom-out, pan-left or pan-right; by\n"
    "      default as the settings' Motion option says (none unless it is 1, automatic).\n"
    "      --force replaces an existing project file. Files that cannot be read are named and left\n"
    "      out, damaged drawings are named and kept as far as they can be read; the project is still\n"
    "      written, and the exit status is 1.\n"
    "      --fit-music sets the photos' times, keeping their proportions, so that the show ends with\n"
    "      its music; --beats N (2, 4 or 8) has each photo appear on every N-th beat of the music.\n"
    "      When that cannot be done the times are kept, the reason is told, and the exit status is 1.\n"
    "  pictavo publish PROJECT.pvs --type html|swf|exe|mp4 --out FOLDER [--name NAME] [--title TITLE]\n"
    "                  [--video-size WxH] [--fps N]\n"
    "      html: the movie and a page that plays it; swf: the movie and the HTML code for a page of\n"
    "      your own; exe: a program that plays it; mp4: a video of the show (H.264 and AAC), WxH and N\n"
    "      frames per second (by default as the window kept them with the project, else the movie's).\n"
    "      NAME defaults to the project's name, TITLE to NAME.\n"
    "  pictavo vector DRAWING... --out MOVIE.swf [--size WxH] [--duration S]\n"
    "      a movie whose slides are the EMF and WMF drawings as vectors, each fitted into WxH (else at its "
    "own\n"
    "      size), shown S seconds each (3 by default) by the player.\n"
    "  pictavo vector DRAWING --out PICTURE.png --size WxH\n"
    "      the drawing as a picture fitted into WxH (each side from 1 to 8192).\n"
    "      A damaged drawing is named and drawn as far as it can be read, and the exit status is 1.\n"
    "  pictavo [PROJECT.pvs]\n"
    "      the window, with the project open when one is given.\n"
    "  pictavo --help | --version\n"
    "      this text; the versions of pictavo and of the libraries it runs on.\n"
    "The settings are read from the file PICTAVO_SETTINGS names, else from the program's path with \".ini\" "
    "when\n"
    "that file exists, else from $XDG_CONFIG_HOME/pictavo/pictavo.ini.\n"
    "Ctrl+C or SIGTERM stops new and publish, and what the run made is removed.\n"
    "Exit status: 0 done, 1 failed, 2 wrong usage, 130 or 143 interrupted by SIGINT or SIGTERM.\n";

struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The system's texts use CR LF line breaks; a terminal wants LF.
std::string ForTerminal(std::string Text) {
    for (size_t At; (At = Text.find("\r\n")) != std::string::npos;) Text.replace(At, 2, "\n");
    return Text;
}

// Progress on the terminal: a redrawn bar when stderr is a terminal, one line per message otherwise.
class TTerminalProgress {
  public:
    void Show(const std::string& Text, int Percent) {
        Percent = std::clamp(Percent, 0, 100);
        if (!Terminal_) {
            if (Text != LastText_) std::cerr << Text << '\n';
            LastText_ = Text;
            return;
        }
        constexpr int Width = 30;
        const int Filled = Percent * Width / 100;
        char Number[8];
        std::snprintf(Number, sizeof Number, "%3d%%", Percent);
        // Back to the line's start, the bar, the message, and the rest of the old line cleared.
        std::cerr << "\r[" << std::string(Filled, '#') << std::string(Width - Filled, ' ') << "] " << Number
                  << "  " << Text << "\033[K" << std::flush;
        Open_ = true;
        LastText_ = Text;
    }
    void Hide() {
        if (Open_) std::cerr << '\n';
        Open_ = false;
        LastText_.clear();
    }

  private:
    bool Terminal_ = isatty(STDERR_FILENO) != 0;
    bool Open_ = false;
    std::string LastText_;
};

// The project's window on a terminal: messages go to stderr, nothing is asked.
class TTerminalWindow : public TProjectWindow {
  public:
    TTerminalProgress Progress;
    std::string ProjectFileName;       // the answer to the Save dialog
    std::vector<std::string> Damaged;  // the warnings about damaged pictures, in order

    // False once a signal has come: the loop skips its remaining items, as on the window's Cancel.
    bool ShowProgress(const std::string& Text, int Percent) override {
        if (CaughtSignal() != 0) return false;
        Progress.Show(Text, Percent);
        return true;
    }
    void HideProgress() override { Progress.Hide(); }
    void ShowMessage(const std::string& Text, TMessageKind Kind) override {
        Progress.Hide();
        std::cerr << (Kind == TMessageKind::Warning ? "Warning: " : "") << ForTerminal(Text) << '\n';
    }
    void PictureDamaged(const std::string& Message) override {
        ShowMessage(Message, TMessageKind::Warning);
        Damaged.push_back(Message);
    }
    TSaveAnswer AskSaveChanges(const std::string&) override { return TSaveAnswer::No; }
    std::string AskProjectFileName() override { return ProjectFileName; }
    // The length and, when it has none, the reason of a music file; measured once, since the project asks
    // again when the music is added.
    struct TMeasuredMusic {
        std::string File, Length, Problem;
    };
    const TMeasuredMusic& MeasureMusic(const std::string& FileName) {
        if (Measured_.File != FileName || Measured_.Length.empty()) {
            Measured_ = {FileName, "", ""};
            Measured_.Length = MusicLengthText(FileName, &Measured_.Problem);
        }
        return Measured_;
    }
    std::string MusicLength(const std::string& FileName) override {
        const TMeasuredMusic& M = MeasureMusic(FileName);
        // Such music is left out of the movie without a word; the terminal says so once.
        if (M.Length == "00:00")
            ShowMessage(
                "The length of the music below cannot be read; it is left out of the movie.\r\n" + FileName,
                TMessageKind::Warning);
        return M.Length;
    }

  private:
    TMeasuredMusic Measured_;
};

// A work folder of this run alone, so that runs side by side never share working copies; removed at the end.
class TPrivateWorkFolder {
  public:
    TPrivateWorkFolder() {
        // the run's folder inside the user's private folder, never in a folder another user could have
        // planted
        const std::string Private =
            fs::path(TProject::DefaultWorkFolder()).parent_path().parent_path().string();
        MakePrivateFolder(Private);
        std::string Template = Private + "/run-XXXXXX";
        if (!mkdtemp(Template.data())) throw ESWFError("Create directory error!\r\n\r\n\"" + Template + "\"");
        Path_ = Template + "/";
    }
    ~TPrivateWorkFolder() {
        std::error_code Ignored;
        fs::remove_all(Path_, Ignored);
    }
    const std::string& Path() const { return Path_; }

  private:
    std::string Path_;
};

bool IsMusicFile(const std::string& Path) {
    return IsMusicFileName(Path);
}

bool FileExists(const std::string& Path) {
    std::error_code Error;
    return fs::is_regular_file(Path, Error);
}

// Arguments: positional ones in order, options with the values that follow them up to the next option.
struct TArguments {
    std::vector<std::string> Positional;
    std::map<std::string, std::vector<std::string>> Options;

    TArguments(int Argc, char** Argv, int First, const std::vector<std::string>& Known) {
        std::vector<std::string>* Target = &Positional;
        for (int i = First; i < Argc; ++i) {
            const std::string A = Argv[i];
            if (A.size() > 2 && A.compare(0, 2, "--") == 0) {
                if (std::find(Known.begin(), Known.end(), A) == Known.end())
                    throw TUsageError("Unknown option " + A);
                Target = &Options[A];
            } else {
                Target->push_back(A);
            }
        }
    }
    bool Has(const std::string& Option) const { return Options.count(Option) > 0; }
    // The one value of an option; Default when the option is absent.
    std::string Value(const std::string& Option, const std::string& Default = "") const {
        const auto It = Options.find(Option);
        if (It == Options.end()) return Default;
        if (It->second.size() != 1) throw TUsageError(Option + " takes one value");
        return It->second.front();
    }
};

// The reason in a picture tool's error, which starts with the picture's path.
std::string PictureProblem(const std::string& Error, const std::string& Picture) {
    const std::string Prefix = Picture + ": ";
    return Error.compare(0, Prefix.size(), Prefix) == 0 ? Error.substr(Prefix.size()) : Error;
}

std::string AbsolutePath(const std::string& Path) {
    std::error_code Error;
    const fs::path P = fs::absolute(Path, Error);
    return Error ? Path : P.lexically_normal().string();
}

// Why Path cannot be opened as a project; empty when it is a file.
std::string ProjectFileProblem(const std::string& Path) {
    std::error_code Error;
    if (fs::is_regular_file(Path, Error)) return "";
    if (fs::is_directory(Path, Error)) return "The project \"" + Path + "\" is a folder, not a project file.";
    return "File is not found!\r\nThe project file \"" + Path + "\" does not exist.";
}

// The motion --motion names; none when there is no such motion.
std::optional<TMotionPreset> MotionArgument(const std::string& Value) {
    static const std::pair<const char*, TMotionPreset> Names[] = {
        {"auto", TMotionPreset::Automatic},   {"none", TMotionPreset::None},
        {"zoom-in", TMotionPreset::ZoomIn},   {"zoom-out", TMotionPreset::ZoomOut},
        {"pan-left", TMotionPreset::PanLeft}, {"pan-right", TMotionPreset::PanRight}};
    for (const auto& [Name, Preset] : Names)
        if (Value == Name) return Preset;
    return std::nullopt;
}
bool ParseNumber(const std::string& Text, int32_t& Value);

int NewProject(const TArguments& Args) {
    if (Args.Positional.empty() || (Args.Positional.size() < 2 && !Args.Has("--music")))
        throw TUsageError("pictavo new needs the project file and pictures");
    const std::string ProjectFile = AbsolutePath(Args.Positional.front());
    std::vector<std::string> Pictures(Args.Positional.begin() + 1, Args.Positional.end());
    std::vector<std::string> Music =
        Args.Options.count("--music") ? Args.Options.at("--music") : std::vector<std::string>{};
    if (Args.Has("--music") && Music.empty()) throw TUsageError("--music needs the music files after it");
    // Anything else given in its place would be a picture overwritten by the project.
    if (UpperCase(fs::path(ProjectFile).extension().string()) != ".PVS")
        throw TUsageError("the project file's name must end in \".pvs\", not \"" + Args.Positional.front() +
                          "\"");
    if (Args.Has("--force") && !Args.Options.at("--force").empty())
        throw TUsageError("--force takes no value");
    std::optional<TMotionPreset> Motion;
    if (Args.Has("--motion")) {
        const std::string Value = Args.Value("--motion");
        Motion = MotionArgument(Value);
        if (!Motion)
            throw TUsageError("--motion is auto, none, zoom-in, zoom-out, pan-left or pan-right, not \"" +
                              Value + "\"");
    }
    if (Args.Has("--fit-music") && !Args.Options.at("--fit-music").empty())
        throw TUsageError("--fit-music takes no value");
    int32_t Every = 0;
    if (Args.Has("--beats") &&
        (!ParseNumber(Args.Value("--beats"), Every) || (Every != 2 && Every != 4 && Every != 8)))
        throw TUsageError("--beats is 2, 4 or 8: a new photo every that many beats");
    if (Args.Has("--fit-music") && Args.Has("--beats"))
        throw TUsageError("--fit-music and --beats cannot be used together");
    if (FileExists(ProjectFile) && !Args.Has("--force")) {
        std::cerr << "The project \"" << ProjectFile << "\" already exists; --force replaces it.\n";
        return ExitFailed;
    }

    const TInterruptCatcher Interrupt;
    TTerminalWindow Window;
    Window.ProjectFileName = ProjectFile;
    TVipsPictureTool Pictures_;
    TPrivateWorkFolder Work;
    TProject Project(Window, Pictures_, TSettingsFile(), ProgramFolder(), Work.Path());
    if (Motion) Project.SetNewPhotoMotion(*Motion);
    const int32_t SlideDuration = Project.Options().SlideDuration;
    const int32_t TransDuration = Project.Options().TransDuration;

    // Music files given among the pictures join the music line, as when they are dropped on the strip.
    for (const std::string& P : Pictures)
        if (IsMusicFile(P)) Music.push_back(P);
    std::erase_if(Pictures, IsMusicFile);

    // Every file that can be read is added; each one that cannot is named with its reason, and the exit
    // status tells scripts that the project lacks it.
    std::vector<std::string> Left;
    bool TimingKept = false;  // asked to time the show to its music, and it could not be done
    {
        TProgressCloser Closer{Window};
        int Done = 0;
        for (const std::string& Picture : Pictures) {
            if (!Window.ShowProgress("Loading photos, please wait...",
                                     static_cast<int>(++Done * 100 / static_cast<int>(Pictures.size()))))
                break;
            if (!FileExists(Picture)) {
                Window.ShowMessage(
                    "The photo file below is not found. It can not be loaded in this project.\r\n\r\n" +
                        Picture,
                    TMessageKind::Warning);
                Left.push_back(Picture + ": not found");
                continue;
            }
            const std::string Source = AbsolutePath(Picture);
            try {
                const std::string Copy = Project.NewWorkingCopy(Source);
                Project.AppendSlide(Copy, Source, Project.RandomTransition(), SlideDuration, TransDuration);
            } catch (const ESWFError& E) {
                const std::string Reason = PictureProblem(E.what(), Source);
                Window.ShowMessage("The photo file below cannot be read: " + Reason +
                                       ". It can not be loaded in this project.\r\n\r\n" + Picture,
                                   TMessageKind::Warning);
                Left.push_back(Picture + ": " + Reason);
            }
        }
    }
    for (const std::string& File : Music) {
        if (!FileExists(File)) {
            Window.ShowMessage(
                "The background music file below is not found. It can not be loaded in this "
                "project.\r\n\r\n" +
                    File,
                TMessageKind::Warning);
            Left.push_back(File + ": not found");
            continue;
        }
        const std::string Source = AbsolutePath(File);
        // Music that gives no sound is named with its reason and left out, as pictures are.
        if (const std::string& Problem = Window.MeasureMusic(Source).Problem; !Problem.empty()) {
            Window.ShowMessage("The background music file below cannot be read: " + Problem +
                                   ". It can not be loaded in this project.\r\n\r\n" + File,
                               TMessageKind::Warning);
            Left.push_back(File + ": " + Problem);
            continue;
        }
        Project.AddMusic(Source);
    }
    CheckInterrupt();
    if (Project.PhotoCount() == 0) {
        std::cerr << "This slideshow is empty. Please add some photos and try again\n";
        return ExitFailed;
    }
    Project.SaveProject();
    // A new project's songs crossfade, unless the settings say otherwise.
    if (TIniFile Saved(Project.ProjectFile()); !Saved.ValueExists(settings::Options, MusicCrossfadeKey)) {
        Saved.WriteInteger(settings::Options, MusicCrossfadeKey, static_cast<int32_t>(DefaultMusicCrossfade));
        Saved.SaveToFile(Project.ProjectFile());
    }
    if (Args.Has("--fit-music") || Every > 0) {
        const TMusicTimingResult Timed =
            Every > 0 ? TimeShowToBeats(Project, Every) : FitShowToMusic(Project);
        for (const std::string& Song : Timed.Skipped) {
            Window.ShowMessage(Song, TMessageKind::Warning);
            Left.push_back(Song.substr(Song.rfind('\n') + 1) + ": cannot be decoded");
        }
        if (Timed.Done) {
            Project.SaveProject();
        } else {
            Window.ShowMessage(Timed.Message, TMessageKind::Warning);
            TimingKept = true;
        }
    }
    std::cout << Project.ProjectFile() << '\n';
    std::cerr << "A project of " << Project.PhotoCount() << " photo" << (Project.PhotoCount() == 1 ? "" : "s")
              << " and " << Project.MusicList().size() << " music file"
              << (Project.MusicList().size() == 1 ? "" : "s") << " was saved.\n";
    if (!Window.Damaged.empty())
        std::cerr << Window.Damaged.size() << (Window.Damaged.size() == 1 ? " file is" : " files are")
                  << " damaged; what could be read of them is in the project.\n";
    if (Left.empty()) return Window.Damaged.empty() && !TimingKept ? ExitDone : ExitFailed;
    std::cerr << Left.size() << (Left.size() == 1 ? " file was" : " files were") << " left out:\n";
    for (const std::string& File : Left) std::cerr << "  " << File << '\n';
    return ExitFailed;
}

// A whole number, all of Text.
bool ParseNumber(const std::string& Text, int32_t& Value) {
    try {
        size_t Used = 0;
        const long long V = std::stoll(Text, &Used);
        if (Used != Text.size() || V < 0 || V > 1000000000) return false;
        Value = static_cast<int32_t>(V);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Two whole numbers joined by Separator.
bool ParseNumbers(const std::string& Text, char Separator, int32_t& A, int32_t& B) {
    const size_t At = Text.find(Separator);
    return At != std::string::npos && ParseNumber(Text.substr(0, At), A) &&
           ParseNumber(Text.substr(At + 1), B);
}

uint8_t PublishTypeOf(const std::string& Type) {
    if (Type == "html") return ptFlashAndHtml;
    if (Type == "swf") return ptFlashOnly;
    if (Type == "exe") return ptExe;
    if (Type == "mp4") return ptVideo;
    throw TUsageError("--type is html, swf, exe or mp4, not \"" + Type + "\"");
}

int PublishProject(const TArguments& Args) {
    if (Args.Positional.size() != 1) throw TUsageError("pictavo publish needs one project file");
    if (!Args.Has("--type")) throw TUsageError("pictavo publish needs --type html|swf|exe|mp4");
    const uint8_t Type = PublishTypeOf(Args.Value("--type"));
    int32_t VideoWidth = 0, VideoHeight = 0, VideoFrameRate = 0;
    if ((Args.Has("--video-size") || Args.Has("--fps")) && Type != ptVideo)
        throw TUsageError("--video-size and --fps are for --type mp4");
    if (Args.Has("--video-size") && !ParseNumbers(Args.Value("--video-size"), 'x', VideoWidth, VideoHeight))
        throw TUsageError("--video-size is WIDTHxHEIGHT, such as 1280x720");
    if (Args.Has("--fps") && !ParseNumber(Args.Value("--fps"), VideoFrameRate))
        throw TUsageError("--fps is a number of frames per second, such as 30");
    if (Type == ptVideo) {
        // Sizes and frame rates that cannot be used are refused before the project's photos are read.
        std::vector<std::string> Notes;
        const bool Sized = Args.Has("--video-size");
        CheckVideoFormat(Sized ? VideoWidth : MinVideoSide, Sized ? VideoHeight : MinVideoSide,
                         Args.Has("--fps") ? VideoFrameRate : 1, Notes);
    }
    std::string Folder = Args.Value("--out");
    if (Folder.empty()) throw TUsageError("pictavo publish needs --out FOLDER");
    const std::string ProjectFile = AbsolutePath(Args.Positional.front());
    std::string Name = Args.Value("--name", WithoutExtension(FileNameOf(ProjectFile)));
    const std::string Ext = LowerCase(fs::path(Name).extension().string());
    if (Ext == ".swf" || Ext == ".exe" || Ext == ".html" || Ext == ".htm" || Ext == ".mp4")
        Name = WithoutExtension(Name);
    // The files are named in the output folder: a folder in the name would put them elsewhere, or the
    // page apart from its web player.
    if (Name == "." || Name == ".." || Name.find_first_of("/\\") != std::string::npos)
        throw TUsageError("--name is a file name without a folder, not \"" + Args.Value("--name", Name) +
                          "\"");
    if (const std::string Problem = ProjectFileProblem(ProjectFile); !Problem.empty())
        throw ESWFError(Problem);
    if (Name.empty()) {
        std::cerr << (Type == ptExe     ? "Please specify an EXE file name.\n"
                      : Type == ptVideo ? "Please specify a video file name.\n"
                                        : "Please specify a Flash file name.\n");
        return ExitFailed;
    }
    Folder = AbsolutePath(Folder);

    // From here on a signal stops the run; everything below is taken back on the way out.
    const TInterruptCatcher Interrupt;
    // An output folder that cannot take the files is told before the photos are loaded; one this run makes
    // goes again unless the run succeeds.
    TStagedFiles MadeFolders;
    std::error_code Error;
    if (fs::is_directory(Folder, Error)) {
        CheckWritableFolder(Folder);
    } else {
        try {
            MadeFolders.MakeFolder(Folder);
        } catch (const ESWFError& E) {
            throw ESWFError("Create directory error!\r\n\r\n" + std::string(E.what()));
        }
    }
    Folder = WithTrailingSlash(Folder);

    TTerminalWindow Window;
    TVipsPictureTool Pictures;
    TPrivateWorkFolder Work;
    TProject Project(Window, Pictures, TSettingsFile(), ProgramFolder(), Work.Path());
    {
        TProgressCloser Closer{Window};
        Project.LoadProject(ProjectFile);
    }
    CheckInterrupt();
    if (Project.PhotoCount() == 0) {
        std::cerr << "This slideshow is empty. Please add some photos and try again\n";
        return ExitFailed;
    }

    TSlideshowOptions Options;
    Options.ProjectFile = ProjectFile;
    Options.PublishType = Type;
    Options.Title = Args.Value("--title", Name);
    Options.OutputFolder = Folder;
    Options.FlashFileName = Name + ".swf";
    Options.HtmlFileName = Name + ".html";
    Options.VideoFileName = Name + ".mp4";
    if (Type == ptVideo) {
        // What the window's Publish tab kept with the project stands where no option says otherwise.
        const TPublishSettings Kept = TPublishSettings::Read(TIniFile(ProjectFile));
        if (!Args.Has("--video-size")) {
            VideoWidth = Kept.VideoWidth;
            VideoHeight = Kept.VideoHeight;
        }
        if (!Args.Has("--fps")) VideoFrameRate = Kept.VideoFrameRate;
    }
    Options.VideoWidth = VideoWidth;
    Options.VideoHeight = VideoHeight;
    Options.VideoFrameRate = VideoFrameRate;
    TPublishEnvironment Environment;
    Environment.Pictures = &Pictures;
    TSlideshowPublisher Publisher(Project.SlideList(), Project.MusicList(), Options, Environment,
                                  [&](const std::string& Text, int Percent) {
                                      // success is told after the warnings, as the last word
                                      if (Text == publishtext::Generated) return;
                                      // up to here the publisher takes back all it has begun
                                      CheckInterrupt();
                                      Window.ShowProgress(Text, Percent);
                                  });
    TPublishResult Result;
    {
        TProgressCloser Closer{Window};
        Result = Publisher.Publish();
    }
    MadeFolders.Commit();
    for (const std::string& Warning : Result.Warnings)
        std::cerr << "Warning: " << ForTerminal(Warning) << '\n';
    std::cerr << publishtext::Generated << '\n';
    for (const std::string& File : Result.Files) std::cout << File << '\n';
    if (!Result.Snippet.empty()) {
        std::cerr << publishtext::CopySnippet << '\n';
        std::cout << ForTerminal(Result.Snippet) << '\n';
    }
    return ExitDone;
}

// "WxH" with both sides from 1 to 8192.
bool ParseSize(const std::string& Text, int32_t& W, int32_t& H) {
    const size_t X = Text.find('x');
    if (X == std::string::npos) return false;
    try {
        size_t Used = 0;
        W = std::stoi(Text.substr(0, X), &Used);
        if (Used != X) return false;
        H = std::stoi(Text.substr(X + 1), &Used);
        if (Used != Text.size() - X - 1) return false;
    } catch (const std::exception&) {
        return false;
    }
    return W >= 1 && H >= 1 && W <= 8192 && H <= 8192;
}

// Names a damaged drawing and where it is damaged; true when it is.
bool WarnDamage(const TMetafile& Drawing) {
    if (Drawing.Damage().empty()) return false;
    std::cerr << "Warning: the drawing " << Drawing.Name() << " is damaged: " << Drawing.Damage()
              << ". What could be read of it is drawn.\n";
    return true;
}

int VectorShow(const TArguments& Args) {
    if (Args.Positional.empty()) throw TUsageError("pictavo vector needs the drawings");
    const std::string Out = Args.Value("--out");
    if (Out.empty()) throw TUsageError("pictavo vector needs --out MOVIE.swf or --out PICTURE.png");
    int32_t W = 0, H = 0;
    if (Args.Has("--size") && !ParseSize(Args.Value("--size"), W, H))
        throw TUsageError("--size is WIDTHxHEIGHT, each side from 1 to 8192, such as 640x480");
    const std::string Kind = LowerCase(fs::path(Out).extension().string());
    if (Kind != ".swf" && Kind != ".png")
        throw TUsageError("--out names a movie (.swf) or a picture (.png), not \"" + Out + "\"");
    for (const std::string& File : Args.Positional) {
        std::error_code Error;
        if (fs::is_directory(File, Error))
            throw ESWFError("The drawing \"" + File + "\" is a folder, not a file");
        if (!fs::exists(File, Error)) throw ESWFError("The drawing \"" + File + "\" is not found");
    }
    const bool Picture = Kind == ".png";
    if (Picture) {
        if (Args.Positional.size() != 1 || W == 0)
            throw TUsageError("a picture is made of one drawing with --size");
        const QImage Image = DrawMetafile(Args.Positional.front(), W, H);
        TMetafile Drawing;
        Drawing.LoadFromFile(Args.Positional.front());
        const bool Damaged = WarnDamage(Drawing);
        QByteArray Bytes;
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        if (!Image.save(&Buffer, "PNG")) throw ESWFError("The picture of the drawing cannot be encoded");
        TSafeFileWriter Writer(Out);
        Writer.Stream().Write(Bytes.constData(), static_cast<size_t>(Bytes.size()));
        Writer.Commit();
        std::cout << Out << '\n';
        return Damaged ? ExitFailed : ExitDone;
    }
    double Seconds = 3;
    if (Args.Has("--duration")) {
        try {
            Seconds = std::stod(Args.Value("--duration"));
        } catch (const std::exception&) {
            Seconds = 0;
        }
        if (!(Seconds > 0 && Seconds <= 3600)) throw TUsageError("--duration is a number of seconds above 0");
    }
    // Every drawing is read first, so that one that cannot be read stops the command before anything is made.
    std::vector<std::unique_ptr<TMetafile>> Drawings;
    bool Damaged = false;
    for (const std::string& File : Args.Positional) {
        Drawings.push_back(std::make_unique<TMetafile>());
        Drawings.back()->LoadFromFile(File);
        Damaged = WarnDamage(*Drawings.back()) || Damaged;
    }
    // Without a size the stage holds the largest drawing, each one at its own size.
    int32_t StageW = W, StageH = H;
    for (const auto& D : Drawings)
        if (W == 0) StageW = std::max(StageW, D->Width()), StageH = std::max(StageH, D->Height());
    TSlideShowEngine Engine(StageW, StageH, 25);
    Engine.SetBackgroundColor(0xFFFFFF);  // the paper metafiles are drawn for
    Engine.ControllerMode = 2;            // the navigation bar comes only when the pointer is near
    const int32_t Duration = static_cast<int32_t>(std::lround(Seconds * 1000));
    for (size_t i = 0; i < Drawings.size(); ++i) {
        const QSize Fitted = FittedSize(Drawings[i]->Width(), Drawings[i]->Height(), W, H);
        TSSObject* Slide = W ? Engine.AddMetafileSlide(*Drawings[i], Fitted.width(), Fitted.height())
                             : Engine.AddMetafileSlide(*Drawings[i], 0, 0);
        Slide->AddAction(0, 1, static_cast<int32_t>(i) * Duration, Duration, 0, 0)->AddFixedPosition(0, 0);
        std::cerr << "Drew " << Args.Positional[i] << '\n';
    }
    Engine.Compose();
    Engine.SaveToFile(Out);
    std::cout << Out << '\n';
    return Damaged ? ExitFailed : ExitDone;
}

}  // namespace

bool IsCommandLine(int Argc, char** Argv) {
    if (Argc < 2) return false;
    const std::string Command = Argv[1];
    if (Command == "new" || Command == "publish" || Command == "vector" || Command == "-h" ||
        Command == "--help" || Command == "help" || Command == "--version")
        return true;
    // Only a file opens the window, and a blank argument opens it without one; anything else is a
    // mistyped command or a missing project, which the command line names with no display needed.
    const size_t First = Command.find_first_not_of(" \t\r\n"), Last = Command.find_last_not_of(" \t\r\n");
    if (First == std::string::npos) return false;
    std::error_code Error;
    return !fs::is_regular_file(Command.substr(First, Last - First + 1), Error);
}

int RunCommandLine(int Argc, char** Argv) {
    const std::string Command = Argc > 1 ? Argv[1] : "";
    if (Command == "-h" || Command == "--help" || Command == "help") {
        std::cout << Usage;
        return ExitDone;
    }
    if (Command == "--version") {
        std::cout << VersionText();
        return ExitDone;
    }
    try {
        if (Command == "new")
            return NewProject(
                TArguments(Argc, Argv, 2, {"--music", "--motion", "--force", "--fit-music", "--beats"}));
        if (Command == "publish")
            return PublishProject(
                TArguments(Argc, Argv, 2, {"--type", "--out", "--name", "--title", "--video-size", "--fps"}));
        if (Command == "vector")
            return VectorShow(TArguments(Argc, Argv, 2, {"--out", "--size", "--duration"}));
        // A path or a project's name meant the window's project, which is not there.
        std::error_code Error;
        if (!Command.empty() && Command.front() != '-' &&
            (Command.find('/') != std::string::npos || fs::exists(Command, Error) ||
             UpperCase(fs::path(Command).extension().string()) == ".PVS"))
            throw ESWFError(ProjectFileProblem(AbsolutePath(Command)));
        throw TUsageError(Command.empty() ? "No command given" : "unknown command \"" + Command + "\"");
    } catch (const TUsageError& E) {
        std::cerr << "pictavo: " << E.what() << "\n\n" << Usage;
        return ExitUsage;
    } catch (const EInterrupted& E) {
        std::cerr << "Interrupted by " << E.SignalName()
                  << ": the run stopped, and what it had made is removed.\n";
        return E.ExitStatus();
    } catch (const std::exception& E) {
        std::cerr << "Error: " << ForTerminal(E.what()) << '\n';
        return ExitFailed;
    }
}
