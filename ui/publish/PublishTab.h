// The Publish tab: the publish type, the output folder and the file names, checked before the project goes to
// the publishing dialog.
#pragma once

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TPublishTab : public QWidget {
    Q_OBJECT
  public:
    explicit TPublishTab(QWidget* Parent = nullptr);

    static constexpr int TypeCount = 4;
    // 0 Flash file and HTML page, 1 Flash file only, 2 EXE file, 3 video file; any other value selects none.
    int PublishType() const;
    void SetPublishType(int Type);
    QString OutputFolder() const;
    void SetOutputFolder(const QString& Folder);
    QString FlashFileName() const;
    QString HtmlFileName() const;
    // The tab is shown: an empty output folder and empty names get their defaults. ExplorerFolder is the
    // explorer's folder path, its display name the default title.
    void FillDefaults(const QString& LastOutputFolder, const QString& ExplorerFolder,
                      const QString& FolderName);
    const QString& Title() const { return Title_; }
    void SetTitle(const QString& Title) { Title_ = Title; }

    QRadioButton* TypeButton(int Type) const { return Types_[Type]; }
    QLineEdit* OutputEdit() const { return Output_; }
    QLineEdit* FlashEdit() const { return FlashName_; }
    QLineEdit* HtmlEdit() const { return HtmlName_; }
    QPushButton* BrowseButton() const { return Browse_; }
    QPushButton* PublishButton() const { return PublishNow_; }
    QString Description() const;

  signals:
    void BrowseRequested();
    void PublishRequested();

  protected:
    void resizeEvent(QResizeEvent* Event) override;

  private:
    void TypeChosen(int Type);
    void FlashNameEdited(const QString& Text);
    void ForceFlashExtension();
    void PlaceGroups();

    QGroupBox* TypeGroup_ = nullptr;
    QGroupBox* OutputGroup_ = nullptr;
    QRadioButton* Types_[TypeCount] = {};
    QButtonGroup* Group_ = nullptr;
    QLabel* Description_ = nullptr;
    QLineEdit* Output_ = nullptr;
    QPushButton* Browse_ = nullptr;
    QLabel* FlashLabel_ = nullptr;
    QLineEdit* FlashName_ = nullptr;
    QLabel* HtmlLabel_ = nullptr;
    QLineEdit* HtmlName_ = nullptr;
    QPushButton* PublishNow_ = nullptr;
    QString Title_;
};
