// TRufflePlayer: a web view that plays SWF movies with Ruffle's web player, from a page and a player that
// come from inside the program (TPlayerScheme). The projector is one window of it; the main window's
// transition preview and the show preview hold one each. Links of a movie open in the user's browser; the
// page's and the player's problems go to the standard error stream.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QWebEngineView>

class QWebEngineProfile;
class TPlayerScheme;

class TRufflePlayer : public QWebEngineView {
    Q_OBJECT
  public:
    // RuffleFolder: where ruffle.js and its wasm files are, a folder or a resource path, ending with "/".
    // LogName starts the lines written to the standard error stream.
    TRufflePlayer(const QString& RuffleFolder, const QString& LogName, QWidget* Parent = nullptr);
    ~TRufflePlayer() override;

    // Plays a movie held in memory, or a movie file, from its start; what played before stops.
    void Play(QByteArray Movie);
    void PlayFile(const QString& Path);
    // Where the movie's relative addresses lead (see TPlayerScheme::SetMovieFolder).
    void SetMovieFolder(const QString& Folder);
    void Stop();
    // Has the web player made ready before the first movie comes, which then starts sooner.
    void Warm();
    // The page's information lines are written too, and when each movie started playing.
    void SetVerbose(bool Verbose) { Verbose_ = Verbose; }
    bool Verbose() const { return Verbose_; }
    void Log(const QString& Line) const;

  signals:
    void FSCommand(const QString& Command, const QString& Args);
    // The movie asked for last plays; Ms since it was asked for.
    void Playing(qint64 Ms);
    // The player asks for the full screen (its context menu), or to leave it.
    void FullScreenRequested(bool On);

  private:
    void Start();
    void NewTake();
    void PlayTake();

    QWebEngineProfile* Profile_ = nullptr;
    TPlayerScheme* Scheme_ = nullptr;
    QString LogName_;
    QElapsedTimer Asked_;
    int Take_ = 0;
    bool Wanted_ = false;
    bool WarmWanted_ = false;
    bool PageReady_ = false;
    bool Verbose_ = false;
};

// Before the application object exists: the player's scheme, and the browser engine's flags for where it
// runs (as root, on a bare X server without a GPU).
void PrepareRufflePlayer();
