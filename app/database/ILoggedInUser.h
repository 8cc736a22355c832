#pragma once

#include <QString>
#include <QtGlobal>

// The logged-in user as the data-access objects see it: rows of one user are
// selected by this id, account name and server id. The session provides it.
class ILoggedInUser
{
public:
    virtual ~ILoggedInUser() = default;

    // Row id in the table user; 0 while nobody is logged in.
    virtual qint64 userId() const = 0;
    virtual QString accountName() const = 0;
    virtual QString serverId() const = 0;
};
