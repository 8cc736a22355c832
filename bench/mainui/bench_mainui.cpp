// Costs of the main window: progress reports on the GUI thread, and the
// client idling in the tray.
#include "OfflineClient.h"
#include "TestEnvironment.h"

#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/ConfigurationManager.h"
#include "mainui/StatusAction.h"
#include "mainui/StatusBarView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Emits the engine's progress signal, as the scheduler passes it on.
class Reporter : public QObject
{
    Q_OBJECT
signals:
    void syncProgress(bool ok, ProgressInfo pi);
public slots:
    // The receiver for the baseline: it leaves only the cost of emitting the signal and passing
    // the ProgressInfo.
    void ignore(bool, ProgressInfo) {}
};

// Sender and receivers live in one thread, so the slots run inside emit and their work is in the
// returned time. The loop does not process events itself, so a repaint that a slot merely
// schedules is not.
qint64 reportMs(Reporter &reporter, int count)
{
    ProgressInfo pi;
    pi.activity = ProgressInfo::Activity_ProcessSyncActions_Progress;
    pi.safeName = QStringLiteral("Private");
    pi.safeType = QStringLiteral("PRIVATE");
    pi.actionType = SyncAction::UploadFile;
    pi.actionTypeName = QStringLiteral("upload");
    pi.itemName = QStringLiteral("Annual report.pdf");
    pi.total = count;
    pi.bytesToTransfer = 12 * 1048576;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        pi.processed = i;
        // The last of 100,000 reports gives 9,999,900 bytes, which stays below the 12,582,912 to
        // transfer.
        pi.bytesTransferred = i * 100;
        emit reporter.syncProgress(true, pi);
    }
    return clock.elapsed();
}

void benchProgress()
{
    const int count = 100000;
    // Two reporters keep the connections apart, so the baseline run never reaches the views.
    Reporter empty;
    QObject::connect(&empty, &Reporter::syncProgress, &empty, &Reporter::ignore);
    Reporter views;
    StatusBarView bar(nullptr); // the history is read only at a run's end
    StatusAction action;
    QObject::connect(&views, &Reporter::syncProgress, &bar, &StatusBarView::on_syncProgress);
    QObject::connect(&views, &Reporter::syncProgress, &action, &StatusAction::on_syncProgress);
    bar.show();
    const qint64 baseMs = reportMs(empty, count);
    const qint64 viewMs = reportMs(views, count);
    // The baseline is printed but not subtracted: 250 ms for 100,000 reports shows as 2.50 us
    // each, dispatch included.
    std::printf("progress: %d reports: empty slot %lld ms, status bar + tray entry %lld ms (%.2f us each)\n", count,
                baseMs, viewMs, viewMs * 1000.0 / count);
    // The child processes write to the same output later; flushing now keeps this line ahead of
    // theirs when the output is buffered.
    std::fflush(stdout);
}

QString residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // A line such as "VmRSS:   51234 kB" loses its six-character label and the padding, and "51234
    // kB" is returned with its unit.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return QStringLiteral("?");
}

// One idle child: runs the loop for the time given, then reports its own
// CPU time (user + system) and resident memory.
int idleChild(const QString &mode, int seconds, AppLocations *locations, ApplicationLog *log)
{
    // Locals are destroyed in reverse order, so the window goes before the client that created it.
    std::unique_ptr<OfflineClient> client;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSystemTrayIcon> tray;
    // Any mode other than "client" gets the bare tray icon, the floor to compare the client with.
    if (mode == QLatin1String("client")) {
        client = std::make_unique<OfflineClient>(locations, log);
        window = client->newWindow();
        OfflineClient::logIn(client->login, *window);
        window->hide();
    } else {
        tray = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/res/tray/idle.png")));
        tray->show();
    }
    // Taken after the setup, so that start-up and login stay out of the CPU figure. The resident
    // memory printed below does include what they left behind.
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    // User time rising from 400 to 430 ms and system time from 100 to 110 ms gives 40 ms.
    const double cpu = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    std::printf("idle %s: cpu %.1f ms over %d s, rss %s\n", qPrintable(mode), cpu, seconds, qPrintable(residentKb()));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    AppLocations locations(&config);
    ApplicationLog log(locations);
    R9Application app(&log, &locations, argc, argv);
    // The idle client has only a hidden window, and the process must live until its own timer
    // quits it.
    app.setQuitOnLastWindowClosed(false);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    const QStringList args = app.arguments();
    // The program starts itself again with this switch; such a child only idles and never reaches
    // the progress benchmark or starts children.
    if (args.size() > 2 && args.at(1) == QLatin1String("--idle"))
        return idleChild(args.at(2), args.value(3, QStringLiteral("60")).toInt(), &locations, &log);

    const int seconds = args.value(1, QStringLiteral("60")).toInt();
    benchProgress();
    QList<QProcess *> children;
    // CPU time and resident memory are figures of a whole process, so each mode gets its own. Both
    // idle side by side, after the progress benchmark has ended and can no longer disturb them.
    for (const char *mode : {"client", "bare"}) {
        auto *child = new QProcess(&app);
        child->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child->start(app.applicationFilePath(), {QStringLiteral("--idle"), QLatin1String(mode), QString::number(seconds)});
        children << child;
    }
    for (QProcess *child : children)
        child->waitForFinished((seconds + 60) * 1000);
    return 0;
}

#include "bench_mainui.moc"
