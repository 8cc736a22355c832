#pragma once

#include <QString>

class ConfigurationManager;

// Which brand this is and where its files live. The brand values are copied
// once at construction (before the user settings are attached), so they are
// always the built-in ones; the feature switches are read at each call.
class AppLocations
{
public:
    explicit AppLocations(ConfigurationManager *config);

    QString logFilePath() const;
    QString databaseFilePath() const;
    // "%3" stays in the text for the caller's sync setting id.
    QString daemonLogFilePath() const;
    // The name of the account list in the credential store, not a file.
    QString ucListFilePath() const;
    QString oldHomeLogFilePath() const;
    QString oldCacheLogFilePath() const;
    QString oldHomeDatabaseFilePath() const;
    QString oldConfigDatabaseFilePath() const;

    bool isEncryptionEnabled() const;
    bool isStatusEnabled() const;

    bool isOrbelinBrand() const;
    bool isVeltoBrand() const;
    bool isLumbrinBrand() const;

    ConfigurationManager *config;
    QString appName;
    QString appNameInternal;
    QString domainReverse;
    QString appVersion;
    QString localSyncDirName;
    int apiVersion;
    QString brand;
};

// Waits the given time while the event loop keeps running (timers, replies
// and user input are handled during the wait).
void waitProcessingEvents(int milliseconds);
