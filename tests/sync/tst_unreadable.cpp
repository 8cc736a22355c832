/*
 * Takes read permission away from a subfolder, the base folder or a long row of files, and checks
 * that the engine reports them as ERR_FILE_NOT_READABLE and that nothing on the service is lost.
 * Each test first probes whether cleared permission bits really lock this process out, and skips
 * if they do not, as for root. The two folder tests sync once for a common base, lock the folder,
 * let the engine look at it, and unlock it before comparing results. The file test needs no base
 * and does its single run under a lowered stack limit.
 */
#include "TestMain.h"

#include "SyncHarness.h"

#include <QtTest>

#include <sys/resource.h>

// Folders the client cannot list must never read as "everything deleted".
class TestUnreadable : public QObject
{
    Q_OBJECT

private slots:
    void unreadableSubfolderIsLeftAlone();
    void unreadableBaseFolderDeletesNothing();
    void manyUnreadableFilesFailOneByOne();

private:
    // A listing with entries proves that the folder can be read, so the answer is false. Only an
    // empty listing needs isReadable() to tell an empty folder from a locked one.
    static bool locked(const QString &folder)
    {
        return !QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty() ? false
                                                                                           : !QDir(folder).isReadable();
    }
};

void TestUnreadable::unreadableSubfolderIsLeftAlone()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("locked/a.txt")), "a"));
    QVERIFY(writeFile(h.local(QStringLiteral("locked/inner/b.txt")), "b"));
    QVERIFY(writeFile(h.local(QStringLiteral("open/c.txt")), "c"));
    QVERIFY(h.sync());
    const Tree before = h.remoteTree();

    // Without read and search permission the folder lists as empty, which looks the same as a user
    // having deleted a.txt and inner/b.txt.
    QVERIFY(QFile::setPermissions(h.local(QStringLiteral("locked")), QFileDevice::Permissions()));
    if (!locked(h.local(QStringLiteral("locked")))) {
        QFile::setPermissions(h.local(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                     | QFileDevice::ExeOwner);
        QSKIP("this process can read any folder");
    }
    QVERIFY(writeFile(h.remote(QStringLiteral("locked/new.txt")), "new remote"));
    QVERIFY(h.sync());
    // Unlocked before the checks, because a failed QCOMPARE returns from the test at once and
    // would leave the folder locked.
    QFile::setPermissions(h.local(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Tree expected = before;
    expected["locked/new.txt"] = "new remote";
    QCOMPARE(describeTree(h.remoteTree()), describeTree(expected));
    QCOMPARE(h.statuses().value(QStringLiteral("locked/a.txt")), int(SyncAction::ERR_FILE_NOT_READABLE));
    // The run was incomplete, so no last event may be stored: the next run could otherwise take
    // the safe for unchanged and not fetch locked/new.txt.
    QVERIFY(h.syncSettingsDao->get(h.settingId).syncedLastEvent().isEmpty());

    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    QCOMPARE(fileContent(h.local(QStringLiteral("locked/new.txt"))), QByteArray("new remote"));
}

void TestUnreadable::unreadableBaseFolderDeletesNothing()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "a"));
    QVERIFY(h.sync());
    const Tree before = h.remoteTree();
    QVERIFY(QFile::setPermissions(h.localRoot, QFileDevice::Permissions()));
    if (QDir(h.localRoot).isReadable() && !QDir(h.localRoot).entryList(QDir::Files).isEmpty()) {
        QFile::setPermissions(h.localRoot, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSKIP("this process can read any folder");
    }
    // The engine refuses the folder even when asked directly.
    Syncher engine(h.locations.get(), h.fileObjectDao.get(), h.syncHistoryDao.get(), h.fileSafeDao.get(),
                   h.filesafeRI.get(), h.syncSettingsDao.get());
    // The spy is attached before syncAnalyze(), so that a signal emitted during the call is
    // counted too.
    QSignalSpy analyzed(&engine, &Syncher::syncAnalyzed);
    SyncSetting setting = h.syncSettingsDao->get(h.settingId);
    // With a last event in place the analysis could end as unchanged without looking at the
    // folder.
    setting.setSyncedLastEvent(QString());
    engine.syncAnalyze(setting);
    QTRY_COMPARE_WITH_TIMEOUT(analyzed.count(), 1, 15000);
    QFile::setPermissions(h.localRoot, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Argument 0 tells whether the analysis succeeded, argument 2 is its action list: a single
    // error for the base folder instead of a deletion of a.txt.
    QCOMPARE(analyzed.first().at(0).toBool(), false);
    const QList<SyncAction> list = analyzed.first().at(2).value<QList<SyncAction>>();
    QCOMPARE(list.size(), 1);
    QCOMPARE(int(list.first().status), int(SyncAction::ERR_FILE_NOT_READABLE));
    QCOMPARE(describeTree(h.remoteTree()), describeTree(before));
    QCOMPARE(h.recorded().size(), 1);
}

// Uploads that fail before any request is sent answer at once; a long row
// of them must not nest the engine's calls one inside the other.
void TestUnreadable::manyUnreadableFilesFailOneByOne()
{
    START(h);
    const int count = 1500;
    for (int i = 0; i < count; ++i) {
        const QString path = h.local(QStringLiteral("f%1.txt").arg(i));
        QVERIFY(writeFile(path, "x"));
        // Only the files are locked. Their folder still lists, so the engine plans an upload for
        // each of them.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    if (QFile(h.local(QStringLiteral("f0.txt"))).open(QIODevice::ReadOnly))
        QSKIP("this process can read any file");

    // A small stack: nesting per failed action would overflow it long
    // before the end of the list.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_STACK, &saved), 0);
    rlimit small = saved;
    // Only the soft limit drops, so the old value can be set again without privileges. 1 MiB over
    // 1500 files leaves about 699 bytes per file, too little for nested engine calls.
    small.rlim_cur = 1024 * 1024;
    QCOMPARE(setrlimit(RLIMIT_STACK, &small), 0);
    const bool ended = h.sync(600000);
    // Restored before the result is checked, so that a failed run does not leave the small stack
    // to the rest of the process.
    setrlimit(RLIMIT_STACK, &saved);
    QVERIFY(ended);
    const QMap<QString, int> statuses = h.statuses();
    QCOMPARE(statuses.size(), count);
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        QCOMPARE(it.value(), int(SyncAction::ERR_FILE_NOT_READABLE));
    QVERIFY(h.remoteTree().empty());
}

CORVANE_TEST_MAIN(TestUnreadable)
#include "tst_unreadable.moc"
