#pragma once

#include "connection/User.h"

#include <QObject>

class R9Database;

// The table user: one row per account name and server id.
class UserDao : public QObject
{
    Q_OBJECT
public:
    explicit UserDao(R9Database *db, QObject *parent = nullptr);

    // Finds or creates the row and stamps its last login; a default User
    // (id 0) when no row can be read back.
    User loadOrCreateUser(const QString &accountName, const QString &serverId);

private:
    R9Database *m_db;
};
