#include "PublishTab.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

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
    return Type == 2 ? ".exe" : Type == 3 ? ".mp4" : ".swf";
}

// The name without its extension, then the extension given.
QString WithExtension(const QString& Name, const QString& Extension) {
    const QString Base = QFileInfo(Name).completeBaseName();
    return Base.isEmpty() ? QString() : Base + Extension;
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
    for (int i = 0; i < TypeCount; ++i) {
        Types_[i] = new QRadioButton(tr(Captions[i]));
        Types_[i]->setObjectName(Names[i]);
        Group->addButton(Types_[i], i);
        TypeLayout->addWidget(Types_[i]);
    }
    connect(Group, &QButtonGroup::idClicked, this, &TPublishTab::TypeChosen);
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
    connect(FlashName_, &QLineEdit::textEdited, this, &TPublishTab::FlashNameEdited);
    connect(FlashName_, &QLineEdit::editingFinished, this, &TPublishTab::ForceFlashExtension);
    HtmlLabel_ = new QLabel(tr("HTML File Name:"));
    HtmlName_ = new QLineEdit;
    HtmlName_->setObjectName("edtHtmlFileName");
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
    Grid->addWidget(PublishNow_, 3, 1, 1, 2, Qt::AlignRight);
}

int TPublishTab::PublishType() const {
    for (int i = 0; i < TypeCount; ++i)
        if (Types_[i]->isChecked()) return i;
    return -1;
}

void TPublishTab::SetPublishType(int Type) {
    if (Type < 0 || Type >= TypeCount) {
        Group_->setExclusive(false);
        for (QRadioButton* B : Types_) B->setChecked(false);
        Group_->setExclusive(true);
        return;
    }
    Types_[Type]->setChecked(true);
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
    Description_->setText(tr(Descriptions[Type]));
    const bool Html = Type == 0;
    HtmlLabel_->setEnabled(Html);
    HtmlName_->setEnabled(Html);
    FlashName_->setText(WithExtension(FlashName_->text(), ExtensionOf(Type)));
}

void TPublishTab::FlashNameEdited(const QString& Text) {
    const QString Base = QFileInfo(Text).completeBaseName();
    HtmlName_->setText(Text.isEmpty() ? QString() : (Base.isEmpty() ? Text : Base) + ".html");
}

void TPublishTab::ForceFlashExtension() {
    FlashName_->setText(WithExtension(FlashName_->text(), ExtensionOf(PublishType())));
}

void TPublishTab::FillDefaults(const QString& LastOutputFolder, const QString& ExplorerFolder,
                               const QString& FolderName) {
    if (Output_->text().isEmpty())
        Output_->setText(LastOutputFolder.isEmpty() ? ExplorerFolder : LastOutputFolder);
    if (QFileInfo(FlashName_->text()).completeBaseName().isEmpty()) {
        Title_ = FolderName;
        FlashName_->setText(Title_.isEmpty() ? QString() : Title_ + ExtensionOf(PublishType()));
        HtmlName_->setText(Title_.isEmpty() ? QString() : Title_ + ".html");
    }
}

void TPublishTab::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    PlaceGroups();
}

void TPublishTab::PlaceGroups() {
    // the type group centred vertically, the output group beside it at the same height
    const int GroupWidth = std::max(260, (width() - 30) / 2);
    const QSize Type(GroupWidth, std::max(TypeGroup_->sizeHint().height(), 200));
    const QSize Output(GroupWidth, Type.height());
    const int Top = std::max(0, (height() - Type.height()) / 2);
    TypeGroup_->setGeometry(10, Top, Type.width(), Type.height());
    OutputGroup_->setGeometry(20 + Type.width(), Top, Output.width(), Output.height());
}
