#pragma once

#include "core/ServerInfo.h"

#include <QList>
#include <QObject>

#include <deque>

class AppLocations;
class QStringListModel;

// The servers the client can talk to: the built-in entries, then "LocalDev"
// and "Custom". The selection is kept under "net/server". The list never
// changes size after construction, so entry pointers stay valid.
class ServerList : public QObject
{
    Q_OBJECT

public:
    explicit ServerList(AppLocations *locations, QObject *parent = nullptr);

    void initSelectedServer();

    ServerInfo *selectedServer() const;
    ServerInfo *defaultServer() const;
    void setSelectedServer(ServerInfo *entry);
    void setCustomServerUrl(const QString &url);
    bool isCustomServerSelected() const;
    bool isDefaultServerSelected() const;

    ServerInfo *serverAt(int index) const;
    int count() const;
    ServerInfo *findByPrefix(const QString &prefix) const;
    ServerInfo *findByName(const QString &name) const;
    ServerInfo *findByUrl(const QString &url) const;

    // A new model of the entry names; the caller owns it.
    QStringListModel *createServerNameModel() const;

signals:
    void selectedServerChanged(ServerInfo si, bool isPrimary);

private:
    // A deque keeps element addresses stable while it is filled.
    mutable std::deque<ServerInfo> m_servers;
    ServerInfo *m_defaultServer = nullptr;
    ServerInfo *m_selectedServer = nullptr;
};
