/*
 * Holds the four values given at construction and returns copies of them.
 */
#include "connection/User.h"

// The default record has id 0, texts that are empty but not null, and an invalid lastLogin.
User::User()
    : m_id(0)
    , m_accountName(QLatin1String(""))
    , m_serverId(QLatin1String(""))
{
}

User::User(qint64 id, const QString &accountName, const QString &serverId, const QDateTime &lastLogin)
    : m_id(id)
    , m_accountName(accountName)
    , m_serverId(serverId)
    , m_lastLogin(lastLogin)
{
}

qint64 User::id() const
{
    return m_id;
}

QString User::accountName() const
{
    return m_accountName;
}

QString User::serverId() const
{
    return m_serverId;
}

QDateTime User::lastLogin() const
{
    return m_lastLogin;
}
