/*
 * Builds the text that --version prints: the program's name and version, then one line for each
 * library. Qt, libvips, FFmpeg, zlib, FreeType and fontconfig report the version loaded at run
 * time. libjpeg's comes from the headers it was built with.
 */
#include "Versions.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <vips/vips.h>
#include <zlib.h>

#include <QtGlobal>
#include <cstdio>
// libjpeg needs size_t and FILE declared before it
#include <jpeglib.h>

#include "AppInfo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace {

// Joins three numbers with dots, so 2, 13, 2 gives "2.13.2".
std::string Dotted(unsigned Major, unsigned Minor, unsigned Patch) {
    return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Patch);
}

std::string FreeTypeVersion() {
    FT_Library Library = nullptr;
    // When FreeType cannot start, the version of the headers built against is reported instead.
    if (FT_Init_FreeType(&Library) != 0) return Dotted(FREETYPE_MAJOR, FREETYPE_MINOR, FREETYPE_PATCH);
    FT_Int Major = 0, Minor = 0, Patch = 0;
    FT_Library_Version(Library, &Major, &Minor, &Patch);
    // The library is freed once its version is read.
    FT_Done_FreeType(Library);
    return Dotted(static_cast<unsigned>(Major), static_cast<unsigned>(Minor), static_cast<unsigned>(Patch));
}

std::string JpegVersion() {
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
    // libjpeg-turbo tells its version only to the compiler.
    constexpr unsigned N = LIBJPEG_TURBO_VERSION_NUMBER;
    // N packs the parts as major*1000000 + minor*1000 + patch, so 2001005 splits into 2, 1 and 5,
    // giving "2.1.5".
    return "libjpeg-turbo " + Dotted(N / 1000000, N / 1000 % 1000, N % 1000) + " (libjpeg " +
           std::to_string(JPEG_LIB_VERSION) + ")";
#else
    return "libjpeg " + std::to_string(JPEG_LIB_VERSION);
#endif
}

std::string LibAvVersion(const char* Name, unsigned Version) {
    return std::string(Name) + " " +
           Dotted(AV_VERSION_MAJOR(Version), AV_VERSION_MINOR(Version), AV_VERSION_MICRO(Version));
}

}  // namespace

std::string VersionText() {
    const int Fc = FcGetVersion();
    std::string Text = std::string(appinfo::Name) + " " + appinfo::Version + "\n";
    Text += std::string("Qt ") + qVersion() + "\n";
    Text += std::string("libvips ") + vips_version_string() + "\n";
    // The FFmpeg release text comes first, then the two libraries' own numbers.
    Text += std::string("FFmpeg ") + av_version_info() + " (" +
            LibAvVersion("libavformat", avformat_version()) + ", " +
            LibAvVersion("libavcodec", avcodec_version()) + ")\n";
    Text += std::string("zlib ") + zlibVersion() + "\n";
    Text += JpegVersion() + "\n";
    Text += "FreeType " + FreeTypeVersion() + "\n";
    // The fontconfig number packs major*10000 + minor*100 + revision, so 21401 gives "2.14.1".
    Text += "fontconfig " +
            Dotted(static_cast<unsigned>(Fc / 10000), static_cast<unsigned>(Fc / 100 % 100),
                   static_cast<unsigned>(Fc % 100)) +
            "\n";
    return Text;
}
