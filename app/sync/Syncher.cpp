#include "sync/Syncher.h"

#include "core/CrashClient.h"

#include "connection/ISession.h"
#include "core/AppLocations.h"
#include "core/FileUtil.h"
#include "core/TextUtil.h"
#include "core/TimingReport.h"
#include "database/FileObjectDao.h"
#include "database/FileSafeDao.h"
#include "database/R9Database.h"
#include "database/SyncHistoryDao.h"
#include "database/SyncSettingsDao.h"
#include "sync/ChecksumCache.h"
#include "sync/FilesafeRI.h"
#include "sync/LocalFileOperations.h"
#include "sync/RemoteCheck.h"
#include "sync/SyncPlanner.h"
#include "sync/SyncState.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QFutureWatcher>
#include <QVector>
#include <QtConcurrent>
#include <QTimer>
#include <QEventLoop>
#include <QtDebug>

#include <dirent.h>

#include <atomic>

#include <algorithm>
#include <memory>

// The local scan, made on a worker thread.
struct LocalScan
{
    FileObjectHash map;
    bool ok = false;
    QStringList undecodable;
    QStringList twins;
    QSet<QString> unlisted;
    int files = 0;
    int folders = 0;
};

namespace {

// Shared by every engine of the process: when events were last processed,
// and the activity of the previous check.
QElapsedTimer &progressTimer()
{
    static QElapsedTimer timer;
    return timer;
}
int &previousActivity()
{
    static int activity = ProgressInfo::Activity_Idle;
    return activity;
}

// In a loop over every path a report (a signal with a copy of the progress
// record, which the scheduler forwards) costs more than the path's own
// work: one at a change of activity, then one a slice.
bool progressDue(int activity)
{
    const QElapsedTimer &timer = progressTimer();
    return activity != previousActivity() || !timer.isValid() || timer.elapsed() >= 20;
}

QString pathText(const QString &path)
{
    return escapeNonPrintable(path);
}

QString lastPathPart(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

// A path the plan left alone on purpose, which the user still learns of (a
// name that another equals once normalised).
bool isReportedSkip(const SyncAction &a)
{
    return a.actionType == SyncAction::NoAction && a.status == SyncAction::WARN_SKIPPED;
}

// A folder we could not list hides what is below it.
bool canListFolder(const QString &path)
{
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

LocalScan scanLocalFolder(const QString &base, const QRegularExpression &leftoverPattern)
{
    LocalScan scan;
    SyncState scanner;
    scanner.setLeftoverPattern(leftoverPattern);
    scan.map = scanner.scan(base, &scan.ok, &scan.undecodable);
    scan.twins = scanner.unicodeTwins();
    // Temporary files of downloads that a killed process (or a folder
    // renamed under a download) left behind: ours alone, gone before the
    // run acts.
    for (const QString &leftover : scanner.leftovers()) {
        const QString path = base + QLatin1Char('/') + leftover;
        if (QFile::remove(path))
            qWarning("Syncher::loadLocalStatus: removed a leftover temporary file: '%s'", qUtf8Printable(pathText(leftover)));
        else
            qWarning("Syncher::loadLocalStatus: cannot remove a leftover temporary file: '%s'",
                     qUtf8Printable(pathText(leftover)));
    }
    if (!scan.ok)
        return scan;
    for (auto it = scan.map.cbegin(); it != scan.map.cend(); ++it) {
        if (it->isFile()) {
            ++scan.files;
        } else if (it->isDir()) {
            ++scan.folders;
            if (it->getDepth() < SyncState::maxDepth
                && !canListFolder(base + QLatin1Char('/') + it->getDiskPath())) {
                qWarning("Syncher::loadLocalStatus: cannot list folder '%s'", qUtf8Printable(pathText(it.key())));
                scan.unlisted.insert(it.key());
            }
        }
    }
    return scan;
}

// The union of the paths of the three maps.
QStringList unionOfPaths(const FileObjectHash &local, const FileObjectHash &last, const FileObjectHash &remote)
{
    QSet<QString> paths;
    paths.reserve(local.size() + remote.size());
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        paths.insert(it.key());
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        paths.insert(it.key());
    for (auto it = remote.cbegin(); it != remote.cend(); ++it)
        paths.insert(it.key());
    return QStringList(paths.cbegin(), paths.cend());
}

// What the plan needs from the three maps besides the maps themselves. Made
// on a worker thread: at 100,000 paths these passes hold the event loop for
// hundreds of milliseconds. The maps are copies, so only read here.
struct PlanInputs
{
    QStringList paths;
    // Recorded folders where something else is now.
    QSet<QString> noFolderNow;
    bool localHasFiles = false;
    bool lastHasFiles = false;
    QVector<Syncher::ChecksumJob> checksumJobs;
    QSet<QString> unknownLocal;
    QSet<QString> unknownRemote;
};

PlanInputs preparePlan(const FileObjectHash &local, const FileObjectHash &last, const FileObjectHash &remote,
                       const QString &base)
{
    PlanInputs in;
    in.paths = unionOfPaths(local, last, remote);
    // A link (or anything but a folder) where a folder was recorded: the
    // folder may only have moved; nothing below it is absent for sure.
    for (auto it = local.cbegin(); it != local.cend() && !in.localHasFiles; ++it)
        in.localHasFiles = it->isFile();
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        in.lastHasFiles = in.lastHasFiles || it->isFile();
        if (!it->isDir() || local.contains(it.key()))
            continue;
        const QFileInfo info(base + QLatin1Char('/') + it.key());
        if (info.isSymLink() || info.exists()) {
            qWarning("Syncher::buildSyncActions: recorded folder is no folder now: '%s'",
                     qUtf8Printable(pathText(it.key())));
            in.noFolderNow.insert(it.key());
        }
    }
    // The files whose plan compares contents: equal sizes and something that
    // moved since the last run (or no last run).
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
        if (!it->isFile())
            continue;
        const auto r = remote.constFind(it.key());
        if (r == remote.cend() || !r->isFile() || r->getSize() != it->getSize()
            || FileUtil::isEmptyCheckSum(r->getChecksum()))
            continue;
        const auto s = last.constFind(it.key());
        if (s != last.cend() && s->getSize() == it->getSize() && s->getLocalMtime() == it->getLocalMtime()
            && s->getRemoteMtime() == r->getRemoteMtime() && s->getChecksum() == r->getChecksum())
            continue;
        in.checksumJobs.append({it.key(), QDir::cleanPath(base + QLatin1Char('/') + it->getDiskPath()),
                                FileUtil::checkSumAlgorithm(r->getChecksum()), QString()});
    }
    in.unknownLocal = SyncPlanner::foldersHoldingUnknown(local, last, false);
    in.unknownRemote = SyncPlanner::foldersHoldingUnknown(remote, last, true);
    return in;
}

// Runs the events of the GUI thread until the work is done. The caller must
// test its guard afterwards: anything, even its own deletion, may have run.
template<typename T>
void waitInEventLoop(const QFuture<T> &future)
{
    if (future.isFinished())
        return;
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // The watcher reports through events, so a finish before exec() still
    // reaches the loop.
    watcher.setFuture(future);
    loop.exec();
}

// Destroys a list of actions a slice at a time with events between the
// slices: 100,000 actions at once hold the event loop for a fifth of a
// second. Touches no engine, which may be gone once events have run.
void releaseInSlices(QList<SyncAction> list)
{
    if (!list.isDetached())
        return; // someone else still holds it; erasing would copy it
    QElapsedTimer slice;
    slice.start();
    while (!list.isEmpty()) {
        const int n = qMin(list.size(), 1000);
        list.erase(list.end() - n, list.end());
        if (!list.isEmpty() && slice.elapsed() >= 20) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            slice.restart();
        }
    }
}

template<typename T>
Callback<T> bind(Syncher *engine, void (Syncher::*slot)(Result<T>))
{
    QPointer<Syncher> guard(engine);
    return [guard, slot](const Result<T> &result) {
        if (guard)
            (guard.data()->*slot)(result);
    };
}

} // namespace

Syncher::Syncher(AppLocations *appLocations, FileObjectDao *fileObjectDao, SyncHistoryDao *syncHistoryDao,
                 FileSafeDao *fileSafeDao, FilesafeRI *filesafeRI, SyncSettingsDao *syncSettingsDao,
                 QObject *parent)
    : QObject(parent)
    , appLocations(appLocations)
    , fileObjectDao(fileObjectDao)
    , syncHistoryDao(syncHistoryDao)
    , fileSafeDao(fileSafeDao)
    , filesafeRI(filesafeRI)
    , syncSettingsDao(syncSettingsDao)
{
    qRegisterMetaType<QList<SyncAction>>("QList<SyncAction>");
    qRegisterMetaType<QList<SyncAction *>>("QList<SyncAction*>");
    qDebug("Syncher: init %p", static_cast<void *>(this));
    actionIterator = syncActionList.end();
    loadPatternLists();
    if (R9Session *session = qobject_cast<R9Session *>(filesafeRI ? filesafeRI->session() : nullptr))
        connect(session, &R9Session::sessionTimeout, this, &Syncher::on_sessionTimeout);
}

Syncher::~Syncher()
{
    releaseBatch();
    clearSyncActionObjects();
    // Freeing three maps of 100,000 objects holds the event loop for a
    // quarter of a second: a worker frees them (plain values, no objects).
    if (localStatus.size() + lastStatus.size() + remoteStatus.size() > 1000) {
        QtConcurrent::run([local = std::move(localStatus), last = std::move(lastStatus),
                           remote = std::move(remoteStatus)]() mutable {
            orbelin::crash::protectThread();
            local.clear();
            last.clear();
            remote.clear();
        });
    }
    qDebug("Syncher::destroy %p", static_cast<void *>(this));
}

// ---------------------------------------------------------------- analysis

bool Syncher::syncAnalyze(const SyncSetting &setting)
{
    qDebug("Syncher::syncAnalyze: syncsetting [s%d]: [%.4s]'%s':'%s' <-> '%s'", setting.id(),
           qUtf8Printable(setting.safeType()), qUtf8Printable(pathText(setting.safeName())),
           qUtf8Printable(pathText(setting.remoteDir())), qUtf8Printable(pathText(setting.localDir())));
    holdBatch();
    historyEntry = syncHistoryDao->startSync();
    syncSetting = setting;
    clearProgressInfo();
    progressInfo.safeName = setting.safeName();
    progressInfo.safeType = setting.safeType();
    qDebug("Syncher::syncAnalyze: initiate sync analysis [s%d]: [%.4s]'%s':'%s' <-> '%s'", setting.id(),
           qUtf8Printable(setting.safeType()), qUtf8Printable(pathText(setting.safeName())),
           qUtf8Printable(pathText(setting.remoteDir())), qUtf8Printable(pathText(setting.localDir())));
    clearSyncActionObjects();
    remoteTwins.clear();
    localTwins.clear();
    remotePathsAsListed.clear();
    analyzeStep1();
    return true;
}

void Syncher::startLocalScan()
{
    // A large tree takes seconds to walk: off the GUI thread, and from the
    // start of the analysis, so that it overlaps the remote listing and the
    // reading of the recorded rows.
    // Handed back through a holder, not the future's result store, which
    // would keep a second reference to the tree alive.
    const QString base = syncSetting.localDir();
    auto scanned = std::make_shared<LocalScan>();
    const QRegularExpression leftovers =
        FilesafeRI::temporaryNamePattern(appLocations ? appLocations->appNameInternal : QString());
    localScanFuture = QtConcurrent::run([scanned, base, leftovers]() {
        orbelin::crash::protectThread();
        *scanned = scanLocalFolder(base, leftovers);
    });
    localScan = std::move(scanned);
}

void Syncher::analyzeStep1()
{
    qDebug("Syncher::analyzeStep1");
    bool found = false;
    const QList<FilesafeTO_v2> safes = fileSafeDao->getList();
    for (const FilesafeTO_v2 &safe : safes) {
        if (safe.safeId == syncSetting.safeId()) {
            fileSafe = safe;
            found = true;
            break;
        }
    }
    if (!found) {
        qWarning("Syncher::analyzeStep1: filesafe [%.4s]'%s' not found", qUtf8Printable(syncSetting.safeType()),
                 qUtf8Printable(pathText(syncSetting.safeName())));
        emit syncAnalyzed(false, QStringLiteral("FileSafe does not exists."), QList<SyncAction>());
        return;
    }
    startLocalScan();
    qDebug("Syncher::analyzeStep1: filesafe [id:%s,type:%.4s]'%s' access mode: '%s'", qUtf8Printable(fileSafe.safeId),
           qUtf8Printable(fileSafe.safeType), qUtf8Printable(pathText(fileSafe.safeName)),
           qUtf8Printable(fileSafe.access));
    qDebug("Syncher::analyzeStep1: filesafe [id:%s,type:%.4s]'%s' remote last event/mod: %s/%s setting: local last "
           "event: %s",
           qUtf8Printable(fileSafe.safeId), qUtf8Printable(fileSafe.safeType),
           qUtf8Printable(pathText(fileSafe.safeName)), qUtf8Printable(fileSafe.lastEvent),
           qUtf8Printable(fileSafe.lastMod), qUtf8Printable(syncSetting.syncedLastEvent()));

    // An empty marker says nothing about the remote side, so it never
    // stands for "unchanged".
    if (safeListFresh && !fileSafe.lastEvent.isEmpty() && fileSafe.lastEvent == syncSetting.syncedLastEvent()) {
        progressInfo.processed = 0;
        progressInfo.files = 0;
        progressInfo.folders = 0;
        progressInfo.remoteFiles = 0;
        progressInfo.remoteFolders = 0;
        QPointer<Syncher> self(this);
        FileObjectHash last;
        FileObjectHash local;
        bool usable = true;
        if (!loadLastStatus(last) || !self)
            return;
        if (!loadLocalStatus(local, usable) || !self)
            return;
        if (!usable)
            return;
        const FileObjectHash remote = last;
        collectStatusInfoFinished(std::move(local), std::move(last), remote);
        return;
    }
    reportProgress(true, ProgressInfo::Activity_GetRemoteObjects_Started, QStringLiteral("Get filesafe information..."),
                   nullptr);
    getRemoteObjects();
}

void Syncher::getRemoteObjects()
{
    TimingReport::begin(QStringLiteral("Syncher - GetRemoteObjects"));
    filesafeRI->getObjectInfo(syncSetting.safeId(), syncSetting.remoteDir(), 0, QStringLiteral("any"),
                              bind<FilesafeObjectsTO_v2>(this, &Syncher::on_analyzeStep2Finished));
    reportProgress(true, ProgressInfo::Activity_GetRemoteObjects_Started, QStringLiteral("Get remote information..."),
                   nullptr);
}

void Syncher::failAnalysis(SyncAction::ActionStatus status, const QString &message, const FileObject *object)
{
    SyncAction action = createSyncAction(SyncAction::NoAction, status, true, message, object);
    QPointer<Syncher> self(this);
    if (!checkStopAndReportProgress(false, ProgressInfo::Activity_Error_Canceled, message, &action) || !self)
        return;
    emit syncAnalyzed(false, message, QList<SyncAction>{action});
}

void Syncher::on_analyzeStep2Finished(Result<FilesafeObjectsTO_v2> result)
{
    if (stopRequested) {
        abortSync();
        return;
    }
    TimingReport::end(QStringLiteral("Syncher - GetRemoteObjects"));
    ScopedTiming timing(QStringLiteral("Syncher::on_analyzeStep2Finished"));
    QPointer<Syncher> self(this);

    const FilesafeObjectsTO_v2 &objects = result.value();
    qDebug("Syncher::on_analyzeStep2Finished: %d objects", objects.size());
    setRemoteObjectCounts(objects);

    if (!result.isOk()) {
        if (!checkStopAndReportProgress(false, ProgressInfo::Activity_GetRemoteObjects_Finished,
                                        QStringLiteral("Received remote information"), nullptr)
            || !self)
            return;
        qWarning("Syncher::on_analyzeStep2Finished: Failed to analyze this sync setting: %s",
                 qUtf8Printable(result.errorMessage()));
        SyncAction action = createSyncAction(SyncAction::NoAction, SyncAction::ERR_GET_FILESFE_OBJECTS, true,
                                             result.errorMessage(), nullptr);
        if (!checkStopAndReportProgress(false, ProgressInfo::Activity_Error_Canceled, result.errorMessage(), &action)
            || !self)
            return;
        if (result.errorCode() == EC_STATUS_10904)
            syncSettingsDao->setRemoteState(syncSetting.id(), SyncSetting::REMOTE_MISSING);
        emit syncAnalyzed(false, result.errorMessage(), QList<SyncAction>{action});
        return;
    }

    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_GetRemoteObjects_Finished,
                                    QStringLiteral("Received remote information"), nullptr)
        || !self)
        return;
    syncSettingsDao->setRemoteState(syncSetting.id(), SyncSetting::REMOTE_OK);
    progressInfo.processed = 0;
    progressInfo.files = 0;
    progressInfo.folders = 0;
    progressInfo.remoteFiles = 0;
    progressInfo.remoteFolders = 0;
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_CollectStatusInfo_Started,
                                    QStringLiteral("Load remote status ..."), nullptr)
        || !self)
        return;

    const QString remoteDir = QDir::cleanPath(syncSetting.remoteDir());
    FileObjectHash remote;
    remoteTwins.clear();
    remotePathsAsListed.clear();
    QStringList twinFolders;
    for (const FilesafeObjectRecord &record : objects.objects) {
        if (stopRequested) {
            abortSync();
            return;
        }
        // Below a folder left out as a twin: reported with the folder.
        if (!twinFolders.isEmpty()
            && std::any_of(twinFolders.cbegin(), twinFolders.cend(), [&record](const QString &folder) {
                   return record.path.startsWith(folder + QLatin1Char('/'));
               }))
            continue;
        FileObject object = record.toFileObject();
        if (remoteDir == QDir::cleanPath(QLatin1Char('/') + object.getPath())) {
            if (object.getObjectId() != syncSetting.rootFolderId()) {
                syncSettingsDao->setRootFolderId(syncSetting.id(), object.getObjectId());
                syncSetting.setRootFolderId(object.getObjectId());
            }
            continue;
        }
        if (remoteDir != QLatin1String("/") && !object.makeRelativeTo(syncSetting.remoteDir())) {
            const QString text = QStringLiteral("Object path '%1' is not below base path '%2'")
                                     .arg(object.getPath(), syncSetting.remoteDir());
            qWarning("Syncher:on_analyzeStep2Finished: %s", qUtf8Printable(text));
            failAnalysis(SyncAction::ERR_OBJECT_NOT_IN_BASE, text, &object);
            return;
        }
        // Two names that differ only in Unicode form share one key: the
        // first listed keeps it, the second is reported, never dropped in
        // silence.
        if (remote.contains(object.getPath())) {
            QString shown = record.path;
            if (remoteDir != QLatin1String("/")) {
                const QString prefix = remoteDir.mid(1) + QLatin1Char('/');
                const QString plain = shown.startsWith(QLatin1Char('/')) ? shown.mid(1) : shown;
                shown = plain.startsWith(prefix) ? plain.mid(prefix.size()) : plain;
            } else if (shown.startsWith(QLatin1Char('/'))) {
                shown = shown.mid(1);
            }
            remoteTwins.append(shown);
            if (object.isDir())
                twinFolders.append(record.path);
            continue;
        }
        remote.insert(object.getPath(), object);
        // The service finds an object by its name as it holds it, which
        // need not be the composed form of the key.
        if (record.path.normalized(QString::NormalizationForm_C) != record.path)
            remotePathsAsListed.insert(object.getPath(), record.path);
        progressInfo.processed = remote.size();
        if (object.isFile()) {
            ++progressInfo.files;
            ++progressInfo.remoteFiles;
        } else if (object.isDir()) {
            ++progressInfo.folders;
            ++progressInfo.remoteFolders;
        }
        if (progressDue(ProgressInfo::Activity_CollectStatusInfo_Progress)) {
            progressInfo.itemName = lastPathPart(object.getPath());
            progressInfo.itemFolder = object.getPath();
            if (!checkStopAndReportProgress(true, ProgressInfo::Activity_CollectStatusInfo_Progress,
                                            QStringLiteral("Load remote status ..."), nullptr)
                || !self)
                return;
        }
    }

    FileObjectHash last;
    FileObjectHash local;
    bool usable = true;
    if (!loadLastStatus(last) || !self)
        return;
    if (!loadLocalStatus(local, usable) || !self || !usable)
        return;
    collectStatusInfoFinished(std::move(local), std::move(last), std::move(remote));
}

bool Syncher::loadLastStatus(FileObjectHash &last)
{
    QPointer<Syncher> self(this);
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_CollectStatusInfo_Progress,
                                    QStringLiteral("Load last status ..."), nullptr)
        || !self) {
        last.clear();
        return false;
    }
    // Read in slices between which events run: at 100,000 rows the read
    // alone would hold the event loop most of a second.
    bool complete = true;
    last = fileObjectDao->getList(syncSetting.id(), [this]() { return yieldToEvents(); }, &complete);
    if (!complete || !self) {
        last.clear();
        return false;
    }
    int files = 0;
    int folders = 0;
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        if (it->isFile())
            ++files;
        else if (it->isDir())
            ++folders;
    }
    progressInfo.files = progressInfo.lastFiles = files;
    progressInfo.folders = progressInfo.lastFolders = folders;
    return true;
}

bool Syncher::loadLocalStatus(FileObjectHash &local, bool &usable)
{
    QPointer<Syncher> self(this);
    usable = true;
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_CollectStatusInfo_Progress,
                                    QStringLiteral("Load local status ..."), nullptr)
        || !self) {
        local.clear();
        return false;
    }
    // A folder that is gone or unreadable scans as empty; taken at its word
    // it would delete everything on the service.
    const QString base = syncSetting.localDir();
    const QFileInfo info(base);
    if (!info.exists() || !info.isDir() || !canListFolder(base)) {
        usable = false;
        const bool missing = !info.exists();
        const QString message = missing ? QStringLiteral("Local folder '%1' does not exist").arg(base)
                                        : QStringLiteral("Local folder '%1' is not readable").arg(base);
        qWarning("Syncher::loadLocalStatus: %s", qUtf8Printable(pathText(message)));
        failAnalysis(missing ? SyncAction::ERR_DIR_MISSING : SyncAction::ERR_FILE_NOT_READABLE, message, nullptr);
        return true;
    }
    if (!localScan)
        startLocalScan();
    auto scanned = std::move(localScan);
    QFuture<void> future = localScanFuture;
    localScanFuture = QFuture<void>();
    waitInEventLoop(future);
    if (!self) {
        local.clear();
        return false;
    }
    LocalScan scan = std::move(*scanned);
    undecodableNames = scan.undecodable;
    localTwins = scan.twins;
    if (!scan.ok) {
        usable = false;
        const QString message = QStringLiteral("Local folder '%1' is not readable").arg(base);
        failAnalysis(SyncAction::ERR_FILE_NOT_READABLE, message, nullptr);
        return true;
    }
    local = std::move(scan.map);
    unlistedLocalFolders = scan.unlisted;
    progressInfo.files = progressInfo.localFiles = scan.files;
    progressInfo.folders = progressInfo.localFolders = scan.folders;
    return true;
}

void Syncher::collectStatusInfoFinished(FileObjectHash local, FileObjectHash last, FileObjectHash remote)
{
    qDebug("Syncher::collectStatusInfoFinished: local current: %d last: %d remote: %d", local.size(), last.size(),
           remote.size());
    QPointer<Syncher> self(this);
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_CollectStatusInfo_Finished,
                                    QStringLiteral("Objects status loaded."), nullptr)
        || !self)
        return;
    if (stopRequested) {
        abortSync();
        return;
    }
    QList<SyncAction> list = buildSyncActions(std::move(local), std::move(last), std::move(remote));
    if (!self)
        return;
    if (stopRequested) {
        abortSync();
        return;
    }
    emit syncAnalyzed(true, QString(), list);
    releaseInSlices(std::move(list));
}

QStringList Syncher::collectAllPaths() const
{
    return unionOfPaths(localStatus, lastStatus, remoteStatus);
}

QList<SyncAction> Syncher::buildSyncActions(FileObjectHash local, FileObjectHash last, FileObjectHash remote)
{
    localStatus = std::move(local);
    lastStatus = std::move(last);
    remoteStatus = std::move(remote);
    QPointer<Syncher> self(this);
    // Shared copies that the worker drops before it reports: a copy still
    // held when the checksums are set would make that a copy of the tree.
    struct Maps
    {
        FileObjectHash local, last, remote;
    };
    auto maps = std::make_shared<Maps>(Maps{localStatus, lastStatus, remoteStatus});
    QFuture<PlanInputs> future = QtConcurrent::run([maps, base = syncSetting.localDir()]() {
        orbelin::crash::protectThread();
        PlanInputs inputs = preparePlan(maps->local, maps->last, maps->remote, base);
        *maps = Maps();
        return inputs;
    });
    waitInEventLoop(future);
    if (!self)
        return QList<SyncAction>();
    const PlanInputs inputs = future.result();
    future = QFuture<PlanInputs>();
    if (stopRequested)
        return QList<SyncAction>();
    const QStringList &paths = inputs.paths;
    qDebug("Syncher::buildSyncActions: syncsetting[s%d]: # of paths: %d", syncSetting.id(), paths.size());
    progressInfo.processed = 0;
    progressInfo.total = paths.size();
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_BuildSyncActions_Started,
                                    QStringLiteral("Build to do list ..."), nullptr)
        || !self)
        return QList<SyncAction>();

    unlistedLocalFolders.unite(inputs.noFolderNow);
    localEmptied = !inputs.localHasFiles && inputs.lastHasFiles;

    if (!prefetchChecksums(inputs.checksumJobs) || !self)
        return QList<SyncAction>();

    SyncPlanner planner(syncSetting);
    planner.setSilentExcludePatterns(silentExcludePatterns);
    planner.setUnlistedLocalFolders(unlistedLocalFolders);
    planner.setFoldersWithUnknownContent(inputs.unknownLocal, inputs.unknownRemote);

    QList<SyncAction> list;
    list.reserve(paths.size());
    for (const QString &path : paths) {
        if (stopRequested)
            return QList<SyncAction>();
        if (progressDue(ProgressInfo::Activity_BuildSyncActions_Progress)) {
            progressInfo.itemName = lastPathPart(path);
            if (!checkStopAndReportProgress(true, ProgressInfo::Activity_BuildSyncActions_Progress,
                                            QStringLiteral("Build to do list ..."), nullptr)
                || !self)
                return QList<SyncAction>();
        }
        ++progressInfo.processed;
        SyncAction action = planner.planPath(path, localStatus, lastStatus, remoteStatus);
        if (action.actionType == SyncAction::UpdateSyncState || action.actionType == SyncAction::RemoveSyncState)
            updateSyncState(&action);
        list.append(action);
    }
    // Names that cannot be synchronised because they cannot even be read
    // as text; reported to the user, once each per run.
    for (const QString &name : qAsConst(undecodableNames)) {
        SyncAction action;
        action.setSyncSetting(syncSetting);
        action.name = lastPathPart(name);
        action.relativeDir = name.left(qMax(0, name.lastIndexOf(QLatin1Char('/'))));
        action.actionType = SyncAction::NoAction;
        action.objectType = QStringLiteral("f");
        action.status = SyncAction::ERR_FILE_BAD_NAME;
        action.addReason(QStringLiteral("(X) name is not valid UTF-8"));
        qWarning("Syncher::buildSyncActions: not synchronised, name is not valid UTF-8: '%s'",
                 qUtf8Printable(pathText(name)));
        list.append(action);
    }
    // Names that another name of their folder equals once normalised: one
    // warning each per run, in the history.
    const auto reportTwin = [&](const QString &name, const char *side) {
        SyncAction action;
        action.setSyncSetting(syncSetting);
        action.name = lastPathPart(name);
        action.relativeDir = name.left(qMax(0, name.lastIndexOf(QLatin1Char('/'))));
        action.actionType = SyncAction::NoAction;
        action.objectType = QStringLiteral("f");
        action.status = SyncAction::WARN_SKIPPED;
        action.addReason(QStringLiteral("(X) name differs only in Unicode form from another (%1)")
                             .arg(QLatin1String(side)));
        action.execErrMsg = QStringLiteral("Not synchronised: another name in this folder differs from it only in "
                                           "its Unicode form: '%1'")
                                .arg(name);
        qWarning("Syncher::buildSyncActions: not synchronised, %s name differs only in Unicode form from another: "
                 "'%s'",
                 side, qUtf8Printable(pathText(name)));
        list.append(action);
    };
    for (const QString &name : qAsConst(localTwins))
        reportTwin(name, "local");
    for (const QString &name : qAsConst(remoteTwins))
        reportTwin(name, "remote");

    // The counts and the sort read 100,000 actions: on a worker, the list
    // untouched meanwhile (a local, waited for even if the engine goes).
    int noAction = 0, undefinedType = 0, resolve = 0, undefinedStatus = 0, excluded = 0, tooLong = 0;
    int warnings = 0, errors = 0;
    QFuture<void> sorted = QtConcurrent::run([&]() {
        orbelin::crash::protectThread();
        for (const SyncAction &a : qAsConst(list)) {
            noAction += a.actionType == SyncAction::NoAction;
            undefinedType += a.actionType == SyncAction::ActionUndefined;
            resolve += a.actionType == SyncAction::Resolve;
            undefinedStatus += a.status == SyncAction::STATUS_UNDEFINED;
            excluded += a.status == SyncAction::WARN_EXCLUDED_BY_NAME;
            tooLong += a.status == SyncAction::WARN_FILE_NAME_TOO_LONG || a.status == SyncAction::WARN_DIR_NAME_TOO_LONG;
            warnings += a.isWarning();
            errors += a.isError();
        }
        SyncPlanner::sortForExecution(list);
    });
    waitInEventLoop(sorted);
    if (!self)
        return QList<SyncAction>();
    qDebug("Syncher::buildSyncActions: actions total:%d noaction:%d act_undef:%d conflicts:%d to_resolve:%d "
           "st_undef:%d st_skipped:%d st_excluded:%d st_nametoolong:%d st_warn:%d st_error:%d ",
           list.size(), noAction, undefinedType, 0, resolve, undefinedStatus, 0, excluded, tooLong, warnings, errors);

    initProgressTotals(list);
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_BuildSyncActions_Finished,
                                    QStringLiteral("To do list built."), nullptr)
        || !self)
        return QList<SyncAction>();
    return list;
}

bool Syncher::prefetchChecksums(const QVector<ChecksumJob> &toRead)
{
    // Read on worker threads, in parallel, each once; the plan then finds
    // the checksum in the local map, which the worker also fills: a change
    // to the shared map copies all of it.
    if (toRead.isEmpty())
        return true;
    qDebug("Syncher::prefetchChecksums: %d files", toRead.size());
    QPointer<Syncher> self(this);
    // The jobs and the map outlive the engine if it is deleted while they
    // run. The map is handed over, not shared: the worker's writes would
    // otherwise copy the whole tree.
    auto jobs = std::make_shared<QVector<ChecksumJob>>(toRead);
    auto local = std::make_shared<FileObjectHash>(std::move(localStatus));
    localStatus = FileObjectHash();
    QFuture<void> future = QtConcurrent::run([jobs, local]() {
        orbelin::crash::protectThread();
        QtConcurrent::blockingMap(*jobs, [](ChecksumJob &job) {
            orbelin::crash::protectThread();
            job.sum = ChecksumCache::instance().checksum(job.algorithm, job.file);
        });
        for (const ChecksumJob &job : qAsConst(*jobs)) {
            if (!job.sum.isEmpty())
                (*local)[job.key].setChecksum(job.sum);
        }
    });
    waitInEventLoop(future);
    if (!self)
        return false;
    localStatus = std::move(*local);
    return true;
}

// ------------------------------------------------- progress and recorded state

void Syncher::updateSyncState(SyncAction *a)
{
    enum Change { None, Write, Remove };
    Change change = None;
    bool expected = true;
    const char *expectation = "STATUS_OK";
    // Left alone because the local object changed meanwhile: the record
    // stays as it was, so the next run sees the change.
    const SyncAction::ActionType skippedType = a->status == SyncAction::WARN_SKIPPED ? SyncAction::ActionUndefined
                                                                              : a->actionType;
    switch (skippedType) {
    case SyncAction::CreateLocalDir:
    case SyncAction::CreateRemoteDir:
    case SyncAction::DownloadFile:
    case SyncAction::UploadFile:
    case SyncAction::UpdateRemoteFile:
        expected = a->status == SyncAction::STATUS_OK;
        change = Write;
        break;
    case SyncAction::BackupDownloadFile:
        expected = a->status == SyncAction::WARN_AUTO_RESOLVED;
        expectation = "WARN_AUTO_RESOLVED";
        change = Write;
        break;
    case SyncAction::UpdateSyncState:
        expected = a->status == SyncAction::STATUS_TODO;
        expectation = "STATUS_TODO";
        change = Write;
        break;
    case SyncAction::RemoveSyncState:
    case SyncAction::DeleteLocalFile:
    case SyncAction::DeleteRemoteFile:
    case SyncAction::DeleteLocalDir:
    case SyncAction::DeleteRemoteDir:
        expected = a->status == SyncAction::STATUS_OK || a->status == SyncAction::STATUS_TODO;
        change = Remove;
        break;
    case SyncAction::UpdateLocalFile:
        expected = false;
        change = None;
        expectation = nullptr;
        break;
    default:
        if (!a->isError() && a->status != SyncAction::WARN_SKIPPED)
            return;
        expectation = nullptr;
        expected = false;
        break;
    }

    const QString path = a->getRelativePath();
    if (change != None && expected) {
        if (change == Write) {
            // Only a path recorded when the run began can have a row; a
            // delete for any other would scan the whole table for nothing.
            if (lastStatus.contains(path))
                fileObjectDao->remove(path, syncSetting.id());
            fileObjectDao->store(a->toFileObject(), syncSetting.id());
            if (a->actionType == SyncAction::UpdateSyncState)
                a->setExecuted(SyncAction::STATUS_OK, QString());
        } else {
            fileObjectDao->remove(path, syncSetting.id());
        }
    } else if (expectation) {
        qWarning("Syncher::updateSyncState: expected %s; shoid:%lld action:%s status:%s path: '%s'", expectation,
                 (long long)a->shoId, qUtf8Printable(a->getActionTypeName(true)),
                 qUtf8Printable(a->getActionStatusName(true)), qUtf8Printable(pathText(path)));
    }

    if (a->status == SyncAction::STATUS_UNDEFINED) {
        qWarning("Syncher::updateSyncState: unexpected STATUS_UNDEFINED; shoid:%lld action:%s status:%s path: '%s'",
                 (long long)a->shoId, qUtf8Printable(a->getActionTypeName(true)),
                 qUtf8Printable(a->getActionStatusName(true)), qUtf8Printable(pathText(path)));
        return;
    }
    if (a->shoId > 0) {
        if (!syncHistoryDao->updateSyncHistoryObject(*a, historyEntry.id()))
            qWarning("Syncher::updateSyncState: failed to update sync history object: shoid:%lld histid:%lld",
                     (long long)a->shoId, (long long)historyEntry.id());
    } else {
        a->shoId = syncHistoryDao->storeSyncHistoryObject(*a, historyEntry.id());
    }
}

void Syncher::reportProgress(bool ok, int activity, const QString &text, SyncAction *action)
{
    progressInfo.activity = ProgressInfo::Activity(activity);
    progressInfo.message = text;
    if (action) {
        progressInfo.syncAction = *action;
        progressInfo.safeName = action->safeName;
        progressInfo.safeType = action->safeType;
        progressInfo.remoteDir = action->remoteBaseDir;
        progressInfo.localDir = action->localBaseDir;
    }
    emit syncProgress(ok, progressInfo);
}

bool Syncher::checkStopAndReportProgress(bool ok, int activity, const QString &text, SyncAction *action)
{
    reportProgress(ok, activity, text, action);
    QElapsedTimer &timer = progressTimer();
    if (!timer.isValid())
        timer.start();
    const bool changed = activity != previousActivity();
    // Events run at least every eventSliceMs of work, so that a run of a
    // hundred thousand paths never holds the windows and the tray.
    if (changed || timer.elapsed() >= eventSliceMs) {
        QPointer<Syncher> self(this);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The pause of an activity change, with the event loop running
        // instead of a frozen thread.
        if (changed && self)
            waitWithEvents(activityPauseMs);
        if (!self) {
            qWarning("Syncher was deleted in the event loop!");
            return false;
        }
        if (stopRequested) {
            qWarning("Syncher::Request to stop from the event loop!");
            deleteLater();
            return false;
        }
        timer.restart();
    }
    if (changed)
        previousActivity() = activity;
    return true;
}

bool Syncher::yieldToEvents()
{
    QElapsedTimer &timer = progressTimer();
    if (timer.isValid() && timer.elapsed() < eventSliceMs)
        return true;
    QPointer<Syncher> self(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!self) {
        qWarning("Syncher was deleted in the event loop!");
        return false;
    }
    if (stopRequested) {
        qWarning("Syncher::Request to stop from the event loop!");
        deleteLater();
        return false;
    }
    timer.restart();
    return true;
}

namespace {
std::atomic<qint64> pausesMs{0};
}

qint64 Syncher::activityPausesMs()
{
    return pausesMs.load();
}

void Syncher::waitWithEvents(int ms)
{
    QElapsedTimer paused;
    paused.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    pausesMs += paused.elapsed();
}

void Syncher::clearProgressInfo()
{
    progressInfo.clear();
}

void Syncher::initProgressTotals(const QList<SyncAction> &actions)
{
    progressInfo.resetActionCounts();
    for (const SyncAction &a : actions)
        progressInfo.addActionToCounts(a);
}

void Syncher::updateProgressCounts()
{
    progressInfo.copyActionCounts(countsOfSettled);
    if (actionInHand)
        progressInfo.addActionToCounts(*actionInHand);
}

void Syncher::takeInHand(SyncAction *action)
{
    settleInHand();
    countsOfSettled.removeActionFromCounts(*action);
    actionInHand = action;
}

void Syncher::settleInHand()
{
    if (!actionInHand)
        return;
    countsOfSettled.addActionToCounts(*actionInHand);
    actionInHand = nullptr;
}

void Syncher::addToProgressCounts(SyncAction *action)
{
    if (action)
        progressInfo.addActionToCounts(*action);
}

void Syncher::setRemoteObjectCounts(const FilesafeObjectsTO_v2 &objects)
{
    progressInfo.processed = progressInfo.total = objects.size();
    progressInfo.files = objects.countByType(QStringLiteral("f"));
    progressInfo.folders = objects.countByType(QStringLiteral("d"));
}

SyncAction Syncher::createSyncAction(SyncAction::ActionType type, SyncAction::ActionStatus status, bool executed,
                                     const QString &message, const FileObject *object)
{
    SyncAction action;
    action.actionType = type;
    if (!syncSetting.isNull())
        action.setSyncSetting(syncSetting);
    if (object && object->isValid())
        action.setFileObject(*object);
    if (executed)
        action.setExecuted(status, message);
    else
        action.status = status;
    return action;
}

// --------------------------------------------------------------- execution

bool Syncher::syncExecute(QList<SyncAction> actions)
{
    qDebug("Syncher::syncExecute: actions:%d todo:%d errors:%d", actions.size(), SyncAction::countToDo(actions),
           SyncAction::countErrors(actions));
    clearProgressInfo();
    initProgressTotals(actions);
    QPointer<Syncher> self(this);
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Started,
                                    QStringLiteral("Synchronizing ..."), nullptr)
        || !self)
        return false;
    clearSyncActionObjects();
    const bool reported = std::any_of(actions.cbegin(), actions.cend(), isReportedSkip);
    if (SyncAction::countToDo(actions) > 0 || SyncAction::countErrors(actions) > 0 || reported) {
        for (const SyncAction &a : qAsConst(actions)) {
            if (a.actionType != SyncAction::NoAction || a.isError() || isReportedSkip(a))
                syncActionList.append(new SyncAction(a));
        }
        qDebug("Syncher::syncExecute: sync actions to process or errors to report: %d", syncActionList.size());
        for (int i = 0; i < syncActionList.size(); ++i)
            qDebug("Syncher::syncExecute: sa[%d]: '%s'", i, qUtf8Printable(pathText(syncActionList.at(i)->name)));
        startExecution();
    } else {
        qDebug("Syncher::syncExecute: no actions to do or errors to report");
        updateProgressCounts();
        reportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Finished, QStringLiteral("Up to date."),
                       nullptr);
        finishSync();
    }
    return true;
}

void Syncher::startExecution()
{
    countsOfSettled.resetActionCounts();
    for (SyncAction *a : qAsConst(syncActionList))
        countsOfSettled.addActionToCounts(*a);
    actionInHand = nullptr;
    actionIterator = syncActionList.begin();
    executeNextAction();
}

bool Syncher::isLocalTargetInside(const SyncAction &a) const
{
    if (!SyncPlanner::isSafeRelativePath(a.getRelativePath()))
        return false;
    // Through a linked folder a write could still land outside.
    const QString base = QFileInfo(a.localBaseDir).canonicalFilePath();
    const QString parent = QFileInfo(a.getLocalDirPath()).canonicalFilePath();
    if (base.isEmpty() || parent.isEmpty())
        return true;
    return parent == base || parent.startsWith(base + QLatin1Char('/'));
}

void Syncher::executeNextAction()
{
    qDebug("Syncher::executeNextAction: loop over %d actions", syncActionList.size());
    QPointer<Syncher> self(this);
    for (;;) {
        if (actionIterator == syncActionList.end()) {
            qDebug("Syncher::executeNextAction: no more actions to execute");
            updateProgressCounts();
            if (checkStopAndReportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Finished,
                                           QStringLiteral("Synchronizing files and folders ..."), nullptr)
                && self)
                finishSync();
            return;
        }
        if (stopRequested) {
            abortSync();
            return;
        }
        SyncAction *a = *actionIterator;
        ++actionIterator;
        takeInHand(a);

        const bool passOver = (!a->isError() && !isReportedSkip(*a)
                               && (a->actionType == SyncAction::NoAction || a->actionType == SyncAction::UpdateSyncState
                                   || a->actionType == SyncAction::RemoveSyncState))
                              || a->executed || a->requestPending;
        if (passOver) {
            a->setExecuted(SyncAction::STATUS_OK, QString());
            settleInHand();
            // A hundred thousand of these take longer than a slice.
            if (!yieldToEvents() || !self)
                return;
            continue;
        }

        progressInfo.itemName = a->name;
        progressInfo.itemFolder = a->relativeDir;
        progressInfo.actionTypeName = a->getActionTypeName(false);
        progressInfo.actionType = a->actionType;
        updateProgressCounts();
        if (!checkStopAndReportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Progress,
                                        QStringLiteral("Synchronizing files and folders ..."), a)
            || !self)
            return;

        const QString relPath = a->getRelativePath();
        if (a->actionType != SyncAction::NoAction && a->actionType != SyncAction::UpdateSyncState
            && a->actionType != SyncAction::RemoveSyncState)
            qDebug("Syncher::executeNextAction: %s path='%s' name='%s'", qUtf8Printable(a->getActionTypeName(true)),
                   qUtf8Printable(pathText(a->relativeDir)), qUtf8Printable(pathText(a->name)));

        bool proceed = true;
        const bool excluded = !isPathAllowed(relPath, excludePatterns);
        if (excluded) {
            a->addReason(QStringLiteral("(X) skip (exclude)"));
            qDebug("Syncher::executeNextAction: %s: '%s'", qUtf8Printable(a->reason), qUtf8Printable(pathText(relPath)));
            a->skipped = true;
        }
        if (!isNameLengthValid(a->name, a->objectType)) {
            a->addReason(QStringLiteral("(X) skip (name size)"));
            qDebug("Syncher::executeNextAction: %s: '%s'", qUtf8Printable(a->reason), qUtf8Printable(pathText(relPath)));
            a->skipped = true;
        }

        struct Rule {
            const char *skipMessage;
            SyncAction::ActionStatus tooLong;
            QChar letter;
            SyncAction::ActionStatus denied;
            const char *deniedMessage;
            bool local;
        };
        Rule rule{nullptr, SyncAction::STATUS_UNDEFINED, QChar(), SyncAction::STATUS_UNDEFINED, nullptr, false};
        switch (a->actionType) {
        case SyncAction::CreateLocalDir:
            rule = {"Create folder skipped", SyncAction::WARN_DIR_NAME_TOO_LONG, QChar(), SyncAction::STATUS_UNDEFINED,
                    nullptr, true};
            break;
        case SyncAction::CreateRemoteDir:
            rule = {"Create folder skipped", SyncAction::WARN_DIR_NAME_TOO_LONG, QLatin1Char('c'),
                    SyncAction::ERR_REMOTE_DIR_CREATE_DENIED, "Create folder denied", false};
            break;
        case SyncAction::DownloadFile:
            rule = {"Download skipped", SyncAction::WARN_FILE_NAME_TOO_LONG, QLatin1Char('r'),
                    SyncAction::ERR_FILE_DOWNLOAD_DENIED, "Download denied", true};
            break;
        case SyncAction::UploadFile:
            rule = {"Upload skipped", SyncAction::WARN_FILE_NAME_TOO_LONG, QLatin1Char('c'),
                    SyncAction::ERR_FILE_UPLOAD_DENIED, "Upload denied", false};
            break;
        case SyncAction::UpdateRemoteFile:
            rule = {"Upload skipped", SyncAction::WARN_FILE_NAME_TOO_LONG, QLatin1Char('u'),
                    SyncAction::ERR_FILE_UPLOAD_DENIED, "Upload denied", false};
            break;
        case SyncAction::DeleteLocalFile:
            rule = {"Delete file skipped", SyncAction::WARN_FILE_NAME_TOO_LONG, QChar(), SyncAction::STATUS_UNDEFINED,
                    nullptr, true};
            break;
        case SyncAction::DeleteRemoteFile:
            rule = {"Delete file skipped", SyncAction::WARN_FILE_NAME_TOO_LONG, QLatin1Char('d'),
                    SyncAction::ERR_REMOTE_FILE_DELETE_DENIED, "Delete file denied", false};
            break;
        case SyncAction::DeleteLocalDir:
            rule = {"Delete folder skipped", SyncAction::WARN_DIR_NAME_TOO_LONG, QChar(), SyncAction::STATUS_UNDEFINED,
                    nullptr, true};
            break;
        case SyncAction::DeleteRemoteDir:
            rule = {"Delete folder skipped", SyncAction::WARN_DIR_NAME_TOO_LONG, QLatin1Char('d'),
                    SyncAction::ERR_REMOTE_DIR_DELETE_DENIED, "Delete folder denied", false};
            break;
        case SyncAction::BackupDownloadFile:
            rule = {"Download skipped", SyncAction::WARN_FILE_NAME_TOO_LONG, QLatin1Char('r'),
                    SyncAction::ERR_FILE_DOWNLOAD_DENIED, "Download denied", true};
            break;
        default:
            break;
        }

        bool startedRemote = false;
        modeOfMovedFile = -1;
        if (a->actionType == SyncAction::ActionUndefined) {
            qDebug("Syncher::executeNextAction: action is 'ActionUndefined': set to executed");
            a->setExecuted(SyncAction::STATUS_OK, QString());
        } else if (a->actionType == SyncAction::NoAction) {
            qDebug("Syncher::executeNextAction: action is 'NoAction' (failed:%s); set to executed", "yes");
            a->setExecuted(a->status, a->execErrMsg.isEmpty() ? a->getActionStatusText() : a->execErrMsg);
        } else if (rule.skipMessage) {
            ++progressInfo.processed;
            if (a->skipped) {
                a->setExecuted(excluded ? SyncAction::WARN_EXCLUDED_BY_NAME : rule.tooLong,
                               QString::fromLatin1(rule.skipMessage));
                proceed = false;
            } else if (!rule.letter.isNull() && !fileSafe.access.contains(rule.letter)) {
                a->setExecuted(rule.denied, QString::fromLatin1(rule.deniedMessage));
                proceed = false;
            } else if (rule.local && !isLocalTargetInside(*a)) {
                a->setExecuted(a->objectType == QLatin1String("d") ? SyncAction::ERR_FOLDER_BAD_NAME
                                                                    : SyncAction::ERR_FILE_BAD_NAME,
                               QStringLiteral("Path leaves the synchronised folder: '%1'").arg(a->getLocalPath()));
                proceed = false;
            } else {
                switch (a->actionType) {
                case SyncAction::CreateLocalDir:
                    proceed = (a->replaceLocal == SyncAction::KeepLocal || LocalFileOperations::execRemoveReplacedLocal(*a))
                              && LocalFileOperations::execCreateLocalDir(*a);
                    progressInfo.localFoldersCreated += proceed;
                    break;
                case SyncAction::DeleteLocalFile:
                    proceed = LocalFileOperations::execDeleteLocalFile(*a);
                    progressInfo.localFilesDeleted += proceed;
                    break;
                case SyncAction::DeleteLocalDir:
                    proceed = LocalFileOperations::execDeleteLocalDir(*a);
                    progressInfo.localFoldersDeleted += proceed;
                    // What keeps the folder is new to the service: without
                    // its record the next run creates the folder there again.
                    if (!proceed && QFileInfo(a->getLocalPath()).isDir()) {
                        fileObjectDao->remove(relPath, syncSetting.id());
                        lastStatus.remove(relPath);
                    }
                    break;
                case SyncAction::BackupDownloadFile: {
                    // The local version becomes a conflicted copy. Until the
                    // remote version has arrived the path is unknown, so a
                    // failed, stopped or killed download is fetched again
                    // next run instead of being taken for a local deletion:
                    // the row goes, durably, before the file moves.
                    const bool recorded = lastStatus.contains(relPath);
                    const FileObject row = recorded ? fileObjectDao->get(relPath, syncSetting.id()) : FileObject();
                    if (recorded) {
                        fileObjectDao->remove(relPath, syncSetting.id());
                        if (R9Database *db = fileObjectDao->database())
                            db->flushBatch();
                    }
                    modeOfMovedFile = LocalFileOperations::fileMode(a->getLocalPath());
                    proceed = LocalFileOperations::execBackupLocalFile(*a);
                    if (proceed) {
                        lastStatus.remove(relPath);
                        startDownload(a);
                        startedRemote = true;
                    } else if (recorded && row.isValid()) {
                        fileObjectDao->store(row, syncSetting.id());
                    }
                    break;
                }
                case SyncAction::DownloadFile:
                    if (a->replaceLocal != SyncAction::KeepLocal)
                        modeOfMovedFile = LocalFileOperations::fileMode(a->getLocalPath());
                    if (a->replaceLocal != SyncAction::KeepLocal && !LocalFileOperations::execRemoveReplacedLocal(*a)) {
                        proceed = false;
                        break;
                    }
                    startDownload(a);
                    startedRemote = true;
                    break;
                case SyncAction::UploadFile:
                case SyncAction::UpdateRemoteFile:
                case SyncAction::CreateRemoteDir:
                case SyncAction::DeleteRemoteFile:
                case SyncAction::DeleteRemoteDir:
                    if (RemoteCheck::isNeededFor(*a))
                        startRemoteCheck(a);
                    else
                        startCheckedRemoteAction(a);
                    startedRemote = true;
                    break;
                default:
                    break;
                }
                if (!self)
                    return;
            }
        }

        if (!proceed)
            qWarning("Syncher::executeNextAction: Exec failed: action:%s status:%s path:'%s' msg:'%s'",
                     qUtf8Printable(a->getActionTypeName(true)), qUtf8Printable(a->getActionStatusName(true)),
                     qUtf8Printable(pathText(relPath)), qUtf8Printable(a->execErrMsg));
        const bool remoteType = rule.skipMessage && a->isRemoteAction();
        if (remoteType) {
            if (proceed && startedRemote) {
                // An answer that came at once has already been recorded and
                // the loop went on from its completion.
                if (a->requestPending)
                    qDebug("Syncher::executeNextAction: Pending remote exec: action:%s status:%s path:'%s'",
                           qUtf8Printable(a->getActionTypeName(true)), qUtf8Printable(a->getActionStatusName(true)),
                           qUtf8Printable(pathText(relPath)));
                return;
            }
            if (!proceed)
                qWarning("Syncher::executeNextAction: Exec remote failed: action:%s status:%s path:'%s' msg:'%s'",
                         qUtf8Printable(a->getActionTypeName(true)), qUtf8Printable(a->getActionStatusName(true)),
                         qUtf8Printable(pathText(relPath)), qUtf8Printable(a->execErrMsg));
        } else if (proceed) {
            qDebug("Syncher::executeNextAction: Exec local: action:%s status:%s path:'%s'",
                   qUtf8Printable(a->getActionTypeName(true)), qUtf8Printable(a->getActionStatusName(true)),
                   qUtf8Printable(pathText(relPath)));
        } else {
            qWarning("Syncher::executeNextAction: Exec local failed: action:%s status:%s path:'%s' msg:'%s'",
                     qUtf8Printable(a->getActionTypeName(true)), qUtf8Printable(a->getActionStatusName(true)),
                     qUtf8Printable(pathText(relPath)), qUtf8Printable(a->execErrMsg));
        }

        updateSyncState(a);
        updateProgressCounts();
        if (!checkStopAndReportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Progress,
                                        QStringLiteral("Synchronizing files and folders ..."), a)
            || !self)
            return;
        settleInHand();
        emit syncExecutedOne(a->isDone(), a->execErrMsg, *a);
        if (!self)
            return;
    }
}

SyncAction *Syncher::currentAction()
{
    if (stopRequested) {
        abortSync();
        return nullptr;
    }
    return pendingAction;
}

QString Syncher::destinationFolderId(const SyncAction &a)
{
    if (a.relativeDir.isEmpty())
        return syncSetting.rootFolderId();
    // Only a recorded folder is a destination: a file that a folder replaced
    // keeps its old record until the folder is created.
    const FileObject parent = fileObjectDao->get(a.relativeDir, syncSetting.id());
    return parent.isDir() ? parent.getObjectId() : QString();
}

void Syncher::failWithoutRequest(SyncAction *a, const QString &text)
{
    a->requestPending = true;
    pendingAction = a;
    // Completed from the event loop, as an answer would be.
    QPointer<Syncher> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard, text]() {
            if (!guard)
                return;
            SyncAction *current = guard->currentAction();
            if (!current)
                return;
            current->setExecuted(SyncAction::ERR_DEST_NOT_FOUND,
                                 QStringLiteral("Destination folder not found: '%1'").arg(current->relativeDir));
            guard->completeRemoteAction(current, false, text, false);
        },
        Qt::QueuedConnection);
}

template<typename T>
Callback<T> Syncher::completionOf(void (Syncher::*slot)(Result<T>))
{
    QPointer<Syncher> guard(this);
    return [guard, slot](const Result<T> &result) {
        if (!guard)
            return;
        if (guard->startingRequest) {
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, slot, result]() {
                    if (guard)
                        (guard.data()->*slot)(result);
                },
                Qt::QueuedConnection);
            return;
        }
        (guard.data()->*slot)(result);
    };
}

void Syncher::startCheckedRemoteAction(SyncAction *a)
{
    switch (a->actionType) {
    case SyncAction::UploadFile:
    case SyncAction::UpdateRemoteFile:
        if (a->replacedObjectId.isEmpty())
            startUpload(a);
        else
            startReplacedTrash(a);
        break;
    case SyncAction::CreateRemoteDir:
        if (a->replacedObjectId.isEmpty())
            startRemoteCreateDir(a);
        else
            startReplacedTrash(a);
        break;
    case SyncAction::DeleteRemoteFile:
        startRemoteDeleteFile(a, fileSafe.hasTrash);
        break;
    case SyncAction::DeleteRemoteDir:
        startRemoteDeleteDir(a, fileSafe.hasTrash);
        break;
    default:
        break;
    }
}

void Syncher::startRemoteCheck(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    remoteCheckInParent = false;
    const QString listed = remotePathsAsListed.value(a->getRelativePath());
    const QString path = listed.isEmpty() ? QLatin1Char('/') + a->getRemotePath()
                                          : (listed.startsWith(QLatin1Char('/')) ? listed : QLatin1Char('/') + listed);
    startingRequest = true;
    filesafeRI->getObjectInfo(syncSetting.safeId(), path, 0, QStringLiteral("any"),
                              completionOf<FilesafeObjectsTO_v2>(&Syncher::on_remoteCheckFinished));
    startingRequest = false;
}

void Syncher::startRemoteCheckInParent(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    remoteCheckInParent = true;
    QString parent = QDir::cleanPath(QStringLiteral("/%1/%2").arg(syncSetting.remoteDir(), a->relativeDir));
    // A file needs its folder's own entries only; a folder everything below.
    const int depth = a->objectType == QLatin1String("d") || !a->replacedType.isEmpty() ? 0 : 1;
    startingRequest = true;
    filesafeRI->getObjectInfo(syncSetting.safeId(), parent, depth, QStringLiteral("any"),
                              completionOf<FilesafeObjectsTO_v2>(&Syncher::on_remoteCheckFinished));
    startingRequest = false;
}

void Syncher::on_remoteCheckFinished(Result<FilesafeObjectsTO_v2> result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    const QString path = a->getRelativePath();
    // Not found under the composed name: the service may hold it in another
    // form (known only from a listing, which this run may have skipped), so
    // it is looked for in its folder's listing.
    if (!result.isOk() && result.errorCode() == EC_STATUS_10904 && !remoteCheckInParent) {
        startRemoteCheckInParent(a);
        return;
    }
    const QString change = result.isOk()
                               ? RemoteCheck::changes(path, RemoteCheck::toStatusMap(result.value(), syncSetting.remoteDir()),
                                                      remoteStatus)
                               : result.errorMessage();
    if (change.isEmpty()) {
        startCheckedRemoteAction(a);
        return;
    }
    // Another device acted since the plan: nothing is sent for the path in
    // this run, and its record stays, so the next run sees both sides.
    qWarning("Syncher::on_remoteCheckFinished: %s '%s' left for the next run: %s",
             qUtf8Printable(a->getActionTypeName(true)), qUtf8Printable(pathText(path)),
             qUtf8Printable(pathText(change)));
    a->setExecuted(SyncAction::WARN_SKIPPED,
                   QStringLiteral("Changed on the service since the run began, left for the next run: '%1'")
                       .arg(a->getRemotePath()));
    completeRemoteAction(a, false, QStringLiteral("Synchronizing files and folders ..."), true);
}

void Syncher::startRemoteDeleteFile(SyncAction *a, bool toTrash)
{
    a->requestPending = true;
    pendingAction = a;
    startingRequest = true;
    filesafeRI->trashFile(a->objectId, toTrash, completionOf<Nothing>(&Syncher::on_remoteDeleteFileFinished));
    startingRequest = false;
}

void Syncher::startRemoteDeleteDir(SyncAction *a, bool toTrash)
{
    a->requestPending = true;
    pendingAction = a;
    startingRequest = true;
    filesafeRI->trashFolder(a->objectId, toTrash, completionOf<Nothing>(&Syncher::on_remoteDeleteDirFinished));
    startingRequest = false;
}

void Syncher::startDownload(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    QPointer<Syncher> guard(this);
    // The download replaces only what the plan saw: no file where there was
    // none (or where the old one was moved away), else the same size and time.
    downloadTarget = std::make_shared<FilesafeRI::DownloadTarget>();
    if (a->actionType == SyncAction::BackupDownloadFile || a->replaceLocal != SyncAction::KeepLocal
        || a->localSize < 0 || !a->localMtime.isValid()) {
        downloadTarget->expectAbsent = true;
    } else {
        downloadTarget->size = a->localSize;
        downloadTarget->mtime = a->localMtime;
    }
    downloadTarget->mode = modeOfMovedFile;
    modeOfMovedFile = -1;
    startingRequest = true;
    filesafeRI->downloadFile(
        a->objectId, a->getLocalPath(), a->remoteSize, completionOf<qint64>(&Syncher::on_downloadFileFinished),
        [guard](qint64 done, qint64 total) {
            if (guard)
                guard->on_downloadFileProgress(done, total);
        },
        a->remoteChecksum, downloadTarget);
    startingRequest = false;
}

void Syncher::startReplacedTrash(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    startingRequest = true;
    if (a->replacedType == QLatin1String("d"))
        filesafeRI->trashFolder(a->replacedObjectId, fileSafe.hasTrash,
                                completionOf<Nothing>(&Syncher::on_replacedTrashFinished));
    else
        filesafeRI->trashFile(a->replacedObjectId, fileSafe.hasTrash,
                              completionOf<Nothing>(&Syncher::on_replacedTrashFinished));
    startingRequest = false;
}

void Syncher::on_replacedTrashFinished(EmptyResult result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    const bool folder = a->replacedType == QLatin1String("d");
    if (!result.isOk()) {
        qWarning("Syncher::on_replacedTrashFinished: error: %s", qUtf8Printable(result.errorMessage()));
        a->setExecuted(folder ? SyncAction::ERR_REMOTE_DIR_DELETE : SyncAction::ERR_REMOTE_FILE_DELETE,
                       QStringLiteral("Unable to delete the replaced object: '%1'").arg(a->getRemotePath()));
        completeRemoteAction(a, false, QStringLiteral("Delete remote files ..."), true);
        return;
    }
    if (folder)
        ++progressInfo.remoteFoldersDeleted;
    else
        ++progressInfo.remoteFilesDeleted;
    a->replacedObjectId.clear();
    if (a->actionType == SyncAction::CreateRemoteDir)
        startRemoteCreateDir(a);
    else
        startUpload(a);
}

void Syncher::startUpload(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    const QString destination = destinationFolderId(*a);
    if (destination.isEmpty()) {
        failWithoutRequest(a, QStringLiteral("Uploading ..."));
        return;
    }
    const QString objectId = a->actionType == SyncAction::UpdateRemoteFile ? a->objectId : QString();
    QPointer<Syncher> guard(this);
    uploadSource = std::make_shared<UploadSourceFile::Snapshot>();
    startingRequest = true;
    filesafeRI->sendRemoteFileAction(objectId, a->getLocalPath(), destination,
                                     completionOf<FilesafeObjectsTO_v2>(&Syncher::on_uploadFileFinished),
                                     [guard](qint64 done, qint64 total) {
                                         if (guard)
                                             guard->on_uploadFileProgress(done, total);
                                     },
                                     uploadSource);
    startingRequest = false;
}

void Syncher::startRemoteCreateDir(SyncAction *a)
{
    if (destinationFolderId(*a).isEmpty()) {
        failWithoutRequest(a, QStringLiteral("Create remote folders ..."));
        return;
    }
    a->requestPending = true;
    pendingAction = a;
    startingRequest = true;
    filesafeRI->createFolder(destinationFolderId(*a), a->name,
                             completionOf<FilesafeObjectsTO_v2>(&Syncher::on_remoteCreateDirFinished));
    startingRequest = false;
}

void Syncher::completeRemoteAction(SyncAction *a, bool ok, const QString &text, bool check)
{
    QPointer<Syncher> self(this);
    pendingAction = nullptr;
    updateSyncState(a);
    updateProgressCounts();
    if (check) {
        if (!checkStopAndReportProgress(ok, ProgressInfo::Activity_ProcessSyncActions_Progress, text, a) || !self)
            return;
    } else {
        reportProgress(ok, ProgressInfo::Activity_ProcessSyncActions_Progress, text, a);
        if (!self)
            return;
    }
    settleInHand();
    emit syncExecutedOne(a->isDone(), a->execErrMsg, *a);
    if (!self)
        return;
    executeNextAction();
}

void Syncher::on_remoteDeleteFileFinished(EmptyResult result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    if (result.isOk()) {
        qDebug("Syncher::on_remoteDeleteFileFinished: file delete ok.");
        a->setExecuted(SyncAction::STATUS_OK, QString());
        ++progressInfo.remoteFilesDeleted;
    } else {
        qWarning("Syncher::on_remoteDeleteFileFinished: file delete error: %s", qUtf8Printable(result.errorMessage()));
        a->setExecuted(SyncAction::ERR_REMOTE_FILE_DELETE,
                       QStringLiteral("Unable to delete file: '%1'").arg(a->getRemotePath()));
    }
    completeRemoteAction(a, result.isOk(), QStringLiteral("Delete remote files ..."), true);
}

void Syncher::on_remoteDeleteDirFinished(EmptyResult result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    qDebug("Syncher::on_remoteDeleteDirFinished: %s", result.isOk() ? "ok" : "error");
    if (result.isOk()) {
        qDebug("Syncher::on_remoteDeleteDirFinished: delete folder ok.");
        a->setExecuted(SyncAction::STATUS_OK, QString());
        ++progressInfo.remoteFoldersDeleted;
    } else {
        qWarning("Syncher::on_remoteDeleteDirFinished: folder delete error: %s", qUtf8Printable(result.errorMessage()));
        a->setExecuted(SyncAction::ERR_REMOTE_DIR_DELETE,
                       QStringLiteral("Unable to delete remote folder: '%1'").arg(a->getRemotePath()));
    }
    completeRemoteAction(a, result.isOk(), QStringLiteral("Delete remote folders ..."), true);
}

void Syncher::on_remoteCreateDirFinished(Result<FilesafeObjectsTO_v2> result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    qDebug("Syncher::on_remoteCreateDirFinished: %s", result.isOk() ? "ok" : "error");
    // The answer must name the new folder, or files below it would have no
    // destination.
    const bool ok = result.isOk() && result.value().size() == 1;
    if (ok) {
        const FilesafeObjectRecord &created = result.value().objects.first();
        qDebug("Syncher::on_remoteCreateDirFinished: create folder ok: '%s'", qUtf8Printable(pathText(created.path)));
        a->objectId = created.objectId;
        a->setExecuted(SyncAction::STATUS_OK, QString());
        ++progressInfo.remoteFoldersCreated;
    } else {
        qWarning("Syncher::on_remoteCreateDirFinished: create dir error: %s",
                 qUtf8Printable(result.isOk() ? QStringLiteral("answer holds %1 objects").arg(result.value().size())
                                              : result.errorMessage()));
        a->setExecuted(SyncAction::ERR_REMOTE_DIR_CREATE,
                       QStringLiteral("Unable to create folder: '%1'").arg(a->getRemotePath()));
    }
    completeRemoteAction(a, ok, QStringLiteral("Create remote folders ..."), true);
}

void Syncher::on_downloadFileFinished(Result<qint64> result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    bool ok = false;
    const QString keptAs = downloadTarget ? downloadTarget->keptAs : QString();
    downloadTarget.reset();
    if (result.isOk() && result.value() == a->remoteSize && !keptAs.isEmpty()) {
        // The local file changed while the download ran: it stays, the
        // download sits beside it, and the record stays as it was.
        a->setExecuted(SyncAction::WARN_SKIPPED,
                       QStringLiteral("Local file changed during the download; the download was kept as '%1'")
                           .arg(QFileInfo(keptAs).fileName()));
        progressInfo.bytesTransferred = result.value();
        progressInfo.bytesDownloaded += result.value();
    } else if (result.isOk() && result.value() == a->remoteSize) {
        qDebug("Syncher::on_downloadFileFinished: file download ok (%lld bytes)", (long long)result.value());
        if (a->actionType == SyncAction::BackupDownloadFile)
            a->setExecuted(SyncAction::WARN_AUTO_RESOLVED, QStringLiteral("Local backup file created"));
        else
            a->setExecuted(SyncAction::STATUS_OK, QString());
        a->setLocalSize(-1);
        a->setLocalMtime(QDateTime());
        a->localChecksum.clear();
        // The download was checked against this checksum before it replaced
        // the local file; no second pass over the file is needed.
        const bool verified = !FileUtil::isEmptyCheckSum(a->remoteChecksum)
                              && FileUtil::checkSumAlgorithm(a->remoteChecksum) == QLatin1String("sha256");
        a->setLocalChecksum(verified ? a->remoteChecksum : QString());
        progressInfo.bytesTransferred = result.value();
        progressInfo.bytesDownloaded += result.value();
        ++progressInfo.filesDownloaded;
        ok = true;
    } else if (result.isOk()) {
        qWarning("Syncher::on_downloadFileFinished: Error: %s size mismatch expected: %lld received: %lld",
                 qUtf8Printable(result.errorMessage()), (long long)a->remoteSize, (long long)result.value());
        a->setExecuted(SyncAction::ERR_FILE_DOWNLOAD,
                       QStringLiteral("Failed to download correctly: '%1'").arg(a->getRemotePath()));
    } else {
        qWarning("Syncher::on_downloadFileFinished: Error: %s", qUtf8Printable(result.errorMessage()));
        a->setExecuted(SyncAction::ERR_FILE_DOWNLOAD,
                       QStringLiteral("Failed to download file: '%1'").arg(a->getRemotePath()));
    }
    completeRemoteAction(a, ok, QStringLiteral("Downloading ..."), false);
}

void Syncher::on_uploadFileFinished(Result<FilesafeObjectsTO_v2> result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    bool ok = false;
    const std::shared_ptr<UploadSourceFile::Snapshot> source = uploadSource;
    uploadSource.reset();
    const bool changedWhileRead = source && source->changed;
    if (result.isOk() && result.value().size() == 1) {
        const FilesafeObjectRecord &o = result.value().objects.first();
        qDebug("Syncher::on_uploadFileFinished: file upload ok. size: %lld checksum: '%s' file: '%s'",
               (long long)o.size, qUtf8Printable(o.checksum), qUtf8Printable(pathText(o.path)));
        // The file as it was read, not as the plan saw it.
        const bool read = source && source->taken && !source->sha256.isEmpty();
        const qint64 sentSize = read ? source->size : a->localSize;
        // What the service stored must be what was sent; otherwise the
        // recorded state would claim both sides agree when they do not.
        QString mismatch;
        if (o.size != sentSize) {
            qWarning("Syncher::on_uploadFileFinished: returned size does not match local size");
            mismatch = QStringLiteral("size %1, local %2").arg(o.size).arg(sentSize);
        }
        const QString localSha256 =
            read ? source->sha256 : ChecksumCache::instance().checksum(QStringLiteral("sha256"), a->getLocalPath());
        // The digest of the bytes sent stands for the file while it is unchanged.
        if (read)
            ChecksumCache::instance().remember(a->getLocalPath(), source->sha256, source->size, source->mtimeNs,
                                               source->inode);
        if (FileUtil::isEmptyCheckSum(o.checksum)) {
            qWarning("Syncher::on_uploadFileFinished: returned checksum is empty");
        } else {
            QString local = localSha256;
            if (!FileUtil::isSameCheckSumAlgorithm(local, o.checksum))
                local = ChecksumCache::instance().checksum(FileUtil::checkSumAlgorithm(o.checksum), a->getLocalPath());
            if (!local.isEmpty() && local != o.checksum) {
                qWarning("Syncher::on_uploadFileFinished: returned checksum does not match local checksum (local: '%s' "
                         "remote: '%s')",
                         qUtf8Printable(local), qUtf8Printable(o.checksum));
                mismatch = QStringLiteral("checksum differs");
            }
        }
        if (mismatch.isEmpty()) {
            a->setRemoteMtime(parseServerDateTime(o.mtime));
            a->setRemoteSize(o.size);
            a->setRemoteChecksum(o.checksum);
            if (read) {
                a->localSize = source->size;
                a->localMtime = source->mtime;
            }
            a->localChecksum.clear();
            a->setLocalChecksum(localSha256);
            a->objectId = o.objectId;
            progressInfo.bytesTransferred = sentSize;
            progressInfo.bytesUploaded += sentSize;
            ++progressInfo.filesUploaded;
            a->setExecuted(SyncAction::STATUS_OK, QString());
            ok = true;
        } else {
            a->setExecuted(SyncAction::ERR_FILE_UPLOAD,
                           QStringLiteral("Failed to upload correctly: '%1' (%2)").arg(a->getRemotePath(), mismatch));
            // The service holds something else than the local file: remember
            // what it holds, so that the next run uploads again instead of
            // taking the service's copy for a change made there.
            FileObject unconfirmed(o.objectId, a->getRelativePath(), o.size, SyncPlanner::unconfirmedUploadMark(),
                                   parseServerDateTime(o.mtime),
                                   QString(), QStringLiteral("f"), o.checksum);
            recordUnconfirmedUpload(a, unconfirmed);
        }
    } else if (result.isOk()) {
        qWarning("Syncher::on_uploadFileFinished: Error: answer holds %d objects", result.value().size());
        a->setExecuted(SyncAction::ERR_FILE_UPLOAD, QStringLiteral("Failed to upload file: '%1'").arg(a->getRemotePath()));
    } else if (changedWhileRead) {
        qWarning("Syncher::on_uploadFileFinished: file changed while it was read: %s",
                 qUtf8Printable(result.errorMessage()));
        a->setExecuted(SyncAction::ERR_FILE_UPLOAD,
                       QStringLiteral("File changed while it was uploaded: '%1'").arg(a->getRemotePath()));
    } else {
        qWarning("Syncher::on_uploadFileFinished: Error: %s", qUtf8Printable(result.errorMessage()));
        SyncAction::ActionStatus status = SyncAction::ERR_FILE_UPLOAD;
        switch (result.errorCode()) {
        case EC_STATUS_10907:
            status = SyncAction::ERR_QUOTA_EXCEEDED;
            break;
        case EC_STATUS_10910:
            status = SyncAction::ERR_NO_MODULE;
            break;
        case EC_STATUS_10911:
            status = SyncAction::ERR_DEST_NOT_FOUND;
            break;
        case EC_UPLOAD_OPEN:
            status = SyncAction::ERR_FILE_NOT_READABLE;
            break;
        default:
            break;
        }
        a->setExecuted(status, QStringLiteral("Failed to upload file: '%1'").arg(a->getRemotePath()));
        if (result.errorCode() == EC_STATUS_10907) {
            QPointer<Syncher> self(this);
            emit quotaExceeded(*a);
            if (!self)
                return;
        }
    }
    completeRemoteAction(a, ok, QStringLiteral("Uploading ..."), false);
}

void Syncher::recordUnconfirmedUpload(SyncAction *a, const FileObject &object)
{
    const QString path = a->getRelativePath();
    fileObjectDao->remove(path, syncSetting.id());
    fileObjectDao->store(object, syncSetting.id());
}

void Syncher::on_downloadFileProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    progressInfo.bytesTransferred = bytesReceived;
    progressInfo.bytesToTransfer = bytesTotal;
    if (transferReportDue(bytesReceived, bytesTotal))
        reportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Progress, QStringLiteral("Downloading ..."), a);
}

void Syncher::on_uploadFileProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    if (bytesSent == 0 && bytesTotal == 0)
        return;
    SyncAction *a = currentAction();
    if (!a)
        return;
    progressInfo.bytesTransferred = bytesSent;
    progressInfo.bytesToTransfer = bytesTotal;
    if (transferReportDue(bytesSent, bytesTotal))
        reportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Progress, QStringLiteral("Uploading ..."), a);
}

bool Syncher::transferReportDue(qint64 done, qint64 total)
{
    // The network layer tells of every 16 KiB; a report a chunk would cost
    // a copy of the progress record each time and slow the transfer down.
    if (done != total && transferReportTimer.isValid() && transferReportTimer.elapsed() < transferReportMs)
        return false;
    transferReportTimer.start();
    return true;
}

void Syncher::on_sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode)
{
    qDebug("Syncher::on_sessionTimeout: errCode=%d netErrCode=%d", int(errCode), int(netErrCode));
    emit sessionTimeout(errCode, netErrCode);
}

void Syncher::requestToStop()
{
    qDebug("Syncher::requestToStop");
    stopRequested = true;
    if (filesafeRI && filesafeRI->session())
        emit filesafeRI->session()->abort();
}

void Syncher::finishSync()
{
    const QString marker = progressInfo.failed > 0 ? QString() : fileSafe.lastEvent;
    syncSettingsDao->setLastSync(syncSetting.id(), marker);
    syncHistoryDao->finishSync(historyEntry.id());
    releaseBatch();
    emit syncExecutedAll(progressInfo.total, progressInfo.processed, progressInfo.failed, syncActionList);
}

void Syncher::abortSync()
{
    syncSettingsDao->setLastSync(syncSetting.id(), QString());
    syncHistoryDao->cancelSync(historyEntry.id());
    releaseBatch();
    deleteLater();
}

void Syncher::holdBatch()
{
    R9Database *db = fileObjectDao ? fileObjectDao->database() : nullptr;
    if (batchHeld || !db)
        return;
    db->beginBatch();
    batchHeld = true;
}

void Syncher::releaseBatch()
{
    if (!batchHeld)
        return;
    batchHeld = false;
    if (R9Database *db = fileObjectDao->database())
        db->endBatch();
}

void Syncher::clearSyncActionObjects()
{
    for (SyncAction *a : qAsConst(syncActionList))
        a->deleteLater();
    syncActionList.clear();
    actionIterator = syncActionList.end();
    pendingAction = nullptr;
    actionInHand = nullptr;
    countsOfSettled.resetActionCounts();
}
