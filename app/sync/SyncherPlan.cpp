#include "sync/Syncher.h"
#include "sync/SyncherInternal.h"

#include "core/CrashClient.h"
#include "core/FileUtil.h"
#include "sync/ChecksumCache.h"
#include "sync/LocalEntryCheck.h"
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
#include <QFutureInterface>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <QtDebug>

#include <memory>

using namespace syncher_internal;

namespace {

// The union of the paths of the three maps: mostly the same paths, so only
// those missing from the maps before are added.
QStringList unionOfPaths(const FileObjectHash &local, const FileObjectHash &last, const FileObjectHash &remote)
{
    QStringList paths;
    paths.reserve(qMax(local.size(), qMax(last.size(), remote.size())));
    for (auto it = local.keyBegin(); it != local.keyEnd(); ++it)
        paths.append(*it);
    for (auto it = last.keyBegin(); it != last.keyEnd(); ++it) {
        if (!local.contains(*it))
            paths.append(*it);
    }
    for (auto it = remote.keyBegin(); it != remote.keyEnd(); ++it) {
        if (!local.contains(*it) && !last.contains(*it))
            paths.append(*it);
    }
    return paths;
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
    // Whether any recorded file is still listed where it was.
    bool remoteKeepsFiles = false;
    QVector<Syncher::ChecksumJob> checksumJobs;
    QSet<QString> unknownLocal;
    QSet<QString> unknownRemote;
    // Files where a link, pipe, socket or device stands now.
    QSet<QString> special;
};

// The files whose plan compares contents: equal sizes and something that
// moved since the last run (or no last run).
QVector<Syncher::ChecksumJob> checksumJobs(const FileObjectHash &local, const FileObjectHash &last,
                                          const FileObjectHash &remote, const QString &base)
{
    QVector<Syncher::ChecksumJob> jobs;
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
        jobs.append({it.key(), QDir::cleanPath(base + QLatin1Char('/') + it->getDiskPath()),
                     FileUtil::checkSumAlgorithm(r->getChecksum()), QString()});
    }
    return jobs;
}

PlanInputs preparePlan(const FileObjectHash &local, const FileObjectHash &last, const FileObjectHash &remote,
                       const QString &base)
{
    PlanInputs in;
    // Four passes over the maps, each a look-up or two per path: side by
    // side on other workers (the maps are only read).
    QFuture<QVector<Syncher::ChecksumJob>> jobs = QtConcurrent::run([&]() {
        orbelin::crash::protectThread();
        return checksumJobs(local, last, remote, base);
    });
    QFuture<QSet<QString>> unknownLocal = QtConcurrent::run([&]() {
        orbelin::crash::protectThread();
        return SyncPlanner::foldersHoldingUnknown(local, last, false);
    });
    QFuture<QSet<QString>> unknownRemote = QtConcurrent::run([&]() {
        orbelin::crash::protectThread();
        return SyncPlanner::foldersHoldingUnknown(remote, last, true);
    });
    QFuture<QSet<QString>> special = QtConcurrent::run([&]() {
        orbelin::crash::protectThread();
        return LocalEntryCheck::specialEntries(local, last, remote, base);
    });
    in.paths = unionOfPaths(local, last, remote);
    // A link (or anything but a folder) where a folder was recorded: the
    // folder may only have moved; nothing below it is absent for sure.
    for (auto it = local.cbegin(); it != local.cend() && !in.localHasFiles; ++it)
        in.localHasFiles = it->isFile();
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        in.lastHasFiles = in.lastHasFiles || it->isFile();
        if (!in.remoteKeepsFiles && it->isFile()) {
            const auto r = remote.constFind(it.key());
            in.remoteKeepsFiles = r != remote.cend() && r->isFile();
        }
        if (!it->isDir() || local.contains(it.key()))
            continue;
        const QFileInfo info(base + QLatin1Char('/') + it.key());
        if (info.isSymLink() || info.exists()) {
            qWarning("Syncher::buildSyncActions: recorded folder is no folder now: '%s'",
                     qUtf8Printable(pathText(it.key())));
            in.noFolderNow.insert(it.key());
        }
    }
    in.checksumJobs = jobs.result();
    in.unknownLocal = unknownLocal.result();
    in.unknownRemote = unknownRemote.result();
    in.special = special.result();
    for (const QString &path : qAsConst(in.special))
        qWarning("Syncher::buildSyncActions: recorded file is no file now: '%s'", qUtf8Printable(pathText(path)));
    return in;
}

} // namespace

// The plan of a run, made on a worker thread while the window thread goes
// through its progress checks and their pauses: the union of the paths,
// the checksums to compare, one action per path, the counts and the order.
// Shared by both threads; the maps are moved in and handed back.
struct PlanJob
{
    FileObjectHash local, last, remote;
    SyncSetting setting;
    QList<QRegularExpression> silentPatterns;
    QSet<QString> unlisted;
    QStringList undecodable, localTwins, remoteTwins;

    // Finished once the paths are known; paths is read-only from then on.
    QFutureInterface<void> prepared;
    QStringList paths;
    std::atomic<int> planned{0};
    std::atomic<bool> cancel{false};

    QList<SyncAction> list;
    bool localEmptied = false;
    bool remoteEmptied = false;
    int noAction = 0, undefinedType = 0, resolve = 0, undefinedStatus = 0, excluded = 0, tooLong = 0;
    int warnings = 0, errors = 0;
    ActionCounts counts;
};

namespace {

// A name left alone, for the history.
SyncAction nameAction(const SyncSetting &setting, const QString &name, SyncAction::ActionStatus status)
{
    SyncAction action;
    action.setSyncSetting(setting);
    action.name = lastPathPart(name);
    action.relativeDir = name.left(qMax(0, name.lastIndexOf(QLatin1Char('/'))));
    action.actionType = SyncAction::NoAction;
    action.objectType = QStringLiteral("f");
    action.status = status;
    return action;
}

// The recorded and the listed object of a path mostly carry the same id
// and checksum: the recorded one shares the listed texts, so that the two
// maps hold one copy of each (at 100,000 files some 25 MB).
void shareEqualTexts(FileObjectHash &last, const FileObjectHash &remote)
{
    // A run without a listing plans with the recorded map as the remote
    // one: nothing to share, and a change would copy the map.
    if (last.isSharedWith(remote))
        return;
    for (auto it = last.begin(); it != last.end(); ++it) {
        const auto r = remote.constFind(it.key());
        if (r == remote.cend())
            continue;
        if (it->getChecksum() == r->getChecksum())
            it->setChecksum(r->getChecksum());
        if (it->getObjectId() == r->getObjectId())
            it->setObjectId(r->getObjectId());
    }
}

void runPlan(PlanJob &job)
{
    shareEqualTexts(job.last, job.remote);
    PlanInputs inputs = preparePlan(job.local, job.last, job.remote, job.setting.localDir());
    // A name the scan cannot read is unknown content too: its folders are
    // never deleted over it, and a failed delete is no reason to forget them.
    for (const QString &name : qAsConst(job.undecodable)) {
        for (int slash = name.lastIndexOf(QLatin1Char('/')); slash > 0; slash = name.lastIndexOf(QLatin1Char('/'), slash - 1))
            inputs.unknownLocal.insert(name.left(slash));
    }
    job.paths = inputs.paths;
    job.unlisted.unite(inputs.noFolderNow);
    job.localEmptied = !inputs.localHasFiles && inputs.lastHasFiles;
    job.remoteEmptied = !inputs.remoteKeepsFiles && inputs.lastHasFiles;
    job.prepared.reportFinished();
    qDebug("Syncher::buildSyncActions: syncsetting[s%d]: # of paths: %d", job.setting.id(), job.paths.size());
    if (job.cancel)
        return;

    // The checksums the plan compares: read in parallel, each once, and set
    // into the local map, which this job alone holds.
    if (!inputs.checksumJobs.isEmpty()) {
        qDebug("Syncher::prefetchChecksums: %d files", inputs.checksumJobs.size());
        QVector<Syncher::ChecksumJob> jobs = inputs.checksumJobs;
        QtConcurrent::blockingMap(jobs, [](Syncher::ChecksumJob &one) {
            orbelin::crash::protectThread();
            one.sum = ChecksumCache::instance().checksum(one.algorithm, one.file);
        });
        for (const Syncher::ChecksumJob &one : qAsConst(jobs)) {
            if (!one.sum.isEmpty())
                job.local[one.key].setChecksum(one.sum);
        }
    }

    // The paths in slices, each planned on a worker of its own: a path's
    // plan reads the maps and writes only its own local object (a checksum
    // it computed), and each slice has a planner (and its cache) of its own.
    const int pathCount = job.paths.size();
    const int slices = pathCount < 4000 ? 1 : qBound(1, QThread::idealThreadCount(), 8);
    QVector<QList<SyncAction>> parts(slices);
    const auto planSlice = [&job, &inputs, &parts, pathCount, slices](int slice) {
        SyncPlanner planner(job.setting);
        planner.setSilentExcludePatterns(job.silentPatterns);
        planner.setUnlistedLocalFolders(job.unlisted);
        planner.setFoldersWithUnknownContent(inputs.unknownLocal, inputs.unknownRemote);
        planner.setSpecialEntries(inputs.special);
        const int begin = int(qint64(pathCount) * slice / slices);
        const int end = int(qint64(pathCount) * (slice + 1) / slices);
        QList<SyncAction> &part = parts[slice];
        part.reserve(end - begin);
        for (int i = begin; i < end; ++i) {
            if (job.cancel)
                return;
            part.append(planner.planPath(job.paths.at(i), job.local, job.last, job.remote));
            job.planned.fetch_add(1, std::memory_order_relaxed);
        }
    };
    QVector<QFuture<void>> others;
    for (int slice = 1; slice < slices; ++slice) {
        others.append(QtConcurrent::run([&planSlice, slice]() {
            orbelin::crash::protectThread();
            planSlice(slice);
        }));
    }
    planSlice(0);
    for (QFuture<void> &other : others)
        other.waitForFinished();
    if (job.cancel)
        return;
    QList<SyncAction> &list = job.list;
    list = std::move(parts[0]);
    list.reserve(pathCount + job.undecodable.size() + job.localTwins.size() + job.remoteTwins.size());
    for (int slice = 1; slice < slices; ++slice)
        list.append(parts.at(slice));
    // The slices' own copies go on another worker.
    if (slices > 1) {
        QtConcurrent::run([parts = std::move(parts)]() mutable {
            orbelin::crash::protectThread();
            parts.clear();
        });
    }
    // Names that cannot be synchronised because they cannot even be read
    // as text; reported to the user, once each per run.
    for (const QString &name : qAsConst(job.undecodable)) {
        SyncAction action = nameAction(job.setting, name, SyncAction::ERR_FILE_BAD_NAME);
        action.addReason(QStringLiteral("(X) name is not valid UTF-8"));
        qWarning("Syncher::buildSyncActions: not synchronised, name is not valid UTF-8: '%s'",
                 qUtf8Printable(pathText(name)));
        list.append(action);
    }
    // Names that another name of their folder equals once normalised: one
    // warning each per run, in the history.
    const auto reportTwin = [&](const QString &name, const char *side) {
        SyncAction action = nameAction(job.setting, name, SyncAction::WARN_SKIPPED);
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
    for (const QString &name : qAsConst(job.localTwins))
        reportTwin(name, "local");
    for (const QString &name : qAsConst(job.remoteTwins))
        reportTwin(name, "remote");

    for (const SyncAction &a : qAsConst(list)) {
        job.noAction += a.actionType == SyncAction::NoAction;
        job.undefinedType += a.actionType == SyncAction::ActionUndefined;
        job.resolve += a.actionType == SyncAction::Resolve;
        job.undefinedStatus += a.status == SyncAction::STATUS_UNDEFINED;
        job.excluded += a.status == SyncAction::WARN_EXCLUDED_BY_NAME;
        job.tooLong +=
            a.status == SyncAction::WARN_FILE_NAME_TOO_LONG || a.status == SyncAction::WARN_DIR_NAME_TOO_LONG;
        job.warnings += a.isWarning();
        job.errors += a.isError();
        job.counts.add(a);
    }
    SyncPlanner::sortForExecution(list);
}

// Runs the events of the window thread until the work is done or ms have
// passed; true when it is done.
bool waitAWhile(const QFuture<void> &future, int ms)
{
    if (future.isFinished())
        return true;
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    timer.start(ms);
    loop.exec();
    return future.isFinished();
}

} // namespace

void Syncher::collectStatusInfoFinished(FileObjectHash local, FileObjectHash last, FileObjectHash remote)
{
    qDebug("Syncher::collectStatusInfoFinished: local current: %d last: %d remote: %d", local.size(), last.size(),
           remote.size());
    QPointer<Syncher> self(this);
    // The plan starts now and goes on beside the checks below.
    PlanHandle plan = startPlan(std::move(local), std::move(last), std::move(remote));
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_CollectStatusInfo_Finished,
                                    QStringLiteral("Objects status loaded."), nullptr)
        || !self) {
        plan.job->cancel = true;
        return;
    }
    if (stopRequested) {
        plan.job->cancel = true;
        abortSync();
        return;
    }
    QList<SyncAction> list = finishPlan(plan);
    if (!self)
        return;
    if (stopRequested) {
        abortSync();
        return;
    }
    plannedList = list;
    emit syncAnalyzed(true, QString(), list);
    if (self)
        plannedList = QList<SyncAction>();
    // 100,000 actions hold the event loop for a sixth of a second to
    // destroy, the job's paths for some more: a worker frees both (a list
    // that a receiver kept is only let go of there).
    if (list.size() >= 1000) {
        QtConcurrent::run([list = std::move(list), job = std::move(plan.job)]() mutable {
            orbelin::crash::protectThread();
            list.clear();
            job.reset();
            returnFreedMemory();
        });
    }
}

QStringList Syncher::collectAllPaths() const
{
    return unionOfPaths(localStatus, lastStatus, remoteStatus);
}

QList<SyncAction> Syncher::buildSyncActions(FileObjectHash local, FileObjectHash last, FileObjectHash remote)
{
    PlanHandle plan = startPlan(std::move(local), std::move(last), std::move(remote));
    return finishPlan(plan);
}

Syncher::PlanHandle Syncher::startPlan(FileObjectHash local, FileObjectHash last, FileObjectHash remote)
{
    PlanHandle plan;
    plan.job = std::make_shared<PlanJob>();
    PlanJob &job = *plan.job;
    job.local = std::move(local);
    job.last = std::move(last);
    job.remote = std::move(remote);
    job.setting = syncSetting;
    job.silentPatterns = silentExcludePatterns;
    job.unlisted = unlistedLocalFolders;
    job.undecodable = undecodableNames;
    job.localTwins = localTwins;
    job.remoteTwins = remoteTwins;
    job.prepared.reportStarted();
    // The maps of the last plan are freed with the engine or replaced when
    // this one is done; the job holds the new ones meanwhile.
    plan.future = QtConcurrent::run([job = plan.job]() {
        orbelin::crash::protectThread();
        runPlan(*job);
        if (!job->prepared.isFinished())
            job->prepared.reportFinished();
    });
    return plan;
}

QList<SyncAction> Syncher::finishPlan(PlanHandle &plan)
{
    QPointer<Syncher> self(this);
    std::shared_ptr<PlanJob> job = plan.job;
    // Whatever ends this early, the worker stops at its next path.
    struct Cancel
    {
        PlanJob &job;
        ~Cancel() { job.cancel = true; }
    } cancelOnReturn{*job};

    waitInEventLoop(QFuture<void>(&job->prepared));
    if (!self || stopRequested)
        return QList<SyncAction>();
    const int pathCount = job->paths.size();
    progressInfo.processed = 0;
    progressInfo.total = pathCount;
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_BuildSyncActions_Started,
                                    QStringLiteral("Build to do list ..."), nullptr)
        || !self)
        return QList<SyncAction>();

    // Progress a slice at a time while the worker plans (a plan without
    // paths has none to report).
    if (pathCount == 0)
        waitInEventLoop(plan.future);
    bool first = pathCount > 0;
    while (first || (pathCount > 0 && !waitAWhile(plan.future, eventSliceMs))) {
        first = false;
        if (!self || stopRequested)
            return QList<SyncAction>();
        const int planned = job->planned.load(std::memory_order_relaxed);
        progressInfo.processed = planned;
        if (planned > 0 && planned <= pathCount)
            progressInfo.itemName = lastPathPart(job->paths.at(planned - 1));
        if (!checkStopAndReportProgress(true, ProgressInfo::Activity_BuildSyncActions_Progress,
                                        QStringLiteral("Build to do list ..."), nullptr)
            || !self)
            return QList<SyncAction>();
    }
    if (!self || stopRequested)
        return QList<SyncAction>();
    localStatus = std::move(job->local);
    lastStatus = std::move(job->last);
    remoteStatus = std::move(job->remote);
    unlistedLocalFolders = job->unlisted;
    localEmptied = job->localEmptied;
    remoteEmptied = job->remoteEmptied;
    QList<SyncAction> list = std::move(job->list);
    ActionCounts counts = job->counts;
    progressInfo.processed = pathCount;

    // The recorded state of paths that need no action but a new record is
    // written now; the execution passes over them.
    for (int i = 0; i < list.size(); ++i) {
        const SyncAction::ActionType type = list.at(i).actionType;
        if (type != SyncAction::UpdateSyncState && type != SyncAction::RemoveSyncState)
            continue;
        if (stopRequested)
            return QList<SyncAction>();
        if (progressDue(ProgressInfo::Activity_BuildSyncActions_Progress)) {
            progressInfo.itemName = list.at(i).name;
            if (!checkStopAndReportProgress(true, ProgressInfo::Activity_BuildSyncActions_Progress,
                                            QStringLiteral("Build to do list ..."), nullptr)
                || !self)
                return QList<SyncAction>();
        }
        counts.remove(list.at(i));
        updateSyncState(&list[i]);
        counts.add(list.at(i));
    }
    qDebug("Syncher::buildSyncActions: actions total:%d noaction:%d act_undef:%d conflicts:%d to_resolve:%d "
           "st_undef:%d st_skipped:%d st_excluded:%d st_nametoolong:%d st_warn:%d st_error:%d ",
           list.size(), job->noAction, job->undefinedType, 0, job->resolve, job->undefinedStatus, 0, job->excluded,
           job->tooLong, job->warnings, job->errors);

    initProgressTotals(counts);
    plannedCounts = counts;
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_BuildSyncActions_Finished,
                                    QStringLiteral("To do list built."), nullptr)
        || !self)
        return QList<SyncAction>();
    return list;
}
