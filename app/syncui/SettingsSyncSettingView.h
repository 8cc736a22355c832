#pragma once

#include "syncui/ISettingsSyncSettingView.h"

class IFileSystemDriverManager;
class MultiSyncher;

// One synchronised-folder row (reduced form): the folder and its safe.
class SettingsSyncSettingView : public ISettingsSyncSettingView
{
    Q_OBJECT
public:
    SettingsSyncSettingView(MultiSyncher *multiSyncher, IFileSystemDriverManager *driverManager,
                            const SyncSetting &setting, QWidget *parent = nullptr);

public slots:
    void startSync(SyncSetting setting) override;
    void setDaemonStatus(SyncSetting settings, orbelin::daemon::api::status status) override;
};
