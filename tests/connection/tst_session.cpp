/*
 * Drives the single R9Session instance against scripted local servers and checks when a failure
 * makes it ask the service about the session, what the answer leads to, and what a reset keeps.
 * State carries over between tests, so useServer points the instance at a new server and tests
 * that count checks first call requestSuccessful to clear the failure flag. Status checks are
 * recognised by the path the server received. Requests still running are children of the session's
 * network client, so an empty child list means that all have been answered and handled.
 */
#include "LocalHttpServer.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "connection/R9Session.h"
#include "connection/Request.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/ServerInfo.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QByteArray kStatusPath = "/api/sync/1/account/clientvalidation";

// Counts the requests whose whole target equals kStatusPath. Tests that use it must run with the
// built-in paths, because an older API version sends the check elsewhere.
int statusChecks(const LocalHttpServer &server)
{
    int n = 0;
    for (const RawHttpRequest &r : server.requests())
        n += r.target == kStatusPath ? 1 : 0;
    return n;
}

} // namespace

// The order of the slots matters: emptyBeforeFirstServer needs an instance that has not been given
// a server yet.
class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyBeforeFirstServer();
    void statusCheckEdge_data();
    void statusCheckEdge();
    void envelopeFailuresEachStartACheck();
    void failedCheckEmitsTimeout_data();
    void failedCheckEmitsTimeout();
    void resetKeepsLoginValuesAndDropsCookies();
    void requestsOnReplacedClientReportAbort();
    void jsessionidSignalAndStorage();
    void pathsFollowApiVersion_data();
    void pathsFollowApiVersion();

private:
    void useServer(const LocalHttpServer &server);
    // A member because preconnect receives its address; a local in useServer would be gone as soon
    // as that returned.
    ServerInfo m_entry;
};

// Must run before the first call to R9Session::instance(), which the next slot makes. The types
// are registered so that QSignalSpy can store the arguments of sessionTimeout and value<>() can
// read them back.
void TestSession::initTestCase()
{
    // The session takes the TLS configuration of its creation.
    DevService::trustTestCa();
    qRegisterMetaType<R9Session::SessionState>("R9Session::SessionState");
    qRegisterMetaType<ErrorCode>("ErrorCode");
}

// Gives the shared session a fresh server entry. The server object belongs to the calling test, so
// each test does this again for its own.
void TestSession::useServer(const LocalHttpServer &server)
{
    m_entry = ServerInfo(QStringLiteral("TST"), QStringLiteral("G"), QStringLiteral("Test"), server.url(), false);
    R9Session::instance()->preconnect(&m_entry);
}

void TestSession::emptyBeforeFirstServer()
{
    R9Session *session = R9Session::instance();
    QVERIFY(session->server() == nullptr);
    QCOMPARE(session->serverUrl(), QString(QLatin1String("")));
    // QString treats null and empty as equal, so the comparison above would also accept a null
    // string. This one requires an empty string that is not null.
    QVERIFY(!session->serverUrl().isNull());
    QCOMPARE(session->serverId(), QString(QLatin1String("")));
    QCOMPARE(session->userId(), qint64(0));
    QCOMPARE(session->networkAccessManager()->objectName(), QStringLiteral("NAM-s1"));
    // Compared with its successor only, so the test does not depend on where the count begins.
    const int first = session->nextRequestId();
    QCOMPARE(session->nextRequestId(), first + 1);
}

void TestSession::statusCheckEdge_data()
{
    // S: a request succeeded; Fn: a request failed with code n; W: every
    // request, the status check included, has been answered and handled.
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("checks");

    QTest::newRow("success only") << "S" << 0;
    QTest::newRow("first failure after success") << "F5" << 1;
    // Only the first of the three failures starts a check; the other two find the flag already
    // set.
    QTest::newRow("second failure before any success") << "F5,F5,F9" << 1;
    QTest::newRow("success then failure again") << "F5,W,S,F5" << 2;
    // No S is needed in between: the wait lets the check succeed, which clears the flag, so the
    // second F5 is a first failure again.
    QTest::newRow("the check's own success counts") << "F5,W,F5" << 2;
    // S clears the flag, but without a W the first check has not been answered when the second F5
    // arrives, so no other is started.
    QTest::newRow("one check outstanding at a time") << "F5,S,F5" << 1;
    QTest::newRow("10907 starts none") << "F22" << 0;
    QTest::newRow("10907 leaves the flag alone") << "F22,F5" << 1;
    // F12 sets the flag without a check, so F5 is no longer the first failure and starts none
    // either. F22 above leaves the flag clear, and there the F5 does start one.
    QTest::newRow("proxy refusal starts none but sets the flag") << "F12,F5" << 0;
}

void TestSession::statusCheckEdge()
{
    QFETCH(QString, events);
    QFETCH(int, checks);

    LocalHttpServer server([](const RawHttpRequest &) { return ScriptedReply::json(R"({"status":0})"); });
    useServer(server);
    R9Session *session = R9Session::instance();
    session->requestSuccessful(); // start from a clean edge
    QSignalSpy timeouts(session, &R9Session::sessionTimeout);

    // The events are direct calls that follow each other without returning to the event loop; only
    // W spins it. For a failure the digits after the letter are the code, so "F22" becomes
    // ErrorCode(22).
    for (const QString &event : events.split(QLatin1Char(','))) {
        if (event == QLatin1String("S"))
            session->requestSuccessful();
        else if (event == QLatin1String("W"))
            QTRY_VERIFY_WITH_TIMEOUT(session->networkAccessManager()->findChildren<Request *>().isEmpty(), 20000);
        else
            session->requestFailed(ErrorCode(event.mid(1).toInt()));
    }
    // Where no checks are expected this passes at once, so the 300 ms and the second comparison
    // are what catch a surplus one.
    QTRY_COMPARE_WITH_TIMEOUT(statusChecks(server), checks, 5000);
    QTest::qWait(300);
    QCOMPARE(statusChecks(server), checks);
    QCOMPARE(timeouts.count(), 0);
}

// The failing request is an HTTP success with a bad envelope. The session hears of the success
// first, which clears the flag, so each such failure counts as a first one and starts its own
// check: one after the first round, two after the second.
void TestSession::envelopeFailuresEachStartACheck()
{
    LocalHttpServer server([](const RawHttpRequest &r) {
        if (r.target == kStatusPath)
            return ScriptedReply::json(R"({"status":0})");
        return ScriptedReply::json(R"({"status":10904,"message":"full"})");
    });
    useServer(server);
    R9Session *session = R9Session::instance();
    session->requestSuccessful();

    for (int i = 0; i < 2; ++i) {
        int calls = 0;
        // A failing QCOMPARE leaves only the lambda, before calls is raised, so the wait for calls
        // below then fails too.
        Request::get(QStringLiteral("/api/x"))->sendWithCallback<Nothing>(session, [&](const EmptyResult &r) {
            QCOMPARE(int(r.errorCode()), 28);
            ++calls;
        });
        QTRY_COMPARE(calls, 1);
        QTRY_COMPARE(statusChecks(server), i + 1);
        // The check's answer is handled before the next failure.
        QTRY_VERIFY_WITH_TIMEOUT(session->networkAccessManager()->findChildren<Request *>().isEmpty(), 20000);
    }
    QCOMPARE(statusChecks(server), 2);
}

void TestSession::failedCheckEmitsTimeout_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("netErrCode"); // of sessionTimeout; 0: the check ends nothing

    // The service says the session is not valid.
    QTest::newRow("envelope failure") << 200 << QByteArray(R"({"status":10904})") << false << 28;
    QTest::newRow("envelope 10907") << 200 << QByteArray(R"({"status":10907})") << false << 22;
    // Both statuses arrive as code 4, the same code an HTTP 500 gets. Since a 500 must not end the
    // session, the code alone cannot decide; the HTTP status has to be considered.
    QTest::newRow("forbidden") << 403 << QByteArray("{}") << false << 4;
    QTest::newRow("unauthorised") << 401 << QByteArray("{}") << false << 4;
    // No answer about the session: the network or the service is in trouble.
    QTest::newRow("service unavailable") << 503 << QByteArray("{}") << false << 0;
    QTest::newRow("server error") << 500 << QByteArray("{}") << false << 0;
    QTest::newRow("connection dropped") << 200 << QByteArray() << true << 0;
    // The HTTP status is a success, but the body is not the service's JSON, so it says nothing
    // about the session.
    QTest::newRow("not the service (HTML)") << 200 << QByteArray("<html>portal</html>") << false << 0;
    QTest::newRow("ok") << 200 << QByteArray(R"({"status":0})") << false << 0;
}

// Reports a failure by hand to start one check, lets the server answer it as the row says, and
// looks at sessionTimeout. A conclusive answer emits it once; an inconclusive one emits nothing
// and leaves the session ready to ask again.
void TestSession::failedCheckEmitsTimeout()
{
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    QFETCH(int, netErrCode);

    LocalHttpServer server([&](const RawHttpRequest &) {
        ScriptedReply reply = ScriptedReply::json(body, httpStatus);
        reply.drop = drop;
        return reply;
    });
    useServer(server);
    R9Session *session = R9Session::instance();
    session->requestSuccessful();
    QSignalSpy timeouts(session, &R9Session::sessionTimeout);

    session->requestFailed(EC_TIMEOUT);
    QTRY_COMPARE_WITH_TIMEOUT(statusChecks(server) > 0, true, 5000);
    if (netErrCode != 0)
        QTRY_COMPARE_WITH_TIMEOUT(timeouts.count(), 1, 5000);
    // The check must be finished before the signals are counted, or a row that expects none would
    // pass too early.
    QTRY_VERIFY_WITH_TIMEOUT(session->networkAccessManager()->findChildren<Request *>().isEmpty(), 20000);
    // A failing check never starts the next one by itself.
    const int checks = statusChecks(server);
    QVERIFY(checks == 1 || (drop && checks == 2)); // the network layer may retry a dropped GET once
    // No requestSuccessful() is called here. A second failure in a row normally starts no check,
    // so a new one shows that the inconclusive answer cleared the flag by itself.
    if (netErrCode == 0) {
        QCOMPARE(timeouts.count(), 0);
        // The next failure asks the service again: the check decided nothing.
        session->requestFailed(EC_TIMEOUT);
        QTRY_VERIFY_WITH_TIMEOUT(statusChecks(server) > checks, 5000);
        QTest::qWait(300);
        QCOMPARE(timeouts.count(), 0);
        return;
    }
    QCOMPARE(timeouts.count(), 1);
    // The signal carries the session state first and then the error code that the check ended
    // with.
    QCOMPARE(timeouts.at(0).at(0).value<R9Session::SessionState>(), R9Session::SERVER_SESSION_TIMEOUT);
    QCOMPARE(int(timeouts.at(0).at(1).value<ErrorCode>()), netErrCode);
}

// Sends two requests before the reset and one after it. The server sets its cookie in each reply,
// so the missing cookie in the third request is due to the reset.
void TestSession::resetKeepsLoginValuesAndDropsCookies()
{
    LocalHttpServer server([](const RawHttpRequest &) {
        ScriptedReply r = ScriptedReply::json(R"({"status":0})");
        r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("JSESSIONID=abcdefghijkl; Path=/")));
        return r;
    });
    useServer(server);
    R9Session *session = R9Session::instance();
    session->setSessionKey("key");
    session->setXsrfToken("token");
    session->setUser(User(7, QStringLiteral("alice"), QStringLiteral("TST"), QDateTime()));

    // Waits for the answer before returning, so the cookie from one reply is stored before the
    // next request is built.
    auto sendOne = [&]() {
        int calls = 0;
        Request::get(QStringLiteral("/c"))->sendWithCallback<Nothing>(session, [&](const EmptyResult &) { ++calls; });
        QTRY_COMPARE(calls, 1);
    };
    sendOne();
    sendOne();
    session->resetSession();
    QVERIFY(session->networkAccessManager()->objectName().startsWith(QLatin1String("NAM-r")));
    sendOne();

    QCOMPARE(server.requests().size(), 3);
    // The first request has no cookie yet, the second returns the one from the first reply, and
    // the third starts again without any.
    QVERIFY(!server.requests().at(0).headers.contains("cookie"));
    QCOMPARE(server.requests().at(1).headers.value("cookie"), QByteArray("JSESSIONID=abcdefghijkl"));
    QVERIFY(!server.requests().at(2).headers.contains("cookie"));

    QCOMPARE(session->sessionKey(), QByteArray("key"));
    QCOMPARE(session->xsrfToken(), QByteArray("token"));
    QCOMPARE(session->userId(), qint64(7));
    QCOMPARE(session->accountName(), QStringLiteral("alice"));
}

// A reset does not interrupt a running request: it stays with the old client, which lives on until
// a timer deletes it. Only that deletion ends the request, reported once as code 2.
void TestSession::requestsOnReplacedClientReportAbort()
{
    LocalHttpServer server([](const RawHttpRequest &) {
        ScriptedReply r;
        r.hang = true;
        return r;
    });
    useServer(server);
    R9Session *session = R9Session::instance();
    // Fetched before the reset, since the session returns the new client afterwards.
    QNetworkAccessManager *old = session->networkAccessManager();
    QPointer<QNetworkAccessManager> oldGuard(old);

    int calls = 0;
    ErrorCode code = EC_OK;
    Request *request = Request::get(QStringLiteral("/hang"));
    // Ten minutes, so that a time-out cannot be what ends the request.
    request->setTimeout(600000);
    request->sendWithCallback<Nothing>(session, [&](const EmptyResult &r) {
        ++calls;
        code = r.errorCode();
    });
    QTRY_COMPARE(server.requests().size(), 1);
    session->resetSession();
    QCOMPARE(calls, 0); // still running on the old client

    // Bring the delayed deletion of the old client forward.
    QTimer *deletion = old->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(deletion);
    // Replaces the timer's long interval, so it fires on the next pass of the event loop.
    deletion->start(0);
    QTRY_VERIFY(oldGuard.isNull());
    QCOMPARE(calls, 1);
    QCOMPARE(int(code), 2);
}

// One reply sets three cookies, two of whose names differ only in case. All three must be stored,
// but just the upper-case one is announced by the signal and logged.
void TestSession::jsessionidSignalAndStorage()
{
    LocalHttpServer server([](const RawHttpRequest &) {
        ScriptedReply r = ScriptedReply::json(R"({"status":0})");
        r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("JSESSIONID=0123456789abcdef; Path=/")));
        r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("jsessionid=s2; Path=/")));
        r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("other=v; Path=/")));
        return r;
    });
    useServer(server);
    R9Session *session = R9Session::instance();
    session->resetSession();
    // Fetched after the reset, so the spy watches the jar that the next request will use.
    QObject *jar = session->networkAccessManager()->cookieJar();
    // The signal is named as text because the jar is known here only as a QObject.
    QSignalSpy seen(jar, SIGNAL(setCookieJsessionidReceived(QNetworkCookie, QUrl)));
    LogCapture log;
    int calls = 0;
    Request::get(QStringLiteral("/c"))->sendWithCallback<Nothing>(session, [&](const EmptyResult &) { ++calls; });
    QTRY_COMPARE(calls, 1);
    // Once for three cookies: the match on the name is case-sensitive.
    QCOMPARE(seen.count(), 1);
    // The log gets the marker with at most eight characters of the session cookie.
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("## R9Session: sid: s01234567")));
    // The cookie value is 0123456789abcdef. Its first eight characters may be logged, so the
    // remaining eight must not occur in any line.
    for (const QString &text : log.texts())
        QVERIFY2(!text.contains(QLatin1String("89abcdef")), qPrintable(text));
    const QList<QNetworkCookie> stored = session->networkAccessManager()->cookieJar()->cookiesForUrl(QUrl(server.url()));
    QStringList names;
    for (const QNetworkCookie &c : stored)
        names << QString::fromLatin1(c.name());
    // The jar's order is not part of the test. Sorting puts upper case before lower case, which
    // gives the expected list.
    names.sort();
    QCOMPARE(names, QStringList({"JSESSIONID", "jsessionid", "other"}));
}

void TestSession::pathsFollowApiVersion_data()
{
    QTest::addColumn<int>("apiVersion");
    QTest::addColumn<QByteArray>("versionPath");
    QTest::addColumn<QByteArray>("statusPath");

    QTest::newRow("older paths") << 1 << QByteArray("/rest/public/1/version/sync")
                                 << QByteArray("/rest/loggedin/1/clientvalidation/loggedin");
    QTest::newRow("built-in 3") << 3 << QByteArray("/api/sync/1/public/version") << kStatusPath;
    // An API version of 0 stands for none configured and leads to the same paths as version 3.
    QTest::newRow("absent") << 0 << QByteArray("/api/sync/1/public/version") << kStatusPath;
}

// Sends one version request and one status check and compares their targets with the row. The same
// body serves both, since the check needs only its status 0.
void TestSession::pathsFollowApiVersion()
{
    QFETCH(int, apiVersion);
    QFETCH(QByteArray, versionPath);
    QFETCH(QByteArray, statusPath);

    LocalHttpServer server([](const RawHttpRequest &) {
        return ScriptedReply::json(R"({"status":0,"data":{"name":"n","version_compatible":"1.0","version_latest":"2.0"}})");
    });
    useServer(server);
    ConfigurationManager config;
    AppLocations locations(&config);
    locations.apiVersion = apiVersion;
    // Set before the first request, because the session takes the API version that selects its
    // paths from here.
    R9Session::s_appLocations = &locations;
    R9Session *session = R9Session::instance();
    session->requestSuccessful();

    QString latest;
    session->getClientVersion([&](const Result<ClientVersionTO_v1> &r) { latest = r.value().versionLatest; });
    // Waiting for the version answer before starting the check fixes the order of the two requests
    // on the server.
    QTRY_COMPARE(latest, QStringLiteral("2.0"));
    session->checkSessionStatus();
    QTRY_COMPARE(server.requests().size(), 2);
    QTest::qWait(100);
    R9Session::s_appLocations = nullptr;

    QCOMPARE(server.requests().at(0).target, versionPath);
    QCOMPARE(server.requests().at(1).target, statusPath);
}

CORVANE_TEST_MAIN(TestSession)
#include "tst_session.moc"
