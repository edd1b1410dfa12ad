/*
 * Builds the Preview Show window: a TStagePreview filling it, above a bar with Play/Pause, a
 * status label and the web player button. Open copies the slide and music lists and reads the show
 * from them on a worker thread. Sketched receives the result on the GUI thread through the Sketch_
 * watcher, hands the show to the preview and fits the window to the stage's shape. The status
 * label is rebuilt whole by UpdateStatus whenever the preview paints, gets pictures or loses its
 * music, and whenever the copies' progress changes.
 */
#include "StagePreviewForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "PreviewArtwork.h"
#include "PreviewMusic.h"
#include "StagePreview.h"
#include "TimeLine.h"
#include "forms/UserDialogs.h"

namespace {

// Copies each entry into a new TSlideImageData, so the worker reads entries of its own that the
// project may change or free meanwhile.
TEntryList CopyOf(const TEntryList& List) {
    TEntryList Copy;
    Copy.reserve(List.size());
    for (const auto& Entry : List) Copy.push_back(std::make_unique<TSlideImageData>(*Entry));
    return Copy;
}

}  // namespace

TStagePreviewForm::TStagePreviewForm(QWidget* Parent)
    // a window of its own, beside the main window, not over it
    : QWidget(Parent, Qt::Window) {
    setObjectName("stagePreviewForm");
    setWindowTitle(tr("Preview Show"));
    setAttribute(Qt::WA_DeleteOnClose);
    Preview_ = new TStagePreview(this);
    Play_ = new QPushButton(tr("Play"), this);
    Play_->setObjectName("btnPlay");
    Status_ = new QLabel(this);
    Status_->setObjectName("lblStatus");
    WebPlayer_ = new QPushButton(tr("Preview in Web Player"), this);
    WebPlayer_->setObjectName("btnWebPlayer");
    // the keys belong to the preview: Space must not press a button
    for (QPushButton* Button : {Play_, WebPlayer_}) Button->setFocusPolicy(Qt::NoFocus);

    auto* Bar = new QHBoxLayout;
    Bar->setContentsMargins(6, 0, 6, 6);
    Bar->addWidget(Play_);
    Bar->addWidget(Status_, 1);
    Bar->addWidget(WebPlayer_);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Preview_, 1);
    Layout->addLayout(Bar);

    connect(Play_, &QPushButton::clicked, Preview_, &TStagePreview::TogglePlay);
    // The label follows the preview's playing state, not the click, so it stays right when Space
    // toggles playing.
    connect(Preview_, &TStagePreview::PlayingChanged, this,
            [this](bool Playing) { Play_->setText(Playing ? tr("Pause") : tr("Play")); });
    connect(Preview_, &TStagePreview::MusicFailed, this, &TStagePreviewForm::UpdateStatus);
    connect(Preview_, &TStagePreview::PicturesArrived, this, &TStagePreviewForm::UpdateStatus);
    connect(WebPlayer_, &QPushButton::clicked, this, &TStagePreviewForm::WebPlayerAsked);
    // Each flag lets its signal fire once per form: the first paint at all, and the first paint
    // with no picture still loading; both in ms since Open.
    connect(Preview_, &TStagePreview::Painted, this, [this](bool Complete) {
        if (!FrameShown_) {
            FrameShown_ = true;
            emit FrameShown(Clock_.elapsed());
        }
        if (Complete && !PhotoShown_) {
            PhotoShown_ = true;
            emit PhotoShown(Clock_.elapsed());
        }
        UpdateStatus();
    });
    connect(&Sketch_, &QFutureWatcher<TSketch>::finished, this, &TStagePreviewForm::Sketched);
    auto* Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(Escape, &QShortcut::activated, this, &QWidget::close);
}

TStagePreviewForm::~TStagePreviewForm() {
    // the worker reads only its own copies: it may end on its own
    Sketch_.disconnect(this);
}

void TStagePreviewForm::Open(const TEntryList& SlideList, const TEntryList& MusicList,
                             const std::string& ProjectFile, const TPublishEnvironment& Environment,
                             bool Music) {
    Clock_.start();
    // The copies are held by shared pointers the task captures, so they live as long as the task,
    // whatever becomes of the form.
    auto Strip = std::make_shared<TEntryList>(CopyOf(SlideList));
    auto Songs = std::make_shared<TEntryList>(CopyOf(MusicList));
    Music_ = Music;
    // An exception from SketchShow becomes Error text and leaves Show null, which Sketched tests.
    Sketch_.setFuture(QtConcurrent::run([Strip, Songs, ProjectFile, Environment] {
        TSketch Result;
        try {
            Result.Show = SketchShow(*Strip, *Songs, ProjectFile, Environment);
        } catch (const std::exception& Error) {
            Result.Error = ForDisplay(Error.what());
        }
        return Result;
    }));
    Status_->setText(tr("Loading..."));
    // the size the show will likely have: the window's size comes before the show does
    const QScreen* Screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // Example: 1024x768 available gives a room of 819x614, in which 640x480 fits unchanged; the
    // height added is two button heights and 8 px, for the bar and the time line. With no screen
    // found, the room is 800x600.
    const QSize Room = Screen ? Screen->availableSize() * 0.8 : QSize(800, 600);
    resize(QSize(640, 480).boundedTo(Room) + QSize(0, 2 * Play_->sizeHint().height() + 8));
    show();
    // The preview takes the keys: Space, the arrows, Home and End.
    Preview_->setFocus();
}

void TStagePreviewForm::Sketched() {
    const TSketch Result = Sketch_.result();
    // On failure the preview stays empty and the reason leads the status line from then on.
    if (!Result.Show) {
        Problem_ = Result.Error;
        UpdateStatus();
        return;
    }
    TPreviewShow& Show = *Result.Show;
    const QSize Stage(Show.Options().Width, Show.Options().Height);
    Preview_->SetShow(std::make_unique<TPreviewShow>(std::move(Show)), Music_);
    const QScreen* Screen = this->screen();
    const QSize Room = Screen ? Screen->availableSize() * 0.8 : QSize(1280, 1024);
    // Extra is all the window holds besides the stage: the window minus the preview, plus the time
    // line inside the preview and 2 px. The stage is bounded by the room left and scaled with its
    // shape kept, never enlarged: with an Extra of 0x100, a 1920x1080 stage on a 1536x864 room
    // gives 1358x764.
    const QSize Extra = size() - Preview_->size() + QSize(0, Preview_->TimeLine()->sizeHint().height() + 2);
    resize(Stage.scaled(Stage.boundedTo(Room - Extra), Qt::KeepAspectRatio) + Extra);
    UpdateStatus();
}

QString TStagePreviewForm::Status() const {
    return Status_->text();
}

void TStagePreviewForm::SetCopies(std::map<std::string, QString> Pending, int Finished, int Ordered) {
    Preview_->SetPreparing(std::move(Pending));
    CopiesChanged(Finished, Ordered);
}

void TStagePreviewForm::CopiesChanged(int Finished, int Ordered) {
    CopiesFinished_ = Finished;
    CopiesOrdered_ = Ordered;
    UpdateStatus();
}

void TStagePreviewForm::CopyReady(const std::string& File) {
    Preview_->CopyReady(File);
    UpdateStatus();
}

void TStagePreviewForm::UpdateStatus() {
    QStringList Parts;
    if (!Problem_.isEmpty()) Parts << Problem_;
    if (const int Waiting = Preview_->Preparing(); Waiting > 0) {
        // as the progress window of the commands that wait for the copies says it
        const int Total = std::max({1, CopiesOrdered_, Waiting});
        // The count shown is the copy in progress: Finished 2, Ordered 5 and 3 waiting read "3 of
        // 5". Total is at least the waiting count, and Done stops at Total - 1, so Finished 5 of 5
        // with one still waiting reads "5 of 5".
        const int Done = std::clamp(CopiesFinished_, 0, Total - 1);
        Parts << tr("Preparing photos (%1 of %2)").arg(Done + 1).arg(Total);
    }
    if (TPreviewMusic* Music = Preview_->Music(); Music && !Music->Problem().isEmpty())
        Parts << Music->Problem();
    if (const TPreviewArtwork* Art = Preview_->Artwork()) {
        if (Art->Pending() == 1) Parts << tr("Loading a picture...");
        if (Art->Pending() > 1) Parts << tr("Loading %1 pictures...").arg(Art->Pending());
        // Only the latest unreadable picture is named.
        if (!Art->Problems().isEmpty())
            Parts << tr("A picture cannot be read and is left out: %1").arg(Art->Problems().back());
    }
    Status_->setText(Parts.join("  "));
}
