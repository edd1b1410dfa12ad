// A 500-photo show composed by the slideshow engine the way the publishing pipeline fills it: photos of the
// movie's size, each brought in by a transition recipe, and the template's parts. Compose plus the
// compressed save, against zlib compressing the same body bytes in the same run.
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
#include "SlideShowEngine.h"
#include "TransitionRecipes.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPhotos = 500, kWidth = 1024, kHeight = 768;

// One noisy working copy of the movie's size, linked under 500 names.
const std::vector<std::string>& PhotoFiles() {
    static const std::vector<std::string> Files =
        bench::LinkedNoisyPhotos("pictavo-bench-engine-photos", "image", kPhotos, kWidth, kHeight, 90, 11);
    return Files;
}

// Photo k shows 3 s after a 1 s transition, recipe k mod 46; the navigation bar and the preloader on.
std::unique_ptr<TSlideShowEngine> FilledShow() {
    auto Engine = std::make_unique<TSlideShowEngine>(kWidth, kHeight, 25);
    Engine->Preloader = true;
    Engine->EndDuration = 3000;
    TSSObject* Previous = Engine->AddSlide(PhotoFiles()[0], false);
    Previous->AddAction(0, 1, 0, 3, 0, 0)->AddFixedPosition(0, 0);
    for (int k = 1; k < kPhotos; ++k) {
        TSSObject* Slide = Engine->AddSlide(PhotoFiles()[k], false);
        ApplyTransitionRecipe(k % TransitionRecipeCount, kWidth, kHeight, k + 1, *Previous, *Slide, 4 * k - 1,
                              1);
        Previous = Slide;
    }
    return Engine;
}

void BM_Engine500ComposeAndSave(benchmark::State& State) {
    PhotoFiles();
    // Sums over the iterations; the counters give their means.
    double Compose = 0, ComposeAndSave = 0, Zlib = 0, Bytes = 0;
    for (auto _ : State) {
        auto Engine = FilledShow();
        auto Start = std::chrono::steady_clock::now();
        Engine->Compose();
        Compose += bench::Seconds(Start);
        const fs::path Out = fs::temp_directory_path() / "pictavo-bench-engine.swf";
        Engine->SaveToFile(Out.string());
        ComposeAndSave += bench::Seconds(Start);

        // zlib alone on the very bytes the movie compressed.
        TMemoryStream& Body = dynamic_cast<TMemoryStream&>(Engine->Movie().BodyStream());
        const double Packing = bench::ZlibSeconds(Body.Memory(), Body.Bytes().size());
        if (Packing < 0) {
            State.SkipWithError("compress2 failed");
            return;
        }
        Zlib += Packing;
        Bytes = static_cast<double>(Body.Bytes().size());
        fs::remove(Out);
    }
    const double N = static_cast<double>(State.iterations());
    State.counters["compose_s"] = Compose / N;
    State.counters["compose_save_s"] = ComposeAndSave / N;
    State.counters["zlib_s"] = Zlib / N;
    State.counters["ratio_to_zlib"] = ComposeAndSave / Zlib;
    State.counters["body_MB"] = Bytes / (1 << 20);
}

}  // namespace

BENCHMARK(BM_Engine500ComposeAndSave)->Unit(benchmark::kSecond)->Iterations(2);
