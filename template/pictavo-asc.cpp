// Compiles a script file into a movie whose first frame runs it.
//   pictavo-asc [--delay FRAMES] [--compress] [-o OUT.swf] SCRIPT.as
// Without -o the movie is written beside the script with the extension ".swf". Faults in the script are
// printed as "file:line:column: message" and end the program with status 1.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ScriptCompiler.h"
#include "ScriptMovie.h"

namespace {
int Usage() {
    std::cerr << "Usage: pictavo-asc [--delay FRAMES] [--compress] [-o OUT.swf] SCRIPT.as\n";
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string Input, Output;
    int Delay = 0;
    bool Compress = false;
    for (int i = 1; i < argc; ++i) {
        std::string A = argv[i];
        if (A == "-o" && i + 1 < argc) {
            Output = argv[++i];
        } else if (A == "--delay" && i + 1 < argc) {
            Delay = std::atoi(argv[++i]);
            if (Delay < 0 || Delay > 1000) return Usage();
        } else if (A == "--compress") {
            Compress = true;
        } else if (!A.empty() && A[0] != '-' && Input.empty()) {
            Input = A;
        } else {
            return Usage();
        }
    }
    if (Input.empty()) return Usage();
    if (Output.empty()) Output = std::filesystem::path(Input).replace_extension(".swf").string();

    std::ifstream In(Input, std::ios::binary);
    if (!In) {
        std::cerr << "pictavo-asc: cannot read " << Input << "\n";
        return 1;
    }
    std::stringstream Source;
    Source << In.rdbuf();
    try {
        TScriptMovie Movie;
        Movie.DelayFrames = Delay;
        Movie.SetCompressed(Compress);
        TScriptCompiler(Input).Compile(Source.str(), Movie.Script);
        Movie.BuildBody();
        Movie.SaveToFile(Output);
    } catch (const EScriptError& E) {
        std::cerr << E.what() << "\n";
        return 1;
    } catch (const std::exception& E) {
        std::cerr << "pictavo-asc: " << E.what() << "\n";
        return 1;
    }
    std::cout << Output << "\n";
    return 0;
}
