#include "passwords/PasswordController.h"

PasswordController::PasswordController(ISession *session, IPasswordRI *passwordRI, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_passwordRI(passwordRI)
{
}
