// TTransitionSelectForm: "Select transition effect", the catalogue's glyphs to choose one effect from.
#pragma once

#include <QDialog>
#include <memory>

class TTransitionList;
class TUserDialogs;

class TTransitionSelectForm : public QDialog {
    Q_OBJECT
  public:
    // Folder: the Transitions folder, ending with "/". Dialogs: who tells the user; Qt's boxes, titled with
    // the dialog's caption, when null.
    TTransitionSelectForm(const QString& Folder, QWidget* Parent = nullptr, TUserDialogs* Dialogs = nullptr);
    ~TTransitionSelectForm() override;
    TTransitionList* List() const { return List_; }
    // "OK": without a selected effect it says so and stays open.
    void Confirm();

  private:
    TTransitionList* List_ = nullptr;
    std::unique_ptr<TUserDialogs> OwnDialogs_;
    TUserDialogs* Dialogs_ = nullptr;
};

// Shows the picker; true when an effect was confirmed, and then GlyphPath is the Transitions folder + its
// name
// + ".bmp". GlyphPath is not used to preselect anything.
bool PickTransition(QWidget* Parent, const QString& ProgramFolder, QString& GlyphPath,
                    TUserDialogs* Dialogs = nullptr);
