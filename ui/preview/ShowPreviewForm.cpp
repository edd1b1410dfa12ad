#include "ShowPreviewForm.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

TShowPreviewForm::TShowPreviewForm(const TMovieScreenMaker& MakeScreen, QWidget* Parent)
    // a window of its own, beside the main window, not over it
    : QWidget(Parent, Qt::Window) {
    setObjectName("showPreviewForm");
    setWindowTitle(tr("Preview in Web Player"));
    setAttribute(Qt::WA_DeleteOnClose);
    Screen_ = MakeScreen(this);
    Screen_->setObjectName("showScreen");
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Screen_);
    auto* Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(Escape, &QShortcut::activated, this, &QWidget::close);
    Screen_->Prepare();
}

void TShowPreviewForm::Play(std::unique_ptr<QTemporaryDir> Folder, const QString& MovieFile, QSize Stage) {
    Folder_ = std::move(Folder);
    MovieFile_ = MovieFile;
    // the player scales the stage into a smaller window
    if (const QScreen* Screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        Stage = Stage.boundedTo(Screen->availableSize());
    resize(Stage.isValid() ? Stage : QSize(640, 480));
    Screen_->PlayFile(MovieFile_);
    show();
}

TShowPreviewForm::~TShowPreviewForm() {
    // the player lets go of the movie before its folder goes
    delete Screen_;
}

QString TShowPreviewForm::Folder() const {
    return Folder_ ? Folder_->path() : QString();
}
