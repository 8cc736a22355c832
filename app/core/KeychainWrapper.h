#pragma once

#include <QString>

#include <functional>

class AppLocations;

// Writes, reads and deletes one text value in the platform credential store.
// The synchronous calls wait for their job in a local event loop, so other
// events are handled meanwhile.
class KeychainWrapper
{
public:
    enum class JobType { Read, Write, Delete };
    struct JobResult
    {
        int error = 0; // 0 no error, 1 entry not found, others failures
        QString errorText;
        QString data;
    };
    using JobCallback = std::function<void(const JobResult &)>;

    explicit KeychainWrapper(AppLocations *locations);
    virtual ~KeychainWrapper();

    KeychainWrapper(const KeychainWrapper &) = delete;
    KeychainWrapper &operator=(const KeychainWrapper &) = delete;

    // Throws std::invalid_argument for an empty value, KeychainException.
    void write(const QString &key, const QString &value);
    // The default value when there is none. Throws KeychainException.
    QString read(const QString &key, const QString &defaultValue);
    // A missing value counts as success. Throws KeychainException.
    void remove(const QString &key);

    // Starts one job; done is called once from the event loop when it ended.
    virtual void startJob(JobType type, const QString &key, const QString &value, JobCallback done);

    // The outcome of a finished job as the synchronous calls report it.
    static void checkWriteValue(const QString &key, const QString &value);
    static QString evaluate(JobType type, const QString &key, const JobResult &result,
                            const QString &defaultValue = QString());
    // Waits in a local event loop until *finished is true.
    static void waitFor(const bool *finished, const std::function<void(std::function<void()>)> &start);

protected:
    QString serviceName() const;

private:
    JobResult run(JobType type, const QString &key, const QString &value);

    AppLocations *locations;
};
