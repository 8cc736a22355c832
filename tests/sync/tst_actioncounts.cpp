/*
 * Checks that ActionCounts, which counts a list in one pass, agrees with SyncAction's separate
 * counters and with a ProgressInfo fed one action at a time. The records are flattened into lists
 * of numbers, so a single QCOMPARE covers many fields. One test works on whole lists from a data
 * table, the other changes actions after they were counted and adjusts the counts step by step.
 */
#include "TestMain.h"

#include "TestActions.h"

#include "sync/ActionCounts.h"
#include "sync/ProgressInfo.h"
#include "sync/SyncAction.h"

#include <QtTest>

namespace {


// QCOMPARE reports the first index that differs, which is read against this order: 0 is total, 8
// is failed, 9 is skipped.
QList<int> totalsOf(const ProgressInfo &pi)
{
    return {pi.total,          pi.processed,      pi.filesProcessed, pi.foldersProcessed, pi.filesPending,
            pi.foldersPending, pi.files,          pi.folders,        pi.failed,           pi.skipped};
}

// The expected column of onePass_data() is written in this order, so the two have to change
// together.
QList<int> countsOf(const ActionCounts &c)
{
    return {c.toDo, c.errors, c.reportedSkips, c.remoteFileDeletes, c.remoteFolderDeletes};
}

// The totals as the progress record counts them one action at a time.
QList<int> progressTotals(const QList<SyncAction> &actions)
{
    ProgressInfo pi;
    pi.resetActionCounts();
    for (const SyncAction &a : actions)
        pi.addActionToCounts(a);
    return totalsOf(pi);
}

} // namespace

class TestActionCounts : public QObject
{
    Q_OBJECT

private slots:
    void onePass_data()
    {
        QTest::addColumn<QList<SyncAction>>("actions");
        // toDo, errors, reportedSkips, remoteFileDeletes, remoteFolderDeletes
        QTest::addColumn<QList<int>>("expected");

        QTest::newRow("empty") << QList<SyncAction>{} << QList<int>{0, 0, 0, 0, 0};
        QTest::newRow("nothing to do")
            << QList<SyncAction>{action(SyncAction::NoAction, "f", SyncAction::STATUS_OK),
                                 action(SyncAction::UpdateSyncState, "d", SyncAction::STATUS_TODO),
                                 action(SyncAction::RemoveSyncState, "f", SyncAction::STATUS_TODO),
                                 action(SyncAction::Resolve, "f", SyncAction::STATUS_TODO)}
            << QList<int>{0, 0, 0, 0, 0};
        QTest::newRow("to do, done, pending, skipped")
            << QList<SyncAction>{action(SyncAction::UploadFile, "f", SyncAction::STATUS_TODO),
                                 action(SyncAction::DownloadFile, "f", SyncAction::STATUS_OK, true),
                                 action(SyncAction::UpdateRemoteFile, "f", SyncAction::STATUS_TODO, false, false, true),
                                 action(SyncAction::CreateLocalDir, "d", SyncAction::STATUS_TODO, false, true)}
            << QList<int>{1, 0, 0, 0, 0};
        QTest::newRow("deletions")
            << QList<SyncAction>{action(SyncAction::DeleteRemoteFile, "f", SyncAction::STATUS_TODO),
                                 action(SyncAction::DeleteRemoteFile, "f", SyncAction::STATUS_TODO),
                                 action(SyncAction::DeleteRemoteDir, "d", SyncAction::STATUS_TODO),
                                 action(SyncAction::DeleteLocalFile, "f", SyncAction::STATUS_TODO)}
            << QList<int>{4, 0, 0, 2, 1};
        QTest::newRow("errors and reported names")
            << QList<SyncAction>{action(SyncAction::NoAction, "f", SyncAction::ERR_FILE_BAD_NAME, true),
                                 action(SyncAction::NoAction, "f", SyncAction::WARN_SKIPPED),
                                 action(SyncAction::UploadFile, "f", SyncAction::WARN_SKIPPED),
                                 action(SyncAction::DownloadFile, "f", SyncAction::ERR_FILE_DOWNLOAD, true)}
            << QList<int>{1, 2, 1, 0, 0};
    }

    // One pass gives what the separate counts of the list give.
    void onePass()
    {
        QFETCH(QList<SyncAction>, actions);
        QFETCH(QList<int>, expected);
        const ActionCounts counts = ActionCounts::of(actions);
        QCOMPARE(countsOf(counts), expected);
        // After the fixed numbers, the same list goes through the separate counters, so both ways
        // of counting have to agree on every row.
        QCOMPARE(counts.toDo, SyncAction::countToDo(actions));
        QCOMPARE(counts.errors, SyncAction::countErrors(actions));
        QCOMPARE(totalsOf(counts.totals), progressTotals(actions));
    }

    // A recorded-state update that changes an action after the plan counted
    // it is taken back and added again: the counts stay those of the list.
    void changeKeepsCountsOfList()
    {
        QList<SyncAction> actions{action(SyncAction::UpdateSyncState, "f", SyncAction::STATUS_TODO),
                                  action(SyncAction::UpdateSyncState, "d", SyncAction::STATUS_TODO),
                                  action(SyncAction::UploadFile, "f", SyncAction::STATUS_TODO)};
        ActionCounts counts = ActionCounts::of(actions);
        // remove() has to see the action as it was when counted, so it runs before setExecuted()
        // changes it. Called later, it would take away the share of the new state and leave the
        // old one in the counts.
        counts.remove(actions.at(0));
        actions[0].setExecuted(SyncAction::ERR_FILE_NOT_READABLE, QStringLiteral("gone"));
        counts.add(actions.at(0));
        counts.remove(actions.at(1));
        actions[1].setExecuted(SyncAction::STATUS_OK, QString());
        counts.add(actions.at(1));

        const ActionCounts fresh = ActionCounts::of(actions);
        QCOMPARE(countsOf(counts), countsOf(fresh));
        QCOMPARE(totalsOf(counts.totals), totalsOf(fresh.totals));
        // One action ended with an error and one with STATUS_OK. The fixed number catches the case
        // where both ways of counting miss the error alike.
        QCOMPARE(counts.errors, 1);

        // Taking every action out has to lead back to zero, which shows that remove() undoes
        // exactly what was added.
        for (const SyncAction &a : qAsConst(actions))
            counts.remove(a);
        QCOMPARE(countsOf(counts), QList<int>({0, 0, 0, 0, 0}));
        QCOMPARE(totalsOf(counts.totals), QList<int>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
};

// The test class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included
// after it.
CORVANE_TEST_MAIN(TestActionCounts)
#include "tst_actioncounts.moc"
