// The projector's window: the player widget with the web player built in, of the movie's size, full screen on
// the movie's request.
#pragma once

#include <QByteArray>
#include <QRect>

#include "AppendedMovie.h"
#include "RufflePlayer.h"

class TPlayerWindow : public TRufflePlayer {
  public:
    TPlayerWindow(QByteArray Movie, const TMovieFrame& Frame, const QString& Title);

  private:
    void FSCommand(const QString& Command, const QString& Args);
    void EnterFullScreen();
    void LeaveFullScreen();

    QRect NormalGeometry_;
};
