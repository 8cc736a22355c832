/*
 * Collects the ids in reply order with duplicates kept; an element that is not a whole number
 * within int range becomes 0.
 */
#include "connection/PasswordIdListTO.h"

#include "connection/base/JsonReader.h"

#include <QJsonArray>

bool PasswordIdListTO::fromJson(const QJsonObject &data)
{
    bool ok = false;
    const QJsonArray array = JsonReader::getArray(data, QStringLiteral("password-ids"), true, &ok, &m_errorText);
    if (!ok)
        return false;
    for (const QJsonValue &element : array)
        m_ids.append(element.toInt(0));
    return true;
}
