#pragma once

#include "database/FileObject.h"
#include "database/SyncHistoryAction.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>

class SyncSetting;

// One planned or executed action for one path of one sync setting. Used as
// a value: a copy keeps the id of its source, clear() takes a new one. A
// gadget, not an object: a run holds one per path, and a hundred thousand
// object records cost tens of megabytes and their making and freeing.
class SyncAction
{
    Q_GADGET
public:
    enum ActionType {
        ActionUndefined = -1,
        NoAction = 0,
        UpdateSyncState = 1,
        RemoveSyncState = 2,
        Resolve = 3,
        CreateLocalDir = 4,
        CreateRemoteDir = 5,
        DownloadFile = 6,
        UpdateLocalFile = 7,
        UploadFile = 8,
        UpdateRemoteFile = 9,
        DeleteLocalFile = 10,
        DeleteRemoteFile = 11,
        DeleteLocalDir = 12,
        DeleteRemoteDir = 13,
        BackupDownloadFile = 14
    };
    Q_ENUM(ActionType)

    enum ActionStatus {
        STATUS_UNDEFINED = -1,
        STATUS_OK = 1,
        STATUS_TODO = 10,
        STATUS_IN_PROGRESS = 11,
        WARN_START = 20,
        WARN_SKIPPED = 21,
        WARN_EXCLUDED_BY_NAME = 22,
        WARN_FILE_NAME_TOO_LONG = 25,
        WARN_DIR_NAME_TOO_LONG = 26,
        WARN_PATH_TOO_LONG = 27,
        WARN_AUTO_RESOLVED = 31,
        WARN_FILE_NO_REMOTE_CHECKSUM = 41,
        ERR_START = 100,
        ERR_INTERNAL = 101,
        ERR_OBJECT_TYPE_MISMATCH = 120,
        ERR_FILE_NO_LOCAL_CHECKSUM = 121,
        ERR_FILE_BAD_NAME = 123,
        ERR_FOLDER_BAD_NAME = 124,
        ERR_FILE_NO_LAST_LOCAL_MTIME = 125,
        ERR_FILE_NO_LAST_REMOTE_MTIME = 126,
        ERR_FILE_NO_LOCAL_MTIME = 127,
        ERR_FILE_NO_REMOTE_MTIME = 128,
        ERR_FILE_ATTR_CONFLICT = 129,
        ERR_FILE_NAME_TOO_LONG = 130,
        ERR_DIR_NAME_TOO_LONG = 131,
        ERR_OBJECT_NOT_IN_BASE = 140,
        ERR_FILE_TOO_BIG = 141,
        ERR_DIR_CREATE = 200,
        ERR_DIR_DELETE = 201,
        ERR_DIR_ALREADY_EXISTS = 202,
        ERR_DIR_MISSING = 203,
        ERR_PARENT_DIR_MISSING = 204,
        ERR_REMOTE_DIR_CREATE = 205,
        ERR_REMOTE_DIR_DELETE = 206,
        ERR_FILE_UPLOAD = 300,
        ERR_FILE_UPDATE_REMOTE_FILE = 301,
        ERR_FILE_DOWNLOAD = 302,
        ERR_FILE_DELETE = 303,
        ERR_FILE_BACKUP = 304,
        ERR_FILE_ALREADY_EXISTS = 305,
        ERR_FILE_MISSING = 306,
        ERR_FILE_NOT_READABLE = 307,
        ERR_REMOTE_FILE_DELETE = 308,
        ERR_LOCAL_FILE_DELETE = 309,
        ERR_QUOTA_EXCEEDED = 400,
        ERR_NO_MODULE = 401,
        ERR_DEST_NOT_FOUND = 402,
        ERR_FILE_DOWNLOAD_DENIED = 500,
        ERR_FILE_UPLOAD_DENIED = 501,
        ERR_FILE_UPDATE_REMOTE_FILE_DENIED = 502,
        ERR_REMOTE_FILE_DELETE_DENIED = 503,
        ERR_REMOTE_DIR_CREATE_DENIED = 504,
        ERR_REMOTE_DIR_DELETE_DENIED = 505,
        ERR_GET_FILESFE_OBJECTS = 910,
        ERR_NETWORK = 980,
        ERR_GENERIC = 999
    };
    Q_ENUM(ActionStatus)

    SyncAction();
    SyncAction(const SyncAction &other);
    SyncAction &operator=(const SyncAction &other);
    ~SyncAction();

    // Back to empty values with a new id; the status becomes STATUS_OK.
    void clear();

    void setExecuted(ActionStatus status, const QString &message = QString());
    // A negative size, an invalid time or an empty checksum means: measure
    // the local file at getLocalPath().
    void setLocalSize(qint64 size);
    void setRemoteSize(qint64 size) { remoteSize = size; }
    void setLocalMtime(const QDateTime &mtime);
    void setRemoteMtime(const QDateTime &mtime) { remoteMtime = mtime; }
    void setLocalChecksum(const QString &checksum);
    void setRemoteChecksum(const QString &checksum) { remoteChecksum = checksum; }
    void addReason(const QString &note);
    void setSyncSetting(const SyncSetting &setting);
    void setFileObject(const FileObject &object);
    FileObject toFileObject() const;
    // The history's record of this action; the history store takes actions
    // through it.
    SyncHistoryAction toHistoryAction() const;
    operator SyncHistoryAction() const { return toHistoryAction(); }

    QString getRelativePath() const;
    QString getLocalDirPath() const;
    QString getLocalPath() const;
    QString getRemotePath() const;
    QString getRemoteDisplayPath() const;
    QString getSafeName() const { return safeName; }

    bool isUndefined() const { return actionType == ActionUndefined; }
    bool isRemoteAction() const;
    bool isWarning() const { return status >= 20 && status <= 99; }
    bool isError() const { return status >= 100; }
    bool isDone() const { return executed && status == STATUS_OK; }
    // An action on a file or folder that is still to be carried out.
    bool isToDo() const;
    // A path left alone on purpose that the user still learns of (a name
    // that another equals once normalised).
    bool isReportedSkip() const { return actionType == NoAction && status == WARN_SKIPPED; }

    static QString actionTypeName(int type, bool technical = false);
    static QString actionStatusName(int status, bool technical = false);
    static QString actionStatusText(int status);
    static QString actionStatusHelpUrl(int status);
    static QString actionStatusDescription(int status, const QString &reason);
    // Moves a file's contents across the network (the progress shows bytes).
    static bool isTransfer(int actionType);

    QString getActionTypeName(bool technical = false) const { return actionTypeName(actionType, technical); }
    QString getActionStatusName(bool technical = false) const { return actionStatusName(status, technical); }
    QString getActionStatusText() const { return actionStatusText(status); }
    QString getActionStatusHelpUrl() const { return actionStatusHelpUrl(status); }

    // The order of execution.
    bool operator<(const SyncAction &other) const;
    static bool executionOrderLessThan(const SyncAction &a, const SyncAction &b) { return a < b; }
    // The same, with the relative paths of both made beforehand.
    static bool executionOrderLessThan(const SyncAction &a, const SyncAction &b, const QString &pathA,
                                       const QString &pathB);

    static int countDone(const QList<SyncAction> &actions);
    static int countToDo(const QList<SyncAction> &actions);
    static int countWarnings(const QList<SyncAction> &actions);
    static int countErrors(const QList<SyncAction> &actions);

    // Names that may be deleted together with their parent folder; an empty
    // expression matches nothing.
    static QRegularExpression loadDeletablePatterns();

    ActionType actionType = ActionUndefined;
    QString objectId;
    QString name;
    QString relativeDir;
    QString localBaseDir;
    QString safeId;
    QString safeName;
    QString safeType;
    QString remoteBaseDir;
    QString objectType;
    QDateTime localMtime;
    QDateTime remoteMtime;
    QString access;
    qint64 localSize = 0;
    qint64 remoteSize = 0;
    QString localChecksum;
    QString remoteChecksum;
    ActionStatus status = STATUS_UNDEFINED;
    bool executed = false;
    bool requestPending = false;
    bool skipped = false;
    QString execErrMsg;
    QString reason;
    qint64 shoId = 0;
    qint64 id;
    // Relative path of the local object as its names stand on disk, when
    // they differ from the normalised key (see FileObject::getDiskPath).
    QString localDiskPath;
    // An object of the other type that this action replaces: the remote one
    // is trashed by id before the transfer, the local one is moved away
    // (to the trash, or aside as a conflicted copy when it was changed).
    QString replacedObjectId;
    QString replacedType;
    enum LocalReplacement { KeepLocal = 0, TrashLocal = 1, CopyLocalAside = 2 };
    int replaceLocal = KeepLocal;

private:
    void copyFrom(const SyncAction &other);
};

Q_DECLARE_METATYPE(SyncAction)
