/*
 * Collects call counts and durations by name and prints them to the debug log. There are two ways
 * in: begin() and end() pair up through startMs in the table, while ScopedTiming keeps its own
 * timer and reports through count() and add(), so scopes of one name may nest. Empty names are
 * ignored by both.
 */
#include "core/TimingReport.h"

#include "core/TextUtil.h"

#include <QList>
#include <QTime>

namespace {

constexpr int dayMs = 24 * 60 * 60 * 1000;

int nowMs()
{
    return QTime::currentTime().msecsSinceStartOfDay();
}

} // namespace

void TimingEntry::addDuration(int ms)
{
    // Shifts from the end so that no value is overwritten before it has moved. The oldest of the
    // 32 drops out but stays part of totalMs.
    for (int i = kept - 1; i > 0; --i)
        durations[i] = durations[i - 1];
    durations[0] = ms;
    totalMs += ms;
}

void TimingTable::begin(const QString &name)
{
    if (name.isEmpty())
        return;
    // Works on a copy: a refused begin leaves the table as it was, and the first start keeps
    // running.
    TimingEntry entry = m_entries.value(name);
    if (entry.startMs != 0) {
        qWarning("TR: start time already set for: '%s'", qUtf8Printable(name));
        return;
    }
    ++entry.count;
    entry.startMs = qMax(1, nowMs()); // 0 would read as "not started"
    m_entries.insert(name, entry);
    qDebug("TR: %s begin", qUtf8Printable(name));
}

void TimingTable::end(const QString &name)
{
    if (name.isEmpty())
        return;
    TimingEntry entry = m_entries.value(name);
    if (entry.startMs == 0) {
        qWarning("TR: no valid start time for: '%s'", qUtf8Printable(name));
        return;
    }
    int elapsed = nowMs() - entry.startMs;
    // Started at 86399000 and ended at 500 gives -86398500; plus 86400000 that is 1500 ms.
    if (elapsed < 0)
        elapsed += dayMs; // across midnight
    entry.addDuration(elapsed);
    // Without this the next begin() of the name would be refused.
    entry.startMs = 0;
    m_entries.insert(name, entry);
    qDebug("TR: %s end, %d ms", qUtf8Printable(name), elapsed);
}

void TimingTable::count(const QString &name)
{
    if (name.isEmpty())
        return;
    // operator[] creates a missing entry with all its numbers at zero.
    ++m_entries[name].count;
}

void TimingTable::add(const QString &name, int ms)
{
    if (name.isEmpty())
        return;
    m_entries[name].addDuration(ms);
    qDebug("TR: %s called, %d ms", qUtf8Printable(name), ms);
}

void TimingTable::report() const
{
    qDebug("TR: report start (%d entries)", int(m_entries.size()));
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        const TimingEntry &e = it.value();
        // All 32 slots are printed, unused ones as 0.
        QList<int> durations;
        for (int d : e.durations)
            durations.append(d);
        qDebug("TR: %s called %d times, total %d ms, last: %s", qUtf8Printable(it.key()), e.count, e.totalMs,
               qUtf8Printable(joinNumbers(durations, QLatin1Char(','))));
    }
    qDebug("TR: report end");
}

TimingTable &TimingReport::table()
{
    static TimingTable instance;
    return instance;
}

void TimingReport::begin(const QString &name)
{
    if (timingEnabled)
        table().begin(name);
}

void TimingReport::end(const QString &name)
{
    if (timingEnabled)
        table().end(name);
}

void TimingReport::report()
{
    if (timingEnabled)
        table().report();
}

ScopedTiming::ScopedTiming(const QString &name)
    : m_name(name)
{
    if (!timingEnabled)
        return;
    m_timer.start();
    // Counted at the start, so a scope that is still running already shows in a report.
    TimingReport::table().count(m_name);
}

ScopedTiming::~ScopedTiming()
{
    if (timingEnabled && !m_name.isEmpty())
        TimingReport::table().add(m_name, static_cast<int>(m_timer.elapsed()));
}
