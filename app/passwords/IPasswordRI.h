#pragma once

#include "connection/Callback.h"
#include "connection/EmptyPasswordTO.h"
#include "connection/EmptyPasswordsTO.h"
#include "connection/Nothing.h"
#include "connection/PasswordIdListTO.h"
#include "passwords/PasswordTO.h"
#include "passwords/SinglePasswordTO.h"

#include <QObject>

// The six operations on the service's password resource. Each answers once,
// later, through its callback.
class IPasswordRI
{
public:
    virtual void getPasswords(Callback<EmptyPasswordsTO> callback) = 0;
    virtual void getPassword(qint32 id, Callback<SinglePasswordTO> callback) = 0;
    virtual void createPassword(PasswordTO record, Callback<EmptyPasswordTO> callback) = 0;
    virtual void checkBreached(SinglePasswordTO record, Callback<PasswordIdListTO> callback) = 0;
    virtual void deletePassword(QString id, Callback<Nothing> callback) = 0;
    virtual void updatePassword(PasswordTO record, Callback<EmptyPasswordTO> callback) = 0;

protected:
    // Never deleted through the interface.
    ~IPasswordRI() = default;
};

Q_DECLARE_INTERFACE(IPasswordRI, "IPasswordRI")
