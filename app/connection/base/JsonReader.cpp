/*
 * Turns the bytes of a JSON reply into a checked object and reads single members of it as typed
 * values. parseObject() lets only a non-empty object through; the getters then hand readMember() a
 * test and a conversion for their type, so the rules for empty objects and missing keys live in
 * one place. No state is kept between calls. A failed read returns the type's default value, so a
 * caller needs ok to tell a failure from a real 0, false or empty string.
 */
#include "connection/base/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {

// Either pointer may be null. Clearing the text matters when one QString serves several reads: the
// message of an earlier failure would otherwise outlive a good read.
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

// The steps every getter shares: an empty object fails, a missing key fails
// a mandatory read and is a default success for an optional one, a member
// that accept() refuses fails with the getter's ending; anything else is
// converted.
template<typename T, typename Accept, typename Convert>
T readMember(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText,
             const char *ending, Accept accept, Convert convert)
{
    // Tested before the mandatory flag is looked at, so even an optional read fails on {}, while
    // an optional read of "b" in {"a":1} succeeds with the default.
    if (object.isEmpty()) {
        fail(ok, errorText, QStringLiteral("json object is empty"));
        return T();
    }
    const auto it = object.constFind(key);
    // Looking for the key itself keeps a missing key apart from one whose value is null; the
    // latter goes on to accept().
    if (it == object.constEnd()) {
        if (mandatory)
            fail(ok, errorText, QStringLiteral("json object: missing key: '") + key + QLatin1Char('\''));
        else
            succeed(ok, errorText);
        return T();
    }
    const QJsonValue value = it.value();
    if (!accept(value)) {
        fail(ok, errorText, QStringLiteral("json object: key '") + key + QLatin1String(ending));
        return T();
    }
    succeed(ok, errorText);
    return convert(value);
}

// Truncates toward zero; values outside the target range saturate instead of
// running into undefined behaviour.
template<typename T>
T truncated(double d)
{
    // NaN compares false with both bounds below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(d))
        return 0;
    // For int, -2.9 becomes -2 and 3000000000 becomes 2147483647.
    const double t = std::trunc(d);
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The largest qint64, 2^63 - 1, rounds up to 2^63 as a double, so the test must be >= to keep
    // 2^63 itself away from the cast.
    if (t >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

const char notNumber[] = "': value is not a number";

bool isNumber(const QJsonValue &v)
{
    return v.isDouble();
}

} // namespace

QJsonObject JsonReader::parseObject(const QByteArray &data, bool *ok, QString *errorText)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // A syntax error yields a null document, and error then holds the text, code and offset used
    // in the message.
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
    // Since {} is refused here, an object returned with ok set cannot trip the empty-object test
    // in readMember().
    if (object.isEmpty()) {
        fail(ok, errorText, QStringLiteral("json document is an empty object"));
        return QJsonObject();
    }
    succeed(ok, errorText);
    return object;
}

int JsonReader::getInt(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText)
{
    // A fraction is cut off, not refused: 7.9 reads as 7 with ok true, whereas the string "7"
    // fails.
    return readMember<int>(object, key, mandatory, ok, errorText, notNumber, isNumber,
                           [](const QJsonValue &v) { return truncated<int>(v.toDouble()); });
}

qint64 JsonReader::getInt64(const QJsonObject &object, const QString &key, bool mandatory, bool *ok,
                            QString *errorText)
{
    // The number passes through a double, so whole numbers are exact up to 2^53; 9007199254740993
    // reads as 9007199254740992.
    return readMember<qint64>(object, key, mandatory, ok, errorText, notNumber, isNumber,
                              [](const QJsonValue &v) { return truncated<qint64>(v.toDouble()); });
}

bool JsonReader::getBool(const QJsonObject &object, const QString &key, bool mandatory, bool *ok, QString *errorText)
{
    return readMember<bool>(
        object, key, mandatory, ok, errorText, "': value is not a boolean",
        [](const QJsonValue &v) { return v.isBool(); }, [](const QJsonValue &v) { return v.toBool(); });
}

QString JsonReader::getString(const QJsonObject &object, const QString &key, bool mandatory, bool *ok,
                              QString *errorText)
{
    return readMember<QString>(
        object, key, mandatory, ok, errorText, "': value is not a string",
        [](const QJsonValue &v) { return v.isString(); }, [](const QJsonValue &v) { return v.toString(); });
}

QJsonObject JsonReader::getObject(const QJsonObject &object, const QString &key, bool mandatory, bool *ok,
                                  QString *errorText)
{
    // null reads as an empty object, but only for an optional key.
    return readMember<QJsonObject>(
        object, key, mandatory, ok, errorText, "': value is not a json object",
        [mandatory](const QJsonValue &v) { return v.isObject() || (v.isNull() && !mandatory); },
        [](const QJsonValue &v) { return v.toObject(); });
}

QJsonArray JsonReader::getArray(const QJsonObject &object, const QString &key, bool mandatory, bool *ok,
                                QString *errorText)
{
    return readMember<QJsonArray>(
        object, key, mandatory, ok, errorText, "': value is not a json array",
        [](const QJsonValue &v) { return v.isArray(); }, [](const QJsonValue &v) { return v.toArray(); });
}

// Takes a bare value, such as an array element, so its texts name no key. Null is refused, and an
// empty object counts as success, unlike in parseObject().
QJsonObject JsonReader::toObject(const QJsonValue &value, bool *ok, QString *errorText)
{
    // Qt hands out an undefined value when a lookup finds nothing, for instance an array index out
    // of range; it gets its own text.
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
