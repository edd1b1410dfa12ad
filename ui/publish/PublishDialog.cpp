/*
 * Runs one publishing in a dialog. showEvent schedules Start for after the first paint; Start runs
 * TSlideshowPublisher on a worker, whose progress callback queues each message to the dialog and
 * throws to stop a cancelled run. When the worker ends, the watcher's handler closes the dialog as
 * rejected after a cancel, reports an error, or shows the results and the View and Open Output
 * Folder buttons, then emits Ended. Cancel_ is the flag shared with the worker, set by Cancel,
 * Escape or closing during a run, and by the destructor.
 */
#include "PublishDialog.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "AppInfo.h"
#include "PageServer.h"
#include "Stream.h"
#include "forms/DesktopOpener.h"
#include "forms/UserDialogs.h"

namespace {

// Raised by the progress report of a run the user cancelled: the run ends there, leaving nothing behind.
struct ECancelled : std::exception {};

}  // namespace

TPictavoForm::TPictavoForm(const TEntryList& SlideList, const TEntryList& MusicList,
                           TSlideshowOptions Options, TUserDialogs& Dialogs, TPageServer& Pages,
                           QWidget* Parent, TPublishEnvironment Environment)
    : QDialog(Parent),
      SlideList_(SlideList),
      MusicList_(MusicList),
      Options_(std::move(Options)),
      Dialogs_(Dialogs),
      Pages_(Pages),
      Environment_(std::move(Environment)) {
    setObjectName("pictavoForm");
    const bool Video = Options_.PublishType == ptVideo;
    setWindowTitle(Video ? tr("Publish Video") : tr("Publish Flash Slideshow"));
    setMinimumSize(512, 259);

    auto* Image = new QLabel;
    Image->setPixmap(style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(48, 48));
    Image->setFixedSize(52, 52);
    Image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image->setAlignment(Qt::AlignCenter);

    auto* What = new QGroupBox;
    What->setObjectName("grbWhat");
    Message_ = new QLabel;
    Message_->setObjectName("Label1");
    Message_->setWordWrap(true);
    Gauge_ = new QProgressBar;
    Gauge_->setObjectName("Gauge1");
    Gauge_->setRange(0, 100);
    Gauge_->setValue(0);
    Gauge_->setTextVisible(false);
    Gauge_->setFixedHeight(19);
    Gauge_->setStyleSheet(
        "QProgressBar { background: #FFFBF0; border: 1px solid #A0A0A0; }"
        "QProgressBar::chunk { background: #000080; }");
    Line2_ = new QLabel;
    Line2_->setObjectName("Label2");
    Line2_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Line3_ = new QLabel;
    Line3_->setObjectName("Label3");
    Line3_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Line3_->setWordWrap(true);
    Snippet_ = new QPlainTextEdit;
    Snippet_->setObjectName("Memo1");
    Snippet_->setReadOnly(true);
    Snippet_->setLineWrapMode(QPlainTextEdit::NoWrap);
    View_ = new QPushButton(Video ? tr("&View Video") : tr("&View Flash Slideshow"));
    View_->setObjectName("btnViewSlideshow");
    Folder_ = new QPushButton(tr("&Open Output Folder"));
    Folder_->setObjectName("btnOpenFolder");
    // The result lines, the code box and the result buttons show only after a finished run.
    for (QWidget* W :
         {static_cast<QWidget*>(Line2_), static_cast<QWidget*>(Line3_), static_cast<QWidget*>(Snippet_),
          static_cast<QWidget*>(View_), static_cast<QWidget*>(Folder_)})
        W->hide();
    connect(View_, &QPushButton::clicked, this, &TPictavoForm::ViewClicked);
    connect(Folder_, &QPushButton::clicked, this, &TPictavoForm::FolderClicked);

    auto* ResultButtons = new QHBoxLayout;
    ResultButtons->addWidget(View_);
    ResultButtons->addWidget(Folder_);
    ResultButtons->addStretch();
    auto* WhatLayout = new QVBoxLayout(What);
    WhatLayout->addWidget(Message_);
    WhatLayout->addWidget(Gauge_);
    WhatLayout->addWidget(Line2_);
    WhatLayout->addWidget(Line3_);
    WhatLayout->addWidget(Snippet_, 1);
    WhatLayout->addLayout(ResultButtons);
    WhatLayout->addStretch();

    auto* Top = new QHBoxLayout;
    Top->addWidget(Image, 0, Qt::AlignTop);
    Top->addWidget(What, 1);

    // The one button reads Cancel while the work runs and Close after it; OkClicked decides by
    // state.
    Ok_ = new QPushButton(tr("Cancel"));
    Ok_->setObjectName("btnOK");
    Ok_->setDefault(true);
    connect(Ok_, &QPushButton::clicked, this, &TPictavoForm::OkClicked);
    Help_ = new QPushButton(tr("&Help"));
    Help_->setObjectName("btnHelp");
    connect(Help_, &QPushButton::clicked, this, &TPictavoForm::HelpClicked);
    auto* Bottom = new QHBoxLayout;
    Bottom->addStretch();
    Bottom->addWidget(Ok_);
    Bottom->addWidget(Help_);

    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Top, 1);
    Layout->addLayout(Bottom);

    // Runs on the GUI thread once the worker has returned, so Result_, Options_ and Error_ are
    // read only after it wrote them.
    connect(&Work_, &QFutureWatcher<void>::finished, this, [this] {
        Running_ = false;
        // A cancel wins: even a run that went on to finish ends as rejected, and Run then returns
        // false.
        if (Cancel_->load()) {
            QDialog::reject();
        } else if (!Error_.isEmpty()) {
            Failed(Error_);
        } else {
            ShowResults();
        }
        emit Ended();
    });
}

TPictavoForm::~TPictavoForm() {
    // the worker reads the project's lists: it ends before they can go
    Cancel_->store(true);
    // Waiting, not only flagging, keeps the worker from writing Result_ or Options_ into a freed
    // dialog.
    Work_.waitForFinished();
}

bool TPictavoForm::Run() {
    // True only when the dialog was accepted, which OkClicked does only after ShowResults.
    return exec() == QDialog::Accepted && Finished_;
}

void TPictavoForm::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // the work starts once the dialog has been painted
    if (!Started_) QTimer::singleShot(0, this, &TPictavoForm::Start);
    Started_ = true;
}

QString TPictavoForm::Message() const {
    return Message_->text();
}
int TPictavoForm::Percent() const {
    return Gauge_->value();
}

void TPictavoForm::Progress(const QString& Text, int Percent) {
    Message_->setText(Text);
    Gauge_->setValue(std::clamp(Percent, 0, 100));
}

void TPictavoForm::Start() {
    Running_ = true;
    Message_->setText(publishtext::AnalyzingPhotos);
    // Self drops queued progress once the dialog is gone; the copied Cancel keeps the flag alive
    // for the worker.
    QPointer<TPictavoForm> Self(this);
    const auto Cancel = Cancel_;
    Work_.setFuture(QtConcurrent::run([this, Self, Cancel] {
        const auto Report = [Self, Cancel](const std::string& Text, int Percent) {
            // a cancel takes effect at the next photo, song or stretch of video frames, up to the movie's
            // composing; after that the files are being put in place and the run is let finish
            const bool Stoppable = Text == publishtext::AnalyzingPhotos || Text == publishtext::AddingMusic ||
                                   Text == publishtext::GeneratingFlash ||
                                   Text.rfind(publishtext::GeneratingVideo, 0) == 0;
            // The throw unwinds out of the publisher and is caught below, leaving Error_ empty.
            if (Stoppable && Cancel->load()) throw ECancelled();
            const QString Message = QString::fromStdString(Text);
            QMetaObject::invokeMethod(
                Self.data(),
                [Self, Message, Percent] {
                    if (Self) Self->Progress(Message, Percent);
                },
                Qt::QueuedConnection);
        };
        try {
            TSlideshowPublisher Publisher(SlideList_, MusicList_, Options_, Environment_, Report);
            Result_ = Publisher.Publish();
            // The publisher's options replace these only after a finished run; ShowResults and
            // ViewTarget take the output folder and file names from them.
            Options_ = Publisher.Options();
        } catch (const ECancelled&) {
        } catch (const std::exception& Error) {
            Error_ = ForDisplay(Error.what());
        }
    }));
}

void TPictavoForm::Failed(const QString& Why) {
    // the dialog stays with the last message; closing it reports that publishing did not finish
    Dialogs_.Message(Why, TMessageIcon::Error);
}

void TPictavoForm::ShowResults() {
    Finished_ = true;
    const QString Folder = QString::fromStdString(Options_.OutputFolder);
    Message_->setText(publishtext::Generated);
    Gauge_->setValue(100);
    Gauge_->hide();
    if (!Result_.Files.empty()) {
        Line2_->setText(QString::fromStdString(Result_.Files.front()));
        Line2_->show();
    }
    // A Flash and HTML run shows the second file too; a Flash-only run shows the code to copy,
    // with CRLF made LF, and grows the dialog by 100x150 about its centre.
    if (Options_.PublishType == ptFlashAndHtml && Result_.Files.size() > 1) {
        Line3_->setText(QString::fromStdString(Result_.Files[1]));
        Line3_->show();
    } else if (Options_.PublishType == ptFlashOnly) {
        Line3_->setText(publishtext::CopySnippet);
        Line3_->show();
        Snippet_->setPlainText(QString::fromStdString(Result_.Snippet).replace("\r\n", "\n"));
        Snippet_->show();
        // wider and taller for the code, still centred where it was
        const QRect Was = geometry();
        setGeometry(Was.adjusted(-50, -75, 50, 75));
    }
    // Each warning gets a message of its own.
    for (const std::string& Warning : Result_.Warnings)
        Dialogs_.Message(QString::fromStdString(Warning), TMessageIcon::Warning);
    View_->show();
    Folder_->show();
    Ok_->setText(tr("Close"));
}

void TPictavoForm::OkClicked() {
    // The button stays disabled until the worker ends and the finished handler closes the dialog.
    if (Running_) {
        // stops at the next photo; what was begun is taken back
        Cancel_->store(true);
        Ok_->setEnabled(false);
        Message_->setText(tr("Cancelling, please wait..."));
        return;
    }
    if (Finished_)
        accept();
    else
        QDialog::reject();
}

// Escape and the window's close button go through OkClicked, so during a run they only ask for a
// cancel.
void TPictavoForm::reject() {
    OkClicked();
}

QUrl TPictavoForm::ViewTarget() const {
    const QString Folder = QString::fromStdString(Options_.OutputFolder);
    // File names are appended to OutputFolder as they are, with no separator added.
    switch (Options_.PublishType) {
        case ptFlashAndHtml:
            // browsers run the web player only from a web server: the page is served from this computer
            return Pages_.Address(Folder, QString::fromStdString(Options_.HtmlFileName));
        case ptFlashOnly:
            return QUrl::fromLocalFile(Folder + QString::fromStdString(Options_.FlashFileName));
        case ptVideo:
            // the desktop's video player
            return QUrl::fromLocalFile(Folder + QString::fromStdString(Options_.VideoFileName));
        // A program named after the Flash file: "show.swf" becomes "show.exe", "my.show.swf"
        // "my.show.exe".
        default:
            return QUrl::fromLocalFile(
                Folder + QFileInfo(QString::fromStdString(Options_.FlashFileName)).completeBaseName() +
                ".exe");
    }
}

void TPictavoForm::ViewClicked() {
    const QUrl Target = ViewTarget();
    const QString Folder = QString::fromStdString(Options_.OutputFolder);
    TDesktopOpener Opener(Dialogs_, OpenUrl_);
    // Every type but ptExe opens through the desktop; the program is started directly, and a
    // failure to start is told the same way.
    if (Options_.PublishType != ptExe) {
        Opener.Open(Target, Folder);
    } else if (!QProcess::startDetached(Target.toLocalFile(), {})) {
        Opener.TellFailure(Target, Folder);
    }
}

void TPictavoForm::HelpClicked() {
    // The help file lies in the program folder.
    TDesktopOpener(Dialogs_, OpenUrl_)
        .Open(QUrl::fromLocalFile(QString::fromStdString(Environment_.ProgramFolder) + appinfo::HelpFile));
}

void TPictavoForm::FolderClicked() {
    TDesktopOpener(Dialogs_, OpenUrl_)
        .Open(QUrl::fromLocalFile(QString::fromStdString(Options_.OutputFolder)));
}
