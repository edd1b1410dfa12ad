// A slideshow of 500 photo slides of about 1 MB each, built the way the engine builds one: an image, a
// rectangle filled with it and a sprite per slide, one frame each. Reports the process's peak memory while
// the movie holds only file names (before BuildBody), then BuildBody plus a compressed save against zlib
// compressing the same body bytes, measured in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FlashImage.h"
#include "FlashMovie.h"
#include "FlashShape.h"
#include "FlashSprite.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSlides = 500;

// One noisy photo of about 1 MB, linked under 500 names.
const std::vector<std::string>& SlideFiles() {
    static const std::vector<std::string> Files =
        bench::LinkedNoisyPhotos("pictavo-bench-slides", "slide", kSlides, 1280, 960, 92, 7);
    return Files;
}

std::unique_ptr<TFlashMovie> SlideshowMovie() {
    auto Movie = std::make_unique<TFlashMovie>(0, 0, 800, 600, 12, true);
    Movie->SetVersion(8);
    Movie->SetCompressed(true);
    uint16_t Depth = 1;
    for (const std::string& File : SlideFiles()) {
        TFlashImage* Image = Movie->AddImage(File);
        TFlashShape* Shape = Movie->AddRectangle(0, 0, Image->Width(), Image->Height());
        Shape->SetImageFill(*Image, 0, 1, 1);
        TFlashSprite* Sprite = Movie->AddSprite(Shape);
        Movie->PlaceObject(Sprite, Depth++);
        Movie->ShowFrame();
    }
    return Movie;
}

void BM_Slideshow500BuildAndSave(benchmark::State& State) {
    SlideFiles();
    double PeakBeforeBuild = 0, Build = 0, BuildAndSave = 0, Zlib = 0, Bytes = 0;
    for (auto _ : State) {
        bench::ResetPeakMemory();
        auto Movie = SlideshowMovie();
        PeakBeforeBuild = bench::PeakMemoryMB();

        auto Start = std::chrono::steady_clock::now();
        Movie->BuildBody();
        Build = bench::Seconds(Start);
        const fs::path Out = fs::temp_directory_path() / "pictavo-bench-slideshow.swf";
        Movie->SaveToFile(Out.string());
        BuildAndSave = bench::Seconds(Start);

        // zlib alone on the very bytes the movie compressed.
        TMemoryStream& Body = dynamic_cast<TMemoryStream&>(Movie->BodyStream());
        const double Packing = bench::ZlibSeconds(Body.Memory(), Body.Bytes().size());
        if (Packing < 0) {
            State.SkipWithError("compress2 failed");
            return;
        }
        Zlib = Packing;
        Bytes = static_cast<double>(Body.Bytes().size());
        fs::remove(Out);
    }
    State.counters["peak_MB_before_build"] = PeakBeforeBuild;
    State.counters["build_s"] = Build;
    State.counters["build_save_s"] = BuildAndSave;
    State.counters["zlib_s"] = Zlib;
    State.counters["ratio_to_zlib"] = BuildAndSave / Zlib;
    State.counters["body_MB"] = Bytes / (1 << 20);
}

}  // namespace

BENCHMARK(BM_Slideshow500BuildAndSave)->Unit(benchmark::kSecond)->Iterations(1);
