/*
 * Looks up the row for an account name and server id, stamps its login time and returns it as a
 * User. The first select decides between an update and an insert, and a last select reads the row
 * back whichever branch ran. All statements are run through the given R9Database, which must
 * outlive this object because only a raw pointer to it is kept.
 */
#include "database/UserDao.h"

#include "database/R9Database.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The column order matters: the final read picks values 0 to 3 by position, so the account name
// must stay before the server id, unlike in the first lookup.
const char *const selectUser =
    "SELECT   id,   account_name,   server_id,   last_login FROM user "
    "WHERE account_name = :account_name AND server_id =:server_id ";
}

UserDao::UserDao(R9Database *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

User UserDao::loadOrCreateUser(const QString &accountName, const QString &serverId)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT   id,   server_id,   account_name,   last_login FROM user "
                                 "WHERE account_name = :account_name AND server_id =:server_id "));
    query.bindValue(QStringLiteral(":account_name"), accountName);
    query.bindValue(QStringLiteral(":server_id"), serverId);
    const bool found = m_db->exec(query) && query.next();
    const qint64 foundId = found ? query.value(0).toLongLong() : 0;
    // Ends the select before the write to the same table; foundId was copied first because the
    // row's values cannot be read after this.
    query.finish();

    if (found) {
        QSqlQuery update;
        update.prepare(QStringLiteral("UPDATE user SET last_login = :last_login WHERE id = :id"));
        update.bindValue(QStringLiteral(":last_login"), now);
        update.bindValue(QStringLiteral(":id"), foundId);
        m_db->exec(update);
    } else {
        QSqlQuery insert;
        insert.prepare(QStringLiteral("INSERT INTO user (  server_id,   account_name,   last_login) "
                                      "VALUES (  :server_id,   :account_name,   :last_login)"));
        insert.bindValue(QStringLiteral(":server_id"), serverId);
        insert.bindValue(QStringLiteral(":account_name"), accountName);
        insert.bindValue(QStringLiteral(":last_login"), now);
        m_db->exec(insert);
    }

    QSqlQuery load;
    load.prepare(QString::fromLatin1(selectUser));
    load.bindValue(QStringLiteral(":account_name"), accountName);
    load.bindValue(QStringLiteral(":server_id"), serverId);
    if (m_db->exec(load) && load.next()) {
        return User(load.value(0).toLongLong(), load.value(1).toString(), load.value(2).toString(),
                    R9Database::toDateTime(load.value(3)));
    }
    return User();
}
