/*
 * Lays out the script's movie as tags, writes them into the body stream and raises the movie's
 * version to the highest version any tag needs.
 */
#include "ScriptMovie.h"

#include <algorithm>

#include "SWFTags.h"

TScriptMovie::TScriptMovie() : TBasedSWFStream(0, 0, 100, 100, 30, true) {
    SetVersion(8);
}

void TScriptMovie::BuildBody() {
    TSWFObjectList Tags;
    for (int i = 0; i < DelayFrames; ++i) Tags.Add(std::make_unique<TSWFShowFrame>());
    auto Action = std::make_unique<TSWFDoAction>(&Script);
    Tags.Add(std::move(Action));
    if (DelayFrames > 0) {
        auto Stop = std::make_unique<TSWFDoAction>();
        Stop->Actions().Add(std::make_unique<TSWFActionStop>());
        Tags.Add(std::move(Stop));
    }
    Tags.Add(std::make_unique<TSWFShowFrame>());
    Tags.Add(std::make_unique<TSWFEnd>());

    BodyStream().SetSize(0);
    BodyStream().SetPosition(0);
    TBitsEngine BE(BodyStream());
    int V = Version();
    FrameCount = 0;
    for (const auto& T : Tags) {
        T->WriteToStream(BE);
        V = std::max(V, T->MinVersion());
        // Tag code 1 is ShowFrame, so with DelayFrames 2 the frames are two empty ones plus the
        // script's frame, giving FrameCount 3.
        if (T->TagID == 1) ++FrameCount;
    }
    SetVersion(static_cast<uint8_t>(V));
}
