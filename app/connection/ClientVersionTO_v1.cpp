/*
 * Reads the three strings of a version reply from JSON, stopping at the first one that fails and
 * passing errorText to the reader for the reason.
 */
#include "connection/ClientVersionTO_v1.h"

#include "connection/base/JsonReader.h"

bool ClientVersionTO_v1::fromJson(const QJsonObject &data)
{
    bool ok = false;
    const QString readName = JsonReader::getString(data, QStringLiteral("name"), true, &ok, &errorText);
    if (!ok)
        return false;
    const QString readCompatible =
        JsonReader::getString(data, QStringLiteral("version_compatible"), true, &ok, &errorText);
    if (!ok)
        return false;
    const QString readLatest = JsonReader::getString(data, QStringLiteral("version_latest"), true, &ok, &errorText);
    if (!ok)
        return false;
    // Assigned only after all three reads succeeded, so a failed parse keeps the earlier values.
    name = readName;
    versionCompatible = readCompatible;
    versionLatest = readLatest;
    return true;
}

QString ClientVersionTO_v1::errorString() const
{
    return errorText;
}
