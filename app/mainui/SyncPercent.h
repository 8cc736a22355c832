#pragma once

#include <QtGlobal>

// Executed share of a run's actions in whole percent, rounded as the status
// bar and the tray show it; only meaningful while total is above 0.
inline int syncPercent(int processed, int total)
{
    return (processed * 1000 + 5) / (total * 10);
}

// The same while the run is still at work: the engine counts an action when
// it starts, so the last transfer would read 100 % before it has finished.
inline int runningSyncPercent(int processed, int total)
{
    return qMin(99, syncPercent(processed, total));
}
