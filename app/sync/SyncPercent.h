#pragma once

#include <QtGlobal>

// Executed share of a run's actions in whole percent as the status bar, the
// tray and the folder rows show it; only meaningful while total is above 0.
// 64 bits so that no count can overflow the product.
inline int syncPercent(qint64 processed, qint64 total)
{
    return int((processed * 1000 + 5) / (total * 10));
}

// The same while the run is still at work: the engine counts an action when
// it starts, so the last transfer would read 100 % before it has finished.
inline int runningSyncPercent(qint64 processed, qint64 total)
{
    return qMin(99, syncPercent(processed, total));
}
