/*
 * Runs the drive check in a cycle of two single-shot timers: nextRun starts a worker thread,
 * runLimit bounds the wait for its result, and finish() counts the outcome and arms nextRun again.
 * The worker reports back through a shared channel, as a queued call on the watchdog's own thread.
 * Run numbers and the running flag make sure that one run is counted once.
 */
#include "drivecontrol/FileSystemWatchdog.h"

#include "core/CrashClient.h"

#include "drivecontrol/DriveCheck.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <thread>

// Shared with the worker thread, which may outlive the watchdog while it
// hangs in a file call.
struct FileSystemWatchdog::Channel
{
    QMutex mutex;
    // Null once the watchdog is destroyed; guarded by mutex.
    FileSystemWatchdog *owner = nullptr;
    // A worker is still in its file calls; guarded by mutex.
    bool busy = false;
};

FileSystemWatchdog::FileSystemWatchdog(const QString &mountFolder, const QString &storageFolder, QObject *parent)
    : FileSystemWatchdog(mountFolder, storageFolder, Timing(), parent)
{
}

FileSystemWatchdog::FileSystemWatchdog(const QString &mountFolder, const QString &storageFolder,
                                       const Timing &timing, QObject *parent)
    : QObject(parent)
    , mountFolder(mountFolder)
    , storageFolder(storageFolder)
    , timing(timing)
    , nextRun(new QTimer(this))
    , runLimit(new QTimer(this))
    , channel(std::make_shared<Channel>())
{
    channel->owner = this;
    nextRun->setSingleShot(true);
    runLimit->setSingleShot(true);
    connect(nextRun, &QTimer::timeout, this, &FileSystemWatchdog::runTest);
    connect(runLimit, &QTimer::timeout, this, &FileSystemWatchdog::runTimedOut);
    qInfo("Watchdog started");
    nextRun->start(int(timing.firstRunMs * timing.timeScale));
}

FileSystemWatchdog::~FileSystemWatchdog()
{
    // Waits for a worker that is just posting its result; later workers find no owner and post
    // nothing.
    QMutexLocker lock(&channel->mutex);
    channel->owner = nullptr;
}

int FileSystemWatchdog::nextInterval(int interval)
{
    // Grows by 1.4 up to the cap: 1500 becomes 2100, then 2940 ms.
    return std::min(int(interval * 1.4), maxIntervalMs);
}

void FileSystemWatchdog::runTest()
{
    bool busy = false;
    {
        QMutexLocker lock(&channel->mutex);
        busy = channel->busy;
        channel->busy = true;
    }
    if (busy) {
        // The last run's worker still hangs in the drive.
        qCritical("File system check of '%s' is still blocked in the last run", qUtf8Printable(mountFolder));
        // Counts as a failure and arms the next try; busy stays set until the hanging worker
        // returns.
        finish(false);
        return;
    }
    const int run = ++currentRun;
    running = true;
    std::thread([channel = channel, mount = mountFolder, storage = storageFolder, run] {
        orbelin::crash::protectThread();
        DriveCheck check(mount, storage);
        const bool ok = check.run();
        // Held while posting, so the owner cannot be destroyed between the null test and the call.
        QMutexLocker lock(&channel->mutex);
        channel->busy = false;
        if (FileSystemWatchdog *owner = channel->owner)
            QMetaObject::invokeMethod(owner, [owner, run, ok] { owner->runFinished(run, ok); }, Qt::QueuedConnection);
    }).detach();
    runLimit->start(int(timing.runLimitMs * timing.timeScale));
}

void FileSystemWatchdog::runFinished(int run, bool ok)
{
    // A late result of a run that already timed out is dropped.
    if (run != currentRun || !running)
        return;
    runLimit->stop();
    running = false;
    finish(ok);
}

void FileSystemWatchdog::runTimedOut()
{
    if (!running)
        return;
    // The worker is not interrupted; it keeps busy set, and its late result is dropped.
    running = false;
    qCritical("File system check of '%s' did not finish within %d ms", qUtf8Printable(mountFolder),
              timing.runLimitMs);
    finish(false);
}

void FileSystemWatchdog::finish(bool ok)
{
    if (ok) {
        if (m_successes == 0)
            qInfo("File system check of '%s' successful", qUtf8Printable(mountFolder));
        m_interval = nextInterval(m_interval);
        m_successiveErrors = 0;
        ++m_successes;
        emit success();
    } else {
        m_interval = baseIntervalMs;
        ++m_successiveErrors;
        emit error(m_successiveErrors);
        // Reset after the signal, so a slot of error() still reads the successes before this
        // failure.
        m_successes = 0;
        // Emitted at the third failure in a row and again at each further one until a success.
        if (m_successiveErrors >= 3)
            emit tooManyErrors();
    }
    nextRun->start(int(m_interval * timing.timeScale));
}
