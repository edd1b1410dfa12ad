// The projector's window: the player page in a web view of the movie's size, full screen on the movie's
// request.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QWebEngineView>

#include "AppendedMovie.h"

class QWebEngineProfile;

class TPlayerWindow : public QWebEngineView {
  public:
    TPlayerWindow(QByteArray Movie, const TMovieFrame& Frame, const QString& Title);
    ~TPlayerWindow() override;

  private:
    void FSCommand(const QString& Command, const QString& Args);
    void EnterFullScreen();
    void LeaveFullScreen();

    QRect NormalGeometry_;
    QWebEngineProfile* Profile_;
};
