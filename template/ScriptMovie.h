// A movie that runs one compiled script: the frames before it let a player start listening, and a Stop keeps
// the timeline from looping back over them.
#pragma once

#include "SWFActions.h"
#include "SWFObject.h"

class TScriptMovie : public TBasedSWFStream {
  public:
    // A version 8 movie of 100 x 100 pixels at 30 frames per second.
    TScriptMovie();
    TSWFActionList Script;
    int DelayFrames = 0;  // empty frames before the script's frame

    int FrameTagIndex(int) override { return 0; }
    void MoveDefinitions(int, int, int) override {}
    void BuildBody() override;
};
