#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Typed reads of JSON replies. Every function reports success through ok and
// leaves a fixed error text in errorText (empty on success), so a reader can
// stop at the first failure and pass the text on.
namespace JsonReader {

QJsonObject parseObject(const QByteArray &data, bool *ok, QString *errorText);

int getInt(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText);
qint64 getInt64(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText);
bool getBool(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText);
QString getString(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText);
// An optional key whose value is null reads as an empty object.
QJsonObject getObject(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText);
QJsonArray getArray(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText);

QJsonObject toObject(const QJsonValue &value, bool *ok, QString *errorText);

} // namespace JsonReader
