#include "drivecontrol/DaemonProcess.h"

#include "core/AppLocations.h"
#include "core/PrivateFiles.h"
#include "core/ProgramPictures.h"
#include "drivecontrol/ClientConnection.h"
#include "drivecontrol/MountCleanup.h"
#include "drivecontrol/RestartPolicy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace orbelin::daemon;

namespace {
// Found once, then used by every drive until the client ends.
QString &executableCache()
{
    static QString path;
    return path;
}

const char *const executableName = "/encrypted";
} // namespace

DaemonProcess::DaemonProcess(AppLocations *locations, const SyncSetting &setting, QObject *parent)
    : DaemonProcess(locations, setting, Timing(), parent)
{
}

DaemonProcess::DaemonProcess(AppLocations *locations, const SyncSetting &setting, const Timing &timing,
                             QObject *parent)
    : IDaemonProcess(parent)
    , setting(setting)
    , m_storageFolder(storageFolderFor(setting.localDir()))
    , logFileTemplate(locations ? locations->daemonLogFilePath() : QString())
    , brandName(locations ? locations->appName : QString())
    , timing(timing)
    , restartTimer(new QTimer(this))
{
    restartTimer->setSingleShot(true);
    connect(restartTimer, &QTimer::timeout, this, &DaemonProcess::startProcess);
    if (!QFileInfo::exists(m_storageFolder)) {
        qDebug("DaemonProcess::DaemonProcess: Creating shadow folder %s", qUtf8Printable(m_storageFolder));
        // Its owner's alone: it lists every name and size of the drive.
        const bool created = QDir().mkpath(m_storageFolder)
            && QFile::setPermissions(m_storageFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner);
        // The leading dot of its name hides it.
        qDebug("DaemonProcess::DaemonProcess: Folder created: %s", created ? "true" : "false");
    }
}

DaemonProcess::~DaemonProcess() = default;

QString DaemonProcess::storageFolderFor(const QString &localDir)
{
    const QFileInfo local(QDir::cleanPath(QFileInfo(localDir).absoluteFilePath()));
    return QDir::cleanPath(local.absolutePath() + QStringLiteral("/.") + local.fileName()
                           + QStringLiteral("-encrypted"));
}

QString DaemonProcess::mountFolder() const
{
    return QDir::cleanPath(QFileInfo(setting.localDir()).absoluteFilePath());
}

QStringList DaemonProcess::searchFolders()
{
    const QString app = QCoreApplication::applicationDirPath();
    QStringList folders{app, app + QStringLiteral("/../../../../daemon_exe"), app + QStringLiteral("/../daemon_exe")};
    const QString path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
    // A relative entry (an empty one means the working folder too) would
    // hand the drive key to whatever program lies where the client was started.
    for (const QString &entry : path.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (entry.startsWith(QLatin1Char('/')))
            folders << entry;
    }
    return folders;
}

void DaemonProcess::clearExecutableCache()
{
    executableCache().clear();
}

QString DaemonProcess::locateDaemonExecutable()
{
    QString &cache = executableCache();
    if (!cache.isNull())
        return cache;
    for (const QString &folder : searchFolders()) {
        const QString candidate = folder + QLatin1String(executableName);
        const QFileInfo info(candidate);
        // A folder or a data file of that name is not the program.
        if (info.isFile() && info.isExecutable()) {
            cache = candidate;
            return cache;
        }
    }
    qCritical("Could not find executable: %s", executableName);
    return QString();
}

QProcessEnvironment DaemonProcess::populateEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTOREL_MOUNT"), QDir::toNativeSeparators(mountFolder()));
    env.insert(QStringLiteral("VANTOREL_STORAGE"), QDir::toNativeSeparators(m_storageFolder));
    env.insert(QStringLiteral("VANTOREL_METHOD"), QStringLiteral("aes128"));
    env.insert(QStringLiteral("VANTOREL_KEY"), QString::fromLatin1(setting.encryptionKey().toHex()));
    const QString logFile = QString(logFileTemplate).replace(QLatin1String("%3"), QString::number(setting.id()));
    // The daemon appends to a file that is ours alone from the start.
    if (!logFileTemplate.isEmpty())
        PrivateFiles::makeFile(logFile);
    env.insert(QStringLiteral("VANTOREL_LOG_FILE"), logFile);
    env.insert(QStringLiteral("VANTOREL_LOG_LEVEL"), daemonLogLevelName(logLevel));
    env.insert(QStringLiteral("VANTOREL_VOLUME_ICON"), folderIconPath());
    env.insert(QStringLiteral("VANTOREL_BRAND"), brandName);
    return env;
}

void DaemonProcess::start()
{
    wanted = true;
    restartTimer->stop();
    startProcess();
}

void DaemonProcess::stop()
{
    wanted = false;
    launchAfterEnd = false;
    restartTimer->stop();
    if (connection) {
        connection->postCloseEvent();
        connection = nullptr;
    }
    const bool held = process;
    stopProcess();
    stopWatchdog();
    // Not usable from now on, whatever the process still does.
    if (!held)
        setDaemonStatus(api::STARTING);
}

void DaemonProcess::stopAndWait(int killAfterMs)
{
    stop();
    if (ending && !ending->waitForFinished(killAfterMs)) {
        ending->kill();
        ending->waitForFinished(killAfterMs);
    }
}

void DaemonProcess::startProcess()
{
    if (!wanted)
        return;
    if (process)
        return;
    if (ending) {
        // Two daemons would stack two mounts on one folder.
        launchAfterEnd = true;
        return;
    }
    restartTimer->stop();
    if (setting.encryptionKey().size() != 16) {
        qCritical("Sync setting %d has no usable drive key; its drive is not started", setting.id());
        setDaemonStatus(api::FAILED_TO_START);
        return;
    }
    const QString path = locateDaemonExecutable();
    if (path.isNull()) {
        setDaemonStatus(api::EXECUTABLE_NOT_FOUND);
        return;
    }
    qInfo("Launching new FS daemon: %s", qUtf8Printable(path));
    auto *p = new QProcess;
    process = p;
    connect(p, &QProcess::started, this, &DaemonProcess::startWatchdog);
    connect(p, &QProcess::errorOccurred, this, &DaemonProcess::handleProcessError);
    connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &DaemonProcess::handleProcessFinished);
    // After the handler, which clears the mount itself once the status says
    // the drive is gone; this one is for a process that outlives us.
    const QString mount = mountFolder();
    connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), p, [mount] {
        MountCleanup::detach(mount);
    });
    connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), p, &QObject::deleteLater);
    p->setProcessEnvironment(populateEnvironment());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->start(path, QStringList(), QIODevice::ReadWrite);
}

void DaemonProcess::stopProcess()
{
    if (!process)
        return;
    qInfo("Stopping FS daemon");
    QProcess *p = process;
    process = nullptr;
    setDaemonStatus(api::STARTING);
    if (p->state() == QProcess::NotRunning) {
        // Never started: there is no end to wait for.
        p->deleteLater();
        return;
    }
    ending = p;
    // The daemon takes SIGTERM as its "exit" event.
    p->terminate();
    // Precise: a coarse timer may fire half a second early, and the daemon
    // is owed its time to unmount.
    QTimer::singleShot(timing.killAfterMs, Qt::PreciseTimer, p, &QProcess::kill);
}

void DaemonProcess::restartProcess(int delaySeconds)
{
    if (!wanted)
        return;
    qInfo("Restarting FS daemon");
    restartTimer->start(delaySeconds * timing.secondMs);
}

void DaemonProcess::setDaemonStatus(api::status status)
{
    m_status = status;
    emit daemonStatusChanged(setting, status);
}

void DaemonProcess::setStatusToRunning()
{
    setDaemonStatus(api::RUNNING);
}

void DaemonProcess::startWatchdog()
{
    if (sender() != process.data())
        return;
    qInfo("Starting FS watchdog");
    stopWatchdog();
    watchdog = new FileSystemWatchdog(setting.localDir(), m_storageFolder, timing.watchdog, this);
    connect(watchdog, &FileSystemWatchdog::success, this, &DaemonProcess::setStatusToRunning);
    // A failed check means the drive is not usable now; a sync must not
    // wait for the third one.
    connect(watchdog, &FileSystemWatchdog::error, this, [this] {
        if (m_status == api::RUNNING)
            setDaemonStatus(api::STARTING);
    });
    connect(watchdog, &FileSystemWatchdog::tooManyErrors, this, &DaemonProcess::stopProcess);
}

void DaemonProcess::stopWatchdog()
{
    if (!watchdog)
        return;
    qInfo("Stopping FS watchdog");
    watchdog->deleteLater();
    watchdog = nullptr;
}

void DaemonProcess::handleProcessError(QProcess::ProcessError error)
{
    const QObject *from = sender();
    if (from != process.data() && from != ending.data())
        return;
    if (from == process.data())
        stopWatchdog();
    switch (error) {
    case QProcess::FailedToStart:
        qCritical("FS Daemon failed to start");
        setDaemonStatus(api::FAILED_TO_START);
        break;
    case QProcess::Crashed:
        qCritical("FS daemon crashed");
        break;
    default:
        qCritical("FS daemon unknown error: %d", int(error));
        break;
    }
}

void DaemonProcess::handleProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QObject *from = sender();
    if (from == process.data()) {
        process = nullptr;
        stopWatchdog();
    } else if (from == ending.data()) {
        ending = nullptr;
    } else {
        qInfo("A former FS daemon of sync setting %d finished", setting.id());
        return;
    }
    const bool crashed = exitStatus == QProcess::CrashExit;
    if (crashed) {
        qInfo("FS daemon crashed");
    } else {
        qInfo("FS daemon finished with return value %d", exitCode);
    }
    const RestartPolicy::Decision decision = RestartPolicy::decide(crashed, exitCode, consecutiveFailures);
    consecutiveFailures = decision.failures;
    // First the status, so that a sync of the folder stops before the dead
    // mount goes and the folder looks empty.
    setDaemonStatus(decision.status);
    MountCleanup::detach(mountFolder());
    if (launchAfterEnd) {
        launchAfterEnd = false;
        startProcess();
    } else {
        restartProcess(decision.delaySeconds);
    }
}

void DaemonProcess::setClientConnection(ClientConnection *c)
{
    connection = c;
}

void DaemonProcess::setLogLevel(ApplicationLog::LogLevel level)
{
    logLevel = level;
    if (connection)
        connection->postLogLevelChangeEvent(level);
}

bool DaemonProcess::isRunning()
{
    return process;
}

qint64 DaemonProcess::processId()
{
    return process ? qint64(process->processId()) : -1;
}

int DaemonProcess::syncSettingId()
{
    return setting.id();
}

api::status DaemonProcess::status()
{
    return m_status;
}
