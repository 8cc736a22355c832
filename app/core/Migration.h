#pragma once

#include <QString>

#include <memory>

class AppLocations;
class KeychainWrapper;
class UserDataProtection;

// Moves what older versions kept elsewhere: removes old logs, moves an old
// database, moves the old credential value into the credential store.
// Every step does nothing when nothing old is found.
class Migration
{
public:
    static void migrate(AppLocations &locations);

    static void removeOldLogFiles(const QString &oldPath, const QString &currentPath);
    static void migrateFile(const QString &oldPath, const QString &newPath);
};

bool migrateStoredCredentials(AppLocations &locations);
// For tests: another protection layer and credential store.
bool migrateStoredCredentials(AppLocations &locations, UserDataProtection &protection, KeychainWrapper &keychain);
