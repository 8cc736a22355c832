#pragma once

#include "sync/ProgressInfo.h"

#include <QList>

class SyncAction;

// What the scheduler and the execution ask of a run's action list, counted
// in one pass: 100,000 actions take some tens of milliseconds a pass, so the
// plan counts them on its worker and each change is added or taken back.
class ActionCounts
{
public:
    static ActionCounts of(const QList<SyncAction> &actions);

    void add(const SyncAction &action) { count(action, 1); }
    void remove(const SyncAction &action) { count(action, -1); }

    int toDo = 0;
    int errors = 0;
    // Paths left alone on purpose that the user still learns of.
    int reportedSkips = 0;
    int remoteFileDeletes = 0;
    int remoteFolderDeletes = 0;
    int localFileDeletes = 0;
    int localFolderDeletes = 0;
    // The progress counters of the whole list.
    ProgressInfo totals;

private:
    void count(const SyncAction &action, int sign);
};
