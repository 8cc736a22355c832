/*
 * Reads one string, loginState, which is assigned even when the read fails.
 */
#include "connection/ConcludeWithKeyTO.h"

#include "connection/base/JsonReader.h"

bool ConcludeWithKeyTO::fromJson(const QJsonObject &data)
{
    bool ok = false;
    loginState = JsonReader::getString(data, QStringLiteral("loginState"), true, &ok, &errorText);
    return ok;
}
