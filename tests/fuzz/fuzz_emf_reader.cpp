// libFuzzer target: any bytes read as an enhanced metafile either raise ESWFError or are drawn by both
// outputs of the record walker.
#include "MetafileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return DrawFuzzedMetafile(Data, Size, "fuzz.emf");
}
