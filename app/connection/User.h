#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One local account: the row of the table "user" for one account name on one server.
// A record is always replaced as a whole, so it has no setters.
class User
{
public:
    User();
    User(qint64 id, const QString &accountName, const QString &serverId, const QDateTime &lastLogin);
    User(const User &other) = default;
    User &operator=(const User &other) = default;

    qint64 id() const;
    QString accountName() const;
    QString serverId() const;
    QDateTime lastLogin() const;

private:
    qint64 m_id;
    QString m_accountName;
    QString m_serverId;
    QDateTime m_lastLogin;
};
