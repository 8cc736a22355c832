// The login view against servers that cannot prove who they are: a plain
// address is refused before anything is sent and shows as a failed
// connection; a server whose certificate fails the check is named as one
// whose identity could not be verified, never as a time-out, and gets no
// login step.

#include "LoginViewFixture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kAccounts = R"({"accounts": [{"username": "plain", "password": "plain-pw"}]})";
const int kLoginTimeoutMs = 20000;

} // namespace

class TestServerIdentity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void refusedServers_data();
    void refusedServers();

private:
    LoginViewFixture f;
};

void TestServerIdentity::initTestCase()
{
    QVERIFY2(f.start(kAccounts), qPrintable(f.service.error()));
}

void TestServerIdentity::cleanup()
{
    f.clear();
    f.servers()->setCustomServerUrl(f.service.url());
}

void TestServerIdentity::refusedServers_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain address") << "plain" << int(EC_NETWORK) << "Unable to connect to ${SERVICE_NAME}.";
    QTest::newRow("certificate that signs itself")
        << "self-signed" << int(EC_SSL) << "The identity of the ${SERVICE_NAME} server could not be verified.";
}

void TestServerIdentity::refusedServers()
{
    QFETCH(QString, server);
    QFETCH(int, code);
    QFETCH(QString, text);

    // A plain listener: anything sent to the plain address would arrive here.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    connect(&listener, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = listener.nextPendingConnection()) {
            ++connections;
            socket->setParent(&listener);
        }
    });
    QTemporaryDir folder;
    DevService fake;
    if (server == "plain") {
        f.servers()->setCustomServerUrl(QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort()));
    } else {
        QString certificate;
        QString key;
        QVERIFY(DevService::makeSelfSignedCertificate(folder.path(), &certificate, &key));
        fake.useCertificate(certificate, key);
        QVERIFY2(fake.start(kAccounts), qPrintable(fake.error()));
        f.servers()->setCustomServerUrl(fake.url());
    }

    f.makeView();
    QSignalSpy failed(f.controller.get(), &LoginController::loginFailed);
    f.type("usernameInput", QStringLiteral("plain"));
    f.type("passwordInput", QStringLiteral("plain-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&]() { return failed.count() > 0; }, kLoginTimeoutMs));

    QCOMPARE(int(failed.first().at(0).value<ErrorCode>()), code);
    QCOMPARE(f.status(), text);
    QCOMPARE(f.statusName(), QStringLiteral("progressInfoError"));
    QVERIFY(!f.controller->isLoggedIn());
    if (server == "plain") {
        // A connection of ours arrives after any the login had opened before it.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(connections > 0, 10000);
        QCOMPARE(connections, 1);
    } else {
        // The fake server's log answers the test and holds no step of the login.
        QVERIFY(fake.control(QStringLiteral("/__control/requests"), QJsonObject(), false)
                    .contains(QStringLiteral("requests")));
        QCOMPARE(fake.requestedEndpoints(), QStringList());
    }
}

LOGIN_TEST_MAIN(TestServerIdentity)
#include "tst_serveridentity.moc"
