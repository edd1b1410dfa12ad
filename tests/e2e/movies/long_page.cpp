// A published page of many small photos shown in quick succession, for the checks of a long show on a page
// whose photos arrive as the show needs them: COUNT photos of WIDTH x HEIGHT, each shown MS milliseconds and
// cut to the next, red, green and blue by turns; the show stops on the last. The page is "show.html" in
// OUT, published as the program publishes it, with the web player and the catalogue of PROGRAM_FOLDER; with
// --exe the show is "show.exe" instead, made of the projector of PROGRAM_FOLDER.
//   e2e_long_page OUT PROGRAM_FOLDER COUNT MS [WIDTH HEIGHT] [--exe]
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "SlideshowPublisher.h"
#include "SolidJPEG.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const bool Exe = argc > 1 && std::string(argv[argc - 1]) == "--exe";
    if (Exe) --argc;
    if (argc != 5 && argc != 7) {
        std::cerr << "usage: e2e_long_page OUT PROGRAM_FOLDER COUNT MS [WIDTH HEIGHT] [--exe]\n";
        return 2;
    }
    const fs::path Out = fs::absolute(argv[1]);
    const int Count = std::atoi(argv[3]), Ms = std::atoi(argv[4]);
    const int W = argc == 7 ? std::atoi(argv[5]) : 160, H = argc == 7 ? std::atoi(argv[6]) : 120;
    if (Count < 1 || Ms < 1 || W < 1 || H < 1) {
        std::cerr << "e2e_long_page: COUNT, MS and the size are numbers from 1 up\n";
        return 2;
    }
    try {
        const fs::path Work = Out.parent_path() / (Out.filename().string() + "-work");
        fs::create_directories(Out);
        fs::create_directories(Work);
        const uint8_t Colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        std::vector<std::string> Photos;
        for (int i = 0; i < 3; ++i) {
            Photos.push_back((Work / ("photo" + std::to_string(i) + ".jpg")).string());
            const std::vector<uint8_t> JPEG = TwoColourJPEG(W, H, Colours[i], Colours[i]);
            std::ofstream(Photos.back(), std::ios::binary)
                .write(reinterpret_cast<const char*>(JPEG.data()), static_cast<std::streamsize>(JPEG.size()));
        }
        TEntryList Strip, Music;
        for (int k = 0; k < Count; ++k) {
            if (k > 0) {
                Strip.push_back(std::make_unique<TSlideImageData>());
                Strip.back()->SlideType = TSlideType::stTransition;
            }
            auto Photo = std::make_unique<TSlideImageData>();
            Photo->FileName = Photos[k % 3];
            Photo->SetMilliseconds(Ms);
            Strip.push_back(std::move(Photo));
        }
        Strip.push_back(std::make_unique<TSlideImageData>());
        Strip.back()->SlideType = TSlideType::stTransition;
        Strip.push_back(std::make_unique<TSlideImageData>());

        TPublishEnvironment Environment;
        Environment.ProgramFolder = fs::absolute(argv[2]).string() + "/";
        Environment.SettingsFile = (Work / "settings.ini").string();
        std::ofstream(Environment.SettingsFile)
            << "[Options]\r\nWidth=" << W << "\r\nHeight=" << H << "\r\nIsLoop=0\r\n";
        TSlideshowOptions Options;
        Options.PublishType = Exe ? ptExe : ptFlashAndHtml;
        Options.Title = "Long show";
        Options.OutputFolder = Out.string() + "/";
        Options.FlashFileName = "show.swf";
        Options.HtmlFileName = "show.html";
        TSlideshowPublisher(Strip, Music, Options, Environment).Publish();
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_long_page: " << E.what() << "\n";
        return 1;
    }
}
