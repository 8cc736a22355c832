/*
 * Reads status, message and data from a reply body in that order. The first read that fails ends
 * the parse, and fields filled before it keep their new values.
 */
#include "connection/ResponseEnvelope.h"

#include "connection/base/JsonReader.h"

bool ResponseEnvelope::parse(const QByteArray &body)
{
    bool ok = false;
    const QJsonObject object = JsonReader::parseObject(body, &ok, &errorText);
    if (!ok)
        return false;

    const int readStatus = JsonReader::getInt(object, QStringLiteral("status"), true, &ok, &errorText);
    if (!ok)
        return false;
    // Assigned only after a good read, so a failed one leaves status as it was.
    status = readStatus == 200 ? 0 : readStatus;

    const QString readMessage = JsonReader::getString(object, QStringLiteral("message"), false, &ok, &errorText);
    if (!ok)
        return false;
    message = readMessage;

    data = JsonReader::getObject(object, QStringLiteral("data"), false, &ok, &errorText);
    return ok;
}
