// A probe for engine-composed test shows: it traces "stop T" once the show has stood still at a stop point
// (T its clock in ms) for two frames, so the picture of that stop is on the stage, and lets the page resume
// the show through the external call "resumeShow", or move its clock to a time and play on from there
// through "seekShow" (the page needs allowScriptAccess). Mouse presses of the
// test browser do not reach the movie's listeners, so the page calls in instead.
#pragma once

#include "ScriptCompiler.h"
#include "SlideShowEngine.h"

inline const char* const ShowProbeScript = R"(
var stopProbe = _root.createEmptyMovieClip("stopProbe", 5);
stopProbe.still = 0;
stopProbe.onEnterFrame = function () {
    var show = _global.pictavoPlayer;
    if (show == undefined) return;
    if (!show.paused) {
        this.still = 0;
        return;
    }
    this.still++;
    if (this.still == 2) trace("stop " + show.time);
};
flash.external.ExternalInterface.addCallback("resumeShow", null, function () {
    var show = _global.pictavoPlayer;
    if (show != undefined && show.paused && stopProbe.still >= 2) show.resume();
});
flash.external.ExternalInterface.addCallback("seekShow", null, function (ms) {
    var show = _global.pictavoPlayer;
    if (show == undefined) return;
    show.seek(ms);
    show.resume();
});
)";

inline void AddShowProbe(TSlideShowEngine& Engine) {
    TScriptCompiler("probe.as").Compile(ShowProbeScript, Engine.Movie().FrameActions().Actions());
    Engine.Movie().FlushFrameActions();
}

// Traces "shown Slide0" once the player has put the show's first slide on the stage.
inline void AddStartProbe(TSlideShowEngine& Engine) {
    static const char* Probe = R"(
var start = _root.createEmptyMovieClip("startProbe", 6);
start.onEnterFrame = function () {
    if (_root.pictavo_Slide0 == undefined) return;
    trace("shown Slide0");
    delete this.onEnterFrame;
};
)";
    TScriptCompiler("start.as").Compile(Probe, Engine.Movie().FrameActions().Actions());
    Engine.Movie().FlushFrameActions();
}
