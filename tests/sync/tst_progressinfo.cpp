/*
 * Checks the progress record that a sync run hands to its listeners: resetting it, building
 * display and local paths from its parts, naming its activity code and keeping its action
 * counters. Most slots come in pairs, where the slot ending in _data fills a table and Qt Test
 * runs its partner once per row. The two remaining slots fill a record by hand, change it and look
 * at what is left. The last pair leaves the record aside and checks the percent calculation,
 * including counts near the 32-bit limit.
 */
#include "TestMain.h"

#include "TestActions.h"

#include "sync/ProgressInfo.h"
#include "sync/SyncAction.h"
#include "sync/SyncPercent.h"

#include <QSignalSpy>
#include <QtTest>

namespace {


// A bare sender, so that the record can go through a real signal without a scheduler behind it.
// Being a QObject class defined in a source file, it depends on the moc include at the end.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void progress(bool ok, ProgressInfo pi);
};

} // namespace

class TestProgressInfo : public QObject
{
    Q_OBJECT

private slots:
    void clearResetsEverythingButSkipped();
    void remoteDisplayPath_data();
    void remoteDisplayPath();
    void localPath_data();
    void localPath();
    void activityName_data();
    void activityName();
    void counts_data();
    void counts();
    void travelsAsValue();
    void syncPercent_data();
    void syncPercent();
};

// Gives the fields nonzero or non-empty values first, so that one forgotten by clear() shows up.
// The numbers are compared as sums: they were set to positive values, so a counter that kept its 3
// among zeros would turn the sum into 3.
void TestProgressInfo::clearResetsEverythingButSkipped()
{
    ProgressInfo pi;
    pi.activity = ProgressInfo::Activity_ProcessSyncActions_Progress;
    pi.message = QStringLiteral("Downloading ...");
    pi.actionType = SyncAction::DownloadFile;
    pi.processed = pi.total = pi.files = pi.folders = pi.failed = 3;
    pi.filesProcessed = pi.foldersProcessed = pi.filesPending = pi.foldersPending = 4;
    pi.bytesTransferred = pi.bytesToTransfer = pi.bytesDownloaded = pi.bytesUploaded = 5;
    pi.localFiles = pi.lastFolders = pi.remoteFiles = 6;
    pi.filesDownloaded = pi.remoteFoldersDeleted = pi.localFoldersCreated = 7;
    pi.safeName = pi.itemName = pi.actionTypeName = QStringLiteral("x");
    pi.skipped = 2;
    pi.syncAction.actionType = SyncAction::UploadFile;
    // The nested action has to be replaced by a fresh one, not just emptied. Its id is kept here
    // to see that clear() leaves a different one behind.
    const qint64 oldId = pi.syncAction.id;

    pi.clear();
    QCOMPARE(int(pi.activity), 0);
    // The empty action type is -1, unlike the activity and the counters, which go back to 0.
    QCOMPARE(pi.actionType, -1);
    QVERIFY(pi.message.isEmpty() && pi.safeName.isEmpty() && pi.itemName.isEmpty() && pi.actionTypeName.isEmpty());
    QCOMPARE(pi.processed + pi.total + pi.files + pi.folders + pi.failed, 0);
    QCOMPARE(pi.filesProcessed + pi.foldersProcessed + pi.filesPending + pi.foldersPending, 0);
    QCOMPARE(pi.bytesTransferred + pi.bytesToTransfer + pi.bytesDownloaded + pi.bytesUploaded, qint64(0));
    QCOMPARE(pi.localFiles + pi.lastFolders + pi.remoteFiles, 0);
    QCOMPARE(pi.filesDownloaded + pi.remoteFoldersDeleted + pi.localFoldersCreated, 0);
    // The skipped count outlives clear(). It is resetActionCounts() that sets it to zero, as
    // counts() shows.
    QCOMPARE(pi.skipped, 2);
    QCOMPARE(int(pi.syncAction.actionType), int(SyncAction::ActionUndefined));
    QVERIFY(pi.syncAction.id != oldId);
}

void TestProgressInfo::remoteDisplayPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // With no folder the path is a lone slash, and a top-level name follows that slash. A nested
    // path is written without a leading slash, as in "Safe: Docs/2019/r.pdf".
    QTest::newRow("nothing") << "" << "" << "Safe: /";
    QTest::newRow("top") << "" << "a.txt" << "Safe: /a.txt";
    QTest::newRow("nested") << "Docs/2019" << "r.pdf" << "Safe: Docs/2019/r.pdf";
    // The folder is normalised before the name is joined: the doubled slash shrinks to one, "x/.."
    // cancels out and the final "." drops, which leaves Docs/2019.
    QTest::newRow("collapsed") << "Docs//x/../2019/." << "r.pdf" << "Safe: Docs/2019/r.pdf";
}

void TestProgressInfo::remoteDisplayPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    ProgressInfo pi;
    pi.safeName = QStringLiteral("Safe");
    pi.itemFolder = folder;
    pi.itemName = name;
    QCOMPARE(pi.remoteDisplayPath(), expected);
}

void TestProgressInfo::localPath_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("top") << "/home/u/Safe" << "" << "a.txt" << "/home/u/Safe/a.txt";
    // The base ends in a slash here and has none in the row above; neither may lead to a doubled
    // or missing separator.
    QTest::newRow("nested") << "/home/u/Safe/" << "Docs/2019" << "r.pdf" << "/home/u/Safe/Docs/2019/r.pdf";
    // An empty name must not leave a slash at the end, so the result can stand for the folder
    // itself.
    QTest::newRow("folder only") << "/home/u/Safe" << "Docs" << "" << "/home/u/Safe/Docs";
}

void TestProgressInfo::localPath()
{
    QFETCH(QString, base);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    ProgressInfo pi;
    pi.localDir = base;
    pi.itemFolder = folder;
    pi.itemName = name;
    QCOMPARE(pi.localPath(), expected);
}

void TestProgressInfo::activityName_data()
{
    QTest::addColumn<int>("activity");
    QTest::addColumn<QString>("expected");
    QTest::newRow("idle") << 0 << "Activity_Idle[0]";
    QTest::newRow("collect") << 21 << "Activity_CollectStatusInfo_Progress[21]";
    QTest::newRow("error") << 91 << "Activity_Error_Canceled[91]";
    // A number without a name still shows up in the brackets, so a log line with an unknown
    // activity keeps its value.
    QTest::newRow("unknown") << 11 << "UnknownEnumValue[11]";
}

// Checks the static form, which takes a number, and the member form, which reads the record's own
// field; both have to give the same text.
void TestProgressInfo::activityName()
{
    QFETCH(int, activity);
    QFETCH(QString, expected);
    QCOMPARE(ProgressInfo::activityName(activity), expected);
    ProgressInfo pi;
    pi.activity = ProgressInfo::Activity(activity);
    QCOMPARE(pi.activityName(), expected);
}

void TestProgressInfo::counts_data()
{
    QTest::addColumn<QList<SyncAction>>("actions");
    // total, processed, filesProcessed, foldersProcessed, filesPending, foldersPending, files, folders, failed, skipped
    QTest::addColumn<QList<int>>("expected");

    // Two actions are done and one upload is pending, so total is 3 and processed is 2. Failed is
    // also 2, because it counts every status other than STATUS_OK: the upload still at STATUS_TODO
    // and the folder with status 200.
    QTest::newRow("mixed run") << QList<SyncAction>{action(SyncAction::DownloadFile, "f", SyncAction::STATUS_OK, true),
                                                    action(SyncAction::UploadFile, "f", SyncAction::STATUS_TODO, false),
                                                    action(SyncAction::CreateLocalDir, "d", 200, true)}
                               << QList<int>{3, 2, 1, 1, 1, 0, 2, 1, 2, 0};
    // These three kinds of action change no file on either side. They appear in files (2) and
    // folders (1) but stay out of total, processed and pending, so a run made of them has a total
    // of 0.
    QTest::newRow("nothing to do") << QList<SyncAction>{action(SyncAction::NoAction, "f", SyncAction::STATUS_OK, false),
                                                        action(SyncAction::UpdateSyncState, "d", SyncAction::STATUS_OK, true),
                                                        action(SyncAction::RemoveSyncState, "f", SyncAction::STATUS_OK, true)}
                                   << QList<int>{0, 0, 0, 0, 0, 0, 2, 1, 0, 0};
    // A resolved conflict is done, yet it carries a warning status and so adds to failed. Together
    // with the pending folder deletion that makes 2.
    QTest::newRow("warnings count as not ok")
        << QList<SyncAction>{action(SyncAction::BackupDownloadFile, "f", SyncAction::WARN_AUTO_RESOLVED, true),
                             action(SyncAction::DeleteRemoteDir, "d", SyncAction::STATUS_TODO, false)}
        << QList<int>{2, 1, 1, 0, 0, 1, 1, 1, 2, 0};
    // A skipped action is counted as processed and failed as well as skipped, so the skipped count
    // is a part of the others and must not be added to them.
    QTest::newRow("skipped") << QList<SyncAction>{action(SyncAction::DownloadFile, "f", SyncAction::WARN_EXCLUDED_BY_NAME, true, true),
                                                  action(SyncAction::DownloadFile, "f", SyncAction::STATUS_TODO, false)}
                             << QList<int>{2, 1, 1, 0, 1, 0, 2, 0, 2, 1};
}

void TestProgressInfo::counts()
{
    QFETCH(QList<SyncAction>, actions);
    QFETCH(QList<int>, expected);
    ProgressInfo pi;
    // A stale value from an earlier run; the rows expect 0 or 1 here, so resetActionCounts() has
    // to clear it.
    pi.skipped = 9;
    // Counting twice must not accumulate.
    for (int round = 0; round < 2; ++round) {
        pi.resetActionCounts();
        for (const SyncAction &a : actions)
            pi.addActionToCounts(a);
    }
    const QList<int> got{pi.total,        pi.processed, pi.filesProcessed, pi.foldersProcessed, pi.filesPending,
                         pi.foldersPending, pi.files,   pi.folders,        pi.failed,           pi.skipped};
    QCOMPARE(got, expected);

    // Taking every action back leaves nothing, whatever the order.
    ProgressInfo copy;
    // Starting from copied counts tests two things at once: that the copy takes over the ten
    // counters, and that removal undoes exactly what adding did.
    copy.copyActionCounts(pi);
    for (int i = actions.size() - 1; i >= 0; --i)
        copy.removeActionFromCounts(actions.at(i));
    const QList<int> none{copy.total,          copy.processed, copy.filesProcessed, copy.foldersProcessed,
                          copy.filesPending,   copy.foldersPending, copy.files,     copy.folders,
                          copy.failed,         copy.skipped};
    QCOMPARE(none, QList<int>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

void TestProgressInfo::travelsAsValue()
{
    // A queued signal copies the record; the receiver keeps it unchanged.
    Emitter emitter;
    QSignalSpy spy(&emitter, &Emitter::progress);
    ProgressInfo pi;
    pi.activity = ProgressInfo::Activity_ProcessSyncActions_Progress;
    pi.safeName = QStringLiteral("Safe");
    // Larger than 32 bits can hold, so a byte count cut to an int on the way would come back as
    // 705032704.
    pi.bytesDownloaded = Q_INT64_C(5000000000);
    pi.syncAction.name = QStringLiteral("a.txt");
    emit emitter.progress(true, pi);
    // Clearing the sender's record before the spy is read shows that the spy holds a copy of its
    // own.
    pi.clear();
    QCOMPARE(spy.count(), 1);
    const ProgressInfo got = spy.at(0).at(1).value<ProgressInfo>();
    QCOMPARE(int(got.activity), int(ProgressInfo::Activity_ProcessSyncActions_Progress));
    QCOMPARE(got.safeName, QStringLiteral("Safe"));
    QCOMPARE(got.bytesDownloaded, Q_INT64_C(5000000000));
    QCOMPARE(got.syncAction.name, QStringLiteral("a.txt"));
}

void TestProgressInfo::syncPercent_data()
{
    QTest::addColumn<int>("processed");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("none yet") << 0 << 7 << 0;
    // (processed x 1000 + 5) / (total x 10), the quotient truncated.
    QTest::newRow("a third") << 1 << 3 << 33;
    // (2 x 1000 + 5) / (3 x 10) is 2005 / 30, about 66.8, which is cut to 66 and not rounded up to
    // 67.
    QTest::newRow("two thirds") << 2 << 3 << 66;
    // 1005 / 2000 is below one, so work that has begun can still show 0 percent.
    QTest::newRow("below one percent") << 1 << 200 << 0;
    QTest::newRow("one percent") << 1 << 100 << 1;
    QTest::newRow("all") << 5 << 5 << 100;
    // Counts whose product with 1000 leaves 32 bits.
    QTest::newRow("half of 3 million") << 1500000 << 3000000 << 50;
    // 2200000 x 1000 is 2200000000, above the signed 32-bit limit of 2147483647, so this row needs
    // wider arithmetic.
    QTest::newRow("all of 2.2 million") << 2200000 << 2200000 << 100;
    // Here total x 10 leaves 32 bits too, so the divisor has to be as wide as the dividend.
    QTest::newRow("largest count") << 2147483647 << 2147483647 << 100;
}

void TestProgressInfo::syncPercent()
{
    QFETCH(int, processed);
    QFETCH(int, total);
    QFETCH(int, percent);
    // The leading :: is needed, since inside the class the plain name means this test slot.
    QCOMPARE(::syncPercent(processed, total), percent);
}

CORVANE_TEST_MAIN(TestProgressInfo)
#include "tst_progressinfo.moc"
