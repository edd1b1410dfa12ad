// A publishing fixture: a program folder with a small transition catalogue, a stand-in projector and web
// player, a settings file, working copies made as JPEG files, and strips built from a short description.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "../../tools/SolidJPEG.h"
#include "../project/ProjectFakes.h"
#include "SlideshowPublisher.h"

namespace publishtest {

using projecttest::ReadFile;
using projecttest::TTempFolder;
using projecttest::WriteFile;

inline void WriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// A 16-bit mono PCM WAV file of Ms milliseconds of silence.
inline void WriteSilentWave(const std::string& Path, int Ms) {
    const uint32_t Rate = 8000, Samples = Rate * static_cast<uint32_t>(Ms) / 1000, Data = Samples * 2;
    std::string B;
    const auto U32 = [&](uint32_t V) {
        for (int i = 0; i < 4; ++i) B += static_cast<char>(V >> (8 * i) & 0xFF);
    };
    const auto U16 = [&](uint16_t V) { B += {static_cast<char>(V & 0xFF), static_cast<char>(V >> 8)}; };
    B += "RIFF", U32(36 + Data), B += "WAVEfmt ", U32(16), U16(1), U16(1), U32(Rate), U32(Rate * 2), U16(2),
        U16(16), B += "data", U32(Data);
    B.append(Data, '\0');
    WriteFile(Path, B);
}

// One photo of a strip and the transition into it.
struct TStripPhoto {
    TStripPhoto(int32_t Duration, std::string Effect = "", int32_t TransDuration = 0, std::string URL = "",
                std::vector<TTextData> Texts = {})
        : Duration(Duration),
          Effect(std::move(Effect)),
          TransDuration(TransDuration),
          URL(std::move(URL)),
          Texts(std::move(Texts)) {}
    int32_t Duration;
    std::string Effect;  // the transition into this photo: "fade" (recipe 10), "No Transition" or ""
    int32_t TransDuration;
    std::string URL;
    std::vector<TTextData> Texts;
};

class TPublishFixture : public ::testing::Test {
  public:
    TTempFolder Temp;
    TPublishEnvironment Environment{Temp.Folder() + "program/", Temp / "settings.ini"};
    std::string Output = Temp.Folder() + "out/";
    TEntryList Slides;
    TEntryList Music;

    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directories(Environment.ProgramFolder + "Transitions");
        fs::create_directories(Environment.WebPlayerFolder());
        fs::create_directories(Output);
        fs::create_directories(Temp / "work");
        WriteFile(Environment.TransitionCatalogue(),
                  "[Transitions]\r\nNum=2\r\n[Transition0]\r\nFileName=fade.bmp\r\nIndex=10\r\n"
                  "[Transition1]\r\nFileName=No Transition.bmp\r\nIndex=-1\r\n");
        WriteFile(Environment.WebPlayerFolder() + "ruffle.js", "// player");
        WriteFile(Environment.WebPlayerFolder() + "core.ruffle.0123.js", "// chunk");
        WriteFile(Environment.WebPlayerFolder() + "0123.wasm", "wasm");
        WriteFile(Environment.WebPlayerFolder() + "ruffle.js.map", "{}");
    }

    // A working copy of the movie's size in one colour.
    std::string WorkingCopy(int Index, const uint8_t Colour[3], int W = 64, int H = 48) {
        const std::string Path = Temp / ("work/image" + std::to_string(Index) + ".jpg");
        WriteBytes(Path, TwoColourJPEG(W, H, Colour, Colour));
        return Path;
    }

    std::string Glyph(const std::string& Effect) const {
        return Effect.empty() ? "" : Environment.ProgramFolder + "Transitions/" + Effect + ".bmp";
    }

    // photo, transition, photo, ..., photo, empty transition, placeholder, as the project keeps them.
    void MakeStrip(const std::vector<TStripPhoto>& Photos) {
        static const uint8_t Grey[3] = {128, 128, 128};
        Slides.clear();
        for (size_t k = 0; k < Photos.size(); ++k) {
            if (k > 0) {
                auto T = std::make_unique<TSlideImageData>();
                T->SlideType = TSlideType::stTransition;
                T->FileName = Glyph(Photos[k].Effect);
                T->Duration = Photos[k].TransDuration;
                Slides.push_back(std::move(T));
            }
            auto P = std::make_unique<TSlideImageData>();
            P->FileName = WorkingCopy(static_cast<int>(k), Grey);
            P->Duration = Photos[k].Duration;
            P->URL = Photos[k].URL;
            P->URLTarget = "_blank";
            P->TextDataList = Photos[k].Texts;
            Slides.push_back(std::move(P));
        }
        auto Last = std::make_unique<TSlideImageData>();
        Last->SlideType = TSlideType::stTransition;
        Slides.push_back(std::move(Last));
        Slides.push_back(std::make_unique<TSlideImageData>());
    }

    void AddMusic(const std::string& Caption, const std::string& File) {
        auto M = std::make_unique<TSlideImageData>();
        M->SlideType = TSlideType::stBackgroundMusic;
        M->FileCaption = Caption;
        M->OriginalFile = File;
        Music.push_back(std::move(M));
    }

    TSlideshowOptions Options(uint8_t Type = ptFlashAndHtml) const {
        TSlideshowOptions O;
        O.PublishType = Type;
        O.Title = "Holiday";
        O.OutputFolder = Output;
        O.FlashFileName = "show.swf";
        O.HtmlFileName = "show.html";
        return O;
    }

    // A small movie, so that the tests stay quick.
    void WriteSettings(const std::string& Extra = "") const {
        WriteFile(Environment.SettingsFile, "[Options]\r\nWidth=64\r\nHeight=48\r\n" + Extra);
    }

    TSlideshowPublisher Publisher(uint8_t Type = ptFlashAndHtml) {
        return TSlideshowPublisher(Slides, Music, Options(Type), Environment);
    }

    std::vector<std::string> OutputFiles() const {
        std::vector<std::string> Names;
        for (const auto& E : std::filesystem::recursive_directory_iterator(Output))
            Names.push_back(std::filesystem::relative(E.path(), Output).string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
};

}  // namespace publishtest
