// The status bar line and the tray's progress entry follow a sync run; the
// hidden trigger counts quick Alt-presses.
#include "mainui/FeaturesUtil.h"
#include "mainui/StatusAction.h"
#include "mainui/StatusBarView.h"

#include "../database/DatabaseFixture.h"
#include "TestMain.h"

#include "connection/R9Session.h"
#include "database/SyncHistoryDao.h"
#include "sync/SyncAction.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>

namespace {

// Builds a report for a team safe. The activity is a plain int cast to the enum, so tests can pass
// raw codes, even 1042, which the phase test uses as a phase without a step text. The safe name
// carries markup and an ampersand on purpose: the status bar must keep it verbatim, while the tray
// entry doubles the ampersand.
ProgressInfo progress(int activity, int processed = 0, int total = 0)
{
    ProgressInfo pi;
    pi.activity = ProgressInfo::Activity(activity);
    pi.processed = processed;
    pi.total = total;
    pi.safeName = QStringLiteral("Team <b>A</b> & Co");
    pi.safeType = QStringLiteral("TEAMSAFE");
    return pi;
}

// A report on a running transfer, the second of five actions, hence the 40% in the rows built on
// it. The type name stays "upload" whatever the action type, which shows that the line takes its
// verb from actionTypeName, while actionType decides whether a size follows.
ProgressInfo transfer(int actionType, qint64 done, qint64 total)
{
    ProgressInfo pi = progress(ProgressInfo::Activity_ProcessSyncActions_Progress, 2, 5);
    pi.actionType = actionType;
    pi.actionTypeName = QStringLiteral("upload");
    pi.itemName = QStringLiteral("report.pdf");
    pi.bytesTransferred = done;
    pi.bytesToTransfer = total;
    return pi;
}

// Formats as the system locale does, so that expected texts match on machines with other digit
// grouping: 5120 may read 5,120 or 5.120.
QString number(qint64 n)
{
    return QLocale::system().toString(n);
}

// A status bar on a test database of its own, so that a run finished in one test does not show up
// in the next.
struct Bar
{
    Bar()
    {
        // The database has to be open before the history is built on fixture.db, and the history
        // has to exist before the view receives its pointer.
        fixture.open();
        user.id = 1;
        history = std::make_unique<SyncHistoryDao>(fixture.db.get(), &user);
        view = std::make_unique<StatusBarView>(history.get());
    }
    // The name must be that of a label inside the view, because the result of findChild is
    // dereferenced unchecked.
    QString label(const char *name) const { return view->findChild<QLabel *>(QLatin1String(name))->text(); }
    bool hasIcon() const
    {
        return !view->findChild<QLabel *>(QStringLiteral("fileSafeIcon"))->pixmap(Qt::ReturnByValue).isNull();
    }
    // Puts one finished run into the history and returns its end time as the status line should
    // show it. The time is read back from the history instead of taken from the clock, so both
    // sides format the same stored value.
    QString finishRun()
    {
        history->finishSync(history->startSync().id());
        return QLocale::system().toString(history->getFinishedSyncs().endTime(), QLocale::ShortFormat);
    }
    // sendEvent delivers the press before it returns, so a test can set its clock, press, and
    // count the signals right after.
    void press(Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view.get(), &event);
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // view goes before the history it points to, and the history before the user and the database.
    DatabaseFixture fixture;
    TestUser user;
    std::unique_ptr<SyncHistoryDao> history;
    std::unique_ptr<StatusBarView> view;
};

} // namespace

// Qt Test runs the slots in the order declared here. The tests build their own bar or action, but
// the session is a singleton: the user set in accountFollowsLogin stays set for the tests after
// it.
class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void startsWithVersionOnly();
    void progressLine_data();
    void progressLine();
    void phaseTextPersists();
    void runEnd_data();
    void runEnd();
    void outsideTextIsPlain();
    void accountFollowsLogin();
    void hiddenTrigger_data();
    void hiddenTrigger();
    void statusAction_data();
    void statusAction();
};

void TestStatusBar::startsWithVersionOnly()
{
    Bar bar;
    QVERIFY(!bar.label("lblVersion").isEmpty());
    for (const char *name : {"lblUsername", "lblFileSafeName", "statusLabel"})
        QVERIFY2(bar.label(name).isEmpty(), name);
    QVERIFY(!bar.hasIcon());
}

// The tens of the activity choose the step: 10 gives 2/5, 21 gives 3/5, 31 gives 4/5 and 40 gives
// 5/5. Step five adds a percentage when the total is not zero, and a running action adds its type,
// item and, for transfers, its size.
void TestStatusBar::progressLine_data()
{
    QTest::addColumn<ProgressInfo>("pi");
    QTest::addColumn<QString>("line");

    QTest::newRow("remote objects") << progress(10) << "Syncing  (2/5)";
    QTest::newRow("status info") << progress(21) << "Syncing  (3/5)";
    QTest::newRow("planning") << progress(31) << "Syncing  (4/5)";
    QTest::newRow("1 of 3") << progress(40, 1, 3) << "Syncing  (5/5; 33%)";
    QTest::newRow("2 of 3") << progress(40, 2, 3) << "Syncing  (5/5; 66%)";
    QTest::newRow("total 0") << progress(40, 0, 0) << "Syncing  (5/5)";
    // The engine counts an action as it starts it: the last one still runs.
    ProgressInfo last = transfer(SyncAction::DownloadFile, 1024, 4096);
    // 3 of 3 would be 100%, but the line stops at 99% while the action runs. The percentage is
    // cut, not rounded: 2 of 3 gives 66, and 199 of 200, which is 99.5, gives 99.
    last.processed = last.total = 3;
    QTest::newRow("last transfer still running") << last << "Syncing  (5/5; 99%) - upload: report.pdf (1 of 4 KB)";
    QTest::newRow("199 of 200") << progress(40, 199, 200) << "Syncing  (5/5; 99%)";
    ProgressInfo remove = progress(41, 1, 3);
    remove.actionType = SyncAction::DeleteLocalFile;
    remove.actionTypeName = QStringLiteral("delete");
    remove.itemName = QStringLiteral("old.txt");
    // A large byte count on a deletion proves that the size is left out because of the action
    // type, not because there is nothing to show.
    remove.bytesToTransfer = 99999999;
    QTest::newRow("no size for a deletion") << remove << "Syncing  (5/5; 33%) - delete: old.txt";
    // 10485760 bytes are exactly 10 * 1024 * 1024 and still count in KB: 5242880 / 1024 = 5120 of
    // 10240. The next row has one byte more and changes both numbers to MB, cut to whole units: 3
    // of 10.
    QTest::newRow("10 MiB in KB") << transfer(SyncAction::UploadFile, 5242880, 10485760)
                                  << "Syncing  (5/5; 40%) - upload: report.pdf (" + number(5120) + " of "
                                         + number(10240) + " KB)";
    QTest::newRow("one byte more in MB") << transfer(SyncAction::DownloadFile, 3145728, 10485761)
                                         << "Syncing  (5/5; 40%) - upload: report.pdf (3 of 10 MB)";
    QTest::newRow("12 MiB upload") << transfer(SyncAction::UpdateRemoteFile, 3 * 1048576, 12 * 1048576)
                                   << "Syncing  (5/5; 40%) - upload: report.pdf (3 of 12 MB)";
    QTest::newRow("backup download") << transfer(SyncAction::BackupDownloadFile, 2048, 4096)
                                     << "Syncing  (5/5; 40%) - upload: report.pdf (2 of 4 KB)";
    // The byte counts are set here as in the backup row, yet no size appears: a local update is
    // not shown as a transfer.
    QTest::newRow("local update has no size") << transfer(SyncAction::UpdateLocalFile, 2048, 4096)
                                              << "Syncing  (5/5; 40%) - upload: report.pdf";
    QTest::newRow("canceled") << progress(90) << "Sync canceled";
    QTest::newRow("failed") << progress(91) << "Sync failed";
}

void TestStatusBar::progressLine()
{
    QFETCH(ProgressInfo, pi);
    QFETCH(QString, line);
    Bar bar;
    bar.view->on_syncProgress(true, pi);
    QCOMPARE(bar.label("statusLabel"), line);
}

// Sends several reports to one bar, since what counts is what a later report leaves standing.
// Activity 22 sets step 3, 1042 keeps it, 12 moves to step 2, and 0 clears the safe name but not
// the line, so the 2/5 read after it still stems from 12.
void TestStatusBar::phaseTextPersists()
{
    Bar bar;
    bar.view->on_syncProgress(true, progress(22));
    QCOMPARE(bar.label("lblFileSafeName"), QStringLiteral("Team <b>A</b> & Co"));
    // A phase without a step text of its own keeps the last one.
    bar.view->on_syncProgress(true, progress(42 + 1000));
    QCOMPARE(bar.label("statusLabel"), QStringLiteral("Syncing  (3/5)"));
    bar.view->on_syncProgress(true, progress(12));
    QCOMPARE(bar.label("lblFileSafeName"), QStringLiteral("Team <b>A</b> & Co")); // unchanged by 12
    bar.view->on_syncProgress(true, progress(0));
    QVERIFY(bar.label("lblFileSafeName").isEmpty());
    QCOMPARE(bar.label("statusLabel"), QStringLiteral("Syncing  (2/5)")); // idle leaves the line
    bar.view->on_syncProgress(true, progress(32));
    QCOMPARE(bar.label("statusLabel"), QStringLiteral("Syncing  (4/5)"));
}

void TestStatusBar::runEnd_data()
{
    QTest::addColumn<bool>("withHistory");
    QTest::addColumn<bool>("finished"); // else canceled
    QTest::newRow("finished with history") << true << true;
    QTest::newRow("finished without history") << false << true;
    QTest::newRow("canceled with history") << true << false;
    QTest::newRow("canceled without history") << false << false;
}

void TestStatusBar::runEnd()
{
    QFETCH(bool, withHistory);
    QFETCH(bool, finished);
    Bar bar;
    // The finished run must be in the history before the bar hears of the end. In the canceled
    // case the line therefore shows the time of this earlier run, not of the one just canceled.
    const QString when = withHistory ? bar.finishRun() : QString();
    bar.view->on_syncProgress(true, progress(10));
    // Something must be showing first, or the checks for an empty name and icon at the end would
    // pass without the bar having cleared them.
    QVERIFY(bar.hasIcon() || bar.label("lblFileSafeName").size() > 0);
    if (finished)
        bar.view->on_syncProgress(true, progress(42));
    else
        bar.view->on_syncCanceled();
    const QString prefix = finished ? QStringLiteral("Last sync: ") : QStringLiteral("Last synchronisation: ");
    QCOMPARE(bar.label("statusLabel"), withHistory ? prefix + when : QString());
    QVERIFY(bar.label("lblFileSafeName").isEmpty());
    QVERIFY(!bar.hasIcon());
}

// text() returns the string as it was set, whatever the label makes of it. The check of the format
// is what proves that markup is displayed literally, as a QLabel left on automatic detection could
// render it as rich text.
void TestStatusBar::outsideTextIsPlain()
{
    Bar bar;
    bar.view->on_syncProgress(true, progress(10));
    for (const char *name : {"lblUsername", "lblFileSafeName", "statusLabel"})
        QCOMPARE(bar.view->findChild<QLabel *>(QLatin1String(name))->textFormat(), Qt::PlainText);
    bar.view->showMessage(QStringLiteral("<img src=x>"));
    QCOMPARE(bar.label("statusLabel"), QStringLiteral("<img src=x>"));
    QVERIFY(bar.label("lblFileSafeName").isEmpty());
}

void TestStatusBar::accountFollowsLogin()
{
    Bar bar;
    // The session is shared by the whole process, so the test starts by putting an empty user
    // there. showAll is called after both changes of user, before the label is read.
    R9Session::instance()->setUser(User());
    bar.view->showAll();
    QVERIFY(bar.label("lblUsername").isEmpty());
    R9Session::instance()->setUser(User(4, QStringLiteral("alice@example.org"), QStringLiteral("S"), QDateTime()));
    bar.view->showAll();
    QCOMPARE(bar.label("lblUsername"), QStringLiteral("alice@example.org"));
    // Gives hideAll a message to clear along with the user name.
    bar.view->showMessage(QStringLiteral("Check version"));
    bar.view->hideAll();
    for (const char *name : {"lblUsername", "lblFileSafeName", "statusLabel"})
        QVERIFY2(bar.label(name).isEmpty(), name);
}

// The window of 2000 ms counts from the first press of a series, its end included: with 0 and 30
// before it, a press at 2000 completes the five, while one at 2001 starts a new series although
// only 1971 ms have passed since the last. A trigger also starts the count afresh, so ten presses
// trigger at the fifth and at the tenth.
void TestStatusBar::hiddenTrigger_data()
{
    // Each press: the time on the clock (ms) and whether Alt is held.
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QVector<bool>>("alt");
    QTest::addColumn<int>("triggers");

    QTest::newRow("five quick") << QList<int>{100, 200, 300, 400, 500} << QVector<bool>(5, true) << 1;
    QTest::newRow("four are not enough") << QList<int>{100, 200, 300, 400} << QVector<bool>(4, true) << 0;
    QTest::newRow("last at exactly 2000") << QList<int>{0, 10, 20, 30, 2000} << QVector<bool>(5, true) << 1;
    QTest::newRow("past the window restarts") << QList<int>{0, 10, 20, 30, 2001} << QVector<bool>(5, true) << 0;
    QTest::newRow("restart then five") << QList<int>{0, 2001, 2100, 2200, 2300, 2400}
                                        << QVector<bool>(6, true) << 1;
    QTest::newRow("without Alt in the middle")
        << QList<int>{0, 10, 20, 30, 40, 50, 60, 70} << QVector<bool>{true, true, false, true, true, true, true, true}
        << 1;
    QTest::newRow("plain presses never") << QList<int>{0, 10, 20, 30, 40} << QVector<bool>(5, false) << 0;
    QTest::newRow("ten quick, twice") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << QVector<bool>(10, true) << 2;
}

void TestStatusBar::hiddenTrigger()
{
    QFETCH(QList<int>, times);
    QFETCH(QVector<bool>, alt);
    QFETCH(int, triggers);
    Bar bar;
    qint64 now = 0;
    // The clock reads the variable by reference, so the loop sets the time of a press by assigning
    // to it just before pressing.
    bar.view->hiddenTrigger()->setClock([&now] { return now; });
    QSignalSpy spy(bar.view.get(), &StatusBarView::on_hiddenFeatureTriggered);
    for (int i = 0; i < times.size(); ++i) {
        now = times[i];
        bar.press(alt[i] ? Qt::AltModifier : Qt::NoModifier);
    }
    QCOMPARE(spy.count(), triggers);

    // Alt with another modifier is not the chord.
    FeaturesUtil exact(2, 2000, Qt::AltModifier);
    QSignalSpy exactSpy(&exact, &FeaturesUtil::triggered);
    QMouseEvent both(QEvent::MouseButtonPress, QPointF(), Qt::LeftButton, Qt::LeftButton,
                     Qt::AltModifier | Qt::ShiftModifier);
    exact.registerPress(&both);
    exact.registerPress(&both);
    QCOMPARE(exactSpy.count(), 0);
}

// The ampersand is doubled because a menu takes a single one as the mark of a shortcut letter.
// Unlike the status bar, this entry shows a percentage for activity 41 but not for 40, and with a
// total of 0 the name keeps its trailing space with nothing behind it.
void TestStatusBar::statusAction_data()
{
    QTest::addColumn<QList<ProgressInfo>>("reports");
    QTest::addColumn<QString>("text");

    QTest::newRow("start") << QList<ProgressInfo>{progress(10)} << "Team <b>A</b> && Co syncing ...";
    QTest::newRow("1 of 3") << QList<ProgressInfo>{progress(41, 1, 3)} << "Team <b>A</b> && Co 33%";
    QTest::newRow("2 of 3") << QList<ProgressInfo>{progress(41, 2, 3)} << "Team <b>A</b> && Co 66%";
    QTest::newRow("total 0") << QList<ProgressInfo>{progress(41, 0, 0)} << "Team <b>A</b> && Co ";
    QTest::newRow("last of 3 still running") << QList<ProgressInfo>{progress(41, 3, 3)} << "Team <b>A</b> && Co 99%";
    QTest::newRow("executing started") << QList<ProgressInfo>{progress(40, 1, 3)} << "Team <b>A</b> && Co syncing ..."
                                       ;
    // Activity 41 with 1 of 3 would give 33%, but a report without a safe type is passed over, so
    // the text from activity 22 remains.
    ProgressInfo noType = progress(41, 1, 3);
    noType.safeType.clear();
    QTest::newRow("no type keeps text") << QList<ProgressInfo>{progress(22), noType}
                                        << "Team <b>A</b> && Co syncing ...";
    QTest::newRow("finished keeps text") << QList<ProgressInfo>{progress(41, 1, 3), progress(42)}
                                         << "Team <b>A</b> && Co 33%";
    // The action is new here, so the text kept is the one it was created with.
    QTest::newRow("canceled keeps text") << QList<ProgressInfo>{progress(90)} << "Syncing";
}

void TestStatusBar::statusAction()
{
    QFETCH(QList<ProgressInfo>, reports);
    QFETCH(QString, text);
    StatusAction action;
    QVERIFY(!action.isVisible());
    QVERIFY(!action.isEnabled());
    // The reports go to one action in order, so a row with two of them tests what the second does
    // to the text of the first.
    for (const ProgressInfo &pi : reports)
        action.on_syncProgress(true, pi);
    QCOMPARE(action.text(), text);
    action.show();
    QVERIFY(action.isVisible());
    // Showing the action must not enable it: it informs and is not there to be clicked.
    QVERIFY(!action.isEnabled());
    action.hide();
    QVERIFY(!action.isVisible());
}

CORVANE_GUI_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
