/*
 * Takes the values in the order in which SyncHistoryDao::getSyncHistoryObjects selects them; the
 * three neighbouring strings can be swapped without a compile error.
 */
#include "database/SyncHistoryObject.h"

SyncHistoryObject::SyncHistoryObject() = default;

SyncHistoryObject::SyncHistoryObject(qint64 id, qint64 syncHistoryId, const QString &localDir,
                                     const QString &remoteDir, const QString &type, int state, int action,
                                     const QDateTime &timestamp)
    : m_id(id)
    , m_syncHistoryId(syncHistoryId)
    , m_localDir(localDir)
    , m_remoteDir(remoteDir)
    , m_type(type)
    , m_state(state)
    , m_action(action)
    , m_timestamp(timestamp)
{
}
