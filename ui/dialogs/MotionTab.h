// TMotionTab: the "Motion" page of the photo's properties. The frame editor with the photo's start and end
// frames, the presets, "Swap", the easing, "Play", which shows the motion on the editor as the stage would
// show it (driven by a timer, the dialog stays live), and "Apply to all", which gives the motion to the
// selected photos of the project at once, as the dialog's other "Apply to all" buttons act at once.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "Motion.h"
#include "MotionPresets.h"

class QComboBox;
class QPushButton;
class TMotionFrameEditor;
class TProject;
struct TSlideImageData;

// What the tab needs from the dialog. Empty functions: Play lasts 2 seconds, Automatic is the gentle zoom to
// the centre.
struct TMotionTabHost {
    std::function<int()> PlaySeconds;    // how long the slide is on the stage
    std::function<TMotion()> Automatic;  // the photo's own automatic motion
};

class TMotionTab : public QWidget {
    Q_OBJECT
  public:
    TMotionTab(const TMotion& Motion, TMotionTabHost Host, QWidget* Parent = nullptr);

    // The working copy (Copy: its size in pixels) and where the photo lies on it.
    void SetPicture(const QImage& Picture, QSize Copy, const QRect& Area);
    const TMotion& Motion() const;
    // The preset the motion is, none when the user made it his own.
    std::optional<TMotionPreset> Preset() const { return Preset_; }
    TMotionFrameEditor* Editor() const { return Editor_; }

    void ChoosePreset(TMotionPreset Preset);
    void Swap();
    void Play();
    void Stop();
    bool Playing() const { return Tick_.isActive(); }

  signals:
    void ApplyToAllRequested();

  protected:
    // a motion playing on a page the user left would only spend time
    void hideEvent(QHideEvent* Event) override;

  private:
    void MotionChanged();
    void Step();
    // The controls follow the motion: the preset shown, the easing, which buttons work.
    void Refresh();

    TMotionTabHost Host_;
    TMotionFrameEditor* Editor_ = nullptr;
    QComboBox* Presets_ = nullptr;
    QComboBox* Easing_ = nullptr;
    QPushButton* Swap_ = nullptr;
    QPushButton* Play_ = nullptr;
    std::optional<TMotionPreset> Preset_;
    QTimer Tick_;
    QElapsedTimer Clock_;
    qint64 PlayMs_ = 0;
};

// Gives Motion to every selected photo of the project (Automatic: each photo its own automatic motion) and
// marks the project modified when one changed; the number of photos that changed.
int ApplyMotionToSelected(TProject& Project, const TMotion& Motion, bool Automatic);
