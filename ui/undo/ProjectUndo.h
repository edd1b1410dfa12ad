// Undo and redo of the project's changes. Each step keeps the project's editable state before and after
// it: the strip and the music line (entries that did not change are shared between states, so a long
// history of a large show stays small) and, for the options, the movie options. Every command wraps its
// change in a TProjectEdit; undo and redo put the kept state back.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Project.h"

// The project's editable state at one time.
struct TProjectState {
    std::vector<std::shared_ptr<const TSlideImageData>> Slides;  // ends with the placeholder
    std::vector<std::shared_ptr<const TSlideImageData>> Music;
    int32_t Anchor = -1;
    std::optional<TMovieOptions> Options;  // kept by the steps that change them

    // The same show; which entries are selected does not count.
    bool SameContent(const TProjectState& Other) const;
};

class TProjectUndo : public QObject {
    Q_OBJECT
  public:
    static constexpr int StepLimit = 100;

    explicit TProjectUndo(TProject& Project, QObject* Parent = nullptr);
    // the stack clears itself as it goes, when the project may be gone already
    ~TProjectUndo() override { Stack_.disconnect(this); }

    QUndoStack& Stack() { return Stack_; }
    // A project was opened, restored or begun: nothing before it can be undone, and its modified mark as it
    // is now is what the clean state means.
    void Reset();
    // The project was saved: this is the clean state.
    void Saved();

    TProjectState Capture(bool WithOptions);
    // Puts State back: the entries, the working copies a rotation changed, the options.
    void Restore(const TProjectState& State);
    // Work done away from the window arrived for the entries of one working copy (an automatic motion): every
    // kept state, and the one an edit still open began from, takes it too, so that undo and redo put back the
    // entries as they are with it. Change returns whether it changed the entry.
    void Amend(const std::string& Copy, const std::function<bool(TSlideImageData&)>& Change);

  signals:
    // Undo or redo put a state back; MusicChanged: the music line is another.
    void Restored(bool MusicChanged);
    // A working copy could not be made again while putting a state back.
    void Failed(const QString& Message);

  private:
    friend class TProjectEdit;
    void Push(const QString& Name, TProjectState Before, TProjectState After);
    void FollowClean();

    TProject& Project_;
    QUndoStack Stack_;
    int Depth_ = 0;                  // of the edits open; only the outermost one makes a step
    TProjectState* Open_ = nullptr;  // the state the outermost edit open began from
    bool BaseModified_ = false;
    // The copies the last capture made, by the live entry they copy.
    std::unordered_map<const TSlideImageData*, std::shared_ptr<const TSlideImageData>> Shared_;
};

// One change of the project as one step: the state is kept when the edit begins, and the step is made when it
// is committed or goes out of scope, unless nothing changed. Edits inside another edit are part of it.
class TProjectEdit {
  public:
    enum TScope { Entries, EntriesAndOptions };
    TProjectEdit(TProjectUndo& Undo, QString Name, TScope Scope = Entries);
    ~TProjectEdit();
    TProjectEdit(const TProjectEdit&) = delete;
    TProjectEdit& operator=(const TProjectEdit&) = delete;

    // The step's name, when it is known only once the change is done ("Add 5 Photos").
    void SetName(QString Name) { Name_ = std::move(Name); }
    void Commit();

  private:
    TProjectUndo& Undo_;
    QString Name_;
    bool Outermost_;
    bool WithOptions_;
    bool Committed_ = false;
    TProjectState Before_;
};

namespace undo {
// "Remove Slide", "Remove 3 Slides": Verb, then One when Count is 1, else the count and Many.
QString Counted(const char* Verb, int Count, const char* One, const char* Many);
}  // namespace undo
