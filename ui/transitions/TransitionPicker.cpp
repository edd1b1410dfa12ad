/*
 * Builds a modal dialog that lists the transition glyphs beside OK and Close buttons, and hands
 * back the chosen effect's glyph path. The constructor fills the list once from the folder.
 * Double-clicking an item and pressing OK both go through Confirm, which accepts only when the
 * list has a selection. PickTransition runs the dialog with exec and reads the selection before it
 * deletes the dialog.
 */
#include "TransitionPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "TransitionList.h"
#include "forms/UserDialogs.h"

TTransitionSelectForm::TTransitionSelectForm(const QString& Folder, QWidget* Parent, TUserDialogs* Dialogs)
    : QDialog(Parent) {
    // Without injected dialogs the form makes and owns Qt ones, and Dialogs_ points into
    // OwnDialogs_, which lives exactly as long as the form.
    if (!Dialogs) OwnDialogs_ = std::make_unique<TQtDialogs>(this);
    Dialogs_ = Dialogs ? Dialogs : OwnDialogs_.get();
    setObjectName("transitionSelectForm");
    setWindowTitle(tr("Select transition effect"));
    resize(696, 480);
    auto* Prompt =
        new QLabel(tr("Please select a transition effect and click \"OK\" button, or just double click the "
                      "transition effect icon:"));
    Prompt->setWordWrap(true);
    List_ = new TTransitionList;
    // The same list type supports dragging onto tiles; here an effect is chosen only by selecting
    // it.
    List_->setDragEnabled(false);
    List_->Fill(Folder);
    connect(List_, &QListWidget::itemDoubleClicked, this, &TTransitionSelectForm::Confirm);
    auto* Ok = new QPushButton(tr("OK"));
    Ok->setObjectName("btnOK");
    Ok->setDefault(true);
    connect(Ok, &QPushButton::clicked, this, &TTransitionSelectForm::Confirm);
    auto* Close = new QPushButton(tr("Close"));
    Close->setObjectName("btnClose");
    connect(Close, &QPushButton::clicked, this, &QDialog::reject);
    auto* Buttons = new QVBoxLayout;
    Buttons->addWidget(Ok);
    Buttons->addWidget(Close);
    Buttons->addStretch();
    auto* Middle = new QHBoxLayout;
    Middle->addWidget(List_, 1);
    Middle->addLayout(Buttons);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(Prompt);
    Layout->addLayout(Middle, 1);
}

TTransitionSelectForm::~TTransitionSelectForm() = default;

void TTransitionSelectForm::Confirm() {
    if (List_->SelectedEffect().isEmpty()) {
        Dialogs_->Message(tr("Please select a transition effect firstly."), TMessageIcon::Information);
        return;
    }
    accept();
}

bool PickTransition(QWidget* Parent, const QString& ProgramFolder, QString& GlyphPath,
                    TUserDialogs* Dialogs) {
    const QString Folder = ProgramFolder + "Transitions/";
    QPointer<TTransitionSelectForm> Picker = new TTransitionSelectForm(Folder, Parent, Dialogs);
    // The QPointer becomes null if the dialog is destroyed while exec runs, for example together
    // with its parent, so it is tested before the selection is read.
    const bool Confirmed = Picker->exec() == QDialog::Accepted && Picker;
    // Example: ProgramFolder "/app/" and effect "Fade" give "/app/Transitions/Fade.bmp".
    if (Confirmed) GlyphPath = Folder + Picker->List()->SelectedEffect() + ".bmp";
    delete Picker;
    return Confirmed;
}
