/*
 * Exercises SyncHistoryDao on a database opened by DatabaseFixture: a run is opened with
 * startSync, gets action rows through storeSyncHistoryObject, and ends with finishSync or
 * cancelSync. Results are checked through the DAO's getters and through raw SQL. Each test builds
 * its own History, and queries without a WHERE clause rely on the tables holding just that test's
 * rows. The DAO works on the user object inside History, so a test switches user by changing
 * user.id in place.
 */
#include "DatabaseFixture.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "database/SyncHistoryDao.h"
#include "sync/SyncAction.h"

namespace {

// The fixed folders make the stored paths predictable: for name "x" the local path is
// "/data/Private/dir/x" and the remote one "Private: dir/x", with the safe name as prefix.
SyncAction action(SyncAction::ActionType type, const QString &name,
                  SyncAction::ActionStatus status = SyncAction::STATUS_OK)
{
    SyncAction a;
    a.actionType = type;
    a.status = status;
    a.name = name;
    a.relativeDir = QStringLiteral("dir");
    a.localBaseDir = QStringLiteral("/data/Private");
    a.remoteBaseDir = QStringLiteral("/");
    a.safeName = QStringLiteral("Private");
    a.objectType = QStringLiteral("f");
    return a;
}

struct History
{
    History()
    {
        user.id = 1;
        // The DAO gets the address of user, so both must live equally long. Members are destroyed
        // in reverse order of declaration, so dao goes before user and fixture.
        dao.reset(new SyncHistoryDao(fixture.open(), &user));
    }

    // Moves a run to another start time, in milliseconds since the epoch, so that a test can have
    // an old run without waiting.
    void setStart(qint64 runId, qint64 ms)
    {
        DatabaseFixture::run(QStringLiteral("UPDATE sync_history SET start_time = %1 WHERE id = %2").arg(ms).arg(runId));
    }

    DatabaseFixture fixture;
    TestUser user;
    std::unique_ptr<SyncHistoryDao> dao;
};

} // namespace

class TestSyncHistoryDao : public QObject
{
    Q_OBJECT
private slots:
    void runIsOpenedAndClosed()
    {
        History h;
        const SyncHistoryEntry run = h.dao->startSync();
        QVERIFY(run.id() > 0);
        QCOMPARE(run.state(), 1);
        // The returned entry carries the id and state 1 (open) but no times, although the row
        // itself has a start time, as the query after finishSync shows.
        QVERIFY(run.startTime().isNull() && run.endTime().isNull());
        QVERIFY(!run.isNull());

        h.dao->finishSync(run.id());
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT state FROM sync_history")).toInt(), 3);
        // In SQL a comparison with NULL gives NULL, which toBool turns into false, so this also
        // fails if either time was not written.
        QVERIFY(DatabaseFixture::scalar(QStringLiteral("SELECT end_time >= start_time FROM sync_history")).toBool());
        const SyncHistoryEntry finished = h.dao->getFinishedSyncs();
        QCOMPARE(finished.id(), run.id());
        QCOMPARE(finished.state(), 3);
        QVERIFY(finished.endTime() >= finished.startTime() && finished.startTime().isValid());
    }

    void onlyFinishedRunsOfTheUserCount()
    {
        History h;
        // One run stays open and one is cancelled; neither may be reported as finished.
        const qint64 open = h.dao->startSync().id();
        h.dao->cancelSync(h.dao->startSync().id());
        Q_UNUSED(open);
        QVERIFY(h.dao->getFinishedSyncs().isNull());

        const qint64 first = h.dao->startSync().id();
        const qint64 second = h.dao->startSync().id();
        h.dao->finishSync(first);
        h.dao->finishSync(second);
        // The run that ended later wins, whatever its id.
        DatabaseFixture::run(QStringLiteral("UPDATE sync_history SET end_time = 900 WHERE id = %1").arg(second));
        DatabaseFixture::run(QStringLiteral("UPDATE sync_history SET end_time = 950 WHERE id = %1").arg(first));
        // 950 is later than 900, so the run with the lower id is returned. Ordering by id, or by
        // the order of the finishSync calls, would give second.
        QCOMPARE(h.dao->getFinishedSyncs().id(), first);

        // The DAO reads the id at the time of the call, so the same object now answers for user 2,
        // who has no runs.
        h.user.id = 2;
        QVERIFY(h.dao->getFinishedSyncs().isNull());
    }

    void actionRowIsStoredAndUpdated()
    {
        History h;
        const qint64 run = h.dao->startSync().id();
        SyncAction a = action(SyncAction::DownloadFile, QStringLiteral("a.txt"), SyncAction::STATUS_TODO);
        // The row id must be kept in the action, since updateSyncHistoryObject uses it to find the
        // row again.
        a.shoId = h.dao->storeSyncHistoryObject(a, run);
        QVERIFY(a.shoId > 0);
        // All columns are joined into one string to be compared at once. The last two numbers are
        // STATUS_TODO stored as 10 and DownloadFile stored as 6.
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT local_dir || '|' || remote_dir || '|' || type || '|' || "
                                                        "state || '|' || action FROM sync_history_object"))
                     .toString(),
                 QStringLiteral("/data/Private/dir/a.txt|Private: dir/a.txt|f|10|6"));

        // setExecuted changes the action in memory only; the row follows with the update, where
        // ERR_NETWORK is stored as 980.
        a.setExecuted(SyncAction::ERR_NETWORK, QStringLiteral("down"));
        QVERIFY(h.dao->updateSyncHistoryObject(a, run));
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT state FROM sync_history_object")).toInt(), 980);
    }

    void updateOfAnotherRowChangesNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("local path") << "path";
        QTest::newRow("run id") << "run";
        QTest::newRow("row id") << "row";
    }

    // The update must match row id, run id and local path together. Each data row spoils one of
    // the three and leaves the other two right.
    void updateOfAnotherRowChangesNothing()
    {
        QFETCH(QString, change);
        History h;
        qint64 run = h.dao->startSync().id();
        SyncAction a = action(SyncAction::DownloadFile, QStringLiteral("a.txt"), SyncAction::STATUS_TODO);
        a.shoId = h.dao->storeSyncHistoryObject(a, run);
        if (change == QLatin1String("path"))
            a.name = QStringLiteral("b.txt");
        else if (change == QLatin1String("run"))
            run += 1;
        else
            a.shoId += 1;
        // The new status differs from the stored 10, so an update that hit the row after all would
        // show in the state column.
        a.setExecuted(SyncAction::STATUS_OK);

        LogCapture log;
        QVERIFY(!h.dao->updateSyncHistoryObject(a, run));
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT state FROM sync_history_object")).toInt(), 10);
        // Zero affected rows take the same warning path as too many, hence the odd text with "#0".
        // It must be logged exactly once.
        QCOMPARE(log.texts(QtWarningMsg).filter(QStringLiteral("SyncHistoryDao::updateSyncHistoryObject: too many rows "
                                                               "#0 affected:")).size(),
                 1);
    }

    // The four types marked false do no work on a file or folder. Their rows can be stored, but
    // the history list leaves them out.
    void historyQuery_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("listed");
        QTest::newRow("NoAction") << int(SyncAction::NoAction) << false;
        QTest::newRow("UpdateSyncState") << int(SyncAction::UpdateSyncState) << false;
        QTest::newRow("RemoveSyncState") << int(SyncAction::RemoveSyncState) << false;
        QTest::newRow("ActionUndefined") << int(SyncAction::ActionUndefined) << false;
        QTest::newRow("Resolve") << int(SyncAction::Resolve) << true;
        QTest::newRow("CreateLocalDir") << int(SyncAction::CreateLocalDir) << true;
        QTest::newRow("UploadFile") << int(SyncAction::UploadFile) << true;
        QTest::newRow("DeleteRemoteDir") << int(SyncAction::DeleteRemoteDir) << true;
        QTest::newRow("BackupDownloadFile") << int(SyncAction::BackupDownloadFile) << true;
    }

    void historyQuery()
    {
        QFETCH(int, type);
        QFETCH(bool, listed);
        History h;
        const qint64 run = h.dao->startSync().id();
        const qint64 row = h.dao->storeSyncHistoryObject(action(SyncAction::ActionType(type), QStringLiteral("x")), run);
        const QDateTime now = QDateTime::currentDateTime();
        // The window of a minute on both sides of now holds the run just started, and the limit of
        // 1000 is far above the single row, so only the action type decides.
        const QList<SyncHistoryObject> list = h.dao->getSyncHistoryObjects(now.addSecs(-60), now.addSecs(60), 1000);
        QCOMPARE(list.size(), listed ? 1 : 0);
        if (listed) {
            const SyncHistoryObject o = list.first();
            QCOMPARE(o.id(), row);
            QCOMPARE(o.syncHistoryId(), run);
            QCOMPARE(o.localDir(), QStringLiteral("/data/Private/dir/x"));
            QCOMPARE(o.remoteDir(), QStringLiteral("Private: dir/x"));
            QCOMPARE(o.type(), QStringLiteral("f"));
            QCOMPARE(o.state(), int(SyncAction::STATUS_OK));
            QCOMPARE(o.action(), type);
            QVERIFY(qAbs(o.timestamp().msecsTo(now)) < 60000);
        }
    }

    void historyQuerySelectsByRunStartUserAndLimit()
    {
        History h;
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 oldRun = h.dao->startSync().id();
        // Two days back puts this run outside the one-day window below but inside the three-day
        // one.
        h.setStart(oldRun, now.addDays(-2).toMSecsSinceEpoch());
        h.dao->storeSyncHistoryObject(action(SyncAction::DownloadFile, QStringLiteral("old")), oldRun);

        h.user.id = 2;
        const qint64 otherUsersRun = h.dao->startSync().id();
        h.dao->storeSyncHistoryObject(action(SyncAction::DownloadFile, QStringLiteral("bert")), otherUsersRun);
        h.user.id = 1;

        const qint64 run = h.dao->startSync().id();
        for (int i = 1; i <= 5; ++i)
            h.dao->storeSyncHistoryObject(action(SyncAction::DownloadFile, QStringLiteral("f%1").arg(i)), run);
        // Distinct timestamps, f1 oldest.
        DatabaseFixture::run(QStringLiteral("UPDATE sync_history_object SET timestamp = 1000 + id"));

        // The row timestamps now lie just after the epoch, yet the rows are found, so the window
        // applies to the start of the run. The timestamps decide the order, newest first, and the
        // limit of 3 cuts off f2 and f1.
        const QList<SyncHistoryObject> list = h.dao->getSyncHistoryObjects(now.addDays(-1), now.addSecs(60), 3);
        QStringList names;
        for (const SyncHistoryObject &o : list)
            names << o.localDir().section(QLatin1Char('/'), -1);
        QCOMPARE(names, (QStringList{QStringLiteral("f5"), QStringLiteral("f4"), QStringLiteral("f3")}));
        // The wider window adds "old" to f1 to f5, which makes 6. The row of user 2 stays out
        // although its run started within the window.
        QCOMPARE(h.dao->getSyncHistoryObjects(now.addDays(-3), now.addSecs(60), 100).size(), 6);
    }
};

CORVANE_TEST_MAIN(TestSyncHistoryDao)
#include "tst_synchistorydao.moc"
