/*
 * Runs the photo's properties dialog: a preview panel where text boxes are placed and dragged, and
 * tabs for the photo's general details, its texts and its motion. Each TTextBox sits on the panel
 * at preview scale, while its TTextData keeps picture pixels; AddBox maps stored positions onto
 * the preview and PlacedText maps them back. The selection drives the Text tab: RefreshFields
 * copies the selected box into the fields under the Refreshing_ flag, and ForSelected writes field
 * edits to every selected box. The photo and its transition change only in accept, but the "Apply
 * to all" buttons act on the project at once.
 */
#include "PhotoPropertyForm.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "MotionTab.h"
#include "Selection.h"
#include "TextBox.h"
#include "UpDownEdit.h"
#include "ValueRanges.h"
#include "forms/UserDialogs.h"
#include "transitions/TransitionList.h"
#include "transitions/TransitionPicker.h"

namespace {

const char* const Caption = "Photo Properties";
const char* const InvalidFontSize = "Please input a valid font size.";
const char* const NothingToRemove = "Please select the text you want to remove first.";
const char* const URLTargets[] = {"_blank", "_parent", "_self", "_top"};
// These are the sizes the editable size box offers; any other size from 1 to MaxFontSize can be
// typed.
const char* const FontSizes[] = {"12", "16", "20", "24", "36", "48", "72", "96", "128", "144", "192", "256"};
// This is the preview panel's fixed size, frame included.
constexpr QSize PanelSize{433, 337};
constexpr int MinDuration = valueranges::Duration.Min, MaxDuration = valueranges::Duration.Max;
// Publishing draws at most 4096 pixels high, 3072 points at 96 pixels per inch.
constexpr int32_t MaxFontSize = 3072;

// An effect's name: its glyph's file name without folder and extension (either kind of slash).
QString EffectName(const QString& GlyphPath) {
    // The text is cut after whichever slash comes last: "x/y\\wipe.bmp" gives "wipe.bmp". With no
    // slash, both searches give -1, so the whole text is kept.
    const QString File = GlyphPath.mid(std::max(GlyphPath.lastIndexOf('/'), GlyphPath.lastIndexOf('\\')) + 1);
    const int Dot = File.lastIndexOf('.');
    // Only the last extension is removed, so "a.b.png" becomes "a.b"; a name without a dot is
    // returned whole.
    return Dot < 0 ? File : File.left(Dot);
}

QLabel* BuddyLabel(const QString& Text, QWidget* Buddy) {
    auto* Label = new QLabel(Text);
    Label->setBuddy(Buddy);
    return Label;
}

// A row of a form: the label that leads to the field, and the field.
void AddField(QGridLayout* Grid, int Row, const QString& Label, QWidget* Field, Qt::Alignment Align = {}) {
    // The label keeps only the top flag of Align and the field only its horizontal part, so one
    // argument can top-align the label and left-align the field.
    Grid->addWidget(BuddyLabel(Label, Field), Row, 0, Align & Qt::AlignTop);
    Grid->addWidget(Field, Row, 1, Align & Qt::AlignHorizontal_Mask);
}

template <typename T>
T* Named(T* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

// The system's texts break lines with CR LF, the memo with LF.
QString MemoText(const std::string& Text) {
    // "a\r\nb" becomes "a\nb". StoredText turns every "\n" into "\r\n", so a lone "\n" read from
    // the photo is written back as "\r\n".
    return QString::fromStdString(Text).replace("\r\n", "\n");
}
std::string StoredText(QString Text) {
    return Text.replace("\n", "\r\n").toStdString();
}

// The family publishing draws "Arial" with, where no font of that name is installed.
int DefaultFontIndex(const QComboBox& Fonts) {
    // The exact name "Arial" is tried first, then the family Qt matches for Arial, then the first
    // family; the result is -1 only when the list is empty.
    int Index = Fonts.findText("Arial");
    if (Index < 0) Index = Fonts.findText(QFontInfo(QFont("Arial")).family());
    return Index < 0 && Fonts.count() > 0 ? 0 : Index;
}

}  // namespace

// Surrounding spaces are allowed: " 24 " gives 24, while "0", "24.5", "3073" and non-numeric text
// give none.
std::optional<int32_t> ParseFontSize(const QString& Text) {
    bool Ok = false;
    const int Size = Text.trimmed().toInt(&Ok);
    if (!Ok || Size < 1 || Size > MaxFontSize) return std::nullopt;
    return Size;
}

// ---- TPreviewPanel ----

TPreviewPanel::TPreviewPanel(QWidget* Parent) : QFrame(Parent) {
    setObjectName("pnlPreview");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFixedSize(PanelSize);
}

void TPreviewPanel::SetPicture(QImage Picture) {
    Picture_ = std::move(Picture);
    update();
}

void TPreviewPanel::paintEvent(QPaintEvent* Event) {
    QFrame::paintEvent(Event);
    // With no picture, only the frame is drawn.
    if (Picture_.isNull()) return;
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is drawn into PreviewRect, stretched to it, just as LoadPicture scaled it
    // without keeping the aspect ratio.
    Painter.drawImage(PreviewRect(), Picture_);
}

void TPreviewPanel::mousePressEvent(QMouseEvent* Event) {
    // The panel only reports mouse events; the form and the selection decide what they mean.
    emit Pressed(Event->position().toPoint(), Event->button(), Event->modifiers());
}

void TPreviewPanel::mouseMoveEvent(QMouseEvent* Event) {
    emit Moved(Event->position().toPoint());
}

void TPreviewPanel::mouseReleaseEvent(QMouseEvent* Event) {
    emit Released(Event->position().toPoint(), Event->button());
}

// ---- TPhotoPropertyForm ----

TPhotoPropertyForm::TPhotoPropertyForm(TSlideImageData& Photo, TSlideImageData* Transition,
                                       TPropertyEditorHost Host, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      Photo_(Photo),
      Transition_(Transition),
      Host_(std::move(Host)) {
    setObjectName("photoPropertyForm");
    setWindowTitle(tr(Caption));
    setFixedSize(847, 404);
    // Without host dialogs, the form makes its own, owned by OwnDialogs_; Dialogs_ points at
    // whichever is used.
    if (!Host_.Dialogs) OwnDialogs_ = std::make_unique<TQtDialogs>(this);
    Dialogs_ = Host_.Dialogs ? Host_.Dialogs : OwnDialogs_.get();
    // Each host function left empty gets a Qt default, so later code calls Host_'s functions
    // without checking them. The folder is copied into the lambda by value.
    if (!Host_.PickTransition) {
        const QString Folder = Host_.ProgramFolder;
        Host_.PickTransition = [this, Folder](QString& Glyph) {
            return ::PickTransition(this, Folder, Glyph);
        };
    }
    if (!Host_.InputText)
        Host_.InputText = [this](const QString& Title, const QString& Prompt) {
            return QInputDialog::getText(this, Title, Prompt);
        };
    if (!Host_.ChooseColor)
        Host_.ChooseColor = [this](const QColor& Initial) -> std::optional<QColor> {
            const QColor Chosen = QColorDialog::getColor(Initial, this);
            // A cancelled colour dialog gives an invalid colour, which is reported as no choice.
            if (!Chosen.isValid()) return std::nullopt;
            return Chosen;
        };
    if (!Host_.OpenUrl) Host_.OpenUrl = [](const QUrl& Url) { return QDesktopServices::openUrl(Url); };

    Panel_ = new TPreviewPanel;
    Selection_ = new TSelection(Panel_);
    connect(Selection_, &TSelection::Changed, this, &TPhotoPropertyForm::RefreshFields);
    connect(Panel_, &TPreviewPanel::Pressed, this, &TPhotoPropertyForm::PanelPressed);
    connect(Panel_, &TPreviewPanel::Moved, Selection_, &TSelection::Track);
    // Only a left-button release ends the selection's tracking; other releases are ignored.
    connect(Panel_, &TPreviewPanel::Released, Selection_, [this](QPoint, Qt::MouseButton Button) {
        if (Button == Qt::LeftButton) Selection_->Finish();
    });

    Tabs_ = Named(new QTabWidget, "tabs");
    Tabs_->addTab(CreateGeneralTab(), tr("General"));
    Tabs_->addTab(CreateTextTab(), tr("Text"));
    // CreateMotionTab relies on PhotoDuration_, which CreateGeneralTab makes, so the tab order
    // here is also the build order.
    Tabs_->addTab(CreateMotionTab(), tr("Motion"));
    // the motion is seen on the slide as it stands, its texts included
    connect(Tabs_, &QTabWidget::currentChanged, this, [this] {
        if (Tabs_->currentWidget() == MotionTab_) MotionTab_->SetPicture(SlidePicture(), PictureSize_, Area_);
    });

    auto* Ok = Named(new QPushButton(tr("OK")), "btnOK");
    Ok->setDefault(true);
    connect(Ok, &QPushButton::clicked, this, &TPhotoPropertyForm::accept);
    auto* Cancel = Named(new QPushButton(tr("Cancel")), "btnCancel");
    connect(Cancel, &QPushButton::clicked, this, &TPhotoPropertyForm::reject);

    auto* Top = new QHBoxLayout;
    Top->addWidget(Panel_, 0, Qt::AlignTop);
    Top->addWidget(Tabs_, 1);
    auto* Bottom = new QHBoxLayout;
    Bottom->addStretch();
    Bottom->addWidget(Ok);
    Bottom->addWidget(Cancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addLayout(Top, 1);
    Layout->addLayout(Bottom);

    // LoadPicture needs MotionTab_, and LoadEntries needs PictureSize_ to place the boxes, so the
    // two calls run in this order after the tabs exist.
    LoadPicture();
    LoadEntries();
}

TPhotoPropertyForm::~TPhotoPropertyForm() {
    // the boxes go with the panel; the selection lets go of them first
    Selection_->Clear();
}

QWidget* TPhotoPropertyForm::CreateGeneralTab() {
    auto* Tab = Named(new QWidget, "tabGeneral");
    Title_ = Named(new QLineEdit, "edtTitle");
    URL_ = Named(new QLineEdit, "edtURL");
    auto* Check = Named(new QPushButton(tr("&Check")), "btnCheck");
    connect(Check, &QPushButton::clicked, this, &TPhotoPropertyForm::CheckURL);
    URLTarget_ = Named(new QComboBox, "cbxURLTarget");
    for (const char* Target : URLTargets) URLTarget_->addItem(Target);
    Description_ = Named(new QPlainTextEdit, "edtDescription");
    // Tab moves focus out of the description instead of typing a tab character.
    Description_->setTabChangesFocus(true);
    Description_->setFixedHeight(52);

    auto* GlyphBevel = Named(new QFrame, "bvlTransition");
    GlyphBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Glyph_ = Named(new QLabel, "imgTransition");
    Glyph_->setFixedSize(glyphs::Size);
    auto* BevelLayout = new QVBoxLayout(GlyphBevel);
    BevelLayout->setContentsMargins(1, 1, 1, 1);
    BevelLayout->addWidget(Glyph_);
    GlyphBevel->setFixedSize(glyphs::Size + QSize(4, 4));  // the glyph, a pixel of room and the bevel
    TransitionName_ = Named(new QLabel, "lblTransitionName");
    auto* Change = Named(new QPushButton(tr("&Change")), "btnChange");
    connect(Change, &QPushButton::clicked, this, &TPhotoPropertyForm::ChangeTransition);
    auto* ApplyAll = Named(new QPushButton(tr("Apply to &all")), "btnApplyToAll");
    connect(ApplyAll, &QPushButton::clicked, this, &TPhotoPropertyForm::ApplyTransitionToAll);
    auto* TransitionButtons = new QVBoxLayout;
    TransitionButtons->addWidget(TransitionName_);
    auto* ButtonRow = new QHBoxLayout;
    ButtonRow->addWidget(Change);
    ButtonRow->addWidget(ApplyAll);
    TransitionButtons->addLayout(ButtonRow);
    auto* TransitionRow = new QHBoxLayout;
    TransitionRow->addWidget(GlyphBevel, 0, Qt::AlignTop);
    TransitionRow->addLayout(TransitionButtons, 1);

    auto* Durations = Named(new QGroupBox(tr("Duration")), "grpDuration");
    const auto NewDuration = [](const char* Name) {
        // Both duration edits share the duration range; only the photo's edit shows tenths.
        auto* Edit = Named(new TUpDownEdit, Name);
        Edit->SetMinValue(MinDuration);
        Edit->SetMaxValue(MaxDuration);
        Edit->setFixedWidth(60);
        return Edit;
    };
    PhotoDuration_ = NewDuration("edtPhotoDuration");
    PhotoDuration_->SetDecimals(1);  // tenths of a second
    TransDuration_ = NewDuration("edtTransDuration");
    auto* ApplyPhotos = Named(new QPushButton(tr("Apply to all ph&otos")), "btnApplyToAllPhotos");
    connect(ApplyPhotos, &QPushButton::clicked, this, &TPhotoPropertyForm::ApplyPhotoDurationToAll);
    auto* ApplyTransitions =
        Named(new QPushButton(tr("Apply to all tran&sitions")), "btnApplyToAllTransitions");
    connect(ApplyTransitions, &QPushButton::clicked, this, &TPhotoPropertyForm::ApplyTransitionDurationToAll);
    auto* TransDurationLabel = Named(BuddyLabel(tr("T&ransition:"), TransDuration_), "lblTransDuration");
    auto* DurationGrid = new QGridLayout(Durations);
    DurationGrid->setVerticalSpacing(4);
    DurationGrid->addWidget(BuddyLabel(tr("&Photo:"), PhotoDuration_), 0, 0);
    DurationGrid->addWidget(PhotoDuration_, 0, 1);
    DurationGrid->addWidget(ApplyPhotos, 0, 2);
    DurationGrid->addWidget(TransDurationLabel, 1, 0);
    DurationGrid->addWidget(TransDuration_, 1, 1);
    DurationGrid->addWidget(ApplyTransitions, 1, 2);

    auto* TransitionLabel = Named(BuddyLabel(tr("&Transition:"), Change), "lblTransition");
    auto* UrlRow = new QHBoxLayout;
    UrlRow->addWidget(URL_, 1);
    UrlRow->addWidget(Check);
    auto* Grid = new QGridLayout(Tab);
    Grid->setVerticalSpacing(4);
    AddField(Grid, 0, tr("&Title:"), Title_);
    Grid->addWidget(BuddyLabel(tr("&URL:"), URL_), 1, 0);
    Grid->addLayout(UrlRow, 1, 1);
    AddField(Grid, 2, tr("URL target: "), URLTarget_, Qt::AlignLeft);
    AddField(Grid, 3, tr("&Description:"), Description_, Qt::AlignTop);
    Grid->addWidget(TransitionLabel, 4, 0, Qt::AlignTop);
    Grid->addLayout(TransitionRow, 4, 1);
    Grid->addWidget(Durations, 5, 0, 1, 2);

    // With no transition after the photo, every control that edits or applies a transition is
    // disabled, and the glyph and its name stay blank.
    if (!Transition_)
        for (QWidget* W : std::initializer_list<QWidget*>{TransDuration_, TransitionLabel, TransDurationLabel,
                                                          ApplyTransitions, Change, ApplyAll})
            W->setEnabled(false);
    return Tab;
}

QWidget* TPhotoPropertyForm::CreateTextTab() {
    auto* Tab = Named(new QWidget, "tabText");
    Text_ = Named(new QLineEdit, "edtText");
    connect(Text_, &QLineEdit::textChanged, this, &TPhotoPropertyForm::TextEdited);

    Font_ = Named(new QComboBox, "cbxFont");
    Font_->setMaxVisibleItems(20);
    for (const QString& Family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(Family)) Font_->addItem(Family);
    // The default is chosen before currentIndexChanged is connected, so choosing it changes no
    // box.
    Font_->setCurrentIndex(DefaultFontIndex(*Font_));
    connect(Font_, &QComboBox::currentIndexChanged, this, &TPhotoPropertyForm::FontChosen);

    Size_ = Named(new QComboBox, "cbxSize");
    Size_->setEditable(true);
    // Typed sizes are never added to the list of sizes.
    Size_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* Size : FontSizes) Size_->addItem(Size);
    Size_->setCurrentText("16");
    connect(Size_, &QComboBox::editTextChanged, this, &TPhotoPropertyForm::SizeEdited);

    Swatch_ = Named(new QPushButton, "shpColor");
    Swatch_->setFixedSize(41, 21);
    Swatch_->setFocusPolicy(Qt::NoFocus);
    connect(Swatch_, &QPushButton::clicked, this, &TPhotoPropertyForm::ChooseColor);
    // SwatchColor_'s starting value is shown before any box is selected, and new texts take it.
    SetSwatch(SwatchColor_);

    // Each button shows its letter in its own style. All three share StyleClicked, which reads the
    // three buttons together.
    const auto StyleButton = [this](const char* Name, const QString& Letter, auto SetStyle) {
        auto* Button = Named(new QToolButton, Name);
        Button->setText(Letter);
        Button->setCheckable(true);
        Button->setFixedSize(24, 22);
        QFont F = Button->font();
        SetStyle(F);
        Button->setFont(F);
        connect(Button, &QToolButton::clicked, this, &TPhotoPropertyForm::StyleClicked);
        return Button;
    };
    Bold_ = StyleButton("btnBold", "B", [](QFont& F) { F.setBold(true); });
    Italic_ = StyleButton("btnItalic", "I", [](QFont& F) { F.setItalic(true); });
    Underline_ = StyleButton("btnUnderline", "U", [](QFont& F) { F.setUnderline(true); });
    // Bold starts pressed, so new text is bold by default; setChecked emits no clicked signal, so
    // no box changes.
    Bold_->setChecked(true);
    auto* Styles = new QHBoxLayout;
    Styles->setSpacing(2);
    Styles->addWidget(Bold_);
    Styles->addWidget(Italic_);
    Styles->addWidget(Underline_);
    Styles->addStretch();

    auto* Add = Named(new QPushButton(tr("&Add Text")), "btnAddText");
    connect(Add, &QPushButton::clicked, this, &TPhotoPropertyForm::AddText);
    auto* Remove = Named(new QPushButton(tr("&Remove")), "btnRemove");
    connect(Remove, &QPushButton::clicked, this, &TPhotoPropertyForm::RemoveText);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(Add);
    Buttons->addWidget(Remove);

    auto* Grid = new QGridLayout(Tab);
    AddField(Grid, 0, tr("Text: "), Text_);
    AddField(Grid, 1, tr("&Font:"), Font_);
    AddField(Grid, 2, tr("&Size:"), Size_, Qt::AlignLeft);
    AddField(Grid, 3, tr("&Color:"), Swatch_, Qt::AlignLeft);
    Grid->addWidget(BuddyLabel(tr("St&yle:"), Bold_), 4, 0);
    Grid->addLayout(Styles, 4, 1);
    Grid->setRowStretch(5, 1);
    Grid->addLayout(Buttons, 6, 0, 1, 2);
    return Tab;
}

QWidget* TPhotoPropertyForm::CreateMotionTab() {
    TMotionTabHost Host;
    // Play lasts the photo duration the edit shows, clamped to the duration range.
    Host.PlaySeconds = [this] { return PhotoDuration_->Clamped(PhotoDuration_->Value()); };
    Host.Automatic = [this] {
        // Without a project, the automatic motion falls back to the automatic preset.
        return Host_.Project ? Host_.Project->AutomaticMotionOf(Photo_)
                             : PresetMotion(TMotionPreset::Automatic);
    };
    MotionTab_ = new TMotionTab(Photo_.Motion, std::move(Host));
    connect(MotionTab_, &TMotionTab::ApplyToAllRequested, this, &TPhotoPropertyForm::ApplyMotionToAll);
    return MotionTab_;
}

void TPhotoPropertyForm::LoadPicture() {
    const QRect Preview = Panel_->PreviewRect();
    QImageReader Reader(QString::fromStdString(Photo_.FileName));
    QImage Picture = Reader.read();
    if (!Picture.isNull()) {
        // PictureSize_ is the picture's full size, in whose pixels text positions are stored; the
        // panel gets a copy stretched to the preview.
        PictureSize_ = Picture.size();
        Panel_->SetPicture(Picture.scaled(Preview.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // The full-size picture is kept for SlidePicture.
        Copy_ = std::move(Picture);
        Area_ = PictureArea();
        MotionTab_->SetPicture(Copy_, PictureSize_, Area_);
        return;
    }
    // Without the picture, texts are still placed as on a working copy of the movie's size.
    PictureSize_ = Photo_.PictureWidth > 0 && Photo_.PictureHeigt > 0
                       ? QSize(Photo_.PictureWidth, Photo_.PictureHeigt)
                       : Host_.MovieSize;
    // The last fallback is the preview's own size, so AddBox's scale factors never divide by zero;
    // it then scales 1:1.
    if (PictureSize_.isEmpty()) PictureSize_ = Preview.size();
    Area_ = PictureArea();
    MotionTab_->SetPicture({}, PictureSize_, Area_);
}

QRect TPhotoPropertyForm::PictureArea() const {
    // Without a picture service or an original file, the whole picture is the photo's area;
    // otherwise the service places it, taking the rotation into account.
    if (!Host_.Pictures || Photo_.OriginalFile.empty()) return QRect(QPoint(), PictureSize_);
    const TPictureRect A = Host_.Pictures->PictureArea(Photo_.OriginalFile, PictureSize_.width(),
                                                       PictureSize_.height(), Photo_.RotateAngle);
    return QRect(A.Left, A.Top, A.Width, A.Height);
}

QImage TPhotoPropertyForm::SlidePicture() const {
    // With no picture there is no slide, and the Motion tab gets an empty image.
    if (Copy_.isNull()) return {};
    // convertToFormat returns a new image, so drawing the texts leaves Copy_ untouched.
    QImage Slide = Copy_.convertToFormat(QImage::Format_RGB32);
    // the texts at the photo's own scale, where OK would place them, as publishing draws them
    QWidget Canvas;
    for (const TTextBox* Box : Boxes_) {
        const TTextData T = PlacedText(*Box);
        // Each box is rebuilt at scale 1 from the position OK would store, as a child of the
        // hidden Canvas, and rendered at that position; the panel's boxes stay as they are.
        TTextBox Full(T, {1.0, 1.0}, &Canvas);
        Full.render(&Slide, QPoint(T.Left, T.Top), QRegion(), QWidget::DrawChildren);
    }
    return Slide;
}

void TPhotoPropertyForm::LoadEntries() {
    Title_->setText(QString::fromStdString(Photo_.Title));
    URL_->setText(QString::fromStdString(Photo_.URL));
    Description_->setPlainText(MemoText(Photo_.Description));
    // Milliseconds are shown as seconds: 2500 ms shows as 2.5.
    PhotoDuration_->SetNumber(Photo_.Milliseconds() / 1000.0);
    // A target that is none of the four selects nothing, and accept then writes it back as empty.
    URLTarget_->setCurrentIndex(URLTarget_->findText(QString::fromStdString(Photo_.URLTarget)));
    // Each AddBox selects its own box, so the last text loaded ends up selected and its values
    // fill the Text tab.
    for (const TTextData& Text : Photo_.TextDataList) AddBox(Text);
    if (Transition_) {
        ShowGlyph(QString::fromStdString(Transition_->FileName));
        TransDuration_->SetValue(Transition_->Duration);
    }
    Tabs_->setCurrentIndex(0);
}

void TPhotoPropertyForm::ShowGlyph(const QString& Path) {
    // The path is kept even when its image does not load, so "Apply to all" and OK still use it.
    GlyphPath_ = Path;
    TransitionName_->setText(EffectName(Path));
    QImage Picture;
    // An empty path skips loading, and the glyph is cleared.
    if (!Path.isEmpty()) Picture.load(Path);
    if (Picture.isNull()) {
        Glyph_->clear();
        return;
    }
    // unscaled at the top-left corner, as the catalogue shows it
    QPixmap Shown(glyphs::Size);
    // The window colour fills the rest of the frame when the glyph image is smaller than it.
    Shown.fill(Glyph_->palette().color(QPalette::Window));
    QPainter(&Shown).drawImage(0, 0, Picture);
    Glyph_->setPixmap(Shown);
}

TTextBox* TPhotoPropertyForm::AddBox(const TTextData& Data) {
    using namespace selection;
    const QRect Preview = Panel_->PreviewRect();
    // The scale runs from picture pixels to preview pixels per axis: a 433-pixel preview of an
    // 866-pixel picture gives 0.5.
    const QSizeF Scale(double(Preview.width()) / PictureSize_.width(),
                       double(Preview.height()) / PictureSize_.height());
    auto* Box = new TTextBox(Data, Scale, Panel_);
    // A stored Left of 0 counts as unplaced and centres the box. A Top of 0 puts it at RunningY_,
    // below the boxes added before.
    const int X = Data.Left != 0 ? ToPreview(Data.Left, Preview.x(), Preview.width(), PictureSize_.width())
                                 : (Preview.width() - Box->width()) / 2;
    const int Y =
        Data.Top != 0 ? ToPreview(Data.Top, Preview.y(), Preview.height(), PictureSize_.height()) : RunningY_;
    Box->move(X, Y);
    // The position the box was placed at is recorded for PlacedText, which weighs it against the
    // box's position at OK.
    Box->SetPlacedAt({X, Y});
    Box->show();
    // Raising keeps the newest box in front, matching BoxAt's search from the end of Boxes_.
    Box->raise();
    // The new box becomes the only selected one.
    Selection_->Clear();
    Selection_->Toggle(Box);
    Boxes_.push_back(Box);
    RefreshFields();
    // RunningY_ grows by each box's height, even for a box placed by a stored Top.
    RunningY_ += Box->height();
    return Box;
}

void TPhotoPropertyForm::RefreshFields() {
    // Refreshing_ makes ForSelected and SizeEdited ignore the signals these setters raise, so
    // showing a box's values does not write them back.
    Refreshing_ = true;
    // With several boxes selected, the fields end up showing the last one; with none, they keep
    // their values.
    for (int i = 0; i < Selection_->Count(); ++i) {
        const auto* Box = static_cast<const TTextBox*>(Selection_->Item(i));
        const TTextData& D = Box->Data();
        Text_->setText(Box->Text());
        // A font name not in the list leaves the font box at index -1, which FontChosen ignores.
        Font_->setCurrentIndex(Font_->findText(QString::fromStdString(D.FontName)));
        Size_->setCurrentText(QString::number(D.FontSize));
        SetSwatch(ColorOfValue(D.FontColor));
        Bold_->setChecked(D.FontStyle & fsBold);
        Italic_->setChecked(D.FontStyle & fsItalic);
        Underline_->setChecked(D.FontStyle & fsUnderline);
    }
    Refreshing_ = false;
}

template <typename F>
void TPhotoPropertyForm::ForSelected(F&& Change) {
    if (Refreshing_) return;
    for (int i = 0; i < Selection_->Count(); ++i) Change(*static_cast<TTextBox*>(Selection_->Item(i)));
}

void TPhotoPropertyForm::TextEdited(const QString& Text) {
    ForSelected([&](TTextBox& Box) { Box.SetText(Text); });
}

void TPhotoPropertyForm::FontChosen(int Index) {
    // Index -1 is the emptied box, which changes nothing.
    if (Index < 0) return;
    const QString Name = Font_->itemText(Index);
    ForSelected([&](TTextBox& Box) { Box.SetFontName(Name); });
}

void TPhotoPropertyForm::SizeEdited(const QString& Text) {
    // an emptied box is being typed into again; only a text that is no size is answered
    if (Refreshing_ || Text.trimmed().isEmpty()) return;
    if (const std::optional<int32_t> Size = FontSizeOrComplain())
        ForSelected([&](TTextBox& Box) { Box.SetFontSize(*Size); });
}

std::optional<int32_t> TPhotoPropertyForm::FontSizeOrComplain() {
    const std::optional<int32_t> Size = ParseFontSize(Size_->currentText());
    if (!Size) {
        Size_->setFocus();
        // Focus returns to the size box before the message, so the user can correct the size at
        // once.
        Inform(tr(InvalidFontSize));
    }
    return Size;
}

uint8_t TPhotoPropertyForm::PressedStyles() const {
    // For example, with Bold and Underline pressed the result is fsBold | fsUnderline.
    return static_cast<uint8_t>((Bold_->isChecked() ? fsBold : 0) | (Italic_->isChecked() ? fsItalic : 0) |
                                (Underline_->isChecked() ? fsUnderline : 0));
}

void TPhotoPropertyForm::StyleClicked() {
    const uint8_t Style = PressedStyles();
    // The pressed set replaces each selected box's whole style, not just the flag that was
    // clicked.
    ForSelected([&](TTextBox& Box) { Box.SetFontStyle(Style); });
}

void TPhotoPropertyForm::SetSwatch(const QColor& Color) {
    SwatchColor_ = Color;
    // The swatch is a button coloured by a style sheet, and SwatchColor_ remembers the colour for
    // the next choice and for new texts.
    Swatch_->setStyleSheet(
        QString("QPushButton { background: %1; border: 1px solid black; }").arg(Color.name()));
}

void TPhotoPropertyForm::ChooseColor() {
    const std::optional<QColor> Chosen = Host_.ChooseColor(SwatchColor_);
    if (!Chosen || !Chosen->isValid()) return;
    SetSwatch(*Chosen);
    // The colour is turned once into the value the text data stores, then given to every selected
    // box.
    const uint32_t Value = ValueOfColor(*Chosen);
    ForSelected([&](TTextBox& Box) { Box.SetFontColor(Value); });
}

void TPhotoPropertyForm::Inform(const QString& Text) {
    Dialogs_->Message(Text, TMessageIcon::Information);
}

// ---- the preview ----

TTextBox* TPhotoPropertyForm::BoxAt(QPoint Point) const {
    // the box made last lies in front
    for (auto Box = Boxes_.rbegin(); Box != Boxes_.rend(); ++Box)
        if ((*Box)->geometry().contains(Point)) return *Box;
    return nullptr;
}

void TPhotoPropertyForm::PanelPressed(QPoint Point, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers) {
    // Presses that arrive during a drag are ignored.
    if (Selection_->Dragging()) return;
    TTextBox* Box = BoxAt(Point);
    if (!Box) {
        // A press of any button on the empty panel clears the selection.
        Selection_->Clear();
        return;
    }
    // Other buttons on a box do nothing.
    if (Button != Qt::LeftButton) return;
    // The point and the keyboard modifiers go to the selection along with the box.
    Selection_->Move(Box, Point, Modifiers);
}

// ---- the buttons ----

void TPhotoPropertyForm::AddText() {
    QString Text = Text_->text();
    // With an empty field the user is asked; a cancelled or empty answer adds nothing.
    if (Text.isEmpty()) Text = Host_.InputText(tr("Input Text"), tr("Please input text:"));
    if (Text.isEmpty()) return;
    const std::optional<int32_t> Size = FontSizeOrComplain();
    // An invalid size has already been reported, and nothing is added.
    if (!Size) return;
    TTextData Data;
    Data.Text = Text.toStdString();
    Data.FontName = Font_->currentText().toStdString();
    Data.FontSize = *Size;
    Data.FontColor = ValueOfColor(SwatchColor_);
    Data.FontStyle = PressedStyles();
    AddBox(Data);
}

void TPhotoPropertyForm::RemoveText() {
    if (Selection_->Count() == 0) return Inform(tr(NothingToRemove));
    std::vector<QWidget*> Removed;
    // The selected widgets are copied out first, because Clear empties the selection and must drop
    // the boxes before they are deleted.
    for (int i = 0; i < Selection_->Count(); ++i) Removed.push_back(Selection_->Item(i));
    Selection_->Clear();
    for (QWidget* Box : Removed) {
        Boxes_.erase(std::find(Boxes_.begin(), Boxes_.end(), Box));
        delete Box;
    }
    // With nothing selected afterwards, the fields keep their last values.
    RefreshFields();
}

void TPhotoPropertyForm::CheckURL() {
    const QString Text = URL_->text().trimmed();
    if (Text.isEmpty()) return Inform(tr("Please input the URL first."));
    const QUrl Url = QUrl::fromUserInput(Text);
    // A URL needs a scheme, no whitespace anywhere, and a host unless it is a mailto or local-file
    // URL; "a b" is refused for its space.
    const bool Valid = Url.isValid() && !Url.scheme().isEmpty() &&
                       !Text.contains(QRegularExpression("\\s")) &&
                       (!Url.host().isEmpty() || Url.scheme() == "mailto" || Url.isLocalFile());
    if (!Valid) return Inform(tr("\"%1\" is not a valid URL.").arg(Text));
    // A failure the opener reports is shown to the user.
    if (!Host_.OpenUrl(Url)) Inform(tr("Cannot open \"%1\".").arg(Text));
}

void TPhotoPropertyForm::ChangeTransition() {
    QString Glyph;
    // On cancel the old glyph stays; the new path reaches the transition only at OK.
    if (Host_.PickTransition(Glyph)) ShowGlyph(Glyph);
}

void TPhotoPropertyForm::ApplyTransitionToAll() {
    // an empty path would take every effect away, beyond the reach of any later "Apply to all"
    if (!Host_.Project || GlyphPath_.isEmpty()) return;
    Host_.Project->ApplyTransitionToAll(GlyphPath_.toStdString());
}

void TPhotoPropertyForm::ApplyPhotoDurationToAll() {
    // This uses the same clamping and rounding as OK does.
    if (Host_.Project) Host_.Project->ApplySlideMillisecondsToAll(PhotoMilliseconds());
}

void TPhotoPropertyForm::ApplyTransitionDurationToAll() {
    if (Host_.Project)
        Host_.Project->ApplyTransDurationToAll(TransDuration_->Clamped(TransDuration_->Value()));
}

void TPhotoPropertyForm::ApplyMotionToAll() {
    if (!Host_.Project) return;
    // an automatic motion is aimed by looking at each photo, which takes a moment for many
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ApplyMotionToSelected(*Host_.Project, MotionTab_->Motion(),
                          MotionTab_->Preset() == TMotionPreset::Automatic);
    QGuiApplication::restoreOverrideCursor();
}

int32_t TPhotoPropertyForm::PhotoMilliseconds() const {
    // The duration is clamped and then rounded to tenths: 2.46 s gives lround(24.6) = 25, so 2500
    // ms; values beyond the range become the limits.
    const double Seconds = std::clamp<double>(PhotoDuration_->Number(), MinDuration, MaxDuration);
    return static_cast<int32_t>(std::lround(Seconds * 10)) * 100;
}

// ---- OK ----

TTextData TPhotoPropertyForm::PlacedText(const TTextBox& Box) const {
    using namespace selection;
    const QRect Preview = Panel_->PreviewRect();
    TTextData T = Box.Data();
    // Each coordinate goes back from preview to picture pixels through StoredPosition, using the
    // box's position now, where it was placed and the value it was loaded with.
    T.Left = StoredPosition(Box.x(), Box.PlacedAt().x(), Box.Data().Left, Preview.x(), Preview.width(),
                            PictureSize_.width());
    T.Top = StoredPosition(Box.y(), Box.PlacedAt().y(), Box.Data().Top, Preview.y(), Preview.height(),
                           PictureSize_.height());
    return T;
}

void TPhotoPropertyForm::accept() {
    // The photo is written only here; Cancel leaves it as it was, though an "Apply to all" has
    // already changed the project.
    Photo_.Title = Title_->text().toStdString();
    Photo_.URL = URL_->text().toStdString();
    Photo_.URLTarget =
        URLTarget_->currentIndex() < 0 ? std::string() : URLTarget_->currentText().toStdString();
    Photo_.Description = StoredText(Description_->toPlainText());
    Photo_.SetMilliseconds(PhotoMilliseconds());
    std::vector<TTextData> Texts;
    // The texts replace the photo's list in the order the boxes were added.
    for (const TTextBox* Box : Boxes_) Texts.push_back(PlacedText(*Box));
    Photo_.TextDataList = std::move(Texts);
    Photo_.Motion = MotionTab_->Motion();
    if (Transition_) {
        const std::string Glyph = GlyphPath_.toStdString();
        // Only a changed glyph path is assigned, through the project when there is one.
        if (Glyph != Transition_->FileName) {
            if (Host_.Project)
                Host_.Project->AssignFileName(*Transition_, Glyph);  // the tile shows the new glyph
            else
                Transition_->FileName = Glyph;
        }
        // The transition duration is clamped to the range before it is stored.
        Transition_->Duration = TransDuration_->Clamped(TransDuration_->Value());
    }
    QDialog::accept();
}

bool EditSlideProperties(TSlideImageData& Photo, TSlideImageData* Transition, TPropertyEditorHost Host,
                         QWidget* Parent) {
    // on the heap behind a guard: a parent that goes while the dialog is open takes the dialog with it
    QPointer<TPhotoPropertyForm> Form = new TPhotoPropertyForm(Photo, Transition, std::move(Host), Parent);
    // The Form check keeps a dialog destroyed during exec from counting as confirmed.
    const bool Confirmed = Form->exec() == QDialog::Accepted && Form;
    delete Form;
    return Confirmed;
}
