#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Reply data of the client version check.
class ClientVersionTO_v1
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const;

    QString name;
    QString versionCompatible;
    QString versionLatest;
    QString errorText;
};

Q_DECLARE_METATYPE(ClientVersionTO_v1)
