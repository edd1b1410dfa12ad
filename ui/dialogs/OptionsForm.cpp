/*
 * Builds the "Options" dialog and the colour swatch it uses, and moves movie options between the
 * project and the controls. The constructor builds both tabs, fills them through Load from the
 * project's options, and only then wires the change signals, so loading never enables "&Apply".
 * Apply checks the values with Refused, gathers them with Shown and saves them through the
 * project. It then records in Rebuild_ whether the values that shape the working copies differ
 * from those read at opening. Colours travel as $00BBGGRR numbers, which ColorOf and ValueOf turn
 * into a QColor and back.
 */
#include "OptionsForm.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "MusicPlan.h"
#include "Project.h"
#include "SWFReader.h"
#include "forms/UserDialogs.h"

// ---- the colour swatch ----

TColorSwatch::TColorSwatch(QWidget* Parent) : QFrame(Parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedSize(41, 21);
    setCursor(Qt::PointingHandCursor);
}

// The value is kept as given, top byte included, and the swatch repaints at once to show it.
void TColorSwatch::SetColor(uint32_t Color) {
    Color_ = Color;
    update();
}

void TColorSwatch::mousePressEvent(QMouseEvent* Event) {
    // The base handler runs first, then Pressed lets the dialog open the colour chooser; any mouse
    // button counts as a press.
    QFrame::mousePressEvent(Event);
    emit Pressed();
}

void TColorSwatch::paintEvent(QPaintEvent* Event) {
    QPainter Painter(this);
    QColor Fill = ColorOf(Color_);
    // a disabled swatch keeps its colour, faded
    if (!isEnabled()) Fill.setAlpha(90);
    // Only the contents rectangle is filled, so the sunken border the frame draws afterwards stays
    // visible.
    Painter.fillRect(contentsRect(), Fill);
    // The painter is ended before QFrame::paintEvent, which opens its own painter on the same
    // widget; Qt allows only one active painter per device.
    Painter.end();
    QFrame::paintEvent(Event);
}

QColor ColorOf(uint32_t Value) {
    // Red is the low byte: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF, and the top byte
    // is dropped.
    return QColor(static_cast<int>(Value & 0xFF), static_cast<int>((Value >> 8) & 0xFF),
                  static_cast<int>((Value >> 16) & 0xFF));
}

uint32_t ValueOf(const QColor& Color) {
    // This inverts ColorOf with the top byte always zero, so a value read with a top byte set
    // comes back without it.
    return static_cast<uint32_t>(Color.red()) | static_cast<uint32_t>(Color.green()) << 8 |
           static_cast<uint32_t>(Color.blue()) << 16;
}

bool IsFlashMovie(const QString& FileName) {
    try {
        // The file is opened and the SWF reader checks its first bytes. A file that cannot be
        // opened or read throws, and any std::exception counts as not a movie.
        TFileStream File(QFile::encodeName(FileName).toStdString(), TFileStream::Mode::Read);
        TSWFStreamReader Reader;
        return Reader.CheckSignature(File);
    } catch (const std::exception&) {
        return false;
    }
}

// ---- the dialog ----

namespace {

// These are the targets the combo box offers, in item order; Load finds the stored target among
// them by its text.
const char* const Targets[] = {"_blank", "_parent", "_self", "_top"};

// The number edits: a value out of range snaps to the nearest limit when the edit is left.
QSpinBox* NumberEdit(const char* Name, TValueRange Range) {
    auto* Edit = new QSpinBox;
    Edit->setObjectName(Name);
    Edit->setRange(Range.Min, Range.Max);
    Edit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    Edit->setFixedWidth(72);
    return Edit;
}

QLabel* Label(const QString& Text, const char* Name, QWidget* Buddy = nullptr) {
    auto* L = new QLabel(Text);
    L->setObjectName(Name);
    // With a buddy, the label's & shortcut moves focus to that control; without one the label only
    // shows text.
    if (Buddy) L->setBuddy(Buddy);
    return L;
}

template <typename T>
T* Named(T* Widget, const char* Name) {
    // The widget comes back named, so it can be created, named and stored in one expression.
    Widget->setObjectName(Name);
    return Widget;
}

}  // namespace

TOptionForm::TOptionForm(TProject& Project, TUserDialogs& Dialogs, QWidget* Parent)
    : QDialog(Parent), Project_(Project), Dialogs_(Dialogs) {
    setObjectName("optionForm");
    setWindowTitle(tr("Options"));
    // Both tabs are built before Load runs, because Load needs every control to exist.
    Tabs_ = Named(new QTabWidget, "tabs");
    Tabs_->addTab(CreateGeneralTab(), tr("General "));
    Tabs_->addTab(CreateAdvancedTab(), tr("Advanced"));

    auto* Ok = Named(new QPushButton(tr("OK")), "btnOK");
    Ok->setDefault(true);
    connect(Ok, &QPushButton::clicked, this, &TOptionForm::accept);
    auto* Cancel = Named(new QPushButton(tr("Cancel")), "btnCancel");
    connect(Cancel, &QPushButton::clicked, this, &TOptionForm::reject);
    Apply_ = Named(new QPushButton(tr("&Apply")), "btnApply");
    connect(Apply_, &QPushButton::clicked, this, &TOptionForm::Apply);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    // Auto-default is turned off on all three buttons and back on for OK alone, so giving Cancel
    // or Apply focus does not make them the button Enter presses.
    for (QPushButton* B : {Ok, Cancel, Apply_}) {
        B->setAutoDefault(false);
        Buttons->addWidget(B);
    }
    Ok->setAutoDefault(true);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addWidget(Tabs_, 1);
    Layout->addLayout(Buttons);
    setFixedSize(433, 399);

    // Loading comes before any change signal is connected, so filling the controls does not count
    // as a change.
    Load(Project_.MovieOptions());
    ReadCrossfade_ = Project_.MusicCrossfade();
    // ReadCrossfade_ holds milliseconds and the edit whole seconds, rounded to the nearest: 2500
    // ms shows as 3 s and 2499 ms as 2 s. A project without the value shows 0.
    MusicCrossfade_->setValue(ReadCrossfade_ ? (*ReadCrossfade_ + 500) / 1000 : 0);
    // This is connected here rather than in ConnectChanges, and only after its value is set, so
    // setting it leaves Apply disabled.
    connect(MusicCrossfade_, &QSpinBox::valueChanged, this, &TOptionForm::Changed);
    ConnectChanges();
    Tabs_->setCurrentIndex(0);
    // Apply starts disabled; only a change after this point enables it.
    Apply_->setEnabled(false);
}

QWidget* TOptionForm::CreateGeneralTab() {
    auto* Page = Named(new QWidget, "tabGeneral");

    Width_ = NumberEdit("edtWidth", valueranges::Width);
    // no limits of its own: what cannot be a working copy is refused when saving
    Height_ = NumberEdit("edtHeight", {-99999999, 99999999});
    Background_ = Named(new TColorSwatch, "shpBackgroundColor");
    FrameRate_ = NumberEdit("edtFrameRate", valueranges::FrameRate);
    ImageQuality_ = NumberEdit("edtImageQuality", valueranges::ImageQuality);
    IsLoop_ = Named(new QCheckBox(tr("&Is loop")), "chkIsLoop");
    auto* Movie = Named(new QGroupBox(tr("Movie Settings")), "grpMovieSettings");
    auto* MovieGrid = new QGridLayout(Movie);
    MovieGrid->addWidget(Label(tr("Width: "), "lblWidth", Width_), 0, 0);
    MovieGrid->addWidget(Width_, 0, 1);
    MovieGrid->addWidget(Label(tr("Height: "), "lblHeight", Height_), 0, 3);
    MovieGrid->addWidget(Height_, 0, 4);
    MovieGrid->addWidget(Label(tr("Background Color:"), "lblBackgroundColor"), 1, 0);
    MovieGrid->addWidget(Background_, 1, 1);
    MovieGrid->addWidget(Label(tr("Frame Rate: "), "lblFrameRate", FrameRate_), 1, 3);
    MovieGrid->addWidget(FrameRate_, 1, 4);
    MovieGrid->addWidget(Label(tr("Image Quality: "), "lblImageQuality", ImageQuality_), 2, 0);
    auto* Quality = new QHBoxLayout;
    Quality->addWidget(ImageQuality_);
    Quality->addWidget(Label("%", "lblPercent"));
    MovieGrid->addLayout(Quality, 2, 1);
    MovieGrid->addWidget(IsLoop_, 2, 3, 1, 2);
    MovieGrid->setColumnStretch(2, 1);

    DefaultURL_ = Named(new QLineEdit, "edtDefaultURL");
    auto* Check = Named(new QPushButton(tr("&Check")), "btnCheck");
    connect(Check, &QPushButton::clicked, this, &TOptionForm::CheckURL);
    URLTarget_ = Named(new QComboBox, "cbxURLTarget");
    // Items follow the order of Targets, so an index found by text always names the same string
    // Shown writes back.
    for (const char* T : Targets) URLTarget_->addItem(T);
    auto* Link = Named(new QGroupBox(tr("URL")), "grpURL");
    auto* LinkGrid = new QGridLayout(Link);
    LinkGrid->addWidget(Label(tr("Default URL on each slide:"), "lblDefaultURL", DefaultURL_), 0, 0, 1, 3);
    LinkGrid->addWidget(DefaultURL_, 1, 0, 1, 2);
    LinkGrid->addWidget(Check, 1, 2);
    LinkGrid->addWidget(Label(tr("URL target: "), "lblURLTarget", URLTarget_), 2, 0);
    LinkGrid->addWidget(URLTarget_, 2, 1);
    LinkGrid->setColumnStretch(1, 1);

    SlideDuration_ = NumberEdit("edtSlideDuration", valueranges::Duration);
    TransDuration_ = NumberEdit("edtTransDuration", valueranges::Duration);
    auto* AllPhotos = Named(new QPushButton(tr("Apply to all ph&otos")), "btnApplyToAllPhotos");
    // These buttons act on the project at once, outside Apply and Cancel, with the edit's current
    // value rather than a saved option.
    connect(AllPhotos, &QPushButton::clicked, this,
            [this] { Project_.ApplySlideDurationToAll(SlideDuration_->value()); });
    auto* AllTransitions =
        Named(new QPushButton(tr("Apply to all tran&sitions")), "btnApplyToAllTransitions");
    connect(AllTransitions, &QPushButton::clicked, this,
            [this] { Project_.ApplyTransDurationToAll(TransDuration_->value()); });
    auto* Duration = Named(new QGroupBox(tr("Duration")), "grpDuration");
    auto* DurationGrid = new QGridLayout(Duration);
    DurationGrid->addWidget(Label(tr("&Photo:"), "lblPhoto", SlideDuration_), 0, 0);
    DurationGrid->addWidget(SlideDuration_, 0, 1);
    DurationGrid->addWidget(AllPhotos, 0, 3);
    DurationGrid->addWidget(Label(tr("T&ransition:"), "lblTransition", TransDuration_), 1, 0);
    DurationGrid->addWidget(TransDuration_, 1, 1);
    DurationGrid->addWidget(AllTransitions, 1, 3);
    // MaxMusicCrossfade is cast to the spin box's int range; the edit counts whole seconds.
    MusicCrossfade_ = NumberEdit("edtMusicCrossfade", {0, static_cast<int32_t>(MaxMusicCrossfade)});
    MusicCrossfade_->setSuffix(tr(" s"));
    MusicCrossfade_->setToolTip(
        tr("Each song fades into the next over this time; the first fades in and the "
           "music fades out over the show's last seconds"));
    DurationGrid->addWidget(Label(tr("&Music crossfade:"), "lblMusicCrossfade", MusicCrossfade_), 2, 0);
    DurationGrid->addWidget(MusicCrossfade_, 2, 1);
    DurationGrid->setColumnStretch(2, 1);

    auto* Layout = new QVBoxLayout(Page);
    Layout->addWidget(Movie);
    Layout->addWidget(Link);
    Layout->addWidget(Duration);
    Layout->addStretch();
    return Page;
}

QWidget* TOptionForm::CreateAdvancedTab() {
    auto* Page = Named(new QWidget, "tabAdvanced");

    // each group is headed by its check box, which enables what the group holds
    Navigation_ = Named(new QGroupBox(tr("Navigation Panel")), "chkNavigation");
    // A checkable group box enables and disables all the controls it holds as it is checked and
    // unchecked.
    Navigation_->setCheckable(true);
    AlwaysShow_ = Named(new QRadioButton(tr("Always show")), "rbtAlwaysShow");
    PopUp_ = Named(new QRadioButton(tr("PopUp")), "rbtPopUp");
    Color1_ = Named(new TColorSwatch, "shpColor1");
    Color2_ = Named(new TColorSwatch, "shpColor2");
    FaceColor_ = Named(new TColorSwatch, "shpFaceColor");
    ShowTime_ = Named(new QCheckBox(tr("&Show Time")), "chkShowTime");
    VolumeControl_ = Named(new QCheckBox(tr("&Volume Control")), "chkVolumeControl");
    VolumeMute_ = Named(new QCheckBox(tr("&Volume Mute")), "chkVolumeMute");
    ScreenModeSwitcher_ = Named(new QCheckBox(tr("&Screen Mode Switcher")), "chkScreenModeSwitcher");
    FullScreen_ = Named(new QCheckBox(tr("&Full Screen")), "chkFullScreen");
    auto* Colours = new QHBoxLayout;
    Colours->addWidget(Label(tr("Color 1:"), "lblColor1"));
    Colours->addWidget(Color1_);
    Colours->addSpacing(12);
    Colours->addWidget(Label(tr("Color 2:"), "lblColor2"));
    Colours->addWidget(Color2_);
    Colours->addSpacing(12);
    Colours->addWidget(Label(tr("Face color:"), "lblFaceColor"));
    Colours->addWidget(FaceColor_);
    Colours->addStretch();
    auto* NavigationGrid = new QGridLayout(Navigation_);
    NavigationGrid->addWidget(AlwaysShow_, 0, 0);
    NavigationGrid->addWidget(PopUp_, 0, 1);
    NavigationGrid->addLayout(Colours, 1, 0, 1, 2);
    NavigationGrid->addWidget(ShowTime_, 2, 0);
    NavigationGrid->addWidget(VolumeControl_, 2, 1);
    NavigationGrid->addWidget(VolumeMute_, 3, 0);
    NavigationGrid->addWidget(ScreenModeSwitcher_, 3, 1);
    NavigationGrid->addWidget(FullScreen_, 4, 0);

    Preloader_ = Named(new QGroupBox(tr("Preloader")), "chkPreloader");
    Preloader_->setCheckable(true);
    PreloaderColor_ = Named(new TColorSwatch, "shpPreloaderColor");
    ExtFile_ = Named(new QCheckBox(tr("External file:")), "chkExtFile");
    PreloaderName_ = Named(new QLineEdit, "edtPreloaderName");
    auto* Browse = Named(new QPushButton(tr("...")), "btnPreloaderName");
    Browse->setFixedWidth(32);
    connect(Browse, &QPushButton::clicked, this, &TOptionForm::ChoosePreloader);
    auto* PreloaderGrid = new QGridLayout(Preloader_);
    PreloaderGrid->addWidget(Label(tr("Color:"), "lblPreloaderColor"), 0, 0);
    PreloaderGrid->addWidget(PreloaderColor_, 0, 1, Qt::AlignLeft);
    PreloaderGrid->addWidget(ExtFile_, 1, 0, 1, 2);
    PreloaderGrid->addWidget(PreloaderName_, 2, 0, 1, 2);
    PreloaderGrid->addWidget(Browse, 2, 2);
    PreloaderGrid->setColumnStretch(1, 1);

    // The four swatches on this tab each open the chooser with their own colour; the background
    // swatch is wired in ConnectChanges instead.
    for (TColorSwatch* S : {Color1_, Color2_, FaceColor_, PreloaderColor_})
        connect(S, &TColorSwatch::Pressed, this, [this, S] { ChooseColor(S); });

    auto* Layout = new QVBoxLayout(Page);
    Layout->addWidget(Navigation_);
    Layout->addWidget(Preloader_);
    Layout->addStretch();
    return Page;
}

void TOptionForm::ConnectChanges() {
    // ChooseColor marks the form changed itself when a colour is picked, so the swatches need no
    // change signal of their own.
    connect(Background_, &TColorSwatch::Pressed, this, [this] { ChooseColor(Background_); });
    // the durations act through their own buttons, so changing them is no change to apply
    for (QSpinBox* E : {Width_, Height_, FrameRate_, ImageQuality_})
        connect(E, &QSpinBox::valueChanged, this, &TOptionForm::Changed);
    for (QLineEdit* E : {DefaultURL_, PreloaderName_})
        connect(E, &QLineEdit::textChanged, this, &TOptionForm::Changed);
    connect(URLTarget_, &QComboBox::currentIndexChanged, this, &TOptionForm::Changed);
    for (QAbstractButton* B :
         std::initializer_list<QAbstractButton*>{IsLoop_, AlwaysShow_, PopUp_, ShowTime_, VolumeControl_,
                                                 VolumeMute_, ScreenModeSwitcher_, FullScreen_, ExtFile_})
        connect(B, &QAbstractButton::toggled, this, &TOptionForm::Changed);
    // Toggling a group counts as a change even though the values of the controls inside stay the
    // same.
    for (QGroupBox* G : {Navigation_, Preloader_})
        connect(G, &QGroupBox::toggled, this, &TOptionForm::Changed);
}

void TOptionForm::Load(const TMovieOptions& O) {
    Width_->setValue(O.Width);
    Height_->setValue(O.Height);
    Background_->SetColor(O.BackgroundColor);
    FrameRate_->setValue(O.FrameRate);
    ImageQuality_->setValue(O.ImageQuality);
    IsLoop_->setChecked(O.IsLoop);
    // The Read values are taken back from the controls rather than from O, so a stored value
    // outside a spin box's range is recorded as the clamped value the user sees. Rebuild_ then
    // compares like with like.
    ReadWidth_ = Width_->value();
    ReadHeight_ = Height_->value();
    ReadBackground_ = Background_->Color();
    ReadQuality_ = ImageQuality_->value();
    DefaultURL_->setText(QString::fromStdString(O.DefaultURL));
    // a target that is none of the four selects nothing
    URLTarget_->setCurrentIndex(URLTarget_->findText(QString::fromStdString(O.URLTarget)));
    SlideDuration_->setValue(O.SlideDuration);
    TransDuration_->setValue(O.TransDuration);
    Navigation_->setChecked(O.Navigation);
    (O.AlwaysShow ? AlwaysShow_ : PopUp_)->setChecked(true);
    Color1_->SetColor(O.Color1);
    Color2_->SetColor(O.Color2);
    FaceColor_->SetColor(O.FaceColor);
    ShowTime_->setChecked(O.ShowTime);
    VolumeControl_->setChecked(O.VolumeControl);
    VolumeMute_->setChecked(O.VolumeMute);
    ScreenModeSwitcher_->setChecked(O.ScreenModeSwitcher);
    FullScreen_->setChecked(O.FullScreen);
    Preloader_->setChecked(O.Preloader);
    PreloaderColor_->SetColor(O.PreloaderColor);
    ExtFile_->setChecked(O.ExtFile);
    // The name is decoded with the file-system encoding, matching encodeName in Shown, so names
    // that are not ASCII survive the round trip.
    PreloaderName_->setText(QFile::decodeName(QByteArray::fromStdString(O.PreloaderName)));
}

TMovieOptions TOptionForm::Shown() const {
    TMovieOptions O;
    O.Width = Width_->value();
    O.Height = Height_->value();
    O.BackgroundColor = Background_->Color();
    O.FrameRate = FrameRate_->value();
    O.ImageQuality = ImageQuality_->value();
    O.IsLoop = IsLoop_->isChecked();
    O.DefaultURL = DefaultURL_->text().toStdString();
    // With no item selected, the target is written as an empty string.
    O.URLTarget = URLTarget_->currentIndex() < 0 ? std::string() : URLTarget_->currentText().toStdString();
    O.SlideDuration = SlideDuration_->value();
    O.TransDuration = TransDuration_->value();
    // the groups' controls keep their values while disabled, and are written all the same
    O.Navigation = Navigation_->isChecked();
    O.AlwaysShow = AlwaysShow_->isChecked();
    O.Color1 = Color1_->Color();
    O.Color2 = Color2_->Color();
    O.FaceColor = FaceColor_->Color();
    O.ShowTime = ShowTime_->isChecked();
    O.VolumeControl = VolumeControl_->isChecked();
    O.VolumeMute = VolumeMute_->isChecked();
    O.ScreenModeSwitcher = ScreenModeSwitcher_->isChecked();
    O.FullScreen = FullScreen_->isChecked();
    O.Preloader = Preloader_->isChecked();
    O.PreloaderColor = PreloaderColor_->Color();
    O.ExtFile = ExtFile_->isChecked();
    O.PreloaderName = QFile::encodeName(PreloaderName_->text()).toStdString();
    return O;
}

bool TOptionForm::Refused() {
    // The edit accepts almost any number, so this is the one place the height range is enforced. A
    // height of 0, for example, switches to the General tab and selects the value for retyping.
    const int Height = Height_->value();
    if (Height < 1 || Height > MaxHeight) {
        Tabs_->setCurrentIndex(0);
        Height_->setFocus();
        Height_->selectAll();
        Dialogs_.Message(tr("Please input a height from 1 to %1.").arg(MaxHeight), TMessageIcon::Warning);
        return true;
    }
    // an external preloader is only used when it is on; then it has to be a movie
    const QString Name = PreloaderName_->text();
    // An empty name passes, and so does any name while the preloader or its external file is off.
    if (Preloader_->isChecked() && ExtFile_->isChecked() && !Name.isEmpty() && !IsFlashMovie(Name)) {
        Tabs_->setCurrentIndex(1);
        PreloaderName_->setFocus();
        NotAFlashMovie(Name);
        return true;
    }
    return false;
}

bool TOptionForm::Apply() {
    // a number typed but not yet taken in counts as the user sees it
    for (QSpinBox* E : findChildren<QSpinBox*>()) E->interpretText();
    if (Refused()) return false;
    const TMovieOptions O = Shown();
    try {
        Project_.SaveMovieOptions(O);
        const int32_t Crossfade = MusicCrossfade_->value();
        // The values are compared in whole seconds as shown: with 2500 ms read and 3 shown,
        // nothing is written. With no value read, only a nonzero crossfade is written.
        if (ReadCrossfade_ ? (*ReadCrossfade_ + 500) / 1000 != Crossfade : Crossfade != 0) {
            Project_.SaveMusicCrossfade(Crossfade);
            // The value is kept in milliseconds, so the next Apply compares against what was just
            // saved.
            ReadCrossfade_ = Crossfade * 1000;
        }
    } catch (const std::exception& Error) {
        // A failure in either save is shown, and the dialog stays open with Apply still enabled.
        Dialogs_.Message(ForDisplay(Error.what()), TMessageIcon::Error);
        return false;
    }
    // The Read values are never updated after saving, so across several Applies Rebuild_ always
    // compares with the options as they were at opening.
    Rebuild_ = O.Width != ReadWidth_ || O.Height != ReadHeight_ || O.BackgroundColor != ReadBackground_ ||
               O.ImageQuality != ReadQuality_;
    Apply_->setEnabled(false);
    return true;
}

void TOptionForm::accept() {
    // A refused value or a failed save leaves the dialog open; only a successful Apply closes it.
    if (Apply()) QDialog::accept();
}

int TOptionForm::EditOptions() {
    // The dialog is centred on the available area of its screen before it is shown.
    if (const QScreen* S = screen()) move(S->availableGeometry().center() - rect().center());
    if (exec() != QDialog::Accepted) return 0;
    // Acceptance means the last Apply succeeded, so Rebuild_ reflects the options finally saved.
    return Rebuild_ ? 2 : 1;
}

void TOptionForm::Changed() {
    Apply_->setEnabled(true);
}

void TOptionForm::ChooseColor(TColorSwatch* Swatch) {
    // The QPointer becomes null if the dialog is destroyed during the nested exec; the result is
    // then ignored, and deleting a null pointer does nothing.
    QPointer<QColorDialog> Chooser = new QColorDialog(ColorOf(Swatch->Color()), this);
    Chooser->setObjectName("colorDialog");
    Chooser->setOption(QColorDialog::DontUseNativeDialog);
    const bool Chosen = Chooser->exec() == QDialog::Accepted && Chooser;
    if (Chosen) {
        Swatch->SetColor(ValueOf(Chooser->selectedColor()));
        Changed();
    }
    delete Chooser;
}

void TOptionForm::ChoosePreloader() {
    const QString Current = PreloaderName_->text();
    // Browsing starts in the current file's folder; with no name the folder is left to the file
    // dialog.
    const QString Folder = Current.isEmpty() ? QString() : QFileInfo(Current).absolutePath();
    const QString Chosen =
        Dialogs_.OpenFile(tr("Select Preloader"), Folder, tr("Flash movie (*.swf *.SWF);;All files (*)"));
    // An empty result means the user cancelled, and the current name is kept.
    if (Chosen.isEmpty()) return;
    if (!IsFlashMovie(Chosen)) {
        // A file that is not a movie is reported, and the previous name stays in the field.
        NotAFlashMovie(Chosen);
        return;
    }
    PreloaderName_->setText(Chosen);
    // a chosen movie is meant to be used
    ExtFile_->setChecked(true);
}

void TOptionForm::NotAFlashMovie(const QString& FileName) {
    Dialogs_.Message(
        tr("The file below is not a Flash movie (SWF file), so it can not be the preloader:\n\n%1")
            .arg(FileName),
        TMessageIcon::Warning);
}

void TOptionForm::CheckURL() {
    const QString Text = DefaultURL_->text().trimmed();
    const QUrl Url = QUrl::fromUserInput(Text);
    // Empty text, and text that fromUserInput cannot turn into a valid URL, are refused with a
    // message; anything else is handed to the system to open.
    if (Text.isEmpty() || !Url.isValid()) {
        Dialogs_.Message(tr("Please input a valid URL."), TMessageIcon::Information);
        return;
    }
    QDesktopServices::openUrl(Url);
}
