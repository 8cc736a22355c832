#pragma once

#include "database/ILoggedInUser.h"

// The user logged in on the process's server session.
class SessionLoggedInUser : public ILoggedInUser
{
public:
    qint64 userId() const override;
    QString accountName() const override;
    QString serverId() const override;

    // One shared instance for the stores built without an explicit user.
    static SessionLoggedInUser *shared();
};
