/*
 * Carries out a planned list of actions in order, one at a time. syncExecute copies the actions
 * worth doing or reporting, startExecution resets the per-run state, and executeNextAction loops
 * over them. A local action is done, recorded and reported within the loop; a remote one leaves
 * the loop once started, and its completion takes the run further. The position is therefore kept
 * in actionIterator and the action awaiting an answer in pendingAction, where currentAction finds
 * it. As in the analysis, progress calls and signals may end the run or the engine, so both are
 * checked before members are used again.
 */
#include "sync/Syncher.h"
#include "sync/SyncherInternal.h"

#include "database/FileObjectDao.h"
#include "database/R9Database.h"
#include "sync/LocalEntryCheck.h"
#include "sync/LocalFileOperations.h"
#include "sync/RemoteCheck.h"
#include "sync/SyncPlanner.h"
#include "sync/SyncState.h"

#include <QFileInfo>
#include <QPointer>
#include <QtDebug>

using namespace syncher_internal;

// Builds an action for the current setting; the analysis uses it for its error entries too. The
// message is used just when executed is true: otherwise the status alone is set and the message is
// dropped. A null setting, or an object that is null or invalid, is left out.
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
    // Counted over the full list before it is filtered, so the totals cover the whole plan.
    const ActionCounts counts = countsOf(actions);
    qDebug("Syncher::syncExecute: actions:%d todo:%d errors:%d", actions.size(), counts.toDo, counts.errors);
    clearProgressInfo();
    initProgressTotals(counts);
    QPointer<Syncher> self(this);
    if (!checkStopAndReportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Started,
                                    QStringLiteral("Synchronizing ..."), nullptr)
        || !self)
        return false;
    clearSyncActionObjects();
    if (counts.toDo > 0 || counts.errors > 0 || counts.reportedSkips > 0) {
        for (const SyncAction &a : qAsConst(actions)) {
            // Plain NoAction entries are dropped here; those with an error or a skip to report
            // stay, so that the loop can report them. The copies live on the heap, which keeps
            // their addresses steady while a request is pending.
            if (a.actionType != SyncAction::NoAction || a.isError() || a.isReportedSkip())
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
    // True says that the run was started or had nothing to do. Remote actions may still be waiting
    // for answers at this point.
    return true;
}

void Syncher::startExecution()
{
    // Folder ids are remembered for one run only, since a folder may have been replaced under a
    // new id in the meantime.
    folderIds.clear();
    countsOfSettled.resetActionCounts();
    for (SyncAction *a : qAsConst(syncActionList))
        countsOfSettled.addActionToCounts(*a);
    actionInHand = nullptr;
    // An iterator into the list is kept across events, so the list must not grow or shrink until
    // the run is over.
    actionIterator = syncActionList.begin();
    executeNextAction();
}

// Tells whether a local action stays within the synchronised folder. The relative path is judged
// as text first, then the parent folder is resolved through links. With the base '/data/sync', the
// parent '/data/sync/a' passes; if 'a' is a link to '/tmp', it resolves to '/tmp' and fails.
bool Syncher::isLocalTargetInside(const SyncAction &a) const
{
    if (!SyncPlanner::isSafeRelativePath(a.getRelativePath()))
        return false;
    // Through a linked folder a write could still land outside.
    const QString base = QFileInfo(a.localBaseDir).canonicalFilePath();
    const QString parent = QFileInfo(a.getLocalDirPath()).canonicalFilePath();
    // canonicalFilePath() gives an empty string for a path that does not exist. There is no link
    // to resolve then, and the text check above decides alone.
    if (base.isEmpty() || parent.isEmpty())
        return true;
    // The slash matters: without it the sibling '/data/sync2' would pass as being inside
    // '/data/sync'.
    return parent == base || parent.startsWith(base + QLatin1Char('/'));
}

// Works through the list from actionIterator until it ends, the run stops, the engine goes away or
// a remote action has been started. In the last case the completion of that action continues the
// run, possibly before this call has returned, so nothing about the position may be kept in
// locals.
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
        // Moved on before the action is run: a remote answer that comes at once goes on with the
        // list from inside this call and must find the next action, not this one again.
        ++actionIterator;
        takeInHand(a);

        // Entries with nothing to carry out at this point. A NoAction with an error or a reported
        // skip is not passed over unless it is already executed or pending, so it still gets its
        // report below.
        const bool passOver = (!a->isError() && !a->isReportedSkip()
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
        // Both name checks merely mark the action as skipped; the branch for executable actions
        // acts on the mark later. An action that fails both gets two reasons.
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

        // One row of what the checks need for an action type. A null skipMessage marks a type that
        // is not carried out, a null letter means that no access right is needed, and local says
        // that the action changes the local disk and its path must be checked.
        struct Rule {
            const char *skipMessage;
            SyncAction::ActionStatus tooLong;
            QChar letter;
            SyncAction::ActionStatus denied;
            const char *deniedMessage;
            bool local;
        };
        // Types without a case below keep this row and so do not enter the executing branch.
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
        // A download reads from the service and writes to the disk, so it needs both the letter
        // 'r' and the local path check.
        case SyncAction::DownloadFile:
            rule = {"Download skipped", SyncAction::WARN_FILE_NAME_TOO_LONG, QLatin1Char('r'),
                    SyncAction::ERR_FILE_DOWNLOAD_DENIED, "Download denied", true};
            break;
        case SyncAction::UploadFile:
            rule = {"Upload skipped", SyncAction::WARN_FILE_NAME_TOO_LONG, QLatin1Char('c'),
                    SyncAction::ERR_FILE_UPLOAD_DENIED, "Upload denied", false};
            break;
        // Replacing an existing remote file asks for 'u', while uploading a new one asks for 'c':
        // with the access 'rc' new files go up but changed ones are denied.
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
        // Reset for each action, so that a file mode read for an earlier one cannot reach a later
        // download; -1 stands for no mode.
        modeOfMovedFile = -1;
        if (a->actionType == SyncAction::ActionUndefined) {
            qDebug("Syncher::executeNextAction: action is 'ActionUndefined': set to executed");
            a->setExecuted(SyncAction::STATUS_OK, QString());
        } else if (a->actionType == SyncAction::NoAction) {
            qDebug("Syncher::executeNextAction: action is 'NoAction' (failed:%s); set to executed", "yes");
            // The status set by the plan is kept, and its text fills in if the plan gave no
            // message of its own.
            a->setExecuted(a->status, a->execErrMsg.isEmpty() ? a->getActionStatusText() : a->execErrMsg);
        } else if (rule.skipMessage) {
            // Counted before the checks, so skipped and denied actions move the progress forward
            // too.
            ++progressInfo.processed;
            // The first check that applies decides: skip, then access, then path. Each of them
            // leaves before the disk or the service is touched.
            if (a->skipped) {
                // An exclusion wins over a name that is too long if both apply.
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
                // The plan took the local file for what was recorded; one
                // saved since at the same size and time would be lost.
                if (a->actionType == SyncAction::DownloadFile && a->replaceLocal == SyncAction::KeepLocal
                    && a->localSize >= 0) {
                    // The closer comparison is made when the size and time seen by the plan equal
                    // the record, which is the case where those two values cannot show a change.
                    const auto recorded = lastStatus.constFind(relPath);
                    if (recorded != lastStatus.constEnd() && recorded->getSize() == a->localSize
                        && recorded->getLocalMtime() == a->localMtime
                        && LocalEntryCheck::differsFromRecord(a->getLocalPath(), *recorded)) {
                        qWarning("Syncher::executeNextAction: local file differs from its record, kept beside: '%s'",
                                 qUtf8Printable(pathText(relPath)));
                        // The switch below reads the type again and so takes the backup case. The
                        // rule chosen for the download stays right, because both types have the
                        // same row.
                        a->actionType = SyncAction::BackupDownloadFile;
                        a->addReason(QStringLiteral("(B12) file: local content differs from the record"));
                    }
                }
                switch (a->actionType) {
                case SyncAction::CreateLocalDir:
                    // The short circuit keeps the order: the folder is not created if what stands
                    // in its place could not be removed.
                    proceed = (a->replaceLocal == SyncAction::KeepLocal || LocalFileOperations::execRemoveReplacedLocal(*a))
                              && LocalFileOperations::execCreateLocalDir(*a);
                    // Adds 1 on success and 0 on failure, as proceed is a bool.
                    progressInfo.localFoldersCreated += proceed;
                    break;
                case SyncAction::DeleteLocalFile:
                    proceed = LocalFileOperations::execDeleteLocalFile(*a);
                    progressInfo.localFilesDeleted += proceed;
                    break;
                case SyncAction::DeleteLocalDir:
                    // A failed delete leaves the record as it was: the next
                    // run tries again (or uploads what is new below it),
                    // rather than taking the folder for a new one.
                    proceed = LocalFileOperations::execDeleteLocalDir(*a);
                    progressInfo.localFoldersDeleted += proceed;
                    break;
                case SyncAction::BackupDownloadFile: {
                    // The local version becomes a conflicted copy. Until the
                    // remote version has arrived the path is unknown, so a
                    // failed, stopped or killed download is fetched again
                    // next run instead of being taken for a local deletion:
                    // the row goes, durably, before the file moves.
                    const bool recorded = lastStatus.contains(relPath);
                    // Read before the removal, as it is needed to put the record back if the local
                    // file cannot be moved.
                    const FileObject row = recorded ? fileObjectDao->get(relPath, syncSetting.id()) : FileObject();
                    if (recorded) {
                        fileObjectDao->remove(relPath, syncSetting.id());
                        if (R9Database *db = fileObjectDao->database())
                            db->flushBatch();
                    }
                    // Read before the move, because afterwards the file is no longer at this path.
                    modeOfMovedFile = LocalFileOperations::fileMode(a->getLocalPath());
                    proceed = LocalFileOperations::execBackupLocalFile(*a);
                    if (proceed) {
                        lastStatus.remove(relPath);
                        startDownload(a);
                        startedRemote = true;
                    } else if (recorded && row.isValid()) {
                        // The file could not be moved, so its record is stored again. lastStatus
                        // still has its entry, which is removed after a successful move.
                        fileObjectDao->store(row, syncSetting.id());
                    }
                    break;
                }
                case SyncAction::DownloadFile:
                    // As in the backup case, the mode has to be read while the old file is still
                    // there.
                    if (a->replaceLocal != SyncAction::KeepLocal)
                        modeOfMovedFile = LocalFileOperations::fileMode(a->getLocalPath());
                    if (a->replaceLocal != SyncAction::KeepLocal && !LocalFileOperations::execRemoveReplacedLocal(*a)) {
                        proceed = false;
                        // Leaves the switch, not the loop: the failure is still recorded and
                        // reported below.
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
                    // Some actions need a check of the remote side before the change. Both ways
                    // count as started, and the loop is left for their completion.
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
        // Read after the switch, so a download turned into a backup is judged by its new type.
        const bool remoteType = rule.skipMessage && a->isRemoteAction();
        if (remoteType) {
            if (proceed && startedRemote) {
                // An answer that came at once has already been recorded and
                // the loop went on from its completion.
                if (a->requestPending)
                    qDebug("Syncher::executeNextAction: Pending remote exec: action:%s status:%s path:'%s'",
                           qUtf8Printable(a->getActionTypeName(true)), qUtf8Printable(a->getActionStatusName(true)),
                           qUtf8Printable(pathText(relPath)));
                // Recording, settling and the signal are left to the completion; doing them here
                // as well would handle the action twice.
                return;
            }
            // A remote action that failed before a request was made has no completion to wait for,
            // so it goes on to the same recording as a local one.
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

        // The outcome is recorded before the progress call, which may end the run: work already
        // done on the disk would otherwise be missing from the record.
        updateSyncState(a);
        updateProgressCounts();
        if (!checkStopAndReportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Progress,
                                        QStringLiteral("Synchronizing files and folders ..."), a)
            || !self)
            return;
        // Settled before the signal, so receivers find the counts up to date, and nothing is left
        // to do for this action if one of them destroys the engine.
        settleInHand();
        emit syncExecutedOne(a->isDone(), a->execErrMsg, *a);
        if (!self)
            return;
    }
}

// The action an answer belongs to. After a stop it ends the run and returns null, so a handler has
// to return at once on null and leave the engine's state alone.
SyncAction *Syncher::currentAction()
{
    if (stopRequested) {
        abortSync();
        return nullptr;
    }
    return pendingAction;
}

// Finds the service's id for the folder an action's entry lies in. An empty relativeDir means the
// top level, whose id comes from the listing. Other ids are read from the records once and then
// remembered, so a hundred files in 'a/b' cost one read.
QString Syncher::destinationFolderId(const SyncAction &a)
{
    if (a.relativeDir.isEmpty())
        return syncSetting.rootFolderId();
    // Only a recorded folder is a destination: a file that a folder replaced
    // keeps its old record until the folder is created.
    const auto known = folderIds.constFind(a.relativeDir);
    if (known != folderIds.constEnd())
        return *known;
    const FileObject parent = fileObjectDao->get(a.relativeDir, syncSetting.id());
    // An empty id means that no destination is known yet. It is not remembered, so a later action
    // asks again and finds the folder once it has been recorded.
    if (!parent.isDir())
        return QString();
    folderIds.insert(a.relativeDir, parent.getObjectId());
    return parent.getObjectId();
}

// Fails an action for which no request can be sent, yet takes the path of a real answer. Marking
// it pending lets executeNextAction leave its loop as for a request under way.
void Syncher::failWithoutRequest(SyncAction *a, const QString &text)
{
    a->requestPending = true;
    pendingAction = a;
    // Completed from the event loop, as an answer would be.
    QPointer<Syncher> guard(this);
    // Queued, because a direct call would complete the action inside the loop step that is still
    // starting it.
    QMetaObject::invokeMethod(
        this,
        [guard, text]() {
            if (!guard)
                return;
            // The run may have been stopped or the engine destroyed before the event was
            // delivered, so the action is looked up again instead of being captured.
            SyncAction *current = guard->currentAction();
            if (!current)
                return;
            current->setExecuted(SyncAction::ERR_DEST_NOT_FOUND,
                                 QStringLiteral("Destination folder not found: '%1'").arg(current->relativeDir));
            guard->completeRemoteAction(current, false, text, false);
        },
        Qt::QueuedConnection);
}
