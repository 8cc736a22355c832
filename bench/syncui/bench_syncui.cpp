/*
 * Measures how long a sync history view takes to reload its rows and to absorb a live stream of
 * progress reports and executed actions, and how resident memory moves meanwhile. Each timing has
 * a baseline beside it: the bare query for reloads, and callbacks that only add numbers for the
 * stream. The history rows are written before the view is built, and the view is cleared before
 * the stream is played into it. BENCH_RELOADS and BENCH_ACTIONS set the sizes, and results go to
 * stdout.
 */
#include "DatabaseFixture.h"
#include "TestEnvironment.h"

#include "database/SyncHistoryDao.h"
#include "syncui/SyncHistoryView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

void quiet(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The second field of statm counts resident pages, so 25600 pages of 4096 bytes give 100 MiB. An
// unopenable file or a missing field yields 0 rather than an error.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Needs a fresh database: the object rows refer to sync_history_id 1, which must be the id the
// first insert receives.
void fillHistory(int rows)
{
    const QDateTime now = QDateTime::currentDateTime();
    DatabaseFixture::run(QStringLiteral("INSERT INTO sync_history (start_time, state, user_id) VALUES (%1, 3, 1)")
                             .arg(now.addSecs(-3600).toMSecsSinceEpoch()));
    // One transaction around the loop keeps the rows from being committed one at a time.
    QSqlDatabase::database().transaction();
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO sync_history_object (sync_history_id, local_dir, remote_dir, type, state, "
                             "action, timestamp) VALUES (1, ?, ?, 'f', ?, 6, ?)"));
    for (int i = 0; i < rows; ++i) {
        // Values bind by position, so these four calls must keep the order of the placeholders.
        q.addBindValue(QStringLiteral("/home/user/Private/folder/file%1.txt").arg(i));
        q.addBindValue(QStringLiteral("Private: /folder/file%1.txt").arg(i));
        // Every tenth row, starting with row 0, gets state 302, so 1000 rows contain 100 of them.
        q.addBindValue(i % 10 == 0 ? 302 : 1);
        q.addBindValue(now.addSecs(-3000 + i).toMSecsSinceEpoch());
        q.exec();
    }
    QSqlDatabase::database().commit();
}

// The reports for executed[i] sit at indexes 2i and 2i + 1 of reports; runStream depends on this
// pairing.
struct Stream
{
    QList<SyncAction> executed;
    QList<ProgressInfo> reports;
};

// Per action: two transfer reports (start and progress), then its executed row.
Stream makeStream(int actions)
{
    Stream s;
    for (int i = 0; i < actions; ++i) {
        SyncAction a;
        a.actionType = SyncAction::DownloadFile;
        a.name = QStringLiteral("file%1.bin").arg(i);
        a.relativeDir = QStringLiteral("folder");
        a.localBaseDir = QStringLiteral("/home/user/Private");
        a.remoteBaseDir = QStringLiteral("/");
        a.safeName = QStringLiteral("Private");
        ProgressInfo pi;
        pi.activity = ProgressInfo::Activity_ProcessSyncActions_Progress;
        // Copied before shoId and setExecuted are applied below, so both reports carry the action
        // as still unexecuted.
        pi.syncAction = a;
        pi.actionType = a.actionType;
        pi.processed = i;
        pi.bytesToTransfer = qint64(1) << 20;
        pi.bytesTransferred = 0;
        s.reports << pi;
        // The second report stands at 512 KiB of 1 MiB, half way through the transfer.
        pi.bytesTransferred = qint64(1) << 19;
        s.reports << pi;
        a.shoId = i + 1;
        a.setExecuted(SyncAction::STATUS_OK);
        s.executed << a;
    }
    return s;
}

struct Timing
{
    double totalMs = 0;
    double longestMs = 0;
    int events = 0;
};

template <typename Fn>
void timeOne(Timing &t, Fn fn)
{
    QElapsedTimer e;
    e.start();
    fn();
    // Nanoseconds keep the fraction; whole milliseconds would round most short callbacks down to
    // 0.
    const double ms = e.nsecsElapsed() / 1e6;
    t.totalMs += ms;
    t.longestMs = std::max(t.longestMs, ms);
    ++t.events;
}

// Plays the stream in order and times three events per action. Work the two reports post to the
// event queue is run, and so charged, within the third event.
template <typename OnProgress, typename OnExecuted>
Timing runStream(const Stream &s, OnProgress onProgress, OnExecuted onExecuted)
{
    Timing t;
    for (int i = 0; i < s.executed.size(); ++i) {
        timeOne(t, [&] { onProgress(s.reports.at(2 * i)); });
        timeOne(t, [&] { onProgress(s.reports.at(2 * i + 1)); });
        timeOne(t, [&] {
            onExecuted(s.executed.at(i));
            // Deferred deletions are sent explicitly because processEvents does not carry them out
            // when called outside a running event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        });
    }
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    // Must be set before QApplication is constructed, which is when the platform plugin is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // Line buffering shows each result as soon as it is printed, even when stdout is a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int actions = qEnvironmentVariableIsSet("BENCH_ACTIONS") ? qEnvironmentVariableIntValue("BENCH_ACTIONS")
                                                                   : 10000;
    const int reloads = qEnvironmentVariableIsSet("BENCH_RELOADS") ? qEnvironmentVariableIntValue("BENCH_RELOADS")
                                                                   : 200;

    DatabaseFixture fixture;
    TestUser user;
    user.id = 1;
    SyncHistoryDao dao(fixture.open(), &user);
    fillHistory(1000);
    const QDateTime from(QDate::currentDate(), QTime(0, 0));

    // 1. Reloads against the query alone.
    QElapsedTimer e;
    e.start();
    int rows = 0;
    for (int i = 0; i < reloads; ++i)
        rows += dao.getSyncHistoryObjects(from, from.addDays(1), 1000).size();
    const double queryMs = e.nsecsElapsed() / 1e6 / reloads;

    SyncHistoryView view(&dao);
    view.resize(900, 500);
    view.show();
    QCoreApplication::processEvents();
    // One-off costs of the first updates stay out of both the timing and the starting memory
    // figure.
    for (int i = 0; i < 5; ++i) { // warm up
        view.updateModel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    const double before = residentMiB();
    e.restart();
    // Each reload with the events it posts, as the event loop would run them.
    for (int i = 0; i < reloads; ++i) {
        view.updateModel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    const double reloadMs = e.nsecsElapsed() / 1e6 / reloads;
    const double after = residentMiB();
    std::printf("reload of %d rows: %.1f ms (query alone %.1f ms); resident %.1f MiB before, %.1f MiB after %d "
                "reloads\n",
                rows / reloads, reloadMs, queryMs, before, after, reloads);

    // 2. The live stream.
    const Stream stream = makeStream(actions);
    // Volatile keeps the compiler from dropping the baseline callbacks, whose sum is never read.
    volatile qint64 sink = 0;
    const Timing bare = runStream(
        stream, [&](const ProgressInfo &pi) { sink += pi.processed; }, [&](const SyncAction &a) { sink += a.shoId; });
    view.clear();
    const Timing live = runStream(
        stream, [&](const ProgressInfo &pi) { view.on_syncProgress(true, pi); },
        [&](const SyncAction &a) { view.on_syncExecutedOne(true, QString(), a); });
    // With 10000 actions the averages are taken over 30000 events.
    std::printf("%d events (%d executed actions, %d transfer reports): with the view %.3f ms per event, "
                "longest %.2f ms; without %.5f ms per event, longest %.3f ms\n",
                live.events, actions, 2 * actions, live.totalMs / live.events, live.longestMs, bare.totalMs / bare.events,
                bare.longestMs);
    std::printf("resident after the stream: %.1f MiB\n", residentMiB());
    return 0;
}
