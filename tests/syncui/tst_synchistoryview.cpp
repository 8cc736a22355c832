// The sync history view over a real history on a temporary database, with
// runs at fixed times; live rows from executed actions and transfers; and
// what it shows in the file manager.

#include "../database/DatabaseFixture.h"
#include "RecordingShell.h"

#include "core/DirUtil.h"
#include "TestMain.h"

#include "database/SyncHistoryDao.h"
#include "syncui/ActivityProgressBarView.h"
#include "syncui/ActivityStatusView.h"
#include "syncui/SyncHistoryView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTableView>

#include <iterator>

namespace {

// Noon, standing for the present in the view and in the test data, so that day and hour limits
// fall at known times.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));

// A temporary database with the DAO on top. Rows are written with plain SQL, so the tests can set
// start times and users that a real run would not produce on demand.
struct History
{
    History()
    {
        // The same id that addRun() uses by default, so runs belong to this user unless a test
        // says otherwise.
        user.id = 1;
        dao.reset(new SyncHistoryDao(fixture.open(), &user));
    }

    // Inserts a run and returns its id. The highest id is the new one as long as ids grow and
    // nothing else writes to the table in between.
    qint64 addRun(const QDateTime &start, qint64 userId = 1)
    {
        DatabaseFixture::run(QStringLiteral("INSERT INTO sync_history (start_time, state, user_id) VALUES (%1, 3, %2)")
                                 .arg(start.toMSecsSinceEpoch())
                                 .arg(userId));
        return DatabaseFixture::scalar(QStringLiteral("SELECT max(id) FROM sync_history")).toLongLong();
    }

    // Adds one listed action to a run. Its time is separate from the start of the run, which the
    // filter tests depend on. Without a local path it gets one below /nowhere, for tests that
    // never touch the file.
    void addObject(qint64 run, const QString &name, int action, const QDateTime &time, int state = 1,
                   const QString &localPath = QString())
    {
        // A query without arguments uses the default connection, so the fixture has to be open
        // before this is called.
        QSqlQuery query;
        query.prepare(QStringLiteral("INSERT INTO sync_history_object (sync_history_id, local_dir, remote_dir, type, "
                                     "state, action, timestamp) VALUES (?, ?, ?, 'f', ?, ?, ?)"));
        query.addBindValue(run);
        query.addBindValue(localPath.isEmpty() ? QStringLiteral("/nowhere/") + name : localPath);
        query.addBindValue(QStringLiteral("Private: /") + name);
        query.addBindValue(state);
        query.addBindValue(action);
        query.addBindValue(time.toMSecsSinceEpoch());
        QVERIFY(query.exec());
    }

    // The order matters: members are destroyed from the last to the first, so the DAO goes before
    // the user it points to and before the database.
    DatabaseFixture fixture;
    TestUser user;
    std::unique_ptr<SyncHistoryDao> dao;
};

// The view under test with a clock that can be set and a file manager that only records. Its
// helpers reach widgets by object name and cells by column: 1 for the item, 2 for the status and 3
// for the time.
struct View
{
    explicit View(SyncHistoryDao *dao)
        : calls(std::make_shared<RecordingShell::Calls>())
        , view(dao, [this] { return clock; })
    {
        // DirUtil takes over the shell itself, so the calls are held by a shared pointer that the
        // test can still read afterwards. Each new View replaces the shell of the one before.
        DirUtil::setGraphicalShell(std::make_unique<RecordingShell>(calls));
        // A real size and a visible window give cells and labels a geometry, which the width and
        // context menu tests measure.
        view.resize(900, 500);
        view.show();
    }

    QTableView *table() const { return view.findChild<QTableView *>(QStringLiteral("historyTableView")); }
    QAbstractItemModel *model() const { return table()->model(); }
    QComboBox *filter() const { return view.findChild<QComboBox *>(QStringLiteral("selectFilterComboBox")); }
    QMenu *menu() const { return view.findChild<QMenu *>(); }

    // Returns the item names from top to bottom without the "Private: /" in front, so a comparison
    // checks the order along with the content.
    QStringList items() const
    {
        QStringList names;
        for (int row = 0; row < model()->rowCount(); ++row)
            names << model()->index(row, 1).data().toString().remove(QRegularExpression(QStringLiteral("^Private: /?")));
        return names;
    }
    // For an executed action this is its shoId; for a transfer still running it is the id of the
    // action.
    qint64 rowId(int row) const { return model()->index(row, 2).data(Qt::UserRole + 1).toLongLong(); }
    QWidget *statusCell(int row) const { return table()->indexWidget(model()->index(row, 2)); }
    // Returns null when the status cell holds something other than a progress bar, so it also
    // tells a running transfer from a finished one.
    QProgressBar *bar(int row) const
    {
        auto *cell = qobject_cast<ActivityProgressBarView *>(statusCell(row));
        return cell ? cell->progressBar() : nullptr;
    }

    // Declared before view, so the clock and the recorded calls are ready when the view is
    // constructed and are still there when it is destroyed.
    QDateTime clock = now;
    std::shared_ptr<RecordingShell::Calls> calls;
    SyncHistoryView view;
};

// An action not yet carried out. Its id is the one SyncAction gives itself, and copies share it,
// which is how a finished action can be matched with its transfer row.
SyncAction pending(SyncAction::ActionType type, const QString &name)
{
    SyncAction a;
    a.actionType = type;
    a.name = name;
    a.localBaseDir = QStringLiteral("/data/Private");
    a.remoteBaseDir = QStringLiteral("/");
    a.safeName = QStringLiteral("Private");
    return a;
}

SyncAction executed(qint64 shoId, SyncAction::ActionType type, const QString &name,
                    SyncAction::ActionStatus status = SyncAction::STATUS_OK)
{
    SyncAction a = pending(type, name);
    a.objectType = QStringLiteral("f");
    a.shoId = shoId;
    a.setExecuted(status);
    return a;
}

// A progress report for one action. processed is the engine's running count of actions, done and
// total are the bytes of this one.
ProgressInfo transfer(const SyncAction &action, int processed, qint64 done, qint64 total)
{
    ProgressInfo pi;
    pi.activity = ProgressInfo::Activity_ProcessSyncActions_Progress;
    pi.syncAction = action;
    pi.actionType = action.actionType;
    pi.processed = processed;
    pi.bytesTransferred = done;
    pi.bytesToTransfer = total;
    return pi;
}

} // namespace

class SyncHistoryViewTest : public QObject
{
    Q_OBJECT

private slots:
    // The filter number is an index into the combo box: 0 today, 1 yesterday, 2 the last hour, 3 a
    // free range. Expected names are listed from the newest to the oldest.
    void filters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("items");
        const QDateTime none;
        QTest::newRow("today") << 0 << none << none << QStringList{"recent", "hour-old", "morning"};
        // The run started yesterday at 23:59, but its object is stamped 00:01 today. It is listed
        // under yesterday, so the start of the run decides.
        QTest::newRow("yesterday holds a run started 23:59") << 1 << none << none << QStringList{"after-midnight"};
        // The object of the older run is just a minute old, but its run began at 10:59, before the
        // limit of 11:00, and is left out.
        QTest::newRow("last hour leaves out a run 61 minutes old") << 2 << none << none << QStringList{"recent"};
        // From 23:00 yesterday to 09:00 today takes in the runs of 23:59 and 08:00 but not those
        // of 10:59 and 11:30.
        QTest::newRow("range") << 3 << QDateTime(now.date().addDays(-1), QTime(23, 0))
                               << QDateTime(now.date(), QTime(9, 0)) << QStringList{"morning", "after-midnight"};
        // A reversed range gives an empty list; the two dates are not swapped.
        QTest::newRow("from after to") << 3 << now << now.addDays(-1) << QStringList();
    }

    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, items);

        History history;
        const qint64 lateRun = history.addRun(QDateTime(now.date().addDays(-1), QTime(23, 59)));
        history.addObject(lateRun, QStringLiteral("after-midnight"), 6, QDateTime(now.date(), QTime(0, 1)));
        const qint64 morning = history.addRun(QDateTime(now.date(), QTime(8, 0)));
        history.addObject(morning, QStringLiteral("morning"), 6, QDateTime(now.date(), QTime(8, 1)));
        // Action types 0 to 2 and 41 are never listed.
        for (int type : {0, 1, 2, 41})
            history.addObject(morning, QStringLiteral("hidden%1").arg(type), type, QDateTime(now.date(), QTime(8, 2)));
        const qint64 hourOld = history.addRun(now.addSecs(-61 * 60));
        history.addObject(hourOld, QStringLiteral("hour-old"), 8, now.addSecs(-60));
        const qint64 recent = history.addRun(now.addSecs(-30 * 60));
        history.addObject(recent, QStringLiteral("recent"), 11, now.addSecs(-30));
        // Started ten minutes ago, so by time it would pass the today and last hour filters; only
        // the other user id keeps it out.
        const qint64 otherUser = history.addRun(now.addSecs(-10 * 60), 2);
        history.addObject(otherUser, QStringLiteral("not-mine"), 6, now.addSecs(-10));

        View view(history.dao.get());
        // The dates go in before the filter is switched, because editing them does not reload the
        // table while switching the filter does.
        if (filter == 3) {
            view.view.findChild<QDateTimeEdit *>(QStringLiteral("fromDateTimeEdit"))->setDateTime(from);
            view.view.findChild<QDateTimeEdit *>(QStringLiteral("toDateTimeEdit"))->setDateTime(to);
        }
        view.filter()->setCurrentIndex(filter);
        QCOMPARE(view.view.findChild<QWidget *>(QStringLiteral("fromToEditFrame"))->isVisible(), filter == 3);
        QCOMPARE(view.items(), items);
        for (int row = 0; row < items.size(); ++row) {
            QVERIFY(qobject_cast<ActivityStatusView *>(view.statusCell(row)));
            // The status is drawn by a widget on top of the cell, so the model gives no text that
            // would be painted beneath it.
            QCOMPARE(view.model()->index(row, 2).data().toString(), QString());
        }
    }

    void changedDatesWaitForRefresh()
    {
        History history;
        const qint64 run = history.addRun(now.addDays(-3));
        history.addObject(run, QStringLiteral("old"), 6, now.addDays(-3));
        View view(history.dao.get());
        view.filter()->setCurrentIndex(3);
        // The range that the view starts with does not reach back three days, so the run appears
        // only after the edit and the refresh.
        QCOMPARE(view.items(), QStringList());
        view.view.findChild<QDateTimeEdit *>(QStringLiteral("fromDateTimeEdit"))->setDateTime(now.addDays(-4));
        QCOMPARE(view.items(), QStringList());
        view.view.findChild<QPushButton *>(QStringLiteral("refreshButton"))->click();
        QCOMPARE(view.items(), QStringList{"old"});
    }

    void rangeReadsAsTheTable_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
    }

    void rangeReadsAsTheTable()
    {
        QFETCH(QLocale, locale);
        // A default constructed QLocale copies the current default, which is put back at the end
        // so that the following tests are not affected.
        const QLocale before;
        // Has to come before the view is built, because widgets take their locale from the default
        // in force when they are created.
        QLocale::setDefault(locale);
        History history;
        const QDateTime when(QDate(2026, 3, 9), QTime(17, 5));
        history.addObject(history.addRun(when), QStringLiteral("a"), 6, when);
        View view(history.dao.get());
        view.filter()->setCurrentIndex(1);
        QCOMPARE(view.items(), QStringList{"a"});
        const QModelIndex time = view.model()->index(0, 3);
        const auto *delegate = qobject_cast<QStyledItemDelegate *>(view.table()->itemDelegate(time));
        QVERIFY(delegate);
        // What the user reads in the table is the delegate's text and not the raw model value, so
        // that is what the two date fields have to match.
        const QString shown = delegate->displayText(time.data(), view.table()->locale());
        for (const char *name : {"fromDateTimeEdit", "toDateTimeEdit"}) {
            auto *edit = view.view.findChild<QDateTimeEdit *>(QLatin1String(name));
            edit->setDateTime(when);
            QCOMPARE(edit->text(), shown);
        }
        QLocale::setDefault(before);
    }

    // Feeds finished actions straight to the slot, without storing them. New rows go on top, so
    // after a and b the list reads b, a.
    void executedActionsAreListedLive()
    {
        History history;
        View view(history.dao.get());
        view.view.on_syncExecutedOne(true, QString(), executed(5, SyncAction::DownloadFile, QStringLiteral("a")));
        // Not listed by the database, but shown while it happens.
        view.view.on_syncExecutedOne(true, QString(), executed(6, SyncAction::UpdateSyncState, QStringLiteral("b")));
        // An action of type NoAction gets no row, even though it carries a warning.
        view.view.on_syncExecutedOne(
            true, QString(),
            executed(7, SyncAction::NoAction, QStringLiteral("c"), SyncAction::WARN_FILE_NO_REMOTE_CHECKSUM));
        QCOMPARE(view.items(), (QStringList{"b", "a"}));
        QCOMPARE(view.rowId(1), qint64(5));
        // This role holds the full local path, joined from the base folder and the name.
        QCOMPARE(view.model()->index(1, 1).data(Qt::UserRole + 2).toString(), QStringLiteral("/data/Private/a"));
        // The time comes from the view's own clock and not from the system, otherwise it could not
        // equal the fixed noon.
        QCOMPARE(view.model()->index(1, 3).data().toDateTime(), now);
        QVERIFY(qobject_cast<ActivityStatusView *>(view.statusCell(0)));

        // A file name is text in its tool tip, never markup.
        view.view.on_syncExecutedOne(true, QString(),
                                     executed(8, SyncAction::DownloadFile, QStringLiteral("<img src=x>&.txt")));
        const QString tip = view.model()->index(0, 1).data(Qt::ToolTipRole).toString();
        // Qt takes a tool tip that looks like HTML for rich text, so the name has to arrive
        // escaped, with the ampersand as well as the angle brackets.
        QVERIFY2(tip.contains(QStringLiteral("&lt;img src=x&gt;&amp;.txt")), qPrintable(tip));
        QVERIFY(!tip.contains(QStringLiteral("<img")));
    }

    void statusWordsAreShownWhole()
    {
        History history;
        View view(history.dao.get());
        view.view.resize(900, 500);
        view.view.show();
        const SyncAction::ActionStatus statuses[] = {SyncAction::STATUS_OK, SyncAction::WARN_SKIPPED, SyncAction::ERR_QUOTA_EXCEEDED,
                                SyncAction::ERR_FILE_DOWNLOAD_DENIED};
        int id = 20;
        for (SyncAction::ActionStatus status : statuses)
            view.view.on_syncExecutedOne(
                true, QString(), executed(++id, SyncAction::UploadFile, QStringLiteral("f%1").arg(id), status));
        // Lets the layouts settle first, since a label has its final width only after the pending
        // events are handled.
        QCoreApplication::processEvents();
        for (int row = 0; row < int(std::size(statuses)); ++row) {
            // A label narrower than its size hint would cut off its text, so the width is checked
            // for status words of different lengths.
            auto *label = view.statusCell(row)->findChild<QLabel *>(QStringLiteral("statusLabel"));
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
    }

    // Ids 1 to 1000 fill the table with the oldest at the bottom, in row 999. Id 1001 enters at
    // the top and pushes id 1 out, so the bottom row is then id 2.
    void liveRowsStopAtTheLimit()
    {
        History history;
        View view(history.dao.get());
        for (int i = 0; i < SyncHistoryView::rowLimit; ++i)
            view.view.on_syncExecutedOne(true, QString(),
                                         executed(i + 1, SyncAction::DownloadFile, QString::number(i + 1)));
        QCOMPARE(view.model()->rowCount(), 1000);
        QCOMPARE(view.rowId(999), qint64(1));
        view.view.on_syncExecutedOne(true, QString(), executed(1001, SyncAction::DownloadFile, QStringLiteral("x")));
        QCOMPARE(view.model()->rowCount(), 1000);
        QCOMPARE(view.rowId(0), qint64(1001));
        QCOMPARE(view.rowId(999), qint64(2));
    }

    // Follows transfers through the view: the first report creates a row with a bar, later ones
    // move the bar, and the executed action takes the place of the row.
    void transferRows()
    {
        History history;
        View view(history.dao.get());
        const SyncAction first = pending(SyncAction::DownloadFile, QStringLiteral("big.iso"));
        view.view.on_syncProgress(true, transfer(first, 1, 100, 1000));
        QCOMPARE(view.model()->rowCount(), 1);
        QCOMPARE(view.rowId(0), first.id);
        QCOMPARE(view.model()->index(0, 2).data(Qt::UserRole + 4).toInt(), int(SyncAction::STATUS_IN_PROGRESS));
        QVERIFY(view.bar(0));
        QCOMPARE(view.bar(0)->maximum(), 1000);
        QCOMPARE(view.bar(0)->value(), 100);

        // The same transfer moves its bar.
        view.view.on_syncProgress(true, transfer(first, 1, 600, 1000));
        QCOMPARE(view.model()->rowCount(), 1);
        QCOMPARE(view.bar(0)->value(), 600);

        // Its executed row replaces it.
        SyncAction done = first;
        // Copied from the first action, so it has the same id and the view can find the transfer
        // row that it replaces.
        done.shoId = 40;
        done.setExecuted(SyncAction::STATUS_OK);
        view.view.on_syncExecutedOne(true, QString(), done);
        QCOMPARE(view.model()->rowCount(), 1);
        QCOMPARE(view.rowId(0), qint64(40));
        QVERIFY(qobject_cast<ActivityStatusView *>(view.statusCell(0)));
        // A late report of an executed action is ignored.
        view.view.on_syncProgress(true, transfer(done, 2, 1000, 1000));
        QCOMPARE(view.model()->rowCount(), 1);

        // The next transfer, over 2 GiB, gets its own row and a bar that fits.
        const qint64 gib = qint64(1) << 30;
        const SyncAction second = pending(SyncAction::UploadFile, QStringLiteral("huge.bin"));
        view.clock = now.addSecs(5);
        view.view.on_syncProgress(true, transfer(second, 3, gib, 5 * gib));
        QCOMPARE(view.model()->rowCount(), 2);
        QCOMPARE(view.rowId(0), second.id);
        QVERIFY(view.bar(0)->maximum() > 0);
        // Compares the ratio, 1 of 5 GiB, by multiplying across, so the test does not depend on
        // the scale that the view picks.
        QCOMPARE(view.bar(0)->value() * 5, view.bar(0)->maximum());
        view.view.on_syncProgress(true, transfer(second, 3, 4 * gib, 5 * gib));
        QCOMPARE(view.bar(0)->value() * 5, view.bar(0)->maximum() * 4);

        // Other phases and kinds of action add nothing.
        ProgressInfo analysis;
        analysis.activity = ProgressInfo::Activity_CollectStatusInfo_Progress;
        analysis.processed = 9;
        view.view.on_syncProgress(true, analysis);
        // Reported in the transfer phase, but creating a folder moves no bytes, so it gets no bar.
        view.view.on_syncProgress(true, transfer(pending(SyncAction::CreateLocalDir, QStringLiteral("d")), 4, 0, 0));
        QCOMPARE(view.model()->rowCount(), 2);

        // A cancelled run reloads from the database, which holds none of these.
        view.view.on_syncCanceled();
        QCOMPARE(view.model()->rowCount(), 0);
    }

    void nextTransferAfterTheEngineCountedTheLastOne()
    {
        History history;
        View view(history.dao.get());
        // The engine's order: a transfer starts with count 0, its last
        // report already carries count 1, then the next starts with 1.
        const SyncAction first = pending(SyncAction::DownloadFile, QStringLiteral("one"));
        const SyncAction second = pending(SyncAction::DownloadFile, QStringLiteral("two"));
        view.view.on_syncProgress(true, transfer(first, 0, 0, 10));
        QCOMPARE(view.rowId(0), first.id);
        view.view.on_syncProgress(true, transfer(first, 1, 10, 10));
        SyncAction done = first;
        done.shoId = 3;
        done.setExecuted(SyncAction::STATUS_OK);
        view.view.on_syncExecutedOne(true, QString(), done);
        view.clock = now.addSecs(1);
        // The count is still 1, the same as in the last report of the first transfer. The view has
        // to tell the two apart by their action, or the second one would get no row.
        view.view.on_syncProgress(true, transfer(second, 1, 0, 20));
        QCOMPARE(view.items(), (QStringList{"two", "one"}));
        QVERIFY(view.bar(0));
        QCOMPARE(view.bar(0)->maximum(), 20);
    }

    // A table view owns neither its model nor the selection model made for it, so replacing the
    // model has to free both. The QPointers turn null once their objects are gone.
    void replacedModelsAreFreed()
    {
        History history;
        const qint64 run = history.addRun(now.addSecs(-60));
        history.addObject(run, QStringLiteral("a"), 6, now.addSecs(-50));
        View view(history.dao.get());
        QPointer<QAbstractItemModel> oldModel = view.model();
        QPointer<QWidget> oldCell = view.statusCell(0);
        QPointer<QItemSelectionModel> oldSelection = view.table()->selectionModel();
        QVERIFY(oldCell);
        view.view.updateModel();
        // Objects passed to deleteLater() are freed by an event loop, and none runs between these
        // lines, so the deferred deletes are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldModel);
        QVERIFY(!oldCell);
        QVERIFY(!oldSelection);
        QCOMPARE(view.items(), QStringList{"a"});

        view.view.clear();
        QCOMPARE(view.model()->rowCount(), 0);
    }

    // Names the calls expected at the file manager: files holds what was selected, folders what
    // was opened. A path that does not exist leads to no call.
    void doubleClickReveals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("missing: nothing") << "missing.txt" << QStringList() << QStringList();
        QTest::newRow("file: selected") << "doc.txt" << QStringList{"doc.txt"} << QStringList();
        QTest::newRow("executable: selected, never run") << "run.sh" << QStringList{"run.sh"} << QStringList();
        QTest::newRow("folder: opened") << "sub" << QStringList() << QStringList{"sub"};
    }

    void doubleClickReveals()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QTemporaryDir dir;
        QVERIFY(writeFixture(dir.path()));
        History history;
        const qint64 run = history.addRun(now.addSecs(-60));
        history.addObject(run, name, 6, now.addSecs(-50), 1, dir.path() + QLatin1Char('/') + name);
        View view(history.dao.get());
        // Called by name through the meta object. A renamed slot makes invokeMethod() return
        // false, and the check then fails here.
        QVERIFY(QMetaObject::invokeMethod(&view.view, "on_historyTableView_doubleClicked",
                                          Q_ARG(QModelIndex, view.model()->index(0, 0))));
        // The table holds bare names because the temporary folder is known only at run time. The
        // list is taken by value so that it can be changed in place.
        const auto prefixed = [&](QStringList names) {
            for (QString &n : names)
                n.prepend(dir.path() + QLatin1Char('/'));
            return names;
        };
        QCOMPARE(view.calls->files, prefixed(files));
        QCOMPARE(view.calls->folders, prefixed(folders));
    }

    void contextMenuOnItemsOnly()
    {
        QTemporaryDir dir;
        QVERIFY(writeFixture(dir.path()));
        History history;
        const qint64 run = history.addRun(now.addSecs(-60));
        history.addObject(run, QStringLiteral("doc.txt"), 6, now.addSecs(-50), 1, dir.path() + "/doc.txt");
        history.addObject(run, QStringLiteral("gone.txt"), 6, now.addSecs(-40), 1, dir.path() + "/gone.txt");
        View view(history.dao.get());
        // gone.txt is ten seconds newer and so takes row 0, which leaves doc.txt in row 1. The
        // clicks below rely on this.
        QCOMPARE(view.items(), (QStringList{"gone.txt", "doc.txt"}));
        const auto requestAt = [&](int row, int column) {
            // The middle of the cell in viewport coordinates, the same kind of point that the
            // table passes with its context menu signal.
            const QPoint p = view.table()->visualRect(view.model()->index(row, column)).center();
            QVERIFY(QMetaObject::invokeMethod(&view.view, "on_historyTableView_customContextMenuRequested",
                                              Q_ARG(QPoint, p)));
        };
        // Tried on the row whose file exists, so the column is the only reason for the menu to
        // stay closed.
        for (int column : {0, 2, 3}) {
            requestAt(1, column);
            QVERIFY2(!view.menu()->isVisible(), qPrintable(QString::number(column)));
        }
        // The right column this time, but the file is missing, so there is nothing to copy or
        // show.
        requestAt(0, 1);
        QVERIFY(!view.menu()->isVisible());

        requestAt(1, 1);
        // The menu has to open without blocking, since control returns here while it is still on
        // screen.
        QVERIFY(view.menu()->isVisible());
        const QList<QAction *> actions = view.menu()->actions();
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Copy path to clipboard"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Show 'doc.txt' in File Manager"));
        view.menu()->hide();
        actions.at(0)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), dir.path() + "/doc.txt");
        actions.at(1)->trigger();
        QCOMPARE(view.calls->files, QStringList{dir.path() + "/doc.txt"});
        QCOMPARE(view.calls->folders, QStringList());
    }

private:
    // Sets up what the double click and menu tests point at: a text file, an executable script and
    // a subfolder. Returns false when a file cannot be opened or the folder cannot be made.
    static bool writeFixture(const QString &root)
    {
        QFile doc(root + "/doc.txt");
        QFile script(root + "/run.sh");
        if (!doc.open(QIODevice::WriteOnly) || !script.open(QIODevice::WriteOnly))
            return false;
        doc.write("text");
        // If this script were run it would leave a file named run.sh.ran next to it.
        script.write("#!/bin/sh\ntouch \"$0.ran\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return QDir(root).mkdir(QStringLiteral("sub"));
    }
};

CORVANE_GUI_TEST_MAIN(SyncHistoryViewTest)
#include "tst_synchistoryview.moc"
