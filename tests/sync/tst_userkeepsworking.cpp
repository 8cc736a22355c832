/*
 * Runs whole syncs through SyncHarness and slips in edits, deletions, failures or a stop, either
 * between runs or at a fixed moment inside one. Moments inside a run come from the hooks of
 * filesafeRI or from signals of the scheduler. Most tests sync once for a common base, make the
 * change, sync again and check statuses and contents, then run once more to see both sides settle.
 * Hooks stay installed across runs, so a test clears its hook before the run that has to go
 * undisturbed.
 */
#include "TestMain.h"

#include "SyncHarness.h"

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Two-sided runs in which the user (or a second device) keeps working while
// the engine runs. Whatever happens, every version written is on the
// service, in the local folder or in a conflicted copy, and both sides agree
// after the next clean run.
class TestUserKeepsWorking : public QObject
{
    Q_OBJECT

private slots:
    void downloadKeepsWhatWasSavedMeanwhile_data();
    void downloadKeepsWhatWasSavedMeanwhile();
    void deletionKeepsAFileSavedMeanwhile();
    void localDeletionKeepsARemoteEdit();
    void uploadOfAFileRewrittenWhileReadStoresNothing();
    void unchangedShortcutNeedsAFreshSafeList();
    void emptiedFolderIsAskedAbout();
    void linkWhereAFolderWasDeletesNothing();
    void checksumsBeatTimes_data();
    void checksumsBeatTimes();
    void remoteFolderWithNewContentIsNotTrashed();
    void localFolderWithNewContentStays();
    void undecodableNameKeepsItsFolder();
    void linuxLitterStaysLocal();
    void typeChangesSettleInOneRun_data();
    void typeChangesSettleInOneRun();
    void stopEndsTheRunOnce_data();
    void stopEndsTheRunOnce();
    void objectIdsAreRandomAndFollowRenames();
};

namespace {

// Every given content is still somewhere: locally (conflicted copies
// included) or on the service.
QString missingVersions(SyncHarness &h, const QList<QByteArray> &versions)
{
    // Versions are looked up by content, not by path, because a conflicted copy has another name.
    // The result lists the lost contents and is empty when none is missing.
    QStringList missing;
    const Tree local = h.localTree();
    const Tree remote = h.remoteTree();
    for (const QByteArray &v : versions) {
        bool found = false;
        for (const auto &e : local)
            found = found || e.second == v;
        for (const auto &e : remote)
            found = found || e.second == v;
        if (!found)
            missing << QString::fromUtf8(v);
    }
    return missing.join(QStringLiteral(", "));
}

// A macro and not a function, so that a failing QVERIFY2 returns from the test itself and not just
// from a helper.
#define VERSIONS_KEPT(h, ...)                                                                                        \
    do {                                                                                                             \
        const QString missing = missingVersions(h, {__VA_ARGS__});                                                   \
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("lost: ") + missing));                                 \
    } while (0)

// Runs fn once, at the moment the plan of a run is complete and before any
// action is carried out.
void afterPlanning(SyncHarness &h, QObject *context, std::function<void()> fn)
{
    // The flag is shared because the connected lambda outlives this call. It also keeps later runs
    // of the same test from repeating the edit.
    auto once = std::make_shared<bool>(false);
    // The connection ends when context is destroyed, so context has to live until the run is over.
    QObject::connect(h.scheduler.get(), &MultiSyncher::syncProgress, context, [once, fn](bool, ProgressInfo pi) {
        if (*once || pi.activity != ProgressInfo::Activity_BuildSyncActions_Finished)
            return;
        *once = true;
        fn();
    });
}

void setMtime(const QString &path, const QDateTime &when)
{
    // ReadWrite keeps the content, where WriteOnly alone would truncate it. The file has to be
    // open for setFileTime().
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

bool inDesktopTrash(const QByteArray &content)
{
    // The desktop trash may rename a file on a clash, so the search goes by content.
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    for (const auto &e : readTree(trash, false)) {
        if (e.second == content)
            return true;
    }
    return false;
}

bool inServiceTrash(SyncHarness &h, const QByteArray &content)
{
    for (const auto &e : readTree(h.service.dataDir() + QStringLiteral("/.trash"), false)) {
        if (e.second == content)
            return true;
    }
    return false;
}

} // namespace

void TestUserKeepsWorking::downloadKeepsWhatWasSavedMeanwhile_data()
{
    QTest::addColumn<bool>("knownBefore");
    QTest::newRow("saved again during the download") << true;
    QTest::newRow("created during the download") << false;
}

void TestUserKeepsWorking::downloadKeepsWhatWasSavedMeanwhile()
{
    QFETCH(bool, knownBefore);
    START(h);
    // With a first sync the engine knows doc.txt and sees a remote edit. Without it, doc.txt is a
    // new remote file and the user's file appears under its name in the middle of the download.
    if (knownBefore) {
        QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), "v1"));
        QVERIFY(h.sync());
    }
    QVERIFY(writeFile(h.remote(QStringLiteral("doc.txt")), "their version"));
    // The moment the download is complete, the user saves.
    h.filesafeRI->setBeforeReplaceHook([&h](const QString &path) {
        if (path.endsWith(QLatin1String("/doc.txt")))
            QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), "my version, saved meanwhile"));
    });
    QVERIFY(h.sync());
    h.filesafeRI->setBeforeReplaceHook(nullptr);
    // The user's file keeps its name, the action ends as skipped, and the downloaded content is
    // put beside it as the one conflicted copy.
    QCOMPARE(h.statuses().value(QStringLiteral("doc.txt")), int(SyncAction::WARN_SKIPPED));
    QCOMPARE(fileContent(h.local(QStringLiteral("doc.txt"))), QByteArray("my version, saved meanwhile"));
    const QStringList copies = conflictedCopies(h.localRoot);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(fileContent(h.local(copies.first())), QByteArray("their version"));

    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    VERSIONS_KEPT(h, "their version", "my version, saved meanwhile");
}

void TestUserKeepsWorking::deletionKeepsAFileSavedMeanwhile()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "v1"));
    QVERIFY(h.sync());
    // a.txt is gone on the service and unchanged here, so the plan says to delete the local file.
    QVERIFY(QFile::remove(h.remote(QStringLiteral("a.txt"))));
    QObject context;
    // The edit comes after that decision, so only a fresh look at the file just before deleting
    // can save it.
    afterPlanning(h, &context, [&h]() { QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "edited meanwhile")); });
    // The service no longer lists any synchronised file: the user is asked, and agrees.
    h.confirmDeletes = true;
    QVERIFY(h.sync());
    QCOMPARE(h.statuses().value(QStringLiteral("a.txt")), int(SyncAction::WARN_SKIPPED));
    QCOMPARE(fileContent(h.local(QStringLiteral("a.txt"))), QByteArray("edited meanwhile"));
    // Now the file counts as edited here and missing there, and it is uploaded again.
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    QCOMPARE(fileContent(h.remote(QStringLiteral("a.txt"))), QByteArray("edited meanwhile"));
}

void TestUserKeepsWorking::localDeletionKeepsARemoteEdit()
{
    START(h);
    // Stays on both sides, so that the run is about a single deletion and not about a folder that
    // lost all its files.
    QVERIFY(writeFile(h.local(QStringLiteral("keep.txt")), "k"));
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "v1"));
    QVERIFY(h.sync());
    QVERIFY(QFile::remove(h.local(QStringLiteral("a.txt"))));
    // Deleted here and edited there: the edit wins, and the file comes back to the local folder.
    QVERIFY(writeFile(h.remote(QStringLiteral("a.txt")), "edited on another device"));
    QVERIFY(h.sync());
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    QCOMPARE(fileContent(h.local(QStringLiteral("a.txt"))), QByteArray("edited on another device"));
}

void TestUserKeepsWorking::uploadOfAFileRewrittenWhileReadStoresNothing()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), "v1"));
    QVERIFY(h.sync());
    QVERIFY(writeFile(h.local(QStringLiteral("doc.txt")), QByteArray(300000, 'a')));
    // The rewrite keeps the size at 300000, so a length check would let a mix of a's and b's
    // through.
    h.filesafeRI->setUploadReadHook([](const QString &path) { QVERIFY(writeFile(path, QByteArray(300000, 'b'))); });
    QVERIFY(h.sync());
    h.filesafeRI->setUploadReadHook(nullptr);
    QCOMPARE(h.statuses().value(QStringLiteral("doc.txt")), int(SyncAction::ERR_FILE_UPLOAD));
    // No mix of the two versions reached the service.
    QCOMPARE(fileContent(h.remote(QStringLiteral("doc.txt"))), QByteArray("v1"));

    // With the hook gone the upload succeeds. Only the local side changed since v1, so no
    // conflicted copy may appear.
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    QCOMPARE(fileContent(h.remote(QStringLiteral("doc.txt"))), QByteArray(300000, 'b'));
    QVERIFY(conflictedCopies(h.localRoot).isEmpty());
}

void TestUserKeepsWorking::unchangedShortcutNeedsAFreshSafeList()
{
    START(h);
    QVERIFY(writeFile(h.remote(QStringLiteral("a.txt")), "v1"));
    QVERIFY(h.sync());
    QVERIFY(h.sync()); // settles the last-event marker
    QVERIFY(writeFile(h.remote(QStringLiteral("a.txt")), "v2 from elsewhere"));
    // The refresh fails: the stored last event is stale and proves nothing.
    h.service.control(QStringLiteral("/__control/fault"), {{"endpoint", "filesafes"}, {"httpStatus", 500}});
    QVERIFY(h.sync());
    // Had the run trusted the stored event, it would have ended as unchanged and left v1 here.
    QCOMPARE(fileContent(h.local(QStringLiteral("a.txt"))), QByteArray("v2 from elsewhere"));
}

void TestUserKeepsWorking::emptiedFolderIsAskedAbout()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "a"));
    QVERIFY(writeFile(h.local(QStringLiteral("d/b.txt")), "b"));
    QVERIFY(h.sync());
    // An emptied mount point: the folder is there, its content is not.
    QVERIFY(QDir(h.localRoot).removeRecursively());
    QVERIFY(QDir().mkpath(h.localRoot));
    // The answer to the question is no, and both files must then still be on the service.
    h.confirmDeletes = false;
    QVERIFY(h.sync());
    QCOMPARE(h.promptedDeletes, 2);
    QCOMPARE(fileContent(h.remote(QStringLiteral("a.txt"))), QByteArray("a"));
    QCOMPARE(fileContent(h.remote(QStringLiteral("d/b.txt"))), QByteArray("b"));
}

void TestUserKeepsWorking::linkWhereAFolderWasDeletesNothing()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("photos/one.jpg")), "one"));
    QVERIFY(writeFile(h.local(QStringLiteral("photos/2024/two.jpg")), "two"));
    QVERIFY(h.sync());
    // Moved to another disk and linked back.
    const QString elsewhere = h.localRoot + QStringLiteral("-disk/photos");
    // The target lies beside the synchronised root, not in it, so the engine can reach it only
    // through the link. Only the parent is created, since the rename needs the last name to be
    // free.
    QVERIFY(QDir().mkpath(QFileInfo(elsewhere).path()));
    QVERIFY(QDir().rename(h.local(QStringLiteral("photos")), elsewhere));
    QVERIFY(QFile::link(elsewhere, h.local(QStringLiteral("photos"))));
    // Even a user who agrees to deletions must lose nothing, so the protection cannot rest on the
    // question.
    h.confirmDeletes = true;
    QVERIFY(h.sync());
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.remote(QStringLiteral("photos/one.jpg"))), QByteArray("one"));
    QCOMPARE(fileContent(h.remote(QStringLiteral("photos/2024/two.jpg"))), QByteArray("two"));
    QCOMPARE(fileContent(elsewhere + QStringLiteral("/2024/two.jpg")), QByteArray("two"));
}

void TestUserKeepsWorking::checksumsBeatTimes_data()
{
    QTest::addColumn<bool>("localEdit");
    // Same size, same time stamp, other content: only the checksum tells.
    QTest::newRow("remote edit") << false;
    QTest::newRow("local edit, remote edit") << true;
}

void TestUserKeepsWorking::checksumsBeatTimes()
{
    QFETCH(bool, localEdit);
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("n.txt")), "aaaa"));
    QVERIFY(h.sync());
    // Both times are taken after the first sync, so they are the ones the engine saw when the two
    // sides agreed.
    const QDateTime remoteTime = QFileInfo(h.remote(QStringLiteral("n.txt"))).lastModified();
    const QDateTime localTime = QFileInfo(h.local(QStringLiteral("n.txt"))).lastModified();
    if (localEdit) {
        // Still 4 bytes and soon with its old time, so the local edit is hidden, while the remote
        // one shows by its size. If the engine missed the local edit, the download would overwrite
        // "cccc".
        QVERIFY(writeFile(h.local(QStringLiteral("n.txt")), "cccc"));
        setMtime(h.local(QStringLiteral("n.txt")), localTime);
        QVERIFY(writeFile(h.remote(QStringLiteral("n.txt")), "their longer text"));
    } else {
        QVERIFY(writeFile(h.remote(QStringLiteral("n.txt")), "bbbb"));
        // "aaaa" and "bbbb" have the same length and now the same time, so size and time call the
        // file unchanged.
        setMtime(h.remote(QStringLiteral("n.txt")), remoteTime);
        // Another change, so that the safe's last event moves for sure.
        QVERIFY(writeFile(h.remote(QStringLiteral("other.txt")), "x"));
    }
    QVERIFY(h.sync());
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    if (localEdit) {
        VERSIONS_KEPT(h, "cccc", "their longer text");
    } else {
        QCOMPARE(fileContent(h.local(QStringLiteral("n.txt"))), QByteArray("bbbb"));
    }
}

void TestUserKeepsWorking::remoteFolderWithNewContentIsNotTrashed()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("keep.txt")), "k"));
    QVERIFY(writeFile(h.local(QStringLiteral("d/a.txt")), "a"));
    QVERIFY(h.sync());
    QVERIFY(QDir(h.local(QStringLiteral("d"))).removeRecursively());
    // This device has not seen new.txt, so its missing folder says nothing about that file.
    QVERIFY(writeFile(h.remote(QStringLiteral("d/new.txt")), "added elsewhere"));
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.remote(QStringLiteral("d/new.txt"))), QByteArray("added elsewhere"));
    // The deletion still reaches the object that was known: d/a.txt goes while d and new.txt stay.
    QVERIFY(!QFile::exists(h.remote(QStringLiteral("d/a.txt"))));
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    QCOMPARE(fileContent(h.local(QStringLiteral("d/new.txt"))), QByteArray("added elsewhere"));
}

void TestUserKeepsWorking::localFolderWithNewContentStays()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("d/a.txt")), "a"));
    QVERIFY(h.sync());
    // The reverse case: the folder vanishes on the service while a file not yet synchronised lies
    // in the local one. Removing d as a whole would take new.txt with it.
    QVERIFY(QDir(h.remote(QStringLiteral("d"))).removeRecursively());
    QVERIFY(writeFile(h.local(QStringLiteral("d/new.txt")), "written here"));
    // The service no longer lists any synchronised file: the user is asked, and agrees.
    h.confirmDeletes = true;
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.local(QStringLiteral("d/new.txt"))), QByteArray("written here"));
    QVERIFY(h.sync());
    COMPARE_SIDES(h);
    QCOMPARE(fileContent(h.remote(QStringLiteral("d/new.txt"))), QByteArray("written here"));
}

void TestUserKeepsWorking::undecodableNameKeepsItsFolder()
{
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("d/a.txt")), "a"));
    QVERIFY(h.sync());
    // The byte e9 is é in Latin-1 but not valid UTF-8 before a dot, so Qt cannot decode the name.
    // The dot also ends the hex escape; a hex digit there would be read as part of it.
    const QByteArray raw = QFile::encodeName(h.local(QStringLiteral("d"))) + "/caf\xe9.txt";
    // Plain POSIX calls are used because QFile takes a QString, which cannot carry this byte.
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "latin-1 name", 12), ssize_t(12));
    ::close(fd);
    QVERIFY(QDir(h.remote(QStringLiteral("d"))).removeRecursively());
    // The service no longer lists any synchronised file: the user is asked, and agrees.
    h.confirmDeletes = true;
    QVERIFY(h.sync());
    // Checked by the raw name. A folder that looks empty to Qt must not be removed while this file
    // is in it.
    QCOMPARE(::access(raw.constData(), F_OK), 0);
    int reported = 0;
    // Adds 1 for each match. The file must be reported exactly once, and only the start of its
    // name is compared because the rest does not decode.
    for (const SyncAction &a : qAsConst(h.lastExecuted))
        reported += a.status == SyncAction::ERR_FILE_BAD_NAME && a.name.startsWith(QLatin1String("caf"));
    QCOMPARE(reported, 1);
    QVERIFY(h.sync());
    QCOMPARE(::access(raw.constData(), F_OK), 0);
    // The local folder has to stay, so the service gets d back.
    QVERIFY(QFileInfo(h.remote(QStringLiteral("d"))).isDir());
    ::unlink(raw.constData()); // Qt cannot remove what it cannot list
}

void TestUserKeepsWorking::linuxLitterStaysLocal()
{
    START(h);
    // Names that Linux software makes for itself: the trash of user 1000 on a mounted volume, a
    // half-finished save by GLib, and files deleted while still open on FUSE and NFS.
    QVERIFY(writeFile(h.local(QStringLiteral(".Trash-1000/files/old.txt")), "trashed"));
    QVERIFY(writeFile(h.local(QStringLiteral("d/.goutputstream-X1Y2Z3")), "half saved"));
    QVERIFY(writeFile(h.local(QStringLiteral("d/.fuse_hidden000000a100000002")), "open but deleted"));
    QVERIFY(writeFile(h.local(QStringLiteral(".nfs0000000000a1b2c300000004")), "nfs"));
    QVERIFY(writeFile(h.local(QStringLiteral("d/real.txt")), "real"));
    QVERIFY(h.sync());
    QCOMPARE(describeTree(readTree(h.remoteRoot, false)), QStringLiteral("d=/; d/real.txt=real"));
    // The litter is passed over silently: a warning for each such file would turn up in every run.
    for (const SyncAction &a : qAsConst(h.lastExecuted))
        QVERIFY2(!a.isWarning() && !a.isError(), qPrintable(a.getRelativePath()));
}

void TestUserKeepsWorking::typeChangesSettleInOneRun_data()
{
    QTest::addColumn<QString>("localAfter");  // "f", "d" or "" (unchanged)
    QTest::addColumn<QString>("remoteAfter"); // the same for the service
    QTest::addColumn<QString>("before");      // type of x before
    QTest::newRow("local file became a folder") << "d" << "" << "f";
    QTest::newRow("local folder became a file") << "f" << "" << "d";
    QTest::newRow("remote file became a folder") << "" << "d" << "f";
    QTest::newRow("remote folder became a file") << "" << "f" << "d";
    QTest::newRow("both: file became a folder") << "d" << "d" << "f";
    QTest::newRow("both: folder became a file") << "f" << "f" << "d";
}

void TestUserKeepsWorking::typeChangesSettleInOneRun()
{
    QFETCH(QString, localAfter);
    QFETCH(QString, remoteAfter);
    QFETCH(QString, before);
    START(h);
    if (before == QLatin1String("f"))
        QVERIFY(writeFile(h.local(QStringLiteral("x")), "old file"));
    else
        QVERIFY(writeFile(h.local(QStringLiteral("x/inner.txt")), "old inner"));
    QVERIFY(h.sync());

    // Removes what is at path, then writes either a file or a folder holding inside.txt. A QVERIFY
    // in here leaves only the lambda, so the test itself goes on after a failure.
    auto replace = [](const QString &path, const QString &type, const QByteArray &content) {
        QFileInfo info(path);
        if (info.isDir())
            QVERIFY(QDir(path).removeRecursively());
        else
            QVERIFY(QFile::remove(path));
        if (type == QLatin1String("f"))
            QVERIFY(writeFile(path, content));
        else
            QVERIFY(writeFile(path + QStringLiteral("/inside.txt"), content));
    };
    if (!localAfter.isEmpty())
        replace(h.local(QStringLiteral("x")), localAfter, "new local");
    // When both sides change to the same type they also get the same content, so there is nothing
    // to conflict. With "d" on both sides, each has x/inside.txt with "new local".
    if (!remoteAfter.isEmpty())
        replace(h.remote(QStringLiteral("x")), remoteAfter, remoteAfter == localAfter ? "new local" : "new remote");
    // Where the service no longer lists any synchronised file: the user is asked, and agrees.
    h.confirmDeletes = true;

    QVERIFY(h.sync());
    // Warnings are allowed in this run, but not in the last one.
    for (const SyncAction &a : qAsConst(h.lastExecuted))
        QVERIFY2(!a.isError(), qPrintable(a.getRelativePath() + QLatin1Char(' ') + a.getActionStatusName(true)));
    COMPARE_SIDES(h);
    // The content that must survive: "d" and "" give "new local", "" and "d" give "new remote",
    // and "d" and "d" give "new local" again.
    const QByteArray fresh = remoteAfter.isEmpty() || remoteAfter == localAfter ? "new local" : "new remote";
    VERSIONS_KEPT(h, fresh);
    // What was replaced on the other side went to a trash.
    if (localAfter.isEmpty() || remoteAfter.isEmpty()) {
        // Applies to changes on one side only. In the "both" rows the test removed the old content
        // itself, so the engine had nothing to put in a trash.
        const QByteArray old = before == QLatin1String("f") ? "old file" : "old inner";
        QVERIFY(inServiceTrash(h, old) || inDesktopTrash(old));
    }
    // And the next run has nothing left to do.
    QVERIFY(h.sync());
    for (const SyncAction &a : qAsConst(h.lastExecuted))
        QVERIFY2(!a.isError() && !a.isWarning(), qPrintable(a.getRelativePath()));
    COMPARE_SIDES(h);
}

void TestUserKeepsWorking::stopEndsTheRunOnce_data()
{
    QTest::addColumn<bool>("duringRefresh");
    QTest::newRow("during the safe refresh") << true;
    QTest::newRow("as the setting starts") << false;
}

void TestUserKeepsWorking::stopEndsTheRunOnce()
{
    QFETCH(bool, duringRefresh);
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "a"));
    QSignalSpy started(h.scheduler.get(), &MultiSyncher::syncStarted);
    QSignalSpy finished(h.scheduler.get(), &MultiSyncher::syncFinished);
    QSignalSpy canceled(h.scheduler.get(), &MultiSyncher::syncCanceled);
    QObject context;
    if (duringRefresh) {
        h.scheduler->startSync(h.settingId);
        // Called before control returns to the event loop, so the answer to the refresh arrives at
        // a run that is already cancelled.
        h.scheduler->stopSync(); // the refresh has not answered: nothing can have started
    } else {
        // Here the stop comes from inside the signal that starts the setting, so the scheduler has
        // to bear being stopped in the middle of its own call.
        connect(h.scheduler.get(), &MultiSyncher::startSyncSafe, &context, [&h]() { h.scheduler->stopSync(); });
        h.scheduler->startSync(h.settingId);
    }
    if (duringRefresh)
        QVERIFY(h.refreshSafes()); // answers after the first refresh
    else
        QTRY_COMPARE_WITH_TIMEOUT(canceled.count(), 1, 15000);
    // Objects handed to deleteLater() are destroyed now, so that a second end signal sent on the
    // way would still be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(finished.count(), 0);
    // A stop during the refresh comes before syncStarted, a stop at the setting comes after it.
    // Either way the run ends with one syncCanceled and no syncFinished.
    QCOMPARE(started.count(), duringRefresh ? 0 : 1);
    QVERIFY(!h.scheduler->isSyncing());
    QVERIFY(!QFile::exists(h.remote(QStringLiteral("a.txt"))));
    // The scheduler is ready for the next run.
    disconnect(h.scheduler.get(), &MultiSyncher::startSyncSafe, &context, nullptr);
    // The slot that stops each starting setting had to be disconnected first, or this run would be
    // cancelled too.
    QVERIFY(h.sync());
    QCOMPARE(fileContent(h.remote(QStringLiteral("a.txt"))), QByteArray("a"));
}

void TestUserKeepsWorking::objectIdsAreRandomAndFollowRenames()
{
    START(h);
    // Asks the service for the object id of a path in this safe. An answer without object_id gives
    // an empty string, hence the isEmpty() checks below.
    auto idOf = [&h](const QString &path) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("safe_id"), h.safeId);
        query.addQueryItem(QStringLiteral("path"), path);
        return h.service.control(QStringLiteral("/__control/object-id?") + query.toString(), QJsonObject(), false)
            .value(QStringLiteral("object_id"))
            .toString();
    };
    QVERIFY(writeFile(h.remote(QStringLiteral("a.txt")), "a"));
    const QString first = idOf(QStringLiteral("a.txt"));
    QVERIFY(!first.isEmpty());
    // Asking twice gives the same id, so a random id is kept and not drawn anew for each request.
    QCOMPARE(idOf(QStringLiteral("a.txt")), first);
    // Decoded from base64url, the id must not contain the path, or a rename would change it.
    QVERIFY(!QByteArray::fromBase64(first.toLatin1(), QByteArray::Base64UrlEncoding).contains("a.txt"));
    // Renamed on the service's disk: the same object.
    QVERIFY(QFile::rename(h.remote(QStringLiteral("a.txt")), h.remote(QStringLiteral("b.txt"))));
    // The file was renamed on disk without a request to the service, and the id still follows it
    // to the new name.
    QCOMPARE(idOf(QStringLiteral("b.txt")), first);
    // A new object under the old name is another object.
    QVERIFY(writeFile(h.remote(QStringLiteral("a.txt")), "a"));
    // Same name and same content as the first object, so an id derived from either would come out
    // equal here.
    const QString second = idOf(QStringLiteral("a.txt"));
    QVERIFY(!second.isEmpty());
    QVERIFY(second != first);
}

CORVANE_TEST_MAIN(TestUserKeepsWorking)
#include "tst_userkeepsworking.moc"
