#pragma once

#include "database/ISyncSettingKeyStore.h"

#include <QHash>

#include <stdexcept>

// Keys of encrypted sync settings kept in memory instead of the keyring; a
// test can make the next loads or stores fail as a locked keyring does.
class MemorySyncSettingKeyStore : public ISyncSettingKeyStore
{
public:
    QByteArray loadSyncSettingKey(int id) override
    {
        if (failLoad)
            throw std::runtime_error("Unable to decrypt");
        return keys.value(id);
    }
    void saveSyncSettingKey(int id, const QByteArray &key) override
    {
        if (failSave)
            throw std::runtime_error("keychain locked");
        keys.insert(id, key);
    }

    QHash<int, QByteArray> keys;
    bool failSave = false;
    bool failLoad = false;
};
