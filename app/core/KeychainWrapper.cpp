/*
 * Turns the asynchronous jobs of QtKeychain into blocking calls that return a value or throw.
 * write(), read() and remove() go through run(), which starts a job with the virtual startJob()
 * and waits in a nested event loop; evaluate() then turns the outcome into a value, a default or
 * an exception. The result and the finished flag live on the stack of run(), so the wait must not
 * end before the callback has fired.
 */
#include "core/KeychainWrapper.h"

#include "core/AppLocations.h"
#include "core/KeychainException.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qt5keychain/keychain.h>

#include <stdexcept>

KeychainWrapper::KeychainWrapper(AppLocations *locations)
    : locations(locations)
{
}

KeychainWrapper::~KeychainWrapper() = default;

QString KeychainWrapper::serviceName() const
{
    // Without locations the jobs run under an empty service name.
    return locations ? locations->appNameInternal : QString();
}

void KeychainWrapper::startJob(JobType type, const QString &key, const QString &value, JobCallback done)
{
    QKeychain::Job *job = nullptr;
    switch (type) {
    case JobType::Read:
        job = new QKeychain::ReadPasswordJob(serviceName());
        break;
    case JobType::Write: {
        auto *write = new QKeychain::WritePasswordJob(serviceName());
        write->setTextData(value);
        job = write;
        break;
    }
    case JobType::Delete:
        job = new QKeychain::DeletePasswordJob(serviceName());
        break;
    }
    // The finished handler below still reads the job and then schedules its deletion, so the
    // library must not delete it on its own.
    job->setAutoDelete(false);
    // Makes the job fail instead of keeping the value in plain text when no credential store is
    // available.
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, type, done](QKeychain::Job *) {
        JobResult result;
        result.error = job->error();
        result.errorText = job->errorString();
        // The cast is valid for read jobs alone; after an error data stays empty and evaluate()
        // decides by the error code.
        if (type == JobType::Read && result.error == QKeychain::NoError)
            result.data = static_cast<QKeychain::ReadPasswordJob *>(job)->textData();
        // Deferred because this handler runs inside a signal of the job; a direct delete would
        // destroy the sender during its own emission.
        job->deleteLater();
        done(result);
    });
    job->start();
}

void KeychainWrapper::waitFor(const bool *finished, const std::function<void(std::function<void()>)> &start)
{
    QEventLoop loop;
    start([&loop] { loop.quit(); });
    // The flag is tested before the first exec(): if start() has already finished the job, its
    // quit() came too early to stop a loop entered afterwards.
    while (!*finished) {
        // exec() returns at once while the application is quitting; keep
        // handling events until the job has ended all the same.
        if (loop.exec() != 0 && !*finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

KeychainWrapper::JobResult KeychainWrapper::run(JobType type, const QString &key, const QString &value)
{
    JobResult result;
    bool finished = false;
    waitFor(&finished, [&](std::function<void()> quit) {
        startJob(type, key, value, [&result, &finished, quit](const JobResult &r) {
            // Result and flag must be set before quit(), since waitFor() checks the flag again
            // once exec() returns.
            result = r;
            finished = true;
            quit();
        });
    });
    return result;
}

void KeychainWrapper::checkWriteValue(const QString &key, const QString &value)
{
    if (value.isEmpty())
        throw std::invalid_argument(QStringLiteral("Keychain value for key '%1' is empty").arg(key).toStdString());
}

QString KeychainWrapper::evaluate(JobType type, const QString &key, const JobResult &result, const QString &defaultValue)
{
    switch (type) {
    case JobType::Write:
        if (result.error != QKeychain::NoError)
            throw KeychainException(QStringLiteral("%1 while writing key %2").arg(result.errorText, key), result.error);
        return QString();
    case JobType::Read:
        if (result.error == QKeychain::NoError)
            return result.data;
        if (result.error == QKeychain::EntryNotFound)
            return defaultValue;
        throw KeychainException(QStringLiteral("%1 while reading key %2").arg(result.errorText, key), result.error);
    case JobType::Delete:
        if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
            throw KeychainException(QStringLiteral("%1 while deleting key %2").arg(result.errorText, key), result.error);
        return QString();
    }
    return QString();
}

void KeychainWrapper::write(const QString &key, const QString &value)
{
    // Runs before any job is started, so a rejected empty value leaves the stored entry as it was.
    checkWriteValue(key, value);
    evaluate(JobType::Write, key, run(JobType::Write, key, value));
}

QString KeychainWrapper::read(const QString &key, const QString &defaultValue)
{
    return evaluate(JobType::Read, key, run(JobType::Read, key, QString()), defaultValue);
}

void KeychainWrapper::remove(const QString &key)
{
    evaluate(JobType::Delete, key, run(JobType::Delete, key, QString()));
}
