/*
 * Turns raw JSON bytes into an object and reads typed values out of it, reporting each outcome
 * through two optional outputs, a flag and an error text. The getters share one sequence: lookup()
 * settles empty objects and missing keys, the getter checks the JSON type, then succeed() or
 * fail() sets the outputs. A failed read returns the default of its type, so callers need the flag
 * or the text to tell it from a real 0, false or empty value.
 */
#include "connection/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {

// Clears an old error text too, so one text variable can serve a series of reads and is filled
// only if the last one failed.
void succeed(bool *ok, QString *errorText)
{
    if (ok)
        *ok = true;
    if (errorText)
        errorText->clear();
}

void fail(bool *ok, QString *errorText, const QString &text)
{
    if (ok)
        *ok = false;
    if (errorText)
        *errorText = text;
}

// After Missing and Failed the outputs are already set and the getter just returns its default;
// after Found the getter still has to set them.
enum class Lookup { Missing, Found, Failed };

// The steps every getter shares: an empty object fails, a missing key fails
// a mandatory read and is a default success for an optional one.
Lookup lookup(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText,
              QJsonValue *value)
{
    // This applies to optional reads as well: an absent optional key is a success in an object
    // with other keys, but an error in an empty one.
    if (object.isEmpty()) {
        fail(ok, errorText, QStringLiteral("json object is empty"));
        return Lookup::Failed;
    }
    const auto it = object.constFind(key);
    if (it == object.constEnd()) {
        if (mandatory) {
            fail(ok, errorText, QStringLiteral("json object: missing key: '") + key + QLatin1Char('\''));
            return Lookup::Failed;
        }
        succeed(ok, errorText);
        return Lookup::Missing;
    }
    *value = it.value();
    return Lookup::Found;
}

// The ending starts with the quote that closes the key, giving for example: json object: key 'id':
// value is not a number.
void wrongType(bool *ok, QString *errorText, const QString &key, const char *ending)
{
    fail(ok, errorText, QStringLiteral("json object: key '") + key + QLatin1String(ending));
}

// Truncates toward zero; values outside the target range saturate instead of
// running into undefined behaviour.
template<typename T>
T truncated(double d)
{
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(d))
        return 0;
    const double t = std::trunc(d);
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The maximum of qint64 becomes 2^63 as a double, one more than the type holds, so equality
    // must saturate too. For int, 3e9 gives 2147483647 and -3.9 gives -3.
    if (t >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

const char notNumber[] = "': value is not a number";

} // namespace

QJsonObject JsonReader::parseObject(const QByteArray &data, bool *ok, QString *errorText)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (doc.isNull()) {
        fail(ok, errorText,
             QStringLiteral("json document parse error: %1 (code=%2, pos=%3)")
                 .arg(error.errorString())
                 .arg(static_cast<int>(error.error))
                 .arg(error.offset));
        return QJsonObject();
    }
    if (!doc.isObject()) {
        fail(ok, errorText, QStringLiteral("json document is not an object"));
        return QJsonObject();
    }
    const QJsonObject object = doc.object();
    // Refused here because lookup() would fail every later read of such an object anyway.
    if (object.isEmpty()) {
        fail(ok, errorText, QStringLiteral("json document is an empty object"));
        return QJsonObject();
    }
    succeed(ok, errorText);
    return object;
}

int JsonReader::getInt(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText)
{
    QJsonValue v;
    if (lookup(object, key, mandatory, ok, errorText, &v) != Lookup::Found)
        return 0;
    if (!v.isDouble()) {
        wrongType(ok, errorText, key, notNumber);
        return 0;
    }
    // Fractions and numbers out of range count as success: 2.7 is delivered as 2.
    succeed(ok, errorText);
    return truncated<int>(v.toDouble());
}

qint64 JsonReader::getInt64(const QJsonObject &object, const QString &key, bool mandatory, bool *ok,
                            QString *errorText)
{
    QJsonValue v;
    if (lookup(object, key, mandatory, ok, errorText, &v) != Lookup::Found)
        return 0;
    if (!v.isDouble()) {
        wrongType(ok, errorText, key, notNumber);
        return 0;
    }
    succeed(ok, errorText);
    // The number passes through a double, so integers beyond 2^53 can lose their last digits.
    return truncated<qint64>(v.toDouble());
}

bool JsonReader::getBool(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText)
{
    QJsonValue v;
    if (lookup(object, key, mandatory, ok, errorText, &v) != Lookup::Found)
        return false;
    // No conversion takes place: the number 1 or the string "true" is a type error.
    if (!v.isBool()) {
        wrongType(ok, errorText, key, "': value is not a boolean");
        return false;
    }
    succeed(ok, errorText);
    return v.toBool();
}

QString JsonReader::getString(const QJsonObject &object, const QString &key, bool mandatory, bool *ok,
                              QString *errorText)
{
    QJsonValue v;
    if (lookup(object, key, mandatory, ok, errorText, &v) != Lookup::Found)
        return QString();
    if (!v.isString()) {
        wrongType(ok, errorText, key, "': value is not a string");
        return QString();
    }
    succeed(ok, errorText);
    return v.toString();
}

QJsonObject JsonReader::getObject(const QJsonObject &object, const QString &key, bool mandatory, bool *ok,
                                  QString *errorText)
{
    QJsonValue v;
    if (lookup(object, key, mandatory, ok, errorText, &v) != Lookup::Found)
        return QJsonObject();
    // An explicit null counts as absent here for optional reads; the other getters report it as a
    // wrong type.
    if (v.isNull() && !mandatory) {
        succeed(ok, errorText);
        return QJsonObject();
    }
    if (!v.isObject()) {
        wrongType(ok, errorText, key, "': value is not a json object");
        return QJsonObject();
    }
    succeed(ok, errorText);
    return v.toObject();
}

QJsonArray JsonReader::getArray(const QJsonObject &object, const QString &key, bool mandatory, bool *ok,
                                QString *errorText)
{
    QJsonValue v;
    if (lookup(object, key, mandatory, ok, errorText, &v) != Lookup::Found)
        return QJsonArray();
    if (!v.isArray()) {
        wrongType(ok, errorText, key, "': value is not a json array");
        return QJsonArray();
    }
    succeed(ok, errorText);
    return v.toArray();
}

// Unlike parseObject(), this accepts an object without keys.
QJsonObject JsonReader::toObject(const QJsonValue &value, bool *ok, QString *errorText)
{
    if (value.isUndefined()) {
        fail(ok, errorText, QStringLiteral("json value: undefinded"));
        return QJsonObject();
    }
    if (!value.isObject()) {
        fail(ok, errorText, QStringLiteral("json value: is not a json object"));
        return QJsonObject();
    }
    succeed(ok, errorText);
    return value.toObject();
}
