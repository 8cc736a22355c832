/*
 * Builds the sorted list of safes from the service's answer, all or nothing: one bad element fails
 * the whole answer and safes keeps its earlier content.
 */
#include "database/FilesafesTO_v2.h"

#include "connection/base/JsonReader.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

bool FilesafesTO_v2::fromJson(const QJsonObject &object)
{
    bool ok = false;
    QString errorText;
    const QJsonArray array = JsonReader::getArray(object, QStringLiteral("filesafes"), true, &ok, &errorText);
    if (!ok) {
        error = errorText;
        return false;
    }
    QList<FilesafeTO_v2> list;
    for (const QJsonValue &value : array) {
        const QJsonObject element = JsonReader::toObject(value, &ok, &errorText);
        if (!ok) {
            error = errorText;
            return false;
        }
        FilesafeTO_v2 safe;
        if (!safe.fromJson(element)) {
            error = safe.errorText();
            return false;
        }
        list.append(safe);
    }
    // Entries with equal type and name may end up in either order, since std::sort is not stable.
    std::sort(list.begin(), list.end());
    safes = list;
    return true;
}

QString FilesafesTO_v2::accessOf(const QString &safeId) const
{
    QString access;
    for (const FilesafeTO_v2 &safe : safes) {
        // No early exit, so with duplicates the later entry in the sorted list wins: r followed by
        // rw gives rw.
        if (safe.safeId == safeId)
            access = safe.access;
    }
    return access;
}

QString FilesafesTO_v2::toString() const
{
    QStringList texts;
    for (const FilesafeTO_v2 &safe : safes)
        texts.append(safe.toString());
    return QStringLiteral("filesafes:[") + texts.join(QLatin1Char('\'')) + QLatin1Char(']');
}
