#pragma once

#include <QJsonObject>
#include <QString>

// One entry of the server list. The prefix is the server id under which
// users, sync settings and credentials are filed.
class ServerInfo
{
public:
    ServerInfo() = default;
    ServerInfo(const QString &prefix, const QString &group, const QString &name, const QString &url, bool ssl);

    // Fills all five fields only when all five keys read; otherwise keeps
    // them and leaves the reader's message in errorString().
    bool fromJsonObject(const QJsonObject &object);
    QJsonObject toJsonObject() const;
    QString errorString() const { return m_errorString; }

    QString prefix() const { return m_prefix; }
    QString group() const { return m_group; }
    QString name() const { return m_name; }
    QString url() const { return m_url; }
    bool ssl() const { return m_ssl; }
    void setUrl(const QString &url) { m_url = url; }

private:
    QString m_prefix;
    QString m_group;
    QString m_name;
    QString m_url;
    bool m_ssl = false;
    QString m_errorString;
};
