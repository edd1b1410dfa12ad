#pragma once
// FFmpeg's own text for one of its error codes.

#include <string>

extern "C" {
#include <libavutil/error.h>
}

inline std::string AvError(int Code) {
    char Text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(Code, Text, sizeof Text);
    return Text;
}
