#pragma once

#include "core/UclEntry.h"

#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QString>

// The credential document: accounts by (server id, account name) and the
// enciphered keys of encrypted sync settings by setting id.
class UclStore
{
public:
    using AccountId = QPair<QString, QString>;

    // Throws std::runtime_error "Cannot read UCL ..." for a document that
    // cannot be read; the empty text is an empty document.
    static UclStore parse(const QString &text);
    QString toString() const;

    bool fromJsonObject(const QJsonObject &object);
    QJsonObject toJsonObject() const;

    QMap<AccountId, UclEntry> entries;
    QMap<int, QString> localKeys;
    QString errorString;
};
