/*
 * Reads and writes the credential document as JSON text. parse() goes through fromJsonObject(),
 * which fills the two maps item by item, and toString() goes through toJsonObject(), which writes
 * them back in key order. One item that cannot be read fails the whole document.
 */
#include "core/UclStore.h"

#include "connection/base/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

// Either returns a complete store or throws, so the caller never gets the partly filled maps that
// a failed read leaves behind.
UclStore UclStore::parse(const QString &text)
{
    UclStore store;
    if (text.isEmpty())
        return store;
    bool ok = false;
    const QJsonObject object = JsonReader::parseObject(text.toUtf8(), &ok, &store.errorString);
    if (!ok || !store.fromJsonObject(object))
        throw std::runtime_error(QStringLiteral("Cannot read UCL %1").arg(store.errorString).toStdString());
    return store;
}

QString UclStore::toString() const
{
    return QString::fromUtf8(QJsonDocument(toJsonObject()).toJson(QJsonDocument::Compact));
}

// Adds to what the maps already hold and does not clear them; after false they keep the items read
// so far.
bool UclStore::fromJsonObject(const QJsonObject &object)
{
    bool ok = false;
    const QJsonArray list = JsonReader::getArray(object, QStringLiteral("uclist"), false, &ok, &errorString);
    if (!ok)
        return false;
    for (const QJsonValue &value : list) {
        const QJsonObject item = JsonReader::toObject(value, &ok, &errorString);
        if (!ok)
            return false;
        UclEntry entry;
        if (!entry.fromJsonObject(item)) {
            // Carried over because parse() puts this text into its exception.
            errorString = entry.errorString;
            return false;
        }
        // A second account with the same server and name replaces the first.
        entries.insert(AccountId(entry.server, entry.name), entry);
    }

    // Damaged drive keys make the document unreadable like any other damage:
    // dropping them here would let the next save write the document without them.
    const QJsonArray keys = JsonReader::getArray(object, QStringLiteral("localKeys"), false, &ok, &errorString);
    if (!ok)
        return false;
    for (const QJsonValue &value : keys) {
        const QJsonObject item = JsonReader::toObject(value, &ok, &errorString);
        if (!ok)
            return false;
        const int id = JsonReader::getInt(item, QStringLiteral("id"), true, &ok, &errorString);
        if (!ok)
            return false;
        const QString key = JsonReader::getString(item, QStringLiteral("key"), true, &ok, &errorString);
        if (!ok)
            return false;
        localKeys.insert(id, key);
    }
    return true;
}

QJsonObject UclStore::toJsonObject() const
{
    QJsonArray list;
    // The map key is not written: server and name come from the entry itself, so the two must
    // agree.
    for (const UclEntry &entry : entries)
        list.append(entry.toJsonObject());
    QJsonObject object;
    // Written even when empty, unlike localKeys: an empty store gives {"uclist":[]}.
    object.insert(QStringLiteral("uclist"), list);
    if (!localKeys.isEmpty()) {
        QJsonArray keys;
        for (auto it = localKeys.constBegin(); it != localKeys.constEnd(); ++it) {
            QJsonObject key;
            key.insert(QStringLiteral("id"), it.key());
            key.insert(QStringLiteral("key"), it.value());
            keys.append(key);
        }
        object.insert(QStringLiteral("localKeys"), keys);
    }
    return object;
}
