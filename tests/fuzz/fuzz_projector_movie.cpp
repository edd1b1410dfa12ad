// libFuzzer target: any bytes as the end of a projector file and as a movie. The trailer gives a movie that
// lies wholly before it or none; the stage size of any movie is read or refused with ESWFError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AppendedMovie.h"
#include "Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size >= 8) {
        uint8_t Trailer[8];
        for (int i = 0; i < 8; ++i) Trailer[i] = Data[Size - 8 + i];
        if (const std::optional<TMoviePlace> Place = FindAppendedMovie(Trailer, Size)) {
            if (Place->Size < 8 || Place->Offset + Place->Size + 8 != Size) std::abort();
        }
    }
    try {
        const TMovieFrame Frame = ReadMovieFrame(std::vector<uint8_t>(Data, Data + Size));
        if (Frame.Width < 1 || Frame.Height < 1 || Frame.Width > 8192 || Frame.Height > 8192) std::abort();
    } catch (const ESWFError&) {
    }
    return 0;
}
