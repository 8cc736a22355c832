/*
 * Value without setters: its fields are given at construction and change later only when a whole
 * object is assigned.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One executed action of one sync run.
class SyncHistoryObject
{
public:
    SyncHistoryObject();
    SyncHistoryObject(qint64 id, qint64 syncHistoryId, const QString &localDir, const QString &remoteDir,
                      const QString &type, int state, int action, const QDateTime &timestamp);

    qint64 id() const { return m_id; }
    qint64 syncHistoryId() const { return m_syncHistoryId; }
    QString localDir() const { return m_localDir; }
    QString remoteDir() const { return m_remoteDir; }
    QString type() const { return m_type; }
    int state() const { return m_state; }
    int action() const { return m_action; }
    QDateTime timestamp() const { return m_timestamp; }

private:
    qint64 m_id = 0;
    qint64 m_syncHistoryId = 0;
    QString m_localDir;
    QString m_remoteDir;
    QString m_type;
    // The same default as SyncHistoryAction::status, so an object not filled from a row differs
    // from one with state 0.
    int m_state = -1;
    int m_action = 0;
    QDateTime m_timestamp;
};
