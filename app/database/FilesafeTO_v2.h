#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// One remote file safe, as the service lists it and as the table file_safe
// keeps it.
class FilesafeTO_v2
{
public:
    FilesafeTO_v2();

    // Fills every member, or changes nothing but errorText.
    bool fromJson(const QJsonObject &object);
    QString errorText() const { return m_errorText; }
    QString toString() const;

    // Same file safe: the ids alone decide.
    bool operator==(const FilesafeTO_v2 &other) const { return safeId == other.safeId; }
    // Display order: private safes, team spaces, mail-in spaces, inboxes,
    // other types; then by name.
    bool operator<(const FilesafeTO_v2 &other) const;

    QString safeId;
    QString safeType;
    QString safeName;
    QString access;
    qint64 storageQuota = 0;
    qint64 storageUsed = 0;
    QString expiryDate;
    bool hasTrash = false;
    QString rootFolderId;
    int roleType = 0;
    QString lastEvent;
    QString lastMod;

private:
    QString m_errorText;
};
