#pragma once

#include "connection/EmptyResult.h"
#include "connection/ErrorCode.h"
#include "connection/R9Session.h"
#include "connection/Result.h"
#include "database/FileObject.h"
#include "database/FilesafeTO_v2.h"
#include "database/SyncHistoryEntry.h"
#include "database/SyncSetting.h"
#include "sync/ActionCounts.h"
#include "sync/ExclusionRules.h"
#include "sync/FilesafeObjectsTO_v2.h"
#include "sync/FilesafeRI.h"
#include "sync/ProgressInfo.h"
#include "sync/SyncAction.h"

#include <QFuture>
#include <QList>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppLocations;
struct LocalScan;
struct PlanJob;
class FileObjectDao;
class FileSafeDao;
class FilesafeRI;
class SyncHistoryDao;
class SyncSettingsDao;

// The sync engine of one sync setting at a time: analyses the setting into
// one action per path, then executes the actions one after another.
class Syncher : public QObject, public ExclusionRules
{
    Q_OBJECT
public:
    Syncher(AppLocations *appLocations, FileObjectDao *fileObjectDao, SyncHistoryDao *syncHistoryDao,
            FileSafeDao *fileSafeDao, FilesafeRI *filesafeRI, SyncSettingsDao *syncSettingsDao,
            QObject *parent = nullptr);
    ~Syncher() override;

    bool syncAnalyze(const SyncSetting &setting);
    bool syncExecute(QList<SyncAction> actions);
    void requestToStop();
    void abortSync();
    void clearSyncActionObjects();

    // The maps are taken over (moved in by the run), so that filling in
    // checksums never copies a whole tree.
    QList<SyncAction> buildSyncActions(FileObjectHash local, FileObjectHash last, FileObjectHash remote);
    QStringList collectAllPaths() const;

    void updateSyncState(SyncAction *action);
    void reportProgress(bool ok, int activity, const QString &text, SyncAction *action);
    bool checkStopAndReportProgress(bool ok, int activity, const QString &text, SyncAction *action);
    // The same; work (false: the run stopped, or the engine went, while it
    // let events run) is done in the pause of an activity change, else
    // after the check.
    bool checkStopAndReportProgress(bool ok, int activity, const QString &text, SyncAction *action,
                                    const std::function<bool()> &work);
    void clearProgressInfo();
    void initProgressTotals(const QList<SyncAction> &actions);
    void initProgressTotals(const ActionCounts &counts);
    // The counts of a list; those of the plan just reported when it is that
    // list, without another pass over it.
    ActionCounts countsOf(const QList<SyncAction> &actions) const;
    void updateProgressCounts();
    void addToProgressCounts(SyncAction *action);
    void setRemoteObjectCounts(const FilesafeObjectsTO_v2 &objects);
    SyncAction createSyncAction(SyncAction::ActionType type, SyncAction::ActionStatus status, bool executed,
                                const QString &message, const FileObject *object);

    const ProgressInfo &progress() const { return progressInfo; }
    // The time that the pauses at changes of a run's activity took in this
    // process so far (the benchmark tells them apart from the work).
    static qint64 activityPausesMs();
    // Whether the file-safe list was refreshed for this run; only then may
    // an unchanged last event stand for an unchanged safe.
    void setSafeListFresh(bool fresh) { safeListFresh = fresh; }
    // The last analysis found no local file where files were recorded: an
    // emptied or unmounted folder, whose deletions the user must confirm.
    bool hasEmptiedLocalFolder() const { return localEmptied; }
    // The last analysis listed none of the recorded files on the service:
    // an emptied (or misreported) safe, whose deletions here the user must
    // confirm.
    bool hasEmptiedRemoteListing() const { return remoteEmptied; }
    bool isStopRequested() const { return stopRequested; }

    // One local checksum the plan will ask for.
    struct ChecksumJob
    {
        QString key;
        QString file;
        QString algorithm;
        QString sum;
    };

signals:
    void syncAnalyzed(bool ok, QString msg, QList<SyncAction> syncActionList);
    void syncExecutedOne(bool ok, QString msg, SyncAction sa);
    void syncExecutedAll(int nTotal, int nDone, int nFailed, QList<SyncAction *> syncActionList);
    void syncProgress(bool ok, ProgressInfo pi);
    void sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode);
    void quotaExceeded(SyncAction sa);

private slots:
    void on_analyzeStep2Finished(Result<FilesafeObjectsTO_v2> result);
    void on_remoteDeleteFileFinished(EmptyResult result);
    void on_downloadFileFinished(Result<qint64> result);
    void on_uploadFileFinished(Result<FilesafeObjectsTO_v2> result);
    void on_remoteCreateDirFinished(Result<FilesafeObjectsTO_v2> result);
    void on_remoteDeleteDirFinished(EmptyResult result);
    void on_downloadFileProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void on_uploadFileProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void on_sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode);
    void on_replacedTrashFinished(EmptyResult result);

private:
    static const int eventSliceMs = 20;
    static const int activityPauseMs = 100;
    static void waitWithEvents(int ms);
    static void countPause(qint64 ms);
    // Lets events run once a slice of work has passed, without a report;
    // false as the progress check's.
    bool yieldToEvents();
    // After events have run: whether the engine is still there and not asked
    // to stop (then it deletes itself). Static, as the engine may be gone.
    static bool goesOnAfterEvents(const QPointer<Syncher> &self);
    static const int transferReportMs = 50;
    bool transferReportDue(qint64 done, qint64 total);
    QElapsedTimer transferReportTimer;

    void analyzeStep1();
    void startLocalScan();
    void getRemoteObjects();
    bool loadLastStatus(FileObjectHash &last);
    // False when the run must not go on; usable tells a stop from a local
    // folder that cannot be scanned.
    bool loadLocalStatus(FileObjectHash &local, bool &usable);
    void collectStatusInfoFinished(FileObjectHash local, FileObjectHash last, FileObjectHash remote);
    // The plan runs on a worker from its start; its finish waits for it
    // with the progress checks of the plan (empty when stopped).
    struct PlanHandle
    {
        std::shared_ptr<PlanJob> job;
        QFuture<void> future;
    };
    PlanHandle startPlan(FileObjectHash local, FileObjectHash last, FileObjectHash remote);
    QList<SyncAction> finishPlan(PlanHandle &plan);
    void failAnalysis(SyncAction::ActionStatus status, const QString &message, const FileObject *object);

    void startExecution();
    void executeNextAction();
    SyncAction *currentAction();
    void finishSync();
    void completeRemoteAction(SyncAction *action, bool ok, const QString &text, bool check);
    void takeInHand(SyncAction *action);
    void settleInHand();
    bool isLocalTargetInside(const SyncAction &action) const;
    QString destinationFolderId(const SyncAction &action);

    // The callback of a remote action; an answer that arrives before the
    // request has left (a file that cannot be opened, say) is taken up from
    // the event loop, so a long row of them does not nest call in call.
    template<typename T>
    Callback<T> completionOf(void (Syncher::*slot)(Result<T>));

    // Asks the service for the object as it is now before a new version or
    // a trash; the action goes on only while it is what the plan saw.
    void startRemoteCheck(SyncAction *action);
    void on_remoteCheckFinished(Result<FilesafeObjectsTO_v2> result);
    void startCheckedRemoteAction(SyncAction *action);
    void startRemoteCheckInParent(SyncAction *action);
    bool remoteCheckInParent = false;
    void startRemoteDeleteFile(SyncAction *action, bool toTrash);
    void startDownload(SyncAction *action);
    void startUpload(SyncAction *action);
    void startRemoteCreateDir(SyncAction *action);
    void startRemoteDeleteDir(SyncAction *action, bool toTrash);
    // Trashes the remote object that the action's new object replaces.
    void startReplacedTrash(SyncAction *action);
    // Ends a remote action that cannot be sent, as a failed answer would.
    void failWithoutRequest(SyncAction *action, const QString &text);
    void recordUnconfirmedUpload(SyncAction *action, const FileObject &object);
    // The run's recorded rows go into the database in batches; released at
    // the end of the run, its stop, or the engine's destruction.
    void holdBatch();
    void releaseBatch();

    AppLocations *appLocations;
    FileObjectDao *fileObjectDao;
    SyncHistoryDao *syncHistoryDao;
    FileSafeDao *fileSafeDao;
    FilesafeRI *filesafeRI;
    SyncSettingsDao *syncSettingsDao;

    QList<SyncAction *> syncActionList;
    QList<SyncAction *>::iterator actionIterator;
    SyncAction *pendingAction = nullptr;
    // The counters of every action of the execution but the one in hand, so
    // that a recount costs the same for ten actions and for a hundred thousand.
    ProgressInfo countsOfSettled;
    SyncAction *actionInHand = nullptr;
    // The plan being reported and its counts, made beside it on a worker.
    QList<SyncAction> plannedList;
    ActionCounts plannedCounts;

    FileObjectHash localStatus;
    FileObjectHash lastStatus;
    FileObjectHash remoteStatus;
    // The local scan of the analysis in hand, running from its start.
    std::shared_ptr<LocalScan> localScan;
    QFuture<void> localScanFuture;
    // Local folders whose listing failed in this run.
    QSet<QString> unlistedLocalFolders;
    // Names below the local folder that the listing cannot decode.
    QStringList undecodableNames;
    // Names left out because another name of their folder equals them once
    // normalised (as on disk, and as the service lists them).
    QStringList localTwins;
    QStringList remoteTwins;
    // Remote paths as the service lists them, where they are not composed.
    QHash<QString, QString> remotePathsAsListed;
    bool safeListFresh = true;
    bool localEmptied = false;
    bool remoteEmptied = false;
    // What the transfer in hand found out about its local file.
    std::shared_ptr<FilesafeRI::DownloadTarget> downloadTarget;
    // The mode of the local file that the next download stands in for.
    int modeOfMovedFile = -1;
    // The recorded folders' object ids that uploads went to in this run:
    // a lookup of the row per upload cost more than the rest of its work.
    // Forgotten whenever a folder's row (or a replaced object's) changes.
    QHash<QString, QString> folderIds;
    std::shared_ptr<UploadSourceFile::Snapshot> uploadSource;

    ProgressInfo progressInfo;
    bool stopRequested = false;
    // Set while a starter hands a request to the interface.
    bool startingRequest = false;
    SyncSetting syncSetting;
    FilesafeTO_v2 fileSafe;
    SyncHistoryEntry historyEntry;
    bool batchHeld = false;
};
