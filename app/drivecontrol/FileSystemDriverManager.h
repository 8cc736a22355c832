#pragma once

#include "core/ApplicationLog.h"
#include "sync/IFileSystemDriverManager.h"

#include <QList>

#include <functional>

class ClientConnection;
class IDaemonProcess;
class SyncSettingsDao;

// Keeps one daemon per encrypted sync setting of every local user and runs
// them while someone is logged in, or always when decrypting offline.
class FileSystemDriverManager : public IFileSystemDriverManager
{
    Q_OBJECT
public:
    using DaemonFactory = std::function<IDaemonProcess *(const SyncSetting &setting, QObject *parent)>;

    // How long the destructor lets a daemon end before it is killed.
    static constexpr int quitKillAfterMs = 2000;

    FileSystemDriverManager(SyncSettingsDao *settingsStore, DaemonFactory factory, bool decryptWhenOffline,
                            QObject *parent = nullptr);
    ~FileSystemDriverManager() override;

    void start();
    // Stops every daemon and waits for it (killing after the quit limit);
    // for the end of the program, while the thread can still run timers.
    void stopAllAndWait();

public slots:
    void addSetting(SyncSetting setting);
    void removeSetting(SyncSetting setting);
    void removeAllSettings();
    void observeClient(ClientConnection *connection);
    bool registerClient(ClientConnection *connection, int pid);
    void setLogLevel(ApplicationLog::LogLevel level);

    orbelin::daemon::api::status daemonStatus(const SyncSetting &setting) override;
    void setDecryptWhenOffline(bool decrypt) override;
    void setOnline(bool online) override;

private:
    void updateDaemons();
    IDaemonProcess *daemonFor(int settingId) const;

    QList<IDaemonProcess *> daemons;
    SyncSettingsDao *settingsStore;
    ApplicationLog::LogLevel logLevel = ApplicationLog::INFO;
    DaemonFactory factory;
    bool decryptWhenOffline;
    bool online = false;
};
