// The network module the programs load on their first connection, and a program without it.
#include "link/LinkSocket.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

class tst_NetModule : public QObject {
    Q_OBJECT
private slots:
    // The module from the program folder makes a client that talks to a server both ways.
    void moduleSocketTalks()
    {
        const lanlink::NetModuleApi *api = lanlink::loadNetModule(QStringLiteral(RUD_APP_DIR_PATH));
        QVERIFY(api);
        QCOMPARE(api->version, lanlink::NET_MODULE_VERSION);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        std::unique_ptr<lanlink::LinkSocket> s = api->makeSocket();
        QCOMPARE(s->state(), int(lanlink::LinkSocket::Closed));
        s->connectTo(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_COMPARE(s->state(), int(lanlink::LinkSocket::Connected));
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        s->write("\x02\x10\x03");
        QTRY_COMPARE(peer->bytesAvailable(), qint64(3));
        QCOMPARE(peer->readAll(), QByteArray("\x02\x10\x03"));
        peer->write("ok");
        QTRY_COMPARE(s->bytesAvailable(), qint64(2));
        QCOMPARE(s->readAll(), QByteArray("ok"));
        // An address outside the device list's form is refused before any connection.
        s->close();
        s->connectTo(QStringLiteral("device.local"), 60060);
        QCOMPARE(s->state(), int(lanlink::LinkSocket::Error));
    }

    // No module there (or no absolute folder): nothing is loaded.
    void missingModule()
    {
        QTemporaryDir empty;
        QVERIFY(!lanlink::loadNetModule(empty.path()));
        QVERIFY(!lanlink::loadNetModule(QStringLiteral("app")));
    }

    // A program whose folder lacks the module: every connection fails with its own error, and
    // closing clears it.
    void withoutTheModuleConnectionsFail()
    {
        lanlink::setTcpSocketFactory(nullptr);
        std::unique_ptr<lanlink::LinkSocket> s = lanlink::makeTcpSocket();
        QCOMPARE(s->state(), int(lanlink::LinkSocket::Closed));
        s->connectTo(QStringLiteral("127.0.0.1"), 60060);
        QCOMPARE(s->state(), int(lanlink::LinkSocket::Error));
        QCOMPARE(s->errorNumber(), lanlink::ERR_SOCKET_UNAVAILABLE);
        QVERIFY(s->errorDescription().contains(QLatin1String(lanlink::NET_MODULE_FILE)));
        s->close();
        QCOMPARE(s->state(), int(lanlink::LinkSocket::Closed));
    }
};

QTEST_MAIN(tst_NetModule)
#include "tst_NetModule.moc"
