#pragma once

#include "connection/TwoFactorMethod.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Reply data of the login step VERIFY_M1, with the offered second-factor methods.
class VerifyM1TO
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const { return errorText; }

    QString loginState;
    QString m2; // hex digits of the service's proof
    TwoFactorMethodMap supported2faMethods;
    QString mobilePhoneNumber;
    QString errorText;
};

Q_DECLARE_METATYPE(VerifyM1TO)
