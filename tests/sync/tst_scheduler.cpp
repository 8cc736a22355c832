/*
 * Runs the scheduler against a harness with local folders, a service and a settings database, and
 * judges it by its signals and by the files on both sides. The tests cover the timer, the gate for
 * automatic runs, settings that have to be skipped, totals over several settings, stopping, and
 * starts during a run. A run advances through the event loop, so spies are connected before it
 * starts and the test then pumps events until the signal is in. The harness is new in each test,
 * but the interval lies in QSettings, which outlives it, so the timer tests clear that key.
 */
#include "TestMain.h"

#include "LogCapture.h"
#include "SyncHarness.h"

#include <QtTest>

namespace {

// Returns at once if the spy already holds a signal, where QSignalSpy::wait() would wait for a
// further one and miss a run that has already ended. processEvents() does not sleep when nothing
// is pending, so this polls until the signal or the time limit, and gives false in the latter
// case.
bool waitForSignal(QSignalSpy &spy, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (spy.isEmpty() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !spy.isEmpty();
}

} // namespace

class TestScheduler : public QObject
{
    Q_OBJECT

private slots:
    void timerFollowsSettings();
    void intervalOutOfRangeIsBounded_data();
    void intervalOutOfRangeIsBounded();
    void wifiGateHoldsAutomaticRunsOnly();
    void deletedSettingEndsEmpty();
    void encryptedSettingNeedsRunningDrive_data();
    void encryptedSettingNeedsRunningDrive();
    void totalsOverSettings();
    void vanishedFolderIsReportedAndCounted();
    void stop();
    void stopWhileAnalysing_data();
    void stopWhileAnalysing();
    void startDuringRunIsDropped();
};

void TestScheduler::timerFollowsSettings()
{
    SyncHarness h;
    QVERIFY(h.start());
    // Without a stored interval the login falls back to five minutes, the 300000 ms checked below.
    QSettings().remove(QStringLiteral("app/sync_interval_minutes"));
    QSignalSpy started(h.scheduler.get(), &MultiSyncher::syncStarted);
    // Listening before the run: a quick run may end in the same pass of
    // the event loop that reports its start.
    QSignalSpy finished(h.scheduler.get(), &MultiSyncher::syncFinished);
    h.scheduler->loggedIn();
    // The timer is a child of the scheduler and exists just between login and logout, so it is
    // looked up afresh instead of being reached through the interface.
    QTimer *timer = h.scheduler->findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 300000);
    QVERIFY(timer->isActive());
    // Login itself starts no run; the first one has to come through the event loop.
    QVERIFY(started.isEmpty());
    QVERIFY(waitForSignal(started)); // the first automatic run, a second after login
    QVERIFY(waitForSignal(finished));

    h.scheduler->setSyncTimer(5);
    QCOMPARE(timer->interval(), 300000);
    h.scheduler->setSyncTimer(10);
    QCOMPARE(timer->interval(), 600000);
    QVERIFY(timer->isActive());
    h.scheduler->loggedOut();
    QVERIFY(!timer->isActive());
    // A deferred delete waits for its event, so that event is delivered by hand here before the
    // timer is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!h.scheduler->findChild<QTimer *>());
    h.scheduler->setSyncTimer(3); // no timer, nothing happens
    QVERIFY(!h.scheduler->findChild<QTimer *>());
}

void TestScheduler::intervalOutOfRangeIsBounded_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("zero") << 0 << 60000;
    QTest::newRow("negative") << -5 << 60000;
    QTest::newRow("one") << 1 << 60000;
    // 40000 minutes are 2400000000 ms, more than the int of a timer interval can hold. The bound
    // is the largest whole minute that fits: 35791 x 60000 = 2147460000.
    QTest::newRow("beyond the timer's range") << 40000 << 35791 * 60000;
}

void TestScheduler::intervalOutOfRangeIsBounded()
{
    QFETCH(int, minutes);
    QFETCH(int, intervalMs);
    SyncHarness h;
    QVERIFY(h.start());
    // The value reaches the timer in two ways, from the settings at login and through
    // setSyncTimer(); both have to apply the same bounds.
    QSettings().setValue(QStringLiteral("app/sync_interval_minutes"), minutes);
    h.scheduler->loggedIn();
    QTimer *timer = h.scheduler->findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), intervalMs);
    // Moves the timer to another interval in between, so that the last check cannot pass on the
    // value left from login.
    h.scheduler->setSyncTimer(5);
    QCOMPARE(timer->interval(), 300000);
    h.scheduler->setSyncTimer(minutes);
    QCOMPARE(timer->interval(), intervalMs);
    h.scheduler->loggedOut();
    QSettings().remove(QStringLiteral("app/sync_interval_minutes"));
}

void TestScheduler::wifiGateHoldsAutomaticRunsOnly()
{
    SyncHarness h;
    QVERIFY(h.start());
    QSignalSpy started(h.scheduler.get(), &MultiSyncher::syncStarted);
    {
        LogCapture log;
        h.scheduler->setSynchronize(false);
        // The second call changes nothing and must not log again, hence the expected count of 1.
        // The refused automatic start writes its own line.
        h.scheduler->setSynchronize(false);
        h.scheduler->startAutoSync();
        QCOMPARE(log.count(QStringLiteral("MultiSyncher: Automatic synchronization forbidden on current WiFi.")), 1);
        QCOMPARE(log.count(QStringLiteral("Autosync forbidden on current wifi.")), 1);
    }
    // Gives a run that was wrongly queued the time to show itself.
    QTest::qWait(300);
    QVERIFY(started.isEmpty());
    // A run asked for directly is not held back, although the gate is still closed.
    QVERIFY(h.sync());
    QCOMPARE(started.count(), 1);
    // The test also fails if this message does not come, so it checks that opening the gate is
    // reported.
    QTest::ignoreMessage(QtInfoMsg, "MultiSyncher: Automatic synchronization allowed on current WiFi.");
    h.scheduler->setSynchronize(true);
}

void TestScheduler::deletedSettingEndsEmpty()
{
    SyncHarness h;
    QVERIFY(h.start());
    QSignalSpy started(h.scheduler.get(), &MultiSyncher::syncStarted);
    QSignalSpy finished(h.scheduler.get(), &MultiSyncher::syncFinished);
    QTest::ignoreMessage(QtCriticalMsg,
                         "MultiSyncher::nextSyncSettingAnalyze: Failed to retrieve sync setting from settings db (id:0)");
    // No setting has this id. The message names id 0 because the lookup comes back with an empty
    // setting.
    h.scheduler->startSync(999);
    QVERIFY(waitForSignal(finished));
    QCOMPARE(started.count(), 1);
    // The arguments of syncFinished are the number of actions done, the number failed and the list
    // of actions. A setting that no longer exists does not count as failed, unlike a vanished
    // folder.
    QCOMPARE(finished.first().at(0).toInt(), 0);
    QCOMPARE(finished.first().at(1).toInt(), 0);
    QVERIFY(finished.first().at(2).value<QList<SyncAction>>().isEmpty());
    QVERIFY(!h.scheduler->isSyncing());
}

void TestScheduler::encryptedSettingNeedsRunningDrive_data()
{
    QTest::addColumn<int>("driveStatus");
    QTest::addColumn<bool>("synced");
    // Of the three states in the table just the last lets the setting run; for the others the
    // number has to appear in the skip message.
    QTest::newRow("no drive") << 196 << false;
    QTest::newRow("crashed") << 192 << false;
    QTest::newRow("running") << 1 << true;
}

void TestScheduler::encryptedSettingNeedsRunningDrive()
{
    QFETCH(int, driveStatus);
    QFETCH(bool, synced);
    SyncHarness h;
    QVERIFY(h.start());
    const QString folder = h.localRoot + QStringLiteral("-mounted");
    const int id = h.addSetting(QStringLiteral("/"), folder, 1);
    QVERIFY(id > 0);
    QVERIFY(writeFile(folder + QStringLiteral("/secret.txt"), "s"));
    // Set before the start, so the run meets this state when it comes to the setting.
    h.drives.status = driveStatus;
    QSignalSpy safes(h.scheduler.get(), &MultiSyncher::startSyncSafe);
    QSignalSpy finished(h.scheduler.get(), &MultiSyncher::syncFinished);
    // Announced just for the rows that skip, because an expected message that does not arrive
    // fails the test.
    if (!synced)
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable(QStringLiteral("Sync of %1 skipped as the FS daemon is not running (%2).")
                                            .arg(id)
                                            .arg(driveStatus)));
    h.scheduler->startSync(id);
    QVERIFY(waitForSignal(finished));
    // startSyncSafe has to stay silent for a skipped setting, while syncFinished comes in both
    // cases and ends the wait.
    QCOMPARE(safes.count(), synced ? 1 : 0);
    QCOMPARE(QFile::exists(h.remote(QStringLiteral("secret.txt"))), synced);
}

void TestScheduler::totalsOverSettings()
{
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(QDir().mkpath(h.remote(QStringLiteral("team"))));
    // Without this run the new folder "team" would be an action of its own in the full run and
    // spoil the count of 3.
    QVERIFY(h.sync()); // records the folder "team"
    const QString second = h.localRoot + QStringLiteral("-team");
    const int id2 = h.addSetting(QStringLiteral("/team"), second);
    QVERIFY(id2 > 0);
    QVERIFY(writeFile(h.local(QStringLiteral("one.txt")), "1"));
    QVERIFY(writeFile(h.local(QStringLiteral("two.txt")), "2"));
    QVERIFY(writeFile(second + QStringLiteral("/three.txt"), "3"));
    QSignalSpy finished(h.scheduler.get(), &MultiSyncher::syncFinished);
    h.scheduler->startFullSync();
    QVERIFY(waitForSignal(finished, 60000));
    // Two uploads from the first setting and one from the second: the signal comes once, with the
    // sum over both.
    QCOMPARE(finished.first().at(0).toInt(), 3);
    QCOMPARE(finished.first().at(1).toInt(), 0);
    QStringList names;
    for (const SyncAction &a : finished.first().at(2).value<QList<SyncAction>>())
        names << a.name;
    // Sorted because the test does not depend on the order in which files or settings are worked
    // through.
    names.sort();
    QCOMPARE(names, QStringList({"one.txt", "three.txt", "two.txt"}));
    QCOMPARE(QFile::exists(h.remote(QStringLiteral("team/three.txt"))), true);
}

void TestScheduler::vanishedFolderIsReportedAndCounted()
{
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(writeFile(h.remote(QStringLiteral("kept.txt")), "k"));
    // The recorded state is what makes the case dangerous: a known file missing locally looks just
    // like one the user deleted.
    QVERIFY(h.sync()); // the folder and its file are known to both sides
    QVERIFY(QFile::exists(h.local(QStringLiteral("kept.txt"))));
    const QString second = h.localRoot + QStringLiteral("-second");
    // A second setting on the same remote root but with its own local folder, to see that one
    // skipped setting does not end the run for the others.
    const int id2 = h.addSetting(QStringLiteral("/"), second);
    QVERIFY(id2 > 0);

    // The first folder is moved away (or its disk unmounted) between two runs.
    QVERIFY(QDir().rename(h.localRoot, h.localRoot + QStringLiteral("-moved")));
    QSignalSpy skipped(h.scheduler.get(), &MultiSyncher::syncSettingSkipped);
    QSignalSpy safes(h.scheduler.get(), &MultiSyncher::startSyncSafe);
    QSignalSpy finished(h.scheduler.get(), &MultiSyncher::syncFinished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Sync of \\d+ skipped: Local folder does not exist anymore"));
    h.scheduler->startFullSync();
    QVERIFY(waitForSignal(finished, 60000));

    QCOMPARE(skipped.count(), 1);
    QCOMPARE(skipped.first().at(0).value<SyncSetting>().id(), h.settingId);
    QCOMPARE(skipped.first().at(1).toString(), QStringLiteral("Local folder does not exist anymore: '%1'")
                                                   .arg(QDir::toNativeSeparators(h.localRoot)));
    QCOMPARE(safes.count(), 1); // the other folder ran
    QCOMPARE(safes.first().at(0).value<SyncSetting>().id(), id2);
    // The vanished folder adds one to the failed count, so a run with one good folder does not
    // pass as a full success.
    QCOMPARE(finished.first().at(1).toInt(), 1);
    QVERIFY(QFile::exists(h.remote(QStringLiteral("kept.txt")))); // nothing taken for a deletion

    // Alone in its run, it still ends the run as failed.
    skipped.clear();
    finished.clear();
    // An expected message is used up by its first match, so the second run needs its own.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Sync of \\d+ skipped: Local folder does not exist anymore"));
    h.scheduler->startSync(h.settingId);
    QVERIFY(waitForSignal(finished));
    QCOMPARE(skipped.count(), 1);
    QCOMPARE(finished.first().at(0).toInt(), 0);
    QCOMPARE(finished.first().at(1).toInt(), 1);
}

void TestScheduler::stop()
{
    SyncHarness h;
    QVERIFY(h.start());
    QSignalSpy canceled(h.scheduler.get(), &MultiSyncher::syncCanceled);
    QSignalSpy finished(h.scheduler.get(), &MultiSyncher::syncFinished);
    // With no run under way a stop does nothing and reports no cancellation.
    h.scheduler->stopSync();
    QVERIFY(canceled.isEmpty());

    for (int i = 0; i < 5; ++i)
        QVERIFY(writeFile(h.local(QStringLiteral("f%1.txt").arg(i)), "data"));
    // Slows the uploads down, so that four of the five files are still outstanding when the stop
    // arrives.
    h.service.control(QStringLiteral("/__control/fault"), {{"endpoint", "upload"}, {"delayMs", 300}});
    // Stops from inside the run, in answer to the first action carried out.
    connect(h.scheduler.get(), &MultiSyncher::syncExecutedOne, h.scheduler.get(), &MultiSyncher::stopSync);
    h.scheduler->startSync(h.settingId);
    QVERIFY(waitForSignal(canceled));
    // Longer than one delayed upload, so a second cancellation, a late finish or a further file
    // would be seen by the checks below.
    QTest::qWait(500);
    QCOMPARE(canceled.count(), 1);
    QVERIFY(finished.isEmpty());
    QVERIFY(!h.scheduler->isSyncing());
    // The upload finished before the stop remains on the service; stopping does not roll it back.
    QCOMPARE(int(h.remoteTree().size()), 1);
    // The stopped run leaves no "unchanged" marker: the next run lists again.
    QVERIFY(h.syncSettingsDao->get(h.settingId).syncedLastEvent().isEmpty());
}

void TestScheduler::stopWhileAnalysing_data()
{
    QTest::addColumn<int>("activity");
    // The recorded rows are read in the pause of the first; the plan runs
    // on a worker from the second to the last.
    QTest::newRow("loading the last status") << int(ProgressInfo::Activity_CollectStatusInfo_Progress);
    QTest::newRow("status loaded") << int(ProgressInfo::Activity_CollectStatusInfo_Finished);
    QTest::newRow("plan started") << int(ProgressInfo::Activity_BuildSyncActions_Started);
    QTest::newRow("planning") << int(ProgressInfo::Activity_BuildSyncActions_Progress);
}

// A stop while the run reads and plans ends it cancelled with nothing done;
// the plan left behind on its worker touches neither the engine nor the
// next run.
void TestScheduler::stopWhileAnalysing()
{
    QFETCH(int, activity);
    SyncHarness h;
    QVERIFY(h.start());
    // Spreads the files over three folders, ten in each: file 7 goes to d1, because 7 % 3 is 1.
    for (int i = 0; i < 30; ++i)
        QVERIFY(writeFile(h.local(QStringLiteral("d%1/f%2.txt").arg(i % 3).arg(i)), "data"));
    QVERIFY(writeFile(h.local(QStringLiteral("known.txt")), "known"));
    QVERIFY(h.sync());
    // Gives the plan something to lose: with the remote copy gone, a completed run would delete
    // the local one.
    QVERIFY(QFile::remove(h.remote(QStringLiteral("known.txt"))));
    // Clears the marker of the last run, so that this run does read and plan instead of ending
    // early as unchanged.
    h.syncSettingsDao->setLastSync(h.settingId, QString());

    QSignalSpy canceled(h.scheduler.get(), &MultiSyncher::syncCanceled);
    QSignalSpy finished(h.scheduler.get(), &MultiSyncher::syncFinished);
    QObject guard;
    bool stopped = false;
    // The same activity can be reported many times, so the flag limits the stop to the first
    // match. The guard object is the receiver, which lets this connection be cut on its own.
    connect(h.scheduler.get(), &MultiSyncher::syncProgress, &guard, [&](bool, ProgressInfo pi) {
        if (!stopped && int(pi.activity) == activity) {
            stopped = true;
            h.scheduler->stopSync();
        }
    });
    h.scheduler->startSync(h.settingId);
    QVERIFY(waitForSignal(canceled));
    // Shows that the activity under test really occurred, so the cancellation came from the
    // intended moment.
    QVERIFY(stopped);
    QVERIFY(finished.isEmpty());
    // Still there, so the deletion was at most planned and not carried out.
    QVERIFY(QFile::exists(h.local(QStringLiteral("known.txt"))));
    QVERIFY(h.syncSettingsDao->get(h.settingId).syncedLastEvent().isEmpty());

    guard.disconnect();
    disconnect(h.scheduler.get(), &MultiSyncher::syncProgress, &guard, nullptr);
    // The next run works from a new plan and now does carry out the deletion, which shows the
    // cancelled one left the engine usable.
    QVERIFY(h.sync());
    QVERIFY(!QFile::exists(h.local(QStringLiteral("known.txt"))));
    QCOMPARE(int(h.remoteTree().size()), int(h.localTree().size()));
}

void TestScheduler::startDuringRunIsDropped()
{
    SyncHarness h;
    QVERIFY(h.start());
    QSignalSpy started(h.scheduler.get(), &MultiSyncher::syncStarted);
    bool syncingInside = false;
    connect(h.scheduler.get(), &MultiSyncher::syncStarted, h.scheduler.get(), [&]() {
        // The state has to be set before the signal goes out, because it is what makes the two
        // starts below be refused.
        syncingInside = h.scheduler->isSyncing();
        h.scheduler->startFullSync();
        h.scheduler->startSync(h.settingId);
    });
    QVERIFY(h.sync());
    // Time for a start that was queued instead of dropped; the count of 1 below rules out both a
    // nested run and a later one.
    QTest::qWait(300);
    QCOMPARE(started.count(), 1);
    QVERIFY(syncingInside);
}

CORVANE_TEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
