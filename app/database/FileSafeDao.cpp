/*
 * Keeps the logged-in user's rows of file_safe in step with the list the service returns.
 * getFilesafes asks for the list and checks that the same login is still running when it arrives;
 * syncFileSafes then compares it with the stored rows, writes the differences and hands the
 * present, added and removed safes to the callback. The user id is read afresh for each statement,
 * so a change of login takes effect at once. Updating or removing a safe also adjusts the sync
 * settings that refer to it.
 */
#include "database/FileSafeDao.h"

#include "connection/ISession.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "database/ILoggedInUser.h"
#include "database/R9Database.h"
#include "database/SessionLoggedInUser.h"
#include "database/SyncSetting.h"

#include <QPointer>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

namespace {

// readRow takes these columns by position, so the two must change together. The text ends inside
// the WHERE clause: callers append AND or ORDER BY and must bind :user_id. expiry_date is not
// selected, so a safe read back does not carry the stored one.
const char *const selectColumns = "SELECT   safe_id,   safe_name,   safe_type,   access,   storage_quota,   "
                                  "storage_used,   has_trash,   root_folder_id,   role_type,   last_event FROM "
                                  "file_safe WHERE user_id = :user_id";

FilesafeTO_v2 readRow(const QSqlQuery &query)
{
    FilesafeTO_v2 safe;
    safe.safeId = query.value(0).toString();
    safe.safeName = query.value(1).toString();
    safe.safeType = query.value(2).toString();
    safe.access = query.value(3).toString();
    safe.storageQuota = query.value(4).toLongLong();
    safe.storageUsed = query.value(5).toLongLong();
    safe.hasTrash = query.value(6).toBool();
    safe.rootFolderId = query.value(7).toString();
    safe.roleType = query.value(8).toInt();
    safe.lastEvent = query.value(9).toString();
    return safe;
}

// Every column the insert and the update write alike; the safe type is set
// once, on insert.
void bindSafeColumns(QSqlQuery &query, const FilesafeTO_v2 &safe, qint64 userId)
{
    query.bindValue(QStringLiteral(":safe_name"), safe.safeName);
    query.bindValue(QStringLiteral(":access"), safe.access);
    query.bindValue(QStringLiteral(":storage_quota"), safe.storageQuota);
    query.bindValue(QStringLiteral(":storage_used"), safe.storageUsed);
    query.bindValue(QStringLiteral(":has_trash"), safe.hasTrash);
    query.bindValue(QStringLiteral(":root_folder_id"), safe.rootFolderId);
    query.bindValue(QStringLiteral(":role_type"), safe.roleType);
    query.bindValue(QStringLiteral(":last_event"), safe.lastEvent);
    query.bindValue(QStringLiteral(":expiry_date"), safe.expiryDate);
    query.bindValue(QStringLiteral(":user_id"), userId);
    query.bindValue(QStringLiteral(":safe_id"), safe.safeId);
}

} // namespace

FileSafeDao::FileSafeDao(R9Database *db, AppLocations *appLocations, IFileSafeSource *filesafeRI, QObject *parent)
    : FileSafeDao(db, appLocations, filesafeRI, SessionLoggedInUser::shared(), parent)
{
}

FileSafeDao::FileSafeDao(R9Database *db, AppLocations *appLocations, IFileSafeSource *filesafeRI, ILoggedInUser *user,
                         QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_appLocations(appLocations)
    , m_filesafeRI(filesafeRI)
    , m_user(user)
{
    // Registering the type by name lets Qt carry it in queued signal connections.
    qRegisterMetaType<FileSafes>("FileSafes");
}

qint64 FileSafeDao::userId() const
{
    // Without a user object the id is 0, and the statements then match only rows whose user_id is
    // 0.
    return m_user ? m_user->userId() : 0;
}

void FileSafeDao::getFilesafes(Callback<FileSafes> callback)
{
    QPointer<FileSafeDao> self(this);
    // The answer may come after this object or the session has been destroyed; the guarded
    // pointers turn null then instead of dangling.
    QPointer<ISession> session(m_filesafeRI->session());
    // Taken before the request goes out, so that the answer can be matched to the login that
    // asked. With no session the 0 is never compared, because the null session alone drops the
    // answer.
    const quint64 generation = session ? session->loginGeneration() : 0;
    m_filesafeRI->getFilesafes([self, session, generation, callback](const Result<FilesafesTO_v2> &answer) {
        // Once this object is gone, the callback is not called either.
        if (!self)
            return;
        // The list of a login that has ended would be merged into the rows
        // of whoever is logged in now, and delete theirs.
        if (!session || session->loginGeneration() != generation) {
            qInfo("FileSafeDao::getFilesafes: the login that asked has ended; the list is dropped");
            // The caller still gets an answer, so it is not left waiting for a list that was
            // dropped.
            if (callback)
                callback(Result<FileSafes>(EC_ABORTED, QStringLiteral("The login has ended")));
            return;
        }
        self->syncFileSafes(answer, callback);
    });
}

void FileSafeDao::syncFileSafes(const Result<FilesafesTO_v2> &answer, Callback<FileSafes> callback)
{
    // A failed request must end here with the rows untouched: treated as an empty list, it would
    // remove every stored safe.
    if (!answer.isOk()) {
        qWarning("FileSafeDao::syncFileSafes: failed to retrieve file safes %s", qUtf8Printable(answer.errorMessage()));
        if (callback)
            callback(Result<FileSafes>(answer.errorCode(), answer.errorMessage()));
        return;
    }
    FileSafes result;
    // Starts with every stored row and loses each one that the service still lists; what remains
    // is gone. With safes 1 and 2 stored and 2 and 3 received, 2 is updated, 3 is inserted and
    // reported as added, and 1 is left to be removed.
    result.removed = getList();
    int ignored = 0;
    // Without a configuration, or without the entry in it, inboxes are off.
    const bool inboxAllowed = m_appLocations && m_appLocations->config
                                  ? m_appLocations->config->getBool(QStringLiteral("feature/inbox"), false)
                                  : false;
    for (const FilesafeTO_v2 &safe : answer.value().safes) {
        // A skipped inbox does not reach the safes list, so a row stored for it while the feature
        // was on stays among the removed ones and is treated as gone.
        if (!inboxAllowed && safe.safeType == QLatin1String("INBOX")) {
            ++ignored;
            continue;
        }
        result.safes.append(safe);
    }
    for (const FilesafeTO_v2 &safe : qAsConst(result.safes)) {
        bool known = false;
        for (const FilesafeTO_v2 &stored : qAsConst(result.removed)) {
            if (stored.safeId == safe.safeId) {
                known = true;
                break;
            }
        }
        if (known) {
            update(safe);
        } else {
            insert(safe);
            result.added.append(safe);
        }
        // Runs backwards because removeAt moves the later entries down; going forwards would skip
        // the one after each hit. It also has to follow the lookup above, which needs the entry
        // still in place.
        for (int i = result.removed.size() - 1; i >= 0; --i) {
            if (result.removed.at(i).safeId == safe.safeId)
                result.removed.removeAt(i);
        }
    }
    // The list keeps the values read before the deletion, so the callback can still name the safes
    // that went.
    for (const FilesafeTO_v2 &gone : qAsConst(result.removed))
        remove(gone.safeId);
    qInfo("FileSafeDao::syncFileSafes: Received filesafe list (%d rows, %d new, %d removed, %d ignored)",
          result.safes.size(), result.added.size(), result.removed.size(), ignored);
    if (callback)
        callback(Result<FileSafes>(result));
}

QList<FilesafeTO_v2> FileSafeDao::getList()
{
    QList<FilesafeTO_v2> list;
    QSqlQuery query;
    query.prepare(QString::fromLatin1(selectColumns) + QStringLiteral(" ORDER BY safe_name"));
    query.bindValue(QStringLiteral(":user_id"), userId());
    // A failed query gives the same empty list as a user without safes.
    if (!m_db->exec(query))
        return list;
    while (query.next())
        list.append(readRow(query));
    return list;
}

FilesafeTO_v2 FileSafeDao::get(const QString &safeId)
{
    FilesafeTO_v2 safe;
    QSqlQuery query;
    query.prepare(QString::fromLatin1(selectColumns) + QStringLiteral(" AND safe_id = :safe_id"));
    query.bindValue(QStringLiteral(":user_id"), userId());
    query.bindValue(QStringLiteral(":safe_id"), safeId);
    if (!m_db->exec(query))
        return safe;
    // An unknown id or a failed query returns the safe as it was constructed, so the caller has to
    // check its safeId.
    while (query.next())
        safe = readRow(query);
    return safe;
}

void FileSafeDao::insert(const FilesafeTO_v2 &safe)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT INTO file_safe (  safe_id,   safe_name,   safe_type,   access,   storage_quota,   storage_used,   "
        "has_trash,   user_id,   root_folder_id,   role_type,   last_event,   expiry_date) VALUES (  :safe_id,   "
        ":safe_name,   :safe_type,   :access,   :storage_quota,   :storage_used,   :has_trash,   :user_id,   "
        ":root_folder_id,   :role_type,   :last_event,   :expiry_date)"));
    bindSafeColumns(query, safe, userId());
    // Bound apart from the shared columns because the update statement has no such placeholder.
    query.bindValue(QStringLiteral(":safe_type"), safe.safeType);
    m_db->exec(query);
}

void FileSafeDao::update(const FilesafeTO_v2 &safe)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "UPDATE file_safe SET   safe_name = :safe_name,   access = :access,   storage_quota = :storage_quota,   "
        "storage_used = :storage_used,   has_trash = :has_trash,   root_folder_id = :root_folder_id,   role_type = "
        ":role_type,   last_event = :last_event,   expiry_date = :expiry_date WHERE user_id = :user_id AND safe_id = "
        ":safe_id"));
    bindSafeColumns(query, safe, userId());
    m_db->exec(query);

    // Fills in the root folder of settings that sync the whole safe and still have 0 there. It
    // must follow the update above, since it copies the value just written to file_safe. Settings
    // on a subfolder, or with a folder id already set, are left alone. file_safe_id refers to the
    // local row id, not to the service's safe_id, hence the inner lookup.
    query.prepare(QStringLiteral(
        "UPDATE sync_setting SET root_folder_id = (  SELECT fs.root_folder_id   FROM file_safe AS fs   WHERE "
        "sync_setting.file_safe_id = fs.id) WHERE remote_dir = '/' AND root_folder_id == 0 AND file_safe_id = (  "
        "SELECT id   FROM file_safe   WHERE safe_id = :safe_id   AND user_id = :user_id)"));
    query.bindValue(QStringLiteral(":safe_id"), safe.safeId);
    query.bindValue(QStringLiteral(":user_id"), userId());
    m_db->exec(query);
}

void FileSafeDao::remove(const QString &safeId)
{
    QSqlQuery query;
    // Forgets the recorded objects of every setting on this safe. Settings know the safe only by
    // its local row id, so the join through file_safe is needed to get from safe_id and user to
    // them.
    query.prepare(QStringLiteral(
        "DELETE FROM fs_object WHERE setting_id IN (  SELECT ss.id   FROM sync_setting AS ss   JOIN file_safe AS fs "
        "ON ss.file_safe_id = fs.id   WHERE fs.safe_id = :safe_id   AND fs.user_id = :user_id)"));
    query.bindValue(QStringLiteral(":safe_id"), safeId);
    query.bindValue(QStringLiteral(":user_id"), userId());
    m_db->exec(query);

    // The settings themselves are kept and only marked, so the user's configuration survives the
    // loss of the safe.
    query.prepare(QStringLiteral(
        "UPDATE sync_setting SET remote_state = :remote_state WHERE file_safe_id IN (  SELECT id   FROM file_safe   "
        "WHERE safe_id = :safe_id   AND user_id = :user_id)"));
    query.bindValue(QStringLiteral(":remote_state"), int(SyncSetting::REMOTE_MISSING));
    query.bindValue(QStringLiteral(":safe_id"), safeId);
    query.bindValue(QStringLiteral(":user_id"), userId());
    m_db->exec(query);

    // The row stays as long as any sync setting refers to it, so that no setting points to a
    // missing row. A row kept this way still appears in getList, and the next list without that
    // safe reports it as removed again.
    query.prepare(QStringLiteral("DELETE FROM file_safe WHERE safe_id = :safe_id AND user_id = :user_id AND id NOT "
                                 "IN (  SELECT file_safe_id FROM sync_setting)"));
    query.bindValue(QStringLiteral(":safe_id"), safeId);
    query.bindValue(QStringLiteral(":user_id"), userId());
    m_db->exec(query);
}
