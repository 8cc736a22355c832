/*
 * Turns stored sync settings into running drive daemons. Settings arrive from the store's list at
 * start and through its signals later, and an encrypted one gets a daemon from the factory. The
 * online flag and the offline-decryption choice decide together whether daemons run, and a change
 * to either goes through the same pass over the daemon list. Status signals of the daemons are
 * forwarded, and a connecting client process is matched to its daemon by process id.
 */
#include "drivecontrol/FileSystemDriverManager.h"

#include "database/SyncSettingsDao.h"
#include "drivecontrol/ClientConnection.h"
#include "drivecontrol/IDaemonProcess.h"

FileSystemDriverManager::FileSystemDriverManager(SyncSettingsDao *settingsStore, DaemonFactory factory,
                                                 bool decryptWhenOffline, QObject *parent)
    : IFileSystemDriverManager(parent)
    , settingsStore(settingsStore)
    , factory(std::move(factory))
    , decryptWhenOffline(decryptWhenOffline)
{
    // Queued signals carry their arguments through the meta-type system, so both argument types
    // are registered before a daemon is connected.
    qRegisterMetaType<orbelin::daemon::api::status>("orbelin::daemon::api::status");
    qRegisterMetaType<SyncSetting>("SyncSetting");
    if (settingsStore) {
        connect(settingsStore, &SyncSettingsDao::settingAdded, this, &FileSystemDriverManager::addSetting);
        connect(settingsStore, &SyncSettingsDao::settingRemoved, this, &FileSystemDriverManager::removeSetting);
    }
}

FileSystemDriverManager::~FileSystemDriverManager()
{
    stopAllAndWait();
}

void FileSystemDriverManager::stopAllAndWait()
{
    // At quit the event loop has ended, so the stop timers would never
    // fire: wait here, so that no daemon or mount outlives the client.
    // Every daemon stops before any is deleted: a stop reports a status, and
    // whoever hears it may look up the other daemons through this manager.
    for (IDaemonProcess *daemon : qAsConst(daemons))
        daemon->stopAndWait(quitKillAfterMs);
    // The member list is emptied before the deletes, so a lookup made while a daemon is being
    // destroyed finds nothing rather than a half-destroyed object.
    const QList<IDaemonProcess *> stopped = daemons;
    daemons.clear();
    for (IDaemonProcess *daemon : stopped) {
        disconnect(daemon, nullptr, this, nullptr);
        delete daemon;
    }
}

void FileSystemDriverManager::start()
{
    // Without a store the list is empty and the manager simply starts with no drives.
    const QList<SyncSetting> settings = settingsStore ? settingsStore->getListOfAllUsers() : QList<SyncSetting>();
    qInfo("Starting FS driver manager with %d drives", int(settings.size()));
    for (const SyncSetting &setting : settings)
        addSetting(setting);
}

IDaemonProcess *FileSystemDriverManager::daemonFor(int settingId) const
{
    for (IDaemonProcess *daemon : daemons) {
        if (daemon->syncSettingId() == settingId)
            return daemon;
    }
    return nullptr;
}

void FileSystemDriverManager::addSetting(SyncSetting setting)
{
    if (!setting.isEncrypted())
        return;
    // A second daemon on the same storage folder would write a second nonce
    // into the same files and make the other's data unreadable.
    if (daemonFor(setting.id())) {
        qInfo("Sync setting %d already has a drive", setting.id());
        return;
    }
    IDaemonProcess *daemon = factory(setting, this);
    connect(daemon, &IDaemonProcess::daemonStatusChanged, this, &IFileSystemDriverManager::daemonStatusChanged);
    // The level is set before updateDaemons() may start the process, so the daemon starts out with
    // the current one.
    daemon->setLogLevel(logLevel);
    daemons.append(daemon);
    // Daemons already in the wanted state are left as they are; the new one starts if the flags
    // allow it.
    updateDaemons();
}

void FileSystemDriverManager::removeSetting(SyncSetting setting)
{
    IDaemonProcess *daemon = daemonFor(setting.id());
    if (!daemon)
        return;
    // The daemon stays in the list during stop(), so whoever hears a status sent from there can
    // still look it up. deleteLater() keeps the object alive until control is back in the event
    // loop.
    daemon->stop();
    daemon->deleteLater();
    daemons.removeOne(daemon);
}

void FileSystemDriverManager::removeAllSettings()
{
    for (IDaemonProcess *daemon : qAsConst(daemons)) {
        daemon->stop();
        daemon->deleteLater();
    }
    daemons.clear();
}

void FileSystemDriverManager::updateDaemons()
{
    // Offline with decryptWhenOffline set still gives true; both flags must be false for the
    // daemons to be stopped.
    const bool run = online || decryptWhenOffline;
    if (!run)
        qInfo("Encryption is not running as client is offline.");
    for (IDaemonProcess *daemon : qAsConst(daemons)) {
        const bool running = daemon->isRunning();
        if (run && !running)
            daemon->start();
        else if (!run && running)
            daemon->stop();
    }
}

void FileSystemDriverManager::setDecryptWhenOffline(bool decrypt)
{
    decryptWhenOffline = decrypt;
    updateDaemons();
}

void FileSystemDriverManager::setOnline(bool isOnline)
{
    online = isOnline;
    updateDaemons();
}

void FileSystemDriverManager::setLogLevel(ApplicationLog::LogLevel level)
{
    if (level == logLevel)
        return;
    logLevel = level;
    for (IDaemonProcess *daemon : qAsConst(daemons))
        daemon->setLogLevel(level);
}

orbelin::daemon::api::status FileSystemDriverManager::daemonStatus(const SyncSetting &setting)
{
    IDaemonProcess *daemon = daemonFor(setting.id());
    // A setting that is not encrypted never got a daemon, so it also reports NO_DAEMON.
    return daemon ? daemon->status() : orbelin::daemon::api::NO_DAEMON;
}

void FileSystemDriverManager::observeClient(ClientConnection *connection)
{
    connect(connection, &ClientConnection::clientConnected, this, &FileSystemDriverManager::registerClient);
}

bool FileSystemDriverManager::registerClient(ClientConnection *connection, int pid)
{
    // An unknown pid returns false and leaves the connection untouched.
    for (IDaemonProcess *daemon : qAsConst(daemons)) {
        if (daemon->processId() == qint64(pid)) {
            daemon->setClientConnection(connection);
            return true;
        }
    }
    return false;
}
