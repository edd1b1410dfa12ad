// The window's speed and memory, each against what it is measured by, in one run:
// - thumbnails of a folder of 500 photos of 12 megapixels against `vipsthumbnail -s 80` on the same files
//   (target: at most 1.3 times), the first thumbnail's arrival (target: 0.3 s), the same folder again from
//   its cache (target: 0.5 s) and the longest the event loop went without running while the folder filled
//   (target: 100 ms);
// - a project of 1000 photos whose working copies are present, opened and drawn in the strip (target: 2 s,
//   under 300 MB);
// - publishing 100 photos from the window against `pictavo publish` (target: at most 1.1 times), the event
// loop
//   never waiting more than 100 ms meanwhile;
// - "Preview Show" (F9) of 100 photos until its first photo is drawn (target: 0.3 s); moments of a show of
//   1280 x 720 shown one after another as a drag on the time line shows them (target: under 50 ms a frame);
//   the window's memory with a project of 1000 photos in the preview, every photo shown once;
// - adding 30 photos of 12 megapixels: the time until the window answers again with the working copies made
//   before the command returns and with them made on worker threads, side by side.
//   ./dev bench-window
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "BenchSupport.h"
#include "MainForm.h"
#include "SlideshowPublisher.h"
#include "VipsPictureTool.h"
#include "copies/WorkingCopyQueue.h"
#include "explorer/FileExplorer.h"
#include "explorer/ThumbnailLoader.h"
#include "preview/PreviewArtwork.h"
#include "preview/StagePreview.h"
#include "preview/StagePreviewForm.h"
#include "strip/SlideStrip.h"

namespace {

namespace fs = std::filesystem;

// A window whose work folder, settings and pictures are all in Sandbox.
TMainFormEnvironment SandboxEnvironment(const fs::path& Sandbox) {
    TMainFormEnvironment E;
    E.ProgramFolder = ProgramFolder() + "../bin/";
    E.WorkFolder = (Sandbox / "work/").string();
    E.SettingsFile = (Sandbox / "settings.ini").string();
    E.PicturesFolder = QString::fromStdString(Sandbox.string());
    return E;
}

// Records the longest gap between two turns of the event loop.
class TStallWatch {
  public:
    TStallWatch() {
        Timer_.setInterval(5);
        QObject::connect(&Timer_, &QTimer::timeout,
                         [this] { Longest_ = std::max(Longest_, Clock_.restart()); });
        Clock_.start();
        Timer_.start();
    }
    qint64 LongestMs() const { return Longest_; }

  private:
    QTimer Timer_;
    QElapsedTimer Clock_;
    qint64 Longest_ = 0;
};

// Runs the event loop, sleeping between events, until Done() holds (looked at every 5 ms at least).
bool Spin(const std::function<bool()>& Done, int TimeoutMs = 600'000) {
    QElapsedTimer Clock;
    Clock.start();
    QTimer Tick;
    Tick.start(5);
    while (!Done()) {
        if (Clock.elapsed() > TimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// 500 names, five for each of the hundred photos, linked so the disk holds each picture once.
fs::path FiveHundredPhotos() {
    const fs::path Dir = bench::BuildFolder() / "bench-data" / "thumbnails-500";
    fs::create_directories(Dir);
    const auto& Photos = bench::TwelveMegapixelPhotos();
    for (int Copy = 0; Copy < 5; ++Copy)
        for (size_t i = 0; i < Photos.size(); ++i) {
            const fs::path Name = Dir / ("p" + std::to_string(Copy) + "-" + std::to_string(i) + ".jpg");
            if (!fs::exists(Name)) fs::create_hard_link(Photos[i], Name);
        }
    return Dir;
}

void BM_Thumbnails500Photos12MP(benchmark::State& State) {
    const fs::path Dir = FiveHundredPhotos();
    const fs::path Elsewhere = bench::BuildFolder() / "bench-data" / "thumbnails-elsewhere";
    fs::create_directories(Elsewhere);
    double Ours = 0, Vips = 0, FirstShown = 0, FromCache = 0;
    qint64 Stall = 0;
    for (auto _ : State) {
        // vipsthumbnail makes the same 80-pixel pictures, one file after the other, in one process
        const fs::path Out = bench::BuildFolder() / "bench-data" / "thumbnails-vips";
        fs::remove_all(Out);
        fs::create_directories(Out);
        std::string Command = "vipsthumbnail -s 80 -o " + bench::Quoted(Out / "%s.jpg");
        for (const auto& E : fs::directory_iterator(Dir))
            if (E.path().extension() == ".jpg") Command += " " + bench::Quoted(E.path());
        const auto VipsStart = std::chrono::steady_clock::now();
        bench::Run(Command);
        Vips = bench::Seconds(VipsStart);

        fs::remove(Dir / "images.pvt");
        TFileExplorer Explorer{QImage()};
        Explorer.OpenFolder(QString::fromStdString(Elsewhere.string()));
        Spin([&] { return !Explorer.Loader(); });
        int Filled = 0;
        QObject::connect(&Explorer, &TFileExplorer::FolderFilled, [&] { ++Filled; });
        {
            TStallWatch Watch;
            QElapsedTimer Clock;
            Clock.start();
            Explorer.OpenFolder(QString::fromStdString(Dir.string()));
            Spin([&] { return Explorer.Model()->rowCount() > 0; });
            FirstShown = Clock.elapsed() / 1000.0;
            Spin([&] { return Filled > 0; });
            Ours = Clock.elapsed() / 1000.0;
            Stall = Watch.LongestMs();
        }
        Explorer.OpenFolder(QString::fromStdString(Elsewhere.string()));
        Spin([&] { return Filled > 1; });
        QElapsedTimer Again;
        Again.start();
        Explorer.OpenFolder(QString::fromStdString(Dir.string()));
        Spin([&] { return Filled > 2; });
        FromCache = Again.elapsed() / 1000.0;
        if (Explorer.Model()->rowCount() != 500) State.SkipWithError("not every photo was shown");
        State.SetIterationTime(Ours);
    }
    State.counters["ours_s"] = Ours;
    State.counters["vipsthumbnail_s"] = Vips;
    State.counters["ours_per_vipsthumbnail"] = Ours / Vips;  // at most 1.3
    State.counters["first_shown_s"] = FirstShown;            // at most 0.3
    State.counters["from_cache_s"] = FromCache;              // under 0.5
    State.counters["longest_stall_ms"] = double(Stall);      // at most 100
}
BENCHMARK(BM_Thumbnails500Photos12MP)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A project of Count noisy photos (working copies made once at 640 x 480) saved into bench-data/Name, made on
// the first run and kept.
fs::path SavedProject(const std::string& Name, const std::string& FileName, int Count, int Seed) {
    const fs::path Dir = bench::BuildFolder() / "bench-data" / Name;
    const fs::path File = Dir / FileName;
    if (fs::exists(File)) return File;
    fs::create_directories(Dir / "work");
    const auto Sources =
        bench::LinkedNoisyPhotos("pictavo-bench-" + Name, "source", Count, 1280, 960, 90, Seed);
    struct TQuiet : TProjectWindow {
        bool ShowProgress(const std::string&, int) override { return true; }
        void HideProgress() override {}
        void ShowMessage(const std::string&, TMessageKind) override {}
        TSaveAnswer AskSaveChanges(const std::string&) override { return TSaveAnswer::No; }
        std::string AskProjectFileName() override { return Name; }
        std::string MusicLength(const std::string&) override { return "00:00"; }
        std::string Name;
    } Window;
    Window.Name = File.string();
    TVipsPictureTool Pictures;
    TProject Project(Window, Pictures, TSettingsFile((Dir / "settings.ini").string()),
                     ProgramFolder() + "../bin/", (Dir / "work").string());
    for (const std::string& Source : Sources)
        Project.AppendSlide(Project.NewWorkingCopy(Source), Source, Project.RandomTransition(), 2, 2);
    Project.SaveProject();
    return File;
}

void BM_Open1000PhotoProject(benchmark::State& State) {
    const fs::path File = SavedProject("project-1000", "thousand.pvs", 1000, 5);
    const fs::path Sandbox = bench::BuildFolder() / "bench-data" / "project-1000-window";
    double Seconds = 0, PeakMB = 0;
    for (auto _ : State) {
        fs::remove_all(Sandbox);
        fs::create_directories(Sandbox / "work");
        bench::ResetPeakMemory();
        const TMainFormEnvironment E = SandboxEnvironment(Sandbox);
        TMainForm Form(E);
        Form.show();
        Spin([&] { return Form.WasShown(); });
        QElapsedTimer Clock;
        Clock.start();
        Form.OpenRecentProject(QString::fromStdString(File.string()));
        // drawn: every tile in view has its picture
        Form.Strip()->viewport()->repaint();
        Spin([&] {
            Form.Strip()->viewport()->repaint();
            return Form.Strip()->Pictures().Pending() == 0;
        });
        Seconds = Clock.elapsed() / 1000.0;
        PeakMB = bench::PeakMemoryMB();
        if (Form.Project().PhotoCount() != 1000) State.SkipWithError("the project did not open whole");
        State.SetIterationTime(Seconds);
    }
    State.counters["open_and_draw_s"] = Seconds;  // under 2
    State.counters["peak_MB"] = PeakMB;           // under 300
}
BENCHMARK(BM_Open1000PhotoProject)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Publishing a project of 100 photos from the window's dialog against the command line publishing the same
// project file into another folder, and the longest the window's event loop waited meanwhile.
void BM_Publish100PhotosFromTheWindow(benchmark::State& State) {
    const fs::path File = SavedProject("publish-100-window", "hundred.pvs", 100, 9);
    const fs::path Dir = File.parent_path();
    // the machine is shared: each side takes the best of three turns, taken in turn
    double Window = 1e9, CommandLine = 1e9;
    qint64 Stall = 0;
    for (auto _ : State) {
        const TMainFormEnvironment E = SandboxEnvironment(Dir);
        TMainForm Form(E);
        Form.show();
        Spin([&] { return Form.WasShown(); });
        Form.OpenRecentProject(QString::fromStdString(File.string()));
        for (int Turn = 0; Turn < 3; ++Turn) {
            fs::remove_all(Dir / "out-window");
            fs::create_directories(Dir / "out-window");
            TSlideshowOptions Options;
            Options.ProjectFile = File.string();
            Options.OutputFolder = (Dir / "out-window/").string();
            Options.FlashFileName = "show.swf";
            Options.HtmlFileName = "show.html";
            // closes the result screen as soon as it shows
            QTimer Closer;
            QObject::connect(&Closer, &QTimer::timeout, [&] {
                for (QWidget* W : QApplication::topLevelWidgets())
                    if (W->objectName() == "pictavoForm")
                        if (auto* Ok = W->findChild<QPushButton*>("btnOK"); Ok && Ok->text() == "Close")
                            Ok->click();
            });
            Closer.start(5);
            TStallWatch Watch;
            QElapsedTimer Clock;
            Clock.start();
            if (!Form.RunPublishing(Options)) State.SkipWithError("publishing from the window failed");
            Window = std::min(Window, Clock.elapsed() / 1000.0);
            Stall = std::max(Stall, Watch.LongestMs());

            fs::remove_all(Dir / "out-cli");
            const auto Start = std::chrono::steady_clock::now();
            bench::Run("PICTAVO_SETTINGS=" + bench::Quoted(Dir / "settings.ini") + " " +
                       bench::Quoted(bench::BuildFolder() / "bin" / "pictavo") + " publish " +
                       bench::Quoted(File) + " --type html --out " + bench::Quoted(Dir / "out-cli") +
                       " --name show > /dev/null 2>&1");
            CommandLine = std::min(CommandLine, bench::Seconds(Start));
        }
        State.SetIterationTime(Window);
    }
    State.counters["window_s"] = Window;
    State.counters["command_line_s"] = CommandLine;
    State.counters["window_per_command_line"] = Window / CommandLine;  // at most 1.1
    State.counters["longest_stall_ms"] = double(Stall);                // at most 100
}
BENCHMARK(BM_Publish100PhotosFromTheWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A main window in a sandbox of its own with the project open.
struct TOpenWindow {
    explicit TOpenWindow(const fs::path& File, const fs::path& Sandbox) {
        fs::remove_all(Sandbox);
        fs::create_directories(Sandbox / "work");
        const TMainFormEnvironment E = SandboxEnvironment(Sandbox);
        Form = std::make_unique<TMainForm>(E);
        Form->show();
        Spin([&] { return Form->WasShown(); });
        Form->OpenRecentProject(QString::fromStdString(File.string()));
        // the working copies of a project opened are taken or made on the worker threads: F9 is timed with
        // them there, as before they were
        Spin([&] { return Form->Copies().Pending() == 0; });
    }
    // F9; the milliseconds until the first photo is drawn.
    qint64 PreviewShow() {
        qint64 Shown = -1;
        auto Link =
            QObject::connect(Form.get(), &TMainForm::StagePreviewShown, [&](qint64 Ms) { Shown = Ms; });
        Form->Command("mniPreviewShow")->trigger();
        Spin([&] { return Shown >= 0; });
        QObject::disconnect(Link);
        return Shown;
    }
    std::unique_ptr<TMainForm> Form;
};

void BM_PreviewShowFirstPhoto100Photos(benchmark::State& State) {
    const fs::path File = SavedProject("publish-100-window", "hundred.pvs", 100, 9);
    double Best = 1e9, Worst = 0;
    for (auto _ : State) {
        TOpenWindow Window(File, bench::BuildFolder() / "bench-data" / "preview-100-window");
        // the machine is shared: five turns, each a new preview replacing the one before
        for (int Turn = 0; Turn < 5; ++Turn) {
            const double Ms = static_cast<double>(Window.PreviewShow());
            Best = std::min(Best, Ms);
            Worst = std::max(Worst, Ms);
        }
        State.SetIterationTime(Best / 1000);
    }
    State.counters["first_photo_best_ms"] = Best;    // at most 300
    State.counters["first_photo_worst_ms"] = Worst;  // of five
}
BENCHMARK(BM_PreviewShowFirstPhoto100Photos)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The moments of a show of 1280 x 720 shown one after another, as a drag along the time line shows them: the
// frame drawn and painted at once (photos still loading as grey boxes), and the time until the frame is
// whole.
void BM_PreviewScrub1280x720(benchmark::State& State) {
    const fs::path Dir = bench::BuildFolder() / "bench-data" / "preview-720p";
    fs::create_directories(Dir);
    if (!fs::exists(Dir / "settings.ini"))
        std::ofstream(Dir / "settings.ini") << "[Options]\r\nWidth=1280\r\nHeight=720\r\n";
    const fs::path File = SavedProject("preview-720p", "wide.pvs", 100, 13);
    double Drawn = 0, DrawnWorst = 0, Whole = 0, WholeWorst = 0;
    int Frames = 0;
    for (auto _ : State) {
        TOpenWindow Window(File, bench::BuildFolder() / "bench-data" / "preview-720p-window");
        Window.PreviewShow();
        TStagePreview& Preview = *Window.Form->StagePreview()->Preview();
        Window.Form->StagePreview()->resize(1280, 720 + 80);
        Spin([&] { return Preview.StageRect().width() == 1280; }, 10'000);
        const double Length = Preview.Show()->Length();
        // a drag across a quarter of the show, 120 moments as the mouse reports them
        for (int I = 0; I < 120; ++I) {
            const double T = Length * (0.3 + 0.25 * I / 120);
            QElapsedTimer Clock;
            Clock.start();
            Preview.Seek(T);
            Preview.repaint();
            const double Ms = Clock.nsecsElapsed() / 1e6;
            Spin([&] { return Preview.Complete(); });
            Preview.repaint();
            const double WholeMs = Clock.nsecsElapsed() / 1e6;
            Drawn += Ms;
            DrawnWorst = std::max(DrawnWorst, Ms);
            Whole += WholeMs;
            WholeWorst = std::max(WholeWorst, WholeMs);
            ++Frames;
        }
        State.SetIterationTime(Drawn / Frames / 1000);
    }
    State.counters["drawn_ms_per_frame"] = Drawn / Frames;  // under 50
    State.counters["drawn_worst_ms"] = DrawnWorst;
    State.counters["whole_ms_per_frame"] = Whole / Frames;  // with the photo decoded
    State.counters["whole_worst_ms"] = WholeWorst;
}
BENCHMARK(BM_PreviewScrub1280x720)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window's memory with a project of 1000 photos in the preview, every photo's moment shown once.
void BM_PreviewMemory1000Photos(benchmark::State& State) {
    const fs::path File = SavedProject("project-1000", "thousand.pvs", 1000, 5);
    double Before = 0, Peak = 0, Seconds = 0;
    for (auto _ : State) {
        TOpenWindow Window(File, bench::BuildFolder() / "bench-data" / "preview-1000-window");
        Spin([&] { return Window.Form->Strip()->Pictures().Pending() == 0; });
        Before = bench::PeakMemoryMB();
        bench::ResetPeakMemory();
        QElapsedTimer Clock;
        Clock.start();
        Window.PreviewShow();
        TStagePreview& Preview = *Window.Form->StagePreview()->Preview();
        for (const double Start : std::vector<double>(Preview.Show()->PhotoStarts())) {
            Preview.Seek(Start + 1);
            Spin([&] { return Preview.Complete(); });
        }
        Seconds = Clock.elapsed() / 1000.0;
        Peak = bench::PeakMemoryMB();
        State.SetIterationTime(Seconds);
    }
    State.counters["window_before_MB"] = Before;  // peak with the project open, before the preview
    State.counters["with_preview_peak_MB"] = Peak;
    State.counters["every_photo_shown_s"] = Seconds;
}
BENCHMARK(BM_PreviewMemory1000Photos)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Adding 30 photos of 12 megapixels from the window: the time from the command until the window handles
// input again, with the working copies made one after the other before the command returns (the window
// without its copy queue) and with them made on worker threads; for the latter also the time until every
// copy is made and the longest the event loop waited meanwhile.
void BM_Add30Photos12MP(benchmark::State& State) {
    const auto& All = bench::TwelveMegapixelPhotos();
    std::vector<std::string> Photos;
    for (size_t i = 0; i < 30 && i < All.size(); ++i) Photos.push_back(All[i].string());
    const fs::path Sandbox = bench::BuildFolder() / "bench-data" / "add-30-window";
    double Synchronous = 0, Answering = 0, AllMade = 0;
    qint64 Stall = 0;
    for (auto _ : State) {
        for (const bool Queued : {false, true}) {
            fs::remove_all(Sandbox);
            fs::create_directories(Sandbox / "work");
            const TMainFormEnvironment E = SandboxEnvironment(Sandbox);
            TMainForm Form(E);
            Form.show();
            Spin([&] { return Form.WasShown(); });
            TCopyScheduler* Copies = Form.Project().CopyScheduler();
            if (!Queued) Form.Project().SetCopyScheduler(nullptr);
            TStallWatch Watch;
            QElapsedTimer Clock;
            Clock.start();
            // the input the user gives right after the drop, handled once the window turns its loop again
            qint64 Answered = -1;
            QTimer::singleShot(0, &Form, [&] { Answered = Clock.elapsed(); });
            Form.AddFiles(Photos, -1);
            Spin([&] { return Answered >= 0; });
            Spin([&] { return Form.Copies().Pending() == 0; });
            if (Form.Project().PhotoCount() != static_cast<int32_t>(Photos.size()))
                State.SkipWithError("not every photo was added");
            if (Queued) {
                Answering = Answered / 1000.0;
                AllMade = Clock.elapsed() / 1000.0;
                Stall = Watch.LongestMs();
            } else {
                Synchronous = Answered / 1000.0;
                Form.Project().SetCopyScheduler(Copies);
            }
        }
        State.SetIterationTime(Answering);
    }
    State.counters["synchronous_answers_s"] = Synchronous;  // before: every copy made first
    State.counters["queued_answers_s"] = Answering;
    State.counters["queued_all_made_s"] = AllMade;
    State.counters["queued_longest_stall_ms"] = double(Stall);
}
BENCHMARK(BM_Add30Photos12MP)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int Argc, char** Argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
