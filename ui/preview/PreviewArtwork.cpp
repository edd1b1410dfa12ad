/*
 * Supplies the preview with each slide's pictures. They are decoded on a small thread pool and
 * kept in a recently-used cache of at most Kept_ pictures. Pictures returns decoded images at once
 * and placeholders for the rest, queuing their decodes; Take receives the results on this object's
 * thread and emits Arrived so the frame asks again. Preparing and Prepared mark a file being
 * rewritten: a card shows meanwhile, and the picture's version rises so older results are dropped.
 * Epoch_, shared with the workers, lets decodes asked for before it changed skip their work.
 */
#include "PreviewArtwork.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QThread>
#include <algorithm>

#include "Caption.h"

// Equal pictures share one entry, and slides keep indexes into it. Slides [[A, B], [C, B]] give
// Pictures_ A, B, C and Slides_ [[0, 1], [2, 1]]. Sizes start at the stage size, so placeholders
// fill the stage until a decode gives the real size.
TPreviewArtwork::TPreviewArtwork(const std::vector<std::vector<TPreviewPicture>>& Slides, QSize Stage,
                                 int Kept, QObject* Parent)
    : QObject(Parent), Stage_(Stage), Kept_(std::max(2, Kept)) {
    for (const auto& Of : Slides) {
        Slides_.emplace_back();
        for (const TPreviewPicture& P : Of) {
            // the click area's picture lies under every slide: it is decoded once
            auto It = std::find(Pictures_.begin(), Pictures_.end(), P);
            if (It == Pictures_.end()) It = Pictures_.insert(Pictures_.end(), P);
            Slides_.back().push_back(static_cast<int>(It - Pictures_.begin()));
        }
    }
    Sizes_.assign(Pictures_.size(), Stage_);
    Failed_.assign(Pictures_.size(), false);
    Versions_.assign(Pictures_.size(), 0);
    // two decoders leave a processor to the window on a small machine
    Pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 2));
}

TPreviewArtwork::~TPreviewArtwork() {
    // the decoders hand their results to this object: they end before it goes
    Pool_.clear();
    Pool_.waitForDone();
}

QImage TPreviewArtwork::Placeholder(QSize Size) {
    // expandedTo gives at least 1 x 1 for an empty size. The font is a sixteenth of the height
    // with a floor of 8 pixels, so 720 pixels high gives 45.
    QImage Box(Size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Box.fill(QColor(128, 128, 128));
    QPainter Painter(&Box);
    QFont Font = Painter.font();
    Font.setPixelSize(std::max(8, Size.height() / 16));
    Painter.setFont(Font);
    Painter.setPen(QColor(224, 224, 224));
    Painter.drawText(Box.rect(), Qt::AlignCenter, tr("Loading..."));
    return Box;
}

QImage TPreviewArtwork::PreparingPicture(QSize Size, const QString& Name, QColor Background) {
    QImage Box(Size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Box.fill(Background);
    QPainter Painter(&Box);
    QFont Font = Painter.font();
    Font.setPixelSize(std::max(8, Size.height() / 18));
    Painter.setFont(Font);
    // readable on any background
    Painter.setPen(Background.lightness() > 128 ? QColor(48, 48, 48) : QColor(224, 224, 224));
    // A sixteenth of the width is kept free on each side. At 1280 wide that is 80 pixels, leaving
    // 1120 for the name, which is shortened in the middle to fit.
    const QRect Room = Box.rect().adjusted(Size.width() / 16, 0, -Size.width() / 16, 0);
    const QString Text = Painter.fontMetrics().elidedText(Name, Qt::ElideMiddle, Room.width()) + "\n" +
                         tr("Preparing photo...");
    Painter.drawText(Room, Qt::AlignCenter, Text);
    return Box;
}

// Matches on the file alone and returns the first entry with it, or -1 when none has it.
int TPreviewArtwork::PictureOf(const std::string& File) const {
    for (size_t P = 0; P < Pictures_.size(); ++P)
        if (Pictures_[P].File == File) return static_cast<int>(P);
    return -1;
}

bool TPreviewArtwork::Preparing(const std::string& File, const QString& Name, QColor Background) {
    const int P = PictureOf(File);
    if (P < 0) return false;
    // an older copy read before, or being read, must not show
    Decoded_.remove(P);
    Recent_.remove(P);
    Pending_.remove(P);
    ++Versions_[static_cast<size_t>(P)];
    // While this card is present, Pictures returns it and Want and Ready treat the picture as not
    // done.
    Preparing_.insert(P, PreparingPicture(Stage_, Name, Background));
    return true;
}

// Sizes_ return to the stage size because the new file may differ. Failed_ is cleared so a file
// that failed before is tried again. Arrived makes the frame ask, and its Pictures call starts the
// new decode.
bool TPreviewArtwork::Prepared(const std::string& File) {
    const int P = PictureOf(File);
    if (P < 0) return false;
    Preparing_.remove(P);
    Decoded_.remove(P);
    Recent_.remove(P);
    // a decode begun before is of the file as it was: it is asked for anew
    Pending_.remove(P);
    ++Versions_[static_cast<size_t>(P)];
    Failed_[static_cast<size_t>(P)] = false;
    Sizes_[static_cast<size_t>(P)] = Stage_;
    emit Arrived();
    return true;
}

// The union of the known sizes of the slide's pictures that have not failed. For example, 800 x
// 600 and 600 x 900 give 800 x 900. An unknown slide, or one whose pictures all failed, gives 0 x
// 0.
QSize TPreviewArtwork::Size(int32_t Slide) {
    QSize Bounds(0, 0);
    if (Slide < 0 || static_cast<size_t>(Slide) >= Slides_.size()) return Bounds;
    for (const int P : Slides_[Slide])
        if (!Failed_[P]) Bounds = Bounds.expandedTo(Sizes_[P]);
    return Bounds;
}

// Most recent first. With Kept_ 2, touching A, B, then C leaves C, B and removes A's decoded
// image.
void TPreviewArtwork::Touch(int Picture) {
    Recent_.remove(Picture);
    Recent_.push_front(Picture);
    while (static_cast<int>(Recent_.size()) > Kept_) {
        Decoded_.remove(Recent_.back());
        Recent_.pop_back();
    }
}

// For each picture, in order: a preparing card, nothing for a failed one, the decoded image, or
// else a decode at priority 1 and a placeholder. Given_ counts the images handed out that are not
// the real picture. The placeholder is remade only when the size wanted changes.
std::vector<QImage> TPreviewArtwork::Pictures(int32_t Slide) {
    std::vector<QImage> Out;
    if (Slide < 0 || static_cast<size_t>(Slide) >= Slides_.size()) return Out;
    for (const int P : Slides_[Slide]) {
        if (const auto Waiting = Preparing_.constFind(P); Waiting != Preparing_.constEnd()) {
            Out.push_back(*Waiting);
            ++Given_;
            continue;
        }
        if (Failed_[P]) continue;
        const auto It = Decoded_.constFind(P);
        if (It != Decoded_.constEnd()) {
            Touch(P);
            Out.push_back(*It);
            continue;
        }
        Start(P, 1);
        if (Placeholder_.size() != Sizes_[P]) Placeholder_ = Placeholder(Sizes_[P]);
        Out.push_back(Placeholder_);
        ++Given_;
    }
    return Out;
}

void TPreviewArtwork::Want(int32_t Slide) {
    if (Slide < 0 || static_cast<size_t>(Slide) >= Slides_.size()) return;
    for (const int P : Slides_[Slide])
        if (!Failed_[P] && !Decoded_.contains(P) && !Preparing_.contains(P)) Start(P, 0);
}

bool TPreviewArtwork::Ready(int32_t Slide) const {
    // An unknown slide is ready, and so is a failed picture: there is nothing to wait for.
    if (Slide < 0 || static_cast<size_t>(Slide) >= Slides_.size()) return true;
    return std::all_of(Slides_[Slide].begin(), Slides_[Slide].end(), [this](int P) {
        return !Preparing_.contains(P) && (Failed_[P] || Decoded_.contains(P));
    });
}

// Pending_ maps a picture to the epoch its decode was asked in. A second call in the same epoch is
// ignored, while one in a later epoch queues another. The worker gets a copy of the picture and
// its version, never touching this object's containers.
void TPreviewArtwork::Start(int Picture, int Priority) {
    const int Asked = Epoch_->load();
    // a decode asked for before the moment moved may be dropped: this one is not
    if (Pending_.value(Picture, -1) == Asked) return;
    Pending_.insert(Picture, Asked);
    const TPreviewPicture P = Pictures_[static_cast<size_t>(Picture)];
    const auto Epoch = Epoch_;
    const int Version = Versions_[static_cast<size_t>(Picture)];
    Pool_.start(
        [this, Picture, P, Asked, Epoch, Version] {
            // The epoch moved before the work began. The picture is not read, and the drop is
            // reported so Pending_ can be cleared.
            if (Epoch->load() != Asked) {
                QMetaObject::invokeMethod(
                    this,
                    [this, Picture, Asked, Version] {
                        Take(Picture, Asked, Version, QImage(), QString(), true);
                    },
                    Qt::QueuedConnection);
                return;
            }
            QImage Image;
            QString Problem;
            QImageReader Reader(QFile::decodeName(QByteArray::fromStdString(P.File)));
            Reader.setAutoTransform(false);
            if (!Reader.read(&Image)) {
                // The problem names the file, for the list of problems shown to the user.
                Problem = QString("%1: %2").arg(Reader.fileName(), Reader.errorString());
            } else {
                // These are the two formats QPainter draws fastest, with or without transparency.
                Image = Image.convertToFormat(Image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                      : QImage::Format_RGB32);
                // the texts as publishing draws them onto the working copy's copy
                for (const TTextData& Text : P.Texts)
                    PaintCaption(Image, Text.Text, TCaptionFont::Of(Text), Text.Left, Text.Top);
            }
            // The result comes back through a queued call, so Take runs on this object's thread
            // and only that thread touches the containers.
            QMetaObject::invokeMethod(
                this,
                [this, Picture, Asked, Version, Image, Problem] {
                    Take(Picture, Asked, Version, Image, Problem, false);
                },
                Qt::QueuedConnection);
        },
        Priority);
}

void TPreviewArtwork::Take(int Picture, int Epoch, int Version, const QImage& Image, const QString& Problem,
                           bool Dropped) {
    // the copy was made anew since: this was read from the file as it was
    if (Version != Versions_[static_cast<size_t>(Picture)]) return;
    // a dropped decode is told too: the frame that still wants it asks again
    if (Dropped) {
        // The entry is removed only if it is still this epoch's. Example: a decode asked at epoch
        // 3 is dropped after the epoch moves to 4. If Pictures has meanwhile asked again, Pending_
        // holds 4, which this report leaves in place.
        if (Pending_.value(Picture, -1) == Epoch) Pending_.remove(Picture);
        emit Arrived();
        return;
    }
    Pending_.remove(Picture);
    if (Image.isNull()) {
        // a decode asked for again after a seek may fail a second time: it is told once
        if (!Failed_[static_cast<size_t>(Picture)]) Problems_ << Problem;
        Failed_[static_cast<size_t>(Picture)] = true;
    } else {
        // The real size replaces the stage size for Size. Touch may then evict the least recently
        // used picture.
        Sizes_[static_cast<size_t>(Picture)] = Image.size();
        Decoded_.insert(Picture, Image);
        Touch(Picture);
    }
    emit Arrived();
}
