#pragma once

// A UI-state store kept in memory, keyed by class name as the real store keys
// its records, so that a new view of the same class finds what the last stored.

#include "core/Storage.h"

#include <QMap>
#include <QObject>

class MemoryStorage : public Storage
{
public:
    void store(QObject *object, const QVariantMap &values, int flags) override
    {
        records[key(object)] = values;
        lastFlags = flags;
        ++stores;
    }
    QVariantMap restore(QObject *object) override { return records.value(key(object)); }
    void discard(QObject *object) override { records.remove(key(object)); }
    void discardAll() override { records.clear(); }

    static QString key(QObject *object) { return QString::fromLatin1(object->metaObject()->className()); }

    QMap<QString, QVariantMap> records;
    int lastFlags = 0;
    int stores = 0;
};
