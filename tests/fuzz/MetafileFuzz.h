// The body of the metafile fuzz targets: the bytes are read as a metafile and, when they are one, drawn by
// the vector canvas into a movie that is then built, and by the picture output into a small image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../builder/MetafileFixtures.h"

// Fontconfig, which finds the fonts, keeps a little of its configuration unreachable for good.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

inline int DrawFuzzedMetafile(const uint8_t* Data, size_t Size, const char* Name) {
    TMetafile M;
    try {
        M.LoadFromBytes(std::vector<uint8_t>(Data, Data + Size), Name);
    } catch (const ESWFError&) {
        return 0;
    }
    DrawWithBothOutputs(M);
    return 0;
}
