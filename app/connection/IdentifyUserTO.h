#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Reply data of the login step IDENTIFY_USER.
class IdentifyUserTO
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const { return errorText; }

    QString loginState;
    QString salt; // hex digits of the SRP salt
    QString b;    // hex digits of the service's public value
    QString errorText;
};

Q_DECLARE_METATYPE(IdentifyUserTO)
