/*
 * Reads loginState and then code; when loginState fails, code is left untouched and errorText
 * holds the reason.
 */
#include "connection/TanMethodResponseTO.h"

#include "connection/base/JsonReader.h"

bool TanMethodResponseTO::fromJson(const QJsonObject &data)
{
    bool ok = false;
    loginState = JsonReader::getString(data, QStringLiteral("loginState"), true, &ok, &errorText);
    if (!ok)
        return false;
    code = JsonReader::getString(data, QStringLiteral("code"), false, &ok, &errorText);
    return ok;
}
