#include "sync/Syncher.h"
#include "sync/SyncherInternal.h"

#include "core/CrashClient.h"
#include "core/FileUtil.h"
#include "sync/ChecksumCache.h"
#include "sync/SyncPlanner.h"
#include "sync/SyncState.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QVector>
#include <QtConcurrent>
#include <QEventLoop>
#include <QtDebug>

#include <memory>

using namespace syncher_internal;

namespace {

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

} // namespace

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
    // A name left alone, for the history.
    const auto nameAction = [this](const QString &name, SyncAction::ActionStatus status) {
        SyncAction action;
        action.setSyncSetting(syncSetting);
        action.name = lastPathPart(name);
        action.relativeDir = name.left(qMax(0, name.lastIndexOf(QLatin1Char('/'))));
        action.actionType = SyncAction::NoAction;
        action.objectType = QStringLiteral("f");
        action.status = status;
        return action;
    };
    // Names that cannot be synchronised because they cannot even be read
    // as text; reported to the user, once each per run.
    for (const QString &name : qAsConst(undecodableNames)) {
        SyncAction action = nameAction(name, SyncAction::ERR_FILE_BAD_NAME);
        action.addReason(QStringLiteral("(X) name is not valid UTF-8"));
        qWarning("Syncher::buildSyncActions: not synchronised, name is not valid UTF-8: '%s'",
                 qUtf8Printable(pathText(name)));
        list.append(action);
    }
    // Names that another name of their folder equals once normalised: one
    // warning each per run, in the history.
    const auto reportTwin = [&](const QString &name, const char *side) {
        SyncAction action = nameAction(name, SyncAction::WARN_SKIPPED);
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
