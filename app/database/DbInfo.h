#pragma once

#include <QString>
#include <QtGlobal>

// The installation's identity row of db_info.
class DbInfo
{
public:
    DbInfo();
    DbInfo(const QString &dbVersion, const QString &deviceId, const QString &deviceName,
           const QString &creationTime);

    qint64 id() const { return m_id; }
    void setId(qint64 id) { m_id = id; }
    QString dbVersion() const { return m_dbVersion; }
    QString deviceId() const { return m_deviceId; }
    QString deviceName() const { return m_deviceName; }
    QString creationTime() const { return m_creationTime; }

    // By id when both have one, otherwise by version text.
    bool operator<(const DbInfo &other) const;

private:
    qint64 m_id = 0;
    QString m_dbVersion;
    QString m_deviceId;
    QString m_deviceName;
    QString m_creationTime;
};
