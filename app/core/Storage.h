#pragma once

#include "core/ServerInfo.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Keeps values for a view across its re-creation (for instance an unsaved
// entry across a logout), filed under the owner's class and object name.
class Storage : public QObject
{
    Q_OBJECT

public:
    enum Flag {
        Persistent = 1,      // written at once into the settings group "state"
        DiscardOnUser = 2,   // dropped by discardAll (another account logs in)
        RestoreOnce = 4,     // removed when restore hands it back
    };

    explicit Storage(QObject *parent = nullptr);

    QVariantMap restore(QObject *owner);
    void store(QObject *owner, const QVariantMap &values, int flags);
    void discardAll();
    void setUser(const ServerInfo &server, const QString &accountName);

private:
    struct Entry
    {
        QVariantMap values;
        int flags = 0;
    };
    static QString keyOf(const QObject *owner);

    QMap<QString, Entry> entries;
    QString serverPrefix;
    QString account;
};
