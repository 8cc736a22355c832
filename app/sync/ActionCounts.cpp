/*
 * Tallies sync actions into running counters, either over a whole list starting from zero or one
 * action at a time.
 */
#include "sync/ActionCounts.h"

#include "sync/SyncAction.h"

ActionCounts ActionCounts::of(const QList<SyncAction> &actions)
{
    ActionCounts counts;
    for (const SyncAction &a : actions)
        counts.add(a);
    return counts;
}

// The sign is 1 to add and -1 to remove. An action must be removed before it is altered, since its
// current state picks the counters.
void ActionCounts::count(const SyncAction &a, int sign)
{
    toDo += a.isToDo() ? sign : 0;
    errors += a.isError() ? sign : 0;
    reportedSkips += a.isReportedSkip() ? sign : 0;
    remoteFileDeletes += a.actionType == SyncAction::DeleteRemoteFile ? sign : 0;
    remoteFolderDeletes += a.actionType == SyncAction::DeleteRemoteDir ? sign : 0;
    localFileDeletes += a.actionType == SyncAction::DeleteLocalFile ? sign : 0;
    localFolderDeletes += a.actionType == SyncAction::DeleteLocalDir ? sign : 0;
    if (sign > 0)
        totals.addActionToCounts(a);
    else
        totals.removeActionFromCounts(a);
}
