#pragma once

#include <QtGlobal>

#include <functional>

// A clock of seconds since 1970 that moves only when the test says so.
class ManualClock
{
public:
    explicit ManualClock(qint64 start = 1700000000)
        : now(start)
    {
    }

    std::function<qint64()> function()
    {
        return [this]() { return now; };
    }
    void advance(qint64 seconds) { now += seconds; }

    qint64 now;
};
