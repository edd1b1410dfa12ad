/*
 * Plays the selected transition's preview movie on a movie screen that is made only when first
 * needed, inside a white, disabled panel. ShowEffect turns the name into a .swf path. It then
 * either stops and hides the screen, or plays the movie when the panel is visible. showEvent later
 * starts a movie that was chosen while hidden, and hideEvent stops playback. PlaceScreen gives the
 * screen the panel's width at a 4:3 stage and keeps the label above it after every resize.
 */
#include "TransitionPreview.h"

#include <QFileInfo>
#include <QLabel>

namespace {
// The preview movies' stage: 4 by 3.
constexpr int StageWidth = 4, StageHeight = 3;
}  // namespace

TTransitionPreview::TTransitionPreview(QString Folder, TMovieScreenMaker MakeScreen, QWidget* Parent)
    : QWidget(Parent), Folder_(std::move(Folder)), MakeScreen_(std::move(MakeScreen)) {
    setObjectName("previewPanel");
    setAutoFillBackground(true);
    QPalette White = palette();
    White.setColor(QPalette::Window, Qt::white);
    setPalette(White);
    // the movie is only looked at
    setEnabled(false);
    Label_ = new QLabel(tr("Preview"), this);
    Label_->setObjectName("lblPreview");
    Label_->setAlignment(Qt::AlignCenter);
    Label_->hide();
}

void TTransitionPreview::ShowEffect(const QString& Name) {
    const QString Path = Folder_ + Name + ".swf";
    // An empty name or a missing file leaves Movie_ empty, which hides the label and stops the
    // player.
    Movie_ = !Name.isEmpty() && QFileInfo(Path).isFile() ? Path : QString();
    Label_->setVisible(!Movie_.isEmpty());
    if (Movie_.isEmpty()) {
        if (Screen_) {
            Screen_->Stop();
            Screen_->hide();
        }
        return;
    }
    // While the panel is hidden only Movie_ is remembered, and showEvent plays it.
    if (isVisible()) Play();
}

void TTransitionPreview::Play() {
    if (!Screen_) {
        // The factory runs only once. PlaceScreen is called at once because no resize may follow
        // for a screen made after the panel was laid out.
        Screen_ = MakeScreen_(this);
        Screen_->setObjectName("previewScreen");
        connect(Screen_, &TMovieScreen::Playing, this, &TTransitionPreview::Playing);
        PlaceScreen();
    }
    Screen_->show();
    Screen_->PlayFile(Movie_);
}

void TTransitionPreview::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (!Movie_.isEmpty()) Play();
}

void TTransitionPreview::hideEvent(QHideEvent* Event) {
    QWidget::hideEvent(Event);
    if (Screen_) Screen_->Stop();
}

void TTransitionPreview::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    PlaceScreen();
}

// At x 0, as wide as the panel, centred vertically; the label above it.
void TTransitionPreview::PlaceScreen() {
    // Example: a panel 400 wide and 500 high gives a screen 300 high at top 100.
    const int Height = width() * StageHeight / StageWidth;
    const int Top = (height() - Height) / 2;
    if (Screen_) Screen_->setGeometry(0, Top, width(), Height);
    const int LabelHeight = Label_->sizeHint().height();
    // The label sits 8 pixels above the screen, clamped to 0 when the screen leaves too little
    // room above it.
    Label_->setGeometry(0, std::max(0, Top - LabelHeight - 8), width(), LabelHeight);
}
