/*
 * Writes and reads the history of sync runs. startSync opens a row and returns its id, which the
 * caller passes to storeSyncHistoryObject for the run's actions and at the end to cancelSync or
 * finishSync, both of which close the row through closeSync. An action already stored is changed
 * by updateSyncHistoryObject, which finds it by the row id from the insert. The two reading
 * methods filter by the user id that m_user reports at the time of the call, so a change of login
 * changes their results.
 */
#include "database/SyncHistoryDao.h"

#include "core/TextUtil.h"
#include "database/ILoggedInUser.h"
#include "database/R9Database.h"
#include "database/SessionLoggedInUser.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace {
// These numbers are stored in sync_history.state and handed out by SyncHistoryEntry::state(), so
// changing one would misread rows already written. 0 stays free for the null entry.
enum RunState { RunStarted = 1, RunCanceled = 2, RunFinished = 3 };
}

SyncHistoryDao::SyncHistoryDao(R9Database *db, QObject *parent)
    : SyncHistoryDao(db, SessionLoggedInUser::shared(), parent)
{
}

// Both pointers are borrowed and must outlive this object. A null user is allowed and counts as
// user id 0; db must not be null.
SyncHistoryDao::SyncHistoryDao(R9Database *db, ILoggedInUser *user, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_user(user)
{
}

// State 1 keeps the new run out of getFinishedSyncs until finishSync sets 3. After a failed insert
// the entry has id 0 but still state 1, so isNull() is false and id() has to be tested.
SyncHistoryEntry SyncHistoryDao::startSync()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO sync_history (start_time, state, user_id) VALUES (:start, "
                                 ":state, :user_id)"));
    query.bindValue(QStringLiteral(":start"), QDateTime::currentMSecsSinceEpoch());
    query.bindValue(QStringLiteral(":state"), int(RunStarted));
    query.bindValue(QStringLiteral(":user_id"), m_user ? m_user->userId() : qint64(0));
    const qint64 id = m_db->exec(query) ? query.lastInsertId().toLongLong() : 0;
    qDebug("SyncHistoryDao::startSync: created sync_history histid:%lld ", id);
    return SyncHistoryEntry(id, RunStarted);
}

// Sets state and end time in one statement, so the two stay a pair. The row is matched by id
// alone: an unknown id changes nothing, and closing a run twice overwrites the first result.
void SyncHistoryDao::closeSync(qint64 historyId, int state)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE sync_history SET state = :state, end_time = :end  WHERE id = :historyId"));
    query.bindValue(QStringLiteral(":state"), state);
    query.bindValue(QStringLiteral(":end"), QDateTime::currentMSecsSinceEpoch());
    query.bindValue(QStringLiteral(":historyId"), historyId);
    m_db->exec(query);
}

// A cancelled run gets an end time too, but getFinishedSyncs skips it because it asks for state 3.
void SyncHistoryDao::cancelSync(qint64 historyId)
{
    closeSync(historyId, RunCanceled);
}

void SyncHistoryDao::finishSync(qint64 historyId)
{
    closeSync(historyId, RunFinished);
}

SyncHistoryEntry SyncHistoryDao::getFinishedSyncs()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT id, start_time, end_time, state FROM sync_history WHERE user_id = "
                                 ":user_id AND state = :state AND end_time IS NOT NULL ORDER BY end_time DESC"));
    query.bindValue(QStringLiteral(":user_id"), m_user ? m_user->userId() : qint64(0));
    query.bindValue(QStringLiteral(":state"), int(RunFinished));
    // The latest end comes first, so one row is enough: of runs ended at 100, 300 and 200 the one
    // at 300 is returned.
    if (m_db->exec(query) && query.next()) {
        return SyncHistoryEntry(query.value(0).toLongLong(), R9Database::toDateTime(query.value(1)),
                                R9Database::toDateTime(query.value(2)), query.value(3).toInt());
    }
    return SyncHistoryEntry();
}

// The caller has to keep the returned id as the action's shoId, since updateSyncHistoryObject
// looks for the row by it.
qint64 SyncHistoryDao::storeSyncHistoryObject(const SyncHistoryAction &action, qint64 historyId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT INTO sync_history_object (sync_history_id, local_dir, remote_dir, type, state, action, "
        "timestamp) VALUES (:sync_history_id, :local_dir, :remote_dir, :type, :state, :action, :timestamp);"));
    query.bindValue(QStringLiteral(":sync_history_id"), historyId);
    query.bindValue(QStringLiteral(":local_dir"), action.localPath);
    query.bindValue(QStringLiteral(":remote_dir"), action.remoteDisplayPath);
    query.bindValue(QStringLiteral(":type"), action.objectType);
    query.bindValue(QStringLiteral(":state"), action.status);
    query.bindValue(QStringLiteral(":action"), action.actionType);
    query.bindValue(QStringLiteral(":timestamp"), QDateTime::currentMSecsSinceEpoch());
    const qint64 id = m_db->exec(query) ? query.lastInsertId().toLongLong() : 0;
    qDebug("SyncHistoryDao::storeSyncHistoryObject: oid:%lld histid:%lld remote safe name:%s action:%s "
           "status:%s path: '%s'",
           id, historyId, qUtf8Printable(action.safeName), qUtf8Printable(action.actionTypeName),
           qUtf8Printable(action.actionStatusName),
           qUtf8Printable(escapeNonPrintable(action.relativePath)));
    return id;
}

bool SyncHistoryDao::updateSyncHistoryObject(const SyncHistoryAction &action, qint64 historyId)
{
    QSqlQuery query;
    // The id does not suffice: run, both paths and type must match as well, so an action whose
    // paths changed after the insert updates no row and the call returns false.
    query.prepare(QStringLiteral(
        "UPDATE sync_history_object SET action = :action, state = :state , timestamp = :timestamp WHERE "
        "id = :sho_id AND sync_history_id = :sync_history_id AND local_dir = :local_dir AND remote_dir = "
        ":remote_dir AND type = :type ;"));
    query.bindValue(QStringLiteral(":action"), action.actionType);
    query.bindValue(QStringLiteral(":state"), action.status);
    query.bindValue(QStringLiteral(":timestamp"), QDateTime::currentMSecsSinceEpoch());
    query.bindValue(QStringLiteral(":sho_id"), action.shoId);
    query.bindValue(QStringLiteral(":sync_history_id"), historyId);
    query.bindValue(QStringLiteral(":local_dir"), action.localPath);
    query.bindValue(QStringLiteral(":remote_dir"), action.remoteDisplayPath);
    query.bindValue(QStringLiteral(":type"), action.objectType);

    const QByteArray typeName = action.actionTypeName.toUtf8();
    const QByteArray statusName = action.actionStatusName.toUtf8();
    const QByteArray path = escapeNonPrintable(action.relativePath).toUtf8();

    // How many rows changed is known only after the statement ran; the transaction lets the update
    // be taken back until then.
    m_db->transaction();
    if (!m_db->exec(query)) {
        m_db->rollback();
        qWarning("SyncHistoryDao::updateSyncHistoryObject: exec query failed: oid:%lld histid:%lld action:%s "
                 "status:%s path: '%s'",
                 action.shoId, historyId, typeName.constData(), statusName.constData(), path.constData());
        return false;
    }
    int count = -1;
    // Only a count of 1 passes. 0, when no row matched, takes the same way out as 2 or more.
    if (!R9Database::changes(count) || count != 1) {
        m_db->rollback();
        qWarning("SyncHistoryDao::updateSyncHistoryObject: too many rows #%d affected: oid:%lld histid:%lld "
                 "action:%s status:%s path: '%s'",
                 count, action.shoId, historyId, typeName.constData(), statusName.constData(), path.constData());
        return false;
    }
    m_db->commit();
    qDebug("SyncHistoryDao::updateSyncHistoryObject: oid:%lld histid:%lld action:%s status:%s path: '%s'",
           action.shoId, historyId, typeName.constData(), statusName.constData(), path.constData());
    return true;
}

// Returns the newest actions first. The range includes both ends and tests when the run started,
// not when the action happened: with to at midnight, a run begun at 23:59 still brings in its
// actions from after midnight. A failed query gives an empty list, like a range without actions.
QList<SyncHistoryObject> SyncHistoryDao::getSyncHistoryObjects(const QDateTime &from, const QDateTime &to, int limit)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "SELECT sho.id, sho.sync_history_id, sho.local_dir, sho.remote_dir, sho.type, sho.state, sho.action, "
        "sho.timestamp FROM sync_history_object as sho JOIN sync_history as sh ON sh.id = sho.sync_history_id "
        "WHERE sh.user_id = :user_id AND sh.start_time <= :toDate AND sh.start_time >= :fromDate AND action "
        ">= 3 AND action != 41 ORDER BY sho.timestamp DESC LIMIT %1").arg(limit));
    query.bindValue(QStringLiteral(":user_id"), m_user ? m_user->userId() : qint64(0));
    query.bindValue(QStringLiteral(":toDate"), to.toMSecsSinceEpoch());
    query.bindValue(QStringLiteral(":fromDate"), from.toMSecsSinceEpoch());
    QList<SyncHistoryObject> list;
    if (m_db->exec(query)) {
        while (query.next()) {
            // Positions 0 to 7 follow the SELECT list above, which has the same order as the
            // constructor's parameters; change them together.
            list.append(SyncHistoryObject(query.value(0).toLongLong(), query.value(1).toLongLong(),
                                          query.value(2).toString(), query.value(3).toString(),
                                          query.value(4).toString(), query.value(5).toInt(),
                                          query.value(6).toInt(), R9Database::toDateTime(query.value(7))));
        }
    }
    return list;
}
