/*
 * Moves a server entry between JSON and the five fields. fromJsonObject() reads into locals and
 * assigns them at the end, and toJsonObject() writes the same five keys, so its output has the
 * shape that the reader expects.
 */
#include "core/ServerInfo.h"

#include "connection/base/JsonReader.h"

ServerInfo::ServerInfo(const QString &prefix, const QString &group, const QString &name, const QString &url, bool ssl)
    : m_prefix(prefix)
    , m_group(group)
    , m_name(name)
    , m_url(url)
    , m_ssl(ssl)
{
}

bool ServerInfo::fromJsonObject(const QJsonObject &object)
{
    bool ok = false;
    QString error;
    const QString prefix = JsonReader::getString(object, QStringLiteral("prefix"), true, &ok, &error);
    QString group, name, url;
    bool ssl = false;
    // Each further read runs only while ok is true, so error still holds the message of the first
    // key that failed.
    if (ok)
        group = JsonReader::getString(object, QStringLiteral("group"), true, &ok, &error);
    if (ok)
        name = JsonReader::getString(object, QStringLiteral("name"), true, &ok, &error);
    if (ok)
        url = JsonReader::getString(object, QStringLiteral("url"), true, &ok, &error);
    if (ok)
        ssl = JsonReader::getBool(object, QStringLiteral("ssl"), true, &ok, &error);
    if (!ok) {
        m_errorString = error;
        return false;
    }
    m_prefix = prefix;
    m_group = group;
    m_name = name;
    m_url = url;
    m_ssl = ssl;
    // A success clears the message of an earlier failed read of the same object.
    m_errorString.clear();
    return true;
}

QJsonObject ServerInfo::toJsonObject() const
{
    QJsonObject o;
    o.insert(QStringLiteral("prefix"), m_prefix);
    o.insert(QStringLiteral("group"), m_group);
    o.insert(QStringLiteral("name"), m_name);
    o.insert(QStringLiteral("url"), m_url);
    o.insert(QStringLiteral("ssl"), m_ssl);
    return o;
}
