#pragma once

#include "database/ISyncSettingKeyStore.h"

#include <QHash>

// Keys of encrypted sync settings kept in memory instead of the keyring.
class MemorySyncSettingKeyStore : public ISyncSettingKeyStore
{
public:
    QByteArray loadSyncSettingKey(int id) override { return keys.value(id); }
    void saveSyncSettingKey(int id, const QByteArray &key) override { keys.insert(id, key); }

    QHash<int, QByteArray> keys;
};
