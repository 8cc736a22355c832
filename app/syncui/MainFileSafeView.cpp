/*
 * Builds the file-safe page from two factory-made sub-views and joins them to the scheduler.
 * Requests from the buttons and the folder list travel as signals that start or stop a run. The
 * scheduler's start, finish and cancel signals come back to the list and to this page, which swaps
 * the Sync All and Cancel buttons; the history receives progress, executed actions and
 * cancellation. The open tab is restored as the last step of construction and stored in cleanup().
 */
#include "syncui/MainFileSafeView.h"
#include "ui_MainFileSafeView.h"

#include "core/Storage.h"
#include "sync/MultiSyncher.h"
#include "syncui/IFileSyncSettingsView.h"
#include "syncui/ISyncHistoryView.h"

namespace {
const char *const tabToShowKey = "TAB_TO_SHOW";
// Must match the number of addTab() calls in the constructor, since setSelectedTab() ignores
// numbers from here up.
const int tabCount = 2;

// The blanks widen the tabs; they are part of the caption.
QString tabCaption(const QString &text)
{
    const QString blanks(6, QLatin1Char(' '));
    return blanks + text + blanks;
}
} // namespace

MainFileSafeView::MainFileSafeView(MultiSyncher *multiSyncher, Storage *storage,
                                   FileSyncSettingsViewFactory listFactory, SyncHistoryViewFactory historyFactory,
                                   QWidget *parent)
    : IMainFileSafeView(parent)
    , form(new Ui::MainFileSafeView)
    , storage(storage)
{
    form->setupUi(this);

    settingsListView = listFactory(this);
    connect(settingsListView, &IFileSyncSettingsView::syncOneRequested, multiSyncher, &MultiSyncher::startSync);
    connect(this, &IMainFileSafeView::syncAllRequested, multiSyncher, &MultiSyncher::startFullSync);
    connect(this, &IMainFileSafeView::cancelRequested, multiSyncher, &MultiSyncher::stopSync);
    connect(settingsListView, &IFileSyncSettingsView::attentionCountChanged, this,
            &IMainFileSafeView::attentionCountChanged);
    connect(settingsListView, &IFileSyncSettingsView::cancelRequested, multiSyncher, &MultiSyncher::stopSync);
    connect(multiSyncher, &MultiSyncher::syncStarted, settingsListView, &IFileSyncSettingsView::on_syncStarted);
    connect(multiSyncher, &MultiSyncher::syncFinished, settingsListView, &IFileSyncSettingsView::syncFinished);
    connect(multiSyncher, &MultiSyncher::syncCanceled, settingsListView, &IFileSyncSettingsView::syncCanceled);

    historyView = historyFactory(this);
    connect(multiSyncher, &MultiSyncher::syncProgress, historyView, &ISyncHistoryView::on_syncProgress);
    connect(multiSyncher, &MultiSyncher::syncCanceled, historyView, &ISyncHistoryView::on_syncCanceled);
    connect(multiSyncher, &MultiSyncher::syncExecutedOne, historyView, &ISyncHistoryView::on_syncExecutedOne);

    // The order of the two addTab() calls sets the tab numbers that are recorded and passed to
    // setSelectedTab(); swapping them would make recorded numbers open the other tab.
    form->tabWidget->addTab(historyView, tabCaption(tr("Activity")));
    form->tabWidget->addTab(settingsListView, tabCaption(tr("Synchronized Folders")));
    setFocusPolicy(Qt::NoFocus);

    connect(multiSyncher, &MultiSyncher::syncStarted, this, &MainFileSafeView::on_syncStarted);
    connect(multiSyncher, &MultiSyncher::syncFinished, this, &MainFileSafeView::on_syncFinished);
    // A cancelled run leaves the buttons in the same state as a finished one, so both signals
    // share one slot.
    connect(multiSyncher, &MultiSyncher::syncCanceled, this, &MainFileSafeView::on_syncFinished);
    connect(form->syncAllButton, &QPushButton::clicked, this, &IMainFileSafeView::syncAllRequested);
    connect(form->cancelButton, &QPushButton::clicked, this, &IMainFileSafeView::cancelRequested);
    form->cancelButton->hide();

    // Runs after the tabs are added, because selecting a tab needs it to exist; with nothing
    // recorded the current tab stays.
    const QVariantMap recorded = storage->restore(this);
    if (recorded.contains(QLatin1String(tabToShowKey)))
        setSelectedTab(FILE_SAFE_TAB(recorded.value(QLatin1String(tabToShowKey)).toInt()));
}

MainFileSafeView::~MainFileSafeView()
{
    delete form;
}

void MainFileSafeView::setSelectedTab(FILE_SAFE_TAB tab)
{
    // The number may come straight from storage, so one out of range is ignored: 2 or -1 leaves
    // the open tab as it is.
    if (tab < 0 || tab >= tabCount)
        return;
    form->tabWidget->setCurrentIndex(tab);
}

void MainFileSafeView::cleanup()
{
    storage->store(this, {{QLatin1String(tabToShowKey), form->tabWidget->currentIndex()}}, Storage::Persistent);
    historyView->clear();
}

void MainFileSafeView::on_syncStarted()
{
    form->syncAllButton->setEnabled(false);
    form->syncAllButton->hide();
    form->cancelButton->show();
}

void MainFileSafeView::on_syncFinished()
{
    form->syncAllButton->setEnabled(true);
    form->syncAllButton->show();
    form->cancelButton->hide();
}
