#pragma once

// The credential store's document kept in memory instead of the platform
// store; a read or write failure can be switched on.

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
        if (failAll != 0) {
            result.error = failAll;
            result.errorText = QStringLiteral("store locked");
        } else if (type == JobType::Write) {
            values.insert(key, value);
        } else if (type == JobType::Read) {
            if (values.contains(key))
                result.data = values.value(key);
            else
                result.error = 1;
        } else {
            values.remove(key);
        }
        QTimer::singleShot(0, [done, result]() { done(result); });
    }

    QMap<QString, QString> values;
    int failAll = 0; // every job fails with this error while set (not 0 or 1)
};
