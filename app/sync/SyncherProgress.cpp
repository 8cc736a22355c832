/*
 * Turns the outcome of an action into database rows and progress signals, and keeps events running
 * while a run works. updateSyncState reads the status of the action, so setExecuted has to come
 * before it. The counts shown are countsOfSettled plus the action in hand: takeInHand takes an
 * action out, updateProgressCounts adds it as it stands now, settleInHand makes that lasting.
 * Running events can delete the Syncher, so after a false result the caller has to leave without
 * touching members.
 */
#include "sync/Syncher.h"
#include "sync/SyncherInternal.h"

#include "database/FileObjectDao.h"
#include "database/SyncHistoryDao.h"
#include "sync/SyncState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QEventLoop>
#include <QtDebug>

#include <atomic>

using namespace syncher_internal;

// ------------------------------------------------- progress and recorded state

void Syncher::updateSyncState(SyncAction *a)
{
    // A folder's row may change below: the ids of folders known so far are
    // looked up again.
    if (a->objectType == QLatin1String("d") || !a->replacedType.isEmpty())
        folderIds.clear();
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
    // A backup download that went well ends as WARN_AUTO_RESOLVED, set in on_downloadFileFinished.
    // If STATUS_OK were expected here, its row would never be written.
    case SyncAction::BackupDownloadFile:
        expected = a->status == SyncAction::WARN_AUTO_RESOLVED;
        expectation = "WARN_AUTO_RESOLVED";
        change = Write;
        break;
    // Nothing is transferred for this action, so it arrives as still to do. Writing the row is its
    // execution, and STATUS_OK is set only after that.
    case SyncAction::UpdateSyncState:
        expected = a->status == SyncAction::STATUS_TODO;
        expectation = "STATUS_TODO";
        change = Write;
        break;
    // A row may also go while the action is still to do, but not after an error: a failed delete
    // keeps its row.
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
        // Types without a case get a history entry only for an error or a skip. Skipped actions of
        // every type arrive here as ActionUndefined.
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
        // The action keeps the new id, so a later call for it updates this entry instead of adding
        // another.
        a->shoId = syncHistoryDao->storeSyncHistoryObject(*a, historyEntry.id());
    }
}

// A null action leaves the action and folders of the previous report in progressInfo. Directly
// connected receivers run inside the emit and may delete this object, so callers that go on check
// for that.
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
    return checkStopAndReportProgress(ok, activity, text, action, std::function<bool()>());
}

// Returns true only if the run may go on and work, where given, has run once and succeeded. A new
// activity brings a pause; a repeated one brings events only when the time slice is used up.
bool Syncher::checkStopAndReportProgress(bool ok, int activity, const QString &text, SyncAction *action,
                                         const std::function<bool()> &work)
{
    reportProgress(ok, activity, text, action);
    QElapsedTimer &timer = progressTimer();
    if (!timer.isValid())
        timer.start();
    const bool changed = activity != previousActivity();
    bool worked = false;
    // Events run at least every eventSliceMs of work, so that a run of a
    // hundred thousand paths never holds the windows and the tray.
    if (changed || timer.elapsed() >= eventSliceMs) {
        QPointer<Syncher> self(this);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The pause of an activity change, with the event loop running
        // instead of a frozen thread. Work of the step that follows, which
        // needs this thread, goes on in it (a slice at a time, events
        // between), so that the pause does not add to the step.
        if (changed && self && work) {
            if (!goesOnAfterEvents(self))
                return false;
            QElapsedTimer paused;
            paused.start();
            worked = true;
            if (!work())
                return false;
            const qint64 spent = paused.elapsed();
            // Work done during the pause counts as pause, up to the limit. Were activityPauseMs
            // 100, work of 40 ms would count 40 and leave 60 to wait; work of 250 ms would count
            // 100 and leave none.
            countPause(qMin<qint64>(spent, activityPauseMs));
            if (spent < activityPauseMs)
                waitWithEvents(int(activityPauseMs - spent));
        } else if (changed && self) {
            waitWithEvents(activityPauseMs);
        }
        if (!goesOnAfterEvents(self))
            return false;
        timer.restart();
    }
    if (changed)
        previousActivity() = activity;
    if (work && !worked && !work())
        return false;
    return true;
}

bool Syncher::yieldToEvents()
{
    QElapsedTimer &timer = progressTimer();
    if (timer.isValid() && timer.elapsed() < eventSliceMs)
        return true;
    QPointer<Syncher> self(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!goesOnAfterEvents(self))
        return false;
    timer.restart();
    return true;
}

// Reads the object through the guarded pointer, since events may have deleted it. After a stop
// request deleteLater puts the deletion off until an event loop has control again, so callers can
// still unwind.
bool Syncher::goesOnAfterEvents(const QPointer<Syncher> &self)
{
    if (!self) {
        qWarning("Syncher was deleted in the event loop!");
        return false;
    }
    if (self->stopRequested) {
        qWarning("Syncher::Request to stop from the event loop!");
        self->deleteLater();
        return false;
    }
    return true;
}

namespace {
// One total for all Syncher objects in the process. It is never reset, so the pauses of a stretch
// of time are the difference of two readings.
std::atomic<qint64> pausesMs{0};
}

qint64 Syncher::activityPausesMs()
{
    return pausesMs.load();
}

void Syncher::countPause(qint64 ms)
{
    pausesMs += ms;
}

// Counts the time really spent, since a slow event handler can hold the loop beyond ms. Such a
// handler may also delete this Syncher or request a stop.
void Syncher::waitWithEvents(int ms)
{
    QElapsedTimer paused;
    paused.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    countPause(paused.elapsed());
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

void Syncher::initProgressTotals(const ActionCounts &counts)
{
    progressInfo.resetActionCounts();
    progressInfo.copyActionCounts(counts.totals);
}

// Lists that share storage have the same contents, so the counts of the plan serve without another
// walk. An empty plan is left out, because empty lists can share storage without one being a copy
// of the other.
ActionCounts Syncher::countsOf(const QList<SyncAction> &actions) const
{
    if (!plannedList.isEmpty() && actions.isSharedWith(plannedList))
        return plannedCounts;
    return ActionCounts::of(actions);
}

void Syncher::updateProgressCounts()
{
    progressInfo.copyActionCounts(countsOfSettled);
    if (actionInHand)
        progressInfo.addActionToCounts(*actionInHand);
}

// Call this before the action's status changes, since it must be subtracted as it was counted. Of
// 10 counted actions 9 then stay settled, and updateProgressCounts adds the one in hand to reach
// 10 again.
void Syncher::takeInHand(SyncAction *action)
{
    settleInHand();
    countsOfSettled.removeActionFromCounts(*action);
    actionInHand = action;
}

// Counts the action in its final state. With nothing in hand it does nothing, so repeated calls do
// not count an action twice.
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
