/*
 * Lays out the progress window and drives it through TProgress. A loop calls Show for each step:
 * the window is made on first use, repainted only when needed, and pending events run so Cancel
 * can be pressed. Cancel and Escape both reach reject, which marks the form cancelled and hides
 * it. Show then keeps answering false until Hide deletes the form. The next Show builds a fresh,
 * uncancelled one.
 */
#include "ProgressForm.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons, so Cancel and Escape are the ways out.
TProgressForm::TProgressForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("progressForm");
    setWindowTitle("Pictavo");
    setModal(false);
    setFixedSize(434, 103);

    auto* ImageBevel = new QFrame;
    ImageBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* Image = new QLabel;
    Image->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(48, 48));
    Image->setFixedSize(48, 48);
    auto* ImageLayout = new QVBoxLayout(ImageBevel);
    ImageLayout->setContentsMargins(2, 2, 2, 2);
    ImageLayout->addWidget(Image);

    Message_ = new QLabel;
    Message_->setObjectName("progressMessage");
    Gauge_ = new QProgressBar;
    Gauge_->setObjectName("progressGauge");
    Gauge_->setRange(0, 100);
    Gauge_->setTextVisible(false);
    Gauge_->setFixedSize(330, 19);
    // a navy bar on cream, no border of its own
    Gauge_->setStyleSheet(
        "QProgressBar { background: #FFFBF0; border: none; }"
        "QProgressBar::chunk { background: #000080; }");
    auto* GaugeBevel = new QFrame;
    GaugeBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* GaugeLayout = new QVBoxLayout(GaugeBevel);
    GaugeLayout->setContentsMargins(1, 1, 1, 1);
    GaugeLayout->addWidget(Gauge_);

    auto* Cancel = new QPushButton(tr("Cancel"));
    Cancel->setObjectName("progressCancel");
    Cancel->setDefault(true);
    connect(Cancel, &QPushButton::clicked, this, &TProgressForm::reject);

    auto* Right = new QVBoxLayout;
    Right->addWidget(Message_);
    auto* Row = new QHBoxLayout;
    Row->addWidget(GaugeBevel);
    Row->addWidget(Cancel);
    Right->addLayout(Row);
    auto* Layout = new QHBoxLayout(this);
    Layout->addWidget(ImageBevel, 0, Qt::AlignTop);
    Layout->addLayout(Right);
}

void TProgressForm::SetProgress(const QString& Text, int Percent) {
    Message_->setText(Text);
    // The gauge's range is 0 to 100. For example, 130 shows a full bar and -5 an empty one.
    Gauge_->setValue(std::clamp(Percent, 0, 100));
}

QString TProgressForm::Text() const {
    return Message_->text();
}
int TProgressForm::Percent() const {
    return Gauge_->value();
}

// QDialog::reject is not called. The form stays alive, hidden, with Cancelled_ set, and Show reads
// that on the next step.
void TProgressForm::reject() {
    Cancelled_ = true;
    hide();
}

bool TProgress::Show(const QString& Text, int Percent) {
    if (!Form_) {
        // Owner_ is the parent. If the form is deleted elsewhere, the QPointer turns null and a
        // new form is made here.
        Form_ = new TProgressForm(Owner_);
        // centred on the screen
        if (const QScreen* Screen = Owner_ ? Owner_->screen() : QGuiApplication::primaryScreen())
            Form_->move(Screen->geometry().center() - Form_->rect().center());
    }
    if (Form_->Cancelled()) return false;
    // painted when something shows differently, and at most every 40 ms: a thousand quick steps cost nothing
    if (!Form_->isVisible() || Form_->Text() != Text ||
        (Form_->Percent() != Percent && Painted_.elapsed() >= 40)) {
        SetBusy_(true);
        Form_->SetProgress(Text, Percent);
        Form_->show();
        // The window is painted at once rather than at the next event pass, because the loop may
        // be busy until its next step.
        Form_->repaint();
        Painted_.restart();
    }
    // a Cancel pressed now refuses the next step, not this one
    QCoreApplication::processEvents();
    return true;
}

void TProgress::Hide() {
    if (Form_) {
        Form_->close();
        // Deleting the form nulls Form_, so the cancelled flag goes with it. SetBusy_(false) runs
        // even when no form was shown.
        delete Form_;
    }
    SetBusy_(false);
}
