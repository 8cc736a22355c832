/*
 * Sends requests through a local proxy that demands Basic credentials and checks what the session
 * does with saved, typed, wrong and cancelled passwords. Each test row resets the session
 * singleton, sets the password the proxy accepts, stores or clears saved credentials, and then
 * sends one or two requests whose proxy dialogs are answered from a list. Session, application
 * proxy and stored settings are shared by all rows, so this preparation must come before the first
 * request.
 */
#include "LocalHttpServer.h"
#include "TestMain.h"

#include "connection/NetProxy.h"
#include "connection/R9Session.h"
#include "connection/Request.h"
#include "core/ServerInfo.h"

#include <QNetworkProxy>
#include <QtTest>

namespace {

struct Answer
{
    QString user;
    QString password;
    bool cancel = false;
};

} // namespace

Q_DECLARE_METATYPE(QList<Answer>)

class TestSessionProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void proxyCredentials_data();
    void proxyCredentials();
    void laterRefusalAsksAgain_data();
    void laterRefusalAsksAgain();

private:
    // One request through the proxy, the user answering the dialogs in turn; its code.
    int sendThroughProxy(const QList<Answer> &answers, int *dialogs);
    void saveCredentials(const QString &password);

    // Read by the proxy's handler through its captured this at each CONNECT; assigning it changes
    // the rule for the next tunnel without restarting the proxy.
    QByteArray m_acceptedPassword = "good";
    std::unique_ptr<LocalHttpServer> m_proxy;
    // A member, because preconnect() gets its address and the session goes on being used in later
    // test functions.
    ServerInfo m_entry;
};

void TestSessionProxy::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("corvane-test"));
    QCoreApplication::setApplicationName(QStringLiteral("sessionproxy"));
    // An HTTP proxy that wants Basic credentials "u:good" for its tunnel and
    // then answers for the origin itself, inside the tunnel.
    m_proxy.reset(new LocalHttpServer([this](const RawHttpRequest &r) {
        // Credentials are checked on CONNECT alone; requests inside an established tunnel are
        // answered with status 0 without a check.
        if (r.method == "CONNECT"
            && r.headers.value("proxy-authorization") != "Basic " + ("u:" + m_acceptedPassword).toBase64()) {
            ScriptedReply refuse = ScriptedReply::json("{}", 407);
            refuse.reason = "Proxy Authentication Required";
            refuse.headers.append(qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"corp\"")));
            return refuse;
        }
        return ScriptedReply::json(R"({"status":0})");
    }, LocalHttpServer::Proxy));
    // Applies to the whole process, hence the reset in cleanupTestCase(). The port comes from the
    // server object, so that has to exist first.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_proxy->port()));
    m_entry = ServerInfo(QStringLiteral("PX"), QStringLiteral("G"), QStringLiteral("Proxied"),
                         QStringLiteral("https://origin.invalid"), false);
    R9Session::instance()->preconnect(&m_entry);
    // The proxy itself answers inside the tunnel with the stand-in's
    // certificate, which names the loopback address, not the origin; the
    // proxy's credentials are the subject here.
    R9Session::instance()->setIgnoreSslErrors(true);
}

void TestSessionProxy::cleanupTestCase()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestSessionProxy::proxyCredentials_data()
{
    QTest::addColumn<QString>("savedPassword"); // empty: nothing saved
    QTest::addColumn<QList<Answer>>("answers");  // what the user types, dialog after dialog
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("savedAfter"); // the stored password afterwards; empty: none for this proxy

    QTest::newRow("saved credentials, no dialog") << "good" << QList<Answer>() << 0
                                                  << int(R9Session::PROXYAUTH_SUCCESS) << "good";
    QTest::newRow("typed, saved after success") << QString() << QList<Answer>({{"u", "good", false}}) << 0
                                                << int(R9Session::PROXYAUTH_SUCCESS) << "good";
    QTest::newRow("saved refused, replaced by typed")
        << "stale" << QList<Answer>({{"u", "good", false}}) << 0 << int(R9Session::PROXYAUTH_SUCCESS) << "good";
    QTest::newRow("cancel resets the session") << QString() << QList<Answer>({{QString(), QString(), true}}) << 12
                                               << int(R9Session::PROXYAUTH_NONE) << QString();
    QTest::newRow("wrong typed, asked again, then cancel")
        << QString() << QList<Answer>({{"u", "bad", false}, {QString(), QString(), true}}) << 12
        << int(R9Session::PROXYAUTH_NONE) << QString();
}

void TestSessionProxy::saveCredentials(const QString &password)
{
    // Removing first makes an empty password mean that nothing is saved, even after a row that
    // stored one under the same host and port.
    NetProxy::removeFromSettings(QStringLiteral("127.0.0.1"), m_proxy->port());
    if (password.isEmpty())
        return;
    NetProxy saved;
    saved.setUrl(QStringLiteral("127.0.0.1"), m_proxy->port());
    saved.setUser(QStringLiteral("u"));
    saved.setPassword(password);
    saved.saveToSettings();
}

int TestSessionProxy::sendThroughProxy(const QList<Answer> &answers, int *dialogs)
{
    R9Session *session = R9Session::instance();
    *dialogs = 0;
    QMetaObject::Connection dialog = connect(session, &R9Session::proxyAuthenticationRequired, this,
                                             [&](QNetworkProxy, QAuthenticator *auth, bool *canceled) {
        // A dialog beyond the end of the list is answered with cancel, so a session that keeps
        // asking still comes to an end. The increment counts it too: with two answers and three
        // dialogs, *dialogs ends at 3.
        const Answer answer = answers.value((*dialogs)++, Answer{QString(), QString(), true});
        *canceled = answer.cancel;
        if (!answer.cancel) {
            auth->setUser(answer.user);
            auth->setPassword(answer.password);
        }
    });

    int calls = 0;
    ErrorCode got = EC_OK;
    Request::get(QStringLiteral("/api/x"))->sendWithCallback<Nothing>(session, [&](const EmptyResult &r) {
        ++calls;
        got = r.errorCode();
    });
    const bool done = QTest::qWaitFor([&]() { return calls > 0; }, 10000);
    // The session outlives this call, and the lambda refers to its arguments; a connection left in
    // place would also answer the next request's dialogs from the old list.
    disconnect(dialog);
    // -1 stands for no answer in time or for a callback that ran more than once, and so differs
    // from the codes the rows expect, 0 and 12.
    return done && calls == 1 ? int(got) : -1;
}

void TestSessionProxy::proxyCredentials()
{
    QFETCH(QString, savedPassword);
    QFETCH(QList<Answer>, answers);
    QFETCH(int, code);
    QFETCH(int, state);
    QFETCH(QString, savedAfter);

    R9Session *session = R9Session::instance();
    session->resetSession(); // a fresh HTTP client without remembered credentials
    // laterRefusalAsksAgain() leaves another password here.
    m_acceptedPassword = "good";
    saveCredentials(savedPassword);

    // Taken after resetSession(), so a different manager later on points to the request itself.
    QNetworkAccessManager *namBefore = session->networkAccessManager();
    int dialogs = 0;
    QCOMPARE(sendThroughProxy(answers, &dialogs), code);
    // An exact count: a missing dialog fails here, and so does an extra one that was cancelled
    // automatically.
    QCOMPARE(dialogs, answers.size());
    QCOMPARE(int(session->proxyAuthState()), state);
    if (code == 12)
        QVERIFY(session->networkAccessManager() != namBefore); // reset by the cancel

    NetProxy stored;
    const bool found = stored.loadFromSettings(QStringLiteral("127.0.0.1"), m_proxy->port());
    QCOMPARE(found, !savedAfter.isEmpty());
    if (found)
        QCOMPARE(stored.password(), savedAfter);
}

void TestSessionProxy::laterRefusalAsksAgain_data()
{
    // A first request ends in a final state; then the proxy wants "u:later" and a
    // second request must get the user asked again, without a logout in between.
    QTest::addColumn<QString>("savedPassword");
    QTest::addColumn<QList<Answer>>("firstAnswers");
    QTest::addColumn<int>("firstState");

    QTest::newRow("after success: the proxy password changed") << "good" << QList<Answer>()
                                                               << int(R9Session::PROXYAUTH_SUCCESS);
    // Through a tunnel the proxy asks again after every wrong password, until
    // the user cancels the dialog.
    QTest::newRow("after failure: two wrong passwords, then cancel")
        << QString() << QList<Answer>({{"u", "bad", false}, {"u", "bad", false}}) << int(R9Session::PROXYAUTH_NONE);
}

void TestSessionProxy::laterRefusalAsksAgain()
{
    QFETCH(QString, savedPassword);
    QFETCH(QList<Answer>, firstAnswers);
    QFETCH(int, firstState);

    R9Session *session = R9Session::instance();
    session->resetSession();
    m_acceptedPassword = "good";
    saveCredentials(savedPassword);
    int dialogs = 0;
    // The code is ignored, as it differs between the rows; the state below settles how the first
    // request ended. In the failure row the third dialog finds no answer and is cancelled.
    sendThroughProxy(firstAnswers, &dialogs);
    QCOMPARE(int(session->proxyAuthState()), firstState);

    m_acceptedPassword = "later";
    // An open tunnel could carry the next request without a new CONNECT, and the proxy would not
    // compare the changed password. Dropping it forces a new tunnel.
    m_proxy->dropConnections();
    QCOMPARE(sendThroughProxy(QList<Answer>({{"u", "later", false}}), &dialogs), 0);
    QVERIFY(dialogs >= 1);
    QCOMPARE(int(session->proxyAuthState()), int(R9Session::PROXYAUTH_SUCCESS));
    // The password typed for the second request has to replace what was stored before, such as
    // "good" in the success row.
    NetProxy stored;
    QVERIFY(stored.loadFromSettings(QStringLiteral("127.0.0.1"), m_proxy->port()));
    QCOMPARE(stored.password(), QStringLiteral("later"));
}

CORVANE_TEST_MAIN(TestSessionProxy)
#include "tst_sessionproxy.moc"
