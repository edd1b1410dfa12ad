// TMovieScreen: where the window plays an SWF movie (the transition preview, the show preview). The real one
// is the web player widget; tests put a stand-in of their own in, which needs no browser engine.
#pragma once

#include <QWidget>
#include <functional>

class TMovieScreen : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    // Plays the movie file from its start; what played before stops.
    virtual void PlayFile(const QString& Path) = 0;
    virtual void Stop() = 0;
    // Gets ready for a movie that comes later, so that it starts sooner.
    virtual void Prepare() {}

  signals:
    // The movie asked for last plays; Ms since it was asked for.
    void Playing(qint64 Ms);
};

// Makes a screen for a parent.
using TMovieScreenMaker = std::function<TMovieScreen*(QWidget* Parent)>;

// The web player widget with the web player of the application's folder (ProgramFolder ends with "/").
TMovieScreenMaker WebMovieScreens(const QString& ProgramFolder);
