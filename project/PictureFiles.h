// The picture files a show takes: one table of kinds and their extensions, for the explorer, the Add Photos
// dialog and every other way a file comes in. A kind is offered only when this machine's libvips has its
// loader, so HEIC, AVIF or JPEG XL appear exactly where they can be read.
#pragma once

#include <string>
#include <vector>

struct TPictureKind {
    std::string Name;                     // as the file dialog names it
    std::vector<std::string> Extensions;  // upper case, with their dot
    std::string Loader;                   // the libvips loader's nickname; empty for the metafiles we draw
};

// Every kind, whether this machine reads it or not.
const std::vector<TPictureKind>& PictureKinds();
// The kinds this machine reads, in the table's order.
const std::vector<TPictureKind>& ReadablePictureKinds();
// True when Name ends, in any case, with an extension of a readable kind.
bool IsPictureFileName(const std::string& Name);
