// The Publish tab: the publish type, the output folder and the file names, checked before the project goes to
// the publishing dialog.
#pragma once

#include <QWidget>

#include "PublishSettings.h"

class QButtonGroup;
class QComboBox;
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
    // The tab is shown: an empty output folder gets its default, and the title and the names the user has
    // not typed are named after DefaultName (the project's name, else the explorer folder's display name).
    void FillDefaults(const QString& LastOutputFolder, const QString& ExplorerFolder,
                      const QString& DefaultName);
    // The title and the names the user has not typed follow Name.
    void SetDefaultName(const QString& Name);
    QString Title() const;
    void SetTitle(const QString& Title);
    // The video's size (0 by 0: the movie's) and frame rate (0: the movie's).
    QSize VideoSize() const;
    int VideoFrameRate() const;
    // The movie's own size and frame rate, told in the video choices that take them.
    void SetMovieFormat(int Width, int Height, int FrameRate);
    // What a project keeps of the tab: the title and the names only as typed.
    TPublishSettings Settings() const;
    // A project's choices: what it does not hold keeps what the tab has, the names it does not hold
    // become untyped.
    void ApplySettings(const TPublishSettings& Settings);

    QRadioButton* TypeButton(int Type) const { return Types_[Type]; }
    QLineEdit* OutputEdit() const { return Output_; }
    QLineEdit* FlashEdit() const { return FlashName_; }
    QLineEdit* HtmlEdit() const { return HtmlName_; }
    QLineEdit* TitleEdit() const { return TitleEdit_; }
    QComboBox* VideoSizeBox() const { return VideoSize_; }
    QComboBox* FrameRateBox() const { return FrameRate_; }
    QPushButton* BrowseButton() const { return Browse_; }
    QPushButton* PublishButton() const { return PublishNow_; }
    QString Description() const;

  signals:
    void BrowseRequested();
    void PublishRequested();
    // The user changed a choice the project keeps.
    void SettingsEdited();

  protected:
    void resizeEvent(QResizeEvent* Event) override;

  private:
    void TypeChosen(int Type);
    void FlashNameEdited(const QString& Text);
    void ForceFlashExtension();
    void PlaceGroups();
    void FillNames(const QString& Name);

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
    QLabel* TitleLabel_ = nullptr;
    QLineEdit* TitleEdit_ = nullptr;
    QLabel* VideoSizeLabel_ = nullptr;
    QComboBox* VideoSize_ = nullptr;
    QLabel* FrameRateLabel_ = nullptr;
    QComboBox* FrameRate_ = nullptr;
    QPushButton* PublishNow_ = nullptr;
    bool TitleTyped_ = false;
    bool NamesTyped_ = false;
};
