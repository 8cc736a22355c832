/*
 * Forwards every question about the user to the process-wide R9Session and stores nothing itself,
 * so callers get what the session reports at that moment.
 */
#include "database/SessionLoggedInUser.h"

#include "connection/R9Session.h"

qint64 SessionLoggedInUser::userId() const
{
    return R9Session::instance()->userId();
}

QString SessionLoggedInUser::accountName() const
{
    return R9Session::instance()->accountName();
}

QString SessionLoggedInUser::serverId() const
{
    return R9Session::instance()->serverId();
}

SessionLoggedInUser *SessionLoggedInUser::shared()
{
    static SessionLoggedInUser user;
    return &user;
}
