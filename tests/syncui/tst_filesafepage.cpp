// The file-safe page: its button bar across a run, both cancel paths, the
// sub-tab it opens on and what it does at logout.

#include "LogCapture.h"
#include "MemoryStorage.h"
#include "TestMain.h"

#include "sync/MultiSyncher.h"
#include "syncui/IFileSyncSettingsView.h"
#include "syncui/ISyncHistoryView.h"
#include "syncui/MainFileSafeView.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

namespace {

// Counts the calls the page passes on and sends list signals on demand, so the wiring can be
// tested without settings or rows.
class RecordingList : public IFileSyncSettingsView
{
public:
    using IFileSyncSettingsView::IFileSyncSettingsView;
    void on_syncStarted() override { ++started; }
    void syncFinished(int, int, QList<SyncAction>) override { ++finished; }
    void syncCanceled() override { ++canceled; }
    void reloadSyncSettings() override {}
    void requestCancel() { emit cancelRequested(); }
    void announce(int count) { emit attentionCountChanged(count); }
    int started = 0;
    int finished = 0;
    int canceled = 0;
};

// The history counterpart: each counter shows whether a scheduler signal, or the page's own
// cleanup, arrived here and how often. updateModel() is left uncounted.
class RecordingHistory : public ISyncHistoryView
{
public:
    using ISyncHistoryView::ISyncHistoryView;
    void on_syncCanceled() override { ++canceled; }
    void on_syncProgress(bool, ProgressInfo) override { ++progress; }
    void on_syncExecutedOne(bool, QString, SyncAction) override { ++executed; }
    void clear() override { ++cleared; }
    void updateModel() override {}
    int canceled = 0;
    int progress = 0;
    int executed = 0;
    int cleared = 0;
};

// The scheduler and both pointers are declared before the view on purpose. The view takes the
// scheduler's address and runs the factories during construction, so all three must be initialized
// by then, and the scheduler must still exist when the view is destroyed.
struct Page
{
    // With null for every argument the scheduler serves only as a source of signals, which the
    // tests emit by hand in place of a real run.
    explicit Page(MemoryStorage *storage)
        : syncher(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
        , view(&syncher, storage,
               [this](QWidget *parent) { return list = new RecordingList(parent); },
               [this](QWidget *parent) { return history = new RecordingHistory(parent); })
    {
    }

    QPushButton *button(const char *name) const { return view.findChild<QPushButton *>(QLatin1String(name)); }
    QTabWidget *tabs() const { return view.findChild<QTabWidget *>(QStringLiteral("tabWidget")); }

    MultiSyncher syncher;
    RecordingList *list = nullptr;
    RecordingHistory *history = nullptr;
    MainFileSafeView view;
};

} // namespace

class FileSafePageTest : public QObject
{
    Q_OBJECT

private slots:
    void tabsAndWiring()
    {
        MemoryStorage storage;
        Page page(&storage);
        QCOMPARE(page.tabs()->count(), 2);
        QCOMPARE(page.tabs()->widget(0), page.history);
        QCOMPARE(page.tabs()->widget(1), page.list);
        // The six spaces on each side belong to the tab text, so the comparison fails if the
        // padding changes.
        QCOMPARE(page.tabs()->tabText(0), QStringLiteral("      Activity      "));
        QCOMPARE(page.tabs()->tabText(1), QStringLiteral("      Synchronized Folders      "));

        // Each signal is sent once and each counter must read exactly 1, which also catches a slot
        // connected twice. The cancel signal has to reach both sub-tabs.
        emit page.syncher.syncProgress(true, ProgressInfo());
        emit page.syncher.syncExecutedOne(true, QString(), SyncAction());
        emit page.syncher.syncCanceled();
        QCOMPARE(page.history->progress, 1);
        QCOMPARE(page.history->executed, 1);
        QCOMPARE(page.history->canceled, 1);
        QCOMPARE(page.list->canceled, 1);

        // The page repeats the list's count through a signal of its own without changing it: 3
        // goes in and 3 comes out.
        QSignalSpy attention(&page.view, &IMainFileSafeView::attentionCountChanged);
        page.list->announce(3);
        QCOMPARE(attention.count(), 1);
        QCOMPARE(attention.first().first().toInt(), 3);
    }

    void buttonBarAcrossARun_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("finished") << false;
        QTest::newRow("canceled") << true;
    }

    void buttonBarAcrossARun()
    {
        QFETCH(bool, cancel);
        MemoryStorage storage;
        Page page(&storage);
        // Children of a hidden window never count as visible. Without this call the first check
        // would fail and the checks for a hidden button would prove nothing.
        page.view.show();
        QPushButton *syncAll = page.button("syncAllButton");
        QPushButton *cancelButton = page.button("cancelButton");
        QVERIFY(syncAll->isVisible() && syncAll->isEnabled());
        QVERIFY(!cancelButton->isVisible());
        QCOMPARE(cancelButton->property("cancelButton").toBool(), true);

        emit page.syncher.syncStarted();
        // Hiding alone would not be enough, since click() still works on a hidden button; it does
        // nothing on a disabled one.
        QVERIFY(!syncAll->isVisible() && !syncAll->isEnabled());
        QVERIFY(cancelButton->isVisible());
        QCOMPARE(page.list->started, 1);

        if (cancel)
            emit page.syncher.syncCanceled();
        else
            emit page.syncher.syncFinished(1, 0, {});
        QVERIFY(syncAll->isVisible() && syncAll->isEnabled());
        QVERIFY(!cancelButton->isVisible());
        // The sum serves both rows, as 1 + 0 after a finish and 0 + 1 after a cancel, and rules
        // out that one ending is reported as both.
        QCOMPARE(page.list->finished + page.list->canceled, 1);
    }

    // disconnect() returns false when there is no such connection, so the check on it also proves
    // that the page had wired Sync All to the full sync.
    void buttonsReachTheScheduler()
    {
        MemoryStorage storage;
        Page page(&storage);
        page.view.show();
        LogCapture log;
        // Sync All goes to the full sync; taken off here, as a scheduler
        // without data-access objects cannot start one.
        QVERIFY(QObject::disconnect(&page.view, &IMainFileSafeView::syncAllRequested, &page.syncher,
                                    &MultiSyncher::startFullSync));
        QSignalSpy syncAll(&page.view, &IMainFileSafeView::syncAllRequested);
        page.button("syncAllButton")->click();
        QCOMPARE(syncAll.count(), 1);

        // Both cancel paths reach the scheduler's stop.
        emit page.syncher.syncStarted();
        page.button("cancelButton")->click();
        // The log count is cumulative: the button brings it to 1 and the list's own request to 2.
        QCOMPARE(log.count(QStringLiteral("MultiSyncher::requestToStop")), 1);
        page.list->requestCancel();
        QCOMPARE(log.count(QStringLiteral("MultiSyncher::requestToStop")), 2);
    }

    void recordedTab_data()
    {
        // The page has two tabs, so 0 and 1 are the usable values. Both 5 and "x" must fall back
        // to the first tab, just as a missing record does.
        QTest::addColumn<QVariant>("recorded");
        QTest::addColumn<int>("tab");
        QTest::newRow("nothing recorded") << QVariant() << 0;
        QTest::newRow("folders") << QVariant(1) << 1;
        QTest::newRow("out of range") << QVariant(5) << 0;
        QTest::newRow("not a number") << QVariant(QStringLiteral("x")) << 0;
    }

    void recordedTab()
    {
        QFETCH(QVariant, recorded);
        QFETCH(int, tab);
        MemoryStorage storage;
        // An invalid variant leaves the storage without the record, so that row tests absence and
        // not an empty value. The insert has to come before the page is built, because nothing
        // later asks it to read the record.
        if (recorded.isValid())
            storage.records.insert(QStringLiteral("MainFileSafeView"),
                                 {{QStringLiteral("TAB_TO_SHOW"), recorded}});
        Page page(&storage);
        QCOMPARE(page.tabs()->currentIndex(), tab);
    }

    void selectedTabIgnoresUnknownTabs()
    {
        MemoryStorage storage;
        Page page(&storage);
        // Moving to tab 1 first makes the test meaningful: from tab 0, ignoring a bad value and
        // falling back to the first tab would look the same. The values 2 and -1 lie just past
        // either end.
        page.view.setSelectedTab(FILE_SAFE_TAB_FOLDERS);
        QCOMPARE(page.tabs()->currentIndex(), 1);
        page.view.setSelectedTab(FILE_SAFE_TAB(2));
        page.view.setSelectedTab(FILE_SAFE_TAB(-1));
        QCOMPARE(page.tabs()->currentIndex(), 1);
    }

    void cleanupRecordsTheTabAndEmptiesTheHistory()
    {
        MemoryStorage storage;
        {
            // The inner scope destroys this page before the record is examined, so the next page
            // can learn the tab from the storage alone.
            Page page(&storage);
            page.view.setSelectedTab(FILE_SAFE_TAB_FOLDERS);
            page.view.cleanup();
            QCOMPARE(page.history->cleared, 1);
            QCOMPARE(storage.lastFlags, int(Storage::Persistent));
        }
        // The whole map is compared, so the record may hold nothing besides the tab.
        QCOMPARE(storage.records.value(QStringLiteral("MainFileSafeView")),
                 (QVariantMap{{QStringLiteral("TAB_TO_SHOW"), 1}}));
        // The next login opens on the same sub-tab.
        Page next(&storage);
        QCOMPARE(next.tabs()->currentIndex(), 1);
    }
};

CORVANE_GUI_TEST_MAIN(FileSafePageTest)
#include "tst_filesafepage.moc"
