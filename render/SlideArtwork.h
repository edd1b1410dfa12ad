// The pictures of the slides: what each slide's sprite shows, as images drawn one over another at the
// slide's top-left corner, bottom first.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Frames of a video are drawn on several threads at once: an artwork answers them all concurrently.
class TSlideArtwork {
  public:
    virtual ~TSlideArtwork() = default;
    // The slide's bounds at scale 100 (the union of its pictures); empty when it shows nothing.
    virtual QSize Size(int32_t Slide) = 0;
    virtual std::vector<QImage> Pictures(int32_t Slide) = 0;
};

// Slides made of picture files: photos (anything Qt or libvips reads) and EMF or WMF drawings, which are
// drawn by the metafile canvas's picture output stretched over the size given. A photo given a size is drawn
// stretched over it (a moving photo's larger copy over the stage): its image then has the device pixel ratio
// of its pixels to that size, and holds at most twice that size's pixels each way, a larger photo being
// reduced as it is decoded (JPEG shrunk as it loads). Each picture is decoded once, however many threads
// ask for it at the same time; decoded pictures are kept for the few slides drawn lately only (a number of
// pictures and of bytes), so memory does not grow with the show.
class TFileArtwork : public TSlideArtwork {
  public:
    struct TPicture {
        std::string File;
        // The size it is drawn at: EMF and WMF always, photos when given.
        QSize DrawingSize;
    };
    // Enough for the slides of a transition between two moving photos at 1920 x 1080 (two copies of twice
    // the stage's size and the picture under them), drawn by threads a few frames apart.
    static constexpr size_t DefaultKeptBytes = size_t{96} << 20;

    // Slides[i] lists the pictures of the slide exported as Slide i.
    explicit TFileArtwork(std::vector<std::vector<TPicture>> Slides, size_t KeptPictures = 4,
                          size_t KeptBytes = DefaultKeptBytes);

    QSize Size(int32_t Slide) override;
    std::vector<QImage> Pictures(int32_t Slide) override;
    // The pictures that could not be read, named with the reason; each is left out of its slide. Read it
    // when no frame is being drawn.
    const std::vector<std::string>& Problems() const { return Problems_; }

    struct TCacheState {
        size_t Pictures = 0, Bytes = 0;  // decoded and kept now
        int64_t Decodes = 0;             // pictures decoded so far
    };
    TCacheState CacheState() const;

  private:
    struct TEntry;
    QImage Load(const TPicture& Picture);
    QImage Decode(const TPicture& Picture);
    QSize PictureSize(const TPicture& Picture);
    void Report(const std::string& Problem);
    void Trim();  // under Mutex_

    std::vector<std::vector<TPicture>> Slides_;
    size_t Kept_, KeptBytes_;
    mutable std::mutex Mutex_;
    std::list<std::shared_ptr<TEntry>> Recent_;  // the latest used first
    std::map<std::string, QSize> Sizes_;
    std::vector<std::string> Problems_;
    int64_t Decodes_ = 0;
};
