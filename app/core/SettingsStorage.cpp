/*
 * Keeps the values of an object either in the settings or, without the Persistent flag, in memory
 * for this run. store() remembers the flags by group name; restore() and discardAll() decide by
 * them what to remove. Reading and removing both go through readGroup(), which looks in memory
 * first.
 */
#include "core/SettingsStorage.h"

#include <QSettings>

SettingsStorage::SettingsStorage(QSettings *settings, QObject *parent)
    : QObject(parent)
    , settings(settings)
{
}

QString SettingsStorage::groupName(const QObject *object)
{
    // A QWidget named "main" gives "QWidget:main". Objects of one class with equal names share a
    // group.
    return QStringLiteral("%1:%2").arg(QLatin1String(object->metaObject()->className()), object->objectName());
}

QVariantMap SettingsStorage::readGroup(const QString &group, bool remove)
{
    auto it = pending.find(group);
    if (it != pending.end()) {
        // The values are copied out first, since erasing ends the life of the stored map.
        QVariantMap values = it.value();
        if (remove)
            pending.erase(it);
        return values;
    }
    QVariantMap values;
    settings->beginGroup(QStringLiteral("state"));
    settings->beginGroup(group);
    const QStringList keys = settings->childKeys();
    for (const QString &key : keys) {
        values.insert(key, settings->value(key));
        if (remove)
            settings->remove(key);
    }
    // Both groups must be closed again, or later keys in the shared settings object would land
    // below them.
    settings->endGroup();
    settings->endGroup();
    if (remove)
        settings->sync();
    return values;
}

void SettingsStorage::store(QObject *object, const QVariantMap &values, int flags)
{
    const QString group = groupName(object);
    this->flags.insert(group, flags);
    if (!hasFlag(flags, Persistent)) {
        // The whole earlier map is replaced here, while the persistent branch overwrites single
        // keys and leaves the others.
        pending.insert(group, values);
        return;
    }
    settings->beginGroup(QStringLiteral("state"));
    settings->beginGroup(group);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        settings->setValue(it.key(), it.value());
    settings->endGroup();
    settings->endGroup();
    settings->sync();
}

QVariantMap SettingsStorage::restore(QObject *object)
{
    const QString group = groupName(object);
    // A group not stored in this run has no flags, so it is read without being removed.
    const int groupFlags = flags.value(group, 0);
    if (!flags.contains(group))
        flags.insert(group, 0);
    return readGroup(group, hasFlag(groupFlags, RestoreOnce));
}

void SettingsStorage::discard(QObject *object)
{
    readGroup(groupName(object), true);
}

void SettingsStorage::discardAll()
{
    for (auto it = flags.constBegin(); it != flags.constEnd(); ++it) {
        // readGroup() changes pending and the settings but not flags, so the iterator stays valid.
        if (hasFlag(it.value(), PerUser))
            readGroup(it.key(), true);
    }
}
