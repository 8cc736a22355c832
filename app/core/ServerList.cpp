/*
 * Builds the list of servers once and keeps a pointer to the selected one. The position carries
 * meaning: the first entry is the default and the last is the custom one. Selecting stores the
 * entry's prefix in the settings, and initSelectedServer() turns it back into a pointer through
 * findByPrefix(). The find methods return pointers into the list itself, so a change made through
 * them is seen by everyone.
 */
#include "core/ServerList.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"

#include <QJsonArray>
#include <QSettings>
#include <QStringListModel>

namespace {
const QString serverKey = QStringLiteral("net/server");
}

ServerList::ServerList(AppLocations *locations, QObject *parent)
    : QObject(parent)
{
    const QJsonArray list =
        locations->config->root().group(QStringLiteral("servers")).getJsonArray(QStringLiteral("serverlist"));
    for (const QJsonValue &element : list) {
        ServerInfo entry;
        // An entry that fails to read is added all the same, so the positions match those in the
        // JSON array.
        entry.fromJsonObject(element.toObject());
        m_servers.push_back(entry);
    }
    m_servers.emplace_back(QStringLiteral("LOCALDEV"), QStringLiteral("LDEV"), QStringLiteral("LocalDev"),
                           QStringLiteral("https://localhost:8443"), false);
    // This entry must stay the last one, because the custom-server methods take m_servers.back().
    m_servers.emplace_back(QStringLiteral("CUSTOM"), QStringLiteral("CUSTOM"), QStringLiteral("Custom"),
                           QStringLiteral("https://127.0.0.1:8443"), false);
    // With no configured entries, the front is "LocalDev", so the default is never null.
    m_defaultServer = &m_servers.front();
    m_selectedServer = m_defaultServer;
    initSelectedServer();
}

void ServerList::initSelectedServer()
{
    const QString saved = QSettings().value(serverKey).toString();
    // An entry that failed to read has an empty prefix: never match it.
    ServerInfo *entry = saved.isEmpty() ? nullptr : findByPrefix(saved);
    qDebug("R9Application::initSelectedServer: saved server (prefix): '%s'", qUtf8Printable(saved));
    // An unknown prefix leaves the selection as it was; on the call from the constructor that is
    // the default.
    if (entry)
        m_selectedServer = entry;
}

ServerInfo *ServerList::selectedServer() const
{
    return m_selectedServer;
}

ServerInfo *ServerList::defaultServer() const
{
    return m_defaultServer;
}

void ServerList::setSelectedServer(ServerInfo *entry)
{
    // Null is ignored, so the result of a find method can be passed in directly and the selection
    // stays valid.
    if (!entry)
        return;
    QSettings().setValue(serverKey, entry->prefix());
    m_selectedServer = entry;
}

void ServerList::setCustomServerUrl(const QString &url)
{
    ServerInfo *custom = &m_servers.back();
    // The URL is kept in the entry; setSelectedServer() stores only the prefix.
    custom->setUrl(url);
    setSelectedServer(custom);
}

bool ServerList::isCustomServerSelected() const
{
    return m_selectedServer == &m_servers.back();
}

bool ServerList::isDefaultServerSelected() const
{
    return m_selectedServer == m_defaultServer;
}

ServerInfo *ServerList::serverAt(int index) const
{
    // With two configured entries, count() is 4 and the valid indexes are 0 to 3.
    if (index < 0 || index >= count())
        return nullptr;
    return &m_servers[static_cast<size_t>(index)];
}

int ServerList::count() const
{
    return static_cast<int>(m_servers.size());
}

ServerInfo *ServerList::findByPrefix(const QString &prefix) const
{
    // The first match wins, so a configured entry comes before a built-in one with the same
    // prefix. The comparison is case-sensitive.
    for (ServerInfo &s : m_servers) {
        if (s.prefix() == prefix)
            return &s;
    }
    return nullptr;
}

ServerInfo *ServerList::findByName(const QString &name) const
{
    for (ServerInfo &s : m_servers) {
        if (s.name() == name)
            return &s;
    }
    return nullptr;
}

ServerInfo *ServerList::findByUrl(const QString &url) const
{
    for (ServerInfo &s : m_servers) {
        // The text must be equal: a trailing slash makes another URL.
        if (s.url() == url)
            return &s;
    }
    return nullptr;
}

QStringListModel *ServerList::createServerNameModel() const
{
    QStringList names;
    for (const ServerInfo &s : m_servers)
        names.append(s.name());
    // The rows follow the order of the list, so a row number can be used with serverAt().
    return new QStringListModel(names);
}
