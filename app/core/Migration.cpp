/*
 * Cleans up after older installations: logs at former paths are deleted, databases are moved to
 * the current path, and the credential value goes from QSettings to the credential store. File
 * steps log a failure and let the next step run. The credential step reports success as a bool,
 * which migrate() does not evaluate; the old value is removed once the store holds one, so a
 * failed write can be tried again on a later run.
 */
#include "core/Migration.h"

#include "core/AppLocations.h"
#include "core/FileUtil.h"
#include "core/KeychainWrapper.h"
#include "core/UserDataProtection.h"

#include <QFileInfo>
#include <QSettings>

#include <exception>

void Migration::migrate(AppLocations &locations)
{
    removeOldLogFiles(locations.oldHomeLogFilePath(), locations.logFilePath());
    removeOldLogFiles(locations.oldCacheLogFilePath(), locations.logFilePath());
    // Both former locations lead to the same target, and the one in the home directory is handled
    // first.
    migrateFile(locations.oldHomeDatabaseFilePath(), locations.databaseFilePath());
    migrateFile(locations.oldConfigDatabaseFilePath(), locations.databaseFilePath());
    migrateStoredCredentials(locations);
}

void Migration::removeOldLogFiles(const QString &oldPath, const QString &currentPath)
{
    // Equal paths mean the log is still in use at this place, so it must not be deleted.
    if (oldPath == currentPath || !QFileInfo::exists(oldPath))
        return;
    const QByteArray path = oldPath.toLocal8Bit();
    qInfo("Migration::removeOldLogFiles: Old file found: %s", path.constData());
    if (FileUtil::deleteFile(oldPath))
        qInfo("Migration::removeOldLogFiles: Log file '%s' deleted", path.constData());
    else
        qWarning("Migration::removeOldLogFiles: Failed to delete log file '%s'", path.constData());
    // Tried even if deleting the main log failed. If that log is missing altogether, the check
    // above has already returned and rotated files stay.
    if (FileUtil::deleteRotatedFiles(oldPath))
        qInfo("Migration::removeOldLogFiles: Log files '%s'.n deleted", path.constData());
    else
        qWarning("Migration::removeOldLogFiles: Failed to delete log files '%s'.n", path.constData());
}

void Migration::migrateFile(const QString &oldPath, const QString &newPath)
{
    // With equal paths the database is already where it belongs.
    if (oldPath == newPath || !QFileInfo::exists(oldPath))
        return;
    qInfo("Migration::migrateFile: Old file found: %s", oldPath.toLocal8Bit().constData());
    if (FileUtil::moveFile(oldPath, newPath))
        qInfo("Migration::migrateFile: File moved to %s", newPath.toLocal8Bit().constData());
    else
        qWarning("Migration::migrateFile: Failed to move file to %s", newPath.toLocal8Bit().constData());
}

bool migrateStoredCredentials(AppLocations &locations)
{
    const std::unique_ptr<UserDataProtection> protection = UserDataProtection::create();
    QSettings old(locations.appNameInternal, QString());
    // The path of the credential list serves as the key both here and in the credential store.
    if (!old.contains(locations.ucListFilePath())) {
        qDebug("Credentials not stored or already migrated.");
        return true;
    }
    try {
        KeychainWrapper keychain(&locations);
        return migrateStoredCredentials(locations, *protection, keychain);
    } catch (const std::exception &e) {
        qCritical("Unable to migrate credentials: %s", e.what());
        return false;
    }
}

bool migrateStoredCredentials(AppLocations &locations, UserDataProtection &protection, KeychainWrapper &keychain)
{
    QSettings old(locations.appNameInternal, QString());
    const QString key = locations.ucListFilePath();
    const QByteArray stored = old.value(key).toByteArray();
    if (stored.isEmpty()) {
        qDebug("Credentials not stored or already migrated.");
        return true;
    }
    QByteArray clear;
    // On failure the old value stays in place.
    if (!protection.unprotect(stored, &clear)) {
        qWarning("Unable to decrypt credentials from Windows Registry");
        return false;
    }
    const QString document = QString::fromUtf8(clear);
    // The text is used from document from here on, so the decrypted byte buffer is overwritten at
    // once.
    clear.fill('\0');
    try {
        // An entry already in the store wins over the old value. An empty default makes a missing
        // entry look empty, which leads to the write.
        if (keychain.read(key, QString()).isEmpty()) {
            // Must come before the removal: if write() throws, for instance std::invalid_argument
            // for an empty document, the handler below returns false and the old value is still
            // there.
            keychain.write(key, document);
            old.remove(key);
            old.clear();
            old.sync();
            qDebug("User credentials successfully migrated to WCS");
        } else {
            qWarning("User credentials are already migrated, ignoring the value in registry.");
            old.remove(key);
            old.sync();
        }
    } catch (const std::exception &e) {
        qCritical("Unable to migrate credentials: %s", e.what());
        return false;
    }
    return true;
}
