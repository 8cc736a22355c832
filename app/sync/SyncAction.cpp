/*
 * Implements the action value that a sync run plans, sorts, carries out and counts. Paths are
 * composed from the fields on demand, and texts for the user are looked up by type or status.
 * setSyncSetting and setFileObject have to come before the setters that measure the local file,
 * because its path is built from what they store. setExecuted then settles the outcome, which the
 * predicates and counters read. Apart from the id counter and a per-thread cache of reason texts,
 * actions share no changing state.
 */
#include "sync/SyncAction.h"

#include "core/FileUtil.h"
#include "database/SyncSetting.h"
#include "sync/PatternFileReader.h"
#include "sync/SyncState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QSet>

#include <atomic>

namespace {

// Atomic: the plan makes its actions on a worker thread while the window
// thread may make others.
std::atomic<qint64> nextActionId{-1};

// fetch_sub returns the value before the subtraction, so the first id is -1 and the next -2.
// Relaxed ordering is enough: only the uniqueness of the number matters, and no other data is
// handed over through the counter.
qint64 takeActionId()
{
    return nextActionId.fetch_sub(1, std::memory_order_relaxed);
}

// In this code the two limits only fill the %1 of status sentences, so changing one changes what
// the user reads.
const int maxNameLength = 128;
const int maxFileSizeMb = 2048;

// One row per status. The texts stay untranslated here and are translated at each lookup: word and
// sentence in the context QObject, helpUrl in the context SyncAction. A null helpUrl means that
// there is no help page.
struct StatusText
{
    int status;
    const char *word;
    const char *sentence;
    const char *helpUrl;
    int argument; // 0: none, -1: the status number, else this number
};

// QT_TRANSLATE_NOOP only marks a literal for the translation tools. A sentence with %1 needs an
// argument other than 0, or the user would see the bare placeholder.
const StatusText statusTexts[] = {
    {SyncAction::STATUS_UNDEFINED, QT_TRANSLATE_NOOP("QObject", "Undefined"),
     "The syncronization status of this file or folder is undefined.", nullptr, 0},
    {SyncAction::STATUS_OK, QT_TRANSLATE_NOOP("QObject", "Ok"),
     QT_TRANSLATE_NOOP("QObject", "Synchronization of this file or folder was successful."), nullptr, 0},
    {SyncAction::STATUS_TODO, QT_TRANSLATE_NOOP("QObject", "To do"),
     QT_TRANSLATE_NOOP("QObject", "This file or folder needs to be synchronized."), nullptr, 0},
    {SyncAction::STATUS_IN_PROGRESS, QT_TRANSLATE_NOOP("QObject", "Syncing"),
     QT_TRANSLATE_NOOP("QObject", "Synchronizing..."), nullptr, 0},
    {SyncAction::WARN_START, QT_TRANSLATE_NOOP("QObject", "Warning"),
     QT_TRANSLATE_NOOP("QObject", "Unexpected error [code: %1]"), nullptr, -1},
    {SyncAction::WARN_SKIPPED, QT_TRANSLATE_NOOP("QObject", "Skipped"),
     QT_TRANSLATE_NOOP("QObject", "The file or folder will not be synchronized."), nullptr, 0},
    {SyncAction::WARN_EXCLUDED_BY_NAME, QT_TRANSLATE_NOOP("QObject", "Skipped"),
     QT_TRANSLATE_NOOP("QObject", "The file or folder will not be synchronized because its name contains a "
                                  "problematic character."),
     QT_TRANSLATE_NOOP("SyncAction", "${URL_FILE_NOT_SYNCING}"), 0},
    {SyncAction::WARN_FILE_NAME_TOO_LONG, QT_TRANSLATE_NOOP("QObject", "Skipped"),
     QT_TRANSLATE_NOOP("QObject", "The file will not be synchronized because its name is too long. Maximum "
                                  "length is %1 characters."),
     QT_TRANSLATE_NOOP("SyncAction", "${URL_FILE_NOT_SYNCING}"), maxNameLength},
    {SyncAction::WARN_DIR_NAME_TOO_LONG, QT_TRANSLATE_NOOP("QObject", "Skipped"),
     QT_TRANSLATE_NOOP("QObject", "The folder will not be synchronized because its name is too long. Maximum "
                                  "length is %1 characters."),
     QT_TRANSLATE_NOOP("SyncAction", "${URL_FILE_NOT_SYNCING}"), maxNameLength},
    {SyncAction::WARN_PATH_TOO_LONG, QT_TRANSLATE_NOOP("QObject", "Skipped"),
     QT_TRANSLATE_NOOP("QObject", "The object will not be synchronized because it is too deep in folder "
                                  "structure."),
     QT_TRANSLATE_NOOP("SyncAction", "${URL_FILE_NOT_SYNCING}"), 0},
    {SyncAction::WARN_AUTO_RESOLVED, QT_TRANSLATE_NOOP("QObject", "Resolved"),
     QT_TRANSLATE_NOOP("QObject", "Possible conflict detected. A backup-copy of your local file marked "
                                  "'conflicted copy' has been created and stored in the same folder. To resolve "
                                  "the conflict, please check the two files."),
     nullptr, 0},
    {SyncAction::WARN_FILE_NO_REMOTE_CHECKSUM, QT_TRANSLATE_NOOP("QObject", "Checksum error"),
     QT_TRANSLATE_NOOP("QObject", "Failed to read the checksum of the remote file."), nullptr, 0},
    {SyncAction::ERR_START, QT_TRANSLATE_NOOP("QObject", "Error"),
     QT_TRANSLATE_NOOP("QObject", "Unexpected error [code: %1]"), nullptr, -1},
    {SyncAction::ERR_INTERNAL, QT_TRANSLATE_NOOP("QObject", "Internal error"),
     QT_TRANSLATE_NOOP("QObject", "An internal error has occurred."), nullptr, 0},
    {SyncAction::ERR_OBJECT_TYPE_MISMATCH, QT_TRANSLATE_NOOP("QObject", "Type mismatch"),
     QT_TRANSLATE_NOOP("QObject", "A file cannot be synchronized with a folder."), nullptr, 0},
    {SyncAction::ERR_FILE_NO_LOCAL_CHECKSUM, QT_TRANSLATE_NOOP("QObject", "Checksum error"),
     QT_TRANSLATE_NOOP("QObject", "Failed to calculate the checksum of the local file."), nullptr, 0},
    {SyncAction::ERR_FILE_BAD_NAME, QT_TRANSLATE_NOOP("QObject", "Invalid name"),
     QT_TRANSLATE_NOOP("QObject", "The file name is invalid. It might contain illegal characters."), nullptr, 0},
    {SyncAction::ERR_FOLDER_BAD_NAME, QT_TRANSLATE_NOOP("QObject", "Invalid name"),
     QT_TRANSLATE_NOOP("QObject", "The folder name is invalid. It might contain illegal characters."), nullptr, 0},
    {SyncAction::ERR_FILE_NO_LAST_LOCAL_MTIME, QT_TRANSLATE_NOOP("QObject", "Attribute error"),
     QT_TRANSLATE_NOOP("QObject", "Failed to read the local file's last modification time."), nullptr, 0},
    {SyncAction::ERR_FILE_NO_LAST_REMOTE_MTIME, QT_TRANSLATE_NOOP("QObject", "Attribute error"),
     QT_TRANSLATE_NOOP("QObject", "Failed to read the remote file's last modification time."), nullptr, 0},
    {SyncAction::ERR_FILE_NO_LOCAL_MTIME, QT_TRANSLATE_NOOP("QObject", "Attribute error"),
     QT_TRANSLATE_NOOP("QObject", "Failed to get the local file's modification time."), nullptr, 0},
    {SyncAction::ERR_FILE_NO_REMOTE_MTIME, QT_TRANSLATE_NOOP("QObject", "Attribute error"),
     QT_TRANSLATE_NOOP("QObject", "Failed to get the remote file's modification time."), nullptr, 0},
    {SyncAction::ERR_FILE_ATTR_CONFLICT, QT_TRANSLATE_NOOP("QObject", "Attribute conflict"),
     QT_TRANSLATE_NOOP("QObject", "Conflict: Cannot decide how to synchronize this file."), nullptr, 0},
    {SyncAction::ERR_FILE_NAME_TOO_LONG, QT_TRANSLATE_NOOP("QObject", "Name too long"),
     QT_TRANSLATE_NOOP("QObject", "The file name is too long. Maximum length is %1 characters."), nullptr,
     maxNameLength},
    {SyncAction::ERR_DIR_NAME_TOO_LONG, QT_TRANSLATE_NOOP("QObject", "Name too long"),
     QT_TRANSLATE_NOOP("QObject", "The folder name is too long. Maximum length is %1 characters."), nullptr,
     maxNameLength},
    {SyncAction::ERR_OBJECT_NOT_IN_BASE, QT_TRANSLATE_NOOP("QObject", "Settings Error"),
     QT_TRANSLATE_NOOP("QObject", "The file or folder is not in a sychronized folder. Please check the sync "
                                  "settings."),
     nullptr, 0},
    {SyncAction::ERR_FILE_TOO_BIG, QT_TRANSLATE_NOOP("QObject", "Error"),
     QT_TRANSLATE_NOOP("QObject", "File is too big to synchronize. Maximum size is %1 MB."), nullptr,
     maxFileSizeMb},
    {SyncAction::ERR_DIR_CREATE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to create the folder."), nullptr, 0},
    {SyncAction::ERR_DIR_DELETE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to delete the folder."), nullptr, 0},
    {SyncAction::ERR_DIR_ALREADY_EXISTS, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "The folder already exists."), nullptr, 0},
    {SyncAction::ERR_DIR_MISSING, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "The folder is missing."), nullptr, 0},
    {SyncAction::ERR_PARENT_DIR_MISSING, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "The parent folder is missing."), nullptr, 0},
    {SyncAction::ERR_REMOTE_DIR_CREATE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to create the remote folder."), nullptr, 0},
    {SyncAction::ERR_REMOTE_DIR_DELETE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to delete the remote folder."), nullptr, 0},
    {SyncAction::ERR_FILE_UPLOAD, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to upload the file."), nullptr, 0},
    {SyncAction::ERR_FILE_UPDATE_REMOTE_FILE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to update the file."), nullptr, 0},
    {SyncAction::ERR_FILE_DOWNLOAD, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to download the file."), nullptr, 0},
    {SyncAction::ERR_FILE_DELETE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to delete the file."), nullptr, 0},
    {SyncAction::ERR_FILE_BACKUP, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to backup the file."), nullptr, 0},
    {SyncAction::ERR_FILE_ALREADY_EXISTS, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "The file already exists."), nullptr, 0},
    {SyncAction::ERR_FILE_MISSING, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "The file is missing."), nullptr, 0},
    {SyncAction::ERR_FILE_NOT_READABLE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to read file."), nullptr, 0},
    {SyncAction::ERR_REMOTE_FILE_DELETE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to delete the remote file."), nullptr, 0},
    {SyncAction::ERR_LOCAL_FILE_DELETE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "Failed to delete the local file."), nullptr, 0},
    {SyncAction::ERR_QUOTA_EXCEEDED, QT_TRANSLATE_NOOP("QObject", "Quota exceeded"),
     QT_TRANSLATE_NOOP("QObject", "This operation would exceed the available storage quota."),
     QT_TRANSLATE_NOOP("SyncAction", "${URL_QUOTA_EXCEEDED}"), 0},
    {SyncAction::ERR_NO_MODULE, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "The remote destination filesafe does not exist."), nullptr, 0},
    {SyncAction::ERR_DEST_NOT_FOUND, QT_TRANSLATE_NOOP("QObject", "Failed"),
     QT_TRANSLATE_NOOP("QObject", "The remote destination folder does not exist."), nullptr, 0},
    {SyncAction::ERR_FILE_DOWNLOAD_DENIED, QT_TRANSLATE_NOOP("QObject", "Not allowed"),
     QT_TRANSLATE_NOOP("QObject", "Download the file is not allowed."), nullptr, 0},
    {SyncAction::ERR_FILE_UPLOAD_DENIED, QT_TRANSLATE_NOOP("QObject", "Not allowed"),
     QT_TRANSLATE_NOOP("QObject", "Upload the file is not allowed."), nullptr, 0},
    {SyncAction::ERR_FILE_UPDATE_REMOTE_FILE_DENIED, QT_TRANSLATE_NOOP("QObject", "Not allowed"),
     QT_TRANSLATE_NOOP("QObject", "Update the file is not allowed."), nullptr, 0},
    {SyncAction::ERR_REMOTE_FILE_DELETE_DENIED, QT_TRANSLATE_NOOP("QObject", "Not allowed"),
     QT_TRANSLATE_NOOP("QObject", "Delete the remote file is not allowed."), nullptr, 0},
    {SyncAction::ERR_REMOTE_DIR_CREATE_DENIED, QT_TRANSLATE_NOOP("QObject", "Not allowed"),
     QT_TRANSLATE_NOOP("QObject", "Create the remote folder is not allowed."), nullptr, 0},
    {SyncAction::ERR_REMOTE_DIR_DELETE_DENIED, QT_TRANSLATE_NOOP("QObject", "Not allowed"),
     QT_TRANSLATE_NOOP("QObject", "Delete the remote folder is not allowed."), nullptr, 0},
    {SyncAction::ERR_GET_FILESFE_OBJECTS, QT_TRANSLATE_NOOP("QObject", "Error"),
     QT_TRANSLATE_NOOP("QObject", "Failed to get file and folder list."), nullptr, 0},
    {SyncAction::ERR_NETWORK, QT_TRANSLATE_NOOP("QObject", "Network error"),
     QT_TRANSLATE_NOOP("QObject", "An network error has occurred."), nullptr, 0},
    {SyncAction::ERR_GENERIC, QT_TRANSLATE_NOOP("QObject", "Error"),
     QT_TRANSLATE_NOOP("QObject", "An error has occurred."), nullptr, 0},
};

// Looks for the exact number, not for a range: 150 is an error for isError() but has no row and
// gives null. Each caller therefore has its own fallback.
const StatusText *findStatus(int status)
{
    for (const StatusText &entry : statusTexts) {
        if (entry.status == status)
            return &entry;
    }
    return nullptr;
}

// The word is untranslated; actionTypeName() translates it. Types may share a word: NoAction and
// the two sync state types show a dash, and both upload types read "upload". Null marks a type
// without a word.
const char *typeWord(int type)
{
    switch (type) {
    case SyncAction::ActionUndefined: return QT_TRANSLATE_NOOP("SyncAction", "undefined");
    case SyncAction::NoAction:
    case SyncAction::UpdateSyncState:
    case SyncAction::RemoveSyncState: return QT_TRANSLATE_NOOP("SyncAction", "-");
    case SyncAction::Resolve: return QT_TRANSLATE_NOOP("SyncAction", "resolve");
    case SyncAction::CreateLocalDir: return QT_TRANSLATE_NOOP("SyncAction", "create local folder");
    case SyncAction::CreateRemoteDir: return QT_TRANSLATE_NOOP("SyncAction", "create remote folder");
    case SyncAction::DownloadFile: return QT_TRANSLATE_NOOP("SyncAction", "download");
    case SyncAction::UploadFile:
    case SyncAction::UpdateRemoteFile: return QT_TRANSLATE_NOOP("SyncAction", "upload");
    case SyncAction::DeleteLocalFile: return QT_TRANSLATE_NOOP("SyncAction", "delete local file");
    case SyncAction::DeleteRemoteFile: return QT_TRANSLATE_NOOP("SyncAction", "delete remote file");
    case SyncAction::DeleteLocalDir: return QT_TRANSLATE_NOOP("SyncAction", "delete local folder");
    case SyncAction::DeleteRemoteDir: return QT_TRANSLATE_NOOP("SyncAction", "delete remote folder");
    case SyncAction::BackupDownloadFile: return QT_TRANSLATE_NOOP("SyncAction", "backup then download");
    default: return nullptr;
    }
}

// Gives DownloadFile[6] for 6, and UnknownEnumValue[42] for 42, which the enum does not hold. The
// keys are known at run time only because the enum is registered with Q_ENUM.
template <typename Enum>
QString technicalName(int value)
{
    const char *key = QMetaEnum::fromType<Enum>().valueToKey(value);
    return QStringLiteral("%1[%2]").arg(QLatin1String(key ? key : "UnknownEnumValue")).arg(value);
}

// Groups the two types that run after everything else, although their numbers 8 and 9 lie below
// those of the deletions.
bool isUpload(SyncAction::ActionType type)
{
    return type == SyncAction::UploadFile || type == SyncAction::UpdateRemoteFile;
}

bool isDirDeletion(SyncAction::ActionType type)
{
    return type == SyncAction::DeleteLocalDir || type == SyncAction::DeleteRemoteDir;
}

// The four public counters share this loop; test is the const predicate that each of them passes
// in.
int countWhere(const QList<SyncAction> &actions, bool (SyncAction::*test)() const)
{
    int count = 0;
    for (const SyncAction &action : actions)
        count += (action.*test)() ? 1 : 0;
    return count;
}

} // namespace

// Each default construction draws an id, even for a temporary, so ids may have gaps. The id has no
// default in the class and must be set here.
SyncAction::SyncAction()
    : id(takeActionId())
{
}

// Declaring this constructor leaves the class without an implicit move, so std::move on an action
// still copies it field by field.
SyncAction::SyncAction(const SyncAction &other)
    : id(other.id)
{
    copyFrom(other);
}

SyncAction &SyncAction::operator=(const SyncAction &other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

SyncAction::~SyncAction() = default;

// The one list of fields behind copying, assignment and clear(). A field added to the class must
// be added here too, or it would silently be left out of all three.
void SyncAction::copyFrom(const SyncAction &other)
{
    actionType = other.actionType;
    objectId = other.objectId;
    name = other.name;
    relativeDir = other.relativeDir;
    localBaseDir = other.localBaseDir;
    safeId = other.safeId;
    safeName = other.safeName;
    safeType = other.safeType;
    remoteBaseDir = other.remoteBaseDir;
    objectType = other.objectType;
    localMtime = other.localMtime;
    remoteMtime = other.remoteMtime;
    access = other.access;
    localSize = other.localSize;
    remoteSize = other.remoteSize;
    localChecksum = other.localChecksum;
    remoteChecksum = other.remoteChecksum;
    status = other.status;
    executed = other.executed;
    requestPending = other.requestPending;
    skipped = other.skipped;
    execErrMsg = other.execErrMsg;
    reason = other.reason;
    shoId = other.shoId;
    id = other.id;
    localDiskPath = other.localDiskPath;
    replacedObjectId = other.replacedObjectId;
    replacedType = other.replacedType;
    replaceLocal = other.replaceLocal;
}

void SyncAction::clear()
{
    // The temporary supplies the default values and the new id. The status is set after the copy,
    // which would otherwise overwrite it with STATUS_UNDEFINED.
    SyncAction fresh;
    copyFrom(fresh);
    status = STATUS_OK;
}

// Used for success and failure alike: executed says that the action is over, and only the status
// says how it ended. From here on isToDo() is false.
void SyncAction::setExecuted(ActionStatus newStatus, const QString &message)
{
    executed = true;
    requestPending = false;
    status = newStatus;
    // An empty message keeps an earlier error text instead of wiping it.
    if (!message.isEmpty())
        execErrMsg = message;
}

// A size of 0 is taken as given; only a negative one leads to the disk. A missing file gives 0 as
// well, so the stored size cannot tell it from an empty file.
void SyncAction::setLocalSize(qint64 size)
{
    if (size >= 0) {
        localSize = size;
        return;
    }
    const QFileInfo info(getLocalPath());
    localSize = info.exists() ? info.size() : 0;
}

void SyncAction::setLocalMtime(const QDateTime &mtime)
{
    if (mtime.isValid()) {
        localMtime = mtime;
        return;
    }
    // Unlike the size, the time of a missing file can be told apart: it is left invalid.
    const QFileInfo info(getLocalPath());
    localMtime = info.exists() ? SyncState::modificationTime(info) : QDateTime();
}

// The checksum computed here is a SHA-256 of the file's contents, which takes longer the larger
// the file is. Passing a known checksum avoids that work.
void SyncAction::setLocalChecksum(const QString &checksum)
{
    localChecksum = checksum.isEmpty() ? FileUtil::calculateCheckSumByName(QStringLiteral("sha256"), getLocalPath())
                                       : checksum;
}

// Notes are kept in the order of the calls, separated by commas: "a" and then "b" give "a,b".
void SyncAction::addReason(const QString &note)
{
    // A plan gives most of its 100,000 actions one of a few dozen reasons:
    // each thread keeps one copy of a text and shares it.
    thread_local QSet<QString> texts;
    const QString text = reason.isEmpty() ? note : reason + QLatin1Char(',') + note;
    auto known = texts.constFind(text);
    if (known == texts.cend()) {
        // Bounds the cache when reasons vary. Clearing it leaves earlier actions intact, because
        // QString counts references and each action holds its own. The iterator known is set anew
        // by the insert below.
        if (texts.size() >= 512)
            texts.clear();
        known = texts.insert(text);
    }
    // Takes the cached string, not the one just built, so that equal reasons share one buffer.
    reason = *known;
}

// The values are copied, so later changes to the setting do not reach an action already planned.
void SyncAction::setSyncSetting(const SyncSetting &setting)
{
    localBaseDir = setting.localDir();
    safeId = setting.safeId();
    safeName = setting.safeName();
    safeType = setting.safeType();
    remoteBaseDir = setting.remoteDir();
}

// Takes over only what names the object. Its id, size, times and checksum are not copied and have
// to be set separately.
void SyncAction::setFileObject(const FileObject &object)
{
    name = object.getName();
    relativeDir = object.getParentPath();
    objectType = object.getType();
    // An empty localDiskPath means that the names on disk equal the key. Storing the empty value
    // also removes what an earlier object left here.
    localDiskPath = object.getDiskPath() != object.getPath() ? object.getDiskPath() : QString();
}

// Describes the local side: size and checksum are the local ones, and remoteSize and
// remoteChecksum are left out, though both times go along. The path is the normalised one, not
// localDiskPath.
FileObject SyncAction::toFileObject() const
{
    return FileObject(objectId, getRelativePath(), localSize, localMtime, remoteMtime, access, objectType,
                      localChecksum);
}

// The two names are the technical ones, so a record reads the same in whatever language the
// program runs.
SyncHistoryAction SyncAction::toHistoryAction() const
{
    SyncHistoryAction record;
    record.shoId = shoId;
    record.localPath = getLocalPath();
    record.remoteDisplayPath = getRemoteDisplayPath();
    record.objectType = objectType;
    record.status = static_cast<int>(status);
    record.actionType = static_cast<int>(actionType);
    record.safeName = getSafeName();
    record.relativePath = getRelativePath();
    record.actionTypeName = getActionTypeName(true);
    record.actionStatusName = getActionStatusName(true);
    return record;
}

QString SyncAction::getRelativePath() const
{
    const QString joined = relativeDir.isEmpty() ? name : relativeDir + QLatin1Char('/') + name;
    // Cleaning a path that needs none costs more than the join.
    return FileObject::isCleanRelativePath(joined) ? joined : QDir::cleanPath(joined);
}

QString SyncAction::getLocalDirPath() const
{
    if (!localDiskPath.isEmpty()) {
        // For "Docs/a.txt" the last slash is at 4, which leaves "Docs". Without a slash the object
        // lies directly in localBaseDir.
        const int slash = localDiskPath.lastIndexOf(QLatin1Char('/'));
        return QDir::cleanPath(localBaseDir + QLatin1Char('/') + (slash < 0 ? QString() : localDiskPath.left(slash)));
    }
    return QDir::cleanPath(localBaseDir + QLatin1Char('/') + relativeDir);
}

// The names on disk come first: where a file system tells composed from decomposed letters, the
// normalised name would miss the file.
QString SyncAction::getLocalPath() const
{
    if (!localDiskPath.isEmpty())
        return QDir::cleanPath(localBaseDir + QLatin1Char('/') + localDiskPath);
    // An empty relativeDir leaves two slashes in a row, which cleanPath joins. Passing all three
    // values in one arg() call keeps a name that itself contains %1 from being filled in.
    return QDir::cleanPath(QStringLiteral("%1/%2/%3").arg(localBaseDir, relativeDir, name));
}

// The result has no leading slash: "/Docs", an empty folder and "a.txt" give "/Docs//a.txt", then
// "/Docs/a.txt", and at last "Docs/a.txt".
QString SyncAction::getRemotePath() const
{
    QString path = QDir::cleanPath(QStringLiteral("%1/%2/%3").arg(remoteBaseDir, relativeDir, name));
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return QDir::cleanPath(path);
}

QString SyncAction::getRemoteDisplayPath() const
{
    const QString path = QDir::cleanPath(getRemotePath());
    // With an empty path the safe's name stands alone, without a trailing colon.
    return path.isEmpty() ? safeName : safeName + QStringLiteral(": ") + path;
}

// Downloads count as remote, since their data comes from the service. A type without a case here
// ends in qFatal, which aborts the program, so a new type that can get here needs its place in
// this switch.
bool SyncAction::isRemoteAction() const
{
    switch (actionType) {
    case ActionUndefined:
    case NoAction:
    case UpdateSyncState:
    case RemoveSyncState:
    case Resolve:
    case CreateLocalDir:
    case DeleteLocalFile:
    case DeleteLocalDir:
        return false;
    case CreateRemoteDir:
    case DownloadFile:
    case UploadFile:
    case UpdateRemoteFile:
    case DeleteRemoteFile:
    case DeleteRemoteDir:
    case BackupDownloadFile:
        return true;
    default:
        qFatal("SyncAction::isRemoteAction: Unexpected ActionType: %s", qUtf8Printable(getActionTypeName(true)));
        return false;
    }
}

QString SyncAction::actionTypeName(int type, bool technical)
{
    if (technical)
        return technicalName<ActionType>(type);
    if (const char *word = typeWord(type))
        return QCoreApplication::translate("SyncAction", word);
    // Shows the bare number when typeWord() has no word for it, as in "invalid [99]".
    return QCoreApplication::translate("SyncAction", "invalid [%1]").arg(type);
}

// A status without a row reads "Error", so an unknown number does not pass for a success.
QString SyncAction::actionStatusName(int status, bool technical)
{
    if (technical)
        return technicalName<ActionStatus>(status);
    const StatusText *entry = findStatus(status);
    return QCoreApplication::translate("QObject", entry ? entry->word : "Error");
}

QString SyncAction::actionStatusText(int status)
{
    const StatusText *entry = findStatus(status);
    if (!entry)
        return QCoreApplication::translate("QObject", "Unexpected error [code: %1]").arg(status);
    // The table does not mark this sentence for translation, so it is returned as it stands.
    if (status == STATUS_UNDEFINED)
        return QString::fromLatin1(entry->sentence);
    // Translation comes before arg(), because the catalogue holds the sentence with its %1 still
    // in place. ERR_START then ends in "[code: 100]", and ERR_FILE_TOO_BIG names 2048 MB.
    const QString sentence = QCoreApplication::translate("QObject", entry->sentence);
    if (entry->argument == -1)
        return sentence.arg(status);
    if (entry->argument != 0)
        return sentence.arg(entry->argument);
    return sentence;
}

// Narrower than isRemoteAction(): creating a remote folder or deleting there also talks to the
// service but moves no file contents.
bool SyncAction::isTransfer(int actionType)
{
    return actionType == DownloadFile || actionType == UploadFile || actionType == UpdateRemoteFile
        || actionType == BackupDownloadFile;
}

// The address goes through the translation as well, so a language can bring its own. An empty
// result covers both an unknown status and a row without help.
QString SyncAction::actionStatusHelpUrl(int status)
{
    const StatusText *entry = findStatus(status);
    if (!entry || !entry->helpUrl)
        return QString();
    return QCoreApplication::translate("SyncAction", entry->helpUrl);
}

// A reason that merely repeats the sentence is dropped. The line break in the result is HTML, so
// it needs a view that shows rich text.
QString SyncAction::actionStatusDescription(int status, const QString &reason)
{
    const QString sentence = actionStatusText(status);
    if (reason.isEmpty() || reason == sentence)
        return sentence;
    return QStringLiteral("%1<br />(%2)").arg(sentence, reason);
}

// Builds both paths anew at each comparison. For a long list it is cheaper to make them once and
// call the form that takes them.
bool SyncAction::operator<(const SyncAction &other) const
{
    return executionOrderLessThan(*this, other, getRelativePath(), other.getRelativePath());
}

// The type decides first, the path only within one type. The enum's numbers set the sequence, so
// renumbering ActionType changes the execution: folders are created (4, 5), then come downloads
// (6), deletions (10 to 13) and backup downloads (14), and uploads (8, 9) close the run.
bool SyncAction::executionOrderLessThan(const SyncAction &self, const SyncAction &other, const QString &path,
                                        const QString &otherPath)
{
    const ActionType actionType = self.actionType;
    const QString &objectType = self.objectType;
    // A download that replaces a local folder waits until the folder's
    // files are gone, as a backup download does.
    const bool lateDownload = actionType == DownloadFile && self.replaceLocal != KeepLocal && objectType == QLatin1String("f");
    const bool otherLateDownload = other.actionType == DownloadFile && other.replaceLocal != KeepLocal
                                   && other.objectType == QLatin1String("f");
    // Just one side is a late download here; two of them go on to the path comparison. The late
    // one counts as 14 instead of 6, so it follows DeleteLocalFile (10) but still precedes an
    // upload.
    if (lateDownload != otherLateDownload) {
        const ActionType mine = lateDownload ? BackupDownloadFile : actionType;
        const ActionType theirs = otherLateDownload ? BackupDownloadFile : other.actionType;
        // The other side is then a real backup download, which goes first. A fixed answer keeps
        // the two groups apart, as a sort needs a consistent order.
        if (mine == theirs)
            return otherLateDownload;
        if (isUpload(mine) != isUpload(theirs))
            return isUpload(theirs);
        return mine < theirs;
    }
    if (actionType != other.actionType) {
        // Uploads go last; between the two upload types the number decides.
        if (isUpload(actionType) && isUpload(other.actionType))
            return actionType < other.actionType;
        if (isUpload(actionType))
            return false;
        if (isUpload(other.actionType))
            return true;
        return actionType < other.actionType;
    }
    // Folder deletions run deepest first, everything else parents first.
    if (isDirDeletion(actionType))
        return path > otherPath;
    // A parent's path is the start of its children's, so "a" sorts before "a/b". The reversed test
    // above gives "a/b" its turn before "a".
    return path < otherPath;
}

// An executed action that ended with a warning or an error is not counted.
int SyncAction::countDone(const QList<SyncAction> &actions)
{
    return countWhere(actions, &SyncAction::isDone);
}

bool SyncAction::isToDo() const
{
    switch (actionType) {
    case ActionUndefined:
    case NoAction:
    case UpdateSyncState:
    case RemoveSyncState:
    case Resolve:
        return false;
    default:
        // This is not the opposite of isDone(): a failed action is neither. One with a warning or
        // error status that was not executed, skipped or sent off still counts as to do.
        return !executed && !requestPending && !skipped && status != STATUS_OK;
    }
}

int SyncAction::countToDo(const QList<SyncAction> &actions)
{
    return countWhere(actions, &SyncAction::isToDo);
}

// Goes by the status alone, so actions that were skipped or not executed are counted too.
int SyncAction::countWarnings(const QList<SyncAction> &actions)
{
    return countWhere(actions, &SyncAction::isWarning);
}

int SyncAction::countErrors(const QList<SyncAction> &actions)
{
    return countWhere(actions, &SyncAction::isError);
}

// Combines the lines of a resource built into the program into one expression, so that a name
// needs a single match. A failed read is only logged and gives the empty expression.
QRegularExpression SyncAction::loadDeletablePatterns()
{
    QStringList patterns;
    QString error;
    // Each line is tested alone, so that a bad one is turned down before it can spoil the joined
    // expression.
    const auto accept = [&patterns](const QString &line) {
        if (!QRegularExpression(line).isValid())
            return false;
        patterns.append(line);
        return true;
    };
    if (!PatternFileReader::read(QStringLiteral(":/res/patterns/deletable.txt"), "SyncAction::loadDeletablePatterns",
                                 accept, error)) {
        qDebug("SyncAction::loadDeletablePatterns: Failed to read deletable patterns: %s", qUtf8Printable(error));
        return QRegularExpression();
    }
    // The group makes both anchors hold for each pattern: "a" and "b" give ^(a|b)$, while ^a|b$
    // would also match "ax".
    const QString combined = QStringLiteral("^(") + patterns.join(QLatin1Char('|')) + QStringLiteral(")$");
    QRegularExpression expression(combined);
    // Patterns that are valid alone can still fail together, for example when two of them define
    // the same group name.
    if (!expression.isValid()) {
        qWarning("SyncAction::loadDeletablePatterns: invalid combined deletable pattern: %s",
                 qUtf8Printable(combined));
        return QRegularExpression();
    }
    qDebug("SyncAction::loadDeletablePatterns: deletable patterns found: %d", patterns.size());
    return expression;
}
