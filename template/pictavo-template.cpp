// Builds the parts of the template. The player: a movie whose first frame runs the compiled player script and
// holds the placeholder "ScriptContainer" that the engine swaps for its own. The preloader and the navigation
// bar: a movie whose one frame places, under the name "PRELOADER" (depth 1) or "CONTROLLER", a sprite whose
// frame script is the compiled part script; a part may also be given as a ready SWF file. With --resource it
// also packs the template resource: each part as a 3-byte little-endian length and the part's tag stream
// (everything after the SWF header), every byte inverted. Parts not given are packed empty.
//   pictavo-template [-o PLAYER.swf] [--preloader PRELOADER.as|.swf] [--navbar NAVBAR.as|.swf]
//                    [--resource OUT.bin [PRELOADER.swf [NAVBAR.swf]]] PLAYER.as
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "FlashMovie.h"
#include "FlashSprite.h"
#include "SWFTexts.h"
#include "ScriptCompiler.h"

namespace {

int Usage() {
    std::cerr << "Usage: pictavo-template [-o PLAYER.swf] [--preloader PRELOADER.as|.swf] "
                 "[--navbar NAVBAR.as|.swf] [--resource OUT.bin [PRELOADER.swf [NAVBAR.swf]]] PLAYER.as\n";
    return 2;
}

std::vector<uint8_t> ReadAll(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    if (!In) throw std::runtime_error("cannot read " + FileName);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& FileName) {
    const std::vector<uint8_t> Bytes = ReadAll(FileName);
    return {Bytes.begin(), Bytes.end()};
}

std::vector<uint8_t> Saved(TFlashMovie& M) {
    M.BuildBody();
    TMemoryStream Out;
    M.SaveToStream(Out);
    return Out.Bytes();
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
    return Saved(M);
}

// Defines a text field of the device font "_sans" (a font definition without glyphs), 11 pixels high,
// centred, empty and read-only, and returns its placement under Name at Depth. A field made by script would
// start in the default device font, which a player without that font complains about.
std::unique_ptr<TSWFPlaceObject2> TextField(TFlashMovie& M, const std::string& Name, uint16_t Depth,
                                            int Width, int Height) {
    auto Font = std::make_unique<TSWFDefineFont2>();
    Font->FontID = M.NextCharacterID++;
    Font->FontName = "_sans";
    auto Field = std::make_unique<TSWFDefineEditText>();
    Field->CharacterID = M.NextCharacterID++;
    Field->Bounds = TSWFKeptRect(0, 0, Width * 20, Height * 20);
    Field->SetFont(Font->FontID, 11 * 20);
    TSWFRGBA Black(true);
    Black.SetPackedRGB(0);
    Field->SetTextColor(Black);
    Field->SetLayout(2, 0, 0, 0, 0);
    Field->ReadOnly = Field->NoSelect = true;
    auto Place = std::make_unique<TSWFPlaceObject2>();
    Place->Depth = Depth;
    Place->SetCharacterID(Field->CharacterID);
    Place->SetName(Name);
    M.AddFlashObject(std::move(Font));
    M.AddFlashObject(std::move(Field));
    return Place;
}

// A part whose script runs in a sprite placed under Name: the engine appends its settings to the first frame
// script of that sprite. The navigation bar's sprite also holds the field of its clock.
std::vector<uint8_t> ClipPartMovie(const std::string& FileName, const std::string& Name, uint16_t Depth) {
    TFlashMovie M(0, 0, 640, 480, 25, true);
    M.SetVersion(8);
    std::unique_ptr<TSWFPlaceObject2> Clock;
    if (Name == "CONTROLLER") Clock = TextField(M, "pictavo_time", 20, 82, 18);
    TFlashSprite* Clip = M.AddSprite();
    if (Clock) Clip->ObjectList().Add(std::move(Clock));
    TScriptCompiler(FileName).Compile(ReadText(FileName), Clip->FrameActions().Actions());
    Clip->ShowFrame();
    M.PlaceObject(Clip, Depth)->SetName(Name);
    M.ShowFrame();
    return Saved(M);
}

// A part given as a script is compiled into a clip part; anything else is taken as a ready SWF file.
std::vector<uint8_t> PartMovie(const std::string& FileName, const std::string& Name, uint16_t Depth) {
    if (std::filesystem::path(FileName).extension() == ".as") return ClipPartMovie(FileName, Name, Depth);
    return ReadAll(FileName);
}

}  // namespace

int main(int argc, char** argv) {
    std::string Input, Output, Resource;
    std::vector<std::string> Parts;
    std::string Preloader, NavigationBar;
    for (int i = 1; i < argc; ++i) {
        std::string A = argv[i];
        if (A == "-o" && i + 1 < argc) {
            Output = argv[++i];
        } else if (A == "--preloader" && i + 1 < argc) {
            Preloader = argv[++i];
        } else if (A == "--navbar" && i + 1 < argc) {
            NavigationBar = argv[++i];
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
    if (!Preloader.empty() || !NavigationBar.empty()) {
        if (!Parts.empty()) return Usage();
        Parts = {Preloader, NavigationBar};
    }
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
            // The preloader shows itself at depth 1, which the engine empties when the show begins.
            const std::pair<const char*, uint16_t> Clips[] = {{"PRELOADER", 1}, {"CONTROLLER", 1}};
            for (size_t k = 0; k < 2; ++k) {
                const bool Given = k < Parts.size() && !Parts[k].empty();
                AppendPart(Packed, Given ? TagStream(PartMovie(Parts[k], Clips[k].first, Clips[k].second))
                                         : std::vector<uint8_t>{});
            }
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
