#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

// One sync setting: a local folder paired with a folder of a remote file
// safe, with the safe's attributes the engine and the views need.
class SyncSetting
{
    Q_GADGET
public:
    enum RemoteState { REMOTE_OK = 0, REMOTE_MISSING = 1 };
    Q_ENUM(RemoteState)

    SyncSetting();

    int id() const { return m_id; }
    QString serverId() const { return m_serverId; }
    QString accountName() const { return m_accountName; }
    QString safeId() const { return m_safeId; }
    QString safeName() const { return m_safeName; }
    QString safeType() const { return m_safeType; }
    QString rootFolderId() const { return m_rootFolderId; }
    QString remoteDir() const { return m_remoteDir; }
    QString localDir() const { return m_localDir; }
    int mode() const { return m_mode; }
    QDateTime lastSync() const { return m_lastSync; }
    RemoteState remoteState() const { return m_remoteState; }
    QString syncedLastEvent() const { return m_syncedLastEvent; }
    QDateTime expiryDate() const { return m_expiryDate; }
    QString access() const { return m_access; }
    int encryption() const { return m_encryption; }
    QByteArray encryptionKey() const { return m_encryptionKey; }

    void setId(int id) { m_id = id; }
    void setServerId(const QString &serverId) { m_serverId = serverId; }
    void setAccountName(const QString &accountName) { m_accountName = accountName; }
    void setSafeId(const QString &safeId) { m_safeId = safeId; }
    void setSafeName(const QString &safeName) { m_safeName = safeName; }
    void setSafeType(const QString &safeType) { m_safeType = safeType; }
    void setRootFolderId(const QString &rootFolderId) { m_rootFolderId = rootFolderId; }
    void setRemoteDir(const QString &remoteDir) { m_remoteDir = remoteDir; }
    void setLocalDir(const QString &localDir) { m_localDir = localDir; }
    void setMode(int mode) { m_mode = mode; }
    void setLastSync(const QDateTime &lastSync) { m_lastSync = lastSync; }
    void setRemoteState(RemoteState remoteState) { m_remoteState = remoteState; }
    void setRoleType(int roleType) { m_roleType = roleType; }
    void setSyncedLastEvent(const QString &syncedLastEvent) { m_syncedLastEvent = syncedLastEvent; }
    // The service's date text; a text that does not parse leaves a null date.
    void setExpiryDate(const QString &expiryDate);
    void setAccess(const QString &access) { m_access = access; }
    // For a setting being created: 1 makes a new random key every time.
    // Throws std::runtime_error when the random source fails; the setting is
    // then marked encrypted without a new key, and an encrypted setting
    // without key is refused by SyncSettingsDao::add.
    void setEncryption(int encryption);
    // For a setting read back: the key comes separately.
    void setStoredEncryption(int encryption) { m_encryption = encryption; }
    void setEncryptionKey(const QByteArray &key) { m_encryptionKey = key; }

    bool isNull() const { return m_id == 0; }
    QString roleTypeText() const;
    bool isEncrypted() const { return m_encryption != 0; }
    bool isLocalDirReadable() const;
    bool isValid() const;
    bool needsAttention() const;

private:
    int m_id = 0;
    QString m_serverId;
    QString m_accountName;
    QString m_safeId;
    QString m_safeName;
    QString m_safeType;
    QString m_rootFolderId;
    QString m_remoteDir;
    QString m_localDir;
    int m_mode = 0;
    QDateTime m_lastSync;
    RemoteState m_remoteState = REMOTE_OK;
    int m_roleType = 0;
    QString m_syncedLastEvent;
    QDateTime m_expiryDate;
    QString m_access;
    int m_encryption = 0;
    QByteArray m_encryptionKey;
};

Q_DECLARE_METATYPE(SyncSetting)
