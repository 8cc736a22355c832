// The encrypted drive through the client program itself: a profile with one
// encrypted folder set to stay readable offline, the program started as a
// user starts it, the drive used, and the program ended by SIGTERM.

#include "ClientProfile.h"
#include "DevService.h"
#include "TestMain.h"

#include "../daemon_exe/CtrReference.h"
#include "drivecontrol/DaemonProcess.h"
#include "drivecontrol/MountCleanup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

// Starts the client as a child process and watches it from outside: through mount checks, /proc,
// the log files and the storage folder. The folder m_local and the key kKey tie the steps
// together, as the daemon is found by the folder it serves and the stored file is checked against
// the key. initTestCase has to write the profile before the client starts, and cleanup ends
// whatever a failed test left running or mounted.
const QByteArray kAccounts = R"({"accounts": [{"username": "plain", "password": "plain-pw"}]})";
const QByteArray kKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");

QByteArray readAll(const QString &path)
{
    return ClientProfile::readAll(path);
}

QByteArray procField(qint64 pid, const char *name)
{
    return readAll(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
}

bool alive(qint64 pid)
{
    const QByteArray stat = procField(pid, "stat");
    // The process name in stat stands in parentheses and may itself contain spaces or ')', so the
    // last ')' is the one to look for. The state letter is two characters further: 'S' in "42
    // (encrypted) S 1". A zombie ('Z') has already ended and counts as dead.
    return !stat.isEmpty() && !stat.mid(stat.lastIndexOf(')') + 2).startsWith('Z');
}

// Live daemon processes serving this mount folder, whoever their parent is now.
QList<qint64> daemonsFor(const QString &mount)
{
    const QByteArray wanted = "VANTOREL_MOUNT=" + mount.toLocal8Bit();
    QList<qint64> result;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        // Folders in /proc whose names are not numbers, such as "sys", are no processes. The name
        // read from comm ends with a newline, hence the trimming.
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || procField(pid, "comm").trimmed() != "encrypted" || !alive(pid))
            continue;
        // The entries of environ are separated by NUL bytes. Comparing whole entries keeps a drive
        // on "Private2" from being taken for the one on "Private".
        if (procField(pid, "environ").split('\0').contains(wanted))
            result << pid;
    }
    return result;
}

} // namespace

class TestDriveEndToEnd : public QObject
{
    Q_OBJECT

private:
    DevService m_service;
    ClientProfile m_profile;
    std::unique_ptr<QProcess> m_client;
    QString m_local;
    QString m_storage;

    QString cacheFolder() const { return m_profile.cacheFolder(); }

    // Reads the files anew on each call, so the waiting checks below see lines that were written
    // in the meantime.
    QString logs() const
    {
        QString all = QString::fromUtf8(readAll(cacheFolder() + QStringLiteral("/corvaneclient.log")));
        for (const QString &name : QDir(cacheFolder()).entryList({QStringLiteral("*.daemon.*.log")}, QDir::Files))
            all += QStringLiteral("\n--- %1\n").arg(name) + QString::fromUtf8(readAll(cacheFolder() + '/' + name));
        return all;
    }

private slots:
    void initTestCase()
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("needs a FUSE device (read and write access to /dev/fuse)");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        // Unlike the two conditions above, a missing session bus fails the run instead of skipping
        // it.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs the keyring wrapper");
        QVERIFY2(m_service.start(kAccounts), qPrintable(m_service.error()));

        // The program shares the secret store's session bus with the test.
        m_profile.create();
        m_profile.environment().insert("SSL_CERT_FILE", m_service.caCertificatePath());
        m_local = m_profile.path(QStringLiteral("home/Private"));
        QDir().mkpath(m_local);
        m_storage = DaemonProcess::storageFolderFor(m_local);
        // One encrypted folder, set to stay readable offline, with a known key.
        QVERIFY(m_profile.write({{QStringLiteral("net/server"), QStringLiteral("CUSTOM")},
                                 {QStringLiteral("ui/dbg_dialog_server_url"), m_service.url()},
                                 {QStringLiteral("app/log_level"), QStringLiteral("DBG")},
                                 {QStringLiteral("feature/encryption"), true},
                                 {QStringLiteral("app/decrypt_when_offline"), true}},
                                {{QStringLiteral("private-plain"), QStringLiteral("Private"), QStringLiteral("PRIVATE"),
                                  m_local, kKey}}));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("client and daemon logs:\n%s", qPrintable(logs().right(12000)));
        // The client goes first, so that it cannot react to the end of a daemon that is killed
        // below.
        if (m_client && m_client->state() != QProcess::NotRunning) {
            m_client->kill();
            m_client->waitForFinished(5000);
        }
        // A killed client has no chance to stop its daemon, so the search goes by mount folder.
        // The detach comes last, for a mount that a killed daemon leaves behind.
        for (qint64 pid : daemonsFor(m_local))
            ::kill(pid_t(pid), SIGKILL);
        if (MountCleanup::isMounted(m_local))
            MountCleanup::detach(m_local);
    }

    void driveServesWhileTheProgramRunsAndEndsWithIt()
    {
        m_client = std::make_unique<QProcess>();
        m_client->setProcessEnvironment(m_profile.environment());
        m_client->setProcessChannelMode(QProcess::ForwardedChannels);
        m_client->start(QStringLiteral(CLIENT_PROGRAM), QStringList());
        QVERIFY(m_client->waitForStarted(10000));

        // Nobody logs in: the drive comes up because it stays readable offline.
        QTRY_VERIFY_WITH_TIMEOUT(MountCleanup::isMounted(m_local), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(daemonsFor(m_local).size() == 1, 10000);
        const qint64 daemon = daemonsFor(m_local).first();
        // The pid ties the log line to the daemon found above. The wait also keeps the SIGTERM
        // below from arriving before the client knows its daemon.
        QTRY_VERIFY_WITH_TIMEOUT(
            logs().contains(QStringLiteral("Daemon with pid '%1' registered").arg(daemon)), 15000);

        // What is written through the drive is stored enciphered under the setting's key.
        const QByteArray plain = "Written through the client's drive.\n";
        {
            // The block closes the file, which writes out what QFile still buffers, before it is
            // read back.
            QFile file(m_local + QStringLiteral("/note.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(plain), qint64(plain.size()));
        }
        QCOMPARE(readAll(m_local + QStringLiteral("/note.txt")), plain);
        const QByteArray stored = readAll(m_storage + QStringLiteral("/note.txt"));
        // The stored file is 8 bytes longer than the text, so the 36 bytes written here give 44.
        QCOMPARE(stored.size(), 8 + plain.size());
        QVERIFY(!stored.contains(plain));
        bool ok = false;
        // The reference code deciphers the file from the key in the profile, without the drive, so
        // a daemon running with another key would fail here.
        QCOMPARE(ctrref::decryptStorageFile(m_storage + QStringLiteral("/note.txt"), ctrref::daemonKey(kKey), &ok), plain);
        QVERIFY(ok);

        // SIGTERM ends the program normally, and the drive with it.
        QCOMPARE(::kill(pid_t(m_client->processId()), SIGTERM), 0);
        QVERIFY(m_client->waitForFinished(20000));
        // QProcess reports a program that dies from a signal as CrashExit, so this shows that the
        // client handled SIGTERM and left by itself.
        QCOMPARE(m_client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_client->exitCode(), 0);
        // The daemon is not a child of the test, so its end can only be polled through its pid.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(daemon), 5000);
        QCOMPARE(daemonsFor(m_local), QList<qint64>());
        QVERIFY(!MountCleanup::isMounted(m_local));
        // Asked to stop, not killed: it unmounted itself and ended with 0.
        QVERIFY(logs().contains(QStringLiteral("FS daemon finished with return value 0")));
        QVERIFY(logs().contains(QStringLiteral("FS driver stopped")));
        // The stored file must still decipher once the drive is gone.
        QCOMPARE(ctrref::decryptStorageFile(m_storage + QStringLiteral("/note.txt"), ctrref::daemonKey(kKey)), plain);
    }
};

CORVANE_TEST_MAIN(TestDriveEndToEnd)
#include "tst_driveendtoend.moc"
