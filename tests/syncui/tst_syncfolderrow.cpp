// The synchronised-folder row: its status line as one table of inputs and
// outputs, and its life across the scheduler's real signals.

#include "TestMain.h"

#include "FakeDriverManager.h"

#include "sync/MultiSyncher.h"
#include "syncui/SettingsSyncSettingView.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

namespace api = orbelin::daemon::api;
using RowState = SettingsSyncSettingView::RowState;

// Lets a RowState travel through QVariant, which the data table's column and QFETCH need.
Q_DECLARE_METATYPE(RowState)

namespace {

// The moment that stands for the present in these tests. The expiry rows are placed one second to
// either side of it, at 10:29:59 and 10:30:01.
const QDateTime fixedNow(QDate(2026, 5, 4), QTime(10, 30));

// Builds the expected text with the system locale, so the comparisons hold whatever date format
// the machine uses.
QString shortTime(const QDateTime &time)
{
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

// Holds one row widget together with the clock it reads. The clock callback captures this, so a
// Row has to stay where it was built for as long as its view lives.
struct Row
{
    explicit Row(const SyncSetting &setting, MultiSyncher *syncher, FakeDriverManager *drives)
        : view(new SettingsSyncSettingView(syncher, drives, setting))
    {
        view->setClock([this] { return now; });
    }
    // Deleting in the body ends the view while now still exists, and it disconnects the row from
    // the shared syncher before the next test emits signals.
    ~Row() { delete view; }

    // Labels are found by object name, so these strings have to match the names set in the view.
    QString details() const { return view->findChild<QLabel *>(QStringLiteral("detailsLabel"))->text(); }
    QString name() const { return view->findChild<QLabel *>(QStringLiteral("fileSpaceName"))->text(); }
    QImage picture() const
    {
        // Pictures are compared as QImage because QPixmap offers no comparison of pixels.
        return view->findChild<QLabel *>(QStringLiteral("fileSpaceIcon"))->pixmap(Qt::ReturnByValue).toImage();
    }
    // The style class is a dynamic property. A row without one yields an empty list, which is how
    // a plain idle row is recognised.
    QStringList classes() const { return view->property("class").toStringList(); }

    // Tests move this forward to see which time a row records when its sync ends.
    QDateTime now = fixedNow;
    QPointer<SettingsSyncSettingView> view;
};

// Takes the activity as a plain int so that data rows can name phases by number, such as 41, and
// casts it here.
ProgressInfo progress(int activity, int done = 0, int total = 0)
{
    ProgressInfo pi;
    pi.activity = ProgressInfo::Activity(activity);
    pi.processed = done;
    pi.total = total;
    return pi;
}

} // namespace

// One object serves all the slots, so the folder, the drives and the syncher are shared between
// tests. Each slot builds its own row and removes it before it returns; a row left alive would
// react to signals meant for a later test.
class SyncFolderRowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // A status entered for an id stays for the following tests. The status table overwrites id 7
    // on each row, and the other tests use lower ids.
    FakeDriverManager drives;
    // No engine runs behind this object. The tests emit its signals themselves, so null
    // collaborators are enough.
    MultiSyncher syncher{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

    // Returns a setting with nothing wrong: an existing local folder, the read right, an expiry
    // far ahead and a past sync. A test then changes just the part it looks at.
    SyncSetting setting(int id, const QString &remoteDir = QStringLiteral("/"), int encryption = 0) const
    {
        SyncSetting s;
        s.setId(id);
        s.setSafeName(QStringLiteral("Team"));
        s.setSafeType(QStringLiteral("TEAMSAFE"));
        s.setRemoteDir(remoteDir);
        s.setLocalDir(folder.path());
        s.setAccess(QStringLiteral("rcud"));
        s.setExpiryDate(QStringLiteral("2099-12-31 23:59:59"));
        s.setStoredEncryption(encryption);
        s.setLastSync(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
        return s;
    }

private slots:
    // The values of a row follow the order of these columns: twelve inputs up to safeName, then
    // the four expected results. A column added in the middle means touching each row below.
    void status_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<int>("remoteState");
        QTest::addColumn<int>("encryption");
        QTest::addColumn<int>("drive");
        QTest::addColumn<int>("activity");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QDateTime>("lastSync");
        QTest::addColumn<QString>("remoteDir");
        QTest::addColumn<QString>("safeName");
        QTest::addColumn<RowState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("styleClass");
        QTest::addColumn<QString>("nameText");

        const QDateTime last(QDate(2026, 5, 1), QTime(9, 0));
        const QString lastText = shortTime(last);
        const QString future = QStringLiteral("2099-12-31 23:59:59");
        const QString enc = QStringLiteral("Team <b>(encrypted)</b>");

        QTest::newRow("plain idle, drive none") << true << "rcud" << future << 0 << 0 << int(api::NO_DAEMON) << 0
                                                << 0 << 0 << last << "/" << "Team" << RowState::Idle << lastText
                                                << "" << "Team";
        // The inputs would give a running sync at 2 of 7, yet the missing folder is reported. This
        // pins the order of the checks: folder first, progress later.
        QTest::newRow("unreadable folder outranks a running sync")
            << false << "rcud" << future << 0 << 0 << 1 << 41 << 2 << 7 << last << "/" << "Team" << RowState::Error
            << "Local folder does not exist anymore" << "error" << "Team";
        // The access string holds one letter per right; without the "r" the row reports an error
        // even though the other rights are there.
        QTest::newRow("no read access") << true << "cud" << future << 0 << 0 << 1 << 0 << 0 << 0 << last << "/"
                                        << "Team" << RowState::Error << "Insufficient permissions" << "error"
                                        << "Team";
        // One second before the fixed present. Together with the next row, one second after it,
        // this shows that the time of day counts and not just the date.
        QTest::newRow("expired") << true << "rcud" << "2026-05-04 10:29:59" << 0 << 0 << 1 << 0 << 0 << 0 << last
                                 << "/" << "Team" << RowState::Error << "${SERVICE_NAME} space is expired."
                                 << "error" << "Team";
        QTest::newRow("expires later today") << true << "rcud" << "2026-05-04 10:30:01" << 0 << 0 << 1 << 0 << 0
                                             << 0 << last << "/" << "Team" << RowState::Idle << lastText << ""
                                             << "Team";
        QTest::newRow("remote gone") << true << "rcud" << future << 1 << 0 << 1 << 0 << 0 << 0 << last << "/"
                                     << "Team" << RowState::Error
                                     << "${SERVICE_NAME} space does not exist anymore." << "error" << "Team";
        // Status 196 does not disturb a folder without encryption, while the same number is an
        // error for an encrypted one. The -5 row below shows that other values fail even without
        // encryption.
        QTest::newRow("196 plain syncs normally") << true << "rcud" << future << 0 << 0 << 196 << 10 << 0 << 0
                                                  << last << "/" << "Team" << RowState::Syncing
                                                  << "Get remote status ..." << "syncing" << "Team";
        QTest::newRow("196 encrypted") << true << "rcud" << future << 0 << 1 << 196 << 0 << 0 << 0 << last << "/"
                                       << "Team" << RowState::Error << "Unable to set up encryption (error 196)."
                                       << "error" << "Team";
        // The "(encrypted)" mark joins the name while the drive status is 1. The stopped, starting
        // and failing rows below expect the bare name.
        QTest::newRow("encrypted running idle") << true << "rcud" << future << 0 << 1 << 1 << 0 << 0 << 0 << last
                                                << "/" << "Team" << RowState::Idle << lastText << "" << enc;
        QTest::newRow("encrypted syncing") << true << "rcud" << future << 0 << 1 << 1 << 30 << 0 << 0 << last << "/"
                                           << "Team" << RowState::Syncing << "Build sync actions ..." << "syncing"
                                           << enc;
        // A notice replaces the time with a message but carries no style class, unlike an error.
        QTest::newRow("drive stopped") << true << "rcud" << future << 0 << 1 << 0 << 0 << 0 << 0 << last << "/"
                                       << "Team" << RowState::Notice << "Encryption stopped" << "" << "Team";
        QTest::newRow("2 setting up") << true << "rcud" << future << 0 << 1 << 2 << 0 << 0 << 0 << last << "/"
                                      << "Team" << RowState::Notice << "Setting up encryption ..." << "" << "Team";
        QTest::newRow("193 daemon missing") << true << "rcud" << future << 0 << 1 << 193 << 0 << 0 << 0 << last
                                            << "/" << "Team" << RowState::Error
                                            << "Encryption component missing, please reinstall" << "error" << "Team";
        QTest::newRow("211 no fuse device") << true << "rcud" << future << 0 << 1 << 211 << 0 << 0 << 0 << last
                                            << "/" << "Team" << RowState::Error
                                            << "Encryption library missing, please reinstall" << "error" << "Team";
        QTest::newRow("212 old library") << true << "rcud" << future << 0 << 1 << 212 << 0 << 0 << 0 << last << "/"
                                         << "Team" << RowState::Error
                                         << "Encryption library out-of-date, please reinstall" << "error" << "Team";
        // 193, 211 and 212 have messages of their own; a number without one falls back to the
        // general message, which quotes it.
        QTest::newRow("213 with its number") << true << "rcud" << future << 0 << 1 << 213 << 0 << 0 << 0 << last
                                             << "/" << "Team" << RowState::Error
                                             << "Unable to set up encryption (error 213)." << "error" << "Team";
        QTest::newRow("-5 with its number") << true << "rcud" << future << 0 << 0 << -5 << 0 << 0 << 0 << last
                                            << "/" << "Team" << RowState::Error
                                            << "Unable to set up encryption (error -5)." << "error" << "Team";
        // 2 of 7 is 28.57 percent and is shown as 28, so the value is cut and not rounded.
        QTest::newRow("activity 41 at 2 of 7") << true << "rcud" << future << 0 << 0 << 1 << 41 << 2 << 7 << last
                                               << "/" << "Team" << RowState::Syncing
                                               << "Process sync actions ... (28%)" << "syncing" << "Team";
        // With a total of 0 there is no percentage to work out, so the text ends without one
        // instead of dividing by zero.
        QTest::newRow("activity 40 with none to do") << true << "rcud" << future << 0 << 0 << 1 << 40 << 0 << 0
                                                     << last << "/" << "Team" << RowState::Syncing
                                                     << "Process sync actions ..." << "syncing" << "Team";
        QTest::newRow("collect status") << true << "rcud" << future << 0 << 0 << 1 << 21 << 0 << 0 << last << "/"
                                        << "Team" << RowState::Syncing << "Collect status info ..." << "syncing"
                                        << "Team";
        // All 3 of 3 actions are done, yet the phase number alone makes this an error and the
        // counts are left out of the text.
        QTest::newRow("42 is an error") << true << "rcud" << future << 0 << 0 << 1 << 42 << 3 << 3 << last << "/"
                                        << "Team" << RowState::Error << "Sync error (42)" << "error" << "Team";
        QTest::newRow("90 user cancel") << true << "rcud" << future << 0 << 0 << 1 << 90 << 0 << 0 << last << "/"
                                        << "Team" << RowState::Error << "Sync error (90)" << "error" << "Team";
        QTest::newRow("91 error cancel") << true << "rcud" << future << 0 << 0 << 1 << 91 << 0 << 0 << last << "/"
                                         << "Team" << RowState::Error << "Sync error (91)" << "error" << "Team";
        // An invalid QDateTime stands for a setting that was never synced and is shown as a dash.
        QTest::newRow("never synced") << true << "rcud" << future << 0 << 0 << 196 << 0 << 0 << 0 << QDateTime()
                                      << "/" << "Team" << RowState::Idle << "-" << "" << "Team";
        // A remote folder of "/" adds nothing to the name; a deeper one is appended as it is.
        QTest::newRow("remote folder joins the name") << true << "rcud" << future << 0 << 0 << 196 << 0 << 0 << 0
                                                      << last << "/a/b" << "Team" << RowState::Idle << lastText << ""
                                                      << "Team/a/b";
        // The encrypted name is rich text because of its bold mark. The safe name and the remote
        // folder therefore have to be escaped, leaving that mark as the only real markup.
        QTest::newRow("a name with tags stays text")
            << true << "rcud" << future << 0 << 1 << 1 << 0 << 0 << 0 << last << "/<i>x</i>" << "<b>Safe</b> & Co"
            << RowState::Idle << lastText << ""
            << "&lt;b&gt;Safe&lt;/b&gt; &amp; Co/&lt;i&gt;x&lt;/i&gt; <b>(encrypted)</b>";
    }

    // Checks each table row twice: first through evaluateStatus(), which depends on its input
    // alone, then through a live widget fed by signals. A failure in the second half alone points
    // to the wiring and not to the rules.
    void status()
    {
        QFETCH(bool, readable);
        QFETCH(QString, access);
        QFETCH(QString, expiry);
        QFETCH(int, remoteState);
        QFETCH(int, encryption);
        QFETCH(int, drive);
        QFETCH(int, activity);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QDateTime, lastSync);
        QFETCH(QString, remoteDir);
        QFETCH(QString, safeName);
        QFETCH(RowState, state);
        QFETCH(QString, text);
        QFETCH(QString, styleClass);
        QFETCH(QString, nameText);

        SyncSetting s = setting(7, remoteDir, encryption);
        s.setSafeName(safeName);
        // The flag serves evaluateStatus(), but the widget gets only the setting, so its path has
        // to be really missing.
        if (!readable)
            s.setLocalDir(folder.path() + QStringLiteral("/missing"));
        s.setAccess(access);
        s.setExpiryDate(expiry);
        s.setRemoteState(SyncSetting::RemoteState(remoteState));
        s.setLastSync(lastSync);

        SettingsSyncSettingView::StatusInput in;
        in.localDirReadable = readable;
        in.access = access;
        // Read back from the setting, so both halves of the test work with the same parsed date.
        in.expiryDate = s.expiryDate();
        in.remoteState = remoteState;
        in.encrypted = encryption != 0;
        in.driveStatus = drive;
        in.activity = activity;
        in.actionsDone = done;
        in.actionsTotal = total;
        in.lastSync = lastSync;
        in.now = fixedNow;
        const SettingsSyncSettingView::Status status = SettingsSyncSettingView::evaluateStatus(in);
        QCOMPARE(status.state, state);
        QCOMPARE(status.text, text);

        // The same inputs through the real row and the real signals.
        drives.statuses.insert(7, api::status(drive));
        // The drive status is entered before the row is built, because no announcement follows
        // that would tell the row about it.
        Row row(s, &syncher, &drives);
        // The start has to come before the progress: a row ignores progress until its own setting
        // has started. Activity 0 means idle, so nothing is emitted.
        if (activity != 0) {
            emit syncher.startSyncSafe(s);
            emit syncher.syncProgress(true, progress(activity, done, total));
        }
        QCOMPARE(row.details(), text);
        QCOMPARE(row.name(), nameText);
        QCOMPARE(row.classes(), styleClass.isEmpty() ? QStringList() : QStringList{styleClass});
        // The picture is left unchecked for a running sync, where it depends on the animation
        // frame. Errors show the attention icon, and idle and notice rows the icon of the space.
        if (state == RowState::Error)
            QCOMPARE(row.picture(), attentionIcon(SyncSize).toImage());
        else if (activity == 0)
            QCOMPARE(row.picture(), spaceIcon(QStringLiteral("TEAMSAFE"), true, SyncSize).toImage());
    }

    void percentageRounding_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 of 3") << 1 << 3 << "Process sync actions ... (33%)";
        // 66.67 percent has to read 66; rounding to the nearest number would give 67.
        QTest::newRow("2 of 3") << 2 << 3 << "Process sync actions ... (66%)";
        QTest::newRow("3 of 3") << 3 << 3 << "Process sync actions ... (100%)";
        // 2000000000 times 100 does not fit in 32 bits, so the percentage has to be worked out in
        // a wider type.
        QTest::newRow("huge counts do not overflow") << 2000000000 << 2000000000 << "Process sync actions ... (100%)";
    }

    void percentageRounding()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, text);
        // The fields not set here keep their defaults, which have to describe a healthy folder, or
        // an earlier check would win and the percentage would never be reached.
        SettingsSyncSettingView::StatusInput in;
        in.access = QStringLiteral("r");
        in.expiryDate = fixedNow.addDays(1);
        in.now = fixedNow;
        in.activity = ProgressInfo::Activity_ProcessSyncActions_Progress;
        in.actionsDone = done;
        in.actionsTotal = total;
        QCOMPARE(SettingsSyncSettingView::evaluateStatus(in).text, text);
    }

    // Follows one row from its own start through two animation frames and a progress report to the
    // start of another setting, which is what tells this row that its turn is over.
    void ownStartAnimatesAndAnotherStartEndsIt()
    {
        const SyncSetting mine = setting(1);
        const SyncSetting other = setting(2);
        Row row(mine, &syncher, &drives);
        // Searched by type alone, so this relies on the animation timer being the first QTimer
        // found below the view.
        QTimer *tick = row.view->findChild<QTimer *>();
        QVERIFY(tick);
        QVERIFY(!tick->isActive());

        emit syncher.startSyncSafe(mine);
        // The syncing look comes with the first phase the engine reports.
        QCOMPARE(row.classes(), QStringList());
        const QList<QPixmap> frames = spaceSyncingIcons(QStringLiteral("TEAMSAFE"));
        // The first tick after the start shows the second frame.
        QCOMPARE(row.picture(), frames.at(1).toImage());
        QVERIFY(tick->isActive());
        QCOMPARE(tick->interval(), 300);
        QVERIFY(tick->isSingleShot());
        // Calls the timer's slot by name instead of waiting 300 ms. The picture goes back to the
        // first frame.
        QVERIFY(QMetaObject::invokeMethod(row.view, "animateSpaceIcon"));
        QCOMPARE(row.picture(), frames.at(0).toImage());
        // The timer is single shot, so being active again means that the tick restarted it.
        QVERIFY(tick->isActive());

        emit syncher.syncProgress(true, progress(41, 1, 4));
        QCOMPARE(row.details(), QStringLiteral("Process sync actions ... (25%)"));
        QCOMPARE(row.classes(), QStringList{"syncing"});

        // A full minute, so the recorded end differs from the start even in a format without
        // seconds.
        row.now = fixedNow.addSecs(60);
        emit syncher.startSyncSafe(other);
        QCOMPARE(row.classes(), QStringList());
        QCOMPARE(row.details(), shortTime(fixedNow.addSecs(60)));
        QVERIFY(!tick->isActive());

        // Disconnected: progress after the end changes nothing.
        emit syncher.syncProgress(true, progress(41, 2, 4));
        QCOMPARE(row.details(), shortTime(fixedNow.addSecs(60)));
    }

    void finishAndCancelEndTheRun_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("finished") << false;
        QTest::newRow("canceled") << true;
    }

    void finishAndCancelEndTheRun()
    {
        QFETCH(bool, cancel);
        const SyncSetting mine = setting(1);
        Row row(mine, &syncher, &drives);
        emit syncher.startSyncSafe(mine);
        emit syncher.syncProgress(true, progress(20));
        QCOMPARE(row.details(), QStringLiteral("Collect status info ..."));
        // The setting was last synced on 1 May and the clock stands on 4 May, so the text below
        // proves that the row took the end of this run as its new time.
        row.now = fixedNow.addSecs(5);
        if (cancel)
            emit syncher.syncCanceled();
        else
            emit syncher.syncFinished(1, 0, {});
        QCOMPARE(row.details(), shortTime(fixedNow.addSecs(5)));
        QCOMPARE(row.classes(), QStringList());
        QCOMPARE(row.picture(), spaceIcon(QStringLiteral("TEAMSAFE"), true, SyncSize).toImage());
    }

    // The end signals reach all rows, whichever setting they concern. A row may take a new time
    // only if it had started itself, otherwise queued folders would look freshly synced.
    void rowsThatDidNotRunKeepTheirTime()
    {
        const SyncSetting queued = setting(3);
        const QString before = shortTime(queued.lastSync());
        Row row(queued, &syncher, &drives);
        row.now = fixedNow.addSecs(600);
        // Another setting starts, then the run ends: this row never ran.
        emit syncher.startSyncSafe(setting(1));
        emit syncher.startSyncSafe(setting(2));
        emit syncher.syncFinished(2, 0, {});
        emit syncher.syncCanceled();
        QCOMPARE(row.details(), before);
    }

    void vanishedFolderShowsWhenTheRunPassesItBy()
    {
        // Has its own parent folder, because the shared one must survive for the other tests.
        QTemporaryDir parent;
        SyncSetting gone = setting(4);
        gone.setLocalDir(parent.path() + QStringLiteral("/folder"));
        QVERIFY(QDir().mkpath(gone.localDir()));
        Row row(gone, &syncher, &drives);
        const QString time = row.details();
        QCOMPARE(time, shortTime(gone.lastSync()));

        // Moved away between two runs; the run then skips it.
        QVERIFY(QDir().rename(gone.localDir(), parent.path() + QStringLiteral("/moved")));
        // The folder is already gone here, but a skip that names another setting does not make
        // this row look again, so the old time stays.
        emit syncher.syncSettingSkipped(setting(5), QStringLiteral("another folder"));
        QCOMPARE(row.details(), time);
        emit syncher.syncSettingSkipped(gone, QStringLiteral("Local folder does not exist anymore"));
        QCOMPARE(row.details(), QStringLiteral("Local folder does not exist anymore"));
        QCOMPARE(row.classes(), QStringList{"error"});
    }

    void idleProgressAndOtherDrivesChangeNothing()
    {
        const SyncSetting mine = setting(1, QStringLiteral("/"), 1);
        // Entered before the row is built, so the encrypted row begins idle and its text can serve
        // as the reference for the rest of the test.
        drives.statuses.insert(1, api::RUNNING);
        Row row(mine, &syncher, &drives);
        const QString idle = row.details();
        // No start was emitted for this row, so a progress report belongs to some other setting
        // and must not show.
        emit syncher.syncProgress(true, progress(41, 1, 2));
        QCOMPARE(row.details(), idle);
        drives.announce(setting(2), api::STOPPED);
        QCOMPARE(row.details(), idle);
        // The same signal with the row's own setting does count: the text changes and the name
        // loses its "(encrypted)" mark until the drive runs again.
        drives.announce(mine, api::STARTING);
        QCOMPARE(row.details(), QStringLiteral("Setting up encryption ..."));
        QCOMPARE(row.name(), QStringLiteral("Team"));
        drives.announce(mine, api::RUNNING);
        QCOMPARE(row.details(), idle);
    }

    void rowDeletedWithATickPending()
    {
        const SyncSetting mine = setting(1);
        // Built without the Row helper, because the test itself has to delete the widget in the
        // middle of a run.
        auto *row = new SettingsSyncSettingView(&syncher, &drives, mine);
        emit syncher.startSyncSafe(mine);
        delete row;
        // Later ticks and signals find no row.
        QTest::qWait(350);
        emit syncher.syncProgress(true, progress(41, 1, 2));
        emit syncher.syncFinished(1, 0, {});
    }
};

CORVANE_GUI_TEST_MAIN(SyncFolderRowTest)
#include "tst_syncfolderrow.moc"
