// The drive control with the real daemon on a real FUSE mount: the
// watchdog on a live drive, a hung daemon, and the whole chain as the
// application wires it, with the sync engine and the stand-in service.

#include "TestMain.h"

#include "../daemon_exe/CtrReference.h"
#include "../sync/SyncHarness.h"
#include "LogCapture.h"
#include "drivecontrol/ClientConnection.h"
#include "drivecontrol/DaemonProcess.h"
#include "drivecontrol/FileSystemDriverManager.h"
#include "drivecontrol/LocalServer.h"
#include "drivecontrol/MountCleanup.h"

#include <QSignalSpy>

#include <signal.h>
#include <unistd.h>

using namespace orbelin::daemon;

namespace {
bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

class DriveTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<LocalServer> server;
    std::unique_ptr<ConfigurationManager> config;
    std::unique_ptr<AppLocations> locations;
    QStringList mounts;

    SyncSetting setting(const QString &name, const QByteArray &key) const
    {
        SyncSetting s;
        s.setId(1);
        s.setLocalDir(dir->filePath(name));
        s.setStoredEncryption(1);
        s.setEncryptionKey(key);
        QDir().mkpath(s.localDir());
        return s;
    }

    QString daemonLogs() const
    {
        QString all;
        const QString cache = QFileInfo(locations->daemonLogFilePath()).absolutePath();
        for (const QString &name : QDir(cache).entryList({"*.daemon.*.log"}, QDir::Files))
            all += QString::fromUtf8(readAll(cache + "/" + name));
        return all;
    }

private slots:
    void initTestCase()
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("no FUSE device");
        qputenv("PATH", QFileInfo(QStringLiteral(ENCRYPTED_PROGRAM)).absolutePath().toLocal8Bit() + ":"
                            + qgetenv("PATH"));
        DaemonProcess::clearExecutableCache();
        config = std::make_unique<ConfigurationManager>();
        locations = std::make_unique<AppLocations>(config.get());
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        server = std::make_unique<LocalServer>();
        server->listen(QStringLiteral("qelo"));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qWarning("daemon logs:\n%s", qUtf8Printable(daemonLogs()));
        server.reset();
        for (const QString &mount : qAsConst(mounts))
            MountCleanup::detach(mount);
        mounts.clear();
        dir.reset();
    }

    void watchdogProvesALiveDrive()
    {
        DaemonProcess::Timing timing;
        timing.watchdog.firstRunMs = 500;
        timing.watchdog.timeScale = 0.05;
        // Shrunk with the rest, but a check on a busy machine still has 30 s.
        timing.watchdog.runLimitMs = 600000;
        const SyncSetting s = setting("Live", QByteArray(16, '\x11'));
        mounts << s.localDir();
        DaemonProcess daemon(locations.get(), s, timing, nullptr);
        connect(server.get(), &LocalServer::newClient, &daemon, [&daemon](ClientConnection *c) {
            connect(c, &ClientConnection::clientConnected, &daemon,
                    [&daemon](ClientConnection *c, int) { daemon.setClientConnection(c); });
        });
        QSignalSpy statuses(&daemon, &IDaemonProcess::daemonStatusChanged);
        daemon.start();
        // The first check comes 25 ms after the start here, which a slow
        // daemon (a sanitizer build) may not have mounted by then: what is
        // proved is the mounted drive, from its first full check on.
        QTRY_VERIFY_WITH_TIMEOUT(MountCleanup::isMounted(s.localDir()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(daemon.currentWatchdog() && daemon.currentWatchdog()->successes() >= 1, 30000);
        statuses.clear();
        QTRY_VERIFY_WITH_TIMEOUT(statuses.size() >= 5, 30000);
        for (const QList<QVariant> &args : qAsConst(statuses))
            QCOMPARE(args.at(1).value<api::status>(), api::RUNNING);
        QVERIFY(MountCleanup::isMounted(s.localDir()));
        FileSystemWatchdog *watchdog = daemon.currentWatchdog();
        QVERIFY(watchdog);
        QVERIFY(watchdog->successes() >= 5);
        QVERIFY(watchdog->interval() >= 5762);
        // The test files are gone from both sides.
        QCOMPARE(QDir(s.localDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(daemon.storageFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        daemon.stopAndWait(2000);
        QCOMPARE(daemon.status(), api::STOPPED);
        QVERIFY(!MountCleanup::isMounted(s.localDir()));
    }

    void hungDaemonIsKilledAndRestarted()
    {
        DaemonProcess::Timing timing;
        timing.secondMs = 100;
        timing.watchdog.firstRunMs = 300;
        timing.watchdog.runLimitMs = 1000;
        const SyncSetting s = setting("Hung", QByteArray(16, '\x22'));
        mounts << s.localDir();
        DaemonProcess daemon(locations.get(), s, timing, nullptr);
        QList<int> seen;
        connect(&daemon, &IDaemonProcess::daemonStatusChanged, this,
                [&seen](SyncSetting, api::status st) { seen << int(st); });
        daemon.start();
        QTRY_VERIFY_WITH_TIMEOUT(daemon.status() == api::RUNNING, 30000);
        const qint64 hung = daemon.processId();
        QVERIFY(alive(hung));

        // The event loop must go on while the drive hangs.
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = qMax(longestGap, sinceTick.restart());
        });
        ticker.start(20);
        LogCapture log;
        seen.clear();
        QCOMPARE(::kill(pid_t(hung), SIGSTOP), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(hung), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(daemon.status() == api::RUNNING && daemon.processId() != hung, 30000);
        ticker.stop();
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        QVERIFY2(log.texts(QtCriticalMsg).filter("did not finish within 1000 ms").size() >= 1,
                 qPrintable(log.texts().join('\n')));
        QVERIFY(log.contains(QtInfoMsg, "Stopping FS daemon"));
        // Not usable from the first failed check on; killed; running again.
        // A check that ended just before the stop may still report first.
        while (!seen.isEmpty() && seen.first() == int(api::RUNNING))
            seen.removeFirst();
        QVERIFY(seen.size() >= 3);
        QCOMPARE(seen.first(), int(api::STARTING));
        QVERIFY(seen.contains(int(api::CRASHED)));
        QCOMPARE(seen.last(), int(api::RUNNING));
        QVERIFY(MountCleanup::isMounted(s.localDir()));
        daemon.stopAndWait(2000);
    }

    void wiredAsTheApplicationDoes()
    {
        SyncHarness h;
        QVERIFY(h.start());
        const QString local = h.localRoot + QStringLiteral("-encrypted-folder");
        const int id = h.addSetting(QStringLiteral("/"), local, 1);
        QVERIFY(id > 0);
        h.settingId = id;
        mounts << local;
        const SyncSetting stored = h.syncSettingsDao->get(id);
        const QByteArray key = stored.encryptionKey();
        QCOMPARE(key.size(), 16);
        const QString storage = DaemonProcess::storageFolderFor(local);

        // As the application's start-up wires them.
        DaemonProcess::Timing timing;
        timing.watchdog.firstRunMs = 500;
        QPointer<DaemonProcess> daemon;
        auto manager = std::make_unique<FileSystemDriverManager>(
            h.syncSettingsDao.get(),
            [&](const SyncSetting &setting, QObject *parent) {
                daemon = new DaemonProcess(h.locations.get(), setting, timing, parent);
                return daemon.data();
            },
            false);
        manager->setLogLevel(ApplicationLog::INFO);
        connect(server.get(), &LocalServer::newClient, manager.get(), &FileSystemDriverManager::observeClient);
        manager->start();
        h.scheduler.reset(new MultiSyncher(h.locations.get(), h.fileObjectDao.get(), h.syncHistoryDao.get(),
                                           manager.get(), h.fileSafeDao.get(), h.filesafeRI.get(),
                                           h.syncSettingsDao.get()));
        QVERIFY(daemon);

        // Nobody logged in: no drive, no sync.
        LogCapture log;
        QCOMPARE(manager->daemonStatus(stored), api::STARTING);
        QVERIFY(h.sync());
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Sync of %1 skipped as the FS daemon is not running (2).").arg(id)));

        // Login: "ready", mounted, proven.
        manager->setOnline(true);
        QTRY_VERIFY_WITH_TIMEOUT(manager->daemonStatus(stored) == api::RUNNING, 30000);
        QVERIFY(log.texts(QtInfoMsg).filter(QStringLiteral("Daemon with pid '%1' registered").arg(daemon->processId())).size() == 1);
        QVERIFY(MountCleanup::isMounted(local));
        const QByteArray plain = "Only the drive sees this in clear.\n";
        QVERIFY(writeFile(local + "/hello.txt", plain));
        QVERIFY(readAll(storage + "/hello.txt") != plain);
        bool ok = false;
        QCOMPARE(ctrref::decryptStorageFile(storage + "/hello.txt", ctrref::daemonKey(key), &ok), plain);
        QVERIFY(ok);

        // A new client log level reaches the running daemon.
        manager->setLogLevel(ApplicationLog::DBG);
        const QString daemonLog = QString(h.locations->daemonLogFilePath()).replace("%3", QString::number(id));
        QTRY_VERIFY(readAll(daemonLog).contains("Changing log severity to DEBUG"));

        // The service gets the plain file, read through the drive.
        QVERIFY(h.sync());
        QCOMPARE(readAll(h.remote("hello.txt")), plain);

        // The daemon dies during a sync: the sync stops, the drive comes back.
        QVERIFY(writeFile(local + "/second.txt", "second"));
        h.service.control(QStringLiteral("/__control/fault"),
                          {{"endpoint", "upload"}, {"delayMs", 3000}, {"times", 1}});
        const qint64 first = daemon->processId();
        bool killed = false;
        connect(h.scheduler.get(), &MultiSyncher::syncProgress, this, [&](bool, ProgressInfo pi) {
            if (!killed && pi.activity == ProgressInfo::Activity_ProcessSyncActions_Started) {
                killed = true;
                ::kill(pid_t(first), SIGKILL);
            }
        });
        QSignalSpy canceled(h.scheduler.get(), &MultiSyncher::syncCanceled);
        // Every watchdog report is a status signal, changed or not, and a
        // check may find the dead mount (not usable: STARTING) before the
        // process end is handled: the sync stops at the first status that is
        // not RUNNING, and the end itself is reported as a crash.
        QElapsedTimer restart;
        connect(manager.get(), &IFileSystemDriverManager::daemonStatusChanged, this,
                [&](const SyncSetting &, api::status status) {
                    if (status == api::CRASHED && !restart.isValid())
                        restart.start();
                });
        QVERIFY(h.sync());
        QVERIFY(killed);
        QCOMPARE(canceled.size(), 1);
        QVERIFY(!log.texts(QtInfoMsg)
                     .filter(QStringLiteral("Sync of %1 stopped as its FS daemon is no longer running (").arg(id))
                     .isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(restart.isValid(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(manager->daemonStatus(stored) == api::RUNNING, 30000);
        QVERIFY(restart.elapsed() >= 1500);
        QVERIFY(daemon->processId() != first);
        QCOMPARE(readAll(local + "/second.txt"), QByteArray("second"));

        // Logout: unmounted, stopped, not restarted.
        const qint64 second = daemon->processId();
        manager->setOnline(false);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(second), 10000);
        QTRY_COMPARE(manager->daemonStatus(stored), api::STOPPED);
        QVERIFY(!MountCleanup::isMounted(local));
        QTest::qWait(2500);
        QVERIFY(!daemon->isRunning());
        QCOMPARE(manager->daemonStatus(stored), api::STOPPED);

        // At quit nothing outlives the manager.
        manager->setOnline(true);
        QTRY_VERIFY_WITH_TIMEOUT(manager->daemonStatus(stored) == api::RUNNING, 30000);
        const qint64 last = daemon->processId();
        h.scheduler.reset();
        manager.reset();
        QVERIFY(!alive(last));
        QVERIFY(!MountCleanup::isMounted(local));
        QCOMPARE(readAll(storage + "/second.txt").size(), 8 + 6);
    }
};

CORVANE_TEST_MAIN(DriveTest)
#include "tst_drive.moc"
