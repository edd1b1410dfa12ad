// TMusicBeats: the beats and lengths of the project's music files, found on a worker thread, one file at a
// time, and kept by the file's path, size and time of change: the window asks as often as it paints and a
// file is decoded again only when it changed on disk. Ready tells that a file's result came in.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QRgb>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MusicStarts.h"

// The colour beats are marked in, on the strip's music line and the preview's time line.
inline constexpr QRgb BeatMarkColour = 0xD86A00;

// What a music file holds for the music line.
struct TSongBeats {
    bool Decodes = false;       // false: it gives no sound, and is left out of the show
    int32_t LengthMs = 0;       // as long as it decodes to; 0 when that is not known
    std::vector<double> Times;  // its beats, ms from its start, rising; none when no beat was found
};

// Decodes the file and finds its beats; never raises.
TSongBeats MeasureSongBeats(const std::string& FileName);

class TMusicBeats : public QObject {
    Q_OBJECT
  public:
    using TMeasure = std::function<TSongBeats(const std::string& FileName)>;

    explicit TMusicBeats(QObject* Parent = nullptr);
    ~TMusicBeats() override;

    // Measure runs on the worker in place of MeasureSongBeats (tests count and place it).
    void SetMeasure(TMeasure Measure) { Measure_ = std::move(Measure); }

    // The files the window shows: each is looked at on the worker, and measured there when it is new or
    // changed since it was last measured. A file asked for again while it waits is looked at once.
    void Want(const std::vector<std::string>& Files);
    // What File held when it was last measured; null before that.
    const TSongBeats* Find(const std::string& FileName) const;
    // What the files measured so far tell of the songs' lengths (ListedSongs), and their beats by song.
    TKnownLength KnownLength() const;
    std::vector<std::vector<double>> SongBeats(const TEntryList& MusicLine) const;
    // Nothing waits or is being looked at.
    bool Idle() const { return !Running_ && Queue_.empty(); }

  signals:
    // A file was measured for the first time or again.
    void Ready();

  private:
    // A file's size and time of change, which say whether it was measured as it is.
    struct TStamp {
        int64_t Size = -1, Changed = 0;
        bool operator==(const TStamp&) const = default;
    };
    struct TEntry {
        TStamp Stamp;
        TSongBeats Beats;
    };
    struct TJob {
        std::string FileName;
        TStamp Stamp;
        std::optional<TSongBeats> Beats;  // none when the file was as last measured
    };

    void StartNext();
    void Finished();

    TMeasure Measure_;
    std::map<std::string, TEntry> Known_;
    std::deque<std::string> Queue_;
    QFutureWatcher<TJob> Watcher_;
    bool Running_ = false;
};
