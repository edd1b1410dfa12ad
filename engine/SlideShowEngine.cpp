/*
 * Builds a slideshow as one SWF movie: the constructor makes the movie and places an empty
 * "ScriptContainer" sprite, each Add call turns a file into an exported slide sprite or sound, and
 * Compose writes the timeline script and settings into that container before importing the player
 * template's parts. The template is one resource holding the player, preloader and navigation bar
 * parts in that order, each after a 3-byte length. Character IDs start at 1000 and are checked
 * before each slide, sound and composition. Slides and sounds must all be added before Compose,
 * which must succeed before SaveToFile writes anything.
 */
#include "SlideShowEngine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "FlashCanvas.h"
#include "FlashExternalMovie.h"
#include "FlashImage.h"
#include "FlashShape.h"
#include "FlashSound.h"
#include "FlashSprite.h"
#include "Metafile.h"
#include "SWFReader.h"
#include "TemplateResource.h"

namespace {

// Depth at which the constructor places the sprite that carries the script variables.
constexpr uint16_t ScriptContainerDepth = 1000;
constexpr uint16_t FirstShowID = 1000;  // the "ScriptContainer" sprite; slides and sounds follow it
// Kept free for the characters of the preloader and the navigation bar.
constexpr uint16_t ReservedIDs = 256;
// Depth of the preloader's placed object, which AddPlayer removes.
constexpr uint16_t PreloaderDepth = 1;
// Added to the depth of every PlaceObject2 tag of the navigation bar part.
constexpr uint16_t ControllerDepthOffset = 100;
// Indexed by template part number (0 player, 1 preloader, 2 navigation bar) for error texts.
const char* const PartNames[] = {"player", "preloader", "navigation bar"};

// Extension without its dot, cut to 4 characters and lower-cased: "Photo.JPEG" gives "jpeg",
// "a.tiff2" gives "tiff", a name without extension gives "".
std::string LowerExtension(const std::string& FileName) {
    std::string Ext = std::filesystem::path(FileName).extension().string();
    if (!Ext.empty()) Ext.erase(0, 1);
    Ext = Ext.substr(0, 4);
    for (char& C : Ext) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Ext;
}

// A system colour (top byte set) has no meaning outside the desktop it came from; its RGB bytes are used.
TSWFRGB ColorToRGB(TColorValue Color) {
    // Low byte is red, next green, next blue; the top byte is dropped by the casts.
    return TSWFRGB(static_cast<uint8_t>(Color), static_cast<uint8_t>(Color >> 8),
                   static_cast<uint8_t>(Color >> 16));
}

// A movie the reader could not read whole: not an SWF movie at all, or cut short before its End tag. The
// reader keeps a record it cannot parse as raw bytes, which are copied back as they were; in a slide that is
// how the movie's own player would find it, but in a template part, which this program makes, such a record
// is damage (RecordsMustParse). Returns what is wrong, or "" (an empty tag stream, as a template part may
// be, included).
std::string Damage(const TSWFStreamReader& Reader, bool RecordsMustParse) {
    // Checks run from the coarsest fault down; the first one found is the one reported.
    if (!Reader.IsValid) return "it is not an SWF movie";
    // Tag ID 0 is the End tag, so a last tag of any other kind means the stream was cut short.
    if (!Reader.TagList.empty() && Reader.TagList.back()->TagID != 0) return "it ends before its End tag";
    if (RecordsMustParse)
        for (const auto& Tag : Reader.TagList)
            if (Tag->TagID == TSWFByteCodeTag::RawTagID)
                return "the tag at byte " + std::to_string(Tag->Position) + " of its body cannot be read";
    // The reader read the whole movie with no fault to report.
    return "";
}

// An action record holds at most 65535 bytes, so a longer text (the script of a show of some hundred
// slides) is pushed in pieces, which the player joins with StringAdd before it defines the variable. The
// pieces end at element borders, or at least between characters.
void DefineLocalText(TFlashActionScript& Script, const std::string& Name, const std::string& Text) {
    // A margin under the 65535-byte record limit for the push opcode's own bytes.
    constexpr size_t PieceSize = 60000;
    if (Text.size() <= PieceSize) {
        Script.SetVar(Name, Text, true);
        return;
    }
    Script.Push(Name);
    // Worked case: a 130000-byte text cuts its first piece just before the last '<' at or below
    // 60000, the next piece before the last '<' at or below its start plus 60000, and so on.
    for (size_t At = 0; At < Text.size();) {
        size_t End = std::min(Text.size(), At + PieceSize);
        // Only pieces that are not the last are cut; the last one runs to the end of the text.
        if (End < Text.size()) {
            const size_t Border = Text.rfind('<', End);
            // Without a '<' past the piece's start, End steps back over UTF-8 continuation bytes
            // (10xxxxxx) so no multi-byte character is split.
            if (Border != std::string::npos && Border > At)
                End = Border;
            else
                while (End > At + 1 && (static_cast<uint8_t>(Text[End]) & 0xC0) == 0x80) --End;
        }
        if (At == 0) {
            Script.Push(Text.substr(0, End));  // joins the name's Push
        } else {
            // From the second piece on, each push is followed by StringAdd, which joins it to the
            // text already on the stack.
            Script.Actions().Add(std::make_unique<TSWFActionPush>())->AddValue(Text.substr(At, End - At));
            Script.Actions().Add(std::make_unique<TSWFActionStringAdd>());
        }
        At = End;
    }
    // Pops the joined text and the name pushed first, defining the local variable.
    Script.DefineLocal();
}

}  // namespace

TSlideShowEngine::TSlideShowEngine(int32_t W, int32_t H, uint8_t Rate)
    : Width(W), Height(H), FrameRate(Rate) {
    // Compressed version 8 movie; Compose later sets its size and rate again from the public
    // fields.
    Movie_ = std::make_unique<TFlashMovie>(0, 0, W, H, Rate, true);
    Movie_->SetCompressed(true);
    Movie_->SetVersion(8);
    // The container sprite takes ID 1000; slides and sounds take the IDs after it.
    Movie_->NextCharacterID = FirstShowID;
    TFlashSprite* Container = Movie_->AddSprite();
    Movie_->PlaceObject(Container, ScriptContainerDepth)->SetName("ScriptContainer");
    // An empty name loads the default template resource; a missing resource raises from the
    // constructor.
    LoadTemplate("");
}

TSlideShowEngine::~TSlideShowEngine() = default;

void TSlideShowEngine::LoadTemplate(const std::string& Name) {
    const std::string Resource = Name.empty() ? TemplateResourceName : Name;
    const std::vector<uint8_t>* Bytes = FindResource(Resource, TemplateResourceType);
    if (!Bytes) throw ESWFError("The resource \"" + Resource + "\" of the player template was not found");
    // Cleared first so a second template replaces the first instead of following it.
    Template_.Clear();
    Template_.Write(Bytes->data(), Bytes->size());
    Template_.SetPosition(0);
}

// ---- Slides and sounds ------------------------------------------------------------------------------------

void TSlideShowEngine::CheckIDsLeft() const {
    // Character IDs are 16-bit: past the last one they would start again from 0 over the show's own.
    if (Movie_->NextCharacterID < FirstShowID || Movie_->NextCharacterID > 0xFFFF - ReservedIDs)
        throw ESWFError("The show holds more slides and sounds than one movie can take");
}

// Checked before the push, so a refused slide leaves Slides unchanged.
TSSObject* TSlideShowEngine::NewSlide() {
    CheckIDsLeft();
    Slides.push_back(std::make_unique<TSSObject>());
    return Slides.back().get();
}

void TSlideShowEngine::ExportSlide(const TSSObject& Slide) {
    // Names the export after the slide's place in Slides, so the slide must already be the last
    // entry; the third slide becomes "Slide2".
    Movie_->ExportAssets("Slide" + std::to_string(Slides.size() - 1), Slide.Sprite->CharacterID());
}

// Fit asks a picture to stretch over the show (fill mode 0) instead of keeping its own size (3),
// and a metafile to take the show's size instead of 0 x 0.
TSSObject* TSlideShowEngine::AddSlide(const std::string& FileName, bool Fit) {
    const std::string Ext = LowerExtension(FileName);
    if (Ext == "swf") return AddMovieSlide(FileName, Fit);
    if (Ext == "emf" || Ext == "wmf")
        return AddMetafileFileSlide(FileName, Fit ? Width : 0, Fit ? Height : 0);
    return AddImageSlide(FileName, Width, Height, Fit ? 0 : 3);
}

TSSObject* TSlideShowEngine::AddImageSlide(const std::string& FileName, int32_t W, int32_t H,
                                           uint8_t FillMode) {
    TSSObject* Slide = NewSlide();
    TFlashImage* Image = nullptr;
    try {
        Image = Movie_->AddImage(FileName);
    } catch (const ESWFError& E) {
        throw ESWFError("The picture \"" + FileName + "\" cannot be made a slide: " + E.what());
    }
    // A 32-bit bitmap is stored as JPEG; any other picture not already JPEG gets lossless data.
    if (!Image->AsJPEG() && Image->HasBitmap() && Image->BMPReader().BitCount() == 32) Image->SetAsJPEG(true);
    if (!Image->AsJPEG()) Image->MakeLosslessData();
    // Mode 3 replaces the given size with the picture's own, so W and H are ignored for it.
    if (FillMode == 3) {
        W = Image->Width();
        H = Image->Height();
    }
    Slide->Width = W;
    Slide->Height = H;
    TFlashShape* Shape = Movie_->AddRectangle(0, 0, W, H);
    if (FillMode <= 3) {
        // Maps fill mode 0 and 1 to shape fill 1, 2 to 2 and 3 to 0; a mode above 3 gets no image
        // fill at all.
        static const int ShapeFillMode[] = {1, 1, 2, 0};
        Shape->SetImageFill(*Image, ShapeFillMode[FillMode], 1, 1);
    }
    Slide->Sprite = Movie_->AddSprite(Shape);
    // Releases the decoded bitmap after the sprite is built.
    if (!Image->AsJPEG() && Image->HasBitmap()) Image->BMPReader().FreeBitmap();
    ExportSlide(*Slide);
    return Slide;
}

TSSObject* TSlideShowEngine::AddPhotoSlide(const std::string& Photo, int32_t W, int32_t H) {
    TSSObject* Slide = NewSlide();
    Slide->Width = W;
    Slide->Height = H;
    Slide->Photo = Photo;
    TFlashShape* Shape = Movie_->AddRectangle(0, 0, W, H);
    // Alpha 0 makes the rectangle invisible while it still gives the sprite its W x H bounds.
    TSWFRGBA Clear(true);
    Clear.SetA(0);
    Shape->AddSolidFill(Clear);
    Slide->Sprite = Movie_->AddSprite(Shape);
    ExportSlide(*Slide);
    return Slide;
}

TSSObject* TSlideShowEngine::AddMovieSlide(const std::string& FileName, bool Fit) {
    TFlashExternalMovie* Imported = nullptr;
    std::string Fault;
    try {
        Imported = Movie_->AddExternalMovie(FileName, 3, true);
        // Raw records are accepted here: a slide movie's unreadable records are copied back
        // unchanged.
        Fault = Damage(Imported->Reader(), false);
    } catch (const ESWFError& E) {
        Fault = E.what();
    }
    // Faults raised while reading and faults found by Damage both reach the caller with the file
    // name.
    if (!Fault.empty()) throw ESWFError("The movie \"" + FileName + "\" cannot be made a slide: " + Fault);
    return AddExternalMovieSlide(*Imported, Fit);
}

TSSObject* TSlideShowEngine::AddMetafileSlide(const TMetafile& Metafile, int32_t W, int32_t H) {
    TSSObject* Slide = NewSlide();
    TFlashCanvas& Canvas = Movie_->Canvas();
    // A drawing shows on white paper whatever the stage's colour, as it does in every viewer.
    Canvas.Paper = true;
    // Stretched only when both sizes are given; otherwise drawn at the metafile's own width and
    // height.
    if (W != 0 && H != 0)
        Canvas.DrawMetafile(TRect{0, 0, W, H}, Metafile, true);
    else
        Canvas.DrawMetafile(TRect{0, 0, Metafile.Width(), Metafile.Height()}, Metafile, false);
    // The slide's sprite is the canvas's root sprite.
    Slide->Sprite = Canvas.RootSprite();
    Slide->Width = W;
    Slide->Height = H;
    ExportSlide(*Slide);
    return Slide;
}

TSSObject* TSlideShowEngine::AddMetafileFileSlide(const std::string& FileName, int32_t W, int32_t H) {
    TMetafile Metafile;
    Metafile.LoadFromFile(FileName);
    return AddMetafileSlide(Metafile, W, H);
}

TSSObject* TSlideShowEngine::AddExternalMovieSlide(TFlashExternalMovie& Imported, bool Fit) {
    TSSObject* Slide = NewSlide();
    const TRect& Frame = Imported.Reader().FrameSize;
    // The frame is in twips, 20 to a pixel: a 8000 x 6000 twip frame gives 400 x 300.
    const int32_t SW = (Frame.Right - Frame.Left) / 20, SH = (Frame.Bottom - Frame.Top) / 20;
    if (Fit && SW != Width && SH != Height && SW > 0 && SH > 0) {
        Slide->Sprite = Movie_->AddSprite();
        // The imported sprite is wrapped in a new sprite and scaled: a 400 x 300 movie in an 800 x
        // 600 show gets 2.0, 2.0.
        Slide->Sprite->PlaceObject(Imported.Sprite(), 1)
            ->SetScale(static_cast<float>(Width) / static_cast<float>(SW),
                       static_cast<float>(Height) / static_cast<float>(SH));
    } else {
        // Otherwise the imported sprite itself is the slide, and the slide records the movie's own
        // size.
        Slide->Sprite = Imported.Sprite();
        Slide->Width = SW;
        Slide->Height = SH;
    }
    ExportSlide(*Slide);
    return Slide;
}

TSSSound* TSlideShowEngine::AddSound(const std::string& FileName, const TSoundEnvelope& Envelope) {
    CheckIDsLeft();
    auto Sound = std::make_unique<TSSSound>();
    // The index equals the sound's place in Sounds and names its export: the first sound is
    // "Sound0".
    Sound->Index = static_cast<int32_t>(Sounds.size());
    TSSSound* P = Sound.get();
    Sounds.push_back(std::move(Sound));
    // The envelope is applied to the samples read from the file before the sound is added.
    TFlashSound* Character = Movie_->AddSound(FileName, ReadEnvelopedMusic(FileName, Envelope));
    Movie_->ExportAssets("Sound" + std::to_string(P->Index), Character->CharacterID());
    return P;
}

TSSSound* TSlideShowEngine::AddSound(const std::string& FileName) {
    CheckIDsLeft();
    auto Sound = std::make_unique<TSSSound>();
    Sound->Index = static_cast<int32_t>(Sounds.size());
    TSSSound* P = Sound.get();
    Sounds.push_back(std::move(Sound));
    TFlashSound* Character = Movie_->AddSound(FileName);
    // The sound reader leaves a file it cannot read empty; a show would play silence in its place.
    if (Character->IsEmpty())
        throw ESWFError("The sound \"" + FileName +
                        "\" cannot be read: it is no music file the movie can hold");
    Movie_->ExportAssets("Sound" + std::to_string(P->Index), Character->CharacterID());
    return P;
}

int32_t TSlideShowEngine::TotalDuration() const {
    // Sums in 64 bits so Start + Duration cannot overflow; the result is clamped to INT32_MAX.
    int64_t End = 0;
    for (const auto& Slide : Slides)
        for (const auto& Action : Slide->Actions)
            End = std::max<int64_t>(End, int64_t{Action->Start} + Action->Duration);
    // Example: actions ending at 5000 and 8000 ms with EndDuration 2000 give 10000.
    return static_cast<int32_t>(std::min<int64_t>(End + EndDuration, INT32_MAX));
}

// ---- Composition ------------------------------------------------------------------------------------------

void TSlideShowEngine::Compose() {
    // Checked again so a show whose IDs ran out is not composed at all.
    CheckIDsLeft();
    Movie_->SetWidth(Width);
    Movie_->SetHeight(Height);
    Movie_->SetFrameRate(FrameRate);
    if (FullScreen) {
        Movie_->FrameActions().FSCommand("fullscreen", "true");
        // The full-screen command is flushed into the current frame before anything else is added.
        Movie_->FlushFrameActions();
    }
    // A seed from the clock, so each composed movie is seeded differently.
    Movie_->SeedRandom(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Movie_->BackgroundColor() = ColorToRGB(BackgroundColor_);

    const std::string Script =
        ScriptText(Slides, EndActionText(Loop, ReplayCount, EndLoadMovieURL, EndURL, EndURLTarget), Sounds);
    // Item 0 is the ScriptContainer the constructor added first; its actions are emptied before
    // the variables are written.
    TFlashActionScript& Vars = Movie_->Sprites().Item(0)->FrameActions();
    Vars.Actions().Clear();
    DefineLocalText(Vars, "script", Script);
    Vars.SetVar("FPS", int64_t{FrameRate}, true);
    Vars.SetVar("syncToTime", SyncToTime, true);
    Vars.SetVar("endDuration", int64_t{EndDuration}, true);
    // The array is pushed last element first, since InitArray pops its count and then element 0
    // first.
    Vars.Push(std::string("stopPoints"));
    int64_t Pushed = 0;
    // Without a navigation bar the array is defined empty.
    if (ControllerMode != 0) {
        int64_t Last = -1;
        // Going backwards and skipping a value equal to the one just pushed drops only adjacent
        // repeats: StopPoints {1000, 1000, 3000} pushes 3000, 1000 and count 2, giving [1000,
        // 3000].
        for (auto It = StopPoints.rbegin(); It != StopPoints.rend(); ++It) {
            if (*It == Last) continue;
            Last = *It;
            Vars.Push(Last);
            ++Pushed;
        }
    }
    Vars.Push(Pushed);
    Vars.InitArray();
    Vars.DefineLocal();

    // Order matters: the preloader goes in first, AddPlayer then removes its placed object, and
    // the navigation bar comes after the player.
    if (Preloader) AddPreloader();
    AddPlayer();
    if (ControllerMode != 0)
        AddController();
    else if (Preloader)
        Movie_->ShowFrame();  // the navigation bar's frames would otherwise close the content's frame
    // Composed_ is set only after the body is built, so a throw anywhere above leaves SaveToFile
    // refusing.
    Movie_->BuildBody();
    Composed_ = true;
}

void TSlideShowEngine::SaveToFile(const std::string& FileName) {
    // A show whose composing failed would make a movie without its player or its body.
    if (!Composed_) throw ESWFError("The show is not composed; \"" + FileName + "\" is not written");
    Movie_->SaveToFile(FileName);
}

uint32_t TSlideShowEngine::ReadPartLength(int Index) {
    uint8_t Bytes[3];
    if (Template_.Read(Bytes, 3) != 3)
        throw ESWFError(std::string("The player template ends before the length of its ") + PartNames[Index] +
                        " part");
    // Three bytes, low byte first: 0x10, 0x27, 0x00 gives 10000.
    return Bytes[0] | Bytes[1] << 8 | Bytes[2] << 16;
}

uint32_t TSlideShowEngine::SeekTemplatePart(int Index) {
    // Parts are found from the start each time, skipping each earlier part by its length prefix.
    Template_.SetPosition(0);
    for (int I = 0; I < Index; ++I) {
        const uint32_t Skip = ReadPartLength(I);
        // A length that runs past the resource raises an error naming the part it belongs to.
        if (Template_.Remaining() < Skip)
            throw ESWFError(std::string("The ") + PartNames[I] +
                            " part runs past the end of the player template");
        Template_.SetPosition(Template_.Position() + Skip);
    }
    // Leaves the stream at the first byte of part Index, which MakeTemplateMovie then reads.
    return ReadPartLength(Index);
}

void TSlideShowEngine::MakeTemplateMovie(TMemoryStream& Target, uint32_t Length) {
    // Reads from the current position, so SeekTemplatePart must come first.
    if (Template_.Remaining() < Length) throw ESWFError("A part runs past the end of the player template");
    const uint8_t Start[] = {'F', 'W', 'S', 8, 0, 0, 0, 0};
    Target.Write(Start, sizeof Start);
    TBitsEngine BE(Target);
    // The stage rectangle in twips, 20 to a pixel.
    BE.WriteRect(TRect{0, 0, Width * 20, Height * 20});
    const uint8_t RateAndCount[] = {0, 0, 0, 0};
    Target.Write(RateAndCount, sizeof RateAndCount);
    std::vector<uint8_t> Part(Length);
    Template_.Read(Part.data(), Length);
    // The part is stored with every byte complemented; complementing again restores it.
    for (uint8_t& Byte : Part) Byte = static_cast<uint8_t>(~Byte);
    Target.Write(Part.data(), Part.size());
}

TFlashExternalMovie* TSlideShowEngine::ImportPart(int Index, const std::string& ReplacementFile, uint8_t Mode,
                                                  bool AutoID) {
    // A replacement is used only when it names an existing regular file; otherwise the template's
    // part is imported.
    const bool Replaced = !ReplacementFile.empty() && std::filesystem::is_regular_file(ReplacementFile);
    const std::string Part = Replaced ? "file \"" + ReplacementFile + "\" of the " + PartNames[Index]
                                      : std::string(PartNames[Index]) + " part of the player template";
    // The lengths of the template's parts name the part themselves when they are cut short.
    const uint32_t Length = Replaced ? 0 : SeekTemplatePart(Index);
    TFlashExternalMovie* Imported = nullptr;
    std::string Fault;
    try {
        if (Replaced) {
            Imported = Movie_->AddExternalMovie(ReplacementFile, Mode, AutoID);
        } else {
            TMemoryStream Stream;
            MakeTemplateMovie(Stream, Length);
            Stream.SetPosition(0);
            Imported = Movie_->AddExternalMovie(Stream, Mode, AutoID);
        }
        // Strict parsing applies only to template parts; a replacement file is judged like a slide
        // movie.
        Fault = Damage(Imported->Reader(), !Replaced);
    } catch (const ESWFError& E) {
        Fault = E.what();
    }
    if (!Fault.empty()) throw ESWFError("The " + Part + " is damaged: " + Fault);
    return Imported;
}

void TSlideShowEngine::StartIDRange(uint16_t Planned) {
    // A show too large for the plan moves the part above its own characters instead of overwriting them.
    Movie_->NextCharacterID = std::max(Movie_->NextCharacterID, Planned);
}

void TSlideShowEngine::AppendSettings(TFlashExternalMovie& Part, const std::string& Name,
                                      const std::function<void(TFlashActionScript&)>& Append) {
    // Without a sprite of that name, or without a DoAction (tag 12) in it, the settings are
    // silently not added.
    auto* Sprite = dynamic_cast<TSWFDefineSprite*>(Part.Reader().FindObjectByName(Name));
    if (!Sprite) return;
    for (const auto& Tag : Sprite->ControlTags) {
        auto* DoAction = dynamic_cast<TSWFDoAction*>(Tag.get());
        if (!DoAction || DoAction->TagID != 12) continue;
        // Wraps the first DoAction's action list so Append adds to the part's own script.
        TFlashActionScript Script(Movie_.get(), &DoAction->Actions());
        // Returns after the first DoAction, so only that one receives the settings.
        Append(Script);
        return;
    }
}

void TSlideShowEngine::AddPlayer() {
    // The preloader object placed at depth 1 is removed before the player comes in.
    if (Preloader) Movie_->RemoveObject(PreloaderDepth);
    TFlashExternalMovie* Player = ImportPart(0, "", 2, false);
    // Deletes the player's own "ScriptContainer", leaving the engine's sprite of that name.
    Player->Reader().DeleteByName(true, true, "ScriptContainer");
}

void TSlideShowEngine::AddPreloader() {
    // The preloader goes into frame 0 with add mode 2; the mode is reset to 0 afterwards.
    Movie_->SetAddMode(2);
    Movie_->SetCurrentFrame(0);
    StartIDRange(2000);
    TFlashExternalMovie* Part = ImportPart(1, PreloaderFile, 0, true);
    TFlashMovieObjectList& Objects = Movie_->ObjectList();
    // Drops the most recently added entry of the movie's object list.
    Objects.Delete(Objects.Count() - 1);
    Movie_->SetAddMode(0);
    AppendSettings(*Part, "PRELOADER",
                   [&](TFlashActionScript& S) { S.SetVar("color", int64_t{SwapRB(PreloaderColor)}, true); });
}

void TSlideShowEngine::AddController() {
    // Navigation bar characters start at 3000, above the preloader's range from 2000.
    StartIDRange(3000);
    TFlashExternalMovie* Part = ImportPart(2, ControllerFile, 0, true);
    for (const auto& Tag : Part->Reader().TagList)
        if (auto* Place = dynamic_cast<TSWFPlaceObject2*>(Tag->SWFObject); Place && Tag->TagID == 26)
            Place->Depth = static_cast<uint16_t>(Place->Depth + ControllerDepthOffset);
    const bool HasSounds = !Sounds.empty();
    AppendSettings(*Part, "CONTROLLER", [&](TFlashActionScript& S) {
        S.SetVar("color1", int64_t{SwapRB(Color1)}, true);
        S.SetVar("color2", int64_t{SwapRB(Color2)}, true);
        S.SetVar("facecolor", int64_t{SwapRB(FaceColor)}, true);
        S.SetVar("alpha", int64_t{ControllerAlpha_}, true);
        S.SetVar("showtimer", int64_t{ShowTimer}, true);
        // Volume and mute controls are shown only when the show has sounds.
        S.SetVar("showvolume", int64_t{HasSounds && ShowVolume}, true);
        S.SetVar("showmute", int64_t{HasSounds && ShowMute}, true);
        S.SetVar("mode", int64_t{ControllerMode}, true);
        S.SetVar("screenModeSwitcher", int64_t{ScreenModeSwitcher}, true);
        S.SetVar("fullScreenMode", int64_t{ScreenModeSwitcher && FullScreen}, true);
        S.Push(std::string("anchors"));
        // The anchors start from the total duration; Anchors is walked backwards skipping adjacent
        // repeats of the last pushed value.
        int64_t V = TotalDuration(), Count = 1;
        S.Push(V);
        for (auto It = Anchors.rbegin(); It != Anchors.rend(); ++It) {
            if (*It == V) continue;
            V = *It;
            S.Push(V);
            ++Count;
        }
        // A 0 anchor is added unless the last pushed value already is 0: Anchors {2000, 5000} with
        // a total of 9000 pushes 9000, 5000, 2000, 0 and count 4, giving [0, 2000, 5000, 9000].
        if (V > 0) {
            S.Push(int64_t{0});
            ++Count;
        }
        S.Push(Count);
        S.InitArray();
        S.DefineLocal();
    });
}
