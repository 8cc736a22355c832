#include "sync/ActionCounts.h"

#include "sync/SyncAction.h"

ActionCounts ActionCounts::of(const QList<SyncAction> &actions)
{
    ActionCounts counts;
    for (const SyncAction &a : actions)
        counts.add(a);
    return counts;
}

void ActionCounts::count(const SyncAction &a, int sign)
{
    switch (a.actionType) {
    case SyncAction::ActionUndefined:
    case SyncAction::NoAction:
    case SyncAction::UpdateSyncState:
    case SyncAction::RemoveSyncState:
    case SyncAction::Resolve:
        break;
    default:
        if (!a.executed && !a.requestPending && !a.skipped && a.status != SyncAction::STATUS_OK)
            toDo += sign;
        break;
    }
    errors += a.isError() ? sign : 0;
    reportedSkips += a.actionType == SyncAction::NoAction && a.status == SyncAction::WARN_SKIPPED ? sign : 0;
    remoteFileDeletes += a.actionType == SyncAction::DeleteRemoteFile ? sign : 0;
    remoteFolderDeletes += a.actionType == SyncAction::DeleteRemoteDir ? sign : 0;
    if (sign > 0)
        totals.addActionToCounts(a);
    else
        totals.removeActionFromCounts(a);
}
