// libFuzzer target: any bytes taken as the EMF+ records of a file that has no plain copy of its drawing (the
// records after an EMF+ header, in one comment of an enhanced metafile) are drawn by both outputs of the
// record walker.
#include "MetafileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TEmfPlusRecords Records;
    std::vector<uint8_t> Comment = Records.Comment();
    // The fuzzed bytes follow the header, inside the same comment.
    Comment.insert(Comment.end(), Data, Data + Size);
    while (Comment.size() % 4) Comment.push_back(0);
    const uint32_t DataSize = static_cast<uint32_t>(Comment.size() - 4);
    for (int i = 0; i < 4; ++i) Comment[i] = static_cast<uint8_t>(DataSize >> (8 * i));
    DrawWithBothOutputs(MetafileOf(TEMFFile(64, 48).Raw(emr::GDICOMMENT, Comment).Finish(), "fuzz.emf"));
    return 0;
}
