/*
 * Keeps the counters of a progress record in step with the actions behind them, and builds its
 * display texts. A recount starts with resetActionCounts and adds the actions one by one. When an
 * action changes state, its share has to be removed before the change and added again after it, as
 * both directions run through the same signed function and read the action as it is at that
 * moment.
 */
#include "sync/ProgressInfo.h"

#include <QDir>
#include <QMetaEnum>

namespace {
int registerProgressInfoType()
{
    return qRegisterMetaType<ProgressInfo>("ProgressInfo");
}
// Runs during static initialisation, so the type is known by name before a queued signal carries
// it.
const int progressInfoTypeId = registerProgressInfoType();

// The counters derived from an action list, all but the skipped count.
void zeroActionCounters(ProgressInfo &pi)
{
    pi.processed = 0;
    pi.total = 0;
    pi.filesProcessed = 0;
    pi.foldersProcessed = 0;
    pi.files = 0;
    pi.folders = 0;
    pi.filesPending = 0;
    pi.foldersPending = 0;
    pi.failed = 0;
}
} // namespace

ProgressInfo::ProgressInfo()
{
    Q_UNUSED(progressInfoTypeId);
    clear();
}

void ProgressInfo::clear()
{
    syncAction.clear();
    activity = Activity_Idle;
    message.clear();
    actionType = -1;

    zeroActionCounters(*this);

    bytesTransferred = 0;
    bytesToTransfer = 0;

    safeName.clear();
    safeType.clear();
    remoteDir.clear();
    localDir.clear();
    itemName.clear();
    itemFolder.clear();
    actionTypeName.clear();

    bytesDownloaded = 0;
    bytesUploaded = 0;

    localFiles = 0;
    localFolders = 0;
    lastFiles = 0;
    lastFolders = 0;
    remoteFiles = 0;
    remoteFolders = 0;

    localFoldersCreated = 0;
    remoteFoldersCreated = 0;
    filesDownloaded = 0;
    filesUploaded = 0;
    localFilesDeleted = 0;
    remoteFilesDeleted = 0;
    localFoldersDeleted = 0;
    remoteFoldersDeleted = 0;
}

QString ProgressInfo::remoteDisplayPath() const
{
    // Only the path is normalised, not the safe name: safe 'Docs', folder 'a/' and name 'x.txt'
    // give 'Docs: a/x.txt'.
    const QString path = QDir::cleanPath(itemFolder + QLatin1Char('/') + itemName);
    return safeName + QStringLiteral(": ") + path;
}

QString ProgressInfo::localPath() const
{
    // An empty item folder leaves a double slash, which cleanPath reduces to one.
    return QDir::cleanPath(localDir + QLatin1Char('/') + itemFolder + QLatin1Char('/') + itemName);
}

QString ProgressInfo::activityName() const
{
    return activityName(activity);
}

QString ProgressInfo::activityName(int value)
{
    const QMetaEnum me = QMetaEnum::fromType<Activity>();
    // The key is null for a number outside the enum: 10 gives
    // 'Activity_GetRemoteObjects_Started[10]', 11 gives 'UnknownEnumValue[11]'.
    const char *key = me.valueToKey(value);
    return QStringLiteral("%1[%2]")
        .arg(key ? QString::fromLatin1(key) : QStringLiteral("UnknownEnumValue"))
        .arg(value);
}

void ProgressInfo::resetActionCounts()
{
    zeroActionCounters(*this);
    skipped = 0;
}

namespace {

// One action's share of the counters, added (+1) or taken back (-1).
void countAction(ProgressInfo &pi, const SyncAction &a, int sign)
{
    const bool isFile = a.objectType == QLatin1String("f");
    const bool isDir = a.objectType == QLatin1String("d");
    // These four kinds stay out of the total and the processed and pending counts, but still count
    // below as file or folder, skipped or failed. A file upload not yet executed adds one each to
    // total, filesPending and files; once executed, it counts in processed and filesProcessed
    // instead of filesPending.
    switch (a.actionType) {
    case SyncAction::ActionUndefined:
    case SyncAction::NoAction:
    case SyncAction::UpdateSyncState:
    case SyncAction::RemoveSyncState:
        break;
    default:
        pi.total += sign;
        if (a.executed) {
            pi.processed += sign;
            if (isFile)
                pi.filesProcessed += sign;
            else if (isDir)
                pi.foldersProcessed += sign;
        } else {
            if (isFile)
                pi.filesPending += sign;
            else if (isDir)
                pi.foldersPending += sign;
        }
        break;
    }
    if (isFile)
        pi.files += sign;
    else if (isDir)
        pi.folders += sign;
    if (a.skipped)
        pi.skipped += sign;
    if (a.status != SyncAction::STATUS_OK)
        pi.failed += sign;
}

} // namespace

void ProgressInfo::addActionToCounts(const SyncAction &a)
{
    countAction(*this, a, 1);
}

void ProgressInfo::removeActionFromCounts(const SyncAction &a)
{
    countAction(*this, a, -1);
}

// Has to cover the same ten fields that countAction changes; one left out would disagree with the
// rest after a copy.
void ProgressInfo::copyActionCounts(const ProgressInfo &o)
{
    processed = o.processed;
    total = o.total;
    filesProcessed = o.filesProcessed;
    foldersProcessed = o.foldersProcessed;
    files = o.files;
    folders = o.folders;
    filesPending = o.filesPending;
    foldersPending = o.foldersPending;
    failed = o.failed;
    skipped = o.skipped;
}
