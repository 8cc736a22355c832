/*
 * Gathers the three views a sync run compares: what the service lists, what the last run recorded
 * and what the local tree holds. The local walk starts early on a worker thread; meanwhile the
 * remote view is either taken from the recorded rows, when the safe's event marker is unchanged,
 * or requested and checked in a callback. Both routes then read the records, wait for the walk and
 * hand the three hashes to collectStatusInfoFinished. Progress calls and waits can run events in
 * which the run is stopped or the engine destroyed, hence the QPointer checks after them. Failures
 * are reported through syncAnalyzed(false, ...).
 */
#include "sync/Syncher.h"
#include "sync/SyncherInternal.h"

#include "core/CrashClient.h"
#include "core/AppLocations.h"
#include "core/TimingReport.h"
#include "database/FileObjectDao.h"
#include "database/FileSafeDao.h"
#include "database/SyncHistoryDao.h"
#include "database/SyncSettingsDao.h"
#include "sync/FilesafeRI.h"
#include "sync/ServiceAnswerCheck.h"
#include "sync/SyncState.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>
#include <QtDebug>

#include <dirent.h>

#include <algorithm>
#include <memory>

using namespace syncher_internal;

namespace {

// A folder we could not list hides what is below it.
bool canListFolder(const QString &path)
{
    // Opening the folder tests the real permission to read it, which mode bits alone would not
    // settle. opendir() takes bytes, so the name goes through encodeName() first.
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

// Runs on the worker thread and works on its arguments and locals alone, so it needs no lock
// against the engine. On a failed scan it returns before counting, and the caller has to look at
// ok before it uses the map.
LocalScan scanLocalFolder(const QString &base, const QRegularExpression &leftoverPattern)
{
    LocalScan scan;
    SyncState scanner;
    scanner.setLeftoverPattern(leftoverPattern);
    scan.map = scanner.scan(base, &scan.ok, &scan.undecodable);
    // Asked for after scan(), because the twins are those met during that walk.
    scan.twins = scanner.unicodeTwins();
    // Temporary files of downloads that a killed process (or a folder
    // renamed under a download) left behind: ours alone, gone before the
    // run acts.
    for (const QString &leftover : scanner.leftovers()) {
        // Leftovers come relative to the base folder. They are removed even if the scan failed
        // further on, and one that cannot be removed costs a warning, not the run.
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
            // A folder at the depth limit or below is not tested. The folder is opened by its
            // spelling on disk but remembered by its key, so that later lookups by map key find
            // it.
            if (it->getDepth() < SyncState::maxDepth
                && !canListFolder(base + QLatin1Char('/') + it->getDiskPath())) {
                qWarning("Syncher::loadLocalStatus: cannot list folder '%s'", qUtf8Printable(pathText(it.key())));
                scan.unlisted.insert(it.key());
            }
        }
    }
    return scan;
}

// Wraps a member function as a callback that may outlive the engine. The lambda holds a QPointer
// instead of a plain pointer, so an answer that arrives after the engine was destroyed is dropped.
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

// ---------------------------------------------------------------- analysis

bool Syncher::syncAnalyze(const SyncSetting &setting)
{
    qDebug("Syncher::syncAnalyze: syncsetting [s%d]: [%.4s]'%s':'%s' <-> '%s'", setting.id(),
           qUtf8Printable(setting.safeType()), qUtf8Printable(pathText(setting.safeName())),
           qUtf8Printable(pathText(setting.remoteDir())), qUtf8Printable(pathText(setting.localDir())));
    holdBatch();
    historyEntry = syncHistoryDao->startSync();
    // Copied into the member first: the later steps, some of them run from callbacks after this
    // call has returned, read the setting from there.
    syncSetting = setting;
    clearProgressInfo();
    progressInfo.safeName = setting.safeName();
    progressInfo.safeType = setting.safeType();
    qDebug("Syncher::syncAnalyze: initiate sync analysis [s%d]: [%.4s]'%s':'%s' <-> '%s'", setting.id(),
           qUtf8Printable(setting.safeType()), qUtf8Printable(pathText(setting.safeName())),
           qUtf8Printable(pathText(setting.remoteDir())), qUtf8Printable(pathText(setting.localDir())));
    clearSyncActionObjects();
    // Emptied here as well as before a listing is read, since the route for an unchanged safe
    // reads no listing and would otherwise keep the twins of the run before.
    remoteTwins.clear();
    localTwins.clear();
    remotePathsAsListed.clear();
    analyzeStep1();
    // True means that the analysis was set going, not that it succeeded. Even a missing safe comes
    // back as true here and is told through syncAnalyzed.
    return true;
}

// Started by analyzeStep1, and by loadLocalStatus if no scan is held by then. The result must not
// be read before localScanFuture has finished, because the worker writes it without a lock.
void Syncher::startLocalScan()
{
    // A large tree takes seconds to walk: off the GUI thread, and from the
    // start of the analysis, so that it overlaps the remote listing and the
    // reading of the recorded rows.
    // Handed back through a holder, not the future's result store, which
    // would keep a second reference to the tree alive.
    const QString base = syncSetting.localDir();
    // Two owners share the holder: the worker's lambda and the member. Whichever goes last frees
    // it, so the worker can still write its result after the engine is gone.
    auto scanned = std::make_shared<LocalScan>();
    const QRegularExpression leftovers =
        FilesafeRI::temporaryNamePattern(appLocations ? appLocations->appNameInternal : QString());
    // The lambda captures values and not this, so the walk does not depend on the engine staying
    // alive.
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
            // The copy is kept for the whole run: executeNextAction later checks its access
            // letters before it starts a remote action.
            fileSafe = safe;
            found = true;
            break;
        }
    }
    // Left before the local scan is started, so no walk is running for an analysis that has
    // already failed.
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
        // The unchanged route skips the listing, so the counters a listing would have filled start
        // from zero.
        progressInfo.processed = 0;
        progressInfo.files = 0;
        progressInfo.folders = 0;
        progressInfo.remoteFiles = 0;
        progressInfo.remoteFolders = 0;
        QPointer<Syncher> self(this);
        FileObjectHash last;
        FileObjectHash local;
        bool usable = true;
        // False means the run is over, by a stop or because the engine went away; there is nothing
        // left to report and no member may be touched.
        if (!loadLastStatus(last) || !self)
            return;
        if (!loadLocalStatus(local, usable) || !self)
            return;
        // loadLocalStatus has already sent the failure through failAnalysis, so a second report
        // here would be one too many.
        if (!usable)
            return;
        // With an unchanged marker the service still holds what was recorded, so the record stands
        // in for the listing and the remote side shows no difference from it. Copied before last
        // is moved away in the next call.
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
    // The measurement is closed in on_analyzeStep2Finished under the same text, so the two strings
    // have to stay equal.
    TimingReport::begin(QStringLiteral("Syncher - GetRemoteObjects"));
    // The answer comes back through bind() and continues in on_analyzeStep2Finished.
    filesafeRI->getObjectInfo(syncSetting.safeId(), syncSetting.remoteDir(), 0, QStringLiteral("any"),
                              bind<FilesafeObjectsTO_v2>(this, &Syncher::on_analyzeStep2Finished));
    reportProgress(true, ProgressInfo::Activity_GetRemoteObjects_Started, QStringLiteral("Get remote information..."),
                   nullptr);
}

// Ends an analysis with a single NoAction entry that carries the error. The same entry goes to the
// progress report and, as the whole list, to syncAnalyzed. If the progress call returns false or
// the engine is destroyed in it, the signal is not sent. Callers return right after this and must
// not assume that the engine still exists.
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
    // The stop may have been asked for while the request was under way, so it is looked at before
    // the answer is used.
    if (stopRequested) {
        abortSync();
        return;
    }
    TimingReport::end(QStringLiteral("Syncher - GetRemoteObjects"));
    ScopedTiming timing(QStringLiteral("Syncher::on_analyzeStep2Finished"));
    QPointer<Syncher> self(this);

    // The result was passed by value, so this reference stays good to the end of the method,
    // across the progress calls that run events.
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
        // Just this error code marks the remote folder as missing in the stored setting; after
        // another error the stored state stays as it was.
        if (result.errorCode() == EC_STATUS_10904)
            syncSettingsDao->setRemoteState(syncSetting.id(), SyncSetting::REMOTE_MISSING);
        emit syncAnalyzed(false, result.errorMessage(), QList<SyncAction>{action});
        return;
    }

    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_GetRemoteObjects_Finished,
                                    QStringLiteral("Received remote information"), nullptr)
        || !self)
        return;
    // A listing that contradicts itself or what the service said of the
    // safes is refused for the run: nothing is planned, recorded or stored
    // from it, so the next run lists again.
    const QString contradiction =
        ServiceAnswerCheck::listing(objects, syncSetting.remoteDir(), fileSafe, fileSafeDao->getList());
    if (!contradiction.isEmpty()) {
        qWarning("Syncher::on_analyzeStep2Finished: listing refused: %s", qUtf8Printable(pathText(contradiction)));
        failAnalysis(SyncAction::ERR_GET_FILESFE_OBJECTS, contradiction, nullptr);
        return;
    }
    // Set after the contradiction check, so a refused listing does not mark the remote side as
    // good.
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

    // Cleaned so that spellings compare equal: '/docs/' and '/docs' both become '/docs', while the
    // root stays '/'.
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
                   // The added slash keeps the match to real descendants: the folder 'a/b' covers
                   // 'a/b/c' but not 'a/bc'. Both sides use the path as the service spells it.
                   return record.path.startsWith(folder + QLatin1Char('/'));
               }))
            continue;
        FileObject object = record.toFileObject();
        // The entry for the base folder itself is not part of the tree. A path 'docs' or '/docs'
        // is cleaned to '/docs' and matches the base '/docs'. Its id is stored when it has
        // changed, because destinationFolderId hands it out as the parent of top-level entries.
        if (remoteDir == QDir::cleanPath(QLatin1Char('/') + object.getPath())) {
            if (object.getObjectId() != syncSetting.rootFolderId()) {
                syncSettingsDao->setRootFolderId(syncSetting.id(), object.getObjectId());
                syncSetting.setRootFolderId(object.getObjectId());
            }
            continue;
        }
        // From here on getPath() is used as a key relative to the base, as in the other two
        // hashes. For the base '/' there is nothing to cut off.
        if (remoteDir != QLatin1String("/") && !object.makeRelativeTo(syncSetting.remoteDir())) {
            const QString text = QStringLiteral("Object path '%1' is not below base path '%2'")
                                     .arg(object.getPath(), syncSetting.remoteDir());
            qWarning("Syncher:on_analyzeStep2Finished: %s", qUtf8Printable(text));
            // One entry outside the base ends the analysis instead of being skipped, so no plan is
            // made from a listing that does not fit the setting.
            failAnalysis(SyncAction::ERR_OBJECT_NOT_IN_BASE, text, &object);
            return;
        }
        // Two names that differ only in Unicode form share one key: the
        // first listed keeps it, the second is reported, never dropped in
        // silence.
        if (remote.contains(object.getPath())) {
            QString shown = record.path;
            // Cuts the base from the service's own spelling for display. With the base '/docs',
            // the path '/docs/a/b.txt' loses its slash, then the prefix 'docs/', and shows as
            // 'a/b.txt'. A path that does not start with the prefix is shown whole.
            if (remoteDir != QLatin1String("/")) {
                const QString prefix = remoteDir.mid(1) + QLatin1Char('/');
                const QString plain = shown.startsWith(QLatin1Char('/')) ? shown.mid(1) : shown;
                shown = plain.startsWith(prefix) ? plain.mid(prefix.size()) : plain;
            } else if (shown.startsWith(QLatin1Char('/'))) {
                shown = shown.mid(1);
            }
            remoteTwins.append(shown);
            // The full path as listed is kept, not the shortened one, because the test at the top
            // of the loop compares it with record.path.
            if (object.isDir())
                twinFolders.append(record.path);
            continue;
        }
        remote.insert(object.getPath(), object);
        // The service finds an object by its name as it holds it, which
        // need not be the composed form of the key.
        if (record.path.normalized(QString::NormalizationForm_C) != record.path)
            remotePathsAsListed.insert(object.getPath(), record.path);
        // Taken from the hash, so the base folder and twins are not counted as processed.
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
    // The records are read first, while the local walk may still be running on its own thread;
    // loadLocalStatus then waits for what is left of it.
    if (!loadLastStatus(last) || !self)
        return;
    if (!loadLocalStatus(local, usable) || !self || !usable)
        return;
    // Moved, since the trees can be large; the three hashes must not be used here afterwards.
    collectStatusInfoFinished(std::move(local), std::move(last), std::move(remote));
}

// Fills last with the rows recorded for the setting. False means stopped or engine gone, and last
// is then empty, so a part of the rows cannot be taken for the whole record.
bool Syncher::loadLastStatus(FileObjectHash &last)
{
    QPointer<Syncher> self(this);
    // Read in slices between which events run (at 100,000 rows the read
    // alone would hold the event loop for a fifth of a second), in the
    // pause of the activity change.
    int files = 0;
    // Counted in locals and copied to progressInfo after a complete read, so a broken-off read
    // leaves no partial counts there.
    int folders = 0;
    const auto read = [this, &last, &files, &folders]() {
        bool complete = true;
        // The complete flag tells a read that was broken off from one that found few rows; the
        // size of the list could not.
        last = fileObjectDao->getList(syncSetting.id(), [this]() { return yieldToEvents(); }, &complete);
        if (!complete)
            return false;
        // Counted in slices too: one pass over 100,000 rows takes tens of
        // milliseconds.
        int n = 0;
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            if (it->isFile())
                ++files;
            else if (it->isDir())
                ++folders;
            // True at each 256th row, when the low eight bits of n are zero: 100,000 rows give 390
            // pauses.
            if ((++n & 255) == 0 && !yieldToEvents())
                return false;
        }
        return true;
    };
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_CollectStatusInfo_Progress,
                                    QStringLiteral("Load last status ..."), nullptr, read)
        || !self) {
        last.clear();
        return false;
    }
    progressInfo.files = progressInfo.lastFiles = files;
    progressInfo.folders = progressInfo.lastFolders = folders;
    return true;
}

// Has two separate answers. False means the run is over; true with usable false means the folder
// could not be used and failAnalysis was called. Callers check both, and the engine's life too,
// since that report can run foreign code.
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
        // A plain file in the folder's place does exist, so it is reported as not readable rather
        // than as missing.
        const bool missing = !info.exists();
        const QString message = missing ? QStringLiteral("Local folder '%1' does not exist").arg(base)
                                        : QStringLiteral("Local folder '%1' is not readable").arg(base);
        qWarning("Syncher::loadLocalStatus: %s", qUtf8Printable(pathText(message)));
        failAnalysis(missing ? SyncAction::ERR_DIR_MISSING : SyncAction::ERR_FILE_NOT_READABLE, message, nullptr);
        return true;
    }
    if (!localScan)
        startLocalScan();
    // Both members are emptied before the wait, because events run during it. What the wait needs
    // is held in locals, which outlast the engine if it is destroyed meanwhile.
    auto scanned = std::move(localScan);
    QFuture<void> future = localScanFuture;
    localScanFuture = QFuture<void>();
    waitInEventLoop(future);
    if (!self) {
        local.clear();
        return false;
    }
    // The walk has finished by now, so the worker no longer writes to the holder and its content
    // can be moved out.
    LocalScan scan = std::move(*scanned);
    // Taken over before the check of ok, so they describe this walk even when it failed.
    undecodableNames = scan.undecodable;
    localTwins = scan.twins;
    if (!scan.ok) {
        usable = false;
        const QString message = QStringLiteral("Local folder '%1' is not readable").arg(base);
        failAnalysis(SyncAction::ERR_FILE_NOT_READABLE, message, nullptr);
        return true;
    }
    local = std::move(scan.map);
    // What lies below these folders is unknown, not gone. Without the set, entries absent from the
    // map would look like local deletions.
    unlistedLocalFolders = scan.unlisted;
    progressInfo.files = progressInfo.localFiles = scan.files;
    progressInfo.folders = progressInfo.localFolders = scan.folders;
    return true;
}
