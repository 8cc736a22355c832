#pragma once

#include "database/SyncSetting.h"

#include <QList>
#include <QObject>

#include <memory>

class AppLocations;
class ILoggedInUser;
class ISyncSettingKeyStore;
class QSqlQuery;
class R9Database;

// The table sync_setting, joined with its file safe and user. Keys of
// encrypted settings live in the key store, never in the database.
class SyncSettingsDao : public QObject
{
    Q_OBJECT
public:
    // Keys in the user's credential store, rows of the session's user.
    SyncSettingsDao(AppLocations *locations, R9Database *db, QObject *parent = nullptr);
    SyncSettingsDao(std::shared_ptr<ISyncSettingKeyStore> keyStore, R9Database *db, ILoggedInUser *user,
                    QObject *parent = nullptr);

    SyncSetting get(int settingId);
    QList<SyncSetting> getList();
    QList<SyncSetting> getAutoSyncList();
    QList<SyncSetting> getListOfAllUsers();
    // Settings of every user whose folder contains the path or lies inside it.
    QList<SyncSetting> getOverlappingList(const QString &newLocalPath);

    // Inserts the setting for the logged-in user and sets its new id. An
    // encrypted setting whose key cannot be stored is not kept: the row is
    // taken out again, the id stays 0 and false is returned.
    bool add(SyncSetting &setting);
    bool remove(const SyncSetting &setting);
    void setMode(int settingId, int mode);
    void setRemoteState(int settingId, SyncSetting::RemoteState remoteState);
    void setRootFolderId(int settingId, const QString &rootFolderId);
    bool setLastSync(int settingId, const QString &lastEvent);

signals:
    void remoteStateChanged(int settingId, SyncSetting::RemoteState remoteState);
    void settingAdded(SyncSetting setting);
    void settingRemoved(SyncSetting setting);

private:
    QList<SyncSetting> getListInternal(bool loggedInUserOnly, bool autoSyncOnly,
                                       const QString &newLocalPath, int settingId);
    SyncSetting buildFromCursor(const QSqlQuery &query);
    bool deleteRow(int settingId);
    // The stored folder that equals, contains or lies inside localDir.
    QString overlappingFolder(const QString &localDir) const;

    std::shared_ptr<ISyncSettingKeyStore> m_keyStore;
    R9Database *m_db;
    ILoggedInUser *m_user;
};
