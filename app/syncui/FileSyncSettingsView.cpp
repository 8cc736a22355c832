#include "syncui/FileSyncSettingsView.h"

#include "database/SyncSettingsDao.h"
#include "syncui/ISettingsSyncSettingView.h"

#include <QLayoutItem>
#include <QVBoxLayout>

FileSyncSettingsView::FileSyncSettingsView(SyncSettingsDao *syncSettingsDao,
                                           SettingsSyncSettingViewFactory rowFactory, QWidget *parent)
    : IFileSyncSettingsView(parent)
    , syncSettingsDao(syncSettingsDao)
    , rowFactory(std::move(rowFactory))
    , rows(new QVBoxLayout(this))
{
    reloadSyncSettings();
}

void FileSyncSettingsView::on_syncStarted() {}

void FileSyncSettingsView::syncFinished(int, int, QList<SyncAction>) {}

void FileSyncSettingsView::syncCanceled() {}

void FileSyncSettingsView::reloadSyncSettings()
{
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SyncSetting &setting : syncSettingsDao->getList())
        rows->addWidget(rowFactory(setting, this));
    rows->addStretch(1);
}
