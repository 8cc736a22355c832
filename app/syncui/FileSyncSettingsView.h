#pragma once

#include "mainui/ViewFactories.h"
#include "syncui/IFileSyncSettingsView.h"

class QVBoxLayout;
class SyncSettingsDao;

// The list of sync settings (reduced form): one row per setting.
class FileSyncSettingsView : public IFileSyncSettingsView
{
    Q_OBJECT
public:
    FileSyncSettingsView(SyncSettingsDao *syncSettingsDao, SettingsSyncSettingViewFactory rowFactory,
                         QWidget *parent = nullptr);

public slots:
    void on_syncStarted() override;
    void syncFinished(int nDone, int nFailed, QList<SyncAction> executedSyncActions) override;
    void syncCanceled() override;
    void reloadSyncSettings() override;

private:
    SyncSettingsDao *syncSettingsDao;
    SettingsSyncSettingViewFactory rowFactory;
    QVBoxLayout *rows;
};
