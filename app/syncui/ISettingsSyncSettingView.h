#pragma once

#include "daemon_exe/DriveStatus.h"
#include "database/SyncSetting.h"
#include "drivecontrol/IFileSystemDriverManager.h"

#include <QFrame>

// One synchronised-folder row as the folder list sees it.
class ISettingsSyncSettingView : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;

public slots:
    virtual void startSync(SyncSetting setting) = 0;
    virtual void setDaemonStatus(SyncSetting settings, orbelin::daemon::api::status status) = 0;
};
