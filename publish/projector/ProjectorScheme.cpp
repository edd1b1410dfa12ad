/*
 * Serves the projector's page, Ruffle's files and the in-memory movie under the program's own URL
 * scheme, and turns requests to /fscommand into calls of the handler given at construction.
 * Register must run before the application object is made. requestStarted then answers each
 * request, wrapping the bytes in a buffer that the request job owns.
 */
#include "ProjectorScheme.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

void TProjectorScheme::Register() {
    QWebEngineUrlScheme Scheme(Name);
    // Host syntax makes "player" the URL's host, which requestStarted checks.
    Scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    Scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(Scheme);
}

TProjectorScheme::TProjectorScheme(QByteArray Movie, TFSCommandHandler OnFSCommand, QObject* Parent)
    : QWebEngineUrlSchemeHandler(Parent), Movie_(std::move(Movie)), OnFSCommand_(std::move(OnFSCommand)) {}

namespace {
// Chosen by path suffix; anything else, including /fscommand.txt, gets application/octet-stream.
QByteArray ContentType(const QString& Path) {
    if (Path.endsWith(".html")) return "text/html";
    if (Path.endsWith(".js")) return "text/javascript";
    if (Path.endsWith(".wasm")) return "application/wasm";
    if (Path.endsWith(".swf")) return "application/x-shockwave-flash";
    return "application/octet-stream";
}

void Reply(QWebEngineUrlRequestJob* Job, const QString& Path, const QByteArray& Bytes) {
    // The job owns the buffer: both go when the request is done.
    auto* Buffer = new QBuffer(Job);
    Buffer->setData(Bytes);
    Buffer->open(QIODevice::ReadOnly);
    Job->reply(ContentType(Path), Buffer);
}
}  // namespace

void TProjectorScheme::requestStarted(QWebEngineUrlRequestJob* Job) {
    const QUrl Url = Job->requestUrl();
    const QString Path = Url.path();
    // Any other host, or any path that contains "..", is refused.
    if (Url.host() != "player" || Path.contains("..")) {
        Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (Path == "/movie.swf") {
        Reply(Job, Path, Movie_);
        return;
    }
    if (Path == "/fscommand") {
        const QUrlQuery Query(Url);
        if (OnFSCommand_)
            OnFSCommand_(Query.queryItemValue("command", QUrl::FullyDecoded),
                         Query.queryItemValue("args", QUrl::FullyDecoded));
        // An empty answer, so the page's request completes.
        Reply(Job, "/fscommand.txt", QByteArray());
        return;
    }
    // The page and the player are the program's resources: :/projector/ and :/ruffle/.
    const QString Resource = Path.startsWith("/ruffle/") ? ":" + Path : ":/projector" + Path;
    QFile File(Resource);
    if (!File.open(QIODevice::ReadOnly)) {
        Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    Reply(Job, Path, File.readAll());
}
