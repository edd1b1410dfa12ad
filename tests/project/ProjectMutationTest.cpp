// The fuzz targets' bodies over a few thousand mutated INI and project files (under the sanitizers in the
// ASan build), so damaged input is exercised by every test run, not only by ./dev fuzz.
#include <gtest/gtest.h>

#include <random>

#define LLVMFuzzerTestOneInput FuzzIniFile
#include "../fuzz/fuzz_ini_file.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzProjectLoader
#include "../fuzz/fuzz_project_loader.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

const std::string Seed =
    "[Main]\r\nMaximized=1\r\n[Options]\r\nWidth=640\r\nHeight=480\r\nImageQuality=85\r\nSlideCount=3\r\n"
    "BgMusicCount=1\r\n[Slide0]\r\nFileName=/w/image0.jpg\r\nOriginalFile=" +
    FuzzFolder() +
    "a.jpg\r\n"
    "URL=http://"
    "u\r\nURLTarget=_blank\r\nTitle=a\r\nDescription=d\r\nSlideNo=1\r\nDuration=2\r\nRotateAngle=90\r\n"
    "IsSlide=1\r\nTextCount=1\r\nText0=Hi\r\nFontName0=Arial\r\nFontSize0=20\r\nFontColor0=255\r\nTop0=5\r\n"
    "Left0=10\r\nFontBold0=1\r\nFontItalic0=0\r\nFontUnderline0=1\r\n[Slide1]\r\nFileName=/p/Fade.bmp\r\n"
    "IsSlide=0\r\nDuration=3\r\n[Slide2]\r\nOriginalFile=" +
    FuzzFolder() +
    "a.jpg\r\nIsSlide=1\r\nTextCount=0\r\n"
    "[BackgroundMusic0]\r\nFileName=" +
    FuzzFolder() + "a.jpg\r\n";

// Byte flips, cuts, digits turned into large numbers, and the characters the format is made of.
std::string Mutate(std::string S, std::mt19937& Rng) {
    static const std::string Pieces[] = {"[",          "]",     "=",          "\r\n", "\n",
                                         "\r",         "$",     "0x",         "-",    "999999999",
                                         "1000000000", "Slide", "2147483648", "\xFF", std::string(1, '\0')};
    const int Edits = 1 + int(Rng() % 6);
    for (int e = 0; e < Edits && !S.empty(); ++e) {
        const size_t At = Rng() % S.size();
        switch (Rng() % 5) {
            case 0:
                S[At] = static_cast<char>(S[At] ^ (1 << (Rng() % 8)));
                break;
            case 1:
                S.resize(At);
                break;
            case 2:
                S.insert(At, Pieces[Rng() % std::size(Pieces)]);
                break;
            case 3:
                S.erase(At, 1 + Rng() % 16);
                break;
            default:
                S[At] = static_cast<char>(Rng());
        }
    }
    return S;
}

TEST(ProjectMutation, IniAndProjectFilesSurviveMutation) {
    std::mt19937 Rng(20261211);
    for (int Round = 0; Round < 3000; ++Round) {
        const std::string F = Mutate(Seed, Rng);
        const auto* Bytes = reinterpret_cast<const uint8_t*>(F.data());
        FuzzIniFile(Bytes, F.size());
        FuzzProjectLoader(Bytes, F.size());
    }
}

}  // namespace
