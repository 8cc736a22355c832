#pragma once

// The credential store's document kept in memory instead of the platform
// store; a read or write failure can be switched on.

#include "core/KeychainWrapper.h"

#include <QMap>
#include <QTimer>

#include <functional>
#include <utility>

class MemoryKeychain : public KeychainWrapper
{
public:
    explicit MemoryKeychain(AppLocations *locations)
        : KeychainWrapper(locations)
    {
    }

    void startJob(JobType type, const QString &key, const QString &value, JobCallback done) override
    {
        std::function<void()> during;
        if (duringNext && type == duringType)
            during = std::exchange(duringNext, nullptr);
        JobResult result;
        if (failAll != 0) {
            result.error = failAll;
            result.errorText = QStringLiteral("store locked");
        } else if (type == JobType::Write) {
            values.insert(key, value);
        } else if (type == JobType::Read) {
            if (failReads != 0) {
                result.error = failReads;
                result.errorText = QStringLiteral("store locked");
            } else if (values.contains(key)) {
                result.data = values.value(key);
            } else {
                result.error = 1;
            }
        } else {
            values.remove(key);
        }
        QTimer::singleShot(0, [done, result, during]() {
            if (during)
                during();
            done(result);
        });
    }

    // Runs once, while the caller waits for the next job of that type: other
    // events of the application run at that moment in the real client too.
    std::function<void()> duringNext;
    JobType duringType = JobType::Read;

    QMap<QString, QString> values;
    int failAll = 0; // every job fails with this error while set (not 0 or 1)
    int failReads = 0; // a read error other than "not found" while set
};
