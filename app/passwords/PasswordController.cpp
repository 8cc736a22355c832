#include "passwords/PasswordController.h"

#include <QSettings>

bool PasswordController::isShowPwdSafe() const
{
    return QSettings().value(QStringLiteral("app/show_pwd_safe"), true).toBool();
}

void PasswordController::setShowPwdSafe(bool show)
{
    QSettings().setValue(QStringLiteral("app/show_pwd_safe"), show);
}
