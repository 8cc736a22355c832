#pragma once

#include "core/ApplicationLog.h"
#include "daemon_exe/DriveStatus.h"
#include "database/SyncSetting.h"
#include "sync/IFileSystemDriverManager.h"

#include <QObject>

class ClientConnection;

// The supervisor of one encrypted drive, as the driver manager sees it.
class IDaemonProcess : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IDaemonProcess() override = default;

    // At quit, when the event loop no longer runs: stops the drive and
    // waits for its process, killing it after killAfterMs.
    virtual void stopAndWait(int killAfterMs) { Q_UNUSED(killAfterMs) stop(); }

signals:
    void daemonStatusChanged(SyncSetting setting, orbelin::daemon::api::status status);

public slots:
    virtual void setClientConnection(ClientConnection *connection) = 0;
    virtual void setLogLevel(ApplicationLog::LogLevel level) = 0;
    virtual bool isRunning() = 0;
    virtual qint64 processId() = 0;
    virtual int syncSettingId() = 0;
    virtual orbelin::daemon::api::status status() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};
