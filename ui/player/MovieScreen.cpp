// The movie screen of the application: the web player widget with the web player that comes with the
// application, in its folder "ruffle".
#include <QVBoxLayout>

#include "MovieScreen.h"
#include "RufflePlayer.h"

namespace {

class TWebMovieScreen : public TMovieScreen {
  public:
    TWebMovieScreen(const QString& RuffleFolder, QWidget* Parent) : TMovieScreen(Parent) {
        Player_ = new TRufflePlayer(RuffleFolder, "pictavo player");
        Player_->SetVerbose(!qEnvironmentVariableIsEmpty("PICTAVO_PLAYER_LOG"));
        // the window keeps the keyboard: the movie is only looked at
        Player_->setFocusPolicy(Qt::NoFocus);
        connect(Player_, &TRufflePlayer::Playing, this, &TMovieScreen::Playing);
        auto* Layout = new QVBoxLayout(this);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->addWidget(Player_);
    }
    void PlayFile(const QString& Path) override { Player_->PlayFile(Path); }
    void Stop() override { Player_->Stop(); }
    void Prepare() override { Player_->Warm(); }

  private:
    TRufflePlayer* Player_;
};

}  // namespace

TMovieScreenMaker WebMovieScreens(const QString& ProgramFolder) {
    const QString RuffleFolder = ProgramFolder + "ruffle/";
    return [RuffleFolder](QWidget* Parent) -> TMovieScreen* {
        return new TWebMovieScreen(RuffleFolder, Parent);
    };
}
