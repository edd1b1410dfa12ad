/*
 * Serves the player's URL scheme: requestStarted sorts each request by host and path, in this
 * order, into the movie, two notice addresses that raise signals, the web player's files, files
 * beside the movie, and the page's compiled-in resources. Register must run before the handler is
 * installed. SetMovie and SetMovieFile each clear the other, so only one movie source is in force
 * at a time. Every reply hands a device to the job, which becomes the device's parent.
 */
#include "PlayerScheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

void TPlayerScheme::Register() {
    QWebEngineUrlScheme Scheme(Name);
    Scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    Scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(Scheme);
}

TPlayerScheme::TPlayerScheme(QString RuffleFolder, QObject* Parent)
    : QWebEngineUrlSchemeHandler(Parent), RuffleFolder_(std::move(RuffleFolder)) {}

void TPlayerScheme::SetMovie(QByteArray Movie) {
    Movie_ = std::move(Movie);
    MovieFile_.clear();
}

void TPlayerScheme::SetMovieFile(QString Path) {
    Movie_.clear();
    MovieFile_ = std::move(Path);
}

void TPlayerScheme::SetMovieFolder(QString Folder) {
    MovieFolder_ = std::move(Folder);
}

namespace {
// Chosen by a case-sensitive suffix; any other suffix, such as the ".txt" of the notice replies,
// gets application/octet-stream.
QByteArray ContentType(const QString& Path) {
    if (Path.endsWith(".html")) return "text/html";
    if (Path.endsWith(".js")) return "text/javascript";
    if (Path.endsWith(".wasm")) return "application/wasm";
    if (Path.endsWith(".swf")) return "application/x-shockwave-flash";
    if (Path.endsWith(".jpg")) return "image/jpeg";
    return "application/octet-stream";
}

// The job owns the device: both go when the request is done.
void Reply(QWebEngineUrlRequestJob* Job, const QString& Path, QIODevice* Device) {
    Device->setParent(Job);
    Job->reply(ContentType(Path), Device);
}

void Reply(QWebEngineUrlRequestJob* Job, const QString& Path, const QByteArray& Bytes) {
    auto* Buffer = new QBuffer;
    Buffer->setData(Bytes);
    Buffer->open(QIODevice::ReadOnly);
    Reply(Job, Path, Buffer);
}

// A file opened for the job, or the job failed.
void ReplyFile(QWebEngineUrlRequestJob* Job, const QString& Path, const QString& File) {
    auto* Device = new QFile(File);
    if (!Device->open(QIODevice::ReadOnly)) {
        // The file is not yet parented to the job, so it is deleted here.
        delete Device;
        Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    Reply(Job, Path, Device);
}
}  // namespace

void TPlayerScheme::requestStarted(QWebEngineUrlRequestJob* Job) {
    const QUrl Url = Job->requestUrl();
    const QString Path = Url.path();
    const QUrlQuery Query(Url);
    // Any other host fails, and a path holding ".." is refused before any folder is joined to it.
    if (Url.host() != "player" || Path.contains("..")) {
        Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (Path == "/movie.swf") {
        // A file path wins over bytes; with neither set, the reply has an empty body.
        if (!MovieFile_.isEmpty())
            ReplyFile(Job, Path, MovieFile_);
        else
            Reply(Job, Path, Movie_);
        return;
    }
    if (Path == "/fscommand") {
        emit FSCommand(Query.queryItemValue("command", QUrl::FullyDecoded),
                       Query.queryItemValue("args", QUrl::FullyDecoded));
        Reply(Job, "/fscommand.txt", QByteArray());
        return;
    }
    if (Path == "/playing") {
        // toInt gives 0 for a missing or malformed take.
        emit MoviePlaying(Query.queryItemValue("take").toInt());
        Reply(Job, "/playing.txt", QByteArray());
        return;
    }
    // The page is the library's resource (:/player/); the web player's files lie in its folder, one level.
    if (Path.startsWith("/ruffle/")) {
        // Drops the eight characters of "/ruffle/": "/ruffle/ruffle.js" gives "ruffle.js", while a
        // deeper path is refused below.
        const QString Name = Path.mid(8);
        if (Name.isEmpty() || Name.contains('/')) {
            Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        ReplyFile(Job, Path, RuffleFolder_ + Name);
        return;
    }
    // What the movie loads from beside it; the page's own files are never shadowed.
    if (!MovieFolder_.isEmpty() && !QFile::exists(":/player" + Path) &&
        QFile::exists(MovieFolder_ + Path.mid(1))) {
        // Path.mid(1) drops the leading slash because the folder ends with "/": "/a.jpg" becomes
        // MovieFolder_ + "a.jpg".
        ReplyFile(Job, Path, MovieFolder_ + Path.mid(1));
        return;
    }
    // A path with no such resource fails in ReplyFile as UrlNotFound.
    ReplyFile(Job, Path, ":/player" + Path);
}
