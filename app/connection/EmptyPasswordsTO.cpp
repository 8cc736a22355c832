/*
 * Parses a limit and an array of entries from JSON into a list sorted by title. Any failure
 * rejects the whole reply and leaves the stored list and limit as they were.
 */
#include "connection/EmptyPasswordsTO.h"

#include "connection/base/JsonReader.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>

bool EmptyPasswordsTO::fromJson(const QJsonObject &data)
{
    bool ok = false;
    const int max = JsonReader::getInt(data, QStringLiteral("passwordsMax"), true, &ok, &m_errorText);
    if (!ok)
        return false;
    const QJsonArray array = JsonReader::getArray(data, QStringLiteral("passwords"), true, &ok, &m_errorText);
    if (!ok)
        return false;

    QList<EmptyPasswordTO> entries;
    for (const QJsonValue &element : array) {
        const QJsonObject object = JsonReader::toObject(element, &ok, &m_errorText);
        if (!ok)
            return false;
        EmptyPasswordTO entry;
        if (!entry.fromJson(object)) {
            // The entry records the reason in its own object, which is about to go away.
            m_errorText = entry.errorString();
            return false;
        }
        entries.append(entry);
    }
    // Upper case sorts before lower case, so "Zoo" precedes "apple"; entries with equal titles
    // have no guaranteed order.
    std::sort(entries.begin(), entries.end());

    m_passwords = entries;
    m_passwordsMax = max;
    return true;
}

QDebug operator<<(QDebug debug, const EmptyPasswordsTO &record)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "EmptyPasswordsTO(passwordsMax:" << record.passwordsMax() << ", passwords:"
                    << record.passwords() << ", errorString:" << record.errorString() << ')';
    return debug;
}
