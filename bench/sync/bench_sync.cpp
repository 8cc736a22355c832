#include "SyncHarness.h"
#include "TestEnvironment.h"

#include "database/FileObjectDao.h"
#include "database/R9Database.h"

#include <QNetworkAccessManager>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <time.h>

namespace {

// The clock of the BENCH_LOG lines.
QElapsedTimer logClock;

// The longest gap between ticks of a 5 ms timer while it runs: how long the
// event loop was held by the engine.
class LoopWatch : public QObject
{
public:
    LoopWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            const qint64 now = m_clock.elapsed();
            const qint64 cpu = threadCpuNs();
            m_longest = qMax(m_longest, now - m_last);
            m_longestCpuNs = qMax(m_longestCpuNs, cpu - m_lastCpuNs);
            // With BENCH_LOG, each hold over 50 ms among the engine's lines.
            if (now - m_last > 50 && qEnvironmentVariableIntValue("BENCH_LOG") > 0)
                std::fprintf(stderr, "%8lld HOLD %lld ms (window thread busy %lld ms)\n", (long long)logClock.elapsed(),
                             (long long)(now - m_last), (long long)((cpu - m_lastCpuNs) / 1000000));
            m_last = now;
            m_lastCpuNs = cpu;
        });
    }
    void start()
    {
        m_longest = 0;
        m_longestCpuNs = 0;
        m_lastCpuNs = threadCpuNs();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return m_longest;
    }
    // The most processor time the window thread spent between two ticks:
    // the engine's own share of the longest hold, which on a loaded machine
    // also holds the time the thread waited for a processor.
    qint64 longestCpuMs() const { return m_longestCpuNs / 1000000; }

private:
    static qint64 threadCpuNs()
    {
        struct timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    qint64 m_lastCpuNs = 0;
    qint64 m_longestCpuNs = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void makeTree(const QString &root, int files, int bytes)
{
    const QByteArray content(bytes, 'x');
    for (int i = 0; i < files; ++i) {
        const QString path = QStringLiteral("%1/d%2/e%3/f%4.txt").arg(root).arg(i / 1000).arg((i / 100) % 10).arg(i);
        if (i % 100 == 0)
            QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        f.write(QByteArray::number(i));
    }
}

qint64 statWalk(const QString &root, int *count)
{
    QElapsedTimer t;
    t.start();
    int n = 0;
    qint64 sum = 0;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        sum += info.size() + info.lastModified().toMSecsSinceEpoch() % 2;
        ++n;
    }
    *count = n;
    return t.elapsed() + (sum < 0 ? 1 : 0);
}

// A plain pass that reads and hashes every file of the tree, as a first run
// that finds both sides equal must at least do.
qint64 hashWalk(const QString &root)
{
    QElapsedTimer t;
    t.start();
    QByteArray buffer(1 << 18, Qt::Uninitialized);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
        qint64 got;
        while ((got = f.read(buffer.data(), buffer.size())) > 0)
            EVP_DigestUpdate(ctx, buffer.constData(), size_t(got));
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx, out, &length);
    }
    EVP_MD_CTX_free(ctx);
    return t.elapsed();
}

// A figure of /proc/self/status in MiB ("VmHWM:" the peak resident memory
// since the start or the last resetPeak(), "VmRSS:" the resident memory now).
double statusMiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double peakMiB()
{
    return statusMiB("VmHWM:");
}

// The kernel's peak resident figure starts again from the resident memory
// now, so that a run's own peak can be read after it.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double cipherMiBps(qint64 bytes)
{
    QByteArray key(32, 'k'), iv(16, 'i');
    QByteArray in(1 << 20, 'p'), out((1 << 20) + 32, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    QElapsedTimer t;
    t.start();
    int len = 0;
    for (qint64 done = 0; done < bytes; done += in.size())
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &len,
                          reinterpret_cast<const unsigned char *>(in.constData()), in.size());
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()), &len);
    EVP_CIPHER_CTX_free(ctx);
    return bytes / 1048576.0 / qMax<qint64>(1, t.elapsed()) * 1000.0;
}

// CPU time of this process (all its threads), in ms: the client's share of
// a transfer whose other end is the stand-in.
qint64 cpuMs()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// CPU time of the calling thread alone, in ms: the window thread's share.
qint64 threadCpuMs()
{
    struct rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

qint64 lastCpuMs = 0;
qint64 lastThreadCpuMs = 0;
qint64 lastPausesMs = 0;
qint64 lastHeldCpuMs = 0;
bool pausesPrinted = false;
// The peak resident memory of the last timed run, and the highest of the
// runs since the last resetRunPeaks().
double lastPeakMiB = 0;
double runsPeakMiB = 0;
void resetRunPeaks()
{
    runsPeakMiB = 0;
}

bool timedSync(SyncHarness &h, LoopWatch &watch, qint64 *ms, qint64 *held)
{
    QElapsedTimer t;
    watch.start();
    const qint64 cpu = cpuMs();
    const qint64 threadCpu = threadCpuMs();
    const qint64 paused = Syncher::activityPausesMs();
    resetPeak();
    t.start();
    const bool ok = h.sync(3600 * 1000);
    *ms = t.elapsed();
    // A failed run (a listing that timed out on a loaded machine, say)
    // makes every figure of it meaningless.
    if (!ok || h.lastFinished.isEmpty() || h.lastFinished.at(1).toInt() > 0)
        std::printf("THE NEXT RUN FAILED: its figures do not count\n");
    lastPeakMiB = peakMiB();
    runsPeakMiB = qMax(runsPeakMiB, lastPeakMiB);
    lastCpuMs = cpuMs() - cpu;
    lastThreadCpuMs = threadCpuMs() - threadCpu;
    lastPausesMs = Syncher::activityPausesMs() - paused;
    *held = watch.stop();
    lastHeldCpuMs = watch.longestCpuMs();
    return ok;
}

// The peak of the runs over an empty tree: what the process needs for a run
// without any file, against which the engine's memory at scale is taken.
double emptyPeakMiB = -1;

void emptyRuns()
{
    SyncHarness h;
    if (!h.start())
        return;
    LoopWatch watch;
    qint64 ms = 0, held = 0;
    resetRunPeaks();
    timedSync(h, watch, &ms, &held);
    timedSync(h, watch, &ms, &held);
    h.syncSettingsDao->setLastSync(h.settingId, QString());
    timedSync(h, watch, &ms, &held);
    emptyPeakMiB = runsPeakMiB;
    std::printf("empty tree: peak resident memory of its runs %.0f MiB\n", emptyPeakMiB);
    std::fflush(stdout);
}

void noChangeRun(int files)
{
    SyncHarness h;
    if (!h.start()) {
        std::printf("stand-in did not start\n");
        return;
    }
    LoopWatch watch;
    // The same tree on both sides; the first run only compares checksums.
    makeTree(h.localRoot, files, 20);
    makeTree(h.remoteRoot, files, 20);
    qint64 ms = 0, held = 0;
    const qint64 hashed = hashWalk(h.localRoot);
    resetRunPeaks();
    timedSync(h, watch, &ms, &held);
    std::printf("files %d: first run (checksums, no transfer) %lld ms, read-and-hash pass %lld ms, ratio %.1f, "
                "event loop held at most %lld ms (window thread busy %lld ms), peak %.0f MiB\n",
                files, (long long)ms, (long long)hashed, double(ms) / qMax<qint64>(1, hashed), (long long)held, (long long)lastHeldCpuMs,
                lastPeakMiB);
    timedSync(h, watch, &ms, &held); // settles the marker

    int entries = 0;
    // The best of three walks: a cold or disturbed walk would flatter the ratio.
    qint64 walk = statWalk(h.localRoot, &entries);
    for (int i = 0; i < 2; ++i)
        walk = qMin(walk, statWalk(h.localRoot, &entries));
    timedSync(h, watch, &ms, &held);
    if (!pausesPrinted) {
        // The pauses at the run's changes of activity that the engine's
        // progress contract asks for: the same in every run.
        std::printf("fixed pauses of a run: %lld ms\n", (long long)lastPausesMs);
        pausesPrinted = true;
    }
    // Every run starts with a refresh of the file-safe list, for which the
    // stand-in walks the whole safe (its change marker): the service's
    // share of the run, timed alone here.
    QElapsedTimer refresh;
    refresh.start();
    h.refreshSafes();
    const qint64 refreshMs = refresh.elapsed();
    std::printf("files %d: no-change sync, remote unchanged (no listing): %lld ms, stat walk of %d entries %lld ms, "
                "ratio %.1f, without the pauses %.1f, without the pauses and the file-safe refresh (%lld ms) %.1f, "
                "event loop held at most %lld ms (window thread busy %lld ms), peak %.0f MiB\n",
                files, (long long)ms, entries, (long long)walk, double(ms) / qMax<qint64>(1, walk),
                double(ms - lastPausesMs) / qMax<qint64>(1, walk), (long long)refreshMs,
                double(ms - lastPausesMs - refreshMs) / qMax<qint64>(1, walk), (long long)held, (long long)lastHeldCpuMs, lastPeakMiB);
    // BENCH_REPEAT=n: n more such runs, alternating with stat walks, for a
    // median on a loaded machine (and a window for a profiler).
    const int repeat = qEnvironmentVariableIntValue("BENCH_REPEAT");
    if (repeat > 0) {
        QVector<qint64> runs{ms};
        QVector<qint64> walks{walk};
        for (int i = 0; i < repeat; ++i) {
            walks << statWalk(h.localRoot, &entries);
            timedSync(h, watch, &ms, &held);
            runs << ms;
        }
        std::sort(runs.begin(), runs.end());
        std::sort(walks.begin(), walks.end());
        const qint64 medianRun = runs.at(runs.size() / 2);
        const qint64 medianWalk = walks.at(walks.size() / 2);
        std::printf("files %d: no-change sync, remote unchanged, median of %d runs: %lld ms (%lld-%lld), stat walk "
                    "median %lld ms, ratio %.1f\n",
                    files, runs.size(), (long long)medianRun, (long long)runs.first(), (long long)runs.last(),
                    (long long)medianWalk, double(medianRun) / qMax<qint64>(1, medianWalk));
    }
    h.syncSettingsDao->setLastSync(h.settingId, QString());
    timedSync(h, watch, &ms, &held);
    std::printf("files %d: no-change sync with the remote listing: %lld ms, ratio %.1f, event loop held at most %lld "
                "ms (window thread busy %lld ms), peak %.0f MiB\n",
                files, (long long)ms, double(ms) / qMax<qint64>(1, walk), (long long)held, (long long)lastHeldCpuMs, lastPeakMiB);
    const double above = runsPeakMiB - emptyPeakMiB;
    std::printf("files %d: peak memory of the engine %.0f MiB, %.0f MiB above an empty run (%.2f KiB a file)\n",
                files, runsPeakMiB, above, above * 1024.0 / qMax(1, files));
    std::fflush(stdout);
}

int endpointCount(SyncHarness &h, const QString &endpoint)
{
    return requestsTo(h, endpoint);
}

// The requests that the check before a new version or a trash adds: one
// listing of the object's path each.
void remoteChecks(int files)
{
    SyncHarness h;
    if (!h.start())
        return;
    LoopWatch watch;
    makeTree(h.localRoot, files, 20);
    qint64 ms = 0, held = 0;
    timedSync(h, watch, &ms, &held);
    const int half = files / 2;
    int changed = 0;
    QDirIterator it(h.localRoot, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    for (int i = 0; i < paths.size(); ++i) {
        if (i < half) {
            QFile f(paths.at(i));
            f.open(QIODevice::Append);
            f.write(" edited");
        } else {
            QFile::remove(paths.at(i));
        }
        ++changed;
    }
    h.service.control(QStringLiteral("/__control/requests/clear"));
    h.confirmDeletes = true;
    timedSync(h, watch, &ms, &held);
    const int listings = endpointCount(h, QStringLiteral("listing"));
    const int versions = endpointCount(h, QStringLiteral("newVersion"));
    const int trashes = endpointCount(h, QStringLiteral("trashFile"));
    std::printf("remote checks: %d new versions and %d file trashes in %lld ms (%.1f ms each), %d listing requests "
                "(%d of them checks)\n",
                versions, trashes, (long long)ms, double(ms) / qMax(1, changed), listings, qMax(0, listings - 1));
    std::fflush(stdout);
}

// The stand-in's own speed for one transfer of the same bytes with the same
// headers, sent by a bare client on the session's connection: the ceiling
// that the engine's transfers are measured against.
double bareTransferMiBps(SyncHarness &h, QNetworkRequest request, const QByteArray *body, qint64 bytes)
{
    QNetworkAccessManager *nam = h.session.networkAccessManager();
    request.setSslConfiguration(h.session.sslConfiguration());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-XSRF-TOKEN", h.session.xsrfToken());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QElapsedTimer t;
    t.start();
    QNetworkReply *reply = body ? nam->post(request, *body) : nam->get(request);
    qint64 received = 0;
    QObject::connect(reply, &QNetworkReply::readyRead, [reply, &received]() { received += reply->readAll().size(); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 ms = t.elapsed();
    received += reply->readAll().size();
    const bool ok = reply->error() == QNetworkReply::NoError && (body || received >= bytes);
    reply->deleteLater();
    return ok ? bytes / 1048576.0 * 1000.0 / qMax<qint64>(1, ms) : -1;
}

QByteArray encrypted(const QByteArray &key, const QByteArray &iv, qint64 size)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    QByteArray out(int(size + 32), Qt::Uninitialized);
    const QByteArray chunk(1 << 20, 'b');
    int length = 0, total = 0;
    for (qint64 done = 0; done < size; done += chunk.size()) {
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()) + total, &length,
                          reinterpret_cast<const unsigned char *>(chunk.constData()), chunk.size());
        total += length;
    }
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + total, &length);
    total += length;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(total);
    return out;
}

void uploads(int smallFiles)
{
    // BENCH_PART=small or large runs one of the two alone (for a profiler).
    const QByteArray part = qgetenv("BENCH_PART");
    if (part != "large") {
        SyncHarness h;
        if (!h.start())
            return;
        LoopWatch watch;
        makeTree(h.localRoot, smallFiles, 1000);
        qint64 ms = 0, held = 0;
        timedSync(h, watch, &ms, &held);
        std::printf("first upload of %d files of 1 KiB: %lld ms (%.1f files/s), event loop held at most %lld ms (window thread busy %lld ms); "
                    "client CPU per upload %.2f ms (window thread %.2f ms)\n",
                    smallFiles, (long long)ms, smallFiles * 1000.0 / qMax<qint64>(1, ms), (long long)held, (long long)lastHeldCpuMs,
                    double(lastCpuMs) / qMax(1, smallFiles), double(lastThreadCpuMs) / qMax(1, smallFiles));
    }
    if (part != "small") {
        SyncHarness h;
        if (!h.start())
            return;
        LoopWatch watch;
        const qint64 size = 200LL * 1024 * 1024;
        QFile f(h.local(QStringLiteral("big.bin")));
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, 'b');
        for (qint64 done = 0; done < size; done += chunk.size())
            f.write(chunk);
        f.close();
        qint64 ms = 0, held = 0;
        timedSync(h, watch, &ms, &held);
        const bool ok = QFileInfo(h.remote(QStringLiteral("big.bin"))).size() == size;
        std::printf("first upload of one 200 MiB file: %lld ms (%.1f MiB/s)%s, client CPU %lld ms, event loop held "
                    "at most %lld ms (window thread busy %lld ms)\n",
                    (long long)ms, 200.0 * 1000 / qMax<qint64>(1, ms), ok ? "" : " [NOT STORED]",
                    (long long)lastCpuMs, (long long)held, (long long)lastHeldCpuMs);
        // Without the pauses at the changes of activity: a run with a
        // transfer has more of them than the run without one.
        const qint64 uploadMs = ms - lastPausesMs;
        const qint64 upCpu = lastCpuMs;
        const qint64 upThreadCpu = lastThreadCpuMs;
        // The same file changed on the service: one download.
        QFile r(h.remote(QStringLiteral("big.bin")));
        r.open(QIODevice::ReadWrite);
        r.seek(size / 2);
        r.write("changed there");
        r.close();
        QFile::remove(h.local(QStringLiteral("big.bin")));
        qint64 empty = 0;
        {
            // What a run costs without any transfer, for the figures below.
            qint64 unused = 0;
            h.syncSettingsDao->setLastSync(h.settingId, QString());
            QFile::rename(h.remote(QStringLiteral("big.bin")), h.remote(QStringLiteral("../big.bin")));
            timedSync(h, watch, &empty, &unused);
            empty -= lastPausesMs;
            QFile::rename(h.remote(QStringLiteral("../big.bin")), h.remote(QStringLiteral("big.bin")));
        }
        {
            // The stand-in hashes the changed file for the listing that
            // starts the run (0.2-0.5 s for 200 MiB, which the run without
            // transfer does not pay): a listing beforehand lets it keep that
            // digest, so that the figure is the engine's transfer.
            QEventLoop loop;
            h.filesafeRI->getObjectInfo(h.safeId, QStringLiteral("/"), 0, QStringLiteral("any"),
                                        [&loop](const Result<FilesafeObjectsTO_v2> &) { loop.quit(); });
            loop.exec();
        }
        timedSync(h, watch, &ms, &held);
        const bool fetched = QFileInfo(h.local(QStringLiteral("big.bin"))).size() == size;
        std::printf("download of one 200 MiB file: %lld ms (%.1f MiB/s)%s, client CPU %lld ms, event loop held at "
                    "most %lld ms (window thread busy %lld ms); a run without transfer %lld ms (without its pauses)\n",
                    (long long)ms, 200.0 * 1000 / qMax<qint64>(1, ms), fetched ? "" : " [NOT FETCHED]",
                    (long long)lastCpuMs, (long long)held, (long long)lastHeldCpuMs, (long long)empty);
        const double downMiBps = 200.0 * 1000 / qMax<qint64>(1, ms - lastPausesMs - empty);
        const double upMiBps = 200.0 * 1000 / qMax<qint64>(1, uploadMs - empty);
        const qint64 downCpu = lastCpuMs;
        const qint64 downThreadCpu = lastThreadCpuMs;

        // The ceiling, in the same run: the same bytes and headers from a
        // bare client, the stand-in's work included.
        const QString base = QStringLiteral("/api/sync/1/files/");
        const QByteArray iv(16, '\x5a');
        const QByteArray body = encrypted(h.session.sessionKey(), iv, size);
        QNetworkRequest up(QUrl(h.service.url() + base + QStringLiteral("file")));
        up.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        up.setRawHeader("X-Filename", "ceiling.bin");
        up.setRawHeader("X-Transport-Iv", iv.toHex());
        up.setRawHeader("X-Destination",
                        QUrl::toPercentEncoding(h.syncSettingsDao->get(h.settingId).rootFolderId()));
        const double upCeiling = bareTransferMiBps(h, up, &body, size);
        const QString id = h.service
                               .control(QStringLiteral("/__control/object-id?safe_id=%1&path=big.bin").arg(h.safeId),
                                        QJsonObject(), false)
                               .value(QStringLiteral("object_id"))
                               .toString();
        const double downCeiling =
            bareTransferMiBps(h, QNetworkRequest(QUrl(h.service.url() + base + QStringLiteral("file/") + id)), nullptr,
                              size);
        QFile::remove(h.remote(QStringLiteral("ceiling.bin")));
        std::printf("stand-in ceiling: upload %.1f MiB/s, download %.1f MiB/s\n", upCeiling, downCeiling);
        std::printf("engine against the ceiling (transfer alone, the run's own cost and pauses taken off): upload %.2f, "
                    "download %.2f; client CPU per MiB: upload %.1f ms, download %.1f ms (window thread: %.1f ms, "
                    "%.1f ms)\n",
                    upMiBps / qMax(0.001, upCeiling), downMiBps / qMax(0.001, downCeiling), upCpu / 200.0,
                    downCpu / 200.0, upThreadCpu / 200.0, downThreadCpu / 200.0);
    }
    std::printf("bare AES-256-CBC encryption: %.1f MiB/s\n", cipherMiBps(512LL * 1024 * 1024));
    std::fflush(stdout);
}

// Per-action work on the known-object table: one lookup of the parent
// folder's row, one removal and one insert per path, as a run with changes
// does, over a table that already holds `rows` rows of the setting.
qint64 knownObjectRewrites(int rows, int actions, bool withIndex)
{
    QTemporaryDir dir;
    R9Database db;
    db.init(dir.filePath(QStringLiteral("bench.db")), QStringLiteral("bench"));
    if (!withIndex)
        QSqlQuery().exec(QStringLiteral("DROP INDEX IF EXISTS fs_object_setting_path"));
    FileObjectDao dao(&db);
    const auto object = [](int i) {
        return FileObject(QString::number(i), QStringLiteral("d%1/f%2.txt").arg(i / 100).arg(i), 20,
                          QDateTime::currentDateTime(), QDateTime::currentDateTime(), QString(), QStringLiteral("f"),
                          QStringLiteral("sha256:00"));
    };
    db.transaction();
    for (int i = 0; i < rows; ++i)
        dao.store(object(i), 1);
    db.commit();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < actions; ++i) {
        const int n = (i * 7919) % rows;
        dao.get(QStringLiteral("d%1").arg(n / 100), 1);
        dao.remove(object(n).getPath(), 1);
        dao.store(object(n), 1);
    }
    const qint64 ms = t.elapsed();
    QSqlDatabase::database().close();
    return ms;
}

void knownObjectTable(int rows)
{
    const int actions = 2000;
    const qint64 without = knownObjectRewrites(rows, actions, false);
    const qint64 with = knownObjectRewrites(rows, actions, true);
    std::printf("known objects %d rows, %d actions (lookup + remove + insert): without index %lld ms, with index "
                "%lld ms\n",
                rows, actions, (long long)without, (long long)with);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    // Keep the engine's debug lines out of the timings.
    // BENCH_LOG=1 prints the engine's lines with the time since the start,
    // to see which phase of a run takes the time.
    logClock.start();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (qEnvironmentVariableIntValue("BENCH_LOG") > 0 && text.startsWith(QLatin1String("Syncher")))
            std::fprintf(stderr, "%8lld %s\n", (long long)logClock.elapsed(), qPrintable(text.left(150)));
        else if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLatin1(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    for (int n : sizes) {
        if (n > 0 && qEnvironmentVariableIntValue("BENCH_NO_TABLE") == 0)
            knownObjectTable(n);
    }
    if (qEnvironmentVariableIntValue("BENCH_TABLE_ONLY") > 0)
        return 0;
    if (std::any_of(sizes.cbegin(), sizes.cend(), [](int n) { return n > 0; }))
        emptyRuns();
    for (int n : sizes) {
        if (n > 0)
            noChangeRun(n);
    }
    if (qEnvironmentVariableIsEmpty("BENCH_PART"))
        remoteChecks(200);
    if (qEnvironmentVariableIntValue("BENCH_NO_TRANSFERS") > 0)
        return 0;
    uploads(qEnvironmentVariableIntValue("BENCH_SMALL_FILES") > 0 ? qEnvironmentVariableIntValue("BENCH_SMALL_FILES") : 2000);
    return 0;
}
