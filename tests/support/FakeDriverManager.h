#pragma once

#include "sync/IFileSystemDriverManager.h"

#include <QHash>

// A drive manager without drives: statuses are set per setting id by the
// test, and changes are announced with the real signal.
class FakeDriverManager : public IFileSystemDriverManager
{
public:
    using IFileSystemDriverManager::IFileSystemDriverManager;

    orbelin::daemon::api::status daemonStatus(const SyncSetting &setting) override
    {
        return statuses.value(setting.id(), orbelin::daemon::api::NO_DAEMON);
    }
    void setDecryptWhenOffline(bool decrypt) override { decryptWhenOffline = decrypt; }
    void setOnline(bool isOnline) override { online = isOnline; }

    void announce(const SyncSetting &setting, orbelin::daemon::api::status status)
    {
        statuses.insert(setting.id(), status);
        emit daemonStatusChanged(setting, status);
    }

    QHash<int, orbelin::daemon::api::status> statuses;
    bool decryptWhenOffline = false;
    bool online = true;
};
