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

private:
    std::unique_ptr<LocalHttpServer> m_proxy;
    ServerInfo m_entry;
};

void TestSessionProxy::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("corvane-test"));
    QCoreApplication::setApplicationName(QStringLiteral("sessionproxy"));
    // An HTTP proxy that wants Basic credentials "u:good" and then answers for the origin itself.
    m_proxy.reset(new LocalHttpServer([](const RawHttpRequest &r) {
        if (r.headers.value("proxy-authorization") != "Basic " + QByteArray("u:good").toBase64()) {
            ScriptedReply refuse = ScriptedReply::json("{}", 407);
            refuse.reason = "Proxy Authentication Required";
            refuse.headers.append(qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"corp\"")));
            return refuse;
        }
        return ScriptedReply::json(R"({"status":0})");
    }));
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_proxy->port()));
    m_entry = ServerInfo(QStringLiteral("PX"), QStringLiteral("G"), QStringLiteral("Proxied"),
                         QStringLiteral("http://origin.invalid"), false);
    R9Session::instance()->preconnect(&m_entry);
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

void TestSessionProxy::proxyCredentials()
{
    QFETCH(QString, savedPassword);
    QFETCH(QList<Answer>, answers);
    QFETCH(int, code);
    QFETCH(int, state);
    QFETCH(QString, savedAfter);

    R9Session *session = R9Session::instance();
    session->resetSession(); // a fresh HTTP client without remembered credentials
    NetProxy::removeFromSettings(QStringLiteral("127.0.0.1"), m_proxy->port());
    if (!savedPassword.isEmpty()) {
        NetProxy saved;
        saved.setUrl(QStringLiteral("127.0.0.1"), m_proxy->port());
        saved.setUser(QStringLiteral("u"));
        saved.setPassword(savedPassword);
        saved.saveToSettings();
    }

    int dialogs = 0;
    QNetworkAccessManager *namBefore = session->networkAccessManager();
    QMetaObject::Connection dialog = connect(session, &R9Session::proxyAuthenticationRequired, this,
                                             [&](QNetworkProxy, QAuthenticator *auth, bool *canceled) {
        const Answer answer = answers.value(dialogs++, Answer{QString(), QString(), true});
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
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    disconnect(dialog);

    QCOMPARE(int(got), code);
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

CORVANE_TEST_MAIN(TestSessionProxy)
#include "tst_sessionproxy.moc"
