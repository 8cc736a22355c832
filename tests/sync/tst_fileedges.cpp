#include "TestEnvironment.h"

#include "SyncHarness.h"

#include "database/SyncHistoryDao.h"

#include <QSqlQuery>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

// Files at the edges of what a user's folder holds: times at or before
// 1970 (and far ahead), names at the file system's limit, names that differ
// only in Unicode form, the engine's own leftovers, and the mode a
// download gives its file.

namespace {

bool setMtime(const QString &path, qint64 ms)
{
    struct timespec times[2];
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    times[0].tv_sec = times[1].tv_sec = time_t(seconds);
    times[0].tv_nsec = times[1].tv_nsec = long(rest) * 1000000;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

qint64 mtimeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The history rows of the last run with the given state.
int historyRows(SyncHarness &h, int state)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT count(*) FROM sync_history_object WHERE state = :state AND sync_history_id = "
                             "(SELECT max(id) FROM sync_history)"));
    q.bindValue(QStringLiteral(":state"), state);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

QStringList leftoversIn(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(QLatin1String("~$$")))
            found << QDir(root).relativeFilePath(it.filePath());
    }
    found.sort();
    return found;
}

int skippedActions(const SyncHarness &h)
{
    int count = 0;
    for (const SyncAction &a : h.lastExecuted)
        count += a.status == SyncAction::WARN_SKIPPED;
    return count;
}

QString errorsOf(const SyncHarness &h)
{
    QStringList errors;
    for (const SyncAction &a : h.lastExecuted) {
        if (a.isError())
            errors << QStringLiteral("%1:%2 %3").arg(a.getRelativePath()).arg(int(a.status)).arg(a.reason);
    }
    return errors.join(QStringLiteral("; "));
}

} // namespace

class TestFileEdges : public QObject
{
    Q_OBJECT

private slots:
    void oldAndFarTimes_data();
    void oldAndFarTimes();
    void conflictOnLongestName_data();
    void conflictOnLongestName();
    void unicodeTwins_data();
    void unicodeTwins();
    void decomposedNameOnService();
    void leftovers();
    void downloadMode_data();
    void downloadMode();
};

void TestFileEdges::oldAndFarTimes_data()
{
    QTest::addColumn<bool>("onService"); // where the file and its time come from
    QTest::addColumn<qint64>("ms");
    QTest::newRow("local 1969") << false << Q_INT64_C(-14182940000);
    QTest::newRow("local 1970-01-01 00:00:00") << false << qint64(0);
    QTest::newRow("local before 1970 with milliseconds") << false << Q_INT64_C(-1500);
    QTest::newRow("service 1950") << true << Q_INT64_C(-631152000000);
    QTest::newRow("local 2100") << false << Q_INT64_C(4102444800000);
    QTest::newRow("service 2100") << true << Q_INT64_C(4102444800000);
}

// Such a file syncs like any other: the first run brings it over, the next
// has nothing to do, and later edits of either side travel (before, each
// later run failed with "stored last ... mtime is empty").
void TestFileEdges::oldAndFarTimes()
{
    QFETCH(bool, onService);
    QFETCH(qint64, ms);
    START(h);
    const QString rel = QStringLiteral("old/archive.txt");
    const QString first = onService ? h.remote(rel) : h.local(rel);
    QVERIFY(writeFile(first, "from the archive"));
    QVERIFY(setMtime(first, ms));
    QCOMPARE(mtimeOf(first), ms);
    QVERIFY(h.sync());
    QVERIFY2(errorsOf(h).isEmpty(), qPrintable(errorsOf(h)));
    COMPARE_SIDES(h);
    QVERIFY(h.sync());
    QVERIFY2(h.statuses().isEmpty(), qPrintable(errorsOf(h)));

    // An edit of the service's copy, dated as old again.
    QVERIFY(writeFile(h.remote(rel), "edited on the service"));
    QVERIFY(setMtime(h.remote(rel), ms));
    QVERIFY(h.sync());
    QVERIFY2(errorsOf(h).isEmpty(), qPrintable(errorsOf(h)));
    QCOMPARE(fileContent(h.local(rel)), QByteArray("edited on the service"));

    // And one of the local copy.
    QVERIFY(writeFile(h.local(rel), "edited here, a longer text"));
    QVERIFY(setMtime(h.local(rel), ms));
    QVERIFY(h.sync());
    QVERIFY2(errorsOf(h).isEmpty(), qPrintable(errorsOf(h)));
    QCOMPARE(fileContent(h.remote(rel)), QByteArray("edited here, a longer text"));
    COMPARE_SIDES(h);
    QVERIFY(h.sync());
    QVERIFY2(h.statuses().isEmpty(), qPrintable(errorsOf(h)));
}

void TestFileEdges::conflictOnLongestName_data()
{
    QTest::addColumn<QString>("name");
    // 85 characters of 3 bytes: 255 bytes, the limit, within 128 characters.
    QTest::newRow("85 CJK characters") << QString(85, QChar(0x6F22));
    QTest::newRow("81 CJK characters and .txt") << QString(81, QChar(0x6F22)) + QStringLiteral(".txt");
}

// Both sides edited: the local version becomes a conflicted copy whose name
// still fits, and the two versions meet (before, the rename failed every run).
void TestFileEdges::conflictOnLongestName()
{
    QFETCH(QString, name);
    QCOMPARE(QFile::encodeName(name).size() <= 255, true);
    START(h);
    QVERIFY(writeFile(h.local(name), "first"));
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    QVERIFY(writeFile(h.local(name), "edited here"));
    QVERIFY(writeFile(h.remote(name), "edited there, longer"));
    QVERIFY(h.sync());
    QCOMPARE(h.statuses().value(name), int(SyncAction::WARN_AUTO_RESOLVED));
    QCOMPARE(fileContent(h.local(name)), QByteArray("edited there, longer"));
    const QStringList copies = conflictedCopies(h.localRoot);
    QCOMPARE(copies.size(), 1);
    QVERIFY(QFile::encodeName(copies.first()).size() <= 255);
    QCOMPARE(fileContent(h.local(copies.first())), QByteArray("edited here"));
    if (name.endsWith(QLatin1String(".txt")))
        QVERIFY(copies.first().endsWith(QLatin1String(").txt")));
    COMPARE_SIDES(h);
    QVERIFY(h.sync());
    QVERIFY(h.statuses().isEmpty());
}

void TestFileEdges::unicodeTwins_data()
{
    QTest::addColumn<bool>("onService");
    QTest::addColumn<bool>("folders");
    QTest::newRow("two files on the service") << true << false;
    QTest::newRow("two folders on the service") << true << true;
    QTest::newRow("two local files") << false << false;
    QTest::newRow("two local folders") << false << true;
}

// Two names that differ only in Unicode form (composed and decomposed é):
// one is synchronised, the other is reported on its path in every run and
// in the history, never dropped in silence.
void TestFileEdges::unicodeTwins()
{
    QFETCH(bool, onService);
    QFETCH(bool, folders);
    START(h);
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    const QString file = folders ? QStringLiteral("/inside.txt") : QStringLiteral(".txt");
    auto place = [&](const QString &rel) { return onService ? h.remote(rel) : h.local(rel); };
    QVERIFY(writeFile(place(composed + file), "composed"));
    QVERIFY(writeFile(place(decomposed + file), "decomposed"));

    for (int run = 0; run < 2; ++run) {
        QVERIFY(h.sync());
        QVERIFY2(errorsOf(h).isEmpty(), qPrintable(errorsOf(h)));
        QCOMPARE(skippedActions(h), 1);
        QCOMPARE(historyRows(h, SyncAction::WARN_SKIPPED), 1);
        QString message;
        for (const SyncAction &a : h.lastExecuted) {
            if (a.status == SyncAction::WARN_SKIPPED)
                message = a.execErrMsg;
        }
        QVERIFY2(message.contains(QLatin1String("Unicode form")), qPrintable(message));
    }
    // The other side holds one of them, whole.
    const Tree other = onService ? h.localTree() : h.remoteTree();
    QCOMPARE(int(other.size()), folders ? 2 : 1);
    const QByteArray kept = other.rbegin()->second;
    QVERIFY2(kept == "composed" || kept == "decomposed", kept.constData());
}

// A file whose name the service holds decomposed: the check before its new
// version and its trash asks for it by that name, so both go through.
void TestFileEdges::decomposedNameOnService()
{
    START(h);
    const QString decomposed = QStringLiteral("d/cafe\u0301.txt");
    const QString composed = QStringLiteral("d/caf\u00e9.txt");
    QVERIFY(writeFile(h.remote(decomposed), "from a device that decomposes"));
    QVERIFY(writeFile(h.remote(QStringLiteral("keep.txt")), "so that the folder is not emptied"));
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.local(composed)), QByteArray("from a device that decomposes"));
    QVERIFY(writeFile(h.local(composed), "edited here, longer than before"));
    QVERIFY(h.sync());
    QCOMPARE(h.statuses().value(composed), int(SyncAction::STATUS_OK));
    QCOMPARE(fileContent(h.remote(decomposed)), QByteArray("edited here, longer than before"));
    QVERIFY(QFile::remove(h.local(composed)));
    QVERIFY(h.sync());
    QCOMPARE(h.statuses().value(composed), int(SyncAction::STATUS_OK));
    QVERIFY(!QFileInfo::exists(h.remote(decomposed)));
}

// A run removes the temporary files that killed downloads left in the
// folders it scans, and nothing else; a failed download leaves none.
void TestFileEdges::leftovers()
{
    START(h);
    const QString app = h.locations->appNameInternal;
    const QStringList ours = {QStringLiteral("~$$%1_Ab12Cd.%1").arg(app), QStringLiteral("sub/~$$%1_Xy34Zw.part").arg(app),
                              QStringLiteral("sub/deeper/~$$%1_000000.%1").arg(app)};
    const QStringList theirs = {QStringLiteral("~$$report.docx"), QStringLiteral("sub/~$$%1_Ab12Cd.txt").arg(app),
                                QStringLiteral("~$$%1_short.%1").arg(app)};
    for (const QString &rel : ours + theirs)
        QVERIFY(writeFile(h.local(rel), "partial"));
    QVERIFY(writeFile(h.local(QStringLiteral("sub/deeper/kept.txt")), "a user's file"));
    QVERIFY(h.sync());
    QStringList expected = theirs;
    expected.sort();
    QCOMPARE(leftoversIn(h.localRoot), expected);
    for (const QString &rel : theirs)
        QVERIFY(!QFileInfo::exists(h.remote(rel)));

    // A download that fails midway removes its temporary file.
    for (const QString &rel : theirs)
        QFile::remove(h.local(rel));
    QVERIFY(writeFile(h.remote(QStringLiteral("sub/big.bin")), QByteArray(300000, 'b')));
    h.service.control(QStringLiteral("/__control/fault"),
                      QJsonObject{{"endpoint", "download"}, {"body", "truncated"}, {"times", 1}});
    QVERIFY(h.sync());
    QCOMPARE(h.statuses().value(QStringLiteral("sub/big.bin")), int(SyncAction::ERR_FILE_DOWNLOAD));
    QCOMPARE(leftoversIn(h.localRoot), QStringList());

    // The folder is renamed while a download into it runs: its temporary
    // file goes with the folder, and the next run removes it.
    QVERIFY(writeFile(h.remote(QStringLiteral("sub/later.txt")), "arrives later"));
    bool renamed = false;
    h.filesafeRI->setBeforeReplaceHook([&](const QString &path) {
        if (renamed || !path.endsWith(QLatin1String("later.txt")))
            return;
        renamed = QDir().rename(h.local(QStringLiteral("sub")), h.local(QStringLiteral("moved")));
    });
    QVERIFY(h.sync());
    h.filesafeRI->setBeforeReplaceHook(nullptr);
    QVERIFY(renamed);
    QVERIFY(h.sync());
    QVERIFY(h.sync());
    QCOMPARE(leftoversIn(h.localRoot), QStringList());
    QCOMPARE(leftoversIn(h.remoteRoot), QStringList());
    COMPARE_SIDES(h);
}

void TestFileEdges::downloadMode_data()
{
    QTest::addColumn<int>("existing"); // mode of the local file replaced, -1: none
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("conflict"); // both sides edited: the local file goes aside first
    QTest::newRow("0644 file replaced") << 0644 << 077 << 0644 << false;
    QTest::newRow("0640 file replaced") << 0640 << 022 << 0640 << false;
    QTest::newRow("0755 file replaced") << 0755 << 022 << 0755 << false;
    QTest::newRow("0640 file kept as a conflicted copy") << 0640 << 022 << 0640 << true;
    QTest::newRow("new file, umask 022") << -1 << 022 << 0644 << false;
    QTest::newRow("new file, umask 027") << -1 << 027 << 0640 << false;
}

void TestFileEdges::downloadMode()
{
    QFETCH(int, existing);
    QFETCH(int, umask);
    QFETCH(int, expected);
    QFETCH(bool, conflict);
    START(h);
    const QString rel = QStringLiteral("notes.txt");
    if (existing >= 0) {
        QVERIFY(writeFile(h.local(rel), "first"));
        QVERIFY(h.sync());
        if (conflict)
            QVERIFY(writeFile(h.local(rel), "edited here too"));
        QVERIFY(::chmod(QFile::encodeName(h.local(rel)).constData(), mode_t(existing)) == 0);
        QVERIFY(writeFile(h.remote(rel), "edited on the service"));
    } else {
        QVERIFY(writeFile(h.remote(rel), "new on the service"));
    }
    const mode_t old = ::umask(mode_t(umask));
    const bool synced = h.sync();
    ::umask(old);
    QVERIFY(synced);
    QVERIFY(fileContent(h.local(rel)).endsWith("on the service"));
    QCOMPARE(QString::number(modeOf(h.local(rel)), 8), QString::number(expected, 8));
}

int main(int argc, char *argv[])
{
    TestEnvironment testEnvironment;
    QCoreApplication app(argc, argv);
    TestFileEdges tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_fileedges.moc"
