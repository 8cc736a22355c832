#pragma once

// Helpers that the parts of the sync engine (Syncher*.cpp) share; not for
// other users.

#include "core/TextUtil.h"
#include "database/FileObject.h"
#include "sync/ProgressInfo.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QSet>
#include <QString>
#include <QStringList>

// The local scan, made on a worker thread.
struct LocalScan
{
    FileObjectHash map;
    bool ok = false;
    QStringList undecodable;
    QStringList twins;
    QSet<QString> unlisted;
    int files = 0;
    int folders = 0;
};

namespace syncher_internal {

// Shared by every engine of the process: when events were last processed,
// and the activity of the previous check.
inline QElapsedTimer &progressTimer()
{
    static QElapsedTimer timer;
    return timer;
}
inline int &previousActivity()
{
    static int activity = ProgressInfo::Activity_Idle;
    return activity;
}

// In a loop over every path a report (a signal with a copy of the progress
// record, which the scheduler forwards) costs more than the path's own
// work: one at a change of activity, then one a slice.
inline bool progressDue(int activity)
{
    const QElapsedTimer &timer = progressTimer();
    return activity != previousActivity() || !timer.isValid() || timer.elapsed() >= 20;
}

// Gives the pages of freed memory back to the system: called on a worker
// after it freed a run's large structures, which would otherwise stay in
// that worker's heap, unused by the other threads, until the process ends.
void returnFreedMemory();

inline QString pathText(const QString &path)
{
    return escapeNonPrintable(path);
}

inline QString lastPathPart(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

// Runs the events of the GUI thread until the work is done. The caller must
// test its guard afterwards: anything, even its own deletion, may have run.
template<typename T>
void waitInEventLoop(const QFuture<T> &future)
{
    if (future.isFinished())
        return;
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // The watcher reports through events, so a finish before exec() still
    // reaches the loop.
    watcher.setFuture(future);
    loop.exec();
}

} // namespace syncher_internal
