#pragma once

#include <QObject>

class IPasswordRI;
class ISession;

// Keeps the password list and encrypts and decrypts entries.
class PasswordController : public QObject
{
    Q_OBJECT
public:
    PasswordController(ISession *session, IPasswordRI *passwordRI, QObject *parent = nullptr);

private:
    ISession *m_session;
    IPasswordRI *m_passwordRI;
};
