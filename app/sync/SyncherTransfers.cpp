/*
 * Starts the requests to the service, one action at a time, after asking whether the path still
 * looks as it did when the run was planned. A check leads through on_remoteCheckFinished to the
 * action itself, or ends it as skipped; an object of another type in the way is trashed first.
 * Before a request pendingAction is set, and startingRequest is true during the call, which
 * completionOf needs to tell an immediate answer from a later one. Downloads have no such check
 * here: they carry the expected local state in downloadTarget.
 */
#include "sync/Syncher.h"
#include "sync/SyncherInternal.h"

#include "sync/FilesafeRI.h"
#include "sync/RemoteCheck.h"

#include <QDir>
#include <QPointer>
#include <QtDebug>

#include <memory>

using namespace syncher_internal;

// Wraps a handler so that it runs only while this object lives, and never inside the call that
// started the request. An answer that comes while startingRequest is set goes through the event
// queue. Handled at once, it could start the next action from within the current start method,
// which would then clear startingRequest under it.
template<typename T>
Callback<T> Syncher::completionOf(void (Syncher::*slot)(Result<T>))
{
    QPointer<Syncher> guard(this);
    return [guard, slot](const Result<T> &result) {
        if (!guard)
            return;
        if (guard->startingRequest) {
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, slot, result]() {
                    // Asked again, since the object may be deleted between the queuing and the
                    // call.
                    if (guard)
                        (guard.data()->*slot)(result);
                },
                Qt::QueuedConnection);
            return;
        }
        (guard.data()->*slot)(result);
    };
}

// A replacedObjectId means that another object still holds the path. It has to go first;
// on_replacedTrashFinished then continues with the upload or the new folder.
void Syncher::startCheckedRemoteAction(SyncAction *a)
{
    switch (a->actionType) {
    case SyncAction::UploadFile:
    case SyncAction::UpdateRemoteFile:
        if (a->replacedObjectId.isEmpty())
            startUpload(a);
        else
            startReplacedTrash(a);
        break;
    case SyncAction::CreateRemoteDir:
        if (a->replacedObjectId.isEmpty())
            startRemoteCreateDir(a);
        else
            startReplacedTrash(a);
        break;
    case SyncAction::DeleteRemoteFile:
        startRemoteDeleteFile(a, fileSafe.hasTrash);
        break;
    case SyncAction::DeleteRemoteDir:
        startRemoteDeleteDir(a, fileSafe.hasTrash);
        break;
    default:
        break;
    }
}

void Syncher::startRemoteCheck(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    // Tells on_remoteCheckFinished that this was the direct lookup, after which one more try in
    // the parent folder is allowed.
    remoteCheckInParent = false;
    const QString listed = remotePathsAsListed.value(a->getRelativePath());
    // The spelling from the service's own listing goes before the composed one. A leading slash is
    // added only where it is missing: "docs/a.txt" becomes "/docs/a.txt", while "/docs/a.txt"
    // stays.
    const QString path = listed.isEmpty() ? QLatin1Char('/') + a->getRemotePath()
                                          : (listed.startsWith(QLatin1Char('/')) ? listed : QLatin1Char('/') + listed);
    startingRequest = true;
    filesafeRI->getObjectInfo(syncSetting.safeId(), path, 0, QStringLiteral("any"),
                              completionOf<FilesafeObjectsTO_v2>(&Syncher::on_remoteCheckFinished));
    startingRequest = false;
}

void Syncher::startRemoteCheckInParent(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    remoteCheckInParent = true;
    // cleanPath removes the slash left by an empty relativeDir: "Docs" and "" give "/Docs/", which
    // becomes "/Docs".
    QString parent = QDir::cleanPath(QStringLiteral("/%1/%2").arg(syncSetting.remoteDir(), a->relativeDir));
    // A file needs its folder's own entries only; a folder everything below.
    const int depth = a->objectType == QLatin1String("d") || !a->replacedType.isEmpty() ? 0 : 1;
    startingRequest = true;
    filesafeRI->getObjectInfo(syncSetting.safeId(), parent, depth, QStringLiteral("any"),
                              completionOf<FilesafeObjectsTO_v2>(&Syncher::on_remoteCheckFinished));
    startingRequest = false;
}

void Syncher::on_remoteCheckFinished(Result<FilesafeObjectsTO_v2> result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    const QString path = a->getRelativePath();
    // Not found under the composed name: the service may hold it in another
    // form (known only from a listing, which this run may have skipped), so
    // it is looked for in its folder's listing.
    if (!result.isOk() && result.errorCode() == EC_STATUS_10904 && !remoteCheckInParent) {
        startRemoteCheckInParent(a);
        return;
    }
    // An empty text means that the path is unchanged against remoteStatus. For a failed lookup the
    // error message takes its place, so a path that the parent's listing could not settle either
    // is not acted on.
    const QString change = result.isOk()
                               ? RemoteCheck::changes(path, RemoteCheck::toStatusMap(result.value(), syncSetting.remoteDir()),
                                                      remoteStatus)
                               : result.errorMessage();
    if (change.isEmpty()) {
        startCheckedRemoteAction(a);
        return;
    }
    // Another device acted since the plan: nothing is sent for the path in
    // this run, and its record stays, so the next run sees both sides.
    qWarning("Syncher::on_remoteCheckFinished: %s '%s' left for the next run: %s",
             qUtf8Printable(a->getActionTypeName(true)), qUtf8Printable(pathText(path)),
             qUtf8Printable(pathText(change)));
    // With this status updateSyncState leaves the row alone but still notes the skip in the
    // history.
    a->setExecuted(SyncAction::WARN_SKIPPED,
                   QStringLiteral("Changed on the service since the run began, left for the next run: '%1'")
                       .arg(a->getRemotePath()));
    completeRemoteAction(a, false, QStringLiteral("Synchronizing files and folders ..."), true);
}

void Syncher::startRemoteDeleteFile(SyncAction *a, bool toTrash)
{
    a->requestPending = true;
    pendingAction = a;
    startingRequest = true;
    filesafeRI->trashFile(a->objectId, toTrash, completionOf<Nothing>(&Syncher::on_remoteDeleteFileFinished));
    startingRequest = false;
}

void Syncher::startRemoteDeleteDir(SyncAction *a, bool toTrash)
{
    a->requestPending = true;
    pendingAction = a;
    startingRequest = true;
    filesafeRI->trashFolder(a->objectId, toTrash, completionOf<Nothing>(&Syncher::on_remoteDeleteDirFinished));
    startingRequest = false;
}

void Syncher::startDownload(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    QPointer<Syncher> guard(this);
    // The download replaces only what the plan saw: no file where there was
    // none (or where the old one was moved away), else the same size and time.
    downloadTarget = std::make_shared<FilesafeRI::DownloadTarget>();
    // A localSize of -1 or an invalid time means that the plan has no file to compare with, so
    // none may be there. With 2048 bytes and a valid time, exactly that file is expected.
    if (a->actionType == SyncAction::BackupDownloadFile || a->replaceLocal != SyncAction::KeepLocal
        || a->localSize < 0 || !a->localMtime.isValid()) {
        downloadTarget->expectAbsent = true;
    } else {
        downloadTarget->size = a->localSize;
        downloadTarget->mtime = a->localMtime;
    }
    downloadTarget->mode = modeOfMovedFile;
    // The mode belongs to this one download; without the reset the next file would inherit it.
    modeOfMovedFile = -1;
    startingRequest = true;
    filesafeRI->downloadFile(
        a->objectId, a->getLocalPath(), a->remoteSize, completionOf<qint64>(&Syncher::on_downloadFileFinished),
        [guard](qint64 done, qint64 total) {
            if (guard)
                guard->on_downloadFileProgress(done, total);
        },
        a->remoteChecksum, downloadTarget);
    startingRequest = false;
}

void Syncher::startReplacedTrash(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    startingRequest = true;
    if (a->replacedType == QLatin1String("d"))
        filesafeRI->trashFolder(a->replacedObjectId, fileSafe.hasTrash,
                                completionOf<Nothing>(&Syncher::on_replacedTrashFinished));
    else
        filesafeRI->trashFile(a->replacedObjectId, fileSafe.hasTrash,
                              completionOf<Nothing>(&Syncher::on_replacedTrashFinished));
    startingRequest = false;
}

void Syncher::on_replacedTrashFinished(EmptyResult result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    // The type picks both the error status and the counter, since a replaced folder counts as a
    // deleted folder even when the action uploads a file.
    const bool folder = a->replacedType == QLatin1String("d");
    if (!result.isOk()) {
        qWarning("Syncher::on_replacedTrashFinished: error: %s", qUtf8Printable(result.errorMessage()));
        a->setExecuted(folder ? SyncAction::ERR_REMOTE_DIR_DELETE : SyncAction::ERR_REMOTE_FILE_DELETE,
                       QStringLiteral("Unable to delete the replaced object: '%1'").arg(a->getRemotePath()));
        completeRemoteAction(a, false, QStringLiteral("Delete remote files ..."), true);
        return;
    }
    if (folder)
        ++progressInfo.remoteFoldersDeleted;
    else
        ++progressInfo.remoteFilesDeleted;
    // Cleared once the object is gone, so that the action no longer asks for it to be trashed.
    a->replacedObjectId.clear();
    if (a->actionType == SyncAction::CreateRemoteDir)
        startRemoteCreateDir(a);
    else
        startUpload(a);
}

void Syncher::startUpload(SyncAction *a)
{
    a->requestPending = true;
    pendingAction = a;
    const QString destination = destinationFolderId(*a);
    // Without the id of the folder above there is nowhere to send the file, so the action fails
    // before any request goes out.
    if (destination.isEmpty()) {
        failWithoutRequest(a, QStringLiteral("Uploading ..."));
        return;
    }
    // An update names the object that gets the new contents. A plain upload passes no id.
    const QString objectId = a->actionType == SyncAction::UpdateRemoteFile ? a->objectId : QString();
    QPointer<Syncher> guard(this);
    // A fresh snapshot for each upload, handed over with the request. on_uploadFileFinished
    // compares the answer with what was noted in it.
    uploadSource = std::make_shared<UploadSourceFile::Snapshot>();
    startingRequest = true;
    filesafeRI->sendRemoteFileAction(objectId, a->getLocalPath(), destination,
                                     completionOf<FilesafeObjectsTO_v2>(&Syncher::on_uploadFileFinished),
                                     [guard](qint64 done, qint64 total) {
                                         if (guard)
                                             guard->on_uploadFileProgress(done, total);
                                     },
                                     uploadSource);
    startingRequest = false;
}

void Syncher::startRemoteCreateDir(SyncAction *a)
{
    // Tested before pendingAction is set, so a missing parent folder fails the action without a
    // request being marked as under way here.
    if (destinationFolderId(*a).isEmpty()) {
        failWithoutRequest(a, QStringLiteral("Create remote folders ..."));
        return;
    }
    a->requestPending = true;
    pendingAction = a;
    startingRequest = true;
    filesafeRI->createFolder(destinationFolderId(*a), a->name,
                             completionOf<FilesafeObjectsTO_v2>(&Syncher::on_remoteCreateDirFinished));
    startingRequest = false;
}
