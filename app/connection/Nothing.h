#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Value of replies that carry no data.
class Nothing
{
public:
    bool fromJson(const QJsonObject &data)
    {
        Q_UNUSED(data);
        return true;
    }
    QString errorString() const { return QString(); }
};

Q_DECLARE_METATYPE(Nothing)
