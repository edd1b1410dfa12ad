// The strip's commands of the main window: photos and music into the project (from the photo list, the
// dialogs, drops), removing, selecting, rotating, transitions and the property editor.
#include <QApplication>
#include <QFileInfo>
#include <QMenu>

#include "MainForm.h"
#include "MusicFiles.h"
#include "PictureFiles.h"
#include "explorer/FileExplorer.h"
#include "explorer/ThumbnailMaker.h"
#include "strip/SlideStrip.h"
#include "strip/StripLayoutHold.h"
#include "strip/StripSelection.h"
#include "transitions/TransitionList.h"
#include "undo/ProjectUndo.h"

namespace {

// The picture dialog's filter: every kind this machine reads, all of them first, each pattern in lower and
// upper case, since names on Linux keep their case.
QString PhotoFilter() {
    // For each extension, gives the pattern as stored after a "*" and its lower-case form, lower
    // first, joined by spaces; an extension stored as ".JPG" gives "*.jpg *.JPG".
    const auto Patterns = [](const std::vector<std::string>& Extensions) {
        QStringList P;
        for (const std::string& E : Extensions) {
            const QString Upper = "*" + QString::fromStdString(E);
            P << Upper.toLower() << Upper;
        }
        return P.join(' ');
    };
    // All collects the extensions of every kind, so the first entry matches any readable picture
    // at once.
    std::vector<std::string> All;
    QStringList Filters;
    for (const TPictureKind& K : ReadablePictureKinds()) {
        All.insert(All.end(), K.Extensions.begin(), K.Extensions.end());
        Filters << QString("%1 (%2)").arg(QString::fromStdString(K.Name), Patterns(K.Extensions));
    }
    // Prepended so the combined entry comes first in the dialog's list; ";;" is the separator Qt's
    // file dialogs expect between filters.
    Filters.prepend(QString("All (%1)").arg(Patterns(All)));
    return Filters.join(";;");
}

// The music dialog's filter: every music extension in lower, upper and capitalised case.
QString MusicFilter() {
    QStringList Patterns;
    for (const std::string& E : MusicExtensions()) {
        // substr(1) drops the extension's first character, the dot, so ".MP3" gives "*.mp3 *.MP3
        // *.Mp3".
        const QString Upper = QString::fromStdString(E.substr(1)), Lower = Upper.toLower();
        Patterns << "*." + Lower << "*." + Upper << "*." + Upper.left(1) + Lower.mid(1);
    }
    return QString("Music files (%1)").arg(Patterns.join(' '));
}

// The folder part of Path with its trailing slash, "/a/b/c.jpg" giving "/a/b/"; a path without a
// slash gives an empty string.
std::string FolderOf(const std::string& Path) {
    const size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

}  // namespace

// A selection in the explorer's photo list wins; with none, the user picks files in a dialog.
void TMainForm::AddPhotos() {
    if (Explorer_->PhotoList()->selectionModel()->hasSelection())
        AddSelectedPhotos();
    else
        AddPhotosWithDialog();
}

void TMainForm::AddSelectedPhotos() {
    const std::vector<std::string> Paths = Explorer_->SelectedPaths();
    if (Paths.empty()) return;
    // The project remembers the explorer's folder here, as the dialog route remembers the chosen
    // files' folder.
    Project_->LastFolder = Explorer_->Folder();
    AddFiles(Paths, -1);
}

void TMainForm::AddPhotosWithDialog() {
    Explorer_->PhotoList()->clearSelection();
    // the folder the explorer shows, which is where the user looks for photos
    QString Folder = Displayed(Explorer_->Folder());
    // When the explorer's folder is empty or no longer a directory, the dialog opens at the last
    // photo folder kept in the settings instead.
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        Folder = QString::fromStdString(
            TRememberedFolders::Read(Project_->Settings().Read(), Explorer_->Folder()).LastPhotoPath);
    const QStringList Chosen = Dialogs_->OpenFiles(tr("Please select photos"), Folder, PhotoFilter());
    if (!Chosen.isEmpty()) {
        std::vector<std::string> Paths;
        // encodeName turns each chosen name into the local file-name bytes that the project's
        // std::string paths hold; AddFiles decodes them back.
        for (const QString& F : Chosen) Paths.push_back(QFile::encodeName(F).toStdString());
        Project_->LastFolder = FolderOf(Paths.back());
        AddFiles(Paths, -1);
        // LastPhotoPath is stored as a folder with its trailing slash, taken from the last chosen
        // file.
        Project_->Settings().Update([&](TIniFile& Ini) {
            Ini.WriteString(settings::Options, "LastPhotoPath", FolderOf(Paths.back()));
        });
    }
}

void TMainForm::AddFiles(const std::vector<std::string>& Paths, int InsertAt) {
    // Ignored while Busy_ is set, before any undo step is opened.
    if (Busy_) return;
    // The undo step's name is provisional; it is renamed below from the counts of photos and music
    // actually added.
    TProjectEdit Edit(*Undo_, tr("Add Photos"));
    int Photos = 0, Music = 0;
    Guarded([&] {
        // laid out once for all the files
        TStripLayoutHold Hold(*Strip_);
        strip::ClearAll(*Project_);
        Project_->EnsureWorkFolder();
        bool LastWasMusic = false;
        QStringList Refused;  // each file that is not added, with its reason
        for (const std::string& Path : Paths) {
            const QString Name = QFile::decodeName(QByteArray::fromStdString(Path));
            const QFileInfo Info(Name);
            // Each refused path is listed with its reason and skipped; the rest of the batch goes
            // on.
            if (!Info.isFile()) {
                Refused << Name + ": " +
                               (Info.exists() ? tr("it is not a file") : tr("the file does not exist"));
                continue;
            }
            if (!IsListedFile(Path)) {
                Refused << Name + ": " + tr("it is not a picture or music of a kind that can be added");
                continue;
            }
            // Music goes to the project's music list and takes no place among the slides, so
            // InsertAt is left as it is.
            if (IsMusicFile(Path)) {
                Project_->AddMusic(Path);
                ++Music;
                LastWasMusic = true;
                continue;
            }
            LastWasMusic = false;
            // the slide is there at once; its copy is made on a worker thread and shows when it is done
            const std::string Copy = Project_->NewWorkingCopy(Path);
            const auto& O = Project_->Options();
            // An InsertAt of -1 appends; otherwise slides go in at that index, each with the
            // project's random transition and the options' durations.
            if (InsertAt >= 0) {
                Project_->InsertSlide(InsertAt, Copy, Path, Project_->RandomTransition(), O.SlideDuration,
                                      O.TransDuration);
                // Each slide takes two entries, photo and transition, so the next file goes right
                // after the one just inserted: files A and B at InsertAt 4 land at 4 and 6, in
                // order.
                InsertAt += 2;
            } else {
                Project_->AppendSlide(Copy, Path, Project_->RandomTransition(), O.SlideDuration,
                                      O.TransDuration);
            }
            ++Photos;
        }
        // LastFolder follows the last path given, even when that file was refused.
        if (!Paths.empty()) Project_->LastFolder = FolderOf(Paths.back());
        Strip_->Relayout();
        // the strip as it is now under the message
        Hold.Release();
        // The refusals come in one message after the loop rather than one dialog per file.
        if (!Refused.isEmpty())
            Dialogs_->Message(tr("These files were not added:") + "\n\n" + Refused.join('\n'),
                              TMessageIcon::Warning);
        UpdateStripBar();
        // The first flag says whether any slide or music is selected afterwards; the second is
        // false when the last file added was music.
        UpdateButtons(strip::FirstSelected(*Project_) >= 0 || strip::LastSelectedMusic(*Project_) >= 0,
                      !LastWasMusic);
    });
    // Three photos and some music give Counted's text for 3 photos followed by " and Music"; with
    // no photo added the step is named "Add Music".
    Edit.SetName(Photos > 0
                     ? undo::Counted("Add", Photos, "Photo", "Photos") + (Music > 0 ? " and Music" : "")
                     : QString("Add Music"));
    Edit.Commit();
    UpdateStatusPanels();
}

void TMainForm::AddMusic() {
    std::vector<std::string> Music;
    // Only the explorer's selected music files are added; selected pictures are ignored here.
    for (const std::string& P : Explorer_->SelectedPaths())
        if (IsMusicFile(P)) Music.push_back(P);
    const QModelIndex Current = Explorer_->PhotoList()->currentIndex();
    // Also true when the explorer's current item is a selected music file, which by itself keeps
    // the dialog from opening.
    const bool SelectedIsMusic = Current.isValid() &&
                                 Explorer_->PhotoList()->selectionModel()->isSelected(Current) &&
                                 IsMusicFile(Explorer_->Model()->Name(Current.row()));
    if (!SelectedIsMusic && Music.empty()) return AddMusicWithDialog();
    TProjectEdit Edit(*Undo_, tr("Add Music"));
    Guarded([&] {
        for (const std::string& P : Music) Project_->AddMusic(P);
    });
    LayoutMusicLine();
    UpdateButtons(true, false);
}

void TMainForm::AddMusicWithDialog() {
    const TRememberedFolders Folders =
        TRememberedFolders::Read(Project_->Settings().Read(), Explorer_->Folder());
    const QStringList Chosen = Dialogs_->OpenFiles(
        tr("Add Background Music"), QString::fromStdString(Folders.LastMusicPath), MusicFilter());
    if (Chosen.isEmpty()) return;
    // Last holds the last accepted music path, so the remembered folder is written only when at
    // least one file was added.
    std::string Last;
    TProjectEdit Edit(*Undo_, tr("Add Music"));
    Guarded([&] {
        for (const QString& F : Chosen) {
            const std::string Path = QFile::encodeName(F).toStdString();
            // Non-music names picked in the dialog are skipped without a message.
            if (!IsMusicFile(Path)) continue;
            Project_->AddMusic(Path);
            Last = Path;
        }
    });
    LayoutMusicLine();
    if (!Last.empty())
        Project_->Settings().Update(
            [&](TIniFile& Ini) { Ini.WriteString(settings::Options, "LastMusicPath", FolderOf(Last)); });
    UpdateButtons(true, false);
}

void TMainForm::LayoutMusicLine() {
    UpdateStripBar();
    // music added where the strip is scrolled away from the music line's end comes into view
    const int Music = strip::LastSelectedMusic(*Project_);
    // With no music selected, the whole strip is laid out instead of scrolling to an entry.
    if (Music >= 0)
        Strip_->ShowMusic(Music);
    else
        Strip_->Relayout();
}

void TMainForm::RemoveSelected() {
    // Named after the removal, once it is known whether slides, music or both went.
    TProjectEdit Edit(*Undo_, {});
    int Slides = 0;
    bool Music = false;
    Guarded([&] {
        const auto& List = Project_->SlideList();
        int Smallest = -1;
        // the photos from the last (just before its empty transition and the placeholder) to the first
        for (int i = static_cast<int>(List.size()) - 3; i >= 0; i -= 2)
            if (List[i]->Selected && List[i]->IsPhoto()) {
                Project_->DeleteSlide(i);
                ++Slides;
                Smallest = i;
            }
        // After deletion, the entry at the smallest deleted index is the slide that followed. If
        // that is the placeholder at Last, the photo two before it is selected: with photos at 0,
        // 2 and 4 and only 4 deleted, Last becomes 4 and index 2 is selected.
        if (Smallest >= 0) {
            const int Last = static_cast<int>(List.size()) - 1;
            int Select = Smallest == Last ? Smallest - 2 : Smallest;
            // A Select of -2, left when no photo remains, and the placeholder itself are never
            // selected.
            if (Select >= 0 && Select < Last) List[Select]->Selected = true;
        }
        // Only one music entry is removed per call, the one LastSelectedMusic gives.
        const int Entry = strip::LastSelectedMusic(*Project_);
        if (Entry >= 0) {
            // The playing entry is stopped before it goes; a playing entry after it moves down
            // one, so playing 3 with entry 1 removed becomes 2.
            if (Entry == PlayingIndex_) StopMusic();
            if (PlayingIndex_ > Entry) --PlayingIndex_;
            Project_->DeleteMusic(Entry);
            Music = true;
            const auto& Left = Project_->MusicList();
            // The neighbour now at the removed index is selected, or the new last entry when the
            // removed one was last.
            if (!Left.empty()) Left[std::min<size_t>(Entry, Left.size() - 1)]->Selected = true;
        }
        Strip_->Relayout();
    });
    Edit.SetName(Slides > 0 ? undo::Counted("Remove", Slides, "Slide", "Slides") + (Music ? " and Music" : "")
                            : QString("Remove Music"));
    Edit.Commit();
    UpdateStripBar();
    Strip_->Relayout();
    UpdateButtons(strip::FirstSelected(*Project_) >= 0 || strip::LastSelectedMusic(*Project_) >= 0, true);
}

void TMainForm::RemoveAllSlides() {
    // the whole show at a stroke: the user says so first
    const int Count = Project_->PhotoCount();
    // Nothing to ask when there are no photos.
    if (Count == 0) return;
    const QString Question =
        Count == 1 ? tr("Remove the only slide?") : tr("Remove all %1 slides?").arg(Count);
    if (!Dialogs_->AskYesNo(Question)) return;
    TProjectEdit Edit(*Undo_, tr("Remove All Slides"));
    Guarded([&] {
        // Slide k is at index 2 * k; deleting from the last down keeps the lower indices in place.
        for (int k = Project_->PhotoCount() - 1; k >= 0; --k) Project_->DeleteSlide(2 * k);
    });
    Strip_->Relayout();
    UpdateButtons(false, true);
}

void TMainForm::SelectAll() {
    // Select all acts on the explorer's photo list when it has the focus, and on the strip
    // otherwise.
    if (Explorer_->PhotoList()->hasFocus()) {
        Explorer_->PhotoList()->selectAll();
        return;
    }
    strip::SelectAll(*Project_);
    // Only a repaint is needed, since selecting moves nothing.
    Strip_->viewport()->update();
    UpdateButtons(strip::FirstSelected(*Project_) >= 0, true);
}

void TMainForm::Rotate(int Delta) {
    if (Busy_) return;
    // The wait cursor covers the rotation and is restored after Guarded returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int Photos = 0;
    // Selected photos are counted for the undo step's name; selected transitions do not count.
    for (const auto& E : Project_->SlideList()) Photos += E->Selected && E->IsPhoto();
    TProjectEdit Edit(*Undo_, undo::Counted("Rotate", Photos, "Photo", "Photos"));
    Guarded([&] { Project_->RotateSelected(Delta); });
    QApplication::restoreOverrideCursor();
    Strip_->viewport()->update();
}

void TMainForm::ApplyTransitionNamed(const QString& Name) {
    const std::string Effect = Name.toStdString();
    const auto& List = Project_->SlideList();
    std::vector<int> Selected;
    // Every selected entry's index is gathered, photo or transition, and each one gets the effect.
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i]->Selected) Selected.push_back(static_cast<int>(i));
    // Without a selection the user is told, and no undo step is opened.
    if (Selected.empty()) {
        ShowMessage("Please select photos you want to apply transition effect firstly.",
                    TMessageKind::Information);
        return;
    }
    TProjectEdit Edit(*Undo_, tr("Set Transition"));
    for (const int i : Selected) Project_->SetTransition(i, Effect);
    Strip_->viewport()->update();
}

void TMainForm::ApplyTransition() {
    const QString Effect = Transitions_->SelectedEffect();
    // An empty name means no effect is chosen in the list, and nothing happens.
    if (!Effect.isEmpty()) ApplyTransitionNamed(Effect);
}

void TMainForm::ApplyTransitionToAll() {
    const QString Effect = Transitions_->SelectedEffect();
    if (Effect.isEmpty()) return;
    TProjectEdit Edit(*Undo_, tr("Set Transition"));
    // The effect's name is turned into the project's glyph before it is applied to every slide.
    Project_->ApplyTransitionToAll(Project_->TransitionGlyph(Effect.toStdString()));
    Strip_->viewport()->update();
}

void TMainForm::ApplyRandomTransitions() {
    TProjectEdit Edit(*Undo_, tr("Set Transition"));
    Project_->ApplyRandomTransitions();
    Strip_->viewport()->update();
}
