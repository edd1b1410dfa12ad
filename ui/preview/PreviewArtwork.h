// The preview's slide pictures, decoded on worker threads of its own so that the window never waits on a
// file: a picture asked for and not yet decoded is drawn as a grey box saying "Loading...", and Arrived tells
// when a frame drawn with one is worth drawing again. A working copy still being made is not read at all (its
// file may be missing, half written or an older copy): it is drawn as the stage's background naming its photo
// until it is made. Only the pictures used lately are kept, so memory does not grow with the show.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "PreviewShow.h"
#include "SlideArtwork.h"

class TPreviewArtwork : public QObject, public TSlideArtwork {
    Q_OBJECT
  public:
    // Slides[i]: the pictures of slide i, bottom first. Stage: the size a picture is taken to have until it
    // is decoded (a working copy has the stage's size).
    TPreviewArtwork(const std::vector<std::vector<TPreviewPicture>>& Slides, QSize Stage, int Kept = 24,
                    QObject* Parent = nullptr);
    ~TPreviewArtwork() override;

    QSize Size(int32_t Slide) override;
    // Decoded pictures, placeholders in place of the others, whose decoding starts now.
    std::vector<QImage> Pictures(int32_t Slide) override;
    // Starts decoding the slide's pictures ahead of their use.
    void Want(int32_t Slide);
    // The moment shown moved far: decodes asked for before and not yet begun are dropped (a picture still
    // wanted is asked for again).
    void Refocus() { ++*Epoch_; }
    // Every picture of the slide is decoded (or known to be unreadable).
    bool Ready(int32_t Slide) const;
    // Decoded pictures kept.
    int Held() const { return static_cast<int>(Decoded_.size()); }
    // Pictures being decoded.
    int Pending() const { return static_cast<int>(Pending_.size()); }
    // How many placeholders were handed out so far: a frame drawn without handing one is complete.
    int PlaceholdersGiven() const { return Given_; }
    // The pictures that could not be read, each with the reason.
    const QStringList& Problems() const { return Problems_; }
    // The grey box that stands for a picture being decoded.
    static QImage Placeholder(QSize Size);

    // The copy File is being made: it is drawn as the background (the stage's colour) with Name on it until
    // Prepared. False when no slide shows File.
    bool Preparing(const std::string& File, const QString& Name, QColor Background);
    // File is made (or could not be): what was read of it before is forgotten and it is read anew. False when
    // no slide shows File.
    bool Prepared(const std::string& File);
    // Pictures whose copies are still being made.
    int Preparing() const { return static_cast<int>(Preparing_.size()); }
    // What stands for a photo whose copy is being made.
    static QImage PreparingPicture(QSize Size, const QString& Name, QColor Background);

  signals:
    void Arrived();

  private:
    struct TDecoded;
    void Start(int Picture, int Priority);
    void Take(int Picture, int Epoch, int Version, const QImage& Image, const QString& Problem, bool Dropped);
    void Touch(int Picture);
    int PictureOf(const std::string& File) const;

    std::vector<TPreviewPicture> Pictures_;  // each distinct picture once
    std::vector<std::vector<int>> Slides_;   // the pictures of each slide, by number
    std::vector<QSize> Sizes_;               // known once decoded
    QHash<int, QImage> Decoded_;
    std::list<int> Recent_;    // the latest used first
    QHash<int, int> Pending_;  // the pictures being decoded, with the epoch of the decode awaited
    std::vector<bool> Failed_;
    std::vector<int> Versions_;  // by picture: counts the copies made anew, whose older decodes are dropped
    QStringList Problems_;
    QSize Stage_;
    int Kept_;
    int Given_ = 0;
    QImage Placeholder_;
    QHash<int, QImage> Preparing_;  // by picture, what is drawn until its copy is made
    std::shared_ptr<std::atomic<int>> Epoch_ = std::make_shared<std::atomic<int>>(0);
    QThreadPool Pool_;
};
