// The slideshow engine: pictures and music files become one SWF movie with an exported sprite per slide, an
// exported sound per music file, the timeline script for the player and the parts of the player template.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FlashMovie.h"
#include "SSObjects.h"
#include "SoundEnvelope.h"
#include "Stream.h"

class TFlashExternalMovie;
class TMetafile;

// A colour as the window toolkit gives it: red in the low byte, then green, then blue; a set top byte marks
// a system colour.
using TColorValue = uint32_t;

class TSlideShowEngine {
  public:
    std::vector<int32_t> Anchors;     // extra anchor times (ms) for the navigation bar
    std::vector<int32_t> StopPoints;  // times (ms) at which the show pauses
    int32_t Width = 0, Height = 0;
    uint8_t FrameRate = 0;
    TSSObjectList Slides;
    TSSSoundList Sounds;
    bool SyncToTime = true;
    int32_t EndDuration = 0;
    bool Preloader = false;
    TColorValue PreloaderColor = 0xFFFFFF;
    TColorValue FaceColor = 0;
    TColorValue Color2 = 0xFFFFFF;
    TColorValue Color1 = 0xCCCCCC;
    bool ShowTimer = false;
    uint8_t ControllerMode = 1;  // 0 none, 1 always shown, 2 shown when the pointer is near
    bool Loop = false;
    uint16_t ReplayCount = 0;
    std::string EndLoadMovieURL, EndURLTarget, EndURL;
    bool ShowVolume = true;
    std::string ControllerFile, PreloaderFile;
    bool FullScreen = false;
    bool ShowMute = false;
    bool ScreenModeSwitcher = false;

    // Raises ESWFError when the template resource is not registered. Slides and sounds whose files cannot
    // be read raise ESWFError naming the file.
    TSlideShowEngine(int32_t Width, int32_t Height, uint8_t FrameRate);
    ~TSlideShowEngine();
    TSlideShowEngine(const TSlideShowEngine&) = delete;
    TSlideShowEngine& operator=(const TSlideShowEngine&) = delete;

    TFlashMovie& Movie() { return *Movie_; }
    TMemoryStream& Template() { return Template_; }
    TColorValue BackgroundColor() const { return BackgroundColor_; }
    void SetBackgroundColor(TColorValue Color) { BackgroundColor_ = Color; }
    uint8_t ControllerAlpha() const { return ControllerAlpha_; }
    void SetControllerAlpha(uint8_t Alpha) { ControllerAlpha_ = Alpha > 100 ? 100 : Alpha; }

    // Copies the named resource (empty: "PictavoResource") of type "BIN" into Template.
    void LoadTemplate(const std::string& Name);

    // The slide kind by extension: "swf" a movie slide, "emf" and "wmf" a vector drawing (fitted to the movie
    // with Fit, else at its own size), anything else a picture.
    TSSObject* AddSlide(const std::string& FileName, bool Fit);
    // FillMode 0 or 1 stretched over W x H, 2 tiled over W x H, 3 the picture at its own size.
    TSSObject* AddImageSlide(const std::string& FileName, int32_t W, int32_t H, uint8_t FillMode);
    TSSObject* AddMovieSlide(const std::string& FileName, bool Fit);
    // A W x H picture kept outside the movie at the address Photo (relative to the movie), which the player
    // loads as the show approaches it: the sprite holds only a clear rectangle of its size, which gives the
    // slide its size and its links their area.
    TSSObject* AddPhotoSlide(const std::string& Photo, int32_t W, int32_t H);
    // A metafile drawn as vectors into a sprite of its own: stretched over W x H, or at its own size when
    // either is 0 (the slide's Width and Height keep the values given).
    TSSObject* AddMetafileSlide(const TMetafile& Metafile, int32_t W, int32_t H);
    // The same for an EMF or WMF file; a file that cannot be read raises ESWFError naming it, before any
    // slide is added.
    TSSObject* AddMetafileFileSlide(const std::string& FileName, int32_t W, int32_t H);
    TSSObject* AddExternalMovieSlide(TFlashExternalMovie& Imported, bool Fit);
    TSSSound* AddSound(const std::string& FileName);
    // A song that crossfades: its samples carry the envelope (see SoundEnvelope.h).
    TSSSound* AddSound(const std::string& FileName, const TSoundEnvelope& Envelope);

    // Builds the movie body: called once, after every slide, action and sound is in.
    void Compose();
    // The composed movie, compressed; written beside FileName and renamed over it only when complete.
    // Raises ESWFError when Compose has not succeeded, leaving any file of that name as it was.
    void SaveToFile(const std::string& FileName);
    // The end of the last slide action plus EndDuration (ms).
    int32_t TotalDuration() const;

    // The SWF file of the next Length bytes of Template: an uncompressed version 8 header of this show's
    // size, then those bytes complemented back.
    void MakeTemplateMovie(TMemoryStream& Target, uint32_t Length);
    void AddPlayer();
    void AddPreloader();
    void AddController();

  private:
    // Raises ESWFError when the 16-bit character IDs are used up.
    void CheckIDsLeft() const;
    TSSObject* NewSlide();
    void ExportSlide(const TSSObject& Slide);
    // Moves Template to the start of part Index (0 player, 1 preloader, 2 navigation bar) and returns
    // its length.
    uint32_t SeekTemplatePart(int Index);
    uint32_t ReadPartLength(int Index);
    TFlashExternalMovie* ImportPart(int Index, const std::string& ReplacementFile, uint8_t Mode, bool AutoID);
    // The characters from here on start at Planned, or above whatever the show has already used.
    void StartIDRange(uint16_t Planned);
    void AppendSettings(TFlashExternalMovie& Part, const std::string& Name,
                        const std::function<void(TFlashActionScript&)>& Append);

    std::unique_ptr<TFlashMovie> Movie_;
    TMemoryStream Template_;
    TColorValue BackgroundColor_ = 0;
    uint8_t ControllerAlpha_ = 100;
    bool Composed_ = false;
};
