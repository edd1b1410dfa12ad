/*
 * Keeps the project's undo history as pairs of captured states and puts them back on undo and
 * redo. TProjectEdit captures a state when the outermost edit opens. On Commit or destruction it
 * pushes a TStateCommand if the content differs, and nested edits only move the depth count.
 * Capture reuses the previous capture's immutable copy of an entry while it still equals the live
 * one, so unchanged entries are shared across states. Restore copies a state back into the
 * project, reapplies options and remakes rotated working copies, while Amend patches every kept
 * state.
 */
#include "ProjectUndo.h"

#include <map>

namespace {

// Compares position by position. The same pointer counts as equal without comparing. Otherwise the
// left entry is compared with its Selected flag taken from the right one, so a difference in
// selection alone never counts.
bool SameEntries(const std::vector<std::shared_ptr<const TSlideImageData>>& A,
                 const std::vector<std::shared_ptr<const TSlideImageData>>& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i) {
        if (A[i] == B[i]) continue;
        TSlideImageData Left = *A[i];
        Left.Selected = B[i]->Selected;
        if (!(Left == *B[i])) return false;
    }
    return true;
}

// The project owns its entries as unique pointers, so restoring hands it fresh mutable copies and
// the kept shared states are never touched.
TEntryList Copies(const std::vector<std::shared_ptr<const TSlideImageData>>& Shared) {
    TEntryList List;
    List.reserve(Shared.size());
    for (const auto& E : Shared) List.push_back(std::make_unique<TSlideImageData>(*E));
    return List;
}

// The options the working copies are made with.
bool SamePictures(const TMovieOptions& A, const TMovieOptions& B) {
    // When these four match, the existing working copies fit the new options and no photo reload
    // is needed.
    return A.Width == B.Width && A.Height == B.Height && A.ImageQuality == B.ImageQuality &&
           A.BackgroundColor == B.BackgroundColor;
}

// By entry kept before, its amended copy: states that shared the entry share the copy.
using TAmended = std::map<std::shared_ptr<const TSlideImageData>, std::shared_ptr<const TSlideImageData>>;

// Replaces each entry whose FileName is Copy with an amended copy. The map makes states that
// shared one entry object also share one amended object. When Change returns false the entry stays
// as it is and is not recorded, so the next state holding it calls Change again.
void AmendState(TProjectState& State, const std::string& Copy,
                const std::function<bool(TSlideImageData&)>& Change, TAmended& Amended) {
    for (auto& Entry : State.Slides) {
        if (Entry->FileName != Copy) continue;
        const auto Known = Amended.find(Entry);
        if (Known != Amended.end()) {
            Entry = Known->second;
            continue;
        }
        auto Changed = std::make_shared<TSlideImageData>(*Entry);
        if (!Change(*Changed)) continue;
        Amended.emplace(Entry, Changed);
        Entry = std::move(Changed);
    }
}

// A step between two kept states. The change is already done when the step is pushed.
class TStateCommand : public QUndoCommand {
  public:
    TStateCommand(TProjectUndo& Undo, const QString& Name, TProjectState Before, TProjectState After)
        : QUndoCommand(Name), Undo_(Undo), Before_(std::move(Before)), After_(std::move(After)) {}
    void undo() override { Undo_.Restore(Before_); }
    // QUndoStack::push calls redo at once, while the change is already in the project. So the
    // first call only marks the command done, and later calls restore After_.
    void redo() override {
        if (Done_) Undo_.Restore(After_);
        Done_ = true;
    }

    void Amend(const std::string& Copy, const std::function<bool(TSlideImageData&)>& Change,
               TAmended& Amended) {
        // Both states use the same map, so an entry shared between Before_, After_ and other
        // commands gets a single amended copy.
        for (TProjectState* State : {&Before_, &After_}) AmendState(*State, Copy, Change, Amended);
    }

  private:
    TProjectUndo& Undo_;
    TProjectState Before_, After_;
    bool Done_ = false;
};

}  // namespace

bool TProjectState::SameContent(const TProjectState& Other) const {
    return Options == Other.Options && SameEntries(Slides, Other.Slides) && SameEntries(Music, Other.Music);
}

TProjectUndo::TProjectUndo(TProject& Project, QObject* Parent) : QObject(Parent), Project_(Project) {
    // Past 100 steps the stack drops its oldest commands.
    Stack_.setUndoLimit(StepLimit);
    // Both signals recompute the project's modified mark from the clean state and BaseModified_.
    connect(&Stack_, &QUndoStack::indexChanged, this, &TProjectUndo::FollowClean);
    connect(&Stack_, &QUndoStack::cleanChanged, this, &TProjectUndo::FollowClean);
}

void TProjectUndo::Reset() {
    // A project that is already modified when opened stays marked so, even at the clean index,
    // until Saved.
    BaseModified_ = Project_.Modified();
    // Clearing Shared_ makes the next capture copy every entry afresh, sharing nothing with the
    // discarded history.
    Shared_.clear();
    Stack_.clear();
}

void TProjectUndo::Saved() {
    BaseModified_ = false;
    Stack_.setClean();
    FollowClean();
}

void TProjectUndo::FollowClean() {
    const bool Modified = !Stack_.isClean() || BaseModified_;
    if (Modified != Project_.Modified()) Project_.SetModified(Modified);
}

TProjectState TProjectUndo::Capture(bool WithOptions) {
    TProjectState State;
    std::unordered_map<const TSlideImageData*, std::shared_ptr<const TSlideImageData>> Next;
    const auto Share = [&](const std::unique_ptr<TSlideImageData>& E) {
        const auto Known = Shared_.find(E.get());
        // An earlier copy is reused only while it equals the live entry. An edited entry gets a
        // new copy, so states kept before keep the old value.
        auto Copy = Known != Shared_.end() && *Known->second == *E
                        ? Known->second
                        : std::make_shared<const TSlideImageData>(*E);
        Next.emplace(E.get(), Copy);
        return Copy;
    };
    for (const auto& E : Project_.SlideList()) State.Slides.push_back(Share(E));
    for (const auto& E : Project_.MusicList()) State.Music.push_back(Share(E));
    State.Anchor = Project_.SelectionAnchor;
    if (WithOptions) State.Options = Project_.MovieOptions();
    // Only entries that exist now stay in the map, so copies of removed entries are released from
    // it.
    Shared_ = std::move(Next);
    return State;
}

void TProjectUndo::Restore(const TProjectState& State) {
    // the angle each working copy on disk was made with: rotations turn the copy in its place
    std::map<std::string, int32_t> Angles;
    // Read before the entries are replaced, from the live photos whose working copies are on disk
    // now.
    for (const auto& E : Project_.SlideList())
        if (E->IsPhoto()) Angles[E->FileName] = E->RotateAngle;
    // Capture here only yields the current music for the comparison.
    const bool MusicChanged = !SameEntries(State.Music, Capture(false).Music);
    Project_.ReplaceEntries(Copies(State.Slides), Copies(State.Music), State.Anchor);
    // The new live entries are fresh copies at new addresses, so the old keys would no longer
    // match anything.
    Shared_.clear();
    QString Error;
    try {
        bool Reloaded = false;
        if (State.Options) {
            const TMovieOptions Now = Project_.MovieOptions();
            // Options are saved only when they differ. A change in size, quality or background
            // reloads the photos, and the rotation pass below is then skipped.
            if (!(Now == *State.Options)) {
                Project_.SaveMovieOptions(*State.Options);
                Project_.RefreshOptions();
                if (!SamePictures(Now, *State.Options)) {
                    Project_.ReloadPhotos();
                    Reloaded = true;
                }
            }
        }
        if (!Reloaded)
            for (size_t i = 0; i < Project_.SlideList().size(); ++i) {
                TSlideImageData& E = Project_.Entry(i);
                const auto Made = Angles.find(E.FileName);
                // Only photos whose angle now differs from the angle their working copy was made
                // with are remade. A file name that had no photo before is skipped.
                if (!E.IsPhoto() || Made == Angles.end() || Made->second == E.RotateAngle) continue;
                // A picture size of 0 or less falls back to the movie's width or height.
                const int32_t W = E.PictureWidth > 0 ? E.PictureWidth : Project_.Options().Width;
                const int32_t H = E.PictureHeigt > 0 ? E.PictureHeigt : Project_.Options().Height;
                Project_.RemakeWorkingCopy(E.OriginalFile, E.FileName, W, H, Project_.Options().ImageQuality,
                                           E.RotateAngle);
                Project_.AssignFileName(E, E.FileName);
            }
    } catch (const std::exception& Failure) {
        Error = QString::fromStdString(Failure.what());
    }
    // the entries as they are now are the ones the next capture compares with
    Capture(false);
    emit Restored(MusicChanged);
    if (!Error.isEmpty()) emit Failed(Error);
}

// One map across all commands and the open state keeps entries that were shared still shared after
// amending.
void TProjectUndo::Amend(const std::string& Copy, const std::function<bool(TSlideImageData&)>& Change) {
    TAmended Amended;
    // every command on the stack is a step between two states
    for (int i = 0; i < Stack_.count(); ++i)
        static_cast<TStateCommand*>(const_cast<QUndoCommand*>(Stack_.command(i)))
            ->Amend(Copy, Change, Amended);
    // the state an edit still open began from (a dialog's step)
    if (Open_) AmendState(*Open_, Copy, Change, Amended);
}

void TProjectUndo::Push(const QString& Name, TProjectState Before, TProjectState After) {
    Stack_.push(new TStateCommand(*this, Name, std::move(Before), std::move(After)));
}

TProjectEdit::TProjectEdit(TProjectUndo& Undo, QString Name, TScope Scope)
    : Undo_(Undo),
      Name_(std::move(Name)),
      Outermost_(Undo.Depth_ == 0),
      WithOptions_(Scope == EntriesAndOptions) {
    if (Outermost_) {
        Before_ = Undo_.Capture(WithOptions_);
        // Open_ lets Amend reach this state while the edit stays open.
        Undo_.Open_ = &Before_;
    }
    ++Undo_.Depth_;
}

TProjectEdit::~TProjectEdit() {
    // a change that could not be kept as a step stays done all the same
    try {
        Commit();
    } catch (const std::exception&) {
    }
}

void TProjectEdit::Commit() {
    // Commit runs at most once, so an explicit Commit followed by the destructor lowers the depth
    // only once.
    if (Committed_) return;
    Committed_ = true;
    --Undo_.Depth_;
    if (Outermost_) Undo_.Open_ = nullptr;
    // An outermost capture without any slide makes no step.
    if (!Outermost_ || Before_.Slides.empty()) return;
    TProjectState After = Undo_.Capture(WithOptions_);
    // Changes of selection alone compare equal and so never make a step.
    if (After.SameContent(Before_)) return;
    Undo_.Push(Name_, std::move(Before_), std::move(After));
}

namespace undo {

QString Counted(const char* Verb, int Count, const char* One, const char* Many) {
    // A Count of 0 takes the plural form, as in "Remove 0 Slides".
    return Count == 1 ? QString("%1 %2").arg(Verb, One) : QString("%1 %2 %3").arg(Verb).arg(Count).arg(Many);
}

}  // namespace undo
