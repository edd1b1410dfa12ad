// Builds the player part of the template: a movie whose first frame runs the compiled player script and holds
// the placeholder "ScriptContainer" that the engine swaps for its own. With --resource it also packs the
// template resource: each part as a 3-byte little-endian length and the part's tag stream (everything after
// the SWF header), every byte inverted. Parts not given are packed empty.
//   pictavo-template [-o PLAYER.swf] [--resource OUT.bin [PRELOADER.swf [NAVBAR.swf]]] PLAYER.as
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "FlashMovie.h"
#include "FlashSprite.h"
#include "ScriptCompiler.h"

namespace {

int Usage() {
    std::cerr << "Usage: pictavo-template [-o PLAYER.swf] [--resource OUT.bin [PRELOADER.swf [NAVBAR.swf]]] "
                 "PLAYER.as\n";
    return 2;
}

std::vector<uint8_t> ReadAll(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    if (!In) throw std::runtime_error("cannot read " + FileName);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The bytes of an uncompressed SWF file after its header (signature, version, length, RECT, rate, count).
std::vector<uint8_t> TagStream(const std::vector<uint8_t>& Swf) {
    if (Swf.size() < 9 || Swf[0] != 'F' || Swf[1] != 'W' || Swf[2] != 'S')
        throw std::runtime_error("a template part must be an uncompressed SWF file");
    const size_t RectBits = 5 + 4 * size_t(Swf[8] >> 3);
    const size_t Header = 8 + (RectBits + 7) / 8 + 4;
    if (Swf.size() < Header) throw std::runtime_error("a template part ends inside its header");
    return {Swf.begin() + std::ptrdiff_t(Header), Swf.end()};
}

void AppendPart(std::vector<uint8_t>& Out, const std::vector<uint8_t>& Tags) {
    if (Tags.size() > 0xFFFFFF) throw std::runtime_error("a template part is longer than 16 MB");
    for (int Shift : {0, 8, 16}) Out.push_back(uint8_t(Tags.size() >> Shift));
    for (uint8_t B : Tags) Out.push_back(uint8_t(~B));
}

// The player's characters keep IDs below 1000 and its depths leave 1000 free for the engine's container.
std::vector<uint8_t> PlayerMovie(const std::string& Script, const std::string& FileName) {
    TFlashMovie M(0, 0, 640, 480, 25, true);
    M.SetVersion(8);
    M.PlaceObject(M.AddSprite(), 2)->SetName("ScriptContainer");
    TScriptCompiler(FileName).Compile(Script, M.FrameActions().Actions());
    M.ShowFrame();
    M.BuildBody();
    TMemoryStream Out;
    M.SaveToStream(Out);
    return Out.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
    std::string Input, Output, Resource;
    std::vector<std::string> Parts;
    for (int i = 1; i < argc; ++i) {
        std::string A = argv[i];
        if (A == "-o" && i + 1 < argc) {
            Output = argv[++i];
        } else if (A == "--resource" && i + 1 < argc) {
            Resource = argv[++i];
            while (Parts.size() < 2 && i + 2 < argc && argv[i + 1][0] != '-') Parts.push_back(argv[++i]);
        } else if (!A.empty() && A[0] != '-' && Input.empty()) {
            Input = A;
        } else {
            return Usage();
        }
    }
    if (Input.empty()) return Usage();
    if (Output.empty()) Output = std::filesystem::path(Input).replace_extension(".swf").string();
    try {
        std::ifstream In(Input, std::ios::binary);
        std::stringstream Source;
        Source << In.rdbuf();
        if (!In) throw std::runtime_error("cannot read " + Input);
        const std::vector<uint8_t> Player = PlayerMovie(Source.str(), Input);
        std::ofstream Movie(Output, std::ios::binary);
        Movie.write(reinterpret_cast<const char*>(Player.data()), std::streamsize(Player.size()));
        if (!Movie) throw std::runtime_error("cannot write " + Output);
        if (!Resource.empty()) {
            std::vector<uint8_t> Packed;
            AppendPart(Packed, TagStream(Player));
            for (size_t k = 0; k < 2; ++k)
                AppendPart(Packed, k < Parts.size() ? TagStream(ReadAll(Parts[k])) : std::vector<uint8_t>{});
            std::ofstream Out(Resource, std::ios::binary);
            Out.write(reinterpret_cast<const char*>(Packed.data()), std::streamsize(Packed.size()));
            if (!Out) throw std::runtime_error("cannot write " + Resource);
        }
    } catch (const EScriptError& E) {
        std::cerr << E.what() << "\n";
        return 1;
    } catch (const std::exception& E) {
        std::cerr << "pictavo-template: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
