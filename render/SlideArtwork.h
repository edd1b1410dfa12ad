// The pictures of the slides: what each slide's sprite shows, as images drawn one over another at the
// slide's top-left corner, bottom first.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

class TSlideArtwork {
  public:
    virtual ~TSlideArtwork() = default;
    // The slide's bounds at scale 100 (the union of its pictures); empty when it shows nothing.
    virtual QSize Size(int32_t Slide) = 0;
    virtual std::vector<QImage> Pictures(int32_t Slide) = 0;
};

// Slides made of picture files: photos (anything Qt reads) and EMF or WMF drawings, which are drawn by the
// metafile canvas's picture output stretched over the size given. A photo given a size is drawn stretched
// over it (a moving photo's larger copy over the stage): its image then has the device pixel ratio of its
// pixels to that size. Decoded pictures are kept for the few slides drawn lately only, so memory does not
// grow with the show.
class TFileArtwork : public TSlideArtwork {
  public:
    struct TPicture {
        std::string File;
        QSize DrawingSize;  // the size it is drawn at: EMF and WMF always, photos when given
    };
    // Slides[i] lists the pictures of the slide exported as Slide i.
    explicit TFileArtwork(std::vector<std::vector<TPicture>> Slides, size_t KeptPictures = 8);

    QSize Size(int32_t Slide) override;
    std::vector<QImage> Pictures(int32_t Slide) override;
    // The pictures that could not be read, named with the reason; each is left out of its slide.
    const std::vector<std::string>& Problems() const { return Problems_; }

  private:
    QImage Load(const TPicture& Picture);
    QSize PictureSize(const TPicture& Picture);
    void Report(const std::string& Problem);

    std::vector<std::vector<TPicture>> Slides_;
    size_t Kept_;
    std::list<std::pair<std::string, QImage>> Recent_;  // the latest used first
    std::vector<std::pair<std::string, QSize>> Sizes_;
    std::vector<std::string> Problems_;
};
