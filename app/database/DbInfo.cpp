/*
 * Builds identity rows, whose id stays 0 until setId, and orders them.
 */
#include "database/DbInfo.h"

DbInfo::DbInfo() = default;

DbInfo::DbInfo(const QString &dbVersion, const QString &deviceId, const QString &deviceName,
               const QString &creationTime)
    : m_dbVersion(dbVersion)
    , m_deviceId(deviceId)
    , m_deviceName(deviceName)
    , m_creationTime(creationTime)
{
}

bool DbInfo::operator<(const DbInfo &other) const
{
    if (m_id != 0 && other.m_id != 0)
        return m_id < other.m_id;
    // Compared as text, not as numbers: "10" sorts before "9".
    return m_dbVersion < other.m_dbVersion;
}
