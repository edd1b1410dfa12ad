// libFuzzer target: the Windows metafile reader and its conversion into enhanced-metafile records; bytes that
// would be read as an enhanced metafile are left to fuzz_emf_reader.
#include "MetafileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size >= 4 && Data[0] == 1 && Data[1] == 0 && Data[2] == 0 && Data[3] == 0) return 0;
    return DrawFuzzedMetafile(Data, Size, "fuzz.wmf");
}
