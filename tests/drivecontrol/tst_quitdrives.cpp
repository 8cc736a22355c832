// Quitting the client program with several encrypted folders: each drive's stop
// is reported while the other drives are still looked up, so no drive may be
// freed before all have stopped. The program ends with 0 and leaves no dump.

#include "ClientProfile.h"
#include "TestMain.h"

#include "drivecontrol/MountCleanup.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

class TestQuitDrives : public QObject
{
    Q_OBJECT

private:
    ClientProfile m_profile;
    QStringList m_folders;
    std::unique_ptr<QProcess> m_client;

    QString log() const { return m_profile.log(); }

private slots:
    void initTestCase()
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("needs a FUSE device (read and write access to /dev/fuse)");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs the keyring wrapper");
        m_profile.create();
        // Three encrypted settings, each with its own key in the secret
        // store, set to stay readable offline so that the drives start
        // without a login.
        QList<ClientProfile::EncryptedFolder> folders;
        int i = 0;
        for (const char *name : {"First", "Second", "Third"}) {
            m_folders << m_profile.path(QStringLiteral("home/") + QLatin1String(name));
            QDir().mkpath(m_folders.last());
            folders.append({QStringLiteral("safe-%1").arg(i), QStringLiteral("Safe %1").arg(i), QStringLiteral("TEAMSAFE"),
                            m_folders.last(), QByteArray()});
            ++i;
        }
        QVERIFY(m_profile.write({{QStringLiteral("app/log_level"), QStringLiteral("DBG")},
                                 {QStringLiteral("feature/encryption"), true},
                                 {QStringLiteral("app/decrypt_when_offline"), true}},
                                folders));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("client log:\n%s", qPrintable(log().right(12000)));
        if (m_client && m_client->state() != QProcess::NotRunning) {
            m_client->kill();
            m_client->waitForFinished(5000);
        }
        for (const QString &folder : qAsConst(m_folders)) {
            if (MountCleanup::isMounted(folder))
                MountCleanup::detach(folder);
        }
    }

    void quitWithSeveralDrivesEndsCleanly()
    {
        m_client = std::make_unique<QProcess>();
        m_client->setProcessEnvironment(m_profile.environment());
        m_client->setProcessChannelMode(QProcess::ForwardedChannels);
        m_client->start(QStringLiteral(CLIENT_PROGRAM), QStringList());
        QVERIFY(m_client->waitForStarted(10000));
        for (const QString &folder : qAsConst(m_folders))
            QTRY_VERIFY_WITH_TIMEOUT(MountCleanup::isMounted(folder), 30000);
        const QRegularExpression registered(QStringLiteral("Daemon with pid .\\d+. registered"));
        QTRY_VERIFY_WITH_TIMEOUT(log().count(registered) >= m_folders.size(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Started out-of-process exception handler."), 15000);

        // The quit of the Quit action, as SIGTERM starts it.
        QCOMPARE(::kill(pid_t(m_client->processId()), SIGTERM), 0);
        QVERIFY(m_client->waitForFinished(30000));
        QCOMPARE(m_client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_client->exitCode(), 0);
        QVERIFY(log().contains("R9Application shutdown"));
        for (const QString &folder : qAsConst(m_folders))
            QVERIFY2(!MountCleanup::isMounted(folder), qPrintable(folder));
        QCOMPARE(log().count(QStringLiteral("FS daemon finished with return value 0")), m_folders.size());
        // No crash, so nothing for the next start to offer.
        QCOMPARE(QDir(m_profile.cacheFolder()).entryList({QStringLiteral("*.dmp")}, QDir::Files), QStringList());
    }
};

CORVANE_TEST_MAIN(TestQuitDrives)
#include "tst_quitdrives.moc"
