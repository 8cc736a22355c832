#pragma once

#include "sync/SyncAction.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Where a sync run stands: one snapshot, copied into every progress signal.
// A plain value so that receivers may keep it; the engine owns its own copy.
class ProgressInfo
{
    Q_GADGET
public:
    // Any int is a value of the type: the record travels in signals and
    // queued calls to other modules, which check what they get.
    enum Activity : int {
        Activity_Idle = 0,
        Activity_GetRemoteObjects_Started = 10,
        Activity_GetRemoteObjects_Finished = 12,
        Activity_CollectStatusInfo_Started = 20,
        Activity_CollectStatusInfo_Progress = 21,
        Activity_CollectStatusInfo_Finished = 22,
        Activity_BuildSyncActions_Started = 30,
        Activity_BuildSyncActions_Progress = 31,
        Activity_BuildSyncActions_Finished = 32,
        Activity_ProcessSyncActions_Started = 40,
        Activity_ProcessSyncActions_Progress = 41,
        Activity_ProcessSyncActions_Finished = 42,
        Activity_User_Canceled = 90,
        Activity_Error_Canceled = 91
    };
    Q_ENUM(Activity)

    ProgressInfo();

    // Back to the state before a run; the skipped count is kept, the
    // recount zeroes it itself.
    void clear();

    // "<safe name>: <folder>/<name>", normalised.
    QString remoteDisplayPath() const;
    // "<local folder>/<folder>/<name>", normalised.
    QString localPath() const;

    QString activityName() const;
    static QString activityName(int activity);

    // Zeroes the counters derived from an action list, then adds one action.
    void resetActionCounts();
    void addActionToCounts(const SyncAction &action);
    // Takes back what addActionToCounts added for an action in that state.
    void removeActionFromCounts(const SyncAction &action);
    // Copies the counters derived from an action list from another record.
    void copyActionCounts(const ProgressInfo &other);

    SyncAction syncAction;
    Activity activity = Activity_Idle;
    QString message;
    int actionType = -1;

    int processed = 0;
    int total = 0;
    int filesProcessed = 0;
    int foldersProcessed = 0;
    int files = 0;
    int folders = 0;
    int filesPending = 0;
    int foldersPending = 0;
    int failed = 0;
    int skipped = 0;

    qint64 bytesTransferred = 0;
    qint64 bytesToTransfer = 0;

    QString safeName;
    QString safeType;
    QString remoteDir;
    QString localDir;
    QString itemName;
    QString itemFolder;
    QString actionTypeName;

    qint64 bytesDownloaded = 0;
    qint64 bytesUploaded = 0;

    int localFiles = 0;
    int localFolders = 0;
    int lastFiles = 0;
    int lastFolders = 0;
    int remoteFiles = 0;
    int remoteFolders = 0;

    int localFoldersCreated = 0;
    int remoteFoldersCreated = 0;
    int filesDownloaded = 0;
    int filesUploaded = 0;
    int localFilesDeleted = 0;
    int remoteFilesDeleted = 0;
    int localFoldersDeleted = 0;
    int remoteFoldersDeleted = 0;
};

Q_DECLARE_METATYPE(ProgressInfo)
