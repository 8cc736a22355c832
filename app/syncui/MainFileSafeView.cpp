#include "syncui/MainFileSafeView.h"

#include "mainui/PushButton.h"
#include "sync/MultiSyncher.h"
#include "syncui/IFileSyncSettingsView.h"
#include "syncui/ISyncHistoryView.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

MainFileSafeView::MainFileSafeView(MultiSyncher *multiSyncher, Storage *, FileSyncSettingsViewFactory listFactory,
                                   SyncHistoryViewFactory historyFactory, QWidget *parent)
    : IMainFileSafeView(parent)
    , tabs(new QTabWidget(this))
{
    ISyncHistoryView *history = historyFactory(this);
    IFileSyncSettingsView *list = listFactory(this);
    tabs->addTab(history, tr("Activity"));
    tabs->addTab(list, tr("Synchronized Folders"));
    connect(multiSyncher, &MultiSyncher::syncExecutedOne, history, &ISyncHistoryView::on_syncExecutedOne);
    connect(list, &IFileSyncSettingsView::attentionCountChanged, this, &IMainFileSafeView::attentionCountChanged);

    auto *syncAll = new PushButton(tr("Sync All"), this);
    syncAll->setObjectName(QStringLiteral("syncAllButton"));
    auto *cancel = new PushButton(tr("Cancel Sync"), this);
    cancel->setObjectName(QStringLiteral("cancelSyncButton"));
    connect(syncAll, &QPushButton::clicked, multiSyncher, &MultiSyncher::startFullSync);
    connect(cancel, &QPushButton::clicked, multiSyncher, &MultiSyncher::stopSync);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(syncAll);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    tabs->setCurrentIndex(FILE_SAFE_TAB_FOLDERS);
}

void MainFileSafeView::setSelectedTab(FILE_SAFE_TAB tab)
{
    if (tab == FILE_SAFE_TAB_ACTIVITY || tab == FILE_SAFE_TAB_FOLDERS)
        tabs->setCurrentIndex(tab);
}

void MainFileSafeView::cleanup() {}
