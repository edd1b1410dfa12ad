// TOptionForm: "Options", the movie options of the open project, or of the settings file without one: the
// movie's size, background, frame rate and picture quality, looping, links, durations, the navigation panel
// and the preloader. What it saves goes into the project file and then into the settings file.
#pragma once

#include <optional>

#include <QDialog>
#include <QFrame>
#include <cstdint>

#include "Settings.h"
#include "ValueRanges.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TProject;
class TUserDialogs;

// A framed patch of one colour ($00BBGGRR); pressing it asks for another.
class TColorSwatch : public QFrame {
    Q_OBJECT
  public:
    explicit TColorSwatch(QWidget* Parent = nullptr);
    uint32_t Color() const { return Color_; }
    void SetColor(uint32_t Color);

  signals:
    void Pressed();

  protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

  private:
    uint32_t Color_ = 0;
};

// $00BBGGRR to a colour and back; the top byte (system colours) is not a colour of its own.
QColor ColorOf(uint32_t Value);
uint32_t ValueOf(const QColor& Color);

// Whether a file starts like a Flash movie (uncompressed or zlib-compressed SWF).
bool IsFlashMovie(const QString& FileName);

class TOptionForm : public QDialog {
    Q_OBJECT
  public:
    // The largest side the working copies can be made at.
    static constexpr int MaxHeight = valueranges::Height.Max;

    // Reads the options of the project's file (the settings file without one) into the controls.
    TOptionForm(TProject& Project, TUserDialogs& Dialogs, QWidget* Parent = nullptr);

    // Shows the dialog modally: 0 when it was cancelled (even after "&Apply"), 1 when it was confirmed, 2
    // when it was confirmed with a width, height, background colour or picture quality other than at opening.
    int EditOptions();
    // Whether the options last saved shape the working copies differently from those read at opening; also
    // after "&Apply" followed by "Cancel", when the files hold them all the same.
    bool RebuildNeeded() const { return Rebuild_; }

    // "&Apply": saves the options; false, with a message and nothing written, when a value is refused or a
    // file cannot be written.
    bool Apply();
    // "OK": saves, and closes only when the options were saved.
    void accept() override;

  private:
    QWidget* CreateGeneralTab();
    QWidget* CreateAdvancedTab();
    void ConnectChanges();
    void Load(const TMovieOptions& Options);
    TMovieOptions Shown() const;
    bool Refused();
    void ChooseColor(TColorSwatch* Swatch);
    void ChoosePreloader();
    void NotAFlashMovie(const QString& FileName);
    void CheckURL();
    void Changed();

    TProject& Project_;
    TUserDialogs& Dialogs_;
    // Width, height, background colour and picture quality as read, which shape the working copies.
    int32_t ReadWidth_ = 0, ReadHeight_ = 0, ReadQuality_ = 0;
    uint32_t ReadBackground_ = 0;
    bool Rebuild_ = false;

    QTabWidget* Tabs_ = nullptr;
    QSpinBox* Width_ = nullptr;
    QSpinBox* Height_ = nullptr;
    TColorSwatch* Background_ = nullptr;
    QSpinBox* FrameRate_ = nullptr;
    QSpinBox* ImageQuality_ = nullptr;
    QCheckBox* IsLoop_ = nullptr;
    QLineEdit* DefaultURL_ = nullptr;
    QComboBox* URLTarget_ = nullptr;
    QSpinBox* SlideDuration_ = nullptr;
    QSpinBox* TransDuration_ = nullptr;
    // Seconds the songs crossfade; 0 shown for a project without the key, which is written only once the
    // user changes the value, so that such a project keeps its songs end to end.
    QSpinBox* MusicCrossfade_ = nullptr;
    std::optional<int32_t> ReadCrossfade_;
    QGroupBox* Navigation_ = nullptr;
    QRadioButton* AlwaysShow_ = nullptr;
    QRadioButton* PopUp_ = nullptr;
    TColorSwatch* Color1_ = nullptr;
    TColorSwatch* Color2_ = nullptr;
    TColorSwatch* FaceColor_ = nullptr;
    QCheckBox* ShowTime_ = nullptr;
    QCheckBox* VolumeControl_ = nullptr;
    QCheckBox* VolumeMute_ = nullptr;
    QCheckBox* ScreenModeSwitcher_ = nullptr;
    QCheckBox* FullScreen_ = nullptr;
    QGroupBox* Preloader_ = nullptr;
    TColorSwatch* PreloaderColor_ = nullptr;
    QCheckBox* ExtFile_ = nullptr;
    QLineEdit* PreloaderName_ = nullptr;
    QPushButton* Apply_ = nullptr;
};
