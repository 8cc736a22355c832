#pragma once

class QString;

// The in-memory comparison with the password of the last login, with which
// the locked password safe is opened again.
class IPasswordHashCheck
{
public:
    virtual ~IPasswordHashCheck() = default;

    virtual bool checkPasswordHash(const QString &password) = 0;
};
