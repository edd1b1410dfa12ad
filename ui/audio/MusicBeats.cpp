/*
 * Measures music files for the music line and caches the results. MeasureSongBeats decodes a
 * file's length and beats. TMusicBeats queues each wanted path once and measures them one at a
 * time on a worker, stamping each file with its size and time of change. A job measures again only
 * when that stamp differs from the cached one. Finished stores a fresh result, emits Ready and
 * starts the next path.
 */
#include "MusicBeats.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "BeatTracker.h"
#include "MovieMusic.h"

TSongBeats MeasureSongBeats(const std::string& FileName) {
    TSongBeats Result;
    try {
        const double Seconds = MusicSeconds(FileName);
        // The negated test also catches NaN; a file of no length keeps Decodes false.
        if (!(Seconds > 0)) return Result;
        Result.Decodes = true;
        // Capped at 2e9 ms so the rounded value fits int32_t.
        Result.LengthMs = static_cast<int32_t>(std::lround(std::min(Seconds * 1000, 2e9)));
        // If finding beats throws, the length already set is kept and Times stays empty.
        Result.Times = FindBeats(FileName).Times;
    } catch (const std::exception&) {
        // what was measured stands; a file without beats shows none
    }
    return Result;
}

TMusicBeats::TMusicBeats(QObject* Parent) : QObject(Parent), Measure_(MeasureSongBeats) {
    connect(&Watcher_, &QFutureWatcher<TJob>::finished, this, &TMusicBeats::Finished);
}

TMusicBeats::~TMusicBeats() {
    // the job holds only its own copies: it may end on its own, its result unread
    Watcher_.disconnect(this);
}

void TMusicBeats::Want(const std::vector<std::string>& Files) {
    for (const std::string& File : Files)
        if (!File.empty() && std::find(Queue_.begin(), Queue_.end(), File) == Queue_.end())
            Queue_.push_back(File);
    StartNext();
}

const TSongBeats* TMusicBeats::Find(const std::string& FileName) const {
    const auto It = Known_.find(FileName);
    return It == Known_.end() ? nullptr : &It->second.Beats;
}

TKnownLength TMusicBeats::KnownLength() const {
    return [this](const TSlideImageData& Song) -> std::optional<int32_t> {
        const TSongBeats* Found = Find(Song.OriginalFile);
        // Unknown files and decoding files of no length give no answer; a file that does not
        // decode gives 0.
        if (!Found || (Found->Decodes && Found->LengthMs <= 0)) return std::nullopt;
        return Found->Decodes ? Found->LengthMs : 0;
    };
}

std::vector<std::vector<double>> TMusicBeats::SongBeats(const TEntryList& MusicLine) const {
    std::vector<std::vector<double>> Beats(MusicLine.size());
    for (size_t K = 0; K < MusicLine.size(); ++K)
        if (const TSongBeats* Found = Find(MusicLine[K]->OriginalFile)) Beats[K] = Found->Times;
    return Beats;
}

void TMusicBeats::StartNext() {
    // Only one job runs at a time; Finished starts the next.
    if (Running_ || Queue_.empty()) return;
    const std::string File = Queue_.front();
    Queue_.pop_front();
    const auto It = Known_.find(File);
    const std::optional<TStamp> Measured =
        It == Known_.end() ? std::nullopt : std::optional<TStamp>(It->second.Stamp);
    Running_ = true;
    // Measure_ is copied into the job, so a SetMeasure during a run changes only later jobs.
    Watcher_.setFuture(QtConcurrent::run([File, Measured, Measure = Measure_] {
        TJob Job{File, {}, std::nullopt};
        namespace fs = std::filesystem;
        std::error_code Error;
        const auto Size = fs::file_size(File, Error);
        // A failed query leaves Size at -1 or Changed at 0.
        if (!Error) Job.Stamp.Size = static_cast<int64_t>(Size);
        const auto Time = fs::last_write_time(File, Error);
        if (!Error) Job.Stamp.Changed = Time.time_since_epoch().count();
        // A file is measured when it was never measured or its stamp differs from the cached one.
        if (!Measured || !(*Measured == Job.Stamp)) Job.Beats = Measure(File);
        return Job;
    }));
}

void TMusicBeats::Finished() {
    Running_ = false;
    TJob Job = Watcher_.result();
    // No Beats means the file was unchanged, so the cache stays and Ready is not emitted.
    if (Job.Beats) {
        Known_[Job.FileName] = {Job.Stamp, std::move(*Job.Beats)};
        emit Ready();
    }
    StartNext();
}
