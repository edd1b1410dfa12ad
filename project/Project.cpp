// The strip and music operations of the project.
#include "Project.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "Stream.h"
#include "TextPlaces.h"
#include "ValueRanges.h"

namespace {

// The largest movie side a working copy is made for; larger options come from damaged files.
constexpr int32_t MaxPictureSide = 8192;

// Both sides must lie in 1..8192. For example, 0 x 480 or 9000 x 600 throws before any copy is
// made or ordered, so a bad size fails at the caller rather than on a worker.
void CheckCopySize(int32_t Width, int32_t Height) {
    if (Width < 1 || Height < 1 || Width > MaxPictureSide || Height > MaxPictureSide)
        throw ESWFError("Invalid picture size " + std::to_string(Width) + " x " + std::to_string(Height));
}

// The whole path is lower-cased and searched for the substring, so ".../Transitions/No
// Transition.bmp" matches in any case. Callers give such a transition no duration.
bool IsNoTransition(const std::string& GlyphPath) {
    return LowerCase(GlyphPath).find("no transition.bmp") != std::string::npos;
}

}  // namespace

// Odd quarter turns swap the sides. 90, 270 and -90 swap them, since -1 % 2 is -1, which is not 0.
// 180 does not swap them. The turned size is then fitted to Width by Height.
TPictureRect TPictureTool::PictureArea(const std::string& Source, int32_t Width, int32_t Height,
                                       int32_t Angle) {
    TPictureSize Size = PictureSize(Source);
    if ((Angle / 90) % 2 != 0) std::swap(Size.Width, Size.Height);
    return CentredFit(Size, Width, Height, false);
}

TProject::TProject(TProjectWindow& Window, TPictureTool& Pictures, TSettingsFile Settings,
                   std::string ProgramFolder, std::string WorkFolder)
    : Window_(Window),
      Pictures_(Pictures),
      Settings_(std::move(Settings)),
      ProgramFolder_(WithTrailingSlash(std::move(ProgramFolder))),
      WorkFolder_(WithTrailingSlash(std::move(WorkFolder))) {
    // The strip always ends with the placeholder. Here it is the only entry, at index 0, and the
    // strip operations rely on it being there.
    SlideList_.push_back(NewPlaceholder(0));
    // the window may not be up yet: what is wrong with the options is told when they are next read
    ReadOptions();
    LoadRecentProjects();
}

// With a temporary folder of /tmp and an effective user id of 1000, this gives
// "/tmp/pictavo-1000/PictavoData/".
std::string TProject::DefaultWorkFolder() {
    return WithTrailingSlash(std::filesystem::temp_directory_path().string()) + PrivateFolderName() +
           "/PictavoData/";
}

std::string TProject::PrivateFolderName() {
    return "pictavo-" + std::to_string(geteuid());
}

void MakePrivateFolder(const std::string& Folder) {
    // EEXIST is accepted, so a folder that is already there falls through to the checks below
    // instead of failing here.
    if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw ESWFError("Create directory error!\r\n\r\n\"" + Folder + "\"");
    // looked at as it is, never through a link: another user may have planted either
    struct stat Info {};
    if (lstat(Folder.c_str(), &Info) != 0)
        throw ESWFError("Create directory error!\r\n\r\n\"" + Folder + "\"");
    if (S_ISLNK(Info.st_mode) || !S_ISDIR(Info.st_mode))
        throw ESWFError(
            "The working folder \"" + Folder +
            "\" is a link or not a folder. Pictavo does not write working copies through it: remove it and "
            "try again.");
    if (Info.st_uid != geteuid())
        throw ESWFError(
            "The working folder \"" + Folder +
            "\" belongs to another user. Pictavo does not write working copies there: remove it, or set "
            "TMPDIR to a folder of your own.");
    // Any group or other permission bit makes it close the folder. For example, mode 0755 has 055
    // set, so chmod brings it to 0700.
    if ((Info.st_mode & 077) != 0 && chmod(Folder.c_str(), 0700) != 0)
        throw ESWFError("The working folder \"" + Folder + "\" cannot be closed to other users.");
}

void TProject::EnsureWorkFolder() const {
    // the user's private folder first, when the work folder lies in one
    const std::filesystem::path Work = std::filesystem::path(WorkFolder_).parent_path();
    if (Work.parent_path().filename() == PrivateFolderName()) MakePrivateFolder(Work.parent_path().string());
    std::error_code Error;
    // Work has no trailing slash, so is_symlink looks at the link itself. Checking WorkFolder_
    // with its trailing slash would follow the link instead.
    if (std::filesystem::is_symlink(Work, Error))
        throw ESWFError("The working folder \"" + WorkFolder_ +
                        "\" is a link. Pictavo does not write working copies through it.");
    if (std::filesystem::is_directory(WorkFolder_, Error)) return;
    // create_directory makes one level only. If something that is not a folder already stands at
    // that path, it returns false, and the error is thrown.
    if (!std::filesystem::create_directory(WorkFolder_, Error) || Error)
        throw ESWFError("Create directory error!\r\n\r\n\"" + WorkFolder_ + "\"");
}

std::string TProject::TransitionGlyph(const std::string& EffectName) const {
    return ProgramFolder_ + "Transitions/" + EffectName + ".bmp";
}

void TProject::SetModified(bool Value) {
    // The window is told every time, even when the value has not changed.
    Modified_ = Value;
    Window_.ModifiedChanged(Value);
}

TIniFile TProject::OptionsSource() const {
    // It reads the open project file, or the settings file when no project is open.
    // OptionsFileName names the same file, so any warnings point at the file that was actually
    // read.
    return ProjectFile_.empty() ? Settings_.Read() : TIniFile(ProjectFile_);
}

std::string TProject::OptionsFileName() const {
    return ProjectFile_.empty() ? Settings_.FileName() : ProjectFile_;
}

TMovieOptions TProject::MovieOptions() const {
    TMovieOptions O = TMovieOptions::Read(OptionsSource());
    // told when the file was opened
    ClampMovieOptions(O, OptionsFileName());
    return O;
}

std::vector<std::string> TProject::ReadOptions() {
    const TIniFile Ini = OptionsSource();
    TMovieOptions O = TMovieOptions::Read(Ini);
    std::vector<std::string> Warnings = ClampMovieOptions(O, OptionsFileName());
    // Motion is read straight from the same file and is not clamped; NewPhotoPreset treats any
    // value other than 1 as no motion.
    Options_ = {
        O.Width,     O.Height,        O.ImageQuality,  O.DefaultURL,
        O.URLTarget, O.SlideDuration, O.TransDuration, Ini.ReadInteger(settings::Options, "Motion", 0)};
    return Warnings;
}

void TProject::RefreshOptions() {
    // the options are read again and again: each value out of its range is told once
    for (const std::string& Warning : ReadOptions())
        if (OptionWarningsShown_.insert(Warning).second) Window_.ShowMessage(Warning, TMessageKind::Warning);
}

void TProject::AssignFileName(TSlideImageData& Entry, const std::string& FileName) {
    Entry.FileName = FileName;
    // a copy still being made has the size it was ordered with; a file of its name may be an old one
    const std::optional<TPictureSize> Awaited =
        Scheduler_ && !FileName.empty() ? Scheduler_->Awaited(FileName) : std::nullopt;
    if (Awaited) {
        Entry.PictureWidth = Awaited->Width;
        Entry.PictureHeigt = Awaited->Height;
    } else if (!FileName.empty()) {
        const TPictureSize Size = Pictures_.PictureSize(FileName);
        if (Size.Width > 0 && Size.Height > 0) {
            Entry.PictureWidth = Size.Width;
            Entry.PictureHeigt = Size.Height;
        }
    }
    Window_.PictureChanged(Entry);
}

void TProject::MakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width,
                               int32_t Height, int32_t Quality, int32_t Angle) {
    CheckCopySize(Width, Height);
    // The background is read from the current options file on every copy. It defaults to 0 when
    // the file has none.
    const auto Background =
        static_cast<uint32_t>(OptionsSource().ReadInteger(settings::Options, "BackgroundColor", 0));
    Pictures_.MakeWorkingCopy(Source, Target, Width, Height, Quality, Angle, Background);
}

std::string DamagedPictureText(const std::string& Damage, const std::string& Source) {
    return "The picture below is damaged: " + Damage +
           ". What could be read of it is kept in this project.\r\n\r\n" + Source;
}

// This needs a scheduler, and every caller checks for one first. The size is checked here, at the
// caller, so that an invalid order never reaches a worker.
void TProject::OrderWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width,
                                int32_t Height, int32_t Quality, int32_t Angle, bool First,
                                const std::string& Reuse, bool Aim) {
    CheckCopySize(Width, Height);
    TCopyOrder Order;
    Order.Source = Source;
    Order.Target = Target;
    Order.Width = Width;
    Order.Height = Height;
    Order.Quality = Quality;
    Order.Angle = Angle;
    // read at this moment, as MakeWorkingCopy reads it
    Order.BackgroundColor =
        static_cast<uint32_t>(OptionsSource().ReadInteger(settings::Options, "BackgroundColor", 0));
    Order.First = First;
    Order.Reuse = Reuse;
    Order.Aim = Aim;
    Scheduler_->Order(Order);
}

void TProject::RemakeWorkingCopy(const std::string& Source, const std::string& Target, int32_t Width,
                                 int32_t Height, int32_t Quality, int32_t Angle) {
    if (!Scheduler_) return MakeWorkingCopy(Source, Target, Width, Height, Quality, Angle);
    // The remake is ordered with First set to false, unlike the order NewWorkingCopy places.
    OrderWorkingCopy(Source, Target, Width, Height, Quality, Angle, false);
}

std::string TProject::NewWorkingCopy(const std::string& Source, int32_t Angle) {
    EnsureWorkFolder();
    // The name comes from the counter. For example, with ImageCounter_ at 7 the copy is
    // WorkFolder_ + "image7.jpg". The counter moves on only after the copy was ordered or made, so
    // a copy that throws does not use up a number.
    const std::string Copy = WorkFolder_ + "image" + std::to_string(ImageCounter_) + ".jpg";
    if (Scheduler_) {
        OrderWorkingCopy(Source, Copy, Options_.Width, Options_.Height, Options_.ImageQuality, Angle, true,
                         {}, NewPhotoPreset() == TMotionPreset::Automatic);
        ++ImageCounter_;
        return Copy;
    }
    MakeWorkingCopy(Source, Copy, Options_.Width, Options_.Height, Options_.ImageQuality, Angle);
    ++ImageCounter_;
    // Damage is checked only on this path, where the copy is made here. On the scheduled path the
    // copy is not made yet, so the check is not done at this point.
    if (const std::string Damage = Pictures_.PictureDamage(Source); !Damage.empty())
        Window_.PictureDamaged(DamagedPictureText(Damage, Source));
    return Copy;
}

std::string TProject::RandomTransition() {
    const TIniFile Catalogue(ProgramFolder_ + "Transitions/transitions.ini");
    const int32_t Num = Catalogue.ReadInteger("Transitions", "Num", 0);
    // The pick is uniform over 0..Num-1. When Num is 0 or missing, it reads "Transition0". A
    // missing FileName gives an empty result, which leaves the transition without a glyph.
    const int32_t R = Num > 0 ? std::uniform_int_distribution<int32_t>(0, Num - 1)(Random_) : 0;
    const std::string Name = Catalogue.ReadString("Transition" + std::to_string(R), "FileName", "");
    return Name.empty() ? "" : ProgramFolder_ + "Transitions/" + Name;
}

std::unique_ptr<TSlideImageData> TProject::NewPlaceholder(int32_t Index) {
    // The placeholder is a stSlide with an empty FileName, so IsPhoto() is false for it.
    auto E = std::make_unique<TSlideImageData>();
    E->SlideIndex = Index;
    E->Text = PlaceholderText;
    return E;
}

std::unique_ptr<TSlideImageData> TProject::NewTransition(int32_t Index, const std::string& Glyph,
                                                         int32_t TransDuration) {
    auto E = std::make_unique<TSlideImageData>();
    E->SlideType = TSlideType::stTransition;
    E->SlideIndex = Index;
    // AppendPhoto calls this with an empty glyph and 0, which is how it creates the empty last
    // transition.
    E->Duration = IsNoTransition(Glyph) ? 0 : TransDuration;
    AssignFileName(*E, Glyph);
    return E;
}

// The fields a photo gets when it is added, on a fresh entry or on the placeholder that becomes the photo.
static void MakePhoto(TSlideImageData& E, int32_t Index, const std::string& Source, int32_t SlideDuration,
                      const TCachedOptions& Options) {
    E.SlideType = TSlideType::stSlide;
    E.SlideIndex = Index;
    // Photos sit at even indices, so index 4 gives photo number 3.
    E.SlideNo = Index / 2 + 1;
    E.Duration = SlideDuration;
    E.Text.clear();
    E.OriginalFile = Source;
    E.FileCaption = FileNameOf(Source);
    E.URL = Options.DefaultURL;
    E.URLTarget = Options.URLTarget;
    E.Title = WithoutExtension(FileNameOf(Source));
    E.Selected = true;
}

TMotion TProject::AutomaticMotionOf(const TSlideImageData& Photo) {
    // The copy's own size is preferred, and the stage size from the options is used when the
    // copy's size is unknown.
    const int32_t Width = Photo.PictureWidth > 0 ? Photo.PictureWidth : Options_.Width;
    const int32_t Height = Photo.PictureHeigt > 0 ? Photo.PictureHeigt : Options_.Height;
    const TPictureRect Area = Pictures_.PictureArea(Photo.OriginalFile, Width, Height, Photo.RotateAngle);
    const double StageAspect = double(Width) / Height;
    // The area's aspect, for example 1000 x 750, gives 1.333. When the area is empty, the stage
    // aspect is used instead.
    const double AreaAspect =
        Area.Width > 0 && Area.Height > 0 ? double(Area.Width) / Area.Height : StageAspect;
    return AutomaticMotion(TurnedInterest(Pictures_.PointOfInterest(Photo.OriginalFile), Photo.RotateAngle),
                           Photo.SlideNo, AreaAspect, StageAspect);
}

TMotionPreset TProject::NewPhotoPreset() const {
    // A preset chosen with SetNewPhotoMotion wins. Otherwise [Options] Motion 1 means Automatic,
    // and any other value means None.
    return NewPhotoMotion_.value_or(Options_.Motion == 1 ? TMotionPreset::Automatic : TMotionPreset::None);
}

void TProject::GiveNewPhotoMotion(TSlideImageData& Photo) {
    const TMotionPreset Preset = NewPhotoPreset();
    if (Preset != TMotionPreset::Automatic) {
        Photo.Motion = PresetMotion(Preset);
        return;
    }
    // finding what the picture is about reads the whole picture: the worker making the copy does it
    if (Scheduler_ && Scheduler_->Awaited(Photo.FileName)) {
        Photo.Motion = {};
        AwaitedAims_[Photo.FileName] = {Photo.SlideNo,
                                        Photo.PictureWidth > 0 ? Photo.PictureWidth : Options_.Width,
                                        Photo.PictureHeigt > 0 ? Photo.PictureHeigt : Options_.Height};
        return;
    }
    Photo.Motion = AutomaticMotionOf(Photo);
}

std::optional<TMotion> TProject::AimedMotion(const std::string& Copy, const TFoundAim& Found) {
    const auto It = AwaitedAims_.find(Copy);
    if (It == AwaitedAims_.end()) return std::nullopt;
    const TAwaitedAim Awaited = It->second;
    // An aim is used once: it is erased whether or not the photo still takes it. std::max keeps a
    // stored height of 0 from dividing by zero.
    AwaitedAims_.erase(It);
    // as AutomaticMotionOf aims it on the copy made with Found.Angle
    const double StageAspect = double(Awaited.Width) / std::max(Awaited.Height, 1);
    const double AreaAspect = Found.Area.Width > 0 && Found.Area.Height > 0
                                  ? double(Found.Area.Width) / Found.Area.Height
                                  : StageAspect;
    return AutomaticMotion(TurnedInterest(Found.Interest, Found.Angle), Awaited.PhotoNumber, AreaAspect,
                           StageAspect);
}

bool TProject::GiveAimedMotion(TSlideImageData& Photo, const std::string& Copy, const TMotion& Motion,
                               int32_t Angle) {
    // a motion given meanwhile is the user's
    if (!Photo.IsPhoto() || Photo.FileName != Copy || !(Photo.Motion == TMotion{})) return false;
    // If the photo was turned after the aim was found, the motion is turned by the difference. For
    // example, aimed at 0 and now at 90 turns it by 90.
    Photo.Motion = Photo.RotateAngle == Angle ? Motion : TurnedMotion(Motion, Photo.RotateAngle - Angle);
    return true;
}

int32_t TProject::AppendSlide(const std::string& Copy, const std::string& Source, const std::string& Glyph,
                              int32_t SlideDuration, int32_t TransDuration) {
    const int32_t Index = AppendPhoto(Copy, Source, Glyph, SlideDuration, TransDuration);
    GiveNewPhotoMotion(*SlideList_[Index]);
    return Index;
}

int32_t TProject::AppendPhoto(const std::string& Copy, const std::string& Source, const std::string& Glyph,
                              int32_t SlideDuration, int32_t TransDuration) {
    // The placeholder at K-1 becomes the photo, and the empty last transition at K-2 receives
    // Glyph. A new empty transition and a new placeholder are then added after it. For example,
    // [placeholder] (K=1) becomes [photo, T, placeholder] and returns 0. Then [photo, T,
    // placeholder] (K=3) gives T at 1 the glyph, makes index 2 the photo and returns 2.
    if (Copy.empty()) throw std::invalid_argument("AppendSlide: a photo needs its working copy");
    const auto K = static_cast<int32_t>(SlideList_.size());
    if (K > 1) {
        TSlideImageData& T = *SlideList_[K - 2];
        T.SlideNo = 0;
        T.Duration = IsNoTransition(Glyph) ? 0 : TransDuration;
        T.Text.clear();
        T.FileCaption.clear();
        AssignFileName(T, Glyph);
    }
    TSlideImageData& P = *SlideList_[K - 1];
    MakePhoto(P, K - 1, Source, SlideDuration, Options_);
    AssignFileName(P, Copy);
    SlideList_.push_back(NewTransition(K, "", 0));
    SlideList_.push_back(NewPlaceholder(K + 1));
    Window_.ScrollStripToEnd();
    SetModified(true);
    return K - 1;
}

void TProject::InsertSlide(int32_t Index, const std::string& Copy, const std::string& Source,
                           const std::string& Glyph, int32_t SlideDuration, int32_t TransDuration) {
    // Index must be even and at most Last. Last is the placeholder, and inserting there is the
    // same as appending.
    const auto Last = static_cast<int32_t>(SlideList_.size()) - 1;
    if (Index < 0 || Index > Last || Index % 2 != 0)
        throw std::out_of_range("InsertSlide: index " + std::to_string(Index) + " is not a photo");
    if (Copy.empty()) throw std::invalid_argument("InsertSlide: a photo needs its working copy");
    // Before the placeholder the new photo is the last one, whose transition stays empty.
    if (Index == Last) {
        AppendSlide(Copy, Source, Glyph, SlideDuration, TransDuration);
        return;
    }
    auto P = std::make_unique<TSlideImageData>();
    MakePhoto(*P, Index, Source, SlideDuration, Options_);
    AssignFileName(*P, Copy);
    SlideList_.insert(SlideList_.begin() + Index, std::move(P));
    // The new photo and its transition go in at Index and Index+1, which pushes the old entry at
    // Index to Index+2. So the anchor moves by 2, and numbering is redone from Index+2.
    SlideList_.insert(SlideList_.begin() + Index + 1, NewTransition(Index + 1, Glyph, TransDuration));
    if (SelectionAnchor >= Index) SelectionAnchor += 2;
    RenumberStrip(Index + 2);
    GiveNewPhotoMotion(*SlideList_[Index]);
    SetModified(true);
}

void TProject::DeleteSlide(int32_t Index) {
    const auto Last = static_cast<int32_t>(SlideList_.size()) - 1;
    // Index must be below Last, so the placeholder can never be deleted. The photo goes with the
    // transition that follows it.
    if (Index < 0 || Index >= Last || Index % 2 != 0)
        throw std::out_of_range("DeleteSlide: index " + std::to_string(Index) + " is not a photo");
    SlideList_.erase(SlideList_.begin() + Index, SlideList_.begin() + Index + 2);
    if (SelectionAnchor == Index || SelectionAnchor == Index + 1) {
        SelectionAnchor = -1;
    } else if (SelectionAnchor > Index + 1) {
        SelectionAnchor -= 2;
    }
    RenumberStrip(Index);
    // The transition now before the placeholder is cleared so that the last one stays empty. For
    // example, deleting photo 4 from [p0,t1,p2,t3,p4,t5,ph] leaves [p0,t1,p2,t3,ph], with t3
    // cleared. If the only photo is deleted, just the placeholder is left.
    if (SlideList_.size() > 1) {
        TSlideImageData& T = *SlideList_[SlideList_.size() - 2];
        AssignFileName(T, "");
        T.Duration = 0;
    }
    SetModified(true);
}

void TProject::MoveSelectedSlides(int32_t Target) {
    const auto Last = static_cast<int32_t>(SlideList_.size()) - 1;
    if (Target < 0 || Target > Last || Target % 2 != 0) return;
    std::vector<int32_t> Moved;
    // Moved is built in ascending order and taken out from the back, so the indices still to be
    // removed stay valid.
    for (int32_t i = 0; i < Last; i += 2)
        if (SlideList_[i]->Selected) Moved.push_back(i);
    if (Moved.empty()) return;

    // The last transition must stay empty: whichever transition ends up there hands its effect to the
    // transition that was last before the move and now stands between two photos.
    TSlideImageData* Heir = nullptr;
    if (Target == Last || Moved.back() == Last - 2) Heir = SlideList_[Last - 1].get();

    // The anchor is held by pointer, because every index may change. After renumbering, the entry
    // it points to gives the anchor its new index.
    const TSlideImageData* Anchor =
        SelectionAnchor >= 0 && SelectionAnchor <= Last ? SlideList_[SelectionAnchor].get() : nullptr;

    TEntryList Pairs(Moved.size() * 2);
    for (size_t m = Moved.size(); m-- > 0;) {
        const int32_t i = Moved[m];
        Pairs[2 * m] = std::move(SlideList_[i]);
        Pairs[2 * m + 1] = std::move(SlideList_[i + 1]);
        SlideList_.erase(SlideList_.begin() + i, SlideList_.begin() + i + 2);
        // Each pair removed before Target moves it back by 2. For example, moving {0} to Target 4
        // in a strip of 7 removes pair 0 and inserts at 2.
        if (i < Target) Target -= 2;
    }
    // Target is capped at the placeholder's new index, so the moved pairs always land before the
    // placeholder.
    Target = std::min(Target, static_cast<int32_t>(SlideList_.size()) - 1);
    SlideList_.insert(SlideList_.begin() + Target, std::make_move_iterator(Pairs.begin()),
                      std::make_move_iterator(Pairs.end()));

    if (Heir) {
        // Before is the transition that now comes last. If it is not the old last transition, it
        // passes its glyph and duration to Heir, which now stands between two photos. It is then
        // cleared either way.
        TSlideImageData& Before = *SlideList_[SlideList_.size() - 2];
        if (&Before != Heir) {
            AssignFileName(*Heir, Before.FileName);
            Heir->Duration = Before.Duration;
        }
        AssignFileName(Before, "");
        Before.Duration = 0;
    }
    RenumberStrip(0);
    if (Anchor)
        for (const auto& E : SlideList_)
            if (E.get() == Anchor) SelectionAnchor = E->SlideIndex;
    SetModified(true);
}

void TProject::RenumberStrip(int32_t From) {
    const auto Last = static_cast<int32_t>(SlideList_.size()) - 1;
    for (int32_t i = std::max(From, 0); i <= Last; ++i) {
        TSlideImageData& E = *SlideList_[i];
        E.SlideIndex = i;
        // Only even indices below Last are numbered. Transitions and the placeholder get 0. In a
        // strip of 5, index 2 is photo 2 and index 4 gets 0.
        E.SlideNo = i % 2 == 0 && i < Last ? i / 2 + 1 : 0;
    }
}

void TProject::SetTransition(int32_t Index, const std::string& EffectName) {
    const auto Count = static_cast<int32_t>(SlideList_.size());
    if (Index < 0 || Index >= Count) return;
    // An index on a photo picks the transition before it, except photo 0, which picks the one
    // after it (1). For example, index 4 picks 3, and the placeholder at Last picks Last-1. The
    // duration is not changed here; only the glyph and ShowDuration are.
    const int32_t T = SlideList_[Index]->IsTransition() ? Index : Index == 0 ? 1 : Index - 1;
    if (T >= Count || !SlideList_[T]->IsTransition()) return;
    AssignFileName(*SlideList_[T], TransitionGlyph(EffectName));
    SlideList_[T]->ShowDuration = !IsNoTransition(EffectName + ".bmp");
    SetModified(true);
}

void TProject::ApplyTransitionToAll(const std::string& Glyph) {
    bool Changed = false;
    for (auto& E : SlideList_)
        if (E->IsTransition() && !E->FileName.empty()) {
            AssignFileName(*E, Glyph);
            Changed = true;
        }
    if (Changed) SetModified(true);
}

void TProject::ApplyRandomTransitions() {
    bool Changed = false;
    for (auto& E : SlideList_)
        if (E->IsTransition() && !E->FileName.empty()) {
            // Each transition gets its own draw, so neighbouring transitions can come out
            // different.
            AssignFileName(*E, RandomTransition());
            Changed = true;
        }
    if (Changed) SetModified(true);
}

void TProject::ApplySlideDurationToAll(int32_t Seconds) {
    // Seconds become milliseconds in 64 bits and are clamped. For example, 3 gives 3000, a
    // negative value gives 0, and anything too large gives INT32_MAX.
    ApplySlideMillisecondsToAll(
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{Seconds} * 1000, 0, INT32_MAX)));
}

void TProject::ApplySlideMillisecondsToAll(int32_t Ms) {
    bool Changed = false;
    for (auto& E : SlideList_)
        if (E->IsPhoto()) {
            // For example, 2500 ms stores Duration 3 and DurationMs 2500, while 2000 ms stores
            // Duration 2 and DurationMs 0.
            E->SetMilliseconds(Ms);
            Changed = true;
        }
    if (Changed) SetModified(true);
}

void TProject::SetPhotoTimes(const std::vector<int32_t>& Ms) {
    size_t K = 0;
    for (auto& E : SlideList_)
        if (E->IsPhoto() && K < Ms.size()) E->SetMilliseconds(Ms[K++]);
    if (K > 0) SetModified(true);
}

void TProject::ApplyTransDurationToAll(int32_t Seconds) {
    bool Changed = false;
    for (auto& E : SlideList_)
        if (E->IsTransition() && !E->FileName.empty()) {
            // Seconds go straight into Duration. DurationMs is left as it is.
            E->Duration = Seconds;
            Changed = true;
        }
    if (Changed) SetModified(true);
}

void TProject::RotateSelected(int32_t Delta) {
    std::vector<TSlideImageData*> Selected;
    for (auto& E : SlideList_)
        if (E->Selected) Selected.push_back(E.get());
    // Only a single selected transition gets the message. In a mixed selection, transitions and
    // the placeholder are simply skipped.
    if (Selected.size() < 2 && !Selected.empty() && Selected.front()->IsTransition()) {
        Window_.ShowMessage("Transition cannot be rotated!", TMessageKind::Information);
        return;
    }
    bool Changed = false;
    for (TSlideImageData* E : Selected) {
        if (E->SlideType != TSlideType::stSlide || E->OriginalFile.empty() || E->FileName.empty()) continue;
        // the copy keeps the size it had, even when the options changed since
        const int32_t W = E->PictureWidth > 0 ? E->PictureWidth : Options_.Width;
        const int32_t H = E->PictureHeigt > 0 ? E->PictureHeigt : Options_.Height;
        const int32_t Angle = E->RotateAngle + Delta;
        // The copy is remade at its current size with the new angle. The motion is turned by the
        // same Delta, and AssignFileName then updates the entry's size, or takes the size on
        // order.
        RemakeWorkingCopy(E->OriginalFile, E->FileName, W, H, Options_.ImageQuality, Angle);
        E->RotateAngle = Angle;
        E->Motion = TurnedMotion(E->Motion, Delta);
        AssignFileName(*E, E->FileName);
        Changed = true;
    }
    if (Changed) SetModified(true);
}

void TProject::ReloadPhotos() {
    // TProgressCloser hides the progress window on every exit, including exceptions.
    TProgressCloser Closer{Window_};
    const auto Count = static_cast<int64_t>(SlideList_.size());
    for (int64_t i = 0; i < Count; ++i) {
        TSlideImageData& E = *SlideList_[i];
        if (E.SlideType != TSlideType::stSlide || E.OriginalFile.empty() || E.FileName.empty()) continue;
        // After a cancel, ShowProgress keeps returning false, so the remaining photos are skipped.
        // For example, i=3 of 10 entries shows 30%.
        if (!Window_.ShowProgress("Reloading photos, please wait...", static_cast<int>(i * 100 / Count)))
            continue;
        const TPictureSize Before{E.PictureWidth, E.PictureHeigt};
        RemakeWorkingCopy(E.OriginalFile, E.FileName, Options_.Width, Options_.Height, Options_.ImageQuality,
                          E.RotateAngle);
        // Texts stay on their spot of the photo when the stage takes another size or shape.
        if (!E.TextDataList.empty() && Before.Width > 0 && Before.Height > 0 &&
            (Before.Width != Options_.Width || Before.Height != Options_.Height)) {
            const std::vector<TTextData> Placed = E.TextDataList;
            MoveTexts(E.TextDataList,
                      Pictures_.PictureArea(E.OriginalFile, Before.Width, Before.Height, E.RotateAngle),
                      Pictures_.PictureArea(E.OriginalFile, Options_.Width, Options_.Height, E.RotateAngle));
            if (E.TextDataList != Placed) SetModified(true);
        }
        AssignFileName(E, E.FileName);
    }
}

void TProject::AddMusic(const std::string& Path) {
    // Every existing entry in both lists is deselected, so the new music entry is left as the only
    // one selected.
    for (auto& E : SlideList_) E->Selected = false;
    for (auto& E : MusicList_) E->Selected = false;
    auto M = std::make_unique<TSlideImageData>();
    M->SlideType = TSlideType::stBackgroundMusic;
    M->SlideIndex = static_cast<int32_t>(MusicList_.size());
    M->OriginalFile = Path;
    // The caption is the window's "mm:ss" length, nine spaces, then the file name.
    M->FileCaption = Window_.MusicLength(Path) + std::string(9, ' ') + FileNameOf(Path);
    AssignFileName(*M, ProgramFolder_ + "images/music24.ico");
    M->Selected = true;
    MusicList_.push_back(std::move(M));
    Window_.MusicAdded();
    SetModified(true);
}

void TProject::DeleteMusic(int32_t Index) {
    if (Index < 0 || Index >= static_cast<int32_t>(MusicList_.size()))
        throw std::out_of_range("DeleteMusic: no music entry " + std::to_string(Index));
    MusicList_.erase(MusicList_.begin() + Index);
    // SlideIndex of each later entry is set back to its position in the list.
    for (size_t k = Index; k < MusicList_.size(); ++k) MusicList_[k]->SlideIndex = static_cast<int32_t>(k);
    SetModified(true);
}

void TProject::ReplaceEntries(TEntryList Slides, TEntryList Music, int32_t Anchor) {
    // The strip must end with a placeholder: a stSlide with an empty FileName. An anchor at or
    // beyond the end becomes -1. The window is not told of the change, and the modified mark is
    // left untouched.
    if (Slides.empty() || Slides.back()->SlideType != TSlideType::stSlide || !Slides.back()->FileName.empty())
        throw std::invalid_argument("ReplaceEntries: the strip ends with its placeholder");
    SlideList_ = std::move(Slides);
    MusicList_ = std::move(Music);
    SelectionAnchor = Anchor < static_cast<int32_t>(SlideList_.size()) ? Anchor : -1;
}
