/*
 * Checks what the sync engine plans, records and counts, with the test service's answers replaced
 * where a case needs an unusual one. Tests of the plan alone run a Syncher of their own over the
 * harness's DAOs and wait for its syncAnalyzed signal. Tests of execution call the harness's sync
 * and then look at statuses, progress, stored settings and the files on both sides. The order
 * matters: the harness is started first, files and faults are put in place before the request they
 * affect, and a state is recorded only after an analysis has loaded the engine's maps.
 */
#include "TestMain.h"

#include "SyncHarness.h"

#include <QtTest>

namespace {

// Wraps records in the envelope of a successful listing (status 0), so a test decides exactly
// which objects the engine sees, whatever files the service really holds.
QJsonObject listing(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const QJsonObject &o : objects)
        array.append(o);
    return QJsonObject{{"status", 0}, {"data", QJsonObject{{"filesafe_objects", array}}}};
}

// Builds one entry of a listing. Files get a two-digit digest, which no SHA-256 of real content
// can equal, so a test that lets the download run to its checksum must set its own value, as
// downloadWithOtherChecksumIsAnError does. Folders carry no checksum.
QJsonObject record(const QString &id, const QString &path, const QString &type, qint64 size = 0)
{
    return QJsonObject{{"object_id", id},       {"path", path},   {"size", size},
                       {"mtime", "2024-03-05 10:00:00"}, {"access", "rcud"}, {"type", type},
                       {"checksum", type == QLatin1String("f") ? "sha256:00" : ""}};
}

// What one analysis reported. The other fields mean something only when emitted is true; after a
// timeout they keep their defaults, and ok is then false just as after a failed analysis.
struct Analysis
{
    bool ok = false;
    QString message;
    QList<SyncAction> actions;
    bool emitted = false;
};

// Runs one analysis to its end without executing the plan. The engine lives only for this call, so
// nothing it holds in memory reaches the test; what it stored through the harness's DAOs does.
Analysis analyze(SyncHarness &h, const SyncSetting &setting)
{
    Syncher engine(h.locations.get(), h.fileObjectDao.get(), h.syncHistoryDao.get(), h.fileSafeDao.get(),
                   h.filesafeRI.get(), h.syncSettingsDao.get());
    // The spy has to exist before the analysis starts, or a signal sent during the call itself
    // would be missed.
    QSignalSpy analyzed(&engine, &Syncher::syncAnalyzed);
    engine.syncAnalyze(setting);
    QElapsedTimer t;
    t.start();
    // The answer arrives through the event loop, so the loop is turned in slices of up to 20 ms,
    // for about 15 seconds at most. Running out of time is no failure here: the caller sees
    // emitted as false.
    while (analyzed.isEmpty() && t.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Analysis a;
    a.emitted = !analyzed.isEmpty();
    if (a.emitted) {
        // The signal's arguments by position: success, message, planned actions. Changing their
        // order or types in Syncher breaks this reading at run time, not when compiling.
        a.ok = analyzed.first().at(0).toBool();
        a.message = analyzed.first().at(1).toString();
        a.actions = analyzed.first().at(2).value<QList<SyncAction>>();
    }
    return a;
}

// Finds the first action for a path relative to the setting's folders. Without a match the result
// is a default SyncAction, so a test should compare a field that a default one would not satisfy.
SyncAction withPath(const QList<SyncAction> &actions, const QString &path)
{
    for (const SyncAction &a : actions) {
        if (a.getRelativePath() == path)
            return a;
    }
    return SyncAction();
}

} // namespace

// Each test starts a harness of its own, so files, stored rows and injected faults do not carry
// over and a test can be run singly.
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void emptyLastEventIsNeverUnchanged();
    void missingSafe();
    void listingFailure_data();
    void listingFailure();
    void objectOutsideRemoteFolder();
    void rootFolderIdIsTakenFromListing();
    void unsafeRemotePathsAreNotExecuted();
    void linkedFolderIsNotWrittenThrough();
    void downloadWithOtherChecksumIsAnError();
    void recordedState_data();
    void recordedState();
    void recordingTwiceKeepsOneHistoryRow();
    void progressCountsAfterExecution();
    void countsOfThePlanAndOfAnotherList();
};

// Equal event markers normally allow the engine to treat the service as unchanged. This test makes
// both sides' markers empty and expects the remote file to be found all the same.
void TestEngine::emptyLastEventIsNeverUnchanged()
{
    SyncHarness h;
    QVERIFY(h.start());
    // Both markers empty: equal texts, but they say nothing about the service.
    h.service.control(QStringLiteral("/__control/fault"),
                      {{"endpoint", "filesafes"},
                       {"envelope",
                        QJsonObject{{"status", 0},
                                    {"data", QJsonObject{{"filesafes",
                                                          QJsonArray{QJsonObject{{"safe_id", h.safeId},
                                                                                 {"safe_type", "PRIVATE"},
                                                                                 {"safe_name", "Private"},
                                                                                 {"access", "rcud"},
                                                                                 {"storage_quota", 1000000},
                                                                                 {"storage_used", 0},
                                                                                 {"expiry_date", "2099-12-31 23:59:59"},
                                                                                 {"has_trash", true},
                                                                                 {"root_folder_id", "r"},
                                                                                 {"role_type", 1},
                                                                                 {"last_event", ""},
                                                                                 {"last_mod", ""}}}}}}}},
                       {"when", "after"}});
    // The injected answer reaches the stored safe only through this refresh; the comparisons
    // around it confirm that both markers really are empty before the analysis relies on them.
    QVERIFY(h.refreshSafes());
    QCOMPARE(h.fileSafeDao->get(h.safeId).lastEvent, QString());
    QVERIFY(writeFile(h.remote(QStringLiteral("new.txt")), "n"));
    SyncSetting setting = h.syncSettingsDao->get(h.settingId);
    QCOMPARE(setting.syncedLastEvent(), QString());
    h.service.control(QStringLiteral("/__control/requests/clear"));
    const Analysis a = analyze(h, setting);
    QVERIFY(a.ok);
    // A download can be planned only if the engine asked for the listing, so this action is the
    // proof that equal empty markers were not taken for "unchanged".
    QCOMPARE(int(withPath(a.actions, QStringLiteral("new.txt")).actionType), int(SyncAction::DownloadFile));
}

// An unknown safe ends the analysis with a message and an empty list, unlike a failed listing,
// which leaves one action that carries the error.
void TestEngine::missingSafe()
{
    SyncHarness h;
    QVERIFY(h.start());
    SyncSetting setting = h.syncSettingsDao->get(h.settingId);
    // Only this copy of the setting is changed; it is handed to the engine directly and not
    // stored.
    setting.setSafeId(QStringLiteral("no-such-safe"));
    const Analysis a = analyze(h, setting);
    QVERIFY(a.emitted);
    QVERIFY(!a.ok);
    QCOMPARE(a.message, QStringLiteral("FileSafe does not exists."));
    QVERIFY(a.actions.isEmpty());
}

// Both codes make the listing fail, but only the "safe gone" row expects the failure to be stored
// in the setting as a remote state of 1.
void TestEngine::listingFailure_data()
{
    QTest::addColumn<int>("serviceStatus");
    QTest::addColumn<int>("remoteState");
    QTest::newRow("safe gone") << 10904 << 1;
    QTest::newRow("other failure") << 10000 << 0;
}

void TestEngine::listingFailure()
{
    QFETCH(int, serviceStatus);
    QFETCH(int, remoteState);
    SyncHarness h;
    QVERIFY(h.start());
    h.service.control(QStringLiteral("/__control/fault"), {{"endpoint", "listing"}, {"serviceStatus", serviceStatus}});
    const Analysis a = analyze(h, h.syncSettingsDao->get(h.settingId));
    QVERIFY(!a.ok);
    // The failure itself is the single entry of the plan: NoAction, so nothing is executed, with
    // the error status and the same text as the signal's message.
    QCOMPARE(a.actions.size(), 1);
    QCOMPARE(int(a.actions.first().actionType), int(SyncAction::NoAction));
    QCOMPARE(int(a.actions.first().status), int(SyncAction::ERR_GET_FILESFE_OBJECTS));
    QCOMPARE(a.actions.first().execErrMsg, a.message);
    // Read again from the DAO, because the setting given to the engine was a separate temporary.
    QCOMPARE(int(h.syncSettingsDao->get(h.settingId).remoteState()), remoteState);
}

// One object outside the setting's remote folder fails the whole analysis. Docs/a/b.txt in the
// same listing is valid, yet it is not planned either: the only action left is the error for
// Other/c.txt.
void TestEngine::objectOutsideRemoteFolder()
{
    SyncHarness h;
    QVERIFY(h.start());
    const int id = h.addSetting(QStringLiteral("/Docs"), h.localRoot + QStringLiteral("-docs"));
    h.service.control(QStringLiteral("/__control/fault"),
                      {{"endpoint", "listing"},
                       {"envelope", listing({record("d", "Docs", "d"), record("b", "Docs/a/b.txt", "f", 5),
                                             record("c", "Other/c.txt", "f", 5)})}});
    const Analysis a = analyze(h, h.syncSettingsDao->get(id));
    QVERIFY(!a.ok);
    QCOMPARE(a.message, QStringLiteral("Object path 'Other/c.txt' is not below base path '/Docs'"));
    QCOMPARE(a.actions.size(), 1);
    QCOMPARE(int(a.actions.first().status), int(SyncAction::ERR_OBJECT_NOT_IN_BASE));
    // The error entry is named by the last part of the path, without the folder it was found in.
    QCOMPARE(a.actions.first().name, QStringLiteral("c.txt"));
}

// The listing contains the setting's own remote folder beside its content. That record supplies
// the folder's id, which is stored with the setting, while paths in the plan are relative to it:
// Docs/a/b.txt becomes a/b.txt.
void TestEngine::rootFolderIdIsTakenFromListing()
{
    SyncHarness h;
    QVERIFY(h.start());
    const int id = h.addSetting(QStringLiteral("/Docs"), h.localRoot + QStringLiteral("-docs"));
    h.service.control(QStringLiteral("/__control/fault"),
                      {{"endpoint", "listing"},
                       {"envelope", listing({record("docs-id", "Docs", "d"), record("b", "Docs/a/b.txt", "f", 5)})}});
    const Analysis a = analyze(h, h.syncSettingsDao->get(id));
    QVERIFY(a.ok);
    QCOMPARE(h.syncSettingsDao->get(id).rootFolderId(), QStringLiteral("docs-id"));
    QCOMPARE(int(withPath(a.actions, QStringLiteral("a/b.txt")).actionType), int(SyncAction::DownloadFile));
    QVERIFY(withPath(a.actions, QString()).getRelativePath().isEmpty()); // the folder itself is no entry
    for (const SyncAction &action : a.actions)
        QVERIFY(action.getRelativePath() != QLatin1String("Docs"));
}

// Paths from the service must not lead out of the local folder. Both evil.txt entries resolve to
// the parent of the local root: a/../../evil.txt enters a, returns to the root and then goes one
// above it. The third path stays inside but has an empty part, and is refused as well.
void TestEngine::unsafeRemotePathsAreNotExecuted()
{
    SyncHarness h;
    QVERIFY(h.start());
    const QString outside = QFileInfo(h.localRoot).absolutePath() + QStringLiteral("/evil.txt");
    h.service.control(QStringLiteral("/__control/fault"),
                      {{"endpoint", "listing"},
                       {"envelope", listing({record("e1", "../evil.txt", "f", 5), record("e2", "a/../../evil.txt", "f", 5),
                                             record("e3", "ok//x.txt", "f", 5)})}});
    // The run as a whole still succeeds; refused entries show up only in the executed actions.
    QVERIFY(h.sync());
    QVERIFY(!QFile::exists(outside));
    int reported = 0;
    // Each comparison adds 0 or 1, so the sum counts entries that have both the bad-name status
    // and no action to execute.
    for (const SyncAction &a : h.lastExecuted)
        reported += a.status == SyncAction::ERR_FILE_BAD_NAME && a.actionType == SyncAction::NoAction;
    QCOMPARE(reported, 3);
    // After a run with refused entries the setting keeps its empty event marker, so the service's
    // state is not recorded as fully synced.
    QVERIFY(h.syncSettingsDao->get(h.settingId).syncedLastEvent().isEmpty());
}

// A symbolic link inside the local folder points outside it, and the service has a real folder of
// the same name. Downloading into that folder would write through the link, so both the file and
// the subfolder must end with a bad-name error.
void TestEngine::linkedFolderIsNotWrittenThrough()
{
    SyncHarness h;
    QVERIFY(h.start());
    const QString outside = QFileInfo(h.localRoot).absolutePath() + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QFile::link(outside, h.local(QStringLiteral("link"))));
    QVERIFY(writeFile(h.remote(QStringLiteral("link/evil.txt")), "evil"));
    QVERIFY(QDir().mkpath(h.remote(QStringLiteral("link/sub"))));
    QVERIFY(h.sync());
    // Hidden entries are listed too, so a leftover under a dot name would also fail the test.
    QVERIFY(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QCOMPARE(h.statuses().value(QStringLiteral("link/evil.txt")), int(SyncAction::ERR_FILE_BAD_NAME));
    QCOMPARE(h.statuses().value(QStringLiteral("link/sub")), int(SyncAction::ERR_FOLDER_BAD_NAME));
    // Nothing on the service was deleted because the local side could not hold it.
    QCOMPARE(QFile::exists(h.remote(QStringLiteral("link/evil.txt"))), true);
}

// A download whose content does not match the listed checksum must leave the existing local file
// untouched, and the next run must be able to repair the difference.
void TestEngine::downloadWithOtherChecksumIsAnError()
{
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), "original"));
    QVERIFY(h.sync());
    QVERIFY(writeFile(h.remote(QStringLiteral("doc.txt")), "changed remotely"));
    const QString id = h.service
                           .control(QStringLiteral("/__control/object-id?safe_id=%1&path=doc.txt").arg(h.safeId),
                                    QJsonObject(), false)
                           .value(QStringLiteral("object_id"))
                           .toString();
    // Size 16 is the true length of "changed remotely" and the id is the real one, so the checksum
    // is what exposes the mismatch. The new time makes the entry differ from what the first run
    // recorded.
    QJsonObject entry = record(id, QStringLiteral("doc.txt"), QStringLiteral("f"), 16);
    entry.insert(QStringLiteral("mtime"), QStringLiteral("2030-01-01 10:00:00"));
    entry.insert(QStringLiteral("checksum"), QStringLiteral("sha256:") + QString(64, QLatin1Char('1')));
    // Limited to one listing, so the second sync below sees the service's real entry and can
    // finish the download.
    h.service.control(QStringLiteral("/__control/fault"),
                      {{"endpoint", "listing"}, {"envelope", listing({entry})}, {"times", 1}});
    QVERIFY(h.sync());
    QCOMPARE(h.statuses().value(QStringLiteral("doc.txt")), int(SyncAction::ERR_FILE_DOWNLOAD));
    QCOMPARE(fileContent(h.local(QStringLiteral("doc.txt"))), QByteArray("original"));
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.local(QStringLiteral("doc.txt"))), QByteArray("changed remotely"));
}

// Each row gives an action and its status, whether the file exists locally during the scan, and
// what must hold after recording: whether the path's row remains, the action's status, and whether
// a history row was written.
void TestEngine::recordedState_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("seenLocally");
    QTest::addColumn<bool>("rowAfter");
    QTest::addColumn<int>("statusAfter");
    QTest::addColumn<bool>("history");
    QTest::newRow("download ok, new path") << int(SyncAction::DownloadFile) << 1 << false << true << 1 << true;
    QTest::newRow("download ok, known path") << int(SyncAction::DownloadFile) << 1 << true << true << 1 << true;
    QTest::newRow("download failed") << int(SyncAction::DownloadFile) << 302 << true << true << 302 << true;
    QTest::newRow("backup resolved") << int(SyncAction::BackupDownloadFile) << 31 << true << true << 31 << true;
    // A failed delete keeps the recorded row, a successful one drops it.
    QTest::newRow("remote delete failed") << int(SyncAction::DeleteRemoteFile) << 308 << true << true << 308 << true;
    QTest::newRow("remote delete ok") << int(SyncAction::DeleteRemoteFile) << 1 << true << false << 1 << true;
    // Recording is itself the work of a state update: it enters as 10, to do, and leaves as 1. A
    // state removal also does its work here, but its status stays at 10.
    QTest::newRow("state update to do") << int(SyncAction::UpdateSyncState) << 10 << true << true << 1 << true;
    QTest::newRow("state update already ok") << int(SyncAction::UpdateSyncState) << 1 << true << true << 1 << true;
    QTest::newRow("state removal") << int(SyncAction::RemoveSyncState) << 10 << true << false << 10 << true;
    // History is skipped for an undefined status and for a NoAction that is ok; a NoAction with an
    // error is written like other failures.
    QTest::newRow("undefined status") << int(SyncAction::DownloadFile) << -1 << true << true << -1 << false;
    QTest::newRow("no action ok") << int(SyncAction::NoAction) << 1 << true << true << 1 << false;
    QTest::newRow("no action error") << int(SyncAction::NoAction) << 129 << true << true << 129 << true;
}

void TestEngine::recordedState()
{
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(bool, seenLocally);
    QFETCH(bool, rowAfter);
    QFETCH(int, statusAfter);
    QFETCH(bool, history);
    SyncHarness h;
    QVERIFY(h.start());
    // The path is recorded with an old size; "seen locally" puts it into the scan.
    const QString path = QStringLiteral("doc.txt");
    // Every row of the table starts from this stored entry of size 3, including the one named "new
    // path", which differs only in that the local scan does not find the file.
    h.fileObjectDao->store(FileObject(QStringLiteral("o1"), path, 3, QDateTime::currentDateTime(),
                                      QDateTime::currentDateTime(), QString(), QStringLiteral("f"), QString()),
                           h.settingId);
    if (seenLocally)
        QVERIFY(writeFile(h.local(path), "abc"));
    Syncher engine(h.locations.get(), h.fileObjectDao.get(), h.syncHistoryDao.get(), h.fileSafeDao.get(),
                   h.filesafeRI.get(), h.syncSettingsDao.get());
    SyncSetting setting = h.syncSettingsDao->get(h.settingId);
    // Load the maps the way an analysis does, without executing anything.
    QSignalSpy analyzed(&engine, &Syncher::syncAnalyzed);
    engine.syncAnalyze(setting);
    QTRY_VERIFY_WITH_TIMEOUT(!analyzed.isEmpty(), 15000);

    SyncAction a = engine.createSyncAction(SyncAction::ActionType(type), SyncAction::ActionStatus(status), false,
                                           QString(), nullptr);
    a.name = path;
    a.objectType = QStringLiteral("f");
    // Differs from the stored size of 3, so the size alone later shows whether the row was
    // rewritten or just kept.
    a.localSize = 42;
    a.objectId = QStringLiteral("o2");
    engine.updateSyncState(&a);
    const FileObjectHash rows = h.fileObjectDao->getList(h.settingId);
    QCOMPARE(rows.contains(path), rowAfter);
    if (rowAfter) {
        // The cases that take over the action's size. "State update to do" ends at 42, while
        // "state update already ok" has status 1, is not rewritten and stays at 3; a failed
        // download also keeps 3.
        const bool rewritten = (type == SyncAction::DownloadFile && status == 1)
                               || (type == SyncAction::BackupDownloadFile && status == 31)
                               || (type == SyncAction::UpdateSyncState && status == 10);
        QCOMPARE(rows.value(path).getSize(), rewritten ? qint64(42) : qint64(3));
    }
    QCOMPARE(int(a.status), statusAfter);
    // updateSyncState puts the id of the history row into the action, so an id above 0 means that
    // a row was written.
    QCOMPARE(a.shoId > 0, history);
}

// An action recorded once as failed and again as ok must update its history row, not add a second
// one. The link between the two calls is the id kept in the action itself, so a fresh action would
// lose it.
void TestEngine::recordingTwiceKeepsOneHistoryRow()
{
    SyncHarness h;
    QVERIFY(h.start());
    Syncher engine(h.locations.get(), h.fileObjectDao.get(), h.syncHistoryDao.get(), h.fileSafeDao.get(),
                   h.filesafeRI.get(), h.syncSettingsDao.get());
    QSignalSpy analyzed(&engine, &Syncher::syncAnalyzed);
    engine.syncAnalyze(h.syncSettingsDao->get(h.settingId));
    QTRY_VERIFY_WITH_TIMEOUT(!analyzed.isEmpty(), 15000);
    SyncAction a = engine.createSyncAction(SyncAction::DeleteRemoteFile, SyncAction::ERR_REMOTE_FILE_DELETE, true,
                                           QStringLiteral("first"), nullptr);
    a.name = QStringLiteral("x.txt");
    engine.updateSyncState(&a);
    const qint64 first = a.shoId;
    QVERIFY(first > 0);
    a.setExecuted(SyncAction::STATUS_OK, QString());
    engine.updateSyncState(&a);
    QCOMPARE(a.shoId, first);
    // The window of a day either way leaves room around the time of writing. A single row also
    // shows that the analysis before it wrote no history.
    const QList<SyncHistoryObject> rows = h.syncHistoryDao->getSyncHistoryObjects(
        QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime().addDays(1), 1000);
    QCOMPARE(rows.size(), 1);
}

// Five objects give the totals: one upload, one download, one folder and two files excluded by
// name. The excluded ones count as processed, as failed and as skipped, so these numbers overlap
// and do not add up to the total.
void TestEngine::progressCountsAfterExecution()
{
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(writeFile(h.local(QStringLiteral("up.txt")), "up"));
    QVERIFY(writeFile(h.remote(QStringLiteral("down.txt")), "down!"));
    QVERIFY(QDir().mkpath(h.remote(QStringLiteral("folder"))));
    QVERIFY(writeFile(h.remote(QStringLiteral("bad:name.txt")), "x")); // excluded when executed
    QVERIFY(writeFile(h.remote(QStringLiteral("bad?name.txt")), "y"));
    ProgressInfo last;
    // Each signal overwrites the previous one; after the run the variable holds the final report,
    // which the activity check confirms.
    QObject::connect(h.scheduler.get(), &MultiSyncher::syncProgress, h.scheduler.get(),
                     [&last](bool, ProgressInfo pi) { last = pi; });
    QVERIFY(h.sync());
    QCOMPARE(int(last.activity), int(ProgressInfo::Activity_ProcessSyncActions_Finished));
    QCOMPARE(last.total, 5);
    QCOMPARE(last.processed, 5);
    QCOMPARE(last.failed, 2);
    QCOMPARE(last.skipped, 2);
    QCOMPARE(h.statuses().value(QStringLiteral("bad:name.txt")), int(SyncAction::WARN_EXCLUDED_BY_NAME));
    QVERIFY(!QFile::exists(h.local(QStringLiteral("bad:name.txt"))));
    QCOMPARE(last.filesUploaded, 1);
    QCOMPARE(last.filesDownloaded, 1);
    QCOMPARE(last.localFoldersCreated, 1);
    // The lengths of "up" and "down!"; excluded files add nothing.
    QCOMPARE(last.bytesUploaded, qint64(2));
    QCOMPARE(last.bytesDownloaded, qint64(5));
    QCOMPARE(last.safeName, QStringLiteral("Private"));
}

// The scheduler and the execution take the plan's counts for the plan's
// own list; any other list, a changed copy included, is counted anew.
void TestEngine::countsOfThePlanAndOfAnotherList()
{
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(writeFile(h.local(QStringLiteral("up.txt")), "up"));
    QVERIFY(writeFile(h.remote(QStringLiteral("down.txt")), "down!"));
    QVERIFY(QDir().mkpath(h.remote(QStringLiteral("folder"))));
    Syncher engine(h.locations.get(), h.fileObjectDao.get(), h.syncHistoryDao.get(), h.fileSafeDao.get(),
                   h.filesafeRI.get(), h.syncSettingsDao.get());
    // Compares field by field, so a new field of ActionCounts that matters to the plan has to be
    // added here too.
    const auto same = [](const ActionCounts &a, const ActionCounts &b) {
        return a.toDo == b.toDo && a.errors == b.errors && a.reportedSkips == b.reportedSkips
               && a.remoteFileDeletes == b.remoteFileDeletes && a.remoteFolderDeletes == b.remoteFolderDeletes
               && a.totals.total == b.totals.total && a.totals.files == b.totals.files
               && a.totals.folders == b.totals.folders && a.totals.failed == b.totals.failed;
    };
    bool checked = false;
    // The checks run inside the signal, while the engine's plan is current. A failing check
    // returns from the lambda only; checked then stays false and the wait at the end fails as
    // well.
    QObject::connect(&engine, &Syncher::syncAnalyzed, &engine, [&](bool ok, QString, QList<SyncAction> list) {
        QVERIFY(ok);
        QCOMPARE(list.size(), 3);
        const ActionCounts planned = engine.countsOf(list);
        QVERIFY(same(planned, ActionCounts::of(list)));
        QCOMPARE(planned.toDo, 3);

        // Writing to an entry detaches the copy from the shared data, so the plan's own list is
        // unchanged. Entry 0 becomes a remote file delete and entry 1 an error, which gives the
        // two counts of 1 below.
        QList<SyncAction> changed = list;
        changed[0].actionType = SyncAction::DeleteRemoteFile;
        changed[1].setExecuted(SyncAction::ERR_FILE_DOWNLOAD, QStringLiteral("broken"));
        const ActionCounts recounted = engine.countsOf(changed);
        QVERIFY(same(recounted, ActionCounts::of(changed)));
        QCOMPARE(recounted.remoteFileDeletes, 1);
        QCOMPARE(recounted.errors, 1);
        checked = true;
    });
    engine.syncAnalyze(h.syncSettingsDao->get(h.settingId));
    QTRY_VERIFY_WITH_TIMEOUT(checked, 15000);
}

CORVANE_TEST_MAIN(TestEngine)
#include "tst_engine.moc"
