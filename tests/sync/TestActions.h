#pragma once

#include "sync/SyncAction.h"

// An action of a given kind and state, as the engine leaves it in a plan or
// after a run, for tests that count and report actions.
inline SyncAction action(SyncAction::ActionType type, const char *objectType, int status, bool executed = false,
                         bool skipped = false, bool pending = false)
{
    SyncAction a;
    a.actionType = type;
    a.objectType = QString::fromLatin1(objectType);
    if (executed)
        a.setExecuted(SyncAction::ActionStatus(status), QString());
    else
        a.status = SyncAction::ActionStatus(status);
    a.skipped = skipped;
    a.requestPending = pending;
    return a;
}
