/*
 * Keeps one table of picture kinds, each with its upper-case extensions and the nickname of a
 * libvips loader. A second list holds only the kinds whose loader libvips has registered. It is
 * worked out on the first call and kept for the life of the process. A kind with an empty loader
 * always passes into it. IsPictureFileName checks names against that second list, so its answer
 * depends on the loaders this machine has.
 */
#include "PictureFiles.h"

#include <vips/vips.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

const std::vector<TPictureKind>& PictureKinds() {
    static const std::vector<TPictureKind> Kinds = {
        {"JPEG Image File", {".JPG", ".JPEG", ".JPE"}, "jpegload"},
        {"PNG File", {".PNG"}, "pngload"},
        {"WebP File", {".WEBP"}, "webpload"},
        {"TIFF File", {".TIF", ".TIFF"}, "tiffload"},
        {"GIF File", {".GIF"}, "gifload"},
        {"Bitmaps", {".BMP"}, "magickload"},
        {"HEIC and AVIF File", {".HEIC", ".HEIF", ".AVIF"}, "heifload"},
        {"JPEG XL File", {".JXL"}, "jxlload"},
        {"JPEG 2000 File", {".J2K", ".JP2"}, "jp2kload"},
        {"Netpbm", {".PBM", ".PGM", ".PPM", ".PNM"}, "ppmload"},
        {"Enhanced Metafiles", {".EMF"}, ""},
        {"Metafiles", {".WMF"}, ""},
        {"Icons", {".ICO"}, "magickload"},
        {"PSD File", {".PSD"}, "magickload"},
        {"Other pictures", {".TGA", ".PCX", ".DCX", ".WBMP", ".PXM", ".HDP"}, "magickload"},
        {"Camera RAW File",
         {".CR2", ".CRW", ".KDC", ".NEF", ".ORF", ".PTX", ".PEF", ".SRF", ".RAF", ".BAY", ".DNG", ".ARW"},
         "magickload"},
    };
    return Kinds;
}

const std::vector<TPictureKind>& ReadablePictureKinds() {
    // The lambda runs once, on first use. If vips_init fails, the list stays empty for the whole
    // process, and IsPictureFileName then answers false for every name.
    static const std::vector<TPictureKind> Readable = [] {
        // loaders built as modules are known only once libvips has started
        if (vips_init("pictavo")) return std::vector<TPictureKind>();
        std::vector<TPictureKind> Kinds;
        for (const TPictureKind& K : PictureKinds())
            if (K.Loader.empty() || vips_type_find("VipsForeignLoad", K.Loader.c_str()) != 0)
                Kinds.push_back(K);
        return Kinds;
    }();
    return Readable;
}

bool IsPictureFileName(const std::string& Name) {
    std::string Ext = std::filesystem::path(Name).extension().string();
    // The extension is upper-cased to match the table, so "a.jpeg" gives ".JPEG" and is found.
    // Only the last extension counts: "a.tar.png" gives ".PNG". A name with no extension gives an
    // empty string, and no entry in the table is empty, so it matches nothing.
    for (auto& C : Ext) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    for (const TPictureKind& K : ReadablePictureKinds())
        if (std::find(K.Extensions.begin(), K.Extensions.end(), Ext) != K.Extensions.end()) return true;
    return false;
}
