#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Reply data of the login's concluding step; also read from replies with a failure status.
class ConcludeWithKeyTO
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const { return errorText; }

    QString loginState;
    QString errorText;
};

Q_DECLARE_METATYPE(ConcludeWithKeyTO)
