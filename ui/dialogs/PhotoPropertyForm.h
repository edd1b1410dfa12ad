// TPhotoPropertyForm: "Photo Properties", the editor of one photo entry and the transition next to it. The
// "General" tab holds the title, the link and its target, the description, the transition effect and the two
// durations; the "Text" tab the text overlays, which the user places on a preview of the working copy by
// dragging their boxes (TSelection); the "Motion" tab the camera's motion across the photo (TMotionTab).
// Nothing is written into the entries before OK, except by the "Apply to all" buttons, which act on the
// project at once.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Project.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TMotionTab;
class TPictureTool;
class TSelection;
class TTextBox;
class TUpDownEdit;
class TUserDialogs;

// What the editor needs from the window that opens it. Empty functions get the real ones; tests put their
// own.
struct TPropertyEditorHost {
    TProject* Project = nullptr;      // the "Apply to all" buttons act on it
    QString ProgramFolder;            // ends with "/"; the picker shows its Transitions/ folder
    TUserDialogs* Dialogs = nullptr;  // the editor's messages; Qt's boxes titled "Photo Properties" when null
    QSize MovieSize{640, 480};        // taken for the working copy's size when that cannot be read
    TPictureTool* Pictures = nullptr;  // where the photo lies on its working copy; the whole copy when null
    // The transition picker: true and the chosen glyph's path when the user confirmed one.
    std::function<bool(QString& Glyph)> PickTransition;
    // The input box: the text given, empty when cancelled.
    std::function<QString(const QString& Title, const QString& Prompt)> InputText;
    // The full colour dialog, starting at Initial: the colour chosen, nothing when cancelled.
    std::function<std::optional<QColor>(const QColor& Initial)> ChooseColor;
    // Opens a web address in the user's browser; false when that failed.
    std::function<bool(const QUrl& Url)> OpenUrl;
};

// A font size as typed into the size box: a whole number of points from 1 to what publishing can draw.
std::optional<int32_t> ParseFontSize(const QString& Text);

// The 433 x 337 panel the working copy is stretched over, inside a one-pixel bevel. The text boxes, the grab
// handles and the rubber band are its children. Presses on it (and on the boxes, which let them through) are
// handed to the editor, and so are the moves and the release that follow.
class TPreviewPanel : public QFrame {
    Q_OBJECT
  public:
    explicit TPreviewPanel(QWidget* Parent = nullptr);
    void SetPicture(QImage Picture);
    // Where the photo shows, in panel coordinates.
    QRect PreviewRect() const { return contentsRect(); }

  signals:
    void Pressed(QPoint Point, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);
    void Moved(QPoint Point);
    void Released(QPoint Point, Qt::MouseButton Button);

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

  private:
    QImage Picture_;
};

class TPhotoPropertyForm : public QDialog {
    Q_OBJECT
  public:
    // Transition may be null: a strip of one photo has none to edit.
    TPhotoPropertyForm(TSlideImageData& Photo, TSlideImageData* Transition, TPropertyEditorHost Host,
                       QWidget* Parent = nullptr);
    ~TPhotoPropertyForm() override;

    TPreviewPanel* Panel() const { return Panel_; }
    // The working copy's size in pixels.
    QSize PictureSize() const { return PictureSize_; }
    // The text boxes in the order they were made.
    const std::vector<TTextBox*>& Boxes() const { return Boxes_; }
    TSelection& Selection() const { return *Selection_; }
    // Where the next text added without a place goes down the panel.
    int RunningY() const { return RunningY_; }
    // The glyph of the transition as it stands in the dialog.
    const QString& GlyphPath() const { return GlyphPath_; }
    TMotionTab* MotionTab() const { return MotionTab_; }

    // The buttons.
    void AddText();
    void RemoveText();
    void CheckURL();
    void ChangeTransition();
    void ApplyTransitionToAll();
    void ApplyPhotoDurationToAll();
    void ApplyTransitionDurationToAll();
    void ApplyMotionToAll();
    void ChooseColor();

  public slots:
    // OK: the fields go into the entries.
    void accept() override;

  private:
    QWidget* CreateGeneralTab();
    QWidget* CreateTextTab();
    QWidget* CreateMotionTab();
    void LoadPicture();
    // Where the photo lies on its working copy.
    QRect PictureArea() const;
    // The working copy with the texts drawn on it.
    QImage SlidePicture() const;
    // A box's text with the place on the working copy OK stores.
    TTextData PlacedText(const TTextBox& Box) const;
    void LoadEntries();
    void ShowGlyph(const QString& Path);
    TTextBox* AddBox(const TTextData& Data);
    // The fields of the Text tab show the selected boxes (the last one wins), changing no box.
    void RefreshFields();
    // The user's edits of the Text tab go to every selected box.
    template <typename F>
    void ForSelected(F&& Change);
    void TextEdited(const QString& Text);
    void FontChosen(int Index);
    void SizeEdited(const QString& Text);
    void StyleClicked();
    uint8_t PressedStyles() const;
    void SetSwatch(const QColor& Color);
    // The size box read as a font size; when it is none the box gets the focus and the user is told.
    std::optional<int32_t> FontSizeOrComplain();
    void PanelPressed(QPoint Point, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);
    TTextBox* BoxAt(QPoint Point) const;
    void Inform(const QString& Text);
    // The photo's time as the edit shows it, in tenths of a second within the range, as milliseconds.
    int32_t PhotoMilliseconds() const;

    TSlideImageData& Photo_;
    TSlideImageData* Transition_;
    TPropertyEditorHost Host_;
    std::unique_ptr<TUserDialogs> OwnDialogs_;
    TUserDialogs* Dialogs_ = nullptr;

    TPreviewPanel* Panel_ = nullptr;
    TSelection* Selection_ = nullptr;
    std::vector<TTextBox*> Boxes_;
    QSize PictureSize_;
    QImage Copy_;  // the working copy as read
    QRect Area_;   // where the photo lies on it
    int RunningY_ = 18;
    QString GlyphPath_;
    bool Refreshing_ = false;

    QTabWidget* Tabs_ = nullptr;
    QLineEdit* Title_ = nullptr;
    QLineEdit* URL_ = nullptr;
    QComboBox* URLTarget_ = nullptr;
    QPlainTextEdit* Description_ = nullptr;
    QLabel* Glyph_ = nullptr;
    QLabel* TransitionName_ = nullptr;
    TUpDownEdit* PhotoDuration_ = nullptr;
    TUpDownEdit* TransDuration_ = nullptr;
    QLineEdit* Text_ = nullptr;
    QComboBox* Font_ = nullptr;
    QComboBox* Size_ = nullptr;
    QPushButton* Swatch_ = nullptr;
    QColor SwatchColor_{Qt::white};
    QToolButton* Bold_ = nullptr;
    QToolButton* Italic_ = nullptr;
    QToolButton* Underline_ = nullptr;
    TMotionTab* MotionTab_ = nullptr;
};

// Opens the editor modally; true when the user confirmed with OK.
bool EditSlideProperties(TSlideImageData& Photo, TSlideImageData* Transition, TPropertyEditorHost Host,
                         QWidget* Parent);
