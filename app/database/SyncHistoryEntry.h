/*
 * Plain value that carries a run from SyncHistoryDao to its callers; the setters change this copy
 * and not the database.
 */
#pragma once

#include <QDateTime>
#include <QtGlobal>

// One sync run: state 1 open, 2 cancelled, 3 finished; 0 stands for no run.
class SyncHistoryEntry
{
public:
    SyncHistoryEntry();
    SyncHistoryEntry(qint64 id, int state);
    SyncHistoryEntry(qint64 id, const QDateTime &startTime, const QDateTime &endTime, int state);

    qint64 id() const { return m_id; }
    QDateTime startTime() const { return m_startTime; }
    QDateTime endTime() const { return m_endTime; }
    int state() const { return m_state; }

    void setId(qint64 id) { m_id = id; }
    void setStartTime(const QDateTime &time) { m_startTime = time; }
    void setEndTime(const QDateTime &time) { m_endTime = time; }
    void setState(int state) { m_state = state; }

    // Both must be 0: a run whose insert failed has id 0 but state 1, and so does not count as
    // null.
    bool isNull() const { return m_id == 0 && m_state == 0; }

private:
    qint64 m_id = 0;
    QDateTime m_startTime;
    QDateTime m_endTime;
    int m_state = 0;
};
