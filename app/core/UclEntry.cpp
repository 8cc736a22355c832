/*
 * Converts one account between its fields and a JSON object. Reading collects all values in locals
 * first, so an object that cannot be read leaves the old fields untouched and changes only
 * errorString.
 */
#include "core/UclEntry.h"

#include "connection/base/JsonReader.h"

UclEntry::UclEntry(const QString &server, const QString &name, const QString &pw, const QString &kestrix)
    : server(server)
    , name(name)
    , pw(pw)
    , kestrix(kestrix)
{
}

bool UclEntry::fromJsonObject(const QJsonObject &object)
{
    bool ok = false;
    QString error;
    const QString readServer = JsonReader::getString(object, QStringLiteral("server"), true, &ok, &error);
    if (ok) {
        const QString readName = JsonReader::getString(object, QStringLiteral("name"), true, &ok, &error);
        if (ok) {
            const QString readPw = JsonReader::getString(object, QStringLiteral("pw"), true, &ok, &error);
            if (ok) {
                // The one key read with false here, in line with toJsonObject(), which leaves it
                // out when empty.
                const QString readKestrix = JsonReader::getString(object, QStringLiteral("kestrix"), false, &ok, &error);
                if (ok) {
                    server = readServer;
                    name = readName;
                    pw = readPw;
                    kestrix = readKestrix;
                }
            }
        }
    }
    // Replaced on every call, so no message of an earlier read remains.
    errorString = error;
    return ok;
}

QJsonObject UclEntry::toJsonObject() const
{
    QJsonObject object;
    object.insert(QStringLiteral("server"), server);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("pw"), pw);
    if (!kestrix.isEmpty())
        object.insert(QStringLiteral("kestrix"), kestrix);
    return object;
}

bool UclEntry::isValid() const
{
    // pw and kestrix may be empty. Reading does not make this check.
    return !server.isEmpty() && !name.isEmpty();
}
