/*
 * Checks single sync runs from start to end: files are placed straight into the local folder and
 * the service's folder, a run is made, and then the two trees, the recorded objects, the action
 * statuses and the service's request log are examined. Each test function starts its own harness,
 * so no test builds on another's files. A first run usually creates the common state that later
 * edits and deletions are measured against. Tests that inject a fault clear it, or limit it to one
 * use, before the run that must recover.
 */
#include "TestMain.h"

#include "SyncHarness.h"

#include "core/FileUtil.h"
#include "sync/SyncPlanner.h"

#include <QtTest>



// Qt Test calls the private slots in the order of their declaration. A slot ending in _data is not
// a test: it fills the table for the slot of the same name, which then runs once per row.
class TestSyncRun : public QObject
{
    Q_OBJECT

private slots:
    void firstSyncMergesBothSides();
    void editsOnEachSide();
    void editOnBothSidesMakesConflictedCopy();
    void conflictedCopyWhoseDownloadBreaksKeepsRemote_data();
    void conflictedCopyWhoseDownloadBreaksKeepsRemote();
    void deletionsOnEachSide();
    void largeTreePlannedInSlices();
    void newFolders();
    void massDeletionGuard_data();
    void massDeletionGuard();
    void quotaStopsTheRun();
    void unchangedLastEventSkipsListing();
    void stopDuringDownload();
    void missingLocalFolderDeletesNothing();
    void depthLimitHoldsForBothSides();
    void uploadAnsweredWithOtherContentIsAnError_data();
    void uploadAnsweredWithOtherContentIsAnError();
    void failedReplaceKeepsTheOldFile();
};

// With no record of an earlier run, a file on one side must count as new there and not as deleted
// on the other. same.txt exists on both sides with equal bytes and has to be adopted without a
// conflict.
void TestSyncRun::firstSyncMergesBothSides()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "local a"));
    QVERIFY(writeFile(h.local(QStringLiteral("sub/b.txt")), "local b"));
    QVERIFY(writeFile(h.local(QStringLiteral("same.txt")), "identical"));
    QVERIFY(writeFile(h.remote(QStringLiteral("c.txt")), "remote c"));
    QVERIFY(writeFile(h.remote(QStringLiteral("sub2/d.txt")), "remote d"));
    QVERIFY(writeFile(h.remote(QStringLiteral("same.txt")), "identical"));
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    // Five files and the two folders sub and sub2, since folders are entries of the tree as well.
    QCOMPARE(h.localTree().size(), size_t(7));
    const FileObjectHash recorded = h.recorded();
    for (const char *path : {"a.txt", "sub", "sub/b.txt", "same.txt", "c.txt", "sub2", "sub2/d.txt"})
        QVERIFY2(recorded.contains(QString::fromLatin1(path)), path);
    QVERIFY(conflictedCopies(h.localRoot).isEmpty());
    QCOMPARE(h.lastFinished.value(1).toInt(), 0);
}

// Both edits also change the size, from 2 bytes to 18 and 19, so finding them does not depend on
// time stamps that two quick writes might share.
void TestSyncRun::editsOnEachSide()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "v1"));
    QVERIFY(writeFile(h.remote(QStringLiteral("c.txt")), "v1"));
    QVERIFY(h.sync());
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "local edit, longer"));
    QVERIFY(writeFile(h.remote(QStringLiteral("c.txt")), "remote edit, longer"));
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    QCOMPARE(fileContent(h.remote(QStringLiteral("a.txt"))), QByteArray("local edit, longer"));
    QCOMPARE(fileContent(h.local(QStringLiteral("c.txt"))), QByteArray("remote edit, longer"));
    QCOMPARE(h.statuses().value(QStringLiteral("a.txt")), int(SyncAction::STATUS_OK));
    QCOMPARE(h.statuses().value(QStringLiteral("c.txt")), int(SyncAction::STATUS_OK));
}

// The remote version keeps the name, and the local one moves to a conflicted copy. Because the
// sides are compared afterwards, that copy must have reached the service within the same run.
void TestSyncRun::editOnBothSidesMakesConflictedCopy()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), "v1"));
    QVERIFY(h.sync());
    QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), "mine, local"));
    QVERIFY(writeFile(h.remote(QStringLiteral("doc.txt")), "theirs, remote side"));
    QVERIFY(h.sync());
    QCOMPARE(h.statuses().value(QStringLiteral("doc.txt")), int(SyncAction::WARN_AUTO_RESOLVED));
    QCOMPARE(fileContent(h.local(QStringLiteral("doc.txt"))), QByteArray("theirs, remote side"));
    const QStringList copies = conflictedCopies(h.localRoot);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(fileContent(h.local(copies.first())), QByteArray("mine, local"));
    COMPARE_SIDES(h);
    // A warning leaves no "unchanged" marker behind; the next run settles.
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    // A second copy here would mean that the resolution itself had been taken for a new edit on
    // both sides.
    QCOMPARE(conflictedCopies(h.localRoot).size(), 1);
}

void TestSyncRun::conflictedCopyWhoseDownloadBreaksKeepsRemote_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<bool>("stopMidway");
    QTest::newRow("fails") << QJsonObject{{"endpoint", "download"}, {"httpStatus", 500}} << false;
    QTest::newRow("stopped") << QJsonObject{{"endpoint", "download"}, {"hang", true}} << true;
}

// Breaks the run after the local version was moved aside and before the remote one arrived. At
// that point doc.txt is recorded but missing locally, which looks just like a deletion by the
// user. The next run must download it again instead of deleting the only remaining remote version.
void TestSyncRun::conflictedCopyWhoseDownloadBreaksKeepsRemote()
{
    QFETCH(QJsonObject, fault);
    QFETCH(bool, stopMidway);
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), "v1"));
    QVERIFY(h.sync());
    QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), "mine, local"));
    QVERIFY(writeFile(h.remote(QStringLiteral("doc.txt")), "theirs, remote side"));
    h.service.control(QStringLiteral("/__control/fault"), fault);
    // Context object of the connection below. It is declared after the harness and so destroyed
    // before it, which ends the connection before the captured reference to h becomes invalid.
    QObject guard;
    if (stopMidway) {
        // The stop is posted with a delay of 300 ms instead of being called from the slot, which
        // gives the run time to move the local file aside and enter the hanging download.
        connect(h.scheduler.get(), &MultiSyncher::syncProgress, &guard, [&h](bool, ProgressInfo pi) {
            if (pi.actionType == SyncAction::BackupDownloadFile)
                QTimer::singleShot(300, h.scheduler.get(), &MultiSyncher::stopSync);
        });
        QVERIFY(h.sync(20000));
    } else {
        QVERIFY(h.sync());
        QCOMPARE(h.statuses().value(QStringLiteral("doc.txt")), int(SyncAction::ERR_FILE_DOWNLOAD));
    }
    // Neither a partial download nor the old version may sit under the original name; the local
    // edit lives on in the one conflicted copy.
    QVERIFY(!QFile::exists(h.local(QStringLiteral("doc.txt"))));
    QCOMPARE(conflictedCopies(h.localRoot).size(), 1);

    h.service.control(QStringLiteral("/__control/faults/clear"));
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.remote(QStringLiteral("doc.txt"))), QByteArray("theirs, remote side"));
    QCOMPARE(fileContent(h.local(QStringLiteral("doc.txt"))), QByteArray("theirs, remote side"));
    QCOMPARE(fileContent(h.local(conflictedCopies(h.localRoot).first())), QByteArray("mine, local"));
}

// A tree large enough for its plan to be split among several workers:
// every change still reaches the right path, wherever its slice lies.
void TestSyncRun::largeTreePlannedInSlices()
{
    START(h);
    // Integer division puts 1000 files in each folder: 2600 gives d2/f2600.txt and 4999 gives
    // d4/f4999.txt.
    const auto path = [](int i) { return QStringLiteral("d%1/f%2.txt").arg(i / 1000).arg(i); };
    for (int i = 0; i < 5000; ++i) {
        const QByteArray content = "file " + QByteArray::number(i);
        QVERIFY(writeFile(h.local(path(i)), content));
        QVERIFY(writeFile(h.remote(path(i)), content));
    }
    QVERIFY(h.sync(120000));
    // 5000 files and their 5 folders, d0 to d4.
    QCOMPARE(h.recorded().size(), 5005);
    QVERIFY(h.sync(120000));
    // Nothing changed since the first run, so a single action here would mean that a record does
    // not match its file.
    QVERIFY(h.lastExecuted.isEmpty());

    // The four changes lie in four different folders, from the beginning of the tree to its last
    // file, and cover an edit and a deletion from each side.
    QVERIFY(writeFile(h.local(path(3)), "edited here, longer"));
    QVERIFY(writeFile(h.remote(path(2600)), "edited there, longer"));
    QVERIFY(QFile::remove(h.local(path(4999))));
    QVERIFY(QFile::remove(h.remote(path(1300))));
    QVERIFY(h.sync(120000));
    const QMap<QString, int> statuses = h.statuses();
    // Exactly the four changed paths may show up; a fifth would be an action planned for an
    // untouched file.
    QCOMPARE(statuses.size(), 4);
    for (int i : {3, 2600, 4999, 1300})
        QCOMPARE(statuses.value(path(i)), int(SyncAction::STATUS_OK));
    COMPARE_SIDES(h);
    QCOMPARE(fileContent(h.remote(path(3))), QByteArray("edited here, longer"));
    QCOMPARE(fileContent(h.local(path(2600))), QByteArray("edited there, longer"));
    // The two deleted files lose their records: 5005 - 2 = 5003.
    QCOMPARE(h.recorded().size(), 5003);
}

// The three files hold different contents, so that a trashed file can be told by its bytes. A
// deletion on one side is carried out on the other, and there the file must go to a trash and not
// vanish.
void TestSyncRun::deletionsOnEachSide()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("gone-locally.txt")), "a"));
    QVERIFY(writeFile(h.local(QStringLiteral("gone-remotely.txt")), "b"));
    QVERIFY(writeFile(h.local(QStringLiteral("dir/inner.txt")), "c"));
    QVERIFY(h.sync());
    QVERIFY(QFile::remove(h.local(QStringLiteral("gone-locally.txt"))));
    QVERIFY(QFile::remove(h.remote(QStringLiteral("gone-remotely.txt"))));
    QVERIFY(QDir(h.local(QStringLiteral("dir"))).removeRecursively());
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    // The folder dir must be gone along with its file, so nothing at all is left in the tree.
    QCOMPARE(describeTree(h.localTree()), QString());
    QVERIFY(!h.recorded().contains(QStringLiteral("gone-remotely.txt")));
    // Both deletions are recoverable: the service's trash and the desktop trash.
    QVERIFY(!readTree(h.service.dataDir() + QStringLiteral("/.trash"), false).empty());
    const QString desktopTrash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    // Looks for the content "b" and not for a name, because a desktop trash may rename an entry
    // that clashes with an older one.
    bool found = false;
    for (const auto &entry : readTree(desktopTrash, false))
        found = found || entry.second == "b";
    QVERIFY(found);
}

// An empty folder has no file that would bring it along, so it needs an action of its own. The
// folder made appears on both sides with different children and has to be merged.
void TestSyncRun::newFolders()
{
    START(h);
    QVERIFY(h.sync());
    QVERIFY(QDir().mkpath(h.local(QStringLiteral("empty-local"))));
    QVERIFY(writeFile(h.local(QStringLiteral("made/here/x.txt")), "x"));
    QVERIFY(QDir().mkpath(h.remote(QStringLiteral("empty-remote"))));
    QVERIFY(writeFile(h.remote(QStringLiteral("made/there/y.txt")), "y"));
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    // Equal sides alone would also fit a run that removed the empty folders from both, so their
    // presence is checked as well.
    QVERIFY(QFileInfo(h.remote(QStringLiteral("empty-local"))).isDir());
    QVERIFY(QFileInfo(h.local(QStringLiteral("empty-remote"))).isDir());
}

// The counts sit on either side of the threshold, for both directions: 49 deletions go through
// unasked, 50 raise the question.
void TestSyncRun::massDeletionGuard_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("onService"); // deleted there, so the run deletes here
    QTest::newRow("just below") << 49 << false << false;
    QTest::newRow("at the threshold") << 50 << true << false;
    QTest::newRow("local deletes just below") << 49 << false << true;
    QTest::newRow("local deletes at the threshold") << 50 << true << true;
}

void TestSyncRun::massDeletionGuard()
{
    QFETCH(int, files);
    QFETCH(bool, asked);
    QFETCH(bool, onService);
    START(h);
    // One file stays: an emptied folder is asked about whatever the count.
    QVERIFY(writeFile(h.local(QStringLiteral("keep.txt")), "kept"));
    for (int i = 0; i < files; ++i)
        QVERIFY(writeFile(h.local(QStringLiteral("f%1.txt").arg(i)), "data"));
    QVERIFY(h.sync());
    // Counts keep.txt too, and proves that the files had reached the service before they are
    // deleted.
    QCOMPARE(int(h.remoteTree().size()), files + 1);
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        QVERIFY(QFile::remove(onService ? h.remote(name) : h.local(name)));
    }
    // The answer to the question, if one is asked. Below the threshold it is never used, and the
    // deletions go ahead.
    h.confirmDeletes = false;
    QVERIFY(h.sync());
    QCOMPARE(h.promptedDeletes, asked ? files : 0);
    // Looks at the side where the user deleted nothing, as only there can the run still delete.
    // Declined at 50, all 51 files remain; at 49 only keep.txt does.
    const Tree kept = onService ? h.localTree() : h.remoteTree();
    QCOMPARE(int(kept.size()), asked ? files + 1 : 1);
}

// Two files wait for upload, but the first refusal must end the run, as the second would be
// refused in the same way.
void TestSyncRun::quotaStopsTheRun()
{
    START(h);
    QVERIFY(h.sync());
    h.service.control(QStringLiteral("/__control/fault"), {{"endpoint", "upload"}, {"serviceStatus", 10907}});
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "too much"));
    QVERIFY(writeFile(h.local(QStringLiteral("b.txt")), "also too much"));
    // The spies are attached after the first run, so their counts cover the refused run alone.
    QSignalSpy quota(h.scheduler.get(), &MultiSyncher::quotaExceeded);
    QSignalSpy canceled(h.scheduler.get(), &MultiSyncher::syncCanceled);
    QVERIFY(h.sync());
    QCOMPARE(quota.count(), 1);
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(quota.first().first().value<SyncAction>().status, SyncAction::ERR_QUOTA_EXCEEDED);
    // The first run had nothing to upload, so the request log needs no clearing before this count.
    QCOMPARE(requestsTo(h, QStringLiteral("upload")), 1);
    QCOMPARE(fileContent(h.local(QStringLiteral("a.txt"))), QByteArray("too much"));
    h.service.control(QStringLiteral("/__control/faults/clear"));
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
}

void TestSyncRun::unchangedLastEventSkipsListing()
{
    START(h);
    QVERIFY(writeFile(h.remote(QStringLiteral("a.txt")), "a"));
    QVERIFY(h.sync());
    QVERIFY(h.sync()); // settles the marker after the first run's changes
    // Forgets the requests of the two runs above, so that the counts below start from zero.
    h.service.control(QStringLiteral("/__control/requests/clear"));
    QVERIFY(h.sync());
    QCOMPARE(requestsTo(h, QStringLiteral("listing")), 0);
    // A local change is still found without asking the service.
    QVERIFY(writeFile(h.local(QStringLiteral("b.txt")), "b"));
    QVERIFY(h.sync());
    QCOMPARE(requestsTo(h, QStringLiteral("listing")), 0);
    QCOMPARE(fileContent(h.remote(QStringLiteral("b.txt"))), QByteArray("b"));
    // The upload changed the safe, so the next run lists it again.
    QVERIFY(h.sync());
    // The log was not cleared in between, and the two runs before made no listing request, so this
    // one belongs to the last run.
    QCOMPARE(requestsTo(h, QStringLiteral("listing")), 1);
}

// Replaces a file of 1000 bytes by one of 3 MiB and stops while the download hangs. The old
// content must stay whole until the new one is complete.
void TestSyncRun::stopDuringDownload()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("big.bin")), QByteArray(1000, 'o')));
    QVERIFY(h.sync());
    QVERIFY(writeFile(h.remote(QStringLiteral("big.bin")), QByteArray(3 * 1024 * 1024, 'n')));
    h.service.control(QStringLiteral("/__control/fault"), {{"endpoint", "download"}, {"hang", true}});
    QSignalSpy canceled(h.scheduler.get(), &MultiSyncher::syncCanceled);
    // The receiver is the test object, which outlives this function, while the lambda holds a
    // reference to the local h. The connection therefore has to be cut by hand below.
    connect(h.scheduler.get(), &MultiSyncher::syncProgress, this, [&h](bool, ProgressInfo pi) {
        if (pi.activity == ProgressInfo::Activity_ProcessSyncActions_Progress && pi.actionType == SyncAction::DownloadFile)
            QTimer::singleShot(200, h.scheduler.get(), &MultiSyncher::stopSync);
    });
    QVERIFY(h.sync(20000));
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(fileContent(h.local(QStringLiteral("big.bin"))), QByteArray(1000, 'o'));
    QStringList leftovers;
    // Names with "~$" belong to files still being written, and a stopped run has to clean them up.
    for (const auto &entry : readTree(h.localRoot, false))
        if (entry.first.contains(QStringLiteral("~$")))
            leftovers << entry.first;
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char(','))));
    // Has to come before the retry: download progress there would schedule another stop and cancel
    // the run that is meant to finish.
    disconnect(h.scheduler.get(), &MultiSyncher::syncProgress, this, nullptr);
    h.service.control(QStringLiteral("/__control/faults/clear"));
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.local(QStringLiteral("big.bin"))).size(), 3 * 1024 * 1024);
}

// Tests the protection twice: first the engine directly, then a whole run of the scheduler. Either
// one alone could hide a gap in the other.
void TestSyncRun::missingLocalFolderDeletesNothing()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "a"));
    QVERIFY(writeFile(h.local(QStringLiteral("d/b.txt")), "b"));
    QVERIFY(h.sync());
    const Tree before = h.remoteTree();
    // An unmounted or moved folder must not read as "everything deleted".
    QVERIFY(QDir(h.localRoot).removeRecursively());
    QVERIFY(QDir().mkpath(h.localRoot + QStringLiteral("-elsewhere")));
    QSettings().sync();
    // The scheduler skips a folder it cannot read; the engine refuses it too.
    Syncher engine(h.locations.get(), h.fileObjectDao.get(), h.syncHistoryDao.get(), h.fileSafeDao.get(),
                   h.filesafeRI.get(), h.syncSettingsDao.get());
    QSignalSpy analyzed(&engine, &Syncher::syncAnalyzed);
    SyncSetting setting = h.syncSettingsDao->get(h.settingId);
    // With the marker emptied, the engine cannot take the shortcut for an unchanged safe. Only
    // this copy of the setting is altered.
    setting.setSyncedLastEvent(QString());
    engine.syncAnalyze(setting);
    // The analysis reports through a signal, so the test has to wait for it before reading the
    // arguments.
    QTRY_COMPARE_WITH_TIMEOUT(analyzed.count(), 1, 15000);
    QCOMPARE(analyzed.first().at(0).toBool(), false);
    const QList<SyncAction> list = analyzed.first().at(2).value<QList<SyncAction>>();
    QCOMPARE(list.size(), 1);
    QCOMPARE(int(list.first().status), int(SyncAction::ERR_DIR_MISSING));
    QVERIFY(h.sync());
    QCOMPARE(describeTree(h.remoteTree()), describeTree(before));
    // a.txt, d and d/b.txt. Without these records a later run could not tell a deleted file from
    // one it has never seen.
    QCOMPARE(h.recorded().size(), 3);
}

// If the limit held for the local scan alone, the deep file would be listed remotely, be missing
// locally and look deleted by the user. Both sides must leave it out of account.
void TestSyncRun::depthLimitHoldsForBothSides()
{
    START(h);
    // Each "d/" adds one level and the file name adds the last: 50 + 1 = 51, which is one more
    // than the limit, while 49 + 1 = 50 just fits.
    const QString deep = QStringLiteral("d/").repeated(50) + QStringLiteral("deep.txt"); // depth 51
    const QString fits = QStringLiteral("d/").repeated(49) + QStringLiteral("fits.txt"); // depth 50
    QVERIFY(writeFile(h.remote(deep), "too deep"));
    QVERIFY(writeFile(h.remote(fits), "fits"));
    // The first run meets the file only remotely. The later ones start from the records it left,
    // which is where a mistaken deletion would show.
    QVERIFY(h.sync());
    QVERIFY(h.sync());
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.local(fits)), QByteArray("fits"));
    QVERIFY(!QFile::exists(h.local(deep)));
    // Still on the service after the runs that could not see it locally.
    QCOMPARE(fileContent(h.remote(deep)), QByteArray("too deep"));
}

// The file has 12 bytes. The first row gives away the mismatch by the size alone, the second by
// the checksum alone, so neither check can stand in for the other.
void TestSyncRun::uploadAnsweredWithOtherContentIsAnError_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sameChecksum");
    QTest::newRow("other size") << 3 << true;
    QTest::newRow("other checksum") << 12 << false;
    QTest::newRow("both differ") << 3 << false;
}

// The upload is answered with success, but the object described in the answer is not the file that
// was sent. Trusting the status alone would record content the service never confirmed.
void TestSyncRun::uploadAnsweredWithOtherContentIsAnError()
{
    QFETCH(int, size);
    QFETCH(bool, sameChecksum);
    START(h);
    QVERIFY(h.sync());
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "twelve bytes"));
    const QString checksum = sameChecksum
                                 ? FileUtil::calculateCheckSumByName(QStringLiteral("sha256"), h.local(QStringLiteral("a.txt")))
                                 : QStringLiteral("sha256:") + QString(64, QLatin1Char('0'));
    QVERIFY(!checksum.isEmpty());
    const QJsonObject bogus{{"status", 0},
                            {"data",
                             QJsonObject{{"filesafe_objects",
                                          QJsonArray{QJsonObject{{"object_id", "x1"},
                                                                 {"path", "a.txt"},
                                                                 {"size", size},
                                                                 {"mtime", "2024-03-05 10:00:00"},
                                                                 {"access", "rcud"},
                                                                 {"type", "f"},
                                                                 {"checksum", checksum}}}}}}};
    // Used up by a single upload, so the second run gets a true answer without clearing the fault.
    h.service.control(QStringLiteral("/__control/fault"),
                      {{"endpoint", "upload"}, {"envelope", bogus}, {"when", "after"}, {"times", 1}});
    QVERIFY(h.sync());
    QCOMPARE(h.statuses().value(QStringLiteral("a.txt")), int(SyncAction::ERR_FILE_UPLOAD));
    // The record, if any, never vouches for the local file: it holds what
    // the service answered, marked as not confirmed.
    const FileObjectHash recorded = h.recorded();
    QVERIFY(!recorded.contains(QStringLiteral("a.txt"))
            || recorded.value(QStringLiteral("a.txt")).getLocalMtime() == SyncPlanner::unconfirmedUploadMark());
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    QCOMPARE(fileContent(h.local(QStringLiteral("a.txt"))), QByteArray("twelve bytes"));
    // Settled by uploading or by agreeing, never by a conflict resolution.
    QVERIFY(conflictedCopies(h.localRoot).isEmpty());
}

// Makes the last step fail, putting the new content in the place of the old. The old file must
// survive, and the action must count as failed so that the next run tries again.
void TestSyncRun::failedReplaceKeepsTheOldFile()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), "old"));
    QVERIFY(h.sync());
    QVERIFY(writeFile(h.remote(QStringLiteral("doc.txt")), "new version"));
    // An immutable file cannot be replaced, not even by root.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), h.local(QStringLiteral("doc.txt"))}) != 0)
        QSKIP("needs root and a file system with the immutable flag (chattr +i)");
    QVERIFY(h.sync());
    // Removed before the first check, because a failing check returns at once and would leave a
    // file behind that cannot be deleted.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), h.local(QStringLiteral("doc.txt"))});
    QCOMPARE(h.statuses().value(QStringLiteral("doc.txt")), int(SyncAction::ERR_FILE_DOWNLOAD));
    QCOMPARE(fileContent(h.local(QStringLiteral("doc.txt"))), QByteArray("old"));
    // Asks for hidden files too, so that a leftover of the download cannot escape the search.
    QCOMPARE(QDir(h.localRoot).entryList({QStringLiteral("~$*")}, QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.local(QStringLiteral("doc.txt"))), QByteArray("new version"));
    QCOMPARE(fileContent(h.remote(QStringLiteral("doc.txt"))), QByteArray("new version"));
}

CORVANE_TEST_MAIN(TestSyncRun)
#include "tst_syncrun.moc"
