// The file-safe page with its real history and real folder rows over the
// real scheduler, syncing two settings against the stand-in service; a
// delay on downloads holds each transfer open long enough to look at it.

#include "../sync/SyncHarness.h"
#include "MemoryStorage.h"
#include "TestMain.h"

#include "syncui/ActivityProgressBarView.h"
#include "syncui/IFileSyncSettingsView.h"
#include "syncui/MainFileSafeView.h"
#include "syncui/SettingsSyncSettingView.h"
#include "syncui/SyncHistoryView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The folder list reduced to its rows: one real row per setting.
class RowList : public IFileSyncSettingsView
{
public:
    // Rows come from a single reading of the stored settings, so a setting has to be added before
    // the page is built to get one. details() and classes() use the looked-up row without a null
    // check, so they take only ids that were stored by then.
    RowList(SyncHarness &h, QWidget *parent)
        : IFileSyncSettingsView(parent)
    {
        auto *layout = new QVBoxLayout(this);
        for (const SyncSetting &setting : h.syncSettingsDao->getList()) {
            auto *row = new SettingsSyncSettingView(h.scheduler.get(), &h.drives, setting, this);
            layout->addWidget(row);
            rows.insert(setting.id(), row);
        }
    }
    // The list does nothing on a run. Each row was handed the scheduler itself, so what the test
    // sees change in a row happens without help from here.
    void on_syncStarted() override {}
    void syncFinished(int, int, QList<SyncAction>) override {}
    void syncCanceled() override {}
    void reloadSyncSettings() override {}

    QString details(int id) const
    {
        return rows.value(id)->findChild<QLabel *>(QStringLiteral("detailsLabel"))->text();
    }
    // A property that was never set converts to an empty list, so a row without any class compares
    // equal to QStringList() after the run.
    QStringList classes(int id) const { return rows.value(id)->property("class").toStringList(); }

    QMap<int, SettingsSyncSettingView *> rows;
};

// Member order matters: the view calls both factories while it is being constructed, and they
// write to list and history. Were the view declared first, the nullptr initializers would run
// afterwards and wipe both pointers. The storage also outlives the view this way.
struct Page
{
    explicit Page(SyncHarness &h)
        : view(h.scheduler.get(), &storage,
               [&](QWidget *parent) { return list = new RowList(h, parent); },
               [&](QWidget *parent) { return history = new SyncHistoryView(h.syncHistoryDao.get(), parent); })
    {
        view.resize(900, 600);
        view.show();
    }

    QPushButton *button(const char *name) const { return view.findChild<QPushButton *>(QLatin1String(name)); }
    QAbstractItemModel *historyModel() const
    {
        return history->findChild<QTableView *>(QStringLiteral("historyTableView"))->model();
    }
    // A live transfer is recognised by the widget set on its cell in column 2, not by the model's
    // data. A cell without a widget returns null, which the cast passes through, so finished rows
    // are simply skipped.
    bool hasBar() const
    {
        QTableView *table = history->findChild<QTableView *>(QStringLiteral("historyTableView"));
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (qobject_cast<ActivityProgressBarView *>(table->indexWidget(table->model()->index(row, 2))))
                return true;
        }
        return false;
    }

    MemoryStorage storage;
    RowList *list = nullptr;
    SyncHistoryView *history = nullptr;
    MainFileSafeView view;
};

// "(42%)" gives 42. Text without a bracketed percentage, such as "-", gives -1, which callers
// treat as no sample.
int percentIn(const QString &text)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\((\\d+)%\\)")).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class FileSafeEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void twoSettingsThenACancelledRun()
    {
        START(h);
        QVERIFY(QDir().mkpath(h.remote(QStringLiteral("team"))));
        QVERIFY(h.sync()); // records the folder "team"
        // The suffix is appended without a slash, so the second local folder lies beside the first
        // and is not synced as part of it.
        const QString second = h.localRoot + QStringLiteral("-team");
        const int id2 = h.addSetting(QStringLiteral("/team"), second);
        QVERIFY(id2 > 0);
        // These three downloads, with the one file of the second setting, are the four transfers
        // behind the lower bound on the stored history further down.
        for (const char *name : {"a1.txt", "a2.txt", "a3.txt"})
            QVERIFY(writeFile(h.remote(QLatin1String(name)), QByteArray(4096, 'a')));
        QVERIFY(writeFile(second + QStringLiteral("/b1.txt"), "b"));
        h.service.control(QStringLiteral("/__control/fault"), {{"endpoint", "download"}, {"delayMs", 400}});

        Page page(h);
        const int id1 = h.settingId;
        // The second setting was added after the only run so far, so its row shows a dash. Any
        // other text later on proves that it ran.
        const QString secondBefore = page.list->details(id2);
        QCOMPARE(secondBefore, QStringLiteral("-"));

        // Sample the first row after every report, to see its percentage rise.
        QList<int> percents;
        bool secondKeptItsTime = true;
        // Qt calls direct slots in the order they were connected. Connecting after the page is
        // built means slots the page has already connected run first, and the label is read after
        // them.
        connect(h.scheduler.get(), &MultiSyncher::syncProgress, this, [&](bool, ProgressInfo) {
            const QString text = page.list->details(id1);
            // Only repeats are dropped: 25, 25, 50 is kept as 25, 50. A fall from 50 to 25 is
            // still recorded, so the check for a strict rise can catch it.
            if (percentIn(text) >= 0 && (percents.isEmpty() || percents.last() != percentIn(text)))
                percents << percentIn(text);
            // The second row is compared only while the first one is syncing, as it may change
            // once its own turn comes.
            if (page.list->classes(id1).contains(QStringLiteral("syncing")))
                secondKeptItsTime = secondKeptItsTime && page.list->details(id2) == secondBefore;
        });

        page.button("syncAllButton")->click();
        // The waiting macros keep the event loop turning, which the run needs to advance; a plain
        // QVERIFY would look just once.
        QTRY_VERIFY_WITH_TIMEOUT(page.button("cancelButton")->isVisible(), 15000);
        QVERIFY(!page.button("syncAllButton")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page.list->classes(id1).contains(QStringLiteral("syncing")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(page.hasBar(), 15000);
        QVERIFY(page.historyModel()->rowCount() >= 1);

        // The return of this button marks the end of the whole run, both settings included, so the
        // checks on final state must come after it.
        QTRY_VERIFY_WITH_TIMEOUT(page.button("syncAllButton")->isVisible(), 60000);
        QVERIFY(!page.button("cancelButton")->isVisible());
        // With fewer than two samples the loop below would compare nothing and pass.
        QVERIFY2(percents.size() >= 2, qPrintable(QString::number(percents.size())));
        for (int i = 1; i < percents.size(); ++i)
            QVERIFY(percents.at(i) > percents.at(i - 1));
        QVERIFY(secondKeptItsTime);
        QVERIFY(page.list->details(id2) != secondBefore); // it ran later
        QCOMPARE(page.list->classes(id1), QStringList());
        QVERIFY(QFile::exists(h.local(QStringLiteral("a3.txt"))));
        QVERIFY(QFile::exists(second + QStringLiteral("/b1.txt")));

        // Refresh lists what the database holds.
        const int stored = h.syncHistoryDao
                               ->getSyncHistoryObjects(QDateTime(QDate::currentDate(), QTime(0, 0)),
                                                       QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)), 1000)
                               .size();
        QVERIFY(stored >= 4);
        page.history->findChild<QPushButton *>(QStringLiteral("refreshButton"))->click();
        QCOMPARE(page.historyModel()->rowCount(), stored);
        QVERIFY(!page.hasBar());

        // A second run, cancelled during its first transfer.
        for (const char *name : {"c1.txt", "c2.txt", "c3.txt"})
            QVERIFY(writeFile(h.remote(QLatin1String(name)), QByteArray(4096, 'c')));
        // The longer delay leaves time to find the bar and click Cancel while the first transfer
        // is still open.
        h.service.control(QStringLiteral("/__control/fault"), {{"endpoint", "download"}, {"delayMs", 1500}});
        QSignalSpy canceled(h.scheduler.get(), &MultiSyncher::syncCanceled);
        page.button("syncAllButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(page.hasBar(), 15000);
        page.button("cancelButton")->click();
        // There is no wait before this check, so the cancel signal has to be sent within the click
        // itself.
        QCOMPARE(canceled.count(), 1);
        QVERIFY(page.button("syncAllButton")->isVisible());
        QVERIFY(!page.button("cancelButton")->isVisible());
        // The history was reloaded from the database: no live transfer row.
        QVERIFY(!page.hasBar());
        // The count is queried again because the cancelled run may have added entries since the
        // earlier one was taken.
        QCOMPARE(page.historyModel()->rowCount(),
                 h.syncHistoryDao
                     ->getSyncHistoryObjects(QDateTime(QDate::currentDate(), QTime(0, 0)),
                                             QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)), 1000)
                     .size());
        h.service.control(QStringLiteral("/__control/faults/clear"));
    }
};

CORVANE_GUI_TEST_MAIN(FileSafeEndToEndTest)
#include "tst_filesafeendtoend.moc"
