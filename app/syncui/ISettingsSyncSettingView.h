/*
 * An abstract frame for a row that is told from outside to start a sync or take a new daemon
 * status; both slots receive the setting by value, so a call carries its own copy.
 */
#pragma once

#include "daemon_exe/DriveStatus.h"
#include "database/SyncSetting.h"
#include "sync/IFileSystemDriverManager.h"

#include <QFrame>

// One synchronised-folder row as the folder list sees it.
class ISettingsSyncSettingView : public QFrame
{
    Q_OBJECT
public:
    explicit ISettingsSyncSettingView(QWidget *parent = nullptr)
        : QFrame(parent)
    {
    }
    ~ISettingsSyncSettingView() override = default;

public slots:
    virtual void startSync(SyncSetting setting) = 0;
    virtual void setDaemonStatus(SyncSetting settings, orbelin::daemon::api::status status) = 0;
};
