/*
 * Drops the stored state whenever the account name or server entry changes.
 */
#include "core/Storage.h"

void Storage::setUser(ServerInfo *server, const QString &accountName)
{
    if (accountName == m_accountName && server == m_server)
        return;
    discardAll();
    m_accountName = accountName;
    m_server = server;
}
