#pragma once

#include "database/SyncHistoryAction.h"
#include "database/SyncHistoryEntry.h"
#include "database/SyncHistoryObject.h"

#include <QList>
#include <QObject>

class ILoggedInUser;
class R9Database;

// The history of sync runs (sync_history) and their executed actions
// (sync_history_object), always of the logged-in user.
class SyncHistoryDao : public QObject
{
    Q_OBJECT
public:
    // Rows of the user logged in on the server session.
    explicit SyncHistoryDao(R9Database *db, QObject *parent = nullptr);
    SyncHistoryDao(R9Database *db, ILoggedInUser *user, QObject *parent = nullptr);

    SyncHistoryEntry startSync();
    void cancelSync(qint64 historyId);
    void finishSync(qint64 historyId);
    // The finished run that ended last; a null entry when there is none.
    SyncHistoryEntry getFinishedSyncs();

    // The new row id, 0 when the insert failed.
    qint64 storeSyncHistoryObject(const SyncHistoryAction &action, qint64 historyId);
    // True when exactly the action's own row changed.
    bool updateSyncHistoryObject(const SyncHistoryAction &action, qint64 historyId);
    QList<SyncHistoryObject> getSyncHistoryObjects(const QDateTime &from, const QDateTime &to, int limit);

private:
    void closeSync(qint64 historyId, int state);

    R9Database *m_db;
    ILoggedInUser *m_user;
};
