// TTransitionPreview: the white panel beside the transition list that plays the selected effect's preview
// movie ("<name>.swf" of the Transitions folder) with the label "Preview", or shows nothing for an effect
// without one. The panel takes no mouse input. The player is made the first time a movie is to be seen, and
// plays only while the panel shows: a hidden tab costs nothing.
#pragma once

#include <QWidget>

#include "player/MovieScreen.h"

class QLabel;

class TTransitionPreview : public QWidget {
    Q_OBJECT
  public:
    // Folder: the Transitions folder, ending with "/".
    TTransitionPreview(QString Folder, TMovieScreenMaker MakeScreen, QWidget* Parent = nullptr);

    // The effect whose preview to play; empty for none.
    void ShowEffect(const QString& Name);
    // The movie shown, empty when the effect has none.
    QString Movie() const { return Movie_; }
    // The player; null until a movie was first to be seen.
    TMovieScreen* Screen() const { return Screen_; }
    QLabel* Label() const { return Label_; }

  signals:
    // The selected effect's movie plays; Ms since it was asked for.
    void Playing(qint64 Ms);

  protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

  private:
    void PlaceScreen();
    void Play();

    QString Folder_;
    TMovieScreenMaker MakeScreen_;
    TMovieScreen* Screen_ = nullptr;
    QLabel* Label_ = nullptr;
    QString Movie_;
};
