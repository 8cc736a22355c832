#include "sync/Syncher.h"

#include "core/CrashClient.h"
#include "connection/ISession.h"
#include "database/FileObjectDao.h"
#include "database/R9Database.h"
#include "database/SyncHistoryDao.h"
#include "database/SyncSettingsDao.h"
#include "sync/FilesafeRI.h"
#include "sync/SyncherInternal.h"

#include <QtConcurrent>
#include <QtDebug>

#include <malloc.h>

void syncher_internal::returnFreedMemory()
{
    ::malloc_trim(0);
}

namespace {

// A run builds its maps and its plan on workers, each thread in a heap of
// its own, and frees them on others: with a heap per thread (up to eight
// per processor) the freed memory of one is not reused by the next, and at
// 100,000 files the process held twice to three times what it used. A few
// heaps shared by all threads keep that near what is in use.
void limitHeaps()
{
    static const bool limited = ::mallopt(M_ARENA_MAX, 4) == 1;
    Q_UNUSED(limited)
}

} // namespace

Syncher::Syncher(AppLocations *appLocations, FileObjectDao *fileObjectDao, SyncHistoryDao *syncHistoryDao,
                 FileSafeDao *fileSafeDao, FilesafeRI *filesafeRI, SyncSettingsDao *syncSettingsDao,
                 QObject *parent)
    : QObject(parent)
    , appLocations(appLocations)
    , fileObjectDao(fileObjectDao)
    , syncHistoryDao(syncHistoryDao)
    , fileSafeDao(fileSafeDao)
    , filesafeRI(filesafeRI)
    , syncSettingsDao(syncSettingsDao)
{
    qRegisterMetaType<QList<SyncAction>>("QList<SyncAction>");
    qRegisterMetaType<QList<SyncAction *>>("QList<SyncAction*>");
    limitHeaps();
    qDebug("Syncher: init %p", static_cast<void *>(this));
    actionIterator = syncActionList.end();
    loadPatternLists();
    if (R9Session *session = qobject_cast<R9Session *>(filesafeRI ? filesafeRI->session() : nullptr))
        connect(session, &R9Session::sessionTimeout, this, &Syncher::on_sessionTimeout);
}

Syncher::~Syncher()
{
    releaseBatch();
    clearSyncActionObjects();
    // Freeing three maps of 100,000 objects holds the event loop for a
    // quarter of a second: a worker frees them (plain values, no objects).
    if (localStatus.size() + lastStatus.size() + remoteStatus.size() > 1000) {
        QtConcurrent::run([local = std::move(localStatus), last = std::move(lastStatus),
                           remote = std::move(remoteStatus)]() mutable {
            orbelin::crash::protectThread();
            local.clear();
            last.clear();
            remote.clear();
            syncher_internal::returnFreedMemory();
        });
    }
    qDebug("Syncher::destroy %p", static_cast<void *>(this));
}

void Syncher::on_sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode)
{
    qDebug("Syncher::on_sessionTimeout: errCode=%d netErrCode=%d", int(errCode), int(netErrCode));
    emit sessionTimeout(errCode, netErrCode);
}

void Syncher::requestToStop()
{
    qDebug("Syncher::requestToStop");
    stopRequested = true;
    if (filesafeRI && filesafeRI->session())
        emit filesafeRI->session()->abort();
}

void Syncher::finishSync()
{
    const QString marker = progressInfo.failed > 0 ? QString() : fileSafe.lastEvent;
    syncSettingsDao->setLastSync(syncSetting.id(), marker);
    syncHistoryDao->finishSync(historyEntry.id());
    releaseBatch();
    emit syncExecutedAll(progressInfo.total, progressInfo.processed, progressInfo.failed, syncActionList);
}

void Syncher::abortSync()
{
    syncSettingsDao->setLastSync(syncSetting.id(), QString());
    syncHistoryDao->cancelSync(historyEntry.id());
    releaseBatch();
    deleteLater();
}

void Syncher::holdBatch()
{
    R9Database *db = fileObjectDao ? fileObjectDao->database() : nullptr;
    if (batchHeld || !db)
        return;
    db->beginBatch();
    batchHeld = true;
}

void Syncher::releaseBatch()
{
    if (!batchHeld)
        return;
    batchHeld = false;
    if (R9Database *db = fileObjectDao->database())
        db->endBatch();
}

namespace {

// The actions of an execution, freed once control is back in the event loop
// (as deleteLater would), a large list on a worker.
class RetiredActions : public QObject
{
public:
    explicit RetiredActions(QList<SyncAction *> actions)
        : list(std::move(actions))
    {
    }
    ~RetiredActions() override
    {
        if (list.size() < 1000) {
            qDeleteAll(list);
            return;
        }
        QtConcurrent::run([actions = std::move(list)]() {
            orbelin::crash::protectThread();
            qDeleteAll(actions);
            syncher_internal::returnFreedMemory();
        });
    }

private:
    QList<SyncAction *> list;
};

} // namespace

void Syncher::clearSyncActionObjects()
{
    if (!syncActionList.isEmpty())
        (new RetiredActions(std::move(syncActionList)))->deleteLater();
    syncActionList.clear();
    actionIterator = syncActionList.end();
    pendingAction = nullptr;
    actionInHand = nullptr;
    countsOfSettled.resetActionCounts();
}
