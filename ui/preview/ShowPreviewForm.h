// TShowPreviewForm, "Preview in Web Player": a window of its own that plays the composed show in a movie
// screen, at the movie's size as far as the screen allows. It holds the temporary folder of the movie, which
// goes with the window. Escape closes it.
#pragma once

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "player/MovieScreen.h"

class TShowPreviewForm : public QWidget {
    Q_OBJECT
  public:
    TShowPreviewForm(const TMovieScreenMaker& MakeScreen, QWidget* Parent = nullptr);
    ~TShowPreviewForm() override;

    // Shows the window and plays the movie; the folder is the movie's.
    void Play(std::unique_ptr<QTemporaryDir> Folder, const QString& MovieFile, QSize Stage);

    TMovieScreen* Screen() const { return Screen_; }
    QString MovieFile() const { return MovieFile_; }
    QString Folder() const;

  private:
    std::unique_ptr<QTemporaryDir> Folder_;
    QString MovieFile_;
    TMovieScreen* Screen_ = nullptr;
};
