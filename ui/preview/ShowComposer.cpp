#include "ShowComposer.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "forms/UserDialogs.h"

namespace {
// Raised by the progress report of a run the user cancelled: the run ends there.
struct ECancelled : std::exception {};
}  // namespace

TShowComposer::TShowComposer(const TEntryList& SlideList, const TEntryList& MusicList,
                             std::string ProjectFile, TPublishEnvironment Environment, QObject* Parent)
    : QObject(Parent),
      SlideList_(SlideList),
      MusicList_(MusicList),
      ProjectFile_(std::move(ProjectFile)),
      Environment_(std::move(Environment)) {
    connect(&Work_, &QFutureWatcher<void>::finished, this, &TShowComposer::Ended);
}

TShowComposer::~TShowComposer() {
    // the worker reads the project's lists: it ends before they can go
    Cancel_->store(true);
    Work_.waitForFinished();
}

QString TShowComposer::MovieFile() const {
    return MovieFile_;
}

bool TShowComposer::Start() {
    // only its owner may look into it (QTemporaryDir makes it so)
    Folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/pictavo-preview-XXXXXX");
    if (!Folder_->isValid()) {
        Error_ = tr("A temporary folder cannot be made: %1").arg(Folder_->errorString());
        return false;
    }
    MovieFile_ = Folder_->filePath("preview.swf");
    Work_.setFuture(QtConcurrent::run([this] { Compose(); }));
    return true;
}

// On the worker thread.
void TShowComposer::Compose() {
    QPointer<TShowComposer> Self(this);
    const auto Cancel = Cancel_;
    const auto Report = [Self, Cancel](const std::string& Text, int Percent) {
        if (Cancel->load()) throw ECancelled();
        // the show's first steps report no text of their own
        const QString Message = QString::fromStdString(Text.empty() ? publishtext::AnalyzingPhotos : Text);
        QMetaObject::invokeMethod(
            Self.data(),
            [Self, Message, Percent] {
                if (Self) emit Self->Progress(Message, Percent);
            },
            Qt::QueuedConnection);
    };
    try {
        TSlideshowOptions Options;
        Options.ProjectFile = ProjectFile_;
        Options.PublishType = ptFlashOnly;
        Options.MusicCrossfade = Crossfade_;
        TSlideshowPublisher Publisher(SlideList_, MusicList_, Options, Environment_, Report);
        Publisher.ReadOptions();
        std::unique_ptr<TSlideShowEngine> Engine = Publisher.BuildShow();
        Report(publishtext::GeneratingFlash, 100);
        Engine->Compose();
        // the player reads the file from this disk: compressing it would only delay the first frame
        Engine->Movie().SetCompressed(false);
        Engine->SaveToFile(QFile::encodeName(MovieFile_).toStdString());
        Stage_ = QSize(Publisher.Options().Width, Publisher.Options().Height);
        Done_ = true;
    } catch (const ECancelled&) {
    } catch (const std::exception& Error) {
        Error_ = ForDisplay(Error.what());
    }
}
