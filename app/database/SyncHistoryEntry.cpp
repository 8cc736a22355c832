/*
 * Builds an entry that is null, just opened with both times still invalid, or complete as read
 * back.
 */
#include "database/SyncHistoryEntry.h"

SyncHistoryEntry::SyncHistoryEntry() = default;

SyncHistoryEntry::SyncHistoryEntry(qint64 id, int state)
    : m_id(id)
    , m_state(state)
{
}

SyncHistoryEntry::SyncHistoryEntry(qint64 id, const QDateTime &startTime, const QDateTime &endTime, int state)
    : m_id(id)
    , m_startTime(startTime)
    , m_endTime(endTime)
    , m_state(state)
{
}
