#pragma once

#include <QString>
#include <QVariantMap>

class QObject;
class ServerInfo;

// Small maps of user-interface state, one per object (a view's last tab,
// window geometry), kept in memory or in the per-user settings store.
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
};
