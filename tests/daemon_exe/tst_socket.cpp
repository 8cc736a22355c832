// Line framing, request routing and the poll events of the driver thread.

#include "TestMain.h"

#include "CommunicationSocket.h"
#include "DriverThread.h"
#include "Log.h"
#include "MessageSocket.h"

#include <deque>
#include <stdexcept>

using namespace orbelin::daemon;

namespace {

// Hands out prepared chunks, one per read; records written lines.
class FakeSocket : public MessageSocket
{
public:
    // A chunk stands for what one read finds waiting; an empty queue makes readData() report
    // failure.
    std::deque<QByteArray> chunks;
    // Holds one entry per successful writeData() call, so its size tells how many writes were
    // made.
    QList<QByteArray> written;
    bool failWrites = false;

    bool readData(char *out, std::size_t maximum, std::size_t &read) override
    {
        if (chunks.empty())
            return false;
        QByteArray &front = chunks.front();
        // A chunk longer than the caller's buffer is handed out in parts: the rest stays at the
        // front of the queue for the next read.
        read = qMin<std::size_t>(maximum, std::size_t(front.size()));
        memcpy(out, front.constData(), read);
        front.remove(0, int(read));
        // Used-up chunks have to leave the queue, since readAllLines() loops until it is empty.
        if (front.isEmpty())
            chunks.pop_front();
        return true;
    }
    bool writeData(const char *data, std::size_t size) override
    {
        // A refused write is not recorded, so written holds only data that was accepted.
        if (failWrites)
            return false;
        written.append(QByteArray(data, int(size)));
        return true;
    }
    bool isConnected() override { return true; }
};

// Collects the lines the callback gets until the chunks run out. Because the loop watches the
// chunks and not the lines, one readLine() call must pass on all complete lines it has: after
// "a\nb\n" is read there is no further call that could deliver "b".
QList<QByteArray> readAllLines(FakeSocket &socket)
{
    QList<QByteArray> lines;
    while (!socket.chunks.empty())
        socket.readLine([&](const char *b, const char *e) { lines.append(QByteArray(b, int(e - b))); });
    return lines;
}

} // namespace

class SocketTest : public QObject
{
    Q_OBJECT

private slots:
    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        // The limit counts the line without its newline: 65535 bytes are delivered, 65536 are not.
        const QByteArray big(65535, 'x');
        const QByteArray tooBig(65536, 'y');
        QTest::newRow("two lines in one read") << QList<QByteArray>{"a\nb\n"} << QList<QByteArray>{"a", "b"};
        QTest::newRow("line split over reads") << QList<QByteArray>{"ab", "c\nd", "\n"}
                                               << QList<QByteArray>{"abc", "d"};
        QTest::newRow("empty line") << QList<QByteArray>{"\n\nz\n"} << QList<QByteArray>{"", "", "z"};
        QTest::newRow("65535 bytes fit") << QList<QByteArray>{big + "\nnext\n"} << QList<QByteArray>{big, "next"};
        // The newline that ends the oversized line comes with the second read. Dropping has to go
        // on up to it, and "next" must then arrive whole, with no empty line before it.
        QTest::newRow("65536 bytes dropped") << QList<QByteArray>{tooBig, "\nnext\n"} << QList<QByteArray>{"next"};
        // The oversized part is 131072 bytes, twice the length that is already too long, so the
        // dropping must last over more than one full buffer without losing "a" or "b".
        QTest::newRow("oversized after a line") << QList<QByteArray>{"a\n" + tooBig + tooBig, "\nb\n"}
                                                << QList<QByteArray>{"a", "b"};
        // "part" has no newline yet, so it must not be delivered as a line.
        QTest::newRow("unfinished line kept") << QList<QByteArray>{"a\npart"} << QList<QByteArray>{"a"};
    }

    void framing()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        FakeSocket socket;
        for (const QByteArray &c : chunks)
            socket.chunks.push_back(c);
        QCOMPARE(readAllLines(socket), lines);
    }

    void requestsAreNumberedAndRouted()
    {
        FakeSocket socket;
        CommunicationSocket comm(&socket);
        QList<QByteArray> answers;
        // The handler gets the value under "body", not the whole answer, which is why only
        // {"event":"x"} is expected below.
        comm.request("poll", picojson::value(), [&](const picojson::value &v) { answers.append(QByteArray::fromStdString(v.serialize())); });
        picojson::object body;
        body["pid"] = picojson::value(std::int64_t(42));
        // A null handler is allowed: the answer is still matched by its id, but nobody is told.
        comm.request("ready", picojson::value(body), nullptr);
        // Ids start at 1 and rise with each request. The keys come out in alphabetical order
        // because a picojson object is a std::map, so the exact text can be compared.
        QCOMPARE(socket.written,
                 (QList<QByteArray>{"{\"body\":null,\"id\":1,\"request\":\"poll\"}\n",
                                    "{\"body\":{\"pid\":42},\"id\":2,\"request\":\"ready\"}\n"}));

        // Both answers in one read, the empty handler's first.
        socket.chunks.push_back("{\"body\":{},\"id\":2}\n{\"body\":{\"event\":\"x\"},\"id\":1}\n");
        // One call has to handle both lines. They arrive in the reverse order of the requests, so
        // the id and not the position must pick the handler.
        QVERIFY(comm.processOne());
        QCOMPARE(answers, QList<QByteArray>{"{\"event\":\"x\"}"});

        // Each answer is consumed once.
        QVERIFY_EXCEPTION_THROWN(comm.processCommand("{\"body\":{},\"id\":1}"), std::runtime_error);
    }

    void badLinesThrow_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("not JSON") << QByteArray("{oops");
        QTest::newRow("no id") << QByteArray("{\"body\":{}}");
        // Id 1 is pending when this line is processed, so only its type, text instead of an
        // integer, can be the reason for the throw.
        QTest::newRow("id not integer") << QByteArray("{\"id\":\"1\"}");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("unknown id") << QByteArray("{\"id\":7}");
    }

    void badLinesThrow()
    {
        QFETCH(QByteArray, line);
        FakeSocket socket;
        CommunicationSocket comm(&socket);
        // These eight requests take ids 1 to 8, so a bad line cannot fail merely because nothing
        // is pending.
        comm.request("poll", picojson::value(), nullptr);
        comm.request("poll", picojson::value(), nullptr);
        comm.request("poll", picojson::value(), nullptr);
        comm.request("poll", picojson::value(), nullptr);
        comm.request("poll", picojson::value(), nullptr);
        comm.request("poll", picojson::value(), nullptr);
        comm.request("poll", picojson::value(), nullptr);
        comm.request("poll", picojson::value(), nullptr); // id 8 pending; 7 too
        // This answer has no "body" and must still be accepted. It uses up id 7, so the "unknown
        // id" row, which sends 7 again, finds no request.
        comm.processCommand("{\"id\":7}");
        QVERIFY_EXCEPTION_THROWN(comm.processCommand(line.toStdString()), std::exception);
    }

    void failedWriteThrows()
    {
        FakeSocket socket;
        socket.failWrites = true;
        CommunicationSocket comm(&socket);
        try {
            comm.request("poll", picojson::value(), nullptr);
            // Reached only if request() returns normally, as QFAIL does not throw and so cannot
            // land in the handler below.
            QFAIL("write failure not reported");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString(e.what()), QStringLiteral("Unable to write data"));
        }
    }

    void pollEvents_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("severityAfter");
        QTest::addColumn<bool>("newPoll");
        QTest::newRow("log ERROR") << QByteArray("{\"event\":\"log\",\"level\":\"ERROR\"}") << int(log::Severity::Error) << true;
        QTest::newRow("log VERB") << QByteArray("{\"event\":\"log\",\"level\":\"VERB\"}") << int(log::Severity::Verb) << true;
        // This row and the next end at Info, the severity the test starts from: a level in lower
        // case is not taken as a known one, and an unknown one is no error.
        QTest::newRow("log lower case") << QByteArray("{\"event\":\"log\",\"level\":\"warn\"}") << int(log::Severity::Info) << true;
        QTest::newRow("log x") << QByteArray("{\"event\":\"log\",\"level\":\"x\"}") << int(log::Severity::Info) << true;
        QTest::newRow("unknown event") << QByteArray("{\"event\":\"other\"}") << int(log::Severity::Info) << true;
    }

    void pollEvents()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, severityAfter);
        QFETCH(bool, newPoll);
        // The severity is shared by the whole process, so each row sets its own start and does not
        // depend on what an earlier row left behind.
        log::setMaxSeverity(log::Severity::Info);
        FakeSocket socket;
        CommunicationSocket comm(&socket);
        // The thread is never started; onPoll() runs directly on the test's thread, and these
        // events do not need the two null arguments.
        DriverThread thread(&comm, nullptr, nullptr);
        picojson::value value;
        QVERIFY(picojson::parse(value, body.toStdString()).empty());
        thread.onPoll(value);
        QCOMPARE(int(log::maxSeverity()), severityAfter);
        // No request was sent before onPoll(), so the single write is the follow-up poll, without
        // which no further event would be asked for.
        QCOMPARE(socket.written.size(), newPoll ? 1 : 0);
        if (newPoll)
            QVERIFY(socket.written.first().contains("\"request\":\"poll\""));
        log::setMaxSeverity(log::Severity::Info);
    }

    void malformedEventsThrow_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no event") << QByteArray("{}");
        QTest::newRow("event not text") << QByteArray("{\"event\":1}");
        QTest::newRow("log without level") << QByteArray("{\"event\":\"log\"}");
        // This is valid JSON and parses, but the value is not an object, so looking up "event" in
        // it has to throw.
        QTest::newRow("body null") << QByteArray("null");
    }

    void malformedEventsThrow()
    {
        QFETCH(QByteArray, body);
        FakeSocket socket;
        CommunicationSocket comm(&socket);
        DriverThread thread(&comm, nullptr, nullptr);
        picojson::value value;
        picojson::parse(value, body.toStdString());
        QVERIFY_EXCEPTION_THROWN(thread.onPoll(value), std::exception);
    }
};

CORVANE_TEST_MAIN(SocketTest)
#include "tst_socket.moc"
