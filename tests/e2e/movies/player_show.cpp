// Writes a slideshow movie laid out as the engine lays it out, played by the template's player script:
// a "ScriptContainer" sprite (ID 1000, depth 1000) whose frame sets the player's variables, solid-coloured
// slides exported as Slide0.., and the player compiled into the main timeline's frame. A probe script traces
// which slide clips are on the stage whenever that changes.
// A show paused at a stop point is resumed two seconds later, as the navigation bar would; with --hold it
// stays paused until the page calls "resumeShow", and "stop T" is traced once it stands still (ShowProbe.h).
//   e2e_player_show PLAYER.as OUT.swf [--end TEXT] [--sync] [--third TEXT] [--stop MS[,MS...]] [--hold]
// --end gives the inner text of the end element (default "<Stop />"), --sync the real-time clock, --third
// the inner text of the third slide's action after its Layer (default: a slide-in from the right), --stop
// the stop points, --sound an MP3 file exported as Sound0 and played from 1000 ms for 1000 ms; the probe then
// traces "sound on", "sound heard" (its position moves) and "sound off".
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "FlashMovie.h"
#include "FlashSound.h"
#include "FlashSprite.h"
#include "SWFShapes.h"
#include "ScriptCompiler.h"
#include "ShowProbe.h"

namespace {

constexpr int Width = 200, Height = 150;

// A rectangle of one colour, Width x Height pixels with its top-left corner at the origin.
class TSolidRect : public TFlashVisualObject {
  public:
    TSolidRect(uint8_t R, uint8_t G, uint8_t B) {
        Shape_.ShapeBounds = TSWFKeptRect(0, 0, Width * 20, Height * 20);
        auto Fill = std::make_unique<TSWFColorFill>();
        Fill->Color.R = R;
        Fill->Color.G = G;
        Fill->Color.B = B;
        Shape_.FillStyles.Add(std::move(Fill));
        auto Move = std::make_unique<TSWFStyleChangeRecord>();
        Move->SetMoveTo(0, 0);
        Move->SetFillStyle1(1);
        Shape_.Records.Add(std::move(Move));
        for (auto [X, Y] :
             {std::pair{Width * 20, 0}, {0, Height * 20}, {-Width * 20, 0}, {0, -Height * 20}}) {
            auto E = std::make_unique<TSWFStraightEdgeRecord>();
            E->DeltaX = X;
            E->DeltaY = Y;
            Shape_.Records.Add(std::move(E));
        }
    }
    SWF_RECORD_COPY(TSolidRect)
    void WriteToStream(TBitsEngine& BE) override {
        Shape_.ShapeID = CharacterID();
        Shape_.WriteToStream(BE);
    }

  private:
    TSWFDefineShape Shape_;
};

// The timeline script: the fade through black of two slides, then a third sliding in from the right.
const char* Script =
    "<Slide0></Slide0>"
    "<Slide1><Action start=\"0\" duration=\"5\" ease=\"0\" restore=\"0\"><Layer type=\"num\" value=\"1\"/>"
    "<Start x=\"0\" y=\"0\" /><Finish x=\"0\" y=\"0\" /></Action>"
    "<Action start=\"2000\" duration=\"1000\" ease=\"0\" restore=\"0\"><Layer type=\"num\" value=\"1\"/>"
    "<Start rcolor=\"0\" gcolor=\"0\" bcolor=\"0\" /><Finish rcolor=\"-255\" gcolor=\"-255\" bcolor=\"-255\" "
    "/>"
    "</Action></Slide1>"
    "<Slide2><Action start=\"3000\" duration=\"1000\" ease=\"0\" restore=\"0\"><Layer type=\"num\" "
    "value=\"2\"/>"
    "<Start rcolor=\"-255\" gcolor=\"-255\" bcolor=\"-255\" alpha=\"0\" />"
    "<Finish rcolor=\"0\" gcolor=\"0\" bcolor=\"0\" alpha=\"100\" /></Action></Slide2>"
    "<Slide3><Action start=\"4000\" duration=\"1000\" ease=\"0\" restore=\"0\"><Layer type=\"num\" "
    "value=\"3\"/>";
// The third slide either slides in from the right or, given an effect element, is revealed by it in place.
const char* SlideIn = "<Start x=\"200\" y=\"0\" /><Finish x=\"0\" y=\"0\" />";

const char* Probe = R"(
var probe = _root.createEmptyMovieClip("probe", 1);
var shown = "";
probe.onEnterFrame = function () {
    var names = [];
    for (var i = 0; i < 4; i++) if (_root["pictavo_Slide" + i] != undefined) names.push("Slide" + i);
    if (names.join(",") != shown) {
        shown = names.join(",");
        trace(getTimer() + " " + shown);
    }
};
var pausedAt = -1, heard = "off";
function listen(sound) {
    var now = sound == null ? "off" : heard == "off" ? "on" : sound.position > 0 ? "heard" : heard;
    if (now != heard) trace(getTimer() + " sound " + now);
    heard = now;
}
probe.onEnterFrame2 = probe.onEnterFrame;
probe.onEnterFrame = function () {
    this.onEnterFrame2();
    var show = _global.pictavoPlayer;
    if (show == undefined) return;
    if (show.sounds.length > 0) listen(show.sounds[0].actions[0].playing);
    if (!show.paused || _global.pictavoHold) {
        pausedAt = -1;
        return;
    }
    if (pausedAt < 0) pausedAt = getTimer();
    if (getTimer() - pausedAt >= 2000) show.resume();
};
)";

}  // namespace

int main(int argc, char** argv) {
    std::string End = "<Stop />", Third = SlideIn;
    bool Sync = false, Hold = false;
    std::vector<int64_t> Stops;
    std::string Sound;
    for (int i = 3; i < argc; ++i) {
        const std::string A = argv[i];
        if (A == "--sync")
            Sync = true;
        else if (A == "--end" && i + 1 < argc)
            End = argv[++i];
        else if (A == "--third" && i + 1 < argc)
            Third = argv[++i];
        else if (A == "--sound" && i + 1 < argc)
            Sound = argv[++i];
        else if (A == "--stop" && i + 1 < argc) {
            std::stringstream List(argv[++i]);
            for (std::string Item; std::getline(List, Item, ',');) Stops.push_back(std::atoll(Item.c_str()));
        } else if (A == "--hold")
            Hold = true;
        else
            argc = 0;
    }
    if (argc < 3) {
        std::cerr << "Usage: e2e_player_show PLAYER.as OUT.swf [--end TEXT] [--sync] [--third TEXT] [--stop "
                     "MS[,MS...]] "
                     "[--hold]\n";
        return 2;
    }
    try {
        std::ifstream In(argv[1], std::ios::binary);
        std::stringstream Player;
        Player << In.rdbuf();
        if (!In) throw std::runtime_error(std::string("cannot read ") + argv[1]);

        TFlashMovie M(0, 0, Width, Height, 25, true);
        M.SetVersion(8);
        M.NextCharacterID = 1000;
        TFlashSprite* Container = M.AddSprite();
        M.PlaceObject(Container, 1000)->SetName("ScriptContainer");

        const uint8_t Colours[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (int i = 0; i < 4; ++i) {
            auto* Rect = M.RegisterCharacter(
                std::make_unique<TSolidRect>(Colours[i][0], Colours[i][1], Colours[i][2]));
            M.ExportAssets("Slide" + std::to_string(i), M.AddSprite(Rect)->CharacterID());
        }

        TFlashActionScript& Vars = Container->FrameActions();
        std::string Sounds;
        if (!Sound.empty()) {
            TFlashSound* Music = M.AddSound(Sound);
            if (Music->IsEmpty()) throw std::runtime_error("cannot read " + Sound);
            M.ExportAssets("Sound0", Music->CharacterID());
            Sounds = "<Sound0><Action start=\"1000\" duration=\"1000\"/></Sound0>";
        }
        Vars.SetVar("script",
                    Script + Third + "</Action></Slide3><EndAction>" + End + "</EndAction>" + Sounds, true);
        Vars.SetVar("FPS", int64_t(25), true);
        Vars.SetVar("syncToTime", Sync, true);
        Vars.SetVar("endDuration", int64_t(1000), true);
        Vars.Push(std::string("stopPoints"));
        // the array literal takes its elements last first
        for (auto It = Stops.rbegin(); It != Stops.rend(); ++It) Vars.Push(*It);
        Vars.Push(int64_t(Stops.size()));
        Vars.InitArray();
        Vars.DefineLocal();
        Container->ShowFrame();

        TScriptCompiler("probe.as").Compile(Probe, M.FrameActions().Actions());
        if (Hold) {
            TScriptCompiler("hold.as").Compile("_global.pictavoHold = true;", M.FrameActions().Actions());
            TScriptCompiler("stops.as").Compile(ShowProbeScript, M.FrameActions().Actions());
        }
        TScriptCompiler(argv[1]).Compile(Player.str(), M.FrameActions().Actions());
        M.ShowFrame();
        M.BuildBody();
        M.SaveToFile(argv[2]);
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "e2e_player_show: " << E.what() << "\n";
        return 1;
    }
}
