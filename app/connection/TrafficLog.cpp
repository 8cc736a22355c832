/*
 * Turns requests, replies and JSON bodies into log text, with secret values replaced by
 * trafficMask(). Both header functions gather name and value pairs and pass them to headerLines,
 * each with its own names to mask. JSON is masked by a regular expression, not a parser, so
 * incomplete text can be handled too.
 */
#include "connection/TrafficLog.h"

#include <QMetaEnum>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(requestTrafficCategory, "net.traffic")

QString trafficMask()
{
    return QStringLiteral("***");
}

namespace {

QStringList headerLines(const QList<QPair<QByteArray, QByteArray>> &pairs, const QStringList &maskedNames)
{
    QStringList lines;
    for (const auto &pair : pairs) {
        const QString name = QString::fromUtf8(pair.first);
        bool masked = false;
        for (const QString &m : maskedNames) {
            // HTTP header names ignore case, so "cookie" has to be masked just like "Cookie".
            if (name.compare(m, Qt::CaseInsensitive) == 0) {
                masked = true;
                break;
            }
        }
        lines << name + QStringLiteral(": ") + (masked ? trafficMask() : QString::fromUtf8(pair.second));
    }
    return lines;
}

} // namespace

QStringList requestHeaderLines(const QNetworkRequest &request)
{
    QList<QPair<QByteArray, QByteArray>> pairs;
    const QList<QByteArray> names = request.rawHeaderList();
    for (const QByteArray &name : names)
        pairs.append(qMakePair(name, request.rawHeader(name)));
    return headerLines(pairs, {QStringLiteral("Cookie"), QStringLiteral("X-XSRF-TOKEN")});
}

QStringList replyHeaderLines(QNetworkReply *reply)
{
    if (!reply)
        return QStringList();
    return headerLines(reply->rawHeaderPairs(), {QStringLiteral("Set-Cookie"), QStringLiteral("Cookie")});
}

QString networkErrorName(QNetworkReply::NetworkError error)
{
    const QMetaObject &mo = QNetworkReply::staticMetaObject;
    const QMetaEnum me = mo.enumerator(mo.indexOfEnumerator("NetworkError"));
    // valueToKey gives null for a number without an enumerator, which leads to the "undefined[n]"
    // text.
    const char *key = me.valueToKey(static_cast<int>(error));
    if (key)
        return QString::fromLatin1(key);
    return QStringLiteral("undefined[%1]").arg(static_cast<int>(error));
}

// Group 1 keeps the key, the colon and the spacing, so "tan" : "12" becomes "tan" : "***". The
// closing quote is optional in the pattern, so a value cut off at the end of the text is masked as
// well.
QByteArray maskSecretsInJson(const QByteArray &json)
{
    // A string value of one of the secret keys, escapes inside the value included.
    static const QRegularExpression secretValue(QStringLiteral(
        "(\"(?:a|b|salt|m1|m2|userKey|tan|deviceName|password)\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\"?"));
    QString text = QString::fromUtf8(json);
    // The mask becomes part of a replacement pattern, so it must not contain a backslash followed
    // by a digit, which would be read as a group reference.
    text.replace(secretValue, QStringLiteral("\\1\"") + trafficMask() + QStringLiteral("\""));
    return text.toUtf8();
}
