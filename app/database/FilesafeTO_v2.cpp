/*
 * Turns one JSON object of the service into a file safe and decides where it stands in a sorted
 * list. fromJson reads into locals first and fills the members together at the end, so a failure
 * halfway leaves the earlier values whole. The order comes from typeRank, which operator< consults
 * before it looks at names.
 */
#include "database/FilesafeTO_v2.h"

#include "connection/base/JsonReader.h"

namespace {

// A higher number comes earlier in the list. An unknown type gets 0 and so lands after the four
// known ones; operator< treats 0 as a group of its own.
int typeRank(const QString &type)
{
    if (type == QLatin1String("PRIVATE"))
        return 4;
    if (type == QLatin1String("TEAMSAFE"))
        return 3;
    if (type == QLatin1String("MAIL_IN"))
        return 2;
    if (type == QLatin1String("INBOX"))
        return 1;
    return 0;
}

} // namespace

FilesafeTO_v2::FilesafeTO_v2() = default;

bool FilesafeTO_v2::fromJson(const QJsonObject &object)
{
    using namespace JsonReader;
    bool ok = false;
    QString error;
    const QString id = getString(object, QStringLiteral("safe_id"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const QString type = getString(object, QStringLiteral("safe_type"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const QString name = getString(object, QStringLiteral("safe_name"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const QString letters = getString(object, QStringLiteral("access"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const qint64 quota = getInt64(object, QStringLiteral("storage_quota"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const qint64 used = getInt64(object, QStringLiteral("storage_used"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const QString expiry = getString(object, QStringLiteral("expiry_date"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const bool trash = getBool(object, QStringLiteral("has_trash"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const QString rootId = getString(object, QStringLiteral("root_folder_id"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const int role = getInt(object, QStringLiteral("role_type"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    const QString event = getString(object, QStringLiteral("last_event"), true, &ok, &error);
    if (!ok) { m_errorText = error; return false; }
    // Shown in the debug text only: a missing or odd value does not fail the safe.
    const QString modified = getString(object, QStringLiteral("last_mod"), true, &ok, &error);

    safeId = id;
    safeType = type;
    safeName = name;
    access = letters;
    storageQuota = quota;
    storageUsed = used;
    expiryDate = expiry;
    hasTrash = trash;
    rootFolderId = rootId;
    roleType = role;
    lastEvent = event;
    // ok still holds the result of the last_mod read, so no other read may come between the two.
    lastMod = ok ? modified : QString();
    m_errorText.clear();
    return true;
}

QString FilesafeTO_v2::toString() const
{
    // The multi-string form of arg replaces its markers in one pass, so a safe name containing %2
    // is printed as it is.
    return QStringLiteral("{safeId:'%1',type:'%2',name:'%3',access:'%4',storageQuota:'%5',storageUsed:'%6',"
                          "expiry_date:'%7',hasTrash:'%8',rootFolderId:'%9',")
               .arg(safeId, safeType, safeName, access, QString::number(storageQuota),
                    QString::number(storageUsed), expiryDate, QString::number(hasTrash ? 1 : 0), rootFolderId)
        + QStringLiteral("roleType:'%1',last_event:'%2',last_mod:'%3'}")
              .arg(QString::number(roleType), lastEvent, lastMod);
}

bool FilesafeTO_v2::operator<(const FilesafeTO_v2 &other) const
{
    // The higher rank sorts first: TEAMSAFE against INBOX compares 3 > 1 and gives true.
    const int rank = typeRank(safeType);
    const int otherRank = typeRank(other.safeType);
    if (rank != otherRank)
        return rank > otherRank;
    if (rank == 0)
        return safeType < other.safeType;
    // Compares by character code, so Zoo comes before alpha. Two safes with the same type and name
    // are equal for the sort, though operator== tells them apart by id.
    return safeName < other.safeName;
}
