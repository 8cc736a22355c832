#pragma once

#include <QByteArray>

#include <memory>

// Reverses the platform's per-user data protection of values that older
// versions of the client stored.
class UserDataProtection
{
public:
    virtual ~UserDataProtection() = default;

    // False when the value cannot be unprotected.
    virtual bool unprotect(const QByteArray &protectedValue, QByteArray *clear) = 0;

    static std::unique_ptr<UserDataProtection> create();
};
