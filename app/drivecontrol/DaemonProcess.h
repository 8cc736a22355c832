#pragma once

#include "drivecontrol/FileSystemWatchdog.h"
#include "drivecontrol/IDaemonProcess.h"

#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

class AppLocations;
class QTimer;

// Runs the daemon of one encrypted sync setting: prepares the hidden storage
// folder, starts the program with its environment, watches the mounted
// drive, turns exits into a drive status and restarts after failures with
// the delays of RestartPolicy. At most one process per drive at any moment.
class DaemonProcess : public IDaemonProcess
{
    Q_OBJECT
public:
    struct Timing
    {
        // One second of a restart delay; tests shrink it.
        int secondMs = 1000;
        int killAfterMs = 2000;
        FileSystemWatchdog::Timing watchdog;
    };

    DaemonProcess(AppLocations *locations, const SyncSetting &setting, QObject *parent = nullptr);
    DaemonProcess(AppLocations *locations, const SyncSetting &setting, const Timing &timing, QObject *parent);
    ~DaemonProcess() override;

    // ".<name>-encrypted" beside the local folder, absolute.
    static QString storageFolderFor(const QString &localDir);
    // Where the daemon program is looked for, in this order.
    static QStringList searchFolders();
    static void clearExecutableCache();

    QString storageFolder() const { return m_storageFolder; }
    FileSystemWatchdog *currentWatchdog() const { return watchdog; }
    void stopAndWait(int killAfterMs) override;

public slots:
    void setClientConnection(ClientConnection *connection) override;
    void setLogLevel(ApplicationLog::LogLevel level) override;
    bool isRunning() override;
    qint64 processId() override;
    int syncSettingId() override;
    orbelin::daemon::api::status status() override;
    void start() override;
    void stop() override;

private slots:
    QProcessEnvironment populateEnvironment();
    void startWatchdog();
    void stopWatchdog();
    void startProcess();
    void stopProcess();
    void restartProcess(int delaySeconds);
    void setDaemonStatus(orbelin::daemon::api::status status);
    void setStatusToRunning();
    void handleProcessError(QProcess::ProcessError error);
    void handleProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    QString locateDaemonExecutable();

private:
    QString mountFolder() const;

    QPointer<ClientConnection> connection;
    // The running daemon, and one that was asked to end and has not yet.
    QPointer<QProcess> process;
    QPointer<QProcess> ending;
    QPointer<FileSystemWatchdog> watchdog;
    SyncSetting setting;
    bool wanted = true;
    // A start came while the previous process was still ending.
    bool launchAfterEnd = false;
    int consecutiveFailures = 0;
    QString m_storageFolder;
    QString logFileTemplate;
    QString brandName;
    ApplicationLog::LogLevel logLevel = ApplicationLog::INFO;
    orbelin::daemon::api::status m_status = orbelin::daemon::api::STARTING;
    Timing timing;
    QTimer *restartTimer;
};
