#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class AppLocations;
class KeychainWrapper;
class UclEntry;

// Saved passwords and second-factor values per account, and the keys of
// encrypted sync settings, in one enciphered document in the platform
// credential store. Every operation reads the whole document, changes it and
// writes it back; operations run one after the other process-wide. Failures
// are exceptions (std::invalid_argument, KeychainException, std::runtime_error).
class CredentialStore
{
public:
    explicit CredentialStore(AppLocations *locations);
    // With another backend for the document (tests, migration).
    CredentialStore(AppLocations *locations, std::shared_ptr<KeychainWrapper> keychain);

    QString loadPassword(const QString &serverId, const QString &accountName);
    void savePassword(const QString &serverId, const QString &accountName, const QString &password);
    void removePassword(const QString &serverId, const QString &accountName);

    QString loadKestrixValue(const QString &serverId, const QString &accountName);
    void saveKestrixValue(const QString &serverId, const QString &accountName, const QString &value);
    void removeKestrixValue(const QString &serverId, const QString &accountName);

    void removeAccount(const QString &serverId, const QString &accountName);

    QByteArray loadSyncSettingKey(int syncSettingId);
    void saveSyncSettingKey(int syncSettingId, const QByteArray &key);

private:
    // One enciphered value of an account's entry: its password or second-factor value.
    using Field = QString UclEntry::*;

    QString documentKey() const;
    QString readDocument();
    QString loadValue(const QString &serverId, const QString &accountName, Field field);
    // Adds the account when it has no entry yet.
    void saveValue(const QString &serverId, const QString &accountName, Field field, const QString &plainText);
    // Leaves the document as it is when the account has no entry.
    void removeValue(const QString &serverId, const QString &accountName, Field field);

    AppLocations *locations;
    std::shared_ptr<KeychainWrapper> keychain;
};
