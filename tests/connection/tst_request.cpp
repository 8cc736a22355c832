/*
 * Sends real Request objects to a scripted local HTTP server and checks what each one reports in
 * two places: its typed callback and the counters of a FakeSession. A test points session.url at
 * its server, builds a Request through a static factory and usually hands it to sendAndWait, which
 * spins the event loop until the callback has run. Tests that must act while a request is in
 * flight use sendCapturing and read the shared Outcome later. Where no callback can tell the end,
 * a QPointer to the request turning null does, since a sent request deletes itself.
 */
#include "FakeSession.h"
#include "LocalHttpServer.h"
#include "TestMain.h"

#include "connection/ClientVersionTO_v1.h"
#include "connection/ConcludeWithKeyTO.h"
#include "connection/EmptyResult.h"
#include "connection/Request.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// What the callback has reported so far. EC_OK is also the starting value of code, so calls is
// what tells a reported success from silence.
struct Outcome
{
    int calls = 0;
    ErrorCode code = EC_OK;
    QString message;
};

// Sends and returns at once; the outcome fills in when the request reports.
template<typename T>
std::shared_ptr<Outcome> sendCapturing(Request *request, FakeSession &session)
{
    // The callback owns a share of the outcome, because it runs after this function has returned
    // and may still run after a caller has stopped waiting.
    auto outcome = std::make_shared<Outcome>();
    request->sendWithCallback<T>(&session, [outcome](const Result<T> &result) {
        ++outcome->calls;
        outcome->code = result.errorCode();
        outcome->message = result.errorMessage();
    });
    return outcome;
}

// Sends and spins the event loop until the first report or until waitMs has passed. The result is
// a copy taken 20 ms after that, so calls == 1 means reported exactly once so far, and calls == 0
// means the wait ran out.
template<typename T>
Outcome sendAndWait(Request *request, FakeSession &session, int waitMs = 5000)
{
    const std::shared_ptr<Outcome> outcome = sendCapturing<T>(request, session);
    (void)QTest::qWaitFor([&]() { return outcome->calls > 0; }, waitMs);
    QTest::qWait(20); // a second report would arrive here
    return *outcome;
}

// The service takes the request and never answers.
ScriptedReply hangingReply(const RawHttpRequest &)
{
    ScriptedReply r;
    r.hang = true;
    return r;
}

// State for captureTraffic. It sits at file level because Qt's message handler is a plain function
// pointer that cannot carry a capture.
QStringList s_trafficLines;
QtMessageHandler s_previousHandler = nullptr;

// Collects the lines of the net.traffic category and passes other messages to the handler that was
// installed before, except debug output, which is dropped. Collected lines are not passed on.
void captureTraffic(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category can be null, so it is tested first. The QByteArray makes this a comparison of
    // text, not of pointers.
    if (context.category && QByteArray(context.category) == "net.traffic")
        s_trafficLines << message;
    else if (s_previousHandler && type != QtDebugMsg)
        s_previousHandler(type, context, message);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// supplies the rows for the slot of the same name. Servers and sessions are local to a test, so
// what outlives one is the traffic capture state and whatever process-wide logging setup it
// changes.
class TestRequest : public QObject
{
    Q_OBJECT

private slots:
    void envelopeOutcomes_data();
    void envelopeOutcomes();
    void networkOutcomes_data();
    void networkOutcomes();
    void invalidUrlFailsWithoutNetwork();
    void onlyHttpsIsSent_data();
    void onlyHttpsIsSent();
    void timeoutWithoutAnswer();
    void abortBySession();
    void pauseHoldsTimerUntilResume();
    void progressRestartsTimer_data();
    void progressRestartsTimer();
    void requestHeadersAndBody();
    void requestIdsCountUp();
    void abortWithErrorAfterFinishDoesNothing();
    void trafficLogMasksSecrets();
    void emptyCallbackStillReportsToSession();
    // Runs the application's event loop once: keep it last.
    void applicationQuitAbortsRunningRequests();
};

void TestRequest::envelopeOutcomes_data()
{
    // The reader selects the type the reply is parsed into: "version" and "conclude" have their
    // own types, and other values mean Nothing. The code column holds the numeric ErrorCode, and
    // message is compared in full.
    QTest::addColumn<QString>("reader");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("status 0") << "nothing" << 200 << QByteArray(R"({"status":0,"data":{}})") << 0 << QString();
    QTest::newRow("status 200 alone") << "nothing" << 200 << QByteArray(R"({"status":200})") << 0 << QString();
    QTest::newRow("null data") << "nothing" << 200 << QByteArray(R"({"status":0,"data":null})") << 0 << QString();
    // A number in quotes is rejected, not converted.
    QTest::newRow("status as text") << "nothing" << 200 << QByteArray(R"({"status":"0"})") << 26
                                    << "Bad response: json object: key 'status': value is not a number";
    // Null is accepted for data in the row above but not for message, which must be a string when
    // the key is present.
    QTest::newRow("null message") << "nothing" << 200 << QByteArray(R"({"status":0,"message":null})") << 26
                                  << "Bad response: json object: key 'message': value is not a string";
    QTest::newRow("empty object") << "nothing" << 200 << QByteArray("{}") << 26
                                  << "Bad response: json document is an empty object";
    QTest::newRow("10904") << "nothing" << 200 << QByteArray(R"({"status":10904,"message":"quota"})") << 28
                           << "Response status: code:10904 message: quota";
    QTest::newRow("10907") << "nothing" << 200 << QByteArray(R"({"status":10907,"message":"m"})") << 22
                           << "Response status: code:10907 message: m";
    QTest::newRow("10910") << "nothing" << 200 << QByteArray(R"({"status":10910,"message":"m"})") << 23
                           << "Response status: code:10910 message: m";
    QTest::newRow("10911") << "nothing" << 200 << QByteArray(R"({"status":10911,"message":"m"})") << 24
                           << "Response status: code:10911 message: m";
    // The service's text contains a placeholder on purpose: if the message were built by chained
    // QString::arg calls, a later argument would replace the %1. A 500 in the envelope gives code
    // 10, while an HTTP status of 500 gives 4 in networkOutcomes.
    QTest::newRow("500") << "nothing" << 200 << QByteArray(R"({"status":500,"message":"%1 x"})") << 10
                         << "Response status: code:500 message: %1 x";
    // An empty body is a failure even though 204 is an HTTP success, so the session still counts
    // one success.
    QTest::newRow("204 empty") << "nothing" << 204 << QByteArray() << 25 << "Received empty response";
    // The same body without data would pass for Nothing, as "status 200 alone" shows. The version
    // type needs the object, so the failure comes from reading the data, after the status was
    // accepted.
    QTest::newRow("version without data") << "version" << 200 << QByteArray(R"({"status":0})") << 26
                                          << "Response data: json object is empty";
    QTest::newRow("version ok") << "version" << 200
                                << QByteArray(R"({"status":0,"data":{"name":"n","version_compatible":"1","version_latest":"2"}})")
                                << 0 << QString();
    // For this type a loginState in the data outweighs a failing status: 10904 would give 28, but
    // the result here is 0.
    QTest::newRow("conclusion state despite status") << "conclude" << 200
                                                     << QByteArray(R"({"status":10904,"data":{"loginState":"PRE_AUTHENTICATED_2FA"}})")
                                                     << 0 << QString();
    // Data is present but has no loginState, so the status decides again and 10904 gives 28 as it
    // does for the other types.
    QTest::newRow("conclusion without state") << "conclude" << 200
                                              << QByteArray(R"({"status":10904,"message":"m","data":{"x":1}})")
                                              << 28 << "Response status: code:10904 message: m";
}

// Serves one scripted body per row and reads it as the type the row names. The callback and the
// session must agree: a nonzero code has to appear exactly once in session.failures, and code 0
// must leave that list empty.
void TestRequest::envelopeOutcomes()
{
    QFETCH(QString, reader);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, message);

    LocalHttpServer server([&](const RawHttpRequest &) { return ScriptedReply::json(body, httpStatus); });
    FakeSession session;
    session.url = server.url();

    Request *request = Request::get(QStringLiteral("/api/x"));
    Outcome outcome;
    if (reader == QLatin1String("version"))
        outcome = sendAndWait<ClientVersionTO_v1>(request, session);
    else if (reader == QLatin1String("conclude"))
        outcome = sendAndWait<ConcludeWithKeyTO>(request, session);
    else
        outcome = sendAndWait<Nothing>(request, session);

    // Checked first, since code and message still have their starting values when nothing was
    // reported.
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(int(outcome.code), code);
    QCOMPARE(outcome.message, message);
    // An HTTP success reaches the session as such, even when the envelope then fails.
    QCOMPARE(session.successCount, 1);
    if (code == 0)
        QVERIFY(session.failures.isEmpty());
    else
        QCOMPARE(session.failures, QList<ErrorCode>() << ErrorCode(code));
}

void TestRequest::networkOutcomes_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<int>("code");
    // Only the start of the message is fixed here; the middle of a network error is text that the
    // test does not pin down.
    QTest::addColumn<QString>("messageStart");

    // A redirect that is not followed is no error to Qt's reply, so it gets its own code and
    // wording instead of "Network error: ".
    QTest::newRow("302 not followed") << 302 << 8 << "HTTP status: 302";
    QTest::newRow("404 is a reply error") << 404 << 4 << "Network error: ";
    // 503 is told apart from other server errors: it gives 7, while 500 in the next row gives 4.
    QTest::newRow("503 unavailable") << 503 << 7 << "Network error: ";
    QTest::newRow("500 internal") << 500 << 4 << "Network error: ";
}

// Covers HTTP statuses that fail before the envelope is looked at. The body says status 0 in each
// row, so the failure can come only from the HTTP status, and the session must count no success.
void TestRequest::networkOutcomes()
{
    QFETCH(int, httpStatus);
    QFETCH(int, code);
    QFETCH(QString, messageStart);

    LocalHttpServer server([&](const RawHttpRequest &) {
        ScriptedReply reply = ScriptedReply::json("{\"status\":0}", httpStatus);
        // Gives a client that follows redirects somewhere to go, which would show up below as a
        // second request.
        if (httpStatus == 302)
            reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
        return reply;
    });
    FakeSession session;
    session.url = server.url();

    const Outcome outcome = sendAndWait<Nothing>(Request::get(QStringLiteral("/p")), session);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(int(outcome.code), code);
    QVERIFY2(outcome.message.startsWith(messageStart), qPrintable(outcome.message));
    // Reply errors carry the status at the end, for example "; HTTP: 404". The 302 message has it
    // at the start, which messageStart has already checked.
    if (code != 8)
        QVERIFY2(outcome.message.endsWith(QStringLiteral("; HTTP: %1").arg(httpStatus)), qPrintable(outcome.message));
    QCOMPARE(server.requests().size(), 1); // no redirect was followed
    QCOMPARE(session.successCount, 0);
    QCOMPARE(session.failures, QList<ErrorCode>() << ErrorCode(code));
}

// The IPv6 bracket in the address is never closed, so the URL cannot be parsed. Its scheme is
// plain http, yet the result is EC_INVALID_URL and not the refusal seen in onlyHttpsIsSent:
// validity is judged before the scheme. The session is told of the failure although nothing was
// sent.
void TestRequest::invalidUrlFailsWithoutNetwork()
{
    FakeSession session;
    session.url = QStringLiteral("http://[::1");
    const Outcome outcome = sendAndWait<Nothing>(Request::get(QStringLiteral("/x")), session);
    QCOMPARE(int(outcome.code), 3);
    QCOMPARE(outcome.message, QStringLiteral("Invalid URL"));
    QCOMPARE(session.failures, QList<ErrorCode>() << EC_INVALID_URL);
}

void TestRequest::onlyHttpsIsSent_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("http") << "http";
    // Schemes are case-insensitive, so the upper-case spelling has to be refused just like the
    // lower-case one.
    QTest::newRow("HTTP") << "HTTP";
    QTest::newRow("ftp") << "ftp";
    QTest::newRow("ws") << "ws";
}

// The address points at a port that really listens, so an attempt to connect would be seen. A
// closed port would fail either way and prove nothing about the refusal.
void TestRequest::onlyHttpsIsSent()
{
    QFETCH(QString, scheme);
    // A listener that counts connections: a server that drops TLS would get one.
    QTcpServer listener;
    // Port 0 lets the system choose a free one, which serverPort() then returns.
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    connect(&listener, &QTcpServer::newConnection, [&] {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // drained each time.
        while (QTcpSocket *socket = listener.nextPendingConnection()) {
            ++connections;
            socket->setParent(&listener);
        }
    });
    FakeSession session;
    session.url = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(listener.serverPort());
    const Outcome outcome = sendAndWait<Nothing>(Request::get(QStringLiteral("/api/sync/1/account/srp/init")), session);
    QCOMPARE(int(outcome.code), int(EC_NETWORK));
    QVERIFY2(outcome.message.startsWith(QStringLiteral("Refused: not an https:// address")),
             qPrintable(outcome.message));
    QCOMPARE(session.failures, QList<ErrorCode>() << EC_NETWORK);

    // A connection of ours arrives after any the request had opened before it.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    QTRY_VERIFY_WITH_TIMEOUT(connections > 0, 10000);
    // One is the probe alone. A connection opened by the request would have made it two.
    QCOMPARE(connections, 1);
}

// The limit is set on the request before it is sent. At 200 ms it is far below the 5000 ms that
// sendAndWait allows, so the report comes from the request's own timer. A single call also shows
// that giving up on the reply does not report a second time.
void TestRequest::timeoutWithoutAnswer()
{
    LocalHttpServer server(hangingReply);
    FakeSession session;
    session.url = server.url();
    Request *request = Request::get(QStringLiteral("/slow"));
    request->setTimeout(200);
    const Outcome outcome = sendAndWait<Nothing>(request, session);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(int(outcome.code), 5);
    QCOMPARE(outcome.message, QStringLiteral("Timeout"));
    QCOMPARE(session.failures, QList<ErrorCode>() << EC_TIMEOUT);
}

void TestRequest::abortBySession()
{
    LocalHttpServer server(hangingReply);
    FakeSession session;
    session.url = server.url();

    const auto outcome = sendCapturing<Nothing>(Request::get(QStringLiteral("/hang")), session);
    // Waits until the server holds the request, so that the abort meets a running exchange and not
    // one still being set up.
    QTRY_COMPARE(server.requests().size(), 1);
    session.emitAbort();
    QCOMPARE(outcome->calls, 1); // reported synchronously from the abort
    QCOMPARE(int(outcome->code), 2);
    QCOMPARE(outcome->message, QStringLiteral("Aborted by user."));
    // Lets the event loop deliver whatever the cancelled reply still has to signal.
    QTest::qWait(50);
    QCOMPARE(outcome->calls, 1); // the cancelled reply adds nothing
    QCOMPARE(session.failures, QList<ErrorCode>() << EC_ABORTED);
}

// The pause of 700 ms is more than three times the 200 ms limit, so a timer that kept running
// would have reported by then. After the resume the same request must still time out with code 5,
// which shows that the timer was held and not discarded.
void TestRequest::pauseHoldsTimerUntilResume()
{
    LocalHttpServer server(hangingReply);
    FakeSession session;
    session.url = server.url();

    Request *request = Request::get(QStringLiteral("/hang"));
    request->setTimeout(200);
    const auto outcome = sendCapturing<Nothing>(request, session);
    // Emitted before the event loop runs again, so the timer has had no chance to fire yet.
    session.emitPause();
    QTest::qWait(700);
    QCOMPARE(outcome->calls, 0);
    session.emitResume();
    QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 3000);
    QCOMPARE(int(outcome->code), 5);
}

void TestRequest::progressRestartsTimer_data()
{
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<int>("code");
    QTest::newRow("progress keeps it alive") << true << 0;
    QTest::newRow("no callback, no restart") << false << 5;
}

// The only difference between the rows is whether a download callback is set, since received data
// restarts the timer only then. With it, gaps of 500 ms never reach the 2000 ms limit. Without it,
// the limit counts from the start and runs out before the body is complete at about 3500 ms.
void TestRequest::progressRestartsTimer()
{
    QFETCH(bool, withCallback);
    QFETCH(int, code);

    // The body trickles in over about 3500 ms; the inactivity time-out is
    // 2000 ms: 1500 ms to spare either way on a busy machine.
    const QByteArray body = R"({"status":0,"data":{"pad":")" + QByteArray(3000, 'x') + R"("}})";
    LocalHttpServer server([&](const RawHttpRequest &) {
        ScriptedReply r = ScriptedReply::json(body);
        // Eight pieces have seven gaps of 500 ms between them, which makes the 3500 ms.
        r.chunks = 8;
        r.chunkDelayMs = 500;
        return r;
    });
    FakeSession session;
    session.url = server.url();
    Request *request = Request::get(QStringLiteral("/download"));
    request->setTimeout(2000);
    int progressCalls = 0;
    if (withCallback)
        request->setDownloadProgressCallback([&](qint64, qint64) { ++progressCalls; });
    // The default wait of 5000 ms would leave little room above a transfer of 3500 ms, hence the
    // longer one.
    const Outcome outcome = sendAndWait<Nothing>(request, session, 30000);
    QCOMPARE(int(outcome.code), code);
    if (withCallback)
        QVERIFY(progressCalls >= 2);
}

// Sends a GET without a token and then a form POST with one, and compares what the server
// received. Both are awaited, so their order in server.requests() is fixed.
void TestRequest::requestHeadersAndBody()
{
    LocalHttpServer server([](const RawHttpRequest &) { return ScriptedReply::json(R"({"status":0})"); });
    FakeSession session;
    session.url = server.url();

    Request *get = Request::get(QStringLiteral("/q"));
    // Given as b, a but expected on the wire as a=1&b=2: the query is ordered by key, not by the
    // order of the list.
    get->setQuery({{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}});
    QCOMPARE(sendAndWait<Nothing>(get, session).code, EC_OK);

    // Set between the two requests, so the first must lack the token header and the second must
    // carry it.
    session.token = "tok123";
    QCOMPARE(sendAndWait<Nothing>(Request::postForm(QStringLiteral("/f"), QUrlQuery(),
                                                    QStringLiteral("application/x-www-form-urlencoded")),
                                  session)
                 .code,
             EC_OK);

    QCOMPARE(server.requests().size(), 2);
    const RawHttpRequest &first = server.requests().at(0);
    QCOMPARE(first.method, QByteArray("GET"));
    QCOMPARE(first.target, QByteArray("/q?a=1&b=2"));
    QCOMPARE(first.headers.value("accept"), QByteArray("application/json"));
    // A GET has no body, so it must not describe one. The POST has an empty form and still sends
    // its content type and an explicit length of 0.
    QVERIFY(!first.headers.contains("content-type"));
    QVERIFY(!first.headers.contains("content-length"));
    QVERIFY(!first.headers.contains("x-xsrf-token"));

    const RawHttpRequest &second = server.requests().at(1);
    QCOMPARE(second.method, QByteArray("POST"));
    QCOMPARE(second.headers.value("content-length"), QByteArray("0"));
    QCOMPARE(second.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(second.headers.value("x-xsrf-token"), QByteArray("tok123"));
}

// Ids are handed out when a request is created, before it is sent. The test compares two
// neighbours and does not expect a fixed first number.
void TestRequest::requestIdsCountUp()
{
    Request *a = Request::get(QStringLiteral("/a"));
    Request *b = Request::get(QStringLiteral("/b"));
    QVERIFY(a->requestId() >= 1);
    QCOMPARE(b->requestId(), a->requestId() + 1);
    delete a; // never sent: the caller owns it
    delete b;
}

// The request is aborted from within its own success signal, when it has finished but still
// exists. The late call must not emit error or add a failure.
void TestRequest::abortWithErrorAfterFinishDoesNothing()
{
    LocalHttpServer server([](const RawHttpRequest &) { return ScriptedReply::json(R"({"status":0})"); });
    FakeSession session;
    session.url = server.url();
    Request *request = Request::get(QStringLiteral("/ok"));
    QPointer<Request> guard(request);
    int errors = 0;
    // The lambdas use locals by reference. Waiting for the guard below ensures that the request is
    // gone before those locals are.
    QObject::connect(request, &Request::error, [&](ErrorCode, const QString &) { ++errors; });
    QObject::connect(request, &Request::success, [&]() { request->abortWithError(EC_DOWNLOAD, QStringLiteral("late")); });
    request->send(&session);
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(errors, 0);
    QCOMPARE(session.successCount, 1);
}

// Places a recognisable value in each of five spots: a field of the request body, two fields of
// the reply, the session's token and a reply cookie. None may appear in the captured log.
void TestRequest::trafficLogMasksSecrets()
{
    LocalHttpServer server([](const RawHttpRequest &) {
        ScriptedReply r = ScriptedReply::json(R"({"status":0,"data":{"loginState":"IDENTIFIED","salt":"5a17","b":"beefcafe"}})");
        r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("JSESSIONID=sekritcookie; Path=/")));
        return r;
    });
    FakeSession session;
    session.url = server.url();
    // Makes the request carry a token header, so header masking is exercised as well as body
    // masking.
    session.token = "xsrfsecret";

    QLoggingCategory::setFilterRules(QStringLiteral("net.traffic.debug=true"));
    s_trafficLines.clear();
    s_previousHandler = qInstallMessageHandler(captureTraffic);
    QJsonObject body{{"step", "IDENTIFY_USER"}, {"username", "alice"}, {"a", "0a1b2c3d"}};
    const Outcome outcome = sendAndWait<Nothing>(Request::postJson(QStringLiteral("/login"), QJsonDocument(body)), session);
    // Restored before the first comparison, because a failing QCOMPARE returns from the function
    // and would leave the capture installed for later tests.
    qInstallMessageHandler(s_previousHandler);
    QLoggingCategory::setFilterRules(QStringLiteral("net.traffic.debug=false"));

    QCOMPARE(outcome.code, EC_OK);
    const QString log = s_trafficLines.join(QLatin1Char('\n'));
    // These two must stay readable. Without them an empty log would pass the search for masked
    // values below.
    QVERIFY2(log.contains(QLatin1String("\"username\":\"alice\"")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("IDENTIFIED")), qPrintable(log));
    for (const char *secret : {"0a1b2c3d", "5a17", "beefcafe", "xsrfsecret", "sekritcookie"})
        QVERIFY2(!log.contains(QLatin1String(secret)), secret);
}

// A request with an empty callback must not skip the session's bookkeeping: the HTTP success is
// counted, and the envelope status 10904 is then recorded as a failure.
void TestRequest::emptyCallbackStillReportsToSession()
{
    LocalHttpServer server([](const RawHttpRequest &) { return ScriptedReply::json(R"({"status":10904})"); });
    FakeSession session;
    session.url = server.url();
    // With no callback to wait for, the request's deletion marks the end.
    QPointer<Request> request(Request::get(QStringLiteral("/x")));
    request->sendWithCallback<Nothing>(&session, Callback<Nothing>());
    QTRY_VERIFY(request.isNull());
    QCOMPARE(session.successCount, 1);
    QCOMPARE(session.failures, QList<ErrorCode>() << EC_STATUS_10904);
}

// The abort has to be reported by the time exec() returns, so the outcome is read without another
// wait.
void TestRequest::applicationQuitAbortsRunningRequests()
{
    LocalHttpServer server(hangingReply);
    FakeSession session;
    session.url = server.url();
    const auto outcome = sendCapturing<Nothing>(Request::get(QStringLiteral("/hang")), session);
    QTRY_COMPARE(server.requests().size(), 1);
    // Queued so that it runs inside exec(). Calling quit() before the loop has started would have
    // no effect.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec(); // emits aboutToQuit when the loop ends
    QCOMPARE(outcome->calls, 1);
    QCOMPARE(int(outcome->code), 2);
    QCOMPARE(outcome->message, QStringLiteral("Aborted by user."));
}

CORVANE_TEST_MAIN(TestRequest)
#include "tst_request.moc"
