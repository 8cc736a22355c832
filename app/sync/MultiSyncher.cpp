/*
 * Synchronises a list of settings as one run, one after another, through a single engine. A start,
 * by timer or by hand, first refreshes the file-safe list, then creates the engine and takes
 * settings off the queue; an accepted analysis leads to an execution, and its end fetches the next
 * setting. The syncher pointer is the shared state: it is set while a run is on, clearing it ends
 * the run, and engine signals that arrive while it is null are not passed on. Slots of emitted
 * signals may stop the run, so several steps test the pointer again after an emit.
 */
#include "sync/MultiSyncher.h"

#include "core/TextUtil.h"
#include "core/TimingReport.h"
#include "database/FileSafeDao.h"
#include "database/SyncSettingsDao.h"
#include "sync/IFileSystemDriverManager.h"
#include "sync/Syncher.h"

#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QtDebug>

#include <limits>

namespace {

// A hand-edited interval must neither make the timer fire without pause
// (0 or less) nor overflow the milliseconds of the timer.
int timerIntervalMs(int minutes)
{
    // With a 32-bit int this is 2147483647 / 60000 = 35791 minutes; times 60000 that gives
    // 2147460000 and still fits, one minute more would not. So 0 becomes 60000 ms, 5 becomes
    // 300000 ms and 100000 is cut to the longest interval.
    const int longest = std::numeric_limits<int>::max() / 60000;
    return qBound(1, minutes, longest) * 60000;
}

} // namespace

// The pointers are kept but never deleted here, so the objects behind them must outlive this one.
// The driver manager may be null; encrypted settings are then skipped.
MultiSyncher::MultiSyncher(AppLocations *appLocations, FileObjectDao *fileObjectDao, SyncHistoryDao *syncHistoryDao,
                           IFileSystemDriverManager *driverManager, FileSafeDao *fileSafeDao, FilesafeRI *filesafeRI,
                           SyncSettingsDao *syncSettingsDao, QObject *parent)
    : QObject(parent)
    , fileObjectDao(fileObjectDao)
    , syncHistoryDao(syncHistoryDao)
    , filesafeRI(filesafeRI)
    , driverManager(driverManager)
    , fileSafeDao(fileSafeDao)
    , appLocations(appLocations)
    , syncSettingsDao(syncSettingsDao)
{
    // Qt needs the list type registered by name before a queued call can carry it as an argument.
    qRegisterMetaType<QList<SyncSetting>>("QList<SyncSetting>");
    qDebug("MultiSyncher: init");
    if (driverManager) {
        // An encrypted folder whose drive is gone looks empty: syncing on
        // would delete the remote files or store downloads unencrypted.
        connect(driverManager, &IFileSystemDriverManager::daemonStatusChanged, this,
                [this](SyncSetting setting, orbelin::daemon::api::status status) {
                    // Only the drive of the setting in work matters. currentSetting keeps its last
                    // value after a run, hence the test of isSyncing() before the ids are
                    // compared.
                    if (status == orbelin::daemon::api::RUNNING || !isSyncing()
                        || currentSetting.id() != setting.id())
                        return;
                    qInfo("Sync of %d stopped as its FS daemon is no longer running (%d).", setting.id(), int(status));
                    stopSync();
                });
    }
}

void MultiSyncher::loggedIn()
{
    // A second login without a logout in between replaces the timer, so that two never fire side
    // by side.
    if (syncTimer) {
        syncTimer->stop();
        syncTimer->deleteLater();
    }
    syncTimer = new QTimer(this);
    connect(syncTimer, &QTimer::timeout, this, &MultiSyncher::startAutoSync);
    // The 5 applies only when no value is stored; text that is not a number reads as 0, which
    // timerIntervalMs lifts to one minute.
    const int minutes = QSettings().value(QStringLiteral("app/sync_interval_minutes"), 5).toInt();
    qDebug("MultiSyncher::loggedIn: initial start sync timer %dm", minutes);
    syncTimer->start(timerIntervalMs(minutes));
    // The timer first fires after a whole interval; this brings the first automatic run forward to
    // one second after login.
    QTimer::singleShot(1000, this, &MultiSyncher::startAutoSync);
}

// Ends the periodic starts only: a run in progress goes on until it finishes or stopSync is
// called. The null pointer also turns setSyncTimer into a no-op until the next login.
void MultiSyncher::loggedOut()
{
    if (!syncTimer)
        return;
    syncTimer->stop();
    syncTimer->deleteLater();
    syncTimer = nullptr;
}

void MultiSyncher::setSyncTimer(int minutes)
{
    // Starting a running timer begins its countdown anew, so an unchanged interval is left alone.
    // The compared value is the bounded one: 0 and 1 minute both count as 60000 ms.
    if (!syncTimer || syncTimer->interval() == timerIntervalMs(minutes))
        return;
    qDebug("MultiSyncher::setSyncTimer: restart sync timer %dm", minutes);
    syncTimer->start(timerIntervalMs(minutes));
}

// The flag is read by startAutoSync alone. Starts by hand pass it by, and forbidding does not stop
// a run that is already on.
void MultiSyncher::setSynchronize(bool value)
{
    if (value != synchronize) {
        if (value)
            qInfo("MultiSyncher: Automatic synchronization allowed on current WiFi.");
        else
            qInfo("MultiSyncher: Automatic synchronization forbidden on current WiFi.");
    }
    synchronize = value;
}

void MultiSyncher::startAutoSync()
{
    if (!synchronize) {
        qDebug("Autosync forbidden on current wifi.");
        return;
    }
    startSyncOf(syncSettingsDao->getAutoSyncList());
}

void MultiSyncher::startSync(int syncSettingId)
{
    // The id is not checked here: nextSyncSettingAnalyze reads the setting again and drops it if
    // the database no longer has it.
    startSyncOf(QList<SyncSetting>{syncSettingsDao->get(syncSettingId)});
}

void MultiSyncher::startFullSync()
{
    startSyncOf(syncSettingsDao->getList());
}

// The start is asynchronous: isSyncing() stays false until the file-safe list has answered.
// Several starts can therefore wait at once; the first answer creates the engine, and later ones
// find it running and return.
void MultiSyncher::startSyncOf(QList<SyncSetting> settings)
{
    if (isSyncing() || settings.isEmpty())
        return;
    // The answer may come after this object is gone, so the callback holds a guarded pointer and
    // not a bare this.
    QPointer<MultiSyncher> self(this);
    // A start made at generation 3 is valid only while the member is still 3; a stop moves it to 4
    // and thereby cancels all waiting starts at once.
    const int generation = startGeneration;
    ++refreshesPending;
    fileSafeDao->getFilesafes([self, settings, generation](const Result<FileSafes> &result) {
        if (!self)
            return;
        // Counted down before the generation is compared, as a dropped answer is no longer pending
        // either. Otherwise stopSync would go on reporting cancelled starts that do not exist.
        --self->refreshesPending;
        // A stop while the list was refreshed cancelled this start.
        if (generation != self->startGeneration)
            return;
        self->on_getFilesafesForStartSync(result, settings);
    });
}

bool MultiSyncher::isSyncing()
{
    return !syncher.isNull();
}

void MultiSyncher::on_getFilesafesForStartSync(Result<FileSafes> fileSafes, QList<SyncSetting> settings)
{
    if (isSyncing())
        return;
    settingsQueue = settings;
    qDebug("## MultiSyncher::startSync");
    executedSyncActions.clear();
    nDoneTotal = 0;
    nFailedTotal = 0;
    Syncher *engine = new Syncher(appLocations, fileObjectDao, syncHistoryDao, fileSafeDao, filesafeRI,
                                  syncSettingsDao, this);
    // Set before any signal goes out, so that receivers of syncStarted already see isSyncing()
    // true and can stop the run.
    syncher = engine;
    connect(engine, &Syncher::syncAnalyzed, this, &MultiSyncher::on_syncAnalyzed);
    connect(engine, &Syncher::syncExecutedOne, this, &MultiSyncher::on_syncExecutedOne);
    connect(engine, &Syncher::syncExecutedAll, this, &MultiSyncher::on_syncExecutedAll);
    connect(engine, &Syncher::syncProgress, this, &MultiSyncher::on_syncProgress);
    connect(engine, &Syncher::quotaExceeded, this, &MultiSyncher::on_quotaExceeded);
    connect(engine, &Syncher::sessionTimeout, this, &MultiSyncher::on_sessionTimeout);
    // Without a fresh list the stored last event may be stale, and the
    // unchanged-safe shortcut would skip changes made meanwhile.
    engine->setSafeListFresh(fileSafes.isOk());
    emit syncStarted();
    // False has two meanings: no usable setting is left, with the engine still set, or a slot has
    // stopped the run and cleared it. Only the first may emit syncFinished; the stop has already
    // sent its own signal.
    if (!nextSyncSettingAnalyze()) {
        // A stop from a slot of startSyncSafe has already ended the run.
        if (!syncher)
            return;
        syncher->deleteLater();
        syncher = nullptr;
        emit syncFinished(0, nFailedTotal, executedSyncActions);
    }
}

// Takes settings off the queue until one can be analysed, and returns true once its analysis is
// started. On false the caller must look at syncher to tell an exhausted queue from a run stopped
// by a slot.
bool MultiSyncher::nextSyncSettingAnalyze()
{
    if (settingsQueue.isEmpty()) {
        qDebug("MultiSyncher::nextSyncSettingAnalyze: No more sync settings to process.");
        return false;
    }
    int passes = 0;
    while (!settingsQueue.isEmpty()) {
        // Each pass removes one entry, so the limit is met only after 10000 entries in one call
        // were passed over.
        if (++passes > 10000) {
            qCritical("MultiSyncher::nextSyncSettingAnalyze: Bail out from endless loop (settings#:%d)",
                      settingsQueue.size());
            return false;
        }
        const SyncSetting queued = settingsQueue.takeFirst();
        // The queue may have been filled long before this setting's turn, so its present state is
        // read by id; one deleted meanwhile comes back null and is skipped.
        const SyncSetting setting = syncSettingsDao->get(queued.id());
        if (setting.isNull()) {
            qCritical("MultiSyncher::nextSyncSettingAnalyze: Failed to retrieve sync setting from settings db (id:%d)",
                      queued.id());
            continue;
        }
        if (setting.isEncrypted()) {
            // Without a driver manager the setting is treated as having no daemon. A skip here is
            // only logged and, unlike a missing folder, not counted as failed.
            const int status = driverManager ? driverManager->daemonStatus(setting)
                                             : orbelin::daemon::api::NO_DAEMON;
            if (status != orbelin::daemon::api::RUNNING) {
                qInfo("Sync of %d skipped as the FS daemon is not running (%d).", setting.id(), status);
                continue;
            }
        }
        if (!setting.isLocalDirReadable()) {
            // A folder moved away or on an unmounted disk: the user must hear of it,
            // and nothing may be planned from its absence.
            const QString folder = QDir::toNativeSeparators(QDir::cleanPath(setting.localDir()));
            const QString reason = QStringLiteral("Local folder does not exist anymore: '%1'").arg(folder);
            qWarning("MultiSyncher::nextSyncSettingAnalyze: Sync of %d skipped: %s", setting.id(),
                     qUtf8Printable(escapeNonPrintable(reason)));
            ++nFailedTotal;
            emit syncSettingSkipped(setting, reason);
            // A receiver of the signal may have called stopSync; going on would then use a cleared
            // engine pointer.
            if (!syncher)
                return false;
            continue;
        }
        if (!setting.isValid())
            continue;
        qDebug("MultiSyncher::nextSyncSettingAnalyze: next: [%.4s]'%s' (syncsetting id: %d)",
               qUtf8Printable(escapeNonPrintable(setting.safeType())),
               qUtf8Printable(escapeNonPrintable(setting.safeName())), setting.id());
        emit startSyncSafe(setting);
        if (!syncher)
            return false;
        TimingReport::begin(QStringLiteral("MultiSyncher - Sync"));
        // Set before the analysis starts, because the daemon watcher in the constructor and the
        // delete prompt both refer to it.
        currentSetting = setting;
        syncher->syncAnalyze(setting);
        return true;
    }
    qInfo("MultiSyncher::nextSyncSettingAnalyze: No more valid sync settings to process (failed so far: %d).",
          nFailedTotal);
    return false;
}

// Remote and local file deletions are held against the limit separately: 49 of each pass without a
// question, 50 of either kind ask. The prompt is given their sum, so 30 remote and 60 local show
// as 90. Folder deletions matter only for the two emptied cases, where a single deletion is enough
// to ask.
bool MultiSyncher::shouldProceedWithSync(const QString &safeName, const ActionCounts &counts)
{
    const int deletes = counts.remoteFileDeletes;
    const int folderDeletes = counts.remoteFolderDeletes;
    const int localDeletes = counts.localFileDeletes;
    const int localFolderDeletes = counts.localFolderDeletes;
    // An emptied local folder (an unmounted disk, a folder moved away) looks
    // like the user deleted everything: asked whatever the count. The same
    // holds the other way round for a listing that keeps none of the
    // recorded files, which would move every local file to the trash.
    const bool emptied = syncher && syncher->hasEmptiedLocalFolder() && deletes + folderDeletes > 0;
    const bool remoteEmptied = syncher && syncher->hasEmptiedRemoteListing() && localDeletes + localFolderDeletes > 0;
    if (deletes < tooManyDeletes && localDeletes < tooManyDeletes && !emptied && !remoteEmptied)
        return true;
    qWarning("MultiSyncher::shouldProceedWithSync: Too many files to delete (%d remote, %d local) warning invoked for "
             "filesafe '%s'",
             deletes, localDeletes, qUtf8Printable(escapeNonPrintable(safeName)));
    return deletePrompt ? deletePrompt(safeName, deletes + localDeletes) : false;
}

// Ends the whole run, whatever is still queued; the next start replaces the queue.
void MultiSyncher::endRun(int nDone, int nFailed, const QList<SyncAction> &actions)
{
    // The engine has no request pending here, so nothing would ever make it
    // notice the stop and release itself.
    if (syncher) {
        syncher->requestToStop();
        syncher->deleteLater();
    }
    // Cleared before the signal, so that a receiver finds isSyncing() false and can start the next
    // run from its slot.
    syncher = nullptr;
    emit syncFinished(nDone, nFailed, actions);
}

// Decides how a run goes on after an analysis. A failed one reports its error actions and moves on
// to the next setting, while a refused deletion or an execution that does not start ends the run
// for the remaining settings too.
void MultiSyncher::on_syncAnalyzed(bool ok, QString msg, QList<SyncAction> syncActionList)
{
    if (!isSyncing()) {
        qWarning("MultiSyncher::on_syncAnalyzed: sync not in progress");
        return;
    }
    const ActionCounts counts = syncher ? syncher->countsOf(syncActionList) : ActionCounts::of(syncActionList);
    const int nErr = counts.errors;
    qDebug("MultiSyncher::on_syncAnalyzed: ok:%s nTotal:%d nErr:%d", ok ? "yes" : "no", syncActionList.size(), nErr);
    if (!ok) {
        qWarning("MultiSyncher::on_syncAnalyzed: error: '%s'", qUtf8Printable(msg));
        for (const SyncAction &a : qAsConst(syncActionList)) {
            if (a.isError())
                emit syncExecutedOne(false, msg, a);
        }
        // Either the next analysis is under way or a slot has stopped the run; in both cases there
        // is nothing to finish here.
        if (nextSyncSettingAnalyze() || !syncher)
            return;
        endRun(0, nErr, syncActionList);
        return;
    }
    if (shouldProceedWithSync(currentSetting.safeName(), counts)) {
        // The engine is tested again because the prompt runs foreign code, which may have stopped
        // the run. On true the execution reports back through on_syncExecutedAll.
        if (syncher && syncher->syncExecute(syncActionList))
            return;
        // Stopped while the engine started: the stop has ended the run.
        if (!syncher)
            return;
        qDebug("MultiSyncher::on_syncAnalyzed: failed to start sync execution. Safe name: %s",
               qUtf8Printable(escapeNonPrintable(currentSetting.safeName())));
    }
    endRun(0, nErr, syncActionList);
}

void MultiSyncher::on_syncExecutedOne(bool ok, QString msg, SyncAction sa)
{
    if (!isSyncing()) {
        qWarning("MultiSyncher::on_syncExecutedOne: sync not in progress");
        return;
    }
    qDebug("MultiSyncher::on_syncExecutedOne: ok:%s msg: '%s' sync action:%s status:%s", ok ? "yes" : "no",
           qUtf8Printable(msg), qUtf8Printable(sa.getActionTypeName(true)), qUtf8Printable(sa.getActionStatusName(true)));
    emit syncExecutedOne(ok, msg, sa);
}

void MultiSyncher::on_syncExecutedAll(int nTotal, int nDone, int nFailed, QList<SyncAction *> syncActionList)
{
    nDoneTotal += nDone;
    nFailedTotal += nFailed;
    TimingReport::end(QStringLiteral("MultiSyncher - Sync"));
    if (!isSyncing()) {
        qWarning("MultiSyncher::on_syncExecutedAll: sync not in progress");
        return;
    }
    if (nFailed > 0)
        qWarning("MultiSyncher::on_syncExecutedAll: nTotal:%d nDone:%d nFailed:%d", nTotal, nDone, nFailed);
    else
        qDebug("MultiSyncher::on_syncExecutedAll: nTotal:%d nDone:%d nFailed:%d", nTotal, nDone, nFailed);
    // Copied by value: the list collects the actions of all settings in the run and goes out after
    // the engine has been given up, so it must not depend on the engine's pointers.
    for (SyncAction *a : qAsConst(syncActionList))
        executedSyncActions.append(*a);
    if (nextSyncSettingAnalyze() || !syncher)
        return;
    // The engine is the sender of the signal being handled, so it may only be deleted once control
    // is back in the event loop.
    syncher->deleteLater();
    syncher = nullptr;
    emit syncFinished(nDoneTotal, nFailedTotal, executedSyncActions);
}

void MultiSyncher::on_syncProgress(bool ok, ProgressInfo pi)
{
    if (!isSyncing()) {
        qWarning("MultiSyncher::on_syncProgress: sync not in progress");
        return;
    }
    emit syncProgress(ok, pi);
}

void MultiSyncher::on_quotaExceeded(SyncAction sa)
{
    if (!isSyncing()) {
        qWarning("MultiSyncher::on_quotaExceeded: sync not in progress");
        return;
    }
    // Sent before the stop, so receivers learn the reason first and then get syncCanceled from
    // stopSync.
    emit quotaExceeded(sa);
    stopSync();
}

// Ends the run without syncCanceled or syncFinished: receivers have to take sessionTimeout itself
// as the end. The pointer is cleared first, so they already see isSyncing() false.
void MultiSyncher::on_sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode)
{
    if (!isSyncing()) {
        qWarning("MultiSyncher::on_sessionTimeout: sync not in progress");
        return;
    }
    syncher->requestToStop();
    syncher = nullptr;
    emit sessionTimeout(errCode, netErrCode);
}

// With a run on, the engine is asked to stop and let go of at once, without waiting for it; it
// releases itself when it notices the request. With neither a run nor a waiting start, nothing is
// emitted.
void MultiSyncher::stopSync()
{
    qDebug("MultiSyncher::requestToStop");
    if (!isSyncing()) {
        // A start still waiting for the file-safe list is dropped.
        if (refreshesPending > 0) {
            ++startGeneration;
            emit syncCanceled();
        }
        return;
    }
    syncher->requestToStop();
    syncher = nullptr;
    emit syncCanceled();
}
