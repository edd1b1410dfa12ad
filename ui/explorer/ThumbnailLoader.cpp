#include "ThumbnailLoader.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "Stream.h"
#include "ThumbnailCache.h"
#include "ThumbnailMaker.h"

namespace {

Q_GLOBAL_STATIC(QThreadPool, DecodePool)

// Cache files are read and appended to under one lock, so a job that is still finishing its last record for a
// folder is never read half-way by the next job of the same folder.
std::mutex CacheLock;

QThreadPool& Decoders() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        DecodePool()->setMaxThreadCount(TImagesLoader::DecodeThreads());
        // the window's own thread comes first when the processors are busy
        DecodePool()->setThreadPriority(QThread::LowPriority);
    });
    return *DecodePool();
}

// Whether name A comes before B: runs of digits by their value, the rest letter by letter without regard to
// case.
bool NaturallyBefore(const std::string& A, const std::string& B) {
    const auto Digit = [](char C) { return C >= '0' && C <= '9'; };
    size_t i = 0, j = 0;
    while (i < A.size() && j < B.size()) {
        if (Digit(A[i]) && Digit(B[j])) {
            size_t EndA = i, EndB = j;
            while (EndA < A.size() && Digit(A[EndA])) ++EndA;
            while (EndB < B.size() && Digit(B[EndB])) ++EndB;
            // leading zeros aside, the longer run is the larger number
            size_t ZA = i, ZB = j;
            while (ZA + 1 < EndA && A[ZA] == '0') ++ZA;
            while (ZB + 1 < EndB && B[ZB] == '0') ++ZB;
            if (EndA - ZA != EndB - ZB) return EndA - ZA < EndB - ZB;
            if (const int C = A.compare(ZA, EndA - ZA, B, ZB, EndB - ZB); C != 0) return C < 0;
            i = EndA;
            j = EndB;
            continue;
        }
        const int CA = std::tolower(static_cast<unsigned char>(A[i])),
                  CB = std::tolower(static_cast<unsigned char>(B[j]));
        if (CA != CB) return CA < CB;
        ++i;
        ++j;
    }
    if (A.size() - i != B.size() - j) return A.size() - i < B.size() - j;
    return A < B;  // names that differ only in case, in one fixed order
}

// The folder's files the list shows, hidden ones and folders left out, in the order a file manager shows
// them: by name, without regard to case, numbers by their value ("photo2" before "photo10").
std::vector<std::string> ListFolder(const std::string& Folder) {
    std::vector<std::string> Names;
    std::error_code Error;
    for (std::filesystem::directory_iterator It(Folder, Error), End; !Error && It != End;
         It.increment(Error)) {
        std::string Name = It->path().filename().string();
        std::error_code TypeError;
        if (Name.empty() || Name[0] == '.' || !It->is_regular_file(TypeError) || !IsListedFile(Name))
            continue;
        Names.push_back(std::move(Name));
    }
    std::stable_sort(Names.begin(), Names.end(), NaturallyBefore);
    return Names;
}

struct TMade {
    TThumbnail Thumbnail;
    std::string Jpeg;  // for the cache
    bool Ok = false;
};

TMade MakeOne(const std::string& Folder, const std::string& Name, const QImage& MusicIcon) {
    TMade Made;
    Made.Thumbnail.Name = Name;
    try {
        const QImage Picture = IsMusicFile(Name) ? MusicIcon : LoadThumbnailPicture(Folder + Name);
        Made.Thumbnail.Picture = DrawThumbnail(Picture);
        Made.Jpeg = EncodeThumbnail(Made.Thumbnail.Picture);
        Made.Ok = !Made.Thumbnail.Picture.isNull();
    } catch (const std::exception&) {
        // a file that cannot be read or drawn gets no item and no record
    }
    return Made;
}

}  // namespace

struct TImagesLoader::TShared {
    std::mutex Lock;
    TImagesLoader* Receiver = nullptr;  // cleared, under Lock, when the loader stops or goes
    std::atomic<bool> Stop{false};

    // Runs Fn on the receiver's thread unless the job was stopped, before it was posted or while it waited
    // there: a batch queued just before the user opened another folder must not land in that folder's list.
    // Events left for a receiver that is deleted are dropped with it (and this, which it owns, with them).
    template <typename F>
    bool Post(F&& Fn) {
        std::lock_guard<std::mutex> Guard(Lock);
        if (!Receiver || Stop) return false;
        QMetaObject::invokeMethod(
            Receiver,
            [this, Fn = std::forward<F>(Fn)]() mutable {
                if (!Stop) Fn();
            },
            Qt::QueuedConnection);
        return true;
    }
};

namespace {

// Hands thumbnails over in batches: the first at once, then about every 40 ms, so the list grows visibly
// without a relayout for every item.
class TBatcher {
  public:
    explicit TBatcher(std::function<bool(QVector<TThumbnail>)> Deliver) : Deliver_(std::move(Deliver)) {
        Clock_.start();
    }
    bool Add(TThumbnail Thumbnail) {
        Batch_.push_back(std::move(Thumbnail));
        if (First_ || Clock_.elapsed() >= 40 || Batch_.size() >= 256) return Flush();
        return true;
    }
    bool Flush() {
        First_ = false;
        Clock_.restart();
        if (Batch_.isEmpty()) return true;
        QVector<TThumbnail> Out;
        Out.swap(Batch_);
        return Deliver_(std::move(Out));
    }

  private:
    std::function<bool(QVector<TThumbnail>)> Deliver_;
    QVector<TThumbnail> Batch_;
    QElapsedTimer Clock_;
    bool First_ = true;
};

// Takes the thumbnails of Pending the cache holds, in the cache's order, removing their names from Pending.
// Only the first record of a name counts. A damaged cache is deleted and gives nothing.
QVector<TThumbnail> ReadCache(const std::string& Path, std::vector<std::string>& Pending,
                              const std::atomic<bool>& Stop) {
    QVector<TThumbnail> Found;
    std::error_code Error;
    if (!std::filesystem::exists(Path, Error)) return Found;
    std::unordered_set<std::string> Wanted(Pending.begin(), Pending.end());
    try {
        TThumbnailCacheReader Reader(Path);
        if (!Reader.IsOpen()) return Found;
        TThumbnailRecord Record;
        while (!Stop && Reader.Next(Record)) {
            if (!Wanted.erase(Record.Name)) continue;
            TThumbnail T{Record.Name, DecodeThumbnail(Record.Jpeg)};
            if (T.Picture.isNull() || T.Picture.width() != thumbnails::Size ||
                T.Picture.height() != thumbnails::Size)
                throw ESWFError("A picture of the thumbnail cache is damaged");
            Found.push_back(std::move(T));
        }
    } catch (const std::exception&) {
        std::filesystem::remove(Path, Error);
        return {};
    }
    if (Stop) return {};
    Pending.erase(std::remove_if(Pending.begin(), Pending.end(),
                                 [&](const std::string& Name) { return !Wanted.count(Name); }),
                  Pending.end());
    return Found;
}

}  // namespace

TImagesLoader::TImagesLoader(std::string Folder, QImage MusicIcon, QObject* Parent)
    : QObject(Parent),
      Folder_(std::move(Folder)),
      MusicIcon_(std::move(MusicIcon)),
      Shared_(std::make_shared<TShared>()) {
    Shared_->Receiver = this;
}

TImagesLoader::~TImagesLoader() {
    Stop();
}

int TImagesLoader::DecodeThreads() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
}

void TImagesLoader::Stop() {
    std::lock_guard<std::mutex> Guard(Shared_->Lock);
    Shared_->Stop = true;
    Shared_->Receiver = nullptr;
}

bool TImagesLoader::Stopped() const {
    return Shared_->Stop;
}

void TImagesLoader::Start() {
    QThreadPool::globalInstance()->start([Shared = Shared_, Folder = Folder_, Icon = MusicIcon_,
                                          Self = this] {
        std::vector<std::string> Pending = ListFolder(Folder);
        if (!Shared->Post([Self, Names = Pending] { emit Self->Listed(Names); })) return;
        TBatcher Batcher([&](QVector<TThumbnail> Batch) {
            return Shared->Post([Self, Batch = std::move(Batch)] { emit Self->Ready(Batch); });
        });
        if (Pending.empty()) {
            Shared->Post([Self] { emit Self->Finished(); });
            return;
        }
        const std::string CachePath = Folder + thumbnails::CacheFileName;
        QVector<TThumbnail> Cached;
        {
            std::lock_guard<std::mutex> Guard(CacheLock);
            Cached = ReadCache(CachePath, Pending, Shared->Stop);
        }
        for (TThumbnail& T : Cached) Batcher.Add(std::move(T));
        if (!Batcher.Flush()) return;
        if (Pending.empty()) {
            Shared->Post([Self] { emit Self->Finished(); });
            return;
        }
        const int Count = static_cast<int>(Pending.size());
        if (!Shared->Post([Self, Count] { emit Self->Rendering(Count); })) return;

        // Made side by side, taken and recorded in the folder's order.
        TThumbnailCacheWriter Cache(CachePath);
        std::deque<QFuture<TMade>> InFlight;
        const size_t Window = 2 * static_cast<size_t>(DecodeThreads());
        size_t Next = 0;
        while (!Shared->Stop && (Next < Pending.size() || !InFlight.empty())) {
            while (Next < Pending.size() && InFlight.size() < Window)
                InFlight.push_back(QtConcurrent::run(&Decoders(), MakeOne, Folder, Pending[Next++], Icon));
            TMade Made = InFlight.front().result();
            InFlight.pop_front();
            if (!Made.Ok || Shared->Stop) continue;
            {
                std::lock_guard<std::mutex> Guard(CacheLock);
                Cache.Append(Made.Thumbnail.Name, Made.Jpeg);
            }
            Batcher.Add(std::move(Made.Thumbnail));
        }
        for (QFuture<TMade>& F : InFlight) F.waitForFinished();
        {
            std::lock_guard<std::mutex> Guard(CacheLock);
            Cache.Close();
        }
        if (Batcher.Flush()) Shared->Post([Self] { emit Self->Finished(); });
    });
}
