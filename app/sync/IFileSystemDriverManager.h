#pragma once

#include "daemon_exe/DriveStatus.h"
#include "database/SyncSetting.h"

#include <QMetaType>
#include <QObject>

Q_DECLARE_METATYPE(orbelin::daemon::api::status)

// What the rest of the client asks of the encrypted drives.
class IFileSystemDriverManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IFileSystemDriverManager() override = default;

signals:
    void daemonStatusChanged(SyncSetting setting, orbelin::daemon::api::status status);

public slots:
    // State of the drive that serves the setting: RUNNING while it can be
    // used, NO_DAEMON when there is no drive for the setting.
    virtual orbelin::daemon::api::status daemonStatus(const SyncSetting &setting) = 0;
    virtual void setDecryptWhenOffline(bool decrypt) = 0;
    virtual void setOnline(bool online) = 0;
};
