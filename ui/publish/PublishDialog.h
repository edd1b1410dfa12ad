// TPictavoForm, "Publish Flash Slideshow" ("Publish Video" for a video): publishes the project while showing
// its progress, then turns into the result screen with the files made, the HTML code to copy for a movie
// without page, and the buttons to view the show and to open the output folder. The publishing runs on a
// worker thread, so the window stays responsive; Cancel stops it before the next photo and nothing
// half-written is left.
#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <atomic>
#include <functional>
#include <memory>

#include "SlideshowPublisher.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TPageServer;
class TUserDialogs;

class TPictavoForm : public QDialog {
    Q_OBJECT
  public:
    TPictavoForm(const TEntryList& SlideList, const TEntryList& MusicList, TSlideshowOptions Options,
                 TUserDialogs& Dialogs, TPageServer& Pages, QWidget* Parent = nullptr,
                 TPublishEnvironment Environment = {});
    ~TPictavoForm() override;

    // Runs publishing; true when it finished and the result screen was closed with "Close".
    bool Run();
    // What hands the result, its folder and the help to the desktop; Qt's when null.
    void SetOpenUrl(std::function<bool(const QUrl&)> OpenUrl) { OpenUrl_ = std::move(OpenUrl); }

    bool Finished() const { return Finished_; }
    const TPublishResult& Result() const { return Result_; }
    const TSlideshowOptions& Options() const { return Options_; }
    QString Message() const;
    int Percent() const;
    QPlainTextEdit* Snippet() const { return Snippet_; }
    QPushButton* OkButton() const { return Ok_; }
    QPushButton* ViewButton() const { return View_; }
    QPushButton* FolderButton() const { return Folder_; }
    QPushButton* HelpButton() const { return Help_; }
    // What "View Flash Slideshow" opens: the page through the page server, the movie, or the program.
    QUrl ViewTarget() const;

  signals:
    // The run ended: finished or not.
    void Ended();

  protected:
    void showEvent(QShowEvent* Event) override;
    void reject() override;

  private:
    void Start();
    void Progress(const QString& Text, int Percent);
    void ShowResults();
    void Failed(const QString& Why);
    void OkClicked();
    void ViewClicked();
    void HelpClicked();
    void FolderClicked();

    const TEntryList& SlideList_;
    const TEntryList& MusicList_;
    TSlideshowOptions Options_;
    TUserDialogs& Dialogs_;
    TPageServer& Pages_;
    TPublishEnvironment Environment_;
    std::function<bool(const QUrl&)> OpenUrl_;
    QLabel* Message_ = nullptr;
    QProgressBar* Gauge_ = nullptr;
    QLabel* Line2_ = nullptr;
    QLabel* Line3_ = nullptr;
    QPlainTextEdit* Snippet_ = nullptr;
    QPushButton* View_ = nullptr;
    QPushButton* Folder_ = nullptr;
    QPushButton* Ok_ = nullptr;
    QPushButton* Help_ = nullptr;
    QFutureWatcher<void> Work_;
    std::shared_ptr<std::atomic<bool>> Cancel_ = std::make_shared<std::atomic<bool>>(false);
    TPublishResult Result_;
    QString Error_;
    bool Started_ = false;
    bool Running_ = false;
    bool Finished_ = false;
};
