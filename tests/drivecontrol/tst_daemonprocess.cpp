// The drive supervisor against a small stand-in program that plays the
// daemon: one line of a plan file per start says how that start ends.

#include "TestMain.h"

#include "LogCapture.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "drivecontrol/DaemonProcess.h"

#include <QSignalSpy>

#include <signal.h>

using namespace orbelin::daemon;

namespace {
// Each start appends its process id to "starts", and the resulting line count n picks line n of
// the plan; past the end of the plan it simply runs on. "trapped" is written after the signal
// handling is set, so tests can wait for it. An ignored signal stays ignored across exec, so
// "ignore-term" keeps its process id and needs SIGKILL. The default mode sleeps in short steps
// because a shell runs its trap only between commands.
const char *const standInScript = R"(#!/bin/sh
env > "$STANDIN_DIR/env.$$"
echo $$ >> "$STANDIN_DIR/starts"
n=$(wc -l < "$STANDIN_DIR/starts")
mode=$(sed -n "${n}p" "$STANDIN_DIR/plan")
case "$mode" in
  exit*) exit ${mode#exit } ;;
  crash) kill -KILL $$ ;;
  ignore-term) trap '' TERM; echo $$ >> "$STANDIN_DIR/trapped"; exec sleep 60 ;;
  *) trap 'exit 0' TERM; echo $$ >> "$STANDIN_DIR/trapped"; while :; do sleep 0.05; done ;;
esac
)";
}

class DaemonProcessTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ConfigurationManager> config;
    std::unique_ptr<AppLocations> locations;
    QByteArray originalPath;

    QString standInDir() const { return dir->filePath(QStringLiteral("standin")); }

    // Writes the script under the name "encrypted", which the supervisor searches for. The mode is
    // set explicitly because a newly created file is not executable.
    void installStandIn(const QString &folder)
    {
        QDir().mkpath(folder);
        QFile script(folder + QStringLiteral("/encrypted"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(standInScript);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The original PATH stays at the end, since the script itself needs sed, wc and sleep. The
    // cache is cleared because the supervisor would otherwise go on using the program found for an
    // earlier test's folder.
    void setPath(const QStringList &folders)
    {
        qputenv("PATH", (folders.join(QLatin1Char(':')) + QLatin1Char(':')).toLocal8Bit() + originalPath);
        DaemonProcess::clearExecutableCache();
    }

    // Sets how the coming starts end, one mode for each start: {"exit 3", "run"} makes the first
    // exit with code 3 and the second keep running.
    void plan(const QStringList &modes)
    {
        QFile file(standInDir() + QStringLiteral("/plan"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(modes.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    // Process ids in the order of the starts. Before the first start there is no file, which gives
    // an empty list.
    QList<qint64> starts() const
    {
        QFile file(standInDir() + QStringLiteral("/starts"));
        QList<qint64> pids;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    pids << line.toLongLong();
        }
        return pids;
    }

    // Starts that have set their answer to SIGTERM.
    int trapped() const
    {
        QFile file(standInDir() + QStringLiteral("/trapped"));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

    // Signal 0 only asks whether the process exists. One that has ended but has not been waited
    // for still counts, so 0 means the supervisor has also collected its children.
    int alive() const
    {
        int n = 0;
        for (qint64 pid : starts())
            if (::kill(pid_t(pid), 0) == 0)
                ++n;
        return n;
    }

    // The id 7 shows up again in the expected log file name and in the reported setting. The
    // default key is 16 bytes long; an empty key is for noKeyLaunchesNothing().
    SyncSetting setting(const QByteArray &key = QByteArray(16, '\x5a')) const
    {
        SyncSetting s;
        s.setId(7);
        s.setLocalDir(dir->filePath(QStringLiteral("Sync/Docs")));
        s.setStoredEncryption(1);
        s.setEncryptionKey(key);
        return s;
    }

    // Shrinks the supervisor's second to 10 ms, so a back-off of 1 s takes 10 ms and one of a day
    // still takes 864 s. The watchdog's first run is put off by an hour, out of reach of any test
    // here.
    static DaemonProcess::Timing fast()
    {
        DaemonProcess::Timing t;
        t.secondMs = 10;
        t.killAfterMs = 300;
        t.watchdog.firstRunMs = 3600000;
        return t;
    }

private slots:
    void initTestCase()
    {
        // Saved once, before any test changes PATH, so that setPath() does not pile up folders of
        // earlier tests.
        originalPath = qgetenv("PATH");
        config = std::make_unique<ConfigurationManager>();
        locations = std::make_unique<AppLocations>(config.get());
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        installStandIn(standInDir());
        qputenv("STANDIN_DIR", standInDir().toLocal8Bit());
        setPath({standInDir()});
    }

    void cleanup()
    {
        for (qint64 pid : starts())
            ::kill(pid_t(pid), SIGKILL);
        dir.reset();
    }

    // The storage folder sits next to the local one, with a dot in front and "-encrypted" behind.
    // The path is cleaned first, so "/Work/./a/../Docs" and "/Work/Docs/" give the same result as
    // "/Work/Docs".
    void storageFolder_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("storage");
        QTest::newRow("plain") << "/Work/Docs" << "/Work/.Docs-encrypted";
        QTest::newRow("trailing separator") << "/Work/Docs/" << "/Work/.Docs-encrypted";
        QTest::newRow("dots in the path") << "/Work/./a/../Docs" << "/Work/.Docs-encrypted";
        QTest::newRow("name with dot") << "/Sync/my.photos" << "/Sync/.my.photos-encrypted";
    }

    void storageFolder()
    {
        QFETCH(QString, local);
        QFETCH(QString, storage);
        QCOMPARE(DaemonProcess::storageFolderFor(local), storage);
    }

    void environment()
    {
        plan({"exit 0"});
        QByteArray key = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        SyncSetting s = setting(key);
        // The trailing separator must not reach the daemon: the expected mount path below has
        // none.
        s.setLocalDir(s.localDir() + QLatin1Char('/'));
        DaemonProcess daemon(locations.get(), s, fast(), nullptr);
        // Checked before start(), so it is the constructor that creates the storage folder.
        QVERIFY(QFileInfo(dir->filePath("Sync/.Docs-encrypted")).isDir());
        // The mask keeps the owner, group and other bits and leaves out Qt's separate bits for the
        // current user. Equality therefore means that group and others have no access at all.
        QCOMPARE(QFile::permissions(dir->filePath("Sync/.Docs-encrypted")) & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Set before the start, because the level is handed over in the environment of the new
        // process.
        daemon.setLogLevel(ApplicationLog::WARN);
        daemon.start();
        // The script writes its environment before it adds itself to "starts", so the file is
        // there once a start is listed.
        QTRY_VERIFY(!starts().isEmpty());
        QFile envFile(standInDir() + QStringLiteral("/env.%1").arg(starts().first()));
        QTRY_VERIFY(envFile.size() > 0);
        daemon.stop();
        QVERIFY(envFile.open(QIODevice::ReadOnly));
        QMap<QString, QString> env;
        for (const QByteArray &line : envFile.readAll().split('\n')) {
            // Split at the first equals sign, so a value may contain more of them.
            const int eq = line.indexOf('=');
            if (line.startsWith("VANTOREL_"))
                env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        // The whole map is compared, so a surplus variable with this prefix fails just like a
        // missing one. The 16 key bytes arrive as 32 hex digits, and "%3" in the log file pattern
        // becomes the setting id 7.
        const QMap<QString, QString> expected{
            {"VANTOREL_MOUNT", dir->filePath("Sync/Docs")},
            {"VANTOREL_STORAGE", dir->filePath("Sync/.Docs-encrypted")},
            {"VANTOREL_METHOD", "aes128"},
            {"VANTOREL_KEY", "00112233445566778899aabbccddeeff"},
            {"VANTOREL_LOG_FILE", QString(locations->daemonLogFilePath()).replace("%3", "7")},
            {"VANTOREL_LOG_LEVEL", "WARN"},
            {"VANTOREL_VOLUME_ICON", QCoreApplication::applicationDirPath() + "/folder_icon.png"},
            {"VANTOREL_BRAND", locations->appName},
        };
        QCOMPARE(env, expected);
    }

    // Codes 210, 211 and 217 are reported as they are. An exit with 0 gives 0, death by a signal
    // gives 192, and a code without a meaning of its own, such as 3, gives 195.
    void processEnds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("restartsSoon");
        QTest::newRow("clean exit") << "exit 0" << 0 << true;
        QTest::newRow("killed") << "crash" << 192 << true;
        QTest::newRow("mount folder error backs off 1 s") << "exit 210" << 210 << true;
        QTest::newRow("driver missing waits a day") << "exit 211" << 211 << false;
        QTest::newRow("driver exception") << "exit 217" << 217 << true;
        QTest::newRow("unknown code") << "exit 3" << 195 << true;
    }

    void processEnds()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QFETCH(bool, restartsSoon);
        plan({mode, "run"});
        DaemonProcess daemon(locations.get(), setting(), fast(), nullptr);
        QSignalSpy statuses(&daemon, &IDaemonProcess::daemonStatusChanged);
        daemon.start();
        QVERIFY(daemon.isRunning());
        QTRY_VERIFY(!statuses.isEmpty());
        // The first signal is read, as the restart that follows could bring others.
        QCOMPARE(int(statuses.first().at(1).value<api::status>()), status);
        QCOMPARE(statuses.first().at(0).value<SyncSetting>().id(), 7);
        if (restartsSoon) {
            QTRY_COMPARE(starts().size(), 2);
            QTRY_VERIFY(daemon.processId() > 0);
        } else {
            // At 10 ms a second this covers 20 seconds of back-off, enough to expose a restart
            // that should wait a day.
            QTest::qWait(200);
            QCOMPARE(starts().size(), 1);
            QVERIFY(!daemon.isRunning());
        }
        daemon.stop();
        // stop() clears the reported end, so the status is back at its starting value.
        QCOMPARE(daemon.status(), api::STARTING);
        QTRY_COMPARE(alive(), 0);
    }

    void stopKillsADaemonThatIgnoresTerminate()
    {
        // The second line would let a wrong restart show up as a second start.
        plan({"ignore-term", "run"});
        DaemonProcess::Timing timing = fast();
        timing.killAfterMs = 2000;
        DaemonProcess daemon(locations.get(), setting(), timing, nullptr);
        daemon.start();
        QTRY_COMPARE(alive(), 1);
        // Without this wait SIGTERM could arrive before the script ignores it, and the process
        // would end without being killed.
        QTRY_COMPARE(trapped(), 1);
        QElapsedTimer elapsed;
        elapsed.start();
        daemon.stop();
        // The supervisor counts as stopped at once, although the process lives on until the kill;
        // CRASHED follows when it is really gone.
        QCOMPARE(daemon.status(), api::STARTING);
        QVERIFY(!daemon.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(daemon.status() == api::CRASHED, 6000);
        // The limit is 100 ms below the 2000 ms kill delay, to allow for timer inaccuracy.
        QVERIFY2(elapsed.elapsed() >= 1900, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(alive(), 0);
        QTest::qWait(100);
        QCOMPARE(starts().size(), 1);
    }

    // A start by hand during the back-off launches at once and has to cancel the restart already
    // scheduled, or two daemons would serve the same folder.
    void startDuringPendingRestartLaunchesOnce()
    {
        plan({"exit 216", "run", "run"});
        DaemonProcess::Timing timing = fast();
        timing.secondMs = 100; // the restart is due 200 ms after the exit
        DaemonProcess daemon(locations.get(), setting(), timing, nullptr);
        daemon.start();
        QTRY_COMPARE(daemon.status(), api::DRIVER_ERROR);
        daemon.start();
        QVERIFY(daemon.isRunning());
        QTRY_COMPARE(starts().size(), 2);
        // Twice the 200 ms delay, so a restart that was not cancelled would have fired and used
        // the third line of the plan.
        QTest::qWait(400);
        QCOMPARE(starts().size(), 2);
        QCOMPARE(alive(), 1);
    }

    // Two daemons must not overlap on one folder. A start during the shutdown is remembered, and a
    // second such request adds nothing, so exactly one new process follows.
    void startWhileEndingWaitsForTheEnd()
    {
        plan({"ignore-term", "run"});
        DaemonProcess daemon(locations.get(), setting(), fast(), nullptr);
        daemon.start();
        QTRY_COMPARE(trapped(), 1);
        const qint64 first = daemon.processId();
        daemon.stop();
        daemon.start();
        daemon.start();
        QCOMPARE(starts().size(), 1);
        // Killed after 300 ms; only then the next one starts.
        QTRY_COMPARE(starts().size(), 2);
        // The new start is listed only after the old process is dead and collected.
        QVERIFY(::kill(pid_t(first), 0) != 0);
        QTRY_VERIFY(daemon.processId() > 0 && daemon.processId() != first);
        QCOMPARE(alive(), 1);
        // The new launch does not reset the status that the killed process left.
        QCOMPARE(daemon.status(), api::CRASHED);
    }

    // An empty key is refused before any process is made: the status is set, one critical message
    // is logged, and no later retry follows.
    void noKeyLaunchesNothing()
    {
        plan({"run"});
        LogCapture log;
        DaemonProcess daemon(locations.get(), setting(QByteArray()), fast(), nullptr);
        daemon.start();
        QCOMPARE(daemon.status(), api::FAILED_TO_START);
        QVERIFY(!daemon.isRunning());
        QTest::qWait(100);
        QCOMPARE(starts().size(), 0);
        QCOMPARE(log.texts(QtCriticalMsg).filter("has no usable drive key").size(), 1);
    }

    void executableSearch()
    {
        plan({"exit 0", "exit 0"});
        // A folder of the program's name comes first and must be passed over.
        const QString decoy = dir->filePath("decoy");
        QDir().mkpath(decoy + "/encrypted");
        const QString dataFile = dir->filePath("data");
        QDir().mkpath(dataFile);
        // The temporary QFile closes at once and leaves an empty file without execute permission.
        // It has the right name but must be passed over too, so the third folder wins.
        QFile(dataFile + "/encrypted").open(QIODevice::WriteOnly);
        setPath({decoy, dataFile, standInDir()});
        LogCapture log;
        DaemonProcess daemon(locations.get(), setting(), fast(), nullptr);
        daemon.start();
        QVERIFY(log.contains(QtInfoMsg, "Launching new FS daemon: " + standInDir() + "/encrypted"));
        daemon.stop();
        QTRY_COMPARE(alive(), 0);
    }

    // Only absolute entries of PATH count: "." or an empty entry is the
    // working folder, where anyone may have left a program of that name.
    void relativeSearchEntries_data()
    {
        // "STANDIN" is replaced by the real folder at run time, since the temporary path is not
        // known while the table is filled.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::newRow("dot first") << ".:STANDIN" << true;
        QTest::newRow("empty entry first") << ":STANDIN" << true;
        QTest::newRow("empty entry last") << "STANDIN:" << true;
        QTest::newRow("relative folder first") << "work:STANDIN" << true;
        QTest::newRow("only dot") << "." << false;
        QTest::newRow("only empty entries") << "::" << false;
    }

    void relativeSearchEntries()
    {
        QFETCH(QString, path);
        QFETCH(bool, found);
        plan({"exit 0"});
        // The working folder holds a program of the daemon's name, and so does
        // a relative folder below it.
        const QString work = dir->filePath("cwd");
        installStandIn(work);
        installStandIn(work + "/work");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        // Set directly rather than by setPath(), which would append the original PATH and so
        // change the entries under test.
        qputenv("PATH", QString(path).replace("STANDIN", standInDir()).toLocal8Bit());
        DaemonProcess::clearExecutableCache();
        const QStringList folders = DaemonProcess::searchFolders();
        LogCapture log;
        DaemonProcess daemon(locations.get(), setting(), fast(), nullptr);
        daemon.start();
        // Restored ahead of the remaining checks, because a failing check returns from the test
        // and later ones would run in a deleted folder.
        QVERIFY(QDir::setCurrent(previous));
        for (const QString &folder : folders)
            QVERIFY2(QDir::isAbsolutePath(folder), qPrintable(folder));
        if (found) {
            QVERIFY(log.contains(QtInfoMsg, "Launching new FS daemon: " + standInDir() + "/encrypted"));
            daemon.stop();
            QTRY_COMPARE(alive(), 0);
        } else {
            QCOMPARE(daemon.status(), api::EXECUTABLE_NOT_FOUND);
            QVERIFY(!daemon.isRunning());
        }
        // These are the paths that ".", an empty entry and "work" would give if they were joined
        // with the program name unchecked.
        QVERIFY(!log.contains(QtInfoMsg, "Launching new FS daemon: ./encrypted"));
        QVERIFY(!log.contains(QtInfoMsg, "Launching new FS daemon: /encrypted"));
        QVERIFY(!log.contains(QtInfoMsg, "Launching new FS daemon: work/encrypted"));
    }

    void missingExecutable()
    {
        // Nothing on the search path; init() restores it for the next test.
        qputenv("PATH", dir->filePath("nowhere").toLocal8Bit());
        DaemonProcess::clearExecutableCache();
        LogCapture log;
        DaemonProcess daemon(locations.get(), setting(), fast(), nullptr);
        daemon.start();
        // The first failure does not block the second attempt: both search again and log, which
        // makes the two messages counted below.
        daemon.start();
        QCOMPARE(daemon.status(), api::EXECUTABLE_NOT_FOUND);
        QVERIFY(!daemon.isRunning());
        QCOMPARE(log.count("Could not find executable: /encrypted"), 2);
    }

    // The first start fills the cache, so after the file is removed the search still succeeds and
    // the launch itself fails. That is why the status is FAILED_TO_START and not
    // EXECUTABLE_NOT_FOUND.
    void cachedExecutableRemovedFailsToStart()
    {
        plan({"run", "run"});
        DaemonProcess daemon(locations.get(), setting(), fast(), nullptr);
        daemon.start();
        QTRY_COMPARE(starts().size(), 1);
        daemon.stop();
        // The first process has to be gone, or the next start() would merely be put off until it
        // ends.
        QTRY_COMPARE(alive(), 0);
        QVERIFY(QFile::remove(standInDir() + "/encrypted"));
        daemon.start();
        QTRY_COMPARE(daemon.status(), api::FAILED_TO_START);
        // Held until stopped, so the manager leaves it alone.
        QVERIFY(daemon.isRunning());
        QTest::qWait(100);
        QCOMPARE(starts().size(), 1);
        daemon.stop();
        QVERIFY(!daemon.isRunning());
    }
};

CORVANE_TEST_MAIN(DaemonProcessTest)
#include "tst_daemonprocess.moc"
