// Metafile slides.
//
// BM_CorpusDrawingsAgainstLibreOffice: every drawing of ../shared/corpus/metafiles made into a movie by the
// program (`pictavo vector DRAWING --out MOVIE.swf`, the whole process) and rendered to a PNG by LibreOffice
// (`soffice --headless --convert-to png`, the whole process, its profile made beforehand), in turn, the best
// of three each. A run counts only when it wrote its file (soffice says nothing in its exit status when it
// cannot convert). Reported per drawing: both times and LibreOffice / pictavo (target: at least 10).
// LibreOffice is installed by `./dev bench`, not by `./dev setup`.
//
// BM_FiftyTextDrawings: a show of 50 drawings full of text in three fonts: each font is embedded once, with
// only the characters the texts use. Reported: the fonts and glyphs written, the distinct characters used,
// the time to build and write the show and its size.
//   ./dev bench --benchmark_filter='CorpusDrawings|FiftyText'
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../tests/builder/MetafileFixtures.h"
#include "BenchSupport.h"
#include "SWFFonts.h"
#include "SWFReader.h"
#include "SlideShowEngine.h"

namespace {

namespace fs = std::filesystem;

fs::path BuildFolder() {
    return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

std::string Quoted(const fs::path& Path) {
    return "'" + Path.string() + "'";
}

// Seconds of a shell command that writes Output; negative when it fails or leaves no Output.
double CommandSeconds(const std::string& Command, const fs::path& Output) {
    std::error_code Error;
    fs::remove(Output, Error);
    const auto Start = std::chrono::steady_clock::now();
    const int Status = std::system((Command + " >/dev/null 2>&1").c_str());
    const double S = bench::Seconds(Start);
    return Status == 0 && fs::exists(Output, Error) ? S : -1;
}

void BM_CorpusDrawingsAgainstLibreOffice(benchmark::State& State, const fs::path& Drawing) {
    const fs::path Out = BuildFolder() / "bench-data" / "metafiles";
    fs::create_directories(Out);
    const std::string Profile = "-env:UserInstallation=file://" + (Out / "libreoffice-profile").string();
    const fs::path Movie = Out / (Drawing.filename().string() + ".swf");
    const fs::path Picture = Out / (Drawing.stem().string() + ".png");
    const std::string Pictavo =
        Quoted(BuildFolder() / "bin" / "pictavo") + " vector " + Quoted(Drawing) + " --out " + Quoted(Movie);
    const std::string Office =
        "soffice " + Profile + " --headless --convert-to png --outdir " + Quoted(Out) + " " + Quoted(Drawing);
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        State.SkipWithError("LibreOffice (soffice) is not installed; ./dev bench installs it");
        return;
    }
    double Ours = 1e9, Theirs = 1e9;
    for (auto _ : State) {
        CommandSeconds(Office, Picture);  // the profile, made once, and the files in the cache
        for (int Turn = 0; Turn < 3; ++Turn) {
            const double A = CommandSeconds(Pictavo, Movie), B = CommandSeconds(Office, Picture);
            if (A < 0 || B < 0) {
                State.SkipWithError(A < 0 ? "pictavo vector failed" : "soffice failed");
                return;
            }
            Ours = std::min(Ours, A), Theirs = std::min(Theirs, B);
        }
        State.SetIterationTime(Ours);
    }
    State.counters["pictavo_s"] = Ours;
    State.counters["libreoffice_s"] = Theirs;
    State.counters["libreoffice_per_pictavo"] = Theirs / Ours;  // at least 10
}

const char16_t* const Words[] = {u"quarterly", u"revenue", u"forecast", u"margin",  u"Europe",
                                 u"Asia",      u"growth",  u"2024",     u"(draft)", u"total:",
                                 u"Ωmega",     u"café",    u"naïve",    u"€ 12,50", u"R&D"};

// A drawing of 24 lines of text: eight in each of Arial, Times New Roman and Courier New, some bold.
std::vector<uint8_t> TextDrawing(int Number) {
    TEMFFile File(640, 480, 8);
    File.Font(1, 14, 400, u"Arial").Font(2, 16, 700, u"Times New Roman").Font(3, 12, 400, u"Courier New");
    for (int Line = 0; Line < 24; ++Line) {
        File.Select(1 + Line % 3);
        std::u16string Text;
        for (int W = 0; W < 6; ++W) Text += std::u16string(Words[(Number * 7 + Line * 3 + W) % 15]) + u" ";
        File.Text(10, 10 + Line * 19, Text);
    }
    return File.Finish();
}

void BM_FiftyTextDrawings(benchmark::State& State) {
    const fs::path Movie = BuildFolder() / "bench-data" / "fifty-text-drawings.swf";
    fs::create_directories(Movie.parent_path());
    std::vector<TMetafile> Drawings(50);
    std::map<std::string, std::set<char16_t>> Used;  // font name: the characters its texts use
    const char* const Faces[] = {"Arial", "Times New Roman", "Courier New"};
    for (int i = 0; i < 50; ++i) {
        const std::vector<uint8_t> Bytes = TextDrawing(i);
        Drawings[i].LoadFromBytes(Bytes, "text" + std::to_string(i) + ".emf");
    }
    for (int i = 0; i < 50; ++i)
        for (int Line = 0; Line < 24; ++Line) {
            for (int W = 0; W < 6; ++W) {
                for (const char16_t* C = Words[(i * 7 + Line * 3 + W) % 15]; *C; ++C)
                    Used[Faces[Line % 3]].insert(*C);
                Used[Faces[Line % 3]].insert(u' ');
            }
        }
    double Seconds = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        TSlideShowEngine Engine(640, 480, 25);
        for (int i = 0; i < 50; ++i)
            Engine.AddMetafileSlide(Drawings[i], 640, 480)
                ->AddAction(0, 1, i * 2000, 2000, 0, 0)
                ->AddFixedPosition(0, 0);
        Engine.Compose();
        Engine.SaveToFile(Movie.string());
        Seconds = bench::Seconds(Start);
        State.SetIterationTime(Seconds);
    }
    TSWFStreamReader Reader(Movie.string());
    Reader.ReadTags(true, false);
    // The fonts of the drawings (the player's navigation bar brings one of its own).
    int Fonts = 0, Glyphs = 0, Mismatched = 0;
    for (const auto& Tag : Reader.TagList)
        if (auto* F = dynamic_cast<TSWFDefineFont2*>(Tag->SWFObject); F && Used.count(F->FontName)) {
            ++Fonts;
            Glyphs += static_cast<int>(F->GlyphShapeTable.size());
            if (F->GlyphShapeTable.size() != Used[F->FontName].size()) ++Mismatched;
        }
    size_t Distinct = 0;
    for (const auto& [Name, Chars] : Used) Distinct += Chars.size();
    State.counters["fonts"] = Fonts;    // 3: each of the three fonts once
    State.counters["glyphs"] = Glyphs;  // the characters used, no more
    State.counters["characters_used"] = static_cast<double>(Distinct);
    State.counters["fonts_with_other_glyphs"] = Mismatched;  // 0
    State.counters["movie_kB"] = static_cast<double>(fs::file_size(Movie)) / 1024;
    State.counters["seconds"] = Seconds;
}

const int Registered = [] {
    const fs::path Corpus = fs::path(PICTAVO_CORPUS_DIR).parent_path() / "metafiles" / "files";
    std::error_code Error;
    std::vector<fs::path> Files;
    for (const auto& Entry : fs::directory_iterator(Corpus, Error)) Files.push_back(Entry.path());
    std::sort(Files.begin(), Files.end());
    for (const fs::path& File : Files)
        benchmark::RegisterBenchmark(
            ("BM_CorpusDrawingsAgainstLibreOffice/" + File.filename().string()).c_str(),
            BM_CorpusDrawingsAgainstLibreOffice, File)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return 0;
}();

BENCHMARK(BM_FiftyTextDrawings)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
