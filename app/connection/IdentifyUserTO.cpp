/*
 * Reads three mandatory strings in turn and stops at the first failure, leaving its reason in
 * errorText and any earlier fields already set.
 */
#include "connection/IdentifyUserTO.h"

#include "connection/base/JsonReader.h"

bool IdentifyUserTO::fromJson(const QJsonObject &data)
{
    bool ok = false;
    loginState = JsonReader::getString(data, QStringLiteral("loginState"), true, &ok, &errorText);
    if (!ok)
        return false;
    salt = JsonReader::getString(data, QStringLiteral("salt"), true, &ok, &errorText);
    if (!ok)
        return false;
    b = JsonReader::getString(data, QStringLiteral("b"), true, &ok, &errorText);
    return ok;
}
