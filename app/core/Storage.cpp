#include "core/Storage.h"

#include <QSettings>

Storage::Storage(QObject *parent)
    : QObject(parent)
{
}

QString Storage::keyOf(const QObject *owner)
{
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(owner->metaObject()->className()), owner->objectName());
}

QVariantMap Storage::restore(QObject *owner)
{
    const QString key = keyOf(owner);
    if (!entries.contains(key)) {
        QSettings settings;
        settings.beginGroup(QStringLiteral("state"));
        return settings.value(key).toMap();
    }
    const Entry entry = entries.value(key);
    if (entry.flags & RestoreOnce)
        entries.remove(key);
    return entry.values;
}

void Storage::store(QObject *owner, const QVariantMap &values, int flags)
{
    const QString key = keyOf(owner);
    entries.insert(key, Entry{values, flags});
    if (flags & Persistent) {
        QSettings settings;
        settings.beginGroup(QStringLiteral("state"));
        settings.setValue(key, values);
    }
}

void Storage::discardAll()
{
    for (auto it = entries.begin(); it != entries.end();) {
        if (it.value().flags & DiscardOnUser)
            it = entries.erase(it);
        else
            ++it;
    }
}

void Storage::setUser(const ServerInfo &server, const QString &accountName)
{
    if (server.prefix() != serverPrefix || accountName != account)
        discardAll();
    serverPrefix = server.prefix();
    account = accountName;
}
