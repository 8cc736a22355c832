/*
 * Stores sync settings and reads them back joined with their file safe and user. get and the list
 * methods share getListInternal, which builds the WHERE clause from its filters and turns rows
 * into settings through buildFromCursor. Encryption keys stay out of the table: add saves them in
 * the key store under the new row id, and buildFromCursor loads them by that id. add, remove and
 * setRemoteState tell listeners by signal; setMode, setRootFolderId and setLastSync do not.
 */
#include "database/SyncSettingsDao.h"

#include "database/CredentialKeyStore.h"
#include "database/ILoggedInUser.h"
#include "database/ISyncSettingKeyStore.h"
#include "database/R9Database.h"
#include "database/SessionLoggedInUser.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <stdexcept>

SyncSettingsDao::SyncSettingsDao(AppLocations *locations, R9Database *db, QObject *parent)
    : SyncSettingsDao(std::make_shared<CredentialKeyStore>(locations), db, SessionLoggedInUser::shared(), parent)
{
}

// The key store is shared, while db and user are borrowed and must outlive this object. Without a
// key store, add refuses a setting with encryption 1 and others still work. A null user is read as
// id 0 with empty names.
SyncSettingsDao::SyncSettingsDao(std::shared_ptr<ISyncSettingKeyStore> keyStore, R9Database *db,
                                 ILoggedInUser *user, QObject *parent)
    : QObject(parent)
    , m_keyStore(std::move(keyStore))
    , m_db(db)
    , m_user(user)
{
    // Views connect to the signals by their signature texts, also queued.
    qRegisterMetaType<SyncSetting>("SyncSetting");
    qRegisterMetaType<SyncSetting::RemoteState>("SyncSetting::RemoteState");
}

// Looks across all users, not just the one logged in. An unknown id and a failed query both give a
// null setting. -1 cannot serve as an id, since getListInternal takes it as no id filter.
SyncSetting SyncSettingsDao::get(int settingId)
{
    const QList<SyncSetting> list = getListInternal(false, false, QString(), settingId);
    return list.size() == 1 ? list.first() : SyncSetting();
}

QList<SyncSetting> SyncSettingsDao::getList()
{
    return getListInternal(true, false, QString(), -1);
}

QList<SyncSetting> SyncSettingsDao::getAutoSyncList()
{
    return getListInternal(true, true, QString(), -1);
}

QList<SyncSetting> SyncSettingsDao::getListOfAllUsers()
{
    return getListInternal(false, false, QString(), -1);
}

// Looks through the settings of all users. An empty path turns the filter off and so returns every
// setting, not none.
QList<SyncSetting> SyncSettingsDao::getOverlappingList(const QString &newLocalPath)
{
    return getListInternal(false, false, newLocalPath, -1);
}

// A filter is left out when its argument is false, an empty path or -1, and the rest are joined
// with AND. getAutoSyncList, for example, gives the user condition AND (s.mode = 0).
QList<SyncSetting> SyncSettingsDao::getListInternal(bool loggedInUserOnly, bool autoSyncOnly,
                                                    const QString &newLocalPath, int settingId)
{
    QStringList conditions;
    // All three must match, so an equal user id on another server does not bring in that server's
    // settings.
    if (loggedInUserOnly)
        conditions << QStringLiteral("(f.user_id = :user_id AND u.account_name = :account_name AND "
                                     "u.server_id = :server_id)");
    if (autoSyncOnly)
        conditions << QStringLiteral("(s.mode = 0)");
    // instr compares plain text, so "%" or "_" in a folder name match only themselves.
    if (!newLocalPath.isEmpty())
        conditions << QStringLiteral("(instr(:new_local_path, s.local_dir) == 1 OR "
                                     "instr(s.local_dir,:new_local_path) == 1)");
    if (settingId != -1)
        conditions << QStringLiteral("s.id = :setting_id");
    const QString condition = conditions.isEmpty() ? QStringLiteral("1") : conditions.join(QStringLiteral(" AND "));

    QSqlQuery query;
    // buildFromCursor reads columns 0 to 14 by position and the overlap branch below reads 15 and
    // 16, so a new column belongs at the end. The inner joins leave out a setting that has no
    // file_safe or user row.
    query.prepare(QStringLiteral(
        "SELECT   s.id,   f.safe_id,   f.safe_name,   f.safe_type,   s.remote_dir,   s.local_dir,   "
        "s.last_sync,   s.mode,   s.remote_state,   s.root_folder_id,   f.role_type,   "
        "s.synced_last_event,   f.expiry_date,   f.access,   s.encryption,   u.account_name,   u.server_id "
        "FROM file_safe as f "
        "JOIN sync_setting as s ON s.file_safe_id = f.id JOIN user AS u ON u.id = f.user_id "
        "WHERE %1 ORDER BY f.safe_name").arg(condition));
    // Placeholders are bound under the same tests that put them into the text. Keep both sets of
    // tests in step, or a value is bound to a name the statement lacks.
    if (loggedInUserOnly) {
        const qint64 userId = m_user ? m_user->userId() : 0;
        const QString accountName = m_user ? m_user->accountName() : QString();
        const QString serverId = m_user ? m_user->serverId() : QString();
        query.bindValue(QStringLiteral(":user_id"), userId);
        query.bindValue(QStringLiteral(":account_name"), accountName);
        query.bindValue(QStringLiteral(":server_id"), serverId);
        qDebug("SyncSettingsDao::getListInternal: server: '%s' userid: %lld username: '%s'",
               qUtf8Printable(serverId), userId, qUtf8Printable(accountName));
    }
    if (!newLocalPath.isEmpty())
        query.bindValue(QStringLiteral(":new_local_path"), newLocalPath);
    if (settingId != -1)
        query.bindValue(QStringLiteral(":setting_id"), settingId);

    QList<SyncSetting> list;
    if (!m_db->exec(query)) {
        qWarning("SyncSettingsDao::getListInternal: query failed: %s", "failed");
    } else {
        while (query.next()) {
            SyncSetting setting = buildFromCursor(query);
            // Whose folder is in the way decides how the overlap is explained.
            if (!newLocalPath.isEmpty()) {
                // Filled for an overlap search only; in other results accountName() and serverId()
                // stay empty.
                setting.setAccountName(query.value(15).toString());
                setting.setServerId(query.value(16).toString());
            }
            list.append(setting);
        }
    }
    qDebug("SyncSettingsDao::getList: loaded %d entries (%s)", list.size(), autoSyncOnly ? "autosync" : "all");
    return list;
}

SyncSetting SyncSettingsDao::buildFromCursor(const QSqlQuery &query)
{
    SyncSetting setting;
    setting.setId(query.value(0).toInt());
    setting.setSafeId(query.value(1).toString());
    setting.setSafeName(query.value(2).toString());
    setting.setSafeType(query.value(3).toString());
    setting.setRemoteDir(query.value(4).toString());
    setting.setLocalDir(query.value(5).toString());
    setting.setLastSync(R9Database::toDateTime(query.value(6)));
    setting.setMode(query.value(7).toInt());
    // Stored text: anything but a known OK is taken as missing.
    setting.setRemoteState(query.value(8).toInt() == SyncSetting::REMOTE_OK ? SyncSetting::REMOTE_OK
                                                                            : SyncSetting::REMOTE_MISSING);
    setting.setRootFolderId(query.value(9).toString());
    setting.setRoleType(query.value(10).toInt());
    setting.setSyncedLastEvent(query.value(11).toString());
    setting.setExpiryDate(query.value(12).toString());
    setting.setAccess(query.value(13).toString());
    // setEncryption would give a stored setting a fresh random key here, which cannot read what
    // the old key encrypted.
    setting.setStoredEncryption(query.value(14).toInt());

    // Needs the id set above. A failed load is logged and the setting is still returned, marked
    // encrypted but with an empty key, so one lost key does not cost the caller the whole list.
    if (setting.encryption() == 1) {
        try {
            if (!m_keyStore)
                throw std::runtime_error("no key store");
            setting.setEncryptionKey(m_keyStore->loadSyncSettingKey(setting.id()));
        } catch (const std::exception &e) {
            qCritical("SyncSettingsDao::buildFromCursor: unable to get encryption key for safe %s (%s): %s",
                      qUtf8Printable(setting.safeName()), qUtf8Printable(setting.safeId()), e.what());
        }
    }
    return setting;
}

// The row is inserted before the key is saved because the key store files the key under the row
// id. The caller's object gets its id only at the end, so after a false return it is unchanged and
// no signal was sent.
bool SyncSettingsDao::add(SyncSetting &setting)
{
    // A setting whose key was never made (the random source failed) must not
    // be written at all: its folder could not be encrypted.
    if (setting.encryption() == 1 && setting.encryptionKey().isEmpty()) {
        qCritical("SyncSettingsDao::add: unable to store encryption key for safe %s (%s): %s",
                  qUtf8Printable(setting.safeName()), qUtf8Printable(setting.safeId()), "no key");
        return false;
    }

    // Two settings over one folder, or one inside the other, would each take
    // the other's files for their own and delete or duplicate them.
    const QString overlapping = overlappingFolder(setting.localDir());
    if (!overlapping.isEmpty()) {
        qWarning("SyncSettingsDao::add: folder '%s' overlaps the synchronised folder '%s'",
                 qUtf8Printable(setting.localDir()), qUtf8Printable(overlapping));
        return false;
    }

    QSqlQuery query;
    // The subselect finds the file_safe row by safe id and current user. That row must exist
    // beforehand, as the subselect yields NULL without it.
    query.prepare(QStringLiteral(
        "INSERT INTO sync_setting (  file_safe_id,   remote_dir,   local_dir,   mode,   remote_state,   "
        "root_folder_id,   encryption )  VALUES (  (     SELECT f.id     FROM file_safe AS f     "
        "WHERE f.safe_id = :safe_id     AND f.user_id = :user_id   ),   :remote_dir,   :local_dir,   "
        ":mode,   :remote_state,   :root_folder_id,   :encryption)"));
    // Stored with forward slashes and a closing one: on Windows C:\Data becomes C:/Data/. The
    // setting keeps its own spelling, so settingAdded carries the path as given.
    QString localDir = QDir::fromNativeSeparators(setting.localDir());
    if (!localDir.endsWith(QLatin1Char('/')))
        localDir += QLatin1Char('/');
    query.bindValue(QStringLiteral(":safe_id"), setting.safeId());
    query.bindValue(QStringLiteral(":remote_dir"), setting.remoteDir());
    query.bindValue(QStringLiteral(":root_folder_id"), setting.rootFolderId());
    query.bindValue(QStringLiteral(":local_dir"), localDir);
    query.bindValue(QStringLiteral(":mode"), setting.mode());
    query.bindValue(QStringLiteral(":user_id"), m_user ? m_user->userId() : qint64(0));
    query.bindValue(QStringLiteral(":remote_state"), static_cast<int>(setting.remoteState()));
    query.bindValue(QStringLiteral(":encryption"), setting.encryption());
    if (!m_db->exec(query)) {
        qWarning("SyncSettingsDao::add: query failed: %s", qUtf8Printable(query.lastQuery()));
        return false;
    }
    const int newId = query.lastInsertId().toInt();

    if (setting.encryption() == 1) {
        // An encrypted folder without its key cannot be read back, so such a
        // setting must not be kept.
        try {
            if (!m_keyStore)
                throw std::runtime_error("no key store");
            m_keyStore->saveSyncSettingKey(newId, setting.encryptionKey());
        } catch (const std::exception &e) {
            qCritical("SyncSettingsDao::add: unable to store encryption key for safe %s (%s): %s",
                      qUtf8Printable(setting.safeName()), qUtf8Printable(setting.safeId()), e.what());
            // This method opens no transaction, so the insert has to be undone by a delete.
            deleteRow(newId);
            return false;
        }
    }

    // Set before the signal, so that receivers see the row's id.
    setting.setId(newId);
    emit settingAdded(setting);
    qDebug("SyncSettingsDao::add: new setting for safe %s (%s)", qUtf8Printable(setting.safeName()),
           qUtf8Printable(setting.safeId()));
    return true;
}

// Checks against the settings of all users and returns the other folder as the table holds it, not
// in its compared form; an empty string means that no overlap was found.
QString SyncSettingsDao::overlappingFolder(const QString &localDir) const
{
    // Compared by whole path parts, as written and as resolved on disk.
    auto forms = [](const QString &dir) {
        // cleanPath drops the closing slash that add stores, which the comparison below relies on:
        // /data/a/ becomes /data/a.
        QStringList list{QDir::cleanPath(QDir::fromNativeSeparators(dir))};
        // Resolves symbolic links and is empty for a path that does not exist, which leaves just
        // the written form. If /link points to /data, the forms are /link and /data, and an
        // overlap through either is found.
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != list.first())
            list << canonical;
        return list;
    };
    auto overlaps = [](const QString &a, const QString &b) {
        // The root needs its own test: with a slash added it would be "//", and /data does not
        // begin with that.
        if (a == b || a == QLatin1String("/") || b == QLatin1String("/"))
            return true;
        // The added slash ends the match at a whole name: /data/ab does not begin with /data/a/,
        // but /data/a/b does.
        return a.startsWith(b + QLatin1Char('/')) || b.startsWith(a + QLatin1Char('/'));
    };
    const QStringList mine = forms(localDir);
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT local_dir FROM sync_setting"));
    if (!m_db->exec(query))
        return QString();
    while (query.next()) {
        const QString stored = query.value(0).toString();
        if (stored.isEmpty())
            continue;
        for (const QString &theirs : forms(stored)) {
            for (const QString &own : mine) {
                if (overlaps(own, theirs))
                    return stored;
            }
        }
    }
    return QString();
}

bool SyncSettingsDao::deleteRow(int settingId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM sync_setting WHERE id = :setting_id"));
    query.bindValue(QStringLiteral(":setting_id"), settingId);
    return m_db->exec(query);
}

// Deletes the setting's fs_object rows and then the setting in one transaction, so that a failure
// in either step leaves both tables as they were.
bool SyncSettingsDao::remove(const SyncSetting &setting)
{
    m_db->transaction();

    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM fs_object WHERE setting_id = :setting_id"));
    query.bindValue(QStringLiteral(":setting_id"), setting.id());
    int count = 0;
    // The count is not tested here, since a setting may have no fs_object rows; 0 is a success.
    bool success = m_db->exec(query) && R9Database::changes(count);

    query.clear();
    query.prepare(QStringLiteral("DELETE FROM sync_setting WHERE id = :setting_id"));
    query.bindValue(QStringLiteral(":setting_id"), setting.id());
    count = 0;
    const bool deleted = m_db->exec(query) && R9Database::changes(count);
    // Here 0 rows is a failure: the setting was not there, and the rollback also restores the
    // fs_object rows deleted above.
    success = success && deleted && count != 0;

    if (!success) {
        m_db->rollback();
        return false;
    }
    // Committed before the signal, so receivers that query the table no longer find the setting.
    m_db->commit();
    emit settingRemoved(setting);
    return true;
}

void SyncSettingsDao::setMode(int settingId, int mode)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE sync_setting SET mode = :mode WHERE id = :setting_id"));
    query.bindValue(QStringLiteral(":mode"), mode);
    query.bindValue(QStringLiteral(":setting_id"), settingId);
    m_db->exec(query);
}

void SyncSettingsDao::setRemoteState(int settingId, SyncSetting::RemoteState remoteState)
{
    // Stops repeated reports of the same state from sending remoteStateChanged again. For an
    // unknown id get returns a null setting, whose state is REMOTE_OK, so setting REMOTE_OK ends
    // here.
    if (get(settingId).remoteState() == remoteState)
        return;
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE sync_setting SET remote_state = :remote_state WHERE id = :setting_id"));
    query.bindValue(QStringLiteral(":remote_state"), static_cast<int>(remoteState));
    query.bindValue(QStringLiteral(":setting_id"), settingId);
    m_db->exec(query);
    emit remoteStateChanged(settingId, remoteState);
}

void SyncSettingsDao::setRootFolderId(int settingId, const QString &rootFolderId)
{
    // Skips the write when the id is unchanged. get also loads the key of an encrypted setting, so
    // this check can reach the key store.
    if (get(settingId).rootFolderId() == rootFolderId)
        return;
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE sync_setting SET root_folder_id = :root_folder_id WHERE id = :setting_id"));
    query.bindValue(QStringLiteral(":root_folder_id"), rootFolderId);
    query.bindValue(QStringLiteral(":setting_id"), settingId);
    m_db->exec(query);
}

bool SyncSettingsDao::setLastSync(int settingId, const QString &lastEvent)
{
    QSqlQuery query;
    // Time and event change in one statement and so stay a pair. The time is that of this call, in
    // milliseconds since the epoch, not one given by the caller.
    query.prepare(QStringLiteral("UPDATE sync_setting SET last_sync = :lastSync,   synced_last_event = "
                                 ":lastEvent WHERE id=:setting_id"));
    query.bindValue(QStringLiteral(":lastSync"), QDateTime::currentMSecsSinceEpoch());
    query.bindValue(QStringLiteral(":lastEvent"), lastEvent);
    query.bindValue(QStringLiteral(":setting_id"), settingId);
    m_db->exec(query);
    return true;
}
