#pragma once

#include "database/FilesafeTO_v2.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The user's file safes as the service lists them, in display order.
class FilesafesTO_v2
{
public:
    bool fromJson(const QJsonObject &object);
    QString errorString() const { return error; }
    // The access letters of the last safe with this id; empty when none.
    QString accessOf(const QString &safeId) const;
    QString toString() const;

    QList<FilesafeTO_v2> safes;
    QString error;
};
