/*
 * Measures the drive daemons for one or more drives at once: time until they run, memory, how long
 * the event loop is held, and what a check costs against a plain folder. main() sets up the search
 * path, the message counter and one local server, then calls runDrives() once per drive count.
 * runDrives() turns the event loop through waitFor(), so that the signals of daemons and server
 * arrive. The message handler raises criticalLines, which runDrives() prints as the failed checks
 * of each phase.
 */
#include "TestEnvironment.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/KeyDerivation.h"
#include "drivecontrol/ClientConnection.h"
#include "drivecontrol/DaemonProcess.h"
#include "drivecontrol/DriveCheck.h"
#include "drivecontrol/FileSystemDriverManager.h"
#include "drivecontrol/LocalServer.h"
#include "drivecontrol/MountCleanup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace orbelin::daemon;

namespace {

// At file level because the message handler is a plain function pointer, so its lambda can capture
// nothing.
int criticalLines = 0;

// The longest gap between ticks of a 5 ms timer: how long the event loop
// was held.
class LoopWatch
{
public:
    LoopWatch()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            // An idle loop already gives about 5, the interval itself. Ticks at 5, 10 and 55 ms
            // give gaps of 5, 5 and 45, so 45 is kept.
            longest = qMax(longest, now - last);
            last = now;
        });
    }
    void start()
    {
        longest = 0;
        clock.start();
        last = 0;
        timer.start();
    }
    qint64 stop()
    {
        timer.stop();
        return longest;
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

// Turns the event loop until done() holds. done() is asked before the time is looked at, so a
// condition met during the last turn still counts. A predicate that stays false makes this a timed
// run of the loop.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From "VmRSS:    5120 kB" the cut at 6 and the trimming leave "5120 kB", whose first word
        // gives 5120.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Mean milliseconds of one full check over rounds runs.
double checkMs(const QString &mount, const QString &storage, int rounds, int *failures)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) {
        DriveCheck check(mount, storage);
        if (!check.run())
            ++*failures;
    }
    return double(t.nsecsElapsed()) / 1e6 / rounds;
}

void runDrives(int count, AppLocations *locations, LocalServer *server)
{
    QTemporaryDir dir;
    DaemonProcess::Timing timing;
    // The first check at once: the start measures mount and first proof,
    // not the ten-second grace period; then checks every 15 to 60 ms.
    timing.watchdog.firstRunMs = 0;
    timing.watchdog.timeScale = 0.01;
    // QPointer turns null when a daemon is deleted, so the loops below can skip it.
    QList<QPointer<DaemonProcess>> daemons;
    auto manager = std::make_unique<FileSystemDriverManager>(
        nullptr,
        [&](const SyncSetting &setting, QObject *parent) {
            auto *d = new DaemonProcess(locations, setting, timing, parent);
            daemons << d;
            return d;
        },
        true);
    int ready = 0;
    QList<int> runningIds;
    qint64 allReadyMs = -1;
    qint64 allRunningMs = -1;
    QElapsedTimer clock;
    auto connection = QObject::connect(server, &LocalServer::newClient, manager.get(), [&](ClientConnection *c) {
        manager->observeClient(c);
        QObject::connect(c, &ClientConnection::clientConnected, manager.get(), [&](ClientConnection *, int) {
            // Equality records the moment just once: a later connection takes ready past count and
            // leaves the time alone.
            if (++ready == count)
                allReadyMs = clock.elapsed();
        });
    });
    QObject::connect(manager.get(), &IFileSystemDriverManager::daemonStatusChanged, manager.get(),
                     [&](SyncSetting s, api::status st) {
                         // Should a drive report RUNNING again, its id is already listed and it is
                         // not counted twice.
                         if (st == api::RUNNING && !runningIds.contains(s.id())) {
                             runningIds << s.id();
                             if (runningIds.size() == count)
                                 allRunningMs = clock.elapsed();
                         }
                     });
    clock.start();
    for (int i = 1; i <= count; ++i) {
        SyncSetting s;
        s.setId(i);
        s.setLocalDir(dir.filePath(QStringLiteral("Drive%1").arg(i)));
        s.setStoredEncryption(1);
        s.setEncryptionKey(randomBytes(16));
        QDir().mkpath(s.localDir());
        manager->addSetting(s);
    }
    // On timeout the run goes on with what is up; a time still at -1 in the lines below was not
    // reached.
    if (!waitFor([&] { return allRunningMs >= 0; }, 60000)) {
        std::printf("drives %d: not all running after 60 s (%d ready, %d running)\n", count, ready,
                    int(runningIds.size()));
    }
    std::printf("drives %d: %d failed checks on the way (the first check runs at the process start, before the "
                "mount is up)\n", count, criticalLines);
    // Start-up failures are dropped here so that the second count covers the 5 s window alone.
    criticalLines = 0;
    qint64 memory = 0;
    for (const auto &d : daemons)
        memory += d ? residentKiB(d->processId()) : 0;
    std::printf("drives %d: all \"ready\" after %lld ms, all status 1 after %lld ms, %lld KiB resident per daemon\n",
                count, allReadyMs, allRunningMs, memory / count);

    LoopWatch watch;
    int checksBefore = 0;
    // Successes so far, taken away from the later sum to leave those of the 5 s window.
    for (const auto &d : daemons)
        checksBefore += d && d->currentWatchdog() ? d->currentWatchdog()->successes() : 0;
    watch.start();
    waitFor([] { return false; }, 5000);
    const qint64 longest = watch.stop();
    int checksAfter = 0;
    for (const auto &d : daemons)
        checksAfter += d && d->currentWatchdog() ? d->currentWatchdog()->successes() : 0;
    std::printf("drives %d: longest event-loop block %lld ms over 5 s with %d watchdog runs, %d failed\n", count,
                longest, checksAfter - checksBefore, criticalLines);

    if (count == 1 && !daemons.isEmpty() && daemons.first()) {
        const QString mount = dir.filePath(QStringLiteral("Drive1"));
        const QString plain = dir.filePath(QStringLiteral("Plain"));
        QDir().mkpath(plain);
        // Stop the watchdog runs from mixing in.
        delete daemons.first()->currentWatchdog();
        int failures = 0;
        const double onDrive = checkMs(mount, daemons.first()->storageFolder(), 200, &failures);
        // The same checks with one plain folder as both mount and storage: 3 ms on the drive
        // against 0.5 ms here prints x6.0.
        const double onPlain = checkMs(plain, plain, 200, &failures);
        std::printf("ten checks: %.2f ms on the drive, %.2f ms on a plain folder (x%.1f), %d failed\n", onDrive,
                    onPlain, onDrive / onPlain, failures);
    }
    // The server outlives this call; from here on, clients that arrive during the shutdown no
    // longer reach the manager.
    QObject::disconnect(connection);
    QElapsedTimer stopClock;
    stopClock.start();
    // Has to happen before the function returns: the callbacks hold references to locals declared
    // after manager, which would otherwise be destroyed before it.
    manager.reset();
    std::printf("drives %d: stopped and unmounted in %lld ms\n", count, stopClock.elapsed());
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        std::printf("no FUSE device\n");
        return 1;
    }
    // Puts that program's folder first, so a lookup by bare name finds it ahead of one elsewhere
    // in PATH.
    qputenv("PATH", QFileInfo(QStringLiteral(ENCRYPTED_PROGRAM)).absolutePath().toLocal8Bit() + ":" + qgetenv("PATH"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Critical messages are counted, not shown, and lesser ones are dropped, which keeps the
    // output to the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg)
            ++criticalLines;
        if (type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    });
    ConfigurationManager config;
    AppLocations locations(&config);
    LocalServer server;
    server.listen(QStringLiteral("qelo"));
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {1, 8};
    for (int count : counts)
        runDrives(count, &locations, &server);
    return 0;
}
