#pragma once

#include <QString>
#include <QVariantMap>

class QObject;
class ServerInfo;

// Small maps of user-interface state, one per object (window geometry,
// column widths), kept in memory or in the per-user settings store.
class Storage
{
public:
    enum StoreFlag {
        Persistent = 1, // written to the settings store at once
        PerUser = 2,    // forgotten when another user logs in
        RestoreOnce = 4 // removed when read back
    };

    virtual ~Storage() = default;

    virtual void store(QObject *object, const QVariantMap &values, int flags) = 0;
    virtual QVariantMap restore(QObject *object) = 0;
    virtual void discard(QObject *object) = 0;
    virtual void discardAll() = 0;

    // The server entry is compared by identity only.
    void setUser(ServerInfo *server, const QString &accountName);

protected:
    static bool hasFlag(int flags, StoreFlag flag) { return (flags & flag) == flag; }

private:
    QString m_accountName;
    ServerInfo *m_server = nullptr;
};
