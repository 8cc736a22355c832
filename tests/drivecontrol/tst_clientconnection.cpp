// The daemons' socket over a real local socket: framing, the held poll,
// queued events, the "ready" handshake with its peer check, bad lines.

#include "TestMain.h"

#include "LogCapture.h"
#include "core/SocketFolder.h"
#include "drivecontrol/ClientConnection.h"
#include "drivecontrol/LocalServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSignalSpy>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <stdexcept>

namespace {
// The answer to the "ready" that drain() sends, compared byte for byte. No row may use id 98,
// since drain() removes such a line from the answers.
const QByteArray sentinel = "{\"body\":{},\"id\":98}";
}

class ClientConnectionTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> server;
    std::unique_ptr<QLocalSocket> daemon;
    // Not owned here; it turns null when the connection object is deleted, which
    // disconnectDropsConnection() waits for.
    QPointer<ClientConnection> connection;
    QList<int> registered;
    QByteArray received;
    // Counts up for each test row, so every server listens under a name of its own.
    int serverNumber = 0;

    QByteArray pidText() const { return QByteArray::number(qint64(::getpid())); }

    // "$PID" becomes the id of this test process: the fake daemon's socket lives here, so this is
    // the process the peer check finds at the other end.
    void send(QByteArray bytes)
    {
        bytes.replace("$PID", pidText());
        daemon->write(bytes);
        daemon->flush();
    }

    // Everything the client wrote up to a "ready" answer sent after the row,
    // which proves that nothing else is still on its way.
    QList<QByteArray> drain()
    {
        send("{\"id\":98,\"request\":\"ready\",\"body\":{\"pid\":$PID}}\n");
        QElapsedTimer t;
        t.start();
        // The newline is part of the search, so a half-received answer does not end the loop. If
        // no answer comes, the loop gives up after 10 s and the caller's checks run on what has
        // arrived.
        while (!received.contains(sentinel + '\n') && t.elapsed() < 10000) {
            // Events have to be processed for the server's side to read the request and write its
            // answer while this function waits.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            received += daemon->readAll();
        }
        QList<QByteArray> lines = received.split('\n');
        received.clear();
        // Splitting leaves an empty piece after the last newline; with it and the closing answer
        // gone, just the row's own answers remain, in the order they came.
        lines.removeAll(QByteArray());
        lines.removeAll(sentinel);
        return lines;
    }

private slots:
    // Connects a fresh fake daemon to a fresh server for each row. Nothing is sent before
    // clientConnected is hooked up, so no registration can be missed.
    void init()
    {
        server = std::make_unique<LocalServer>();
        server->listen(QStringLiteral("qelo-test-%1").arg(++serverNumber));
        // The spy has to exist before the socket connects, or it could miss the signal that
        // carries the connection object.
        QSignalSpy newClient(server.get(), &LocalServer::newClient);
        daemon = std::make_unique<QLocalSocket>();
        daemon->connectToServer(server->fullServerName());
        QVERIFY(daemon->waitForConnected(5000));
        QTRY_COMPARE(newClient.size(), 1);
        connection = newClient.first().first().value<ClientConnection *>();
        QVERIFY(connection);
        registered.clear();
        connect(connection, &ClientConnection::clientConnected, this,
                [this](ClientConnection *, int pid) { registered << pid; });
    }

    void cleanup()
    {
        daemon.reset();
        server.reset();
    }

    // A row gives the expected answers as whole lines without their newline. An empty warning text
    // means that no warning at all may be logged.
    void conversation_data()
    {
        // Steps: "> text" is written by the daemon; "exit" and "log" post
        // those events on the connection.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<bool>("registers");
        QTest::addColumn<QString>("warning");

        // No event is posted, so poll 1 stays unanswered while the "ready" behind it is answered
        // at once: a held poll does not block later requests.
        QTest::newRow("two lines in one read")
            << QStringList{"> {\"id\":1,\"request\":\"poll\",\"body\":null}\n{\"id\":2,\"request\":\"ready\",\"body\":{\"pid\":$PID}}\n"}
            << QList<QByteArray>{"{\"body\":{},\"id\":2}"} << true << QString();
        QTest::newRow("partial line waits for the rest")
            << QStringList{"> {\"id\":2,\"request\":\"re", "> ady\",\"body\":{\"pid\":$PID}}\n"}
            << QList<QByteArray>{"{\"body\":{},\"id\":2}"} << true << QString();
        QTest::newRow("held poll answered by a later event")
            << QStringList{"> {\"id\":5,\"request\":\"poll\"}\n", "exit"}
            << QList<QByteArray>{"{\"body\":{\"event\":\"exit\"},\"id\":5}"} << false << QString();
        // Both events come before any poll. Poll 3 takes the log level and poll 4 the exit, one
        // event for each poll.
        QTest::newRow("queued events in posting order")
            << QStringList{"log", "exit", "> {\"id\":3,\"request\":\"poll\"}\n", "> {\"id\":4,\"request\":\"poll\"}\n"}
            << QList<QByteArray>{"{\"body\":{\"event\":\"log\",\"level\":\"DEBUG\"},\"id\":3}",
                                 "{\"body\":{\"event\":\"exit\"},\"id\":4}"}
            << false << QString();
        // The log event uses up poll 1, so the exit finds no poll waiting and is kept until poll 3
        // arrives.
        QTest::newRow("event after an answered poll is queued")
            << QStringList{"> {\"id\":1,\"request\":\"poll\"}\n", "log", "exit", "> {\"id\":3,\"request\":\"poll\"}\n"}
            << QList<QByteArray>{"{\"body\":{\"event\":\"log\",\"level\":\"DEBUG\"},\"id\":1}",
                                 "{\"body\":{\"event\":\"exit\"},\"id\":3}"}
            << false << QString();
        // A bad "ready" gets no answer of its own; instead the held poll 1 receives an exit event.
        // The poll is sent first so that this event has a request to answer.
        QTest::newRow("ready without pid")
            << QStringList{"> {\"id\":1,\"request\":\"poll\"}\n{\"id\":2,\"request\":\"ready\",\"body\":{}}\n"}
            << QList<QByteArray>{"{\"body\":{\"event\":\"exit\"},\"id\":1}"} << false
            << QString("Request 'ready' does not contain attribute 'pid'");
        QTest::newRow("ready with pid as text")
            << QStringList{"> {\"id\":1,\"request\":\"poll\"}\n{\"id\":2,\"request\":\"ready\",\"body\":{\"pid\":\"$PID\"}}\n"}
            << QList<QByteArray>{"{\"body\":{\"event\":\"exit\"},\"id\":1}"} << false
            << QString("Request 'ready' does not contain attribute 'pid'");
        // Process 1 is a well-formed number but not this test process, so the peer check has to
        // refuse it rather than the parser.
        QTest::newRow("ready with another process's pid")
            << QStringList{"> {\"id\":1,\"request\":\"poll\"}\n{\"id\":2,\"request\":\"ready\",\"body\":{\"pid\":1}}\n"}
            << QList<QByteArray>{"{\"body\":{\"event\":\"exit\"},\"id\":1}"} << false
            << QString("is not the connected process");
        // The exit posted afterwards shows that the bad poll was not held: if it were, the event
        // would produce an answer line.
        QTest::newRow("poll without id")
            << QStringList{"> {\"request\":\"poll\"}\n", "exit"} << QList<QByteArray>{} << false
            << QString("Malformed request: json object: missing key: 'id'");
        QTest::newRow("not json")
            << QStringList{"> hello\n"} << QList<QByteArray>{} << false << QString("Malformed request");
        QTest::newRow("body not an object")
            << QStringList{"> {\"id\":1,\"request\":\"poll\",\"body\":[1]}\n", "exit"} << QList<QByteArray>{} << false
            << QString("Malformed request");
        QTest::newRow("unknown request")
            << QStringList{"> {\"id\":1,\"request\":\"mount\"}\n"} << QList<QByteArray>{} << false
            << QString("Unknown request type: mount");
        // The 70000 characters are thrown away up to their newline, and poll 7 right behind them
        // is still held and answered by the exit.
        QTest::newRow("over-long line dropped, next line served")
            << QStringList{"> " + QString(70000, 'x') + "\n{\"id\":7,\"request\":\"poll\"}\n", "exit"}
            << QList<QByteArray>{"{\"body\":{\"event\":\"exit\"},\"id\":7}"} << false
            << QString("Malformed request: line too long");
        // Apart from its length this is a valid poll, so the missing answer to the exit shows that
        // the length alone gets it refused.
        QTest::newRow("over-long request that would parse")
            << QStringList{"> {\"id\":7,\"request\":\"poll\",\"body\":{\"pad\":\"" + QString(70000, 'y') + "\"}}\n",
                           "exit"}
            << QList<QByteArray>{} << false << QString("Malformed request: line too long");
    }

    // Plays the steps in order, then lets drain() flush the conversation before registrations and
    // warnings are checked. The connection must survive each row's bad lines, because drain()
    // needs its own "ready" answered.
    void conversation()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<QByteArray>, answers);
        QFETCH(bool, registers);
        QFETCH(QString, warning);
        LogCapture log;
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("> "))) {
                send(step.mid(2).toUtf8());
                // Let each write arrive on its own.
                QTest::qWait(20);
            } else if (step == QLatin1String("exit")) {
                connection->postCloseEvent();
            } else if (step == QLatin1String("log")) {
                connection->postLogLevelChangeEvent(ApplicationLog::DBG);
            }
        }
        // This has to come first: it processes the events that bring in the last answers,
        // registrations and warnings.
        QCOMPARE(drain(), answers);
        // The last registration is the closing "ready" of drain().
        QVERIFY(!registered.isEmpty());
        // A row that registers has two entries by now, its own and the one from drain(); a row
        // that does not has one. Removing the last leaves what the row itself caused.
        registered.removeLast();
        QCOMPARE(registered, registers ? QList<int>{int(::getpid())} : QList<int>{});
        // Exactly one warning may contain the text, so a message logged twice fails as well.
        if (!warning.isEmpty())
            QVERIFY2(log.texts(QtWarningMsg).filter(warning).size() == 1, qPrintable(log.texts().join('\n')));
        else
            QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.texts().join('\n')));
    }

    void levelWords_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("word");
        QTest::newRow("debug") << int(ApplicationLog::DBG) << "DEBUG";
        QTest::newRow("warn") << int(ApplicationLog::WARN) << "WARN";
        QTest::newRow("error") << int(ApplicationLog::ERROR) << "ERROR";
        QTest::newRow("fatal") << int(ApplicationLog::FATAL) << "FATAL";
        QTest::newRow("info") << int(ApplicationLog::INFO) << "INFO";
        // A value outside the named levels falls back to "INFO".
        QTest::newRow("other") << 9 << "INFO";
    }

    void levelWords()
    {
        QFETCH(int, level);
        QFETCH(QString, word);
        QCOMPARE(daemonLogLevelName(ApplicationLog::LogLevel(level)), word);
    }

    // The exit event is posted with no poll to take it, so the connection goes away while an event
    // is still queued.
    void disconnectDropsConnection()
    {
        LogCapture log;
        connection->postCloseEvent();
        // Read now, because the connection object is gone by the time the log is checked.
        const int number = connection->clientNumber();
        daemon->disconnectFromServer();
        QTRY_VERIFY(connection.isNull());
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Client %1: disconnected").arg(number)));
    }
};

// The listening side: a left-over socket file is taken over, a live one is not.
class LocalServerTest : public QObject
{
    Q_OBJECT

private slots:
    void staleSocketFileIsReplaced()
    {
        // The folder has to exist before bind() can create the socket file in it.
        QVERIFY(SocketFolder::ensure());
        const QString path = SocketFolder::socketPath(QStringLiteral("qelo-stale"));
        // A bound socket nobody listens on, as a killed client leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        // Closing the descriptor does not remove the file that bind() made, so the path is still
        // taken when the server starts to listen.
        QVERIFY(QFileInfo::exists(path));
        LocalServer server;
        server.listen(QStringLiteral("qelo-stale"));
        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(5000));
    }

    // A second server must fail with an exception and one critical message, and must leave the
    // first one's socket file in place.
    void liveSocketIsNotTaken()
    {
        LocalServer first;
        first.listen(QStringLiteral("qelo-live"));
        LogCapture log;
        LocalServer second;
        QVERIFY_EXCEPTION_THROWN(second.listen(QStringLiteral("qelo-live")), std::runtime_error);
        QVERIFY(log.texts(QtCriticalMsg).filter("Unable to start listening on local socket").size() == 1);
        // The first one still serves its socket.
        QSignalSpy newClient(&first, &LocalServer::newClient);
        // A new client that reaches the first server proves that the failed attempt did not unlink
        // or replace its socket.
        QLocalSocket client;
        client.connectToServer(first.fullServerName());
        QVERIFY(client.waitForConnected(5000));
        QTRY_VERIFY(!newClient.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    // The signal spy stores the connection pointer in a QVariant, from which init() takes it back,
    // so the type is registered before the tests run.
    qRegisterMetaType<ClientConnection *>();
    ClientConnectionTest connectionTest;
    LocalServerTest serverTest;
    // The single bar runs both test objects even when one fails, which a double bar would not; the
    // exit code is non-zero if either had failures.
    return QTest::qExec(&connectionTest, argc, argv) | QTest::qExec(&serverTest, argc, argv);
}

#include "tst_clientconnection.moc"
