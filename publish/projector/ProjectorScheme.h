// The projector's own URL scheme, pictavo://player/...: the page, Ruffle's web player and the movie come from
// inside the program, so the player's wasm loads without a web server, and the page's FSCommands reach the
// window through it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

class TProjectorScheme : public QWebEngineUrlSchemeHandler {
  public:
    using TFSCommandHandler = std::function<void(const QString& Command, const QString& Args)>;

    static constexpr const char* Name = "pictavo";
    static constexpr const char* PageUrl = "pictavo://player/player.html";

    // The scheme must be known before the application object exists.
    static void Register();

    TProjectorScheme(QByteArray Movie, TFSCommandHandler OnFSCommand, QObject* Parent);
    void requestStarted(QWebEngineUrlRequestJob* Job) override;

  private:
    QByteArray Movie_;
    TFSCommandHandler OnFSCommand_;
};
