// TProgressForm: the small window of long loops (adding or reloading photos, loading projects): an image, the
// message, a gauge and "Cancel". It is not modal; while it shows, the main window's tool bars, tabs and strip
// are disabled, and the loop lets the window's events run between its items. Once cancelled, every further
// step of the same loop is refused, until the window is closed.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class QLabel;
class QProgressBar;

class TProgressForm : public QDialog {
    Q_OBJECT
  public:
    explicit TProgressForm(QWidget* Parent = nullptr);
    void SetProgress(const QString& Text, int Percent);
    bool Cancelled() const { return Cancelled_; }
    QString Text() const;
    int Percent() const;

  protected:
    void reject() override;  // Escape cancels too

  private:
    QLabel* Message_ = nullptr;
    QProgressBar* Gauge_ = nullptr;
    bool Cancelled_ = false;
};

// ShowProgress and HideProgress for a main window: at most one progress window at a time.
class TProgress {
  public:
    // SetBusy(true) disables the window's areas while the progress shows.
    TProgress(QWidget* Owner, std::function<void(bool)> SetBusy)
        : Owner_(Owner), SetBusy_(std::move(SetBusy)) {
        Painted_.start();
    }
    // False, changing nothing, once the user has cancelled.
    bool Show(const QString& Text, int Percent);
    void Hide();
    TProgressForm* Form() const { return Form_; }

  private:
    QWidget* Owner_;
    std::function<void(bool)> SetBusy_;
    QPointer<TProgressForm> Form_;
    QElapsedTimer Painted_;
};
