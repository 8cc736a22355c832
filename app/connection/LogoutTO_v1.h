/*
 * Carries the outcome of a logout, with success staying true until a complete parse replaces it.
 */
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Reply data of the logout.
class LogoutTO_v1
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const { return errorText; }

    bool success = true;
    QString message;
    QString errorText;
};

Q_DECLARE_METATYPE(LogoutTO_v1)
