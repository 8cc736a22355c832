#pragma once

#include <QObject>

// Stands in for the application object where a view follows the
// application state (1 logged out or quitting, 2 logged in) or checks the
// login password.
class FakeAppState : public QObject
{
    Q_OBJECT

public:
    QString loginPassword;
    QStringList checked;

    Q_INVOKABLE bool checkPasswordHash(const QString &password)
    {
        checked << password;
        return !loginPassword.isEmpty() && password == loginPassword;
    }

signals:
    void appStateChanged(int newStatus);
};
