#pragma once

#include "connection/GenericRI.h"
#include "passwords/IPasswordRI.h"

class AppLocations;

// Speaks to the service's password resource. Knows nothing of encryption:
// passwords arrive here already in transport form.
class PasswordRI : public GenericRI, public IPasswordRI
{
    Q_OBJECT
    Q_INTERFACES(IPasswordRI)

public:
    PasswordRI(AppLocations *appLocations, ISession *session, QObject *parent = nullptr);

    void getPasswords(Callback<EmptyPasswordsTO> callback) override;
    void getPassword(qint32 id, Callback<SinglePasswordTO> callback) override;
    void createPassword(PasswordTO record, Callback<EmptyPasswordTO> callback) override;
    void checkBreached(SinglePasswordTO record, Callback<PasswordIdListTO> callback) override;
    void deletePassword(QString id, Callback<Nothing> callback) override;
    void updatePassword(PasswordTO record, Callback<EmptyPasswordTO> callback) override;

    QString basePath() const;

private:
    AppLocations *appLocations;
};
