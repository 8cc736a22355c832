#pragma once

// The credential store's document kept in memory instead of the platform store.

#include "core/KeychainWrapper.h"

#include <QMap>
#include <QTimer>

class MemoryKeychain : public KeychainWrapper
{
public:
    explicit MemoryKeychain(AppLocations *locations)
        : KeychainWrapper(locations)
    {
    }

    void startJob(JobType type, const QString &key, const QString &value, JobCallback done) override
    {
        JobResult result;
        if (type == JobType::Write)
            values.insert(key, value);
        else if (type == JobType::Read && values.contains(key))
            result.data = values.value(key);
        else if (type == JobType::Read)
            result.error = 1;
        else
            values.remove(key);
        QTimer::singleShot(0, [done, result]() { done(result); });
    }

    QMap<QString, QString> values;
};
