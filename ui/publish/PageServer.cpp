/*
 * Serves files over HTTP on the loopback address. Address starts listening on first use, on a port
 * the system picks, names each folder by a number used as the first path segment and builds the
 * URL. Each connection then gets one answer, read from its request line, and is closed. File
 * bodies go out in pieces as the socket drains.
 */
#include "PageServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

namespace {

// The type follows the suffix alone, case ignored; any other suffix is sent as plain bytes.
QByteArray TypeOf(const QString& File) {
    const QString Suffix = QFileInfo(File).suffix().toLower();
    if (Suffix == "html" || Suffix == "htm") return "text/html; charset=utf-8";
    if (Suffix == "js") return "text/javascript";
    if (Suffix == "wasm") return "application/wasm";
    if (Suffix == "swf") return "application/x-shockwave-flash";
    if (Suffix == "css") return "text/css";
    if (Suffix == "png") return "image/png";
    if (Suffix == "jpg" || Suffix == "jpeg") return "image/jpeg";
    return "application/octet-stream";
}

// Sends the whole response and closes; for HEAD the length is still the body's, but the body is
// left out.
void Answer(QTcpSocket* Socket, const QByteArray& Status, const QByteArray& Type, const QByteArray& Body,
            bool Head) {
    Socket->write("HTTP/1.1 " + Status + "\r\nContent-Type: " + Type +
                  "\r\nContent-Length: " + QByteArray::number(Body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
    if (!Head) Socket->write(Body);
    Socket->disconnectFromHost();
}

}  // namespace

TPageServer::TPageServer(QObject* Parent) : QObject(Parent) {
    connect(&Server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* Socket = Server_.nextPendingConnection()) {
            // Each socket deletes itself once closed, and the file read for it, its child, goes
            // with it.
            connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
            connect(Socket, &QTcpSocket::readyRead, this, [this, Socket] { Serve(Socket); });
        }
    });
}

QUrl TPageServer::Address(const QString& Folder, const QString& File) {
    // Port 0 lets the system choose; listening starts only once.
    if (!Server_.isListening() && !Server_.listen(QHostAddress::LocalHost, 0)) return {};
    const QString Clean = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    // A folder given again keeps its key; new keys count up from 1, and as none is removed they
    // stay distinct.
    QString Key = Folders_.key(Clean);
    if (Key.isEmpty()) {
        Key = QString::number(Folders_.size() + 1);
        Folders_.insert(Key, Clean);
    }
    QUrl Url;
    Url.setScheme("http");
    Url.setHost("127.0.0.1");
    Url.setPort(Server_.serverPort());
    Url.setPath("/" + Key + "/" + QFileInfo(File).fileName());
    return Url;
}

void TPageServer::Serve(QTcpSocket* Socket) {
    // Waits for the whole request line, which may come in several reads.
    if (!Socket->canReadLine()) return;
    // One request a connection: the header lines after the request line, and anything sent later, are not
    // requests of their own, whenever they arrive.
    disconnect(Socket, &QTcpSocket::readyRead, this, nullptr);
    const QList<QByteArray> Request = Socket->readLine(8192).trimmed().split(' ');
    const bool Head = Request.value(0) == "HEAD";
    if (Request.size() < 2 || (Request[0] != "GET" && !Head))
        return Answer(Socket, "405 Method Not Allowed", "text/plain", "", false);
    const QString Path = QUrl::fromEncoded(Request[1]).path();
    // For "/1/show.html" Slash is 2 and the key "1"; a path with no second slash finds no folder.
    const int Slash = Path.indexOf('/', 1);
    const QString Root = Folders_.value(Path.mid(1, Slash - 1));
    if (Slash < 0 || Root.isEmpty()) return Answer(Socket, "404 Not Found", "text/plain", "not found", Head);
    // only files inside the folder: a path that leaves it is not served
    const QString File = QDir::cleanPath(Root + "/" + Path.mid(Slash + 1));
    auto* Content = new QFile(File, Socket);
    if (!File.startsWith(Root + "/") || !QFileInfo(File).isFile() || !Content->open(QIODevice::ReadOnly))
        return Answer(Socket, "404 Not Found", "text/plain", "not found", Head);
    Socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + TypeOf(File) +
                  "\r\nContent-Length: " + QByteArray::number(Content->size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
    if (Head) return Socket->disconnectFromHost();
    // a movie of hundreds of megabytes goes out a piece at a time, never whole in memory
    const auto SendMore = [Socket, Content] {
        // At most about 1 MiB is queued at a time, read in 256 KiB pieces; each bytesWritten
        // refills it, and the connection closes once the file is read and sent.
        while (Socket->bytesToWrite() < (1 << 20) && !Content->atEnd())
            Socket->write(Content->read(256 << 10));
        if (Content->atEnd() && Socket->bytesToWrite() == 0) Socket->disconnectFromHost();
    };
    connect(Socket, &QTcpSocket::bytesWritten, Socket, SendMore);
    SendMore();
}
