// The player's own URL scheme, pictavo://player/...: the page, Ruffle's web player and the movie come from
// inside the program, so the player's wasm loads without a web server, and what the page tells the program
// (the movie's FSCommands, that the movie plays) reaches it through the same scheme.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

class TPlayerScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    static constexpr const char* Name = "pictavo";
    static constexpr const char* PageUrl = "pictavo://player/player.html";

    // The scheme must be known before the application object exists.
    static void Register();

    // RuffleFolder: where ruffle.js and its wasm files are, a folder or a resource path such as ":/ruffle/",
    // ending with "/".
    TPlayerScheme(QString RuffleFolder, QObject* Parent);
    void requestStarted(QWebEngineUrlRequestJob* Job) override;

    // The movie the page is given next: bytes held here, or a file read when the page asks for it.
    void SetMovie(QByteArray Movie);
    void SetMovieFile(QString Path);
    // The folder whose files the movie may load by relative addresses (the photos a published show keeps
    // beside it); ends with "/". Empty: none.
    void SetMovieFolder(QString Folder);

  signals:
    void FSCommand(const QString& Command, const QString& Args);
    // The page's player has started the movie it was given for Take.
    void MoviePlaying(int Take);

  private:
    QString RuffleFolder_;
    QByteArray Movie_;
    QString MovieFile_;
    QString MovieFolder_;
};
