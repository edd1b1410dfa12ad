// Working copies of 100 photos of 12 megapixels (4000 x 3000, a quarter of them portrait), made once with
// ImageMagick and kept in build/bench-data/photos-12mp: the project's MakeWorkingCopy (640 x 480, quality
// 85) against vipsthumbnail making the same 640 x 480 pictures and ImageMagick's convert doing the same work,
// measured in the same run. Reported: seconds of each and the two ratios (targets: project / vipsthumbnail
// at most 1.3, convert / project at least 4).
//   ./dev bench --benchmark_filter=WorkingCopies
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Project.h"
#include "VipsPictureTool.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 480, kQuality = 85;

using bench::BuildFolder;
using bench::Quoted;
using bench::Run;
const std::vector<fs::path>& Photos() {
    return bench::TwelveMegapixelPhotos();
}

fs::path CleanOutput(const std::string& Name) {
    const fs::path Dir = BuildFolder() / "bench-data" / Name;
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    return Dir;
}

double Seconds(const std::function<void()>& Work) {
    const auto Start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void MakeWithProject(const fs::path& Out) {
    TVipsPictureTool Tool;
    const std::vector<fs::path>& In = Photos();
    for (size_t i = 0; i < In.size(); ++i)
        Tool.MakeWorkingCopy(In[i], Out / ("image" + std::to_string(i) + ".jpg"), kWidth, kHeight, kQuality,
                             0, 0);
}

void MakeWithVipsthumbnail(const fs::path& Out) {
    std::string Command = "vipsthumbnail --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                          " -o " + Quoted(Out / "%s.jpg[Q=85,interlace,strip]");
    for (const fs::path& P : Photos()) Command += " " + Quoted(P);
    Run(Command);
}

void MakeWithConvert(const fs::path& Out) {
    const std::string Size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    for (const fs::path& P : Photos())
        Run("convert " + Quoted(P) + " -auto-orient -resize " + Size +
            " -background black -gravity center -extent " + Size + " -quality 85 -interlace JPEG -strip " +
            Quoted(Out / P.filename()));
}

// The machine is shared: the project and vipsthumbnail take the best of three turns each, taken in turn;
// convert, far slower, runs once.
void BM_WorkingCopies100Photos12MP(benchmark::State& State) {
    double Project = 1e9, Vips = 1e9, Convert = 0;
    for (auto _ : State) {
        try {
            Photos();
            for (int Turn = 0; Turn < 3; ++Turn) {
                Project = std::min(Project, Seconds([] { MakeWithProject(CleanOutput("copies-project")); }));
                Vips = std::min(Vips,
                                Seconds([] { MakeWithVipsthumbnail(CleanOutput("copies-vipsthumbnail")); }));
            }
            Convert = Seconds([] { MakeWithConvert(CleanOutput("copies-convert")); });
        } catch (const std::exception& Error) {
            State.SkipWithError(Error.what());
            return;
        }
        State.SetIterationTime(Project);
    }
    State.counters["project_s"] = Project;
    State.counters["vipsthumbnail_s"] = Vips;
    State.counters["convert_s"] = Convert;
    State.counters["project_per_vipsthumbnail"] = Project / Vips;  // at most 1.3
    State.counters["convert_per_project"] = Convert / Project;     // at least 4
}
BENCHMARK(BM_WorkingCopies100Photos12MP)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
