// The real client program with "Login automatically" on, whose session the
// service ends again and again: each time the client logs in anew by itself,
// without the session dialog and without waiting for a retry.

#include "DevService.h"
#include "RealClient.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QByteArray kAccounts = R"({"accounts": [{"username": "plain", "password": "plain-pw"}]})";
// Long enough for the test to end the session meanwhile on a loaded machine.
const int kHoldMs = 8000;
const QString kLoggedIn = QStringLiteral("LoginController::on_loginFinished: ok: yes");

} // namespace

class TestSessionExpiry : public QObject
{
    Q_OBJECT

private:
    DevService m_service;
    std::unique_ptr<RealClient> m_client;

    // The service holds the next request to the endpoint back for a while and
    // then refuses it, as it refuses a request of an ended session; true once
    // one is held.
    bool holdNextRequest(const QString &endpoint)
    {
        const QJsonObject added = m_service.control(
            "/__control/fault",
            {{"endpoint", endpoint}, {"delayMs", kHoldMs}, {"httpStatus", 403}, {"times", 1}});
        if (!added.value("ok").toBool())
            return false;
        const int id = added.value("id").toInt();
        return QTest::qWaitFor(
            [&]() {
                const QJsonArray faults =
                    m_service.control("/__control/state", {}, false).value("faults").toObject().value("faults").toArray();
                for (const QJsonValue &fault : faults) {
                    if (fault.toObject().value("id").toInt() == id)
                        return fault.toObject().value("hits").toInt() > 0;
                }
                return false;
            },
            150000);
    }

    bool sessionDialogShown() const
    {
        return !RealClient::xdotool({"search", "--onlyvisible", "--name", "^Not Online$"}).isEmpty();
    }

private slots:
    void initTestCase()
    {
        const QString missing = RealClient::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with a secret store (run under with_keyring.sh)");
        QVERIFY2(m_service.start(kAccounts), qPrintable(m_service.error()));
        m_client = std::make_unique<RealClient>(m_service.url(), m_service.caCertificatePath(), true);
        QSettings settings(m_client->settingsPath(), QSettings::IniFormat);
        // "Login automatically": the name, the password and the login at start.
        settings.setValue("account/save_username", true);
        settings.setValue("account/saved_username", "plain");
        settings.setValue("account/save_password", true);
        settings.setValue("app/auto_login", true);
        // Runs every minute: each one asks the service, and finds the session gone.
        settings.setValue("app/sync_interval_minutes", 1);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed() && m_client)
            qInfo("client log:\n%s", qPrintable(m_client->log().right(8000)));
    }

    // The first login stores the password; the wizard makes the settings.
    void firstLoginStoresThePassword()
    {
        QVERIFY(m_client->start());
        QVERIFY(m_client->waitForLog(0, "R9Application::on_getClientVersion: current:"));
        const int mark = m_client->mark();
        RealClient::xdotool({"type", "--delay", "40", "plain-pw"});
        RealClient::key("Return");
        QVERIFY(m_client->waitForLog(mark, "WizardView::showPage: position 1 of 5"));
        for (int position = 2; position <= 5; ++position) {
            RealClient::key("Right");
            QVERIFY(m_client->waitForLog(mark, QStringLiteral("WizardView::showPage: position %1 of 5").arg(position)));
        }
        RealClient::key("Return");
        QVERIFY(m_client->waitForLog(mark, "WizardView::finish"));
        QVERIFY(m_client->stop());
    }

    void everyExpiryEndsInANewLogin()
    {
        int mark = m_client->mark();
        QVERIFY(m_client->start());
        QVERIFY(m_client->waitForLog(mark, "LoginView::evAutoLogin: Try to login automatically"));
        QVERIFY(m_client->waitForLog(mark, kLoggedIn));

        // The service ends the session at different moments of the client's
        // work: while the login's own requests (the safes, the password list)
        // go out, in the middle of a sync run (a new file's upload, held back
        // by the service until the session is gone and then refused), or
        // between runs.
        const QList<QPair<QString, QString>> moments{
            {"right after the login", QString()},
            {"during a sync run", "upload"},
            {"between runs", "MultiSyncher::nextSyncSettingAnalyze: No more sync settings to process."},
            {"during a sync run, again", "upload"},
        };
        int files = 0;
        for (const auto &moment : moments) {
            const QByteArray nameText = moment.first.toUtf8();
            const char *name = nameText.constData();
            if (moment.second == QLatin1String("upload")) {
                QFile file(m_client->home() + QStringLiteral("/Calvenor Corvane/Private/new-%1.txt").arg(++files));
                QVERIFY2(file.open(QIODevice::WriteOnly) && file.write("new") == 3, name);
                file.close();
                QVERIFY2(holdNextRequest(moment.second), name);
            } else if (!moment.second.isEmpty()) {
                QVERIFY2(m_client->waitForLog(mark, moment.second, 150000), name);
            }
            mark = m_client->mark();
            QVERIFY(m_service.control("/__control/sessions/expire").value("ok").toBool());
            QVERIFY2(m_client->waitForLog(mark, "R9Application::on_sessionTimeout: isLoggedIn (autoLogin:1)", 150000),
                     name);
            QVERIFY2(m_client->waitForLog(mark, kLoggedIn), name);
            const QString log = m_client->log().mid(mark);
            QVERIFY2(!log.contains("LoginView::evAutoLogin: Do not login automatically"), name);
            QVERIFY2(!log.contains("R9Application::reloginImpossible"), name);
            // The renewed login's version check was answered at once, not by a retry.
            QVERIFY2(!log.contains("R9Application::on_getClientVersion: failed"), name);
            QVERIFY2(!sessionDialogShown(), name);
            mark += log.indexOf(kLoggedIn);
        }
        QVERIFY(m_client->stop());
    }
};

CORVANE_TEST_MAIN(TestSessionExpiry)
#include "tst_sessionexpiry.moc"
