#pragma once

#include "database/ISyncSettingKeyStore.h"

class AppLocations;

// Keys of encrypted sync settings in the user's credential store; a fresh
// CredentialStore is made for each call.
class CredentialKeyStore : public ISyncSettingKeyStore
{
public:
    explicit CredentialKeyStore(AppLocations *locations);

    QByteArray loadSyncSettingKey(int syncSettingId) override;
    void saveSyncSettingKey(int syncSettingId, const QByteArray &key) override;

private:
    AppLocations *m_locations;
};
