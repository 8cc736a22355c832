/*
 * Opens a fixture database, fills it with users and safes by plain SQL, and puts a settings DAO
 * with an in-memory key store on top. The DAO is given the address of the user member, so asAnna()
 * and asBert() change the account in place without building a new DAO. add() then stores settings
 * through it.
 */
#pragma once

// A database with two accounts (anna, logged in, and bert) and their file
// safes, and a SyncSettingsDao over it, for the views that store settings.

#include "../database/DatabaseFixture.h"
#include "MemorySyncSettingKeyStore.h"

#include "database/SyncSettingsDao.h"

#include <QDir>

#include <memory>

struct SyncSettingsStore
{
    SyncSettingsStore()
    {
        db = fixture.open();
        DatabaseFixture::run(QStringLiteral("INSERT INTO user (id, server_id, account_name) VALUES (1, 'EU', 'anna'), "
                                            "(2, 'EU', 'bert')"));
        // Safe id S1 occurs for both users, as rows 10 and 20, so a lookup by safe id alone would
        // be ambiguous.
        DatabaseFixture::run(QStringLiteral(
            "INSERT INTO file_safe (id, user_id, safe_id, safe_name, safe_type, access, role_type, expiry_date) "
            "VALUES (10, 1, 'S1', 'Private', 'PRIVATE', 'rcud', 1, '2099-01-01 00:00:00'), "
            "(11, 1, 'S2', 'Team', 'TEAMSAFE', 'rcud', 2, '2099-01-01 00:00:00'), "
            "(12, 1, 'S3', 'Archive', 'TEAMSAFE', 'rcud', 4, '2099-01-01 00:00:00'), "
            "(20, 2, 'S1', 'Bert private', 'PRIVATE', 'rcud', 1, '2099-01-01 00:00:00')"));
        asAnna();
        keys = std::make_shared<MemorySyncSettingKeyStore>();
        dao.reset(new SyncSettingsDao(keys, db, &user));
    }

    void asAnna()
    {
        user.id = 1;
        user.account = QStringLiteral("anna");
        user.server = QStringLiteral("EU");
    }
    void asBert()
    {
        user.id = 2;
        user.account = QStringLiteral("bert");
        user.server = QStringLiteral("EU");
    }

    // Stores a setting of the current user; its id is 0 when refused.
    SyncSetting add(const QString &safeId, const QString &localDir, int encryption = 0, const QString &remoteDir = "/")
    {
        SyncSetting s;
        s.setSafeId(safeId);
        s.setLocalDir(localDir);
        s.setRemoteDir(remoteDir);
        // Derived from the safe id: S2 gives R-S2.
        s.setRootFolderId(QStringLiteral("R-") + safeId);
        s.setEncryption(encryption);
        // The outcome is read from s itself, whose id the caller checks.
        dao->add(s);
        return s;
    }

    // Declared before dao, so the database outlives it.
    DatabaseFixture fixture;
    R9Database *db = nullptr;
    TestUser user;
    std::shared_ptr<MemorySyncSettingKeyStore> keys;
    std::unique_ptr<SyncSettingsDao> dao;
};
