// Writes a movie with an MP3 event sound, exported as "Music" and started by StartSound, and an ADPCM
// streaming sound of the main timeline; its first frame traces the event sound's duration, its last "end".
//   e2e_sounds FOLDER MP3 WAV   writes FOLDER/sounds.swf and FOLDER/sounds.json (the expected fields)
// Or a movie that holds nothing but the streaming sound of one file (a WAV encoded as 4-bit ADPCM, an MP3
// copied frame for frame), in as many frames as cover the whole sound, for a decoder to read back:
//   e2e_sounds stream FILE OUT.swf
#include <filesystem>
#include <fstream>
#include <iostream>

#include "FlashMovie.h"
#include "FlashSound.h"
#include "FlashSprite.h"
#include "SWFActions.h"
#include "SWFTags.h"

namespace {

constexpr float FrameRate = 12;

// snd = new Sound(); snd.attachSound("Music"); trace(snd.duration);
void TraceDuration(TFlashActionScript& S) {
    S.Push(std::string("snd"));
    S.Push(int64_t(0));
    S.Push(std::string("Sound"));
    S.Actions().Add(std::make_unique<TSWFActionNewObject>());
    S.SetVariable();
    S.Push(std::string("Music"));
    S.Push(int64_t(1));
    S.Push(std::string("snd"));
    S.Actions().Add(std::make_unique<TSWFActionGetVariable>());
    S.Push(std::string("attachSound"));
    S.Actions().Add(std::make_unique<TSWFActionCallMethod>());
    S.Actions().Add(std::make_unique<TSWFActionPop>());
    S.Push(std::string("snd"));
    S.Actions().Add(std::make_unique<TSWFActionGetVariable>());
    S.Push(std::string("duration"));
    S.Actions().Add(std::make_unique<TSWFActionGetMember>());
    S.Actions().Add(std::make_unique<TSWFActionTrace>());
}

int WriteStreamMovie(const std::string& File, const std::string& Out) {
    TFlashMovie M(0, 0, 100, 100, FrameRate, true);
    M.SetVersion(8);
    TFlashSound* Stream = SetStreamSoundFile(M, File);
    if (Stream->IsEmpty()) throw std::runtime_error(File + " could not be read");
    TSWFSoundStreamHead2 Head;
    Stream->FillStreamHead(Head, FrameRate);
    // One frame more than the sound needs: the MP3 blocks lag behind by up to an MP3 frame.
    const uint32_t PerFrame = Head.StreamSoundSampleCount;
    const uint32_t Frames = (Stream->SampleCount() + PerFrame - 1) / PerFrame + 1;
    for (uint32_t i = 0; i < Frames; ++i) M.ShowFrame();
    M.BuildBody();
    M.SaveToFile(Out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "Usage: e2e_sounds FOLDER MP3 WAV | e2e_sounds stream FILE OUT.swf\n";
        return 2;
    }
    try {
        if (std::string(argv[1]) == "stream") return WriteStreamMovie(argv[2], argv[3]);
        TFlashMovie M(0, 0, 200, 100, FrameRate, true);
        M.SetVersion(8);
        M.BackgroundColor() = TSWFRGB{0, 96, 160};
        TFlashSound* Music = M.AddSound(argv[2]);
        M.ExportAssets("Music", Music->CharacterID());
        TFlashSound* Stream = SetStreamSoundFile(M, argv[3]);
        if (Music->IsEmpty() || Stream->IsEmpty()) throw std::runtime_error("a sound file could not be read");
        const int Frames = int((Stream->SampleCount() + 3674) / 3675);

        auto Start = std::make_unique<TSWFStartSound>();
        Start->SoundID = Music->CharacterID();
        M.AddFlashObject(std::move(Start));
        M.PlaceObject(M.AddSprite(), 1);
        TraceDuration(M.FrameActions());
        M.ShowFrame();
        for (int i = 1; i < Frames - 1; ++i) M.ShowFrame();
        M.FrameActions().Push(std::string("end"));
        M.FrameActions().Actions().Add(std::make_unique<TSWFActionTrace>());
        M.FrameActions().Actions().Add(std::make_unique<TSWFActionStop>());
        M.ShowFrame();
        M.BuildBody();

        const std::filesystem::path Folder = argv[1];
        std::filesystem::create_directories(Folder);
        M.SaveToFile((Folder / "sounds.swf").string());
        std::ofstream Json(Folder / "sounds.json");
        Json << "{\"version\":" << int(M.Version()) << ",\"frameCount\":" << M.FrameCount
             << ",\"soundId\":" << Music->CharacterID() << ",\"sampleCount\":" << Music->SampleCount()
             << ",\"sampleRate\":" << Music->SampleRate() << ",\"streamSampleCount\":" << 3675 << "}\n";
        return Json ? 0 : 1;
    } catch (const std::exception& E) {
        std::cerr << "e2e_sounds: " << E.what() << "\n";
        return 1;
    }
}
