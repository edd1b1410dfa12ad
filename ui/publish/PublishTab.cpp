/*
 * Builds the Publish tab: four exclusive radio buttons pick the publish type, and a grid holds the
 * output folder, the file name, the HTML name, the page title, the video size and the frame rate.
 * Choosing a type relabels the name field, shows that type's description, enables only the fields
 * the type uses and swaps the name's extension. Two flags, TitleTyped_ and NamesTyped_, record
 * whether the user typed the title or the names; while unset, FillDefaults and SetDefaultName
 * overwrite them and Settings leaves them out. User edits emit SettingsEdited; the setters called
 * from code do not.
 */
#include "PublishTab.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Indexed by publish type, so the order must match the radio buttons' ids 0 to 3; TypeChosen reads
// it without a range check.
const char* const Descriptions[] = {
    "Create two files: a Flash (SWF) file and a HTML page file. This allows you to share the slideshow via "
    "uploading the two files to your website simply.",
    "Create a standalone Flash (SWF) file only. But the corresponding HTML code will be generated for "
    "embedding "
    "the flash slideshow into your own webpage. You will be able to copy and paste the code into any "
    "webpage.",
    "Create an executable Flash slideshow. So that you can play and share the slideshow without webpage and "
    "browser.",
    "Create a video file (MP4) of the slideshow with its music. Videos play on phones, TVs and every site "
    "where "
    "people share their pictures, without Flash.",
};

// The extension of the name edit's file for a publish type.
QString ExtensionOf(int Type) {
    // Type 2 gives ".exe", type 3 gives ".mp4", and every other value gives ".swf", including -1
    // when no button is checked.
    return Type == 2 ? ".exe" : Type == 3 ? ".mp4" : ".swf";
}

// The name without its extension, then the extension given.
QString WithExtension(const QString& Name, const QString& Extension) {
    // completeBaseName drops only the last suffix, so "trip.v2.swf" with ".mp4" becomes
    // "trip.v2.mp4".
    const QString Base = QFileInfo(Name).completeBaseName();
    // An empty base, as for "" or ".swf", clears the field instead of leaving a bare extension.
    return Base.isEmpty() ? QString() : Base + Extension;
}

// The video sizes offered after the movie's own: the usual screens, and tall for phones.
const struct {
    const char* Caption;
    int Width, Height;
} VideoSizes[] = {
    {"720p (1280 x 720)", 1280, 720},
    {"1080p (1920 x 1080)", 1920, 1080},
    {"4K (3840 x 2160)", 3840, 2160},
    {"Tall for phones (1080 x 1920)", 1080, 1920},
};
// Item 0 of the frame-rate box holds 0 for the movie's own rate; these presets follow it.
const int FrameRates[] = {24, 25, 30, 60};

// Selects the item holding Value, adding it as Caption when the box has none.
void SelectValue(QComboBox* Box, const QVariant& Value, const QString& Caption) {
    // ApplySettings uses this so a saved size or rate shows even when it is not a preset; the
    // added item stays, so a later call with the same value finds it instead of adding it again.
    int Index = Box->findData(Value);
    if (Index < 0) {
        Box->addItem(Caption, Value);
        Index = Box->count() - 1;
    }
    Box->setCurrentIndex(Index);
}

}  // namespace

TPublishTab::TPublishTab(QWidget* Parent) : QWidget(Parent) {
    setObjectName("publishTab");
    TypeGroup_ = new QGroupBox(tr("Publish Type"), this);
    auto* TypeLayout = new QVBoxLayout(TypeGroup_);
    const char* const Captions[] = {"Create Flash File and HTML page", "Create Flash File only",
                                    "Create EXE File", "Create Video File (MP4)"};
    const char* const Names[] = {"rbtFlashAndHtml", "rbtFlashOnly", "rbtExe", "rbtVideo"};
    auto* Group = Group_ = new QButtonGroup(this);
    // Each button's id equals its index into Types_ and Descriptions, which TypeChosen and
    // PublishType rely on.
    for (int i = 0; i < TypeCount; ++i) {
        Types_[i] = new QRadioButton(tr(Captions[i]));
        Types_[i]->setObjectName(Names[i]);
        Group->addButton(Types_[i], i);
        TypeLayout->addWidget(Types_[i]);
    }
    // idClicked fires only on the user's clicks, so SetPublishType's programmatic checks never
    // emit SettingsEdited.
    connect(Group, &QButtonGroup::idClicked, this, [this](int Type) {
        TypeChosen(Type);
        emit SettingsEdited();
    });
    Description_ = new QLabel;
    Description_->setObjectName("lblDescription");
    Description_->setWordWrap(true);
    Description_->setMinimumHeight(60);
    TypeLayout->addWidget(Description_);

    OutputGroup_ = new QGroupBox(tr("Output Options"), this);
    auto* Grid = new QGridLayout(OutputGroup_);
    Output_ = new QLineEdit;
    Output_->setObjectName("edtOutputFolder");
    Browse_ = new QPushButton("...");
    Browse_->setObjectName("btnBrowse");
    Browse_->setFixedWidth(32);
    connect(Browse_, &QPushButton::clicked, this, &TPublishTab::BrowseRequested);
    FlashLabel_ = new QLabel(tr("Flash File Name:"));
    FlashName_ = new QLineEdit;
    FlashName_->setObjectName("edtFlashFileName");
    // textEdited keeps the HTML name in step while typing; editingFinished then restores the
    // type's extension, so "trip" becomes "trip.swf".
    connect(FlashName_, &QLineEdit::textEdited, this, &TPublishTab::FlashNameEdited);
    connect(FlashName_, &QLineEdit::editingFinished, this, &TPublishTab::ForceFlashExtension);
    HtmlLabel_ = new QLabel(tr("HTML File Name:"));
    HtmlName_ = new QLineEdit;
    HtmlName_->setObjectName("edtHtmlFileName");
    connect(HtmlName_, &QLineEdit::textEdited, this, [this] {
        NamesTyped_ = true;
        emit SettingsEdited();
    });
    TitleLabel_ = new QLabel(tr("Page Title:"));
    TitleEdit_ = new QLineEdit;
    TitleEdit_->setObjectName("edtTitle");
    connect(TitleEdit_, &QLineEdit::textEdited, this, [this] {
        TitleTyped_ = true;
        emit SettingsEdited();
    });
    connect(Output_, &QLineEdit::textEdited, this, &TPublishTab::SettingsEdited);
    VideoSizeLabel_ = new QLabel(tr("Video Size:"));
    VideoSize_ = new QComboBox;
    VideoSize_->setObjectName("cbxVideoSize");
    // The first item's caption is written by SetMovieFormat; its invalid QSize is what VideoSize
    // turns into 0 by 0.
    VideoSize_->addItem(QString(), QSize());
    for (const auto& V : VideoSizes) VideoSize_->addItem(tr(V.Caption), QSize(V.Width, V.Height));
    FrameRateLabel_ = new QLabel(tr("Frame Rate:"));
    FrameRate_ = new QComboBox;
    FrameRate_->setObjectName("cbxFrameRate");
    FrameRate_->addItem(QString(), 0);
    for (const int Rate : FrameRates) FrameRate_->addItem(tr("%1 fps").arg(Rate), Rate);
    // Gives the first items a caption before any movie format is known; a later SetMovieFormat
    // call replaces it.
    SetMovieFormat(640, 480, 25);
    // activated fires only on the user's choice, not on setCurrentIndex, so ApplySettings'
    // selections emit nothing.
    for (QComboBox* Box : {VideoSize_, FrameRate_})
        connect(Box, &QComboBox::activated, this, &TPublishTab::SettingsEdited);
    PublishNow_ = new QPushButton(tr("&Publish Now"));
    PublishNow_->setObjectName("btnPublishNow");
    connect(PublishNow_, &QPushButton::clicked, this, &TPublishTab::PublishRequested);
    Grid->addWidget(new QLabel(tr("Output Folder:")), 0, 0);
    Grid->addWidget(Output_, 0, 1);
    Grid->addWidget(Browse_, 0, 2);
    Grid->addWidget(FlashLabel_, 1, 0);
    Grid->addWidget(FlashName_, 1, 1, 1, 2);
    Grid->addWidget(HtmlLabel_, 2, 0);
    Grid->addWidget(HtmlName_, 2, 1, 1, 2);
    Grid->addWidget(TitleLabel_, 3, 0);
    Grid->addWidget(TitleEdit_, 3, 1, 1, 2);
    Grid->addWidget(VideoSizeLabel_, 4, 0);
    Grid->addWidget(VideoSize_, 4, 1, 1, 2);
    Grid->addWidget(FrameRateLabel_, 5, 0);
    Grid->addWidget(FrameRate_, 5, 1, 1, 2);
    Grid->addWidget(PublishNow_, 6, 1, 1, 2, Qt::AlignRight);
}

int TPublishTab::PublishType() const {
    for (int i = 0; i < TypeCount; ++i)
        if (Types_[i]->isChecked()) return i;
    // No checked button, as after SetPublishType with an out-of-range value.
    return -1;
}

void TPublishTab::SetPublishType(int Type) {
    if (Type < 0 || Type >= TypeCount) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // all are cleared; TypeChosen is not called, so labels and enabled fields stay as they
        // were.
        Group_->setExclusive(false);
        for (QRadioButton* B : Types_) B->setChecked(false);
        Group_->setExclusive(true);
        return;
    }
    Types_[Type]->setChecked(true);
    // setChecked does not emit idClicked, so TypeChosen is called directly here.
    TypeChosen(Type);
}

QString TPublishTab::Description() const {
    return Description_->text();
}
QString TPublishTab::OutputFolder() const {
    return Output_->text();
}
void TPublishTab::SetOutputFolder(const QString& Folder) {
    Output_->setText(Folder);
}
QString TPublishTab::FlashFileName() const {
    return FlashName_->text();
}
QString TPublishTab::HtmlFileName() const {
    return HtmlName_->text();
}

void TPublishTab::TypeChosen(int Type) {
    FlashLabel_->setText(Type == 2   ? tr("EXE File Name:")
                         : Type == 3 ? tr("Video File Name:")
                                     : tr("Flash File Name:"));
    // Type must be 0 to 3: it comes from a button id or from SetPublishType after its range check.
    Description_->setText(tr(Descriptions[Type]));
    // Only type 0 uses the HTML name and title, only type 3 the video size and rate.
    const bool Html = Type == 0, Video = Type == 3;
    for (QWidget* W : std::initializer_list<QWidget*>{HtmlLabel_, HtmlName_, TitleLabel_, TitleEdit_})
        W->setEnabled(Html);
    for (QWidget* W :
         std::initializer_list<QWidget*>{VideoSizeLabel_, VideoSize_, FrameRateLabel_, FrameRate_})
        W->setEnabled(Video);
    // Switching to type 2 turns "show.swf" into "show.exe"; an empty name stays empty.
    FlashName_->setText(WithExtension(FlashName_->text(), ExtensionOf(Type)));
}

void TPublishTab::FlashNameEdited(const QString& Text) {
    const QString Base = QFileInfo(Text).completeBaseName();
    // "trip.swf" gives "trip.html"; ".swf" has an empty base and gives ".swf.html"; an emptied
    // field empties the HTML name.
    HtmlName_->setText(Text.isEmpty() ? QString() : (Base.isEmpty() ? Text : Base) + ".html");
    // Both names now count as typed, so default names stop overwriting them.
    NamesTyped_ = true;
    emit SettingsEdited();
}

void TPublishTab::ForceFlashExtension() {
    FlashName_->setText(WithExtension(FlashName_->text(), ExtensionOf(PublishType())));
    emit SettingsEdited();
}

void TPublishTab::FillDefaults(const QString& LastOutputFolder, const QString& ExplorerFolder,
                               const QString& DefaultName) {
    // Only an empty folder takes a default: the last output folder, else the explorer folder.
    if (Output_->text().isEmpty())
        Output_->setText(LastOutputFolder.isEmpty() ? ExplorerFolder : LastOutputFolder);
    SetDefaultName(DefaultName);
}

void TPublishTab::SetDefaultName(const QString& Name) {
    // a name cleared by the user is no choice: it gets the default again
    if (QFileInfo(FlashName_->text()).completeBaseName().isEmpty()) NamesTyped_ = false;
    if (!NamesTyped_) FillNames(Name);
    // The title follows the default name until typed; a typed title that was emptied counts as
    // untyped again.
    if (!TitleTyped_ || TitleEdit_->text().isEmpty()) {
        TitleTyped_ = false;
        TitleEdit_->setText(Name);
    }
}

void TPublishTab::FillNames(const QString& Name) {
    // An empty default name empties both fields instead of leaving ".swf" and ".html".
    FlashName_->setText(Name.isEmpty() ? QString() : Name + ExtensionOf(PublishType()));
    HtmlName_->setText(Name.isEmpty() ? QString() : Name + ".html");
}

QString TPublishTab::Title() const {
    return TitleEdit_->text();
}

void TPublishTab::SetTitle(const QString& Title) {
    TitleEdit_->setText(Title);
}

QSize TPublishTab::VideoSize() const {
    const QSize Size = VideoSize_->currentData().toSize();
    // Item 0's QSize() is -1 by -1, which isValid rejects, so it comes out as 0 by 0, the value
    // meaning the movie's size.
    return Size.isValid() ? Size : QSize(0, 0);
}

int TPublishTab::VideoFrameRate() const {
    return FrameRate_->currentData().toInt();
}

void TPublishTab::SetMovieFormat(int Width, int Height, int FrameRate) {
    // Only item 0's caption changes, never its data, so choosing it still means the movie's
    // format; 640, 480, 25 shows "The movie's (640 x 480)" and "The movie's (25 fps)".
    VideoSize_->setItemText(0, tr("The movie's (%1 x %2)").arg(Width).arg(Height));
    FrameRate_->setItemText(0, tr("The movie's (%1 fps)").arg(FrameRate));
}

TPublishSettings TPublishTab::Settings() const {
    TPublishSettings S;
    S.PublishType = PublishType();
    // The folder is trimmed and turned into the local file-name encoding; the names below are
    // encoded the same way.
    S.OutputFolder = QFile::encodeName(Output_->text().trimmed()).toStdString();
    // Untyped title and names stay empty here, so ApplySettings later marks them untyped and they
    // keep following the default name.
    if (TitleTyped_) S.Title = Title().toStdString();
    if (NamesTyped_) {
        S.FlashFileName = QFile::encodeName(FlashName_->text()).toStdString();
        S.HtmlFileName = QFile::encodeName(HtmlName_->text()).toStdString();
    }
    const QSize Size = VideoSize();
    S.VideoWidth = Size.width();
    S.VideoHeight = Size.height();
    S.VideoFrameRate = VideoFrameRate();
    return S;
}

void TPublishTab::ApplySettings(const TPublishSettings& S) {
    // A negative saved type leaves the current button checked.
    if (S.PublishType >= 0) SetPublishType(S.PublishType);
    if (!S.OutputFolder.empty()) Output_->setText(QFile::decodeName(S.OutputFolder.c_str()));
    TitleTyped_ = !S.Title.empty();
    if (TitleTyped_) TitleEdit_->setText(QString::fromStdString(S.Title));
    // The HTML name is applied only with a Flash name; a saved HTML name without one is ignored
    // and both become untyped.
    NamesTyped_ = !S.FlashFileName.empty();
    if (NamesTyped_) {
        // The type was set first, so the extension matches it: a saved "trip.swf" under type 3
        // shows "trip.mp4".
        FlashName_->setText(
            WithExtension(QFile::decodeName(S.FlashFileName.c_str()), ExtensionOf(PublishType())));
        HtmlName_->setText(QFile::decodeName(S.HtmlFileName.c_str()));
    }
    // Any dimension of 0 or less selects item 0; 1280 by 720 finds its preset, while 800 by 600
    // adds an item "800 x 600".
    const bool Sized = S.VideoWidth > 0 && S.VideoHeight > 0;
    SelectValue(VideoSize_, Sized ? QSize(S.VideoWidth, S.VideoHeight) : QSize(),
                QString("%1 x %2").arg(S.VideoWidth).arg(S.VideoHeight));
    // Rate 0 finds item 0; a rate such as 50 adds "50 fps".
    SelectValue(FrameRate_, S.VideoFrameRate, tr("%1 fps").arg(S.VideoFrameRate));
}

void TPublishTab::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // The two groups are placed by hand on every resize rather than by a layout.
    PlaceGroups();
}

void TPublishTab::PlaceGroups() {
    // the type group centred vertically, the output group beside it at the same height
    const int GroupWidth = std::max(260, (width() - 30) / 2);
    const QSize Type(GroupWidth,
                     std::max({TypeGroup_->sizeHint().height(), OutputGroup_->sizeHint().height(), 200}));
    const QSize Output(GroupWidth, Type.height());
    // With a height of 500 and groups 240 high, Top is 130; a tab shorter than the groups pins
    // them at 0.
    const int Top = std::max(0, (height() - Type.height()) / 2);
    TypeGroup_->setGeometry(10, Top, Type.width(), Type.height());
    // The output group starts 10 pixels after the type group, e.g. at x 345 for groups 335 wide.
    OutputGroup_->setGeometry(20 + Type.width(), Top, Output.width(), Output.height());
}
