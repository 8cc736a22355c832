/*
 * Derives file paths and feature switches from the brand values that the constructor copies out of
 * the configuration. The path methods join a standard directory with those names; they only build
 * text and neither create nor check a file. The feature switches ask the configuration again at
 * each call, so the configuration object must outlive this one. A separate free function waits
 * while events are still handled.
 */
#include "core/AppLocations.h"

#include "core/ConfigurationManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

// The first entry of Qt's search list is used; the writable location covers an empty list, where
// first() must not be called.
QString firstLocation(QStandardPaths::StandardLocation type)
{
    const QStringList all = QStandardPaths::standardLocations(type);
    return all.isEmpty() ? QStandardPaths::writableLocation(type) : all.first();
}

} // namespace

AppLocations::AppLocations(ConfigurationManager *config)
    : config(config)
    , appName(config->getString(QStringLiteral("brand/appName"), QString()))
    , appNameInternal(config->getString(QStringLiteral("brand/appNameInternal"), QString()))
    , domainReverse(config->getString(QStringLiteral("brand/domainReverse"), QString()))
    , appVersion(config->getString(QStringLiteral("brand/appVersion"), QString()))
    , localSyncDirName(config->getString(QStringLiteral("brand/localSyncDirName"), QString()))
    , apiVersion(config->getInt(QStringLiteral("brand/apiVersion"), 0))
    , brand(config->getString(QStringLiteral("brand/brand"), QString()))
{
}

QString AppLocations::logFilePath() const
{
    return QStringLiteral("%1/%2.log").arg(firstLocation(QStandardPaths::CacheLocation), appNameInternal);
}

QString AppLocations::databaseFilePath() const
{
    return QStringLiteral("%1/%2.%3.db3")
        .arg(firstLocation(QStandardPaths::ConfigLocation), domainReverse, appNameInternal);
}

QString AppLocations::daemonLogFilePath() const
{
    // Built by concatenation so "%3" survives for the caller.
    return firstLocation(QStandardPaths::CacheLocation) + QLatin1Char('/') + appNameInternal
        + QStringLiteral(".daemon.%3.log");
}

QString AppLocations::ucListFilePath() const
{
    return appNameInternal + QStringLiteral(".uclist");
}

QString AppLocations::oldHomeLogFilePath() const
{
    return QStringLiteral("%1/.%2.log").arg(QDir::homePath(), appNameInternal);
}

// The generic cache directory has no part for the application, so the internal name serves as both
// folder and file name.
QString AppLocations::oldCacheLogFilePath() const
{
    return QStringLiteral("%1/%2/%3.log")
        .arg(firstLocation(QStandardPaths::GenericCacheLocation), appNameInternal, appNameInternal);
}

QString AppLocations::oldHomeDatabaseFilePath() const
{
    return QStringLiteral("%1/.%2.db3").arg(QDir::homePath(), appNameInternal);
}

QString AppLocations::oldConfigDatabaseFilePath() const
{
    return QStringLiteral("%1/%2.%3.db3")
        .arg(firstLocation(QStandardPaths::GenericConfigLocation), domainReverse, appNameInternal);
}

bool AppLocations::isEncryptionEnabled() const
{
    return config->getBool(QStringLiteral("feature/encryption"), false);
}

bool AppLocations::isStatusEnabled() const
{
    return config->getBool(QStringLiteral("feature/status"), false);
}

// The brand checks compare exactly, case included; an empty brand answers false to all three.
bool AppLocations::isOrbelinBrand() const
{
    return brand == QLatin1String("orbelin");
}

bool AppLocations::isVeltoBrand() const
{
    return brand == QLatin1String("velto");
}

bool AppLocations::isLumbrinBrand() const
{
    return brand == QLatin1String("lumbrin");
}

// Events handled here can run any slot, so the caller's state may have changed when this returns.
void waitProcessingEvents(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // A monotonic clock: a jump of the wall clock (or midnight) must not
    // shorten or stretch the wait.
    QElapsedTimer elapsed;
    elapsed.start();
    // Without an application object there are no events to handle, so a plain sleep does.
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    // Wakes the blocking event wait at the deadline at the latest.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    // processEvents returns after each batch of events, so the rest is worked out anew: with 1000
    // ms asked and an event handled at 300 ms, the timer is restarted with 700. A timer that fires
    // slightly early just causes another short round.
    for (qint64 remaining = milliseconds; remaining > 0; remaining = milliseconds - elapsed.elapsed()) {
        deadline.start(static_cast<int>(remaining));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
