#pragma once

// Executed share of a run's actions in whole percent, rounded as the status
// bar and the tray show it; only meaningful while total is above 0.
inline int syncPercent(int processed, int total)
{
    return (processed * 1000 + 5) / (total * 10);
}
