/*
 * Forwards key loads and saves to a temporary CredentialStore built over the held locations
 * pointer, so no key stays in this object between calls.
 */
#include "database/CredentialKeyStore.h"

#include "core/CredentialStore.h"

CredentialKeyStore::CredentialKeyStore(AppLocations *locations)
    : m_locations(locations)
{
}

QByteArray CredentialKeyStore::loadSyncSettingKey(int syncSettingId)
{
    return CredentialStore(m_locations).loadSyncSettingKey(syncSettingId);
}

void CredentialKeyStore::saveSyncSettingKey(int syncSettingId, const QByteArray &key)
{
    CredentialStore(m_locations).saveSyncSettingKey(syncSettingId, key);
}
