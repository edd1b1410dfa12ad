// The window's page server answers each connection once, with the whole file asked for, however the request's
// lines arrive.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "publish/PageServer.h"

namespace {

TEST(PageServer, ARequestWhoseHeadersComeLaterIsAnsweredOnceWithTheWholeFile) {
    QTemporaryDir Dir;
    QFile Photo(Dir.filePath("1.jpg"));
    ASSERT_TRUE(Photo.open(QIODevice::WriteOnly));
    const QByteArray Content(32 << 20, 'p');  // still going out when the headers come
    Photo.write(Content);
    Photo.close();
    TPageServer Server;
    const QUrl Url = Server.Address(Dir.path(), "1.jpg");
    ASSERT_TRUE(Url.isValid());

    QTcpSocket Socket;
    Socket.connectToHost("127.0.0.1", static_cast<quint16>(Url.port()));
    ASSERT_TRUE(Socket.waitForConnected(5000));
    QByteArray Reply;
    const auto Pump = [&](const auto& Done) {
        QElapsedTimer Clock;
        Clock.start();
        while (!Done() && Clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            Reply += Socket.readAll();
        }
    };
    // the request line alone, then the headers once the answer has begun
    Socket.write("GET " + Url.path(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\n");
    Pump([&] { return !Reply.isEmpty(); });
    ASSERT_FALSE(Reply.isEmpty());
    Socket.write("Host: 127.0.0.1\r\nAccept: */*\r\n\r\n");
    Pump([&] { return Socket.state() == QAbstractSocket::UnconnectedState; });
    Reply += Socket.readAll();

    EXPECT_TRUE(Reply.startsWith("HTTP/1.1 200 OK\r\n")) << Reply.left(80).toStdString();
    EXPECT_EQ(Reply.count("HTTP/1.1 "), 1) << "one answer";
    const qsizetype Body = Reply.indexOf("\r\n\r\n") + 4;
    EXPECT_TRUE(Reply.mid(Body) == Content) << Reply.size() - Body << " bytes after the headers";
}

}  // namespace
