#pragma once

#include <QByteArray>

// Where the keys of encrypted sync settings are kept, by setting id.
// Both operations throw an exception derived from std::exception on failure.
class ISyncSettingKeyStore
{
public:
    virtual ~ISyncSettingKeyStore() = default;

    // Empty bytes when the id has no key.
    virtual QByteArray loadSyncSettingKey(int syncSettingId) = 0;
    virtual void saveSyncSettingKey(int syncSettingId, const QByteArray &key) = 0;
};
