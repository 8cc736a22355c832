// The first-run wizard of the real client program, driven by real key
// presses on a virtual X display, as a user at the keyboard drives it.

#include "DevService.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <signal.h>

namespace {

const QByteArray kAccounts = R"({"accounts": [{"username": "plain", "password": "plain-pw"}]})";
const int kStepMs = 20000;

} // namespace

class TestWizardKeys : public QObject
{
    Q_OBJECT

private:
    DevService m_service;
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QString m_xdotool;
    std::unique_ptr<QProcess> m_client;

    QString log() const
    {
        QFile file(m_home.path() + "/cache/Calvenor/corvaneclient/corvaneclient.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Runs xdotool with the client's display; its output without the line end.
    QString xdotool(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(m_xdotool, arguments);
        if (!tool.waitForFinished(15000))
            return QString();
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    // Presses a key and waits until the client logs what it did with it.
    bool pressAndWaitFor(const QString &key, const QString &line)
    {
        const int mark = log().size();
        xdotool({"key", "--clearmodifiers", key});
        return QTest::qWaitFor([&]() { return log().mid(mark).contains(line); }, kStepMs);
    }

    static QString page(int position) { return QStringLiteral("WizardView::showPage: position %1 of 5").arg(position); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty())
            QSKIP("needs xdotool (scripts/setup.sh installs it)");
        // A free port; the client finds the stand-in through its settings.
        QVERIFY2(m_service.start(kAccounts), qPrintable(m_service.error()));
        for (const char *folder : {"home", "cache", "config", "data", "run"})
            QDir().mkpath(m_home.path() + "/" + folder);
        QFile::setPermissions(m_home.path() + "/run",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", m_home.path() + "/home");
        m_env.insert("XDG_CACHE_HOME", m_home.path() + "/cache");
        m_env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        m_env.insert("XDG_DATA_HOME", m_home.path() + "/data");
        m_env.insert("XDG_RUNTIME_DIR", m_home.path() + "/run");
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("SSL_CERT_FILE", m_service.caCertificatePath());
        m_env.remove("DBUS_SESSION_BUS_ADDRESS");
        QSettings settings(m_home.path() + "/config/Calvenor/corvaneclient.conf", QSettings::IniFormat);
        settings.setValue("net/server", "CUSTOM");
        settings.setValue("ui/dbg_dialog_server_url", m_service.url());
        settings.setValue("app/log_level", "DBG");
        settings.setValue("feature/encryption", false);
        // A remembered name: the window opens with the focus in the password field.
        settings.setValue("account/save_username", true);
        settings.setValue("account/saved_username", "plain");
    }

    void cleanupTestCase()
    {
        if (m_client && m_client->state() != QProcess::NotRunning) {
            ::kill(pid_t(m_client->processId()), SIGTERM);
            if (!m_client->waitForFinished(20000))
                m_client->kill();
        }
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("client log:\n%s", qPrintable(log().right(4000)));
    }

    void arrowKeysTurnThePages()
    {
        m_client = std::make_unique<QProcess>();
        m_client->setProcessEnvironment(m_env);
        m_client->setProcessChannelMode(QProcess::ForwardedChannels);
        m_client->start(QStringLiteral(CLIENT_PROGRAM), QStringList());
        QVERIFY(m_client->waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&]() { return log().contains("R9Application::on_getClientVersion: current:"); },
                                60000));

        QString window;
        QVERIFY(QTest::qWaitFor(
            [&]() {
                window = xdotool({"search", "--onlyvisible", "--pid", QString::number(m_client->processId()),
                                  "--name", "Calvenor Corvane Client"})
                             .section(QLatin1Char('\n'), 0, 0);
                return !window.isEmpty();
            },
            kStepMs));
        xdotool({"windowfocus", "--sync", window});

        // Typed where the window put the focus, then Return: the first login opens the wizard.
        xdotool({"type", "--delay", "40", "plain-pw"});
        QVERIFY(pressAndWaitFor(QStringLiteral("Return"), page(1)));

        // Right and Left turn the pages whichever button holds the focus.
        for (int position = 2; position <= 5; ++position)
            QVERIFY2(pressAndWaitFor(QStringLiteral("Right"), page(position)), qPrintable(page(position)));
        QVERIFY(pressAndWaitFor(QStringLiteral("Left"), page(4)));
        xdotool({"key", "Tab"}); // the focus moves on to another button or box
        QVERIFY(pressAndWaitFor(QStringLiteral("Right"), page(5)));
        // On the last page Right does nothing; Return takes the default button, Finish.
        const int mark = log().size();
        xdotool({"key", "Right"});
        QTest::qWait(500);
        QVERIFY(!log().mid(mark).contains("WizardView::showPage"));
        QVERIFY(pressAndWaitFor(QStringLiteral("Return"), QStringLiteral("WizardView::finish")));

        ::kill(pid_t(m_client->processId()), SIGTERM);
        QVERIFY(m_client->waitForFinished(20000));
        QCOMPARE(m_client->exitStatus(), QProcess::NormalExit);
    }
};

CORVANE_TEST_MAIN(TestWizardKeys)
#include "tst_wizardkeys.moc"
