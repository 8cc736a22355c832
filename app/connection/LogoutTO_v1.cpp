/*
 * Reads both fields into locals and assigns them only when both reads succeed, so a failed parse
 * changes nothing but errorText.
 */
#include "connection/LogoutTO_v1.h"

#include "connection/base/JsonReader.h"

bool LogoutTO_v1::fromJson(const QJsonObject &data)
{
    bool ok = false;
    const bool readSuccess = JsonReader::getBool(data, QStringLiteral("success"), true, &ok, &errorText);
    if (!ok)
        return false;
    const QString readMessage = JsonReader::getString(data, QStringLiteral("message"), false, &ok, &errorText);
    if (!ok)
        return false;
    success = readSuccess;
    message = readMessage;
    return true;
}
