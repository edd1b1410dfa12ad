/*
 * Puts the frame editor above a preset list, Swap, easing, Play and Apply to all. The editor holds
 * the motion; the tab reads it back after each change, works out Preset_ from its frames, and
 * Refresh sets the controls to match. Play starts a 40 ms timer whose Step asks FrameAt for the
 * frame at the elapsed share of the length and shows it in the editor until the end or until the
 * tab is hidden. ApplyMotionToSelected gives a motion to the project's selected photos.
 */
#include "MotionTab.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "MotionFrameEditor.h"
#include "MotionGeometry.h"
#include "Project.h"

namespace {

constexpr int FrameMs = 40;  // 25 pictures a second while playing

// The preset whose frames Motion has, whatever its easing: the easing is a choice of its own.
std::optional<TMotionPreset> PresetOfFrames(TMotion Motion) {
    // The easing is fixed before matching, so only the frames decide; a preset with linear easing
    // still shows its name.
    Motion.Easing = TMotionEasing::EaseInOut;
    return MatchingPreset(Motion);
}

}  // namespace

TMotionTab::TMotionTab(const TMotion& Motion, TMotionTabHost Host, QWidget* Parent)
    : QWidget(Parent), Host_(std::move(Host)) {
    setObjectName("tabMotion");
    Editor_ = new TMotionFrameEditor;
    Editor_->SetMotion(Motion);
    connect(Editor_, &TMotionFrameEditor::MotionEdited, this, [this] {
        // A drag off a preset's frames finds no match, and Refresh then leaves the list blank.
        Preset_ = PresetOfFrames(Editor_->Motion());
        Refresh();
    });

    Presets_ = new QComboBox;
    Presets_->setObjectName("cbxMotionPreset");
    for (const TMotionPreset P : MotionPresets())
        Presets_->addItem(tr(MotionPresetName(P).c_str()), static_cast<int>(P));
    // activated fires only on the user's choice, so Refresh setting the index does not choose a
    // preset again.
    connect(Presets_, &QComboBox::activated, this, [this](int Index) {
        ChoosePreset(static_cast<TMotionPreset>(Presets_->itemData(Index).toInt()));
    });
    Swap_ = new QPushButton(tr("S&wap"));
    Swap_->setObjectName("btnSwap");
    connect(Swap_, &QPushButton::clicked, this, &TMotionTab::Swap);
    Easing_ = new QComboBox;
    Easing_->setObjectName("cbxEasing");
    Easing_->addItem(tr("Linear"), static_cast<int>(TMotionEasing::Linear));
    Easing_->addItem(tr("Ease in and out"), static_cast<int>(TMotionEasing::EaseInOut));
    connect(Easing_, &QComboBox::activated, this, [this](int Index) {
        TMotion M = Editor_->Motion();
        M.Easing = static_cast<TMotionEasing>(Easing_->itemData(Index).toInt());
        // The easing leaves Preset_ alone since presets are matched by frames only.
        Editor_->SetMotion(M);
    });
    Play_ = new QPushButton(tr("&Play"));
    Play_->setObjectName("btnPlay");
    connect(Play_, &QPushButton::clicked, this, [this] { Playing() ? Stop() : Play(); });
    auto* ApplyAll = new QPushButton(tr("Apply to &all"));
    ApplyAll->setObjectName("btnApplyMotionToAll");
    ApplyAll->setToolTip(tr("Gives this motion to every selected photo"));
    connect(ApplyAll, &QPushButton::clicked, this, &TMotionTab::ApplyToAllRequested);

    Tick_.setInterval(FrameMs);
    connect(&Tick_, &QTimer::timeout, this, &TMotionTab::Step);

    auto* PresetLabel = new QLabel(tr("&Motion:"));
    PresetLabel->setBuddy(Presets_);
    auto* EasingLabel = new QLabel(tr("&Easing:"));
    EasingLabel->setBuddy(Easing_);
    auto* Grid = new QGridLayout(this);
    Grid->setVerticalSpacing(4);
    Grid->addWidget(Editor_, 0, 0, 1, 4);
    Grid->setRowStretch(0, 1);
    Grid->addWidget(PresetLabel, 1, 0);
    Grid->addWidget(Presets_, 1, 1);
    Grid->addWidget(Swap_, 1, 2);
    Grid->addWidget(EasingLabel, 2, 0);
    Grid->addWidget(Easing_, 2, 1);
    Grid->addWidget(Play_, 2, 2);
    Grid->addWidget(ApplyAll, 2, 3);
    Grid->setColumnStretch(1, 1);

    // The list and the enabled buttons match the motion from the start.
    Preset_ = PresetOfFrames(Motion);
    Refresh();
}

void TMotionTab::SetPicture(const QImage& Picture, QSize Copy, const QRect& Area) {
    Editor_->SetPicture(Picture, Copy, Area);
}

const TMotion& TMotionTab::Motion() const {
    return Editor_->Motion();
}

void TMotionTab::ChoosePreset(TMotionPreset Preset) {
    const bool Automatic = Preset == TMotionPreset::Automatic;
    // Automatic asks the host for the motion worked out for this photo when it can; otherwise the
    // preset's fixed frames are used.
    Editor_->SetMotion(Automatic && Host_.Automatic ? Host_.Automatic() : PresetMotion(Preset));
    Preset_ = Preset;
    // A preset without motion has nothing to play.
    if (!Editor_->Motion().Moves) Stop();
    Refresh();
}

void TMotionTab::Swap() {
    TMotion M = Editor_->Motion();
    // A still photo has no frames to swap.
    if (!M.Moves) return;
    std::swap(M.Start, M.End);
    Editor_->SetMotion(M);
    Preset_ = PresetOfFrames(M);
    Refresh();
}

void TMotionTab::Play() {
    if (!Editor_->Motion().Moves) return;
    const int Seconds = Host_.PlaySeconds ? Host_.PlaySeconds() : 2;
    // At least one second, so Step never divides by zero; e.g. 3 seconds gives 3000 ms.
    PlayMs_ = std::max(1, Seconds) * qint64{1000};
    Clock_.start();
    Tick_.start();
    Play_->setText(tr("&Stop"));
    // The first frame shows at once, not after 40 ms.
    Step();
}

void TMotionTab::Stop() {
    Tick_.stop();
    // Ends any view so the frames are shown again.
    Editor_->ShowView(std::nullopt);
    Play_->setText(tr("&Play"));
}

void TMotionTab::hideEvent(QHideEvent* Event) {
    // The timer would otherwise go on for a tab no one sees.
    Stop();
    QWidget::hideEvent(Event);
}

void TMotionTab::Step() {
    // E.g. 1500 ms of 3000 is 0.5; FrameAt clamps anything past 1, and the playing stops at once.
    const double Fraction = double(Clock_.elapsed()) / PlayMs_;
    Editor_->ShowView(motionedit::FrameAt(Editor_->Motion(), Fraction));
    if (Fraction >= 1) Stop();
}

void TMotionTab::Refresh() {
    const TMotion& M = Editor_->Motion();
    // No matching preset sets index −1, which blanks the list.
    const int Index = Preset_ ? Presets_->findData(static_cast<int>(*Preset_)) : -1;
    Presets_->setCurrentIndex(Index);
    Easing_->setCurrentIndex(Easing_->findData(static_cast<int>(M.Easing)));
    // Swap, easing and Play mean nothing for a still photo.
    for (QWidget* W : std::initializer_list<QWidget*>{Swap_, Easing_, Play_}) W->setEnabled(M.Moves);
}

// Counts the photos whose motion changed; only selected photos are touched, and other slides are
// skipped.
int ApplyMotionToSelected(TProject& Project, const TMotion& Motion, bool Automatic) {
    int Changed = 0;
    for (const auto& E : Project.SlideList()) {
        if (!E->Selected || !E->IsPhoto()) continue;
        // the user's choice, "None" too, stands: an automatic motion still being found is not given later
        Project.ForgetAim(E->FileName);
        TMotion Given = Motion;
        if (Automatic) {
            // Each photo gets its own automatic motion, with the easing chosen here.
            Given = Project.AutomaticMotionOf(*E);
            Given.Easing = Motion.Easing;
        }
        // Photos already at this motion are not counted, so the count and the modified flag show
        // only real changes.
        if (E->Motion == Given) continue;
        E->Motion = Given;
        ++Changed;
    }
    if (Changed > 0) Project.SetModified(true);
    return Changed;
}
