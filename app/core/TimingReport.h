#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QString>

// Build-time switch of the timing report; off in the delivered client.
constexpr bool timingEnabled = false;

struct TimingEntry
{
    static constexpr int kept = 32;

    int count = 0;
    int durations[kept] = {}; // newest first
    int totalMs = 0;
    int startMs = 0; // milliseconds since midnight at the last begin; 0: not started

    void addDuration(int ms);
};

// The named stopwatches behind TimingReport; usable on its own.
class TimingTable
{
public:
    void begin(const QString &name);
    void end(const QString &name);
    void count(const QString &name);
    void add(const QString &name, int ms);
    void report() const;

    QMap<QString, TimingEntry> entries() const { return m_entries; }

private:
    QMap<QString, TimingEntry> m_entries;
};

// Process-wide stopwatches for slow phases; does nothing unless timingEnabled.
class TimingReport
{
public:
    static void begin(const QString &name);
    static void end(const QString &name);
    static void report();

    // The process-wide table.
    static TimingTable &table();
};

// Adds the time from its construction to its destruction under its name.
class ScopedTiming
{
public:
    explicit ScopedTiming(const QString &name);
    ~ScopedTiming();

    ScopedTiming(const ScopedTiming &) = delete;
    ScopedTiming &operator=(const ScopedTiming &) = delete;

private:
    QString m_name;
    QElapsedTimer m_timer;
};
