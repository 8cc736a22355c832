#pragma once

#include "core/Storage.h"

#include <QHash>
#include <QObject>

// A state store kept in memory, keyed like the real one by class and object
// name, recording the flags of the last store.
class MemoryStorage : public Storage
{
public:
    void store(QObject *object, const QVariantMap &values, int flags) override
    {
        state.insert(key(object), values);
        lastFlags = flags;
    }
    QVariantMap restore(QObject *object) override { return state.value(key(object)); }
    void discard(QObject *object) override { state.remove(key(object)); }
    void discardAll() override { state.clear(); }

    static QString key(const QObject *object)
    {
        return QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(':') + object->objectName();
    }

    QHash<QString, QVariantMap> state;
    int lastFlags = 0;
};
