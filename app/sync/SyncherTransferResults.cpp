/*
 * Receives the answers to remote requests, judges them and brings the action to its end. A
 * finished handler fetches the current action, sets its status and figures, and passes it to
 * completeRemoteAction, which records it, reports it and starts the next one. The status chosen
 * here decides what updateSyncState does with the row, so a doubtful answer must not end as
 * STATUS_OK. Transfers also share downloadTarget and uploadSource with the code that started them;
 * the handlers release these before the next transfer can begin.
 */
#include "sync/Syncher.h"
#include "sync/SyncherInternal.h"

#include "core/FileUtil.h"
#include "database/FileObjectDao.h"
#include "sync/ChecksumCache.h"
#include "sync/ServiceAnswerCheck.h"
#include "sync/SyncPlanner.h"
#include "sync/SyncState.h"

#include <QFileInfo>
#include <QPointer>
#include <QtDebug>

#include <memory>

using namespace syncher_internal;

// The order matters: the record is written first, since that can still change the action, then the
// counts are refreshed while the action is in hand. With check set, events may run and a stop
// request ends the chain here; without it the report is sent with no pause. Receivers may delete
// this object, hence the test of self after each signal.
void Syncher::completeRemoteAction(SyncAction *a, bool ok, const QString &text, bool check)
{
    QPointer<Syncher> self(this);
    pendingAction = nullptr;
    updateSyncState(a);
    updateProgressCounts();
    if (check) {
        if (!checkStopAndReportProgress(ok, ProgressInfo::Activity_ProcessSyncActions_Progress, text, a) || !self)
            return;
    } else {
        reportProgress(ok, ProgressInfo::Activity_ProcessSyncActions_Progress, text, a);
        if (!self)
            return;
    }
    // Only now is the action counted for good. Settled before updateProgressCounts, it would no
    // longer be in hand there, and takeInHand could not follow with the next one.
    settleInHand();
    emit syncExecutedOne(a->isDone(), a->execErrMsg, *a);
    if (!self)
        return;
    executeNextAction();
}

void Syncher::on_remoteDeleteFileFinished(EmptyResult result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    if (result.isOk()) {
        qDebug("Syncher::on_remoteDeleteFileFinished: file delete ok.");
        a->setExecuted(SyncAction::STATUS_OK, QString());
        ++progressInfo.remoteFilesDeleted;
    } else {
        qWarning("Syncher::on_remoteDeleteFileFinished: file delete error: %s", qUtf8Printable(result.errorMessage()));
        // With an error status updateSyncState leaves the row in place, so the file still counts
        // as recorded when the next run compares.
        a->setExecuted(SyncAction::ERR_REMOTE_FILE_DELETE,
                       QStringLiteral("Unable to delete file: '%1'").arg(a->getRemotePath()));
    }
    completeRemoteAction(a, result.isOk(), QStringLiteral("Delete remote files ..."), true);
}

void Syncher::on_remoteDeleteDirFinished(EmptyResult result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    qDebug("Syncher::on_remoteDeleteDirFinished: %s", result.isOk() ? "ok" : "error");
    if (result.isOk()) {
        qDebug("Syncher::on_remoteDeleteDirFinished: delete folder ok.");
        a->setExecuted(SyncAction::STATUS_OK, QString());
        ++progressInfo.remoteFoldersDeleted;
    } else {
        qWarning("Syncher::on_remoteDeleteDirFinished: folder delete error: %s", qUtf8Printable(result.errorMessage()));
        a->setExecuted(SyncAction::ERR_REMOTE_DIR_DELETE,
                       QStringLiteral("Unable to delete remote folder: '%1'").arg(a->getRemotePath()));
    }
    completeRemoteAction(a, result.isOk(), QStringLiteral("Delete remote folders ..."), true);
}

void Syncher::on_remoteCreateDirFinished(Result<FilesafeObjectsTO_v2> result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    qDebug("Syncher::on_remoteCreateDirFinished: %s", result.isOk() ? "ok" : "error");
    // The answer must name the new folder, or files below it would have no
    // destination, or go into the folder it names instead.
    const QString wrong = result.isOk() ? ServiceAnswerCheck::createdFolder(result.value(), a->getRemotePath()) : QString();
    // A reply without an error is not enough: the check returns a text for what is wrong with the
    // answer, and only an empty text lets the folder count as created.
    const bool ok = result.isOk() && wrong.isEmpty();
    if (ok) {
        const FilesafeObjectRecord &created = result.value().objects.first();
        qDebug("Syncher::on_remoteCreateDirFinished: create folder ok: '%s'", qUtf8Printable(pathText(created.path)));
        // The id has to be in the action before completeRemoteAction, which builds the recorded
        // row from it.
        a->objectId = created.objectId;
        a->setExecuted(SyncAction::STATUS_OK, QString());
        ++progressInfo.remoteFoldersCreated;
    } else {
        qWarning("Syncher::on_remoteCreateDirFinished: create dir error: %s",
                 qUtf8Printable(pathText(result.isOk() ? wrong : result.errorMessage())));
        a->setExecuted(SyncAction::ERR_REMOTE_DIR_CREATE,
                       QStringLiteral("Unable to create folder: '%1'").arg(a->getRemotePath()));
    }
    completeRemoteAction(a, ok, QStringLiteral("Create remote folders ..."), true);
}

void Syncher::on_downloadFileFinished(Result<qint64> result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    bool ok = false;
    // Copied out first, because the reset below gives up this object's hold on the target.
    const QString keptAs = downloadTarget ? downloadTarget->keptAs : QString();
    downloadTarget.reset();
    // This test must come before the plain success below, whose size condition it shares. The
    // bytes count as downloaded, but ok stays false and filesDownloaded is not raised, since the
    // local file was not replaced.
    if (result.isOk() && result.value() == a->remoteSize && !keptAs.isEmpty()) {
        // The local file changed while the download ran: it stays, the
        // download sits beside it, and the record stays as it was.
        a->setExecuted(SyncAction::WARN_SKIPPED,
                       QStringLiteral("Local file changed during the download; the download was kept as '%1'")
                           .arg(QFileInfo(keptAs).fileName()));
        progressInfo.bytesTransferred = result.value();
        progressInfo.bytesDownloaded += result.value();
    } else if (result.isOk() && result.value() == a->remoteSize) {
        qDebug("Syncher::on_downloadFileFinished: file download ok (%lld bytes)", (long long)result.value());
        // updateSyncState expects exactly this status for a backup download and writes no row with
        // another one.
        if (a->actionType == SyncAction::BackupDownloadFile)
            a->setExecuted(SyncAction::WARN_AUTO_RESOLVED, QStringLiteral("Local backup file created"));
        else
            a->setExecuted(SyncAction::STATUS_OK, QString());
        // The size, time and checksum from the plan describe the file that was just replaced, so
        // they are dropped before the row is built.
        a->setLocalSize(-1);
        a->setLocalMtime(QDateTime());
        a->localChecksum.clear();
        // The download was checked against this checksum before it replaced
        // the local file; no second pass over the file is needed.
        const bool verified = !FileUtil::isEmptyCheckSum(a->remoteChecksum)
                              && FileUtil::checkSumAlgorithm(a->remoteChecksum) == QLatin1String("sha256");
        // Only a sha256 checksum of the service is taken over as the local one. With any other
        // algorithm, or none, the setter gets an empty string instead.
        a->setLocalChecksum(verified ? a->remoteChecksum : QString());
        progressInfo.bytesTransferred = result.value();
        progressInfo.bytesDownloaded += result.value();
        ++progressInfo.filesDownloaded;
        ok = true;
    } else if (result.isOk()) {
        // The request succeeded but the length is wrong, for example 990 bytes received where the
        // plan has 1000. It ends as a failed download and the row stays.
        qWarning("Syncher::on_downloadFileFinished: Error: %s size mismatch expected: %lld received: %lld",
                 qUtf8Printable(result.errorMessage()), (long long)a->remoteSize, (long long)result.value());
        a->setExecuted(SyncAction::ERR_FILE_DOWNLOAD,
                       QStringLiteral("Failed to download correctly: '%1'").arg(a->getRemotePath()));
    } else {
        qWarning("Syncher::on_downloadFileFinished: Error: %s", qUtf8Printable(result.errorMessage()));
        a->setExecuted(SyncAction::ERR_FILE_DOWNLOAD,
                       QStringLiteral("Failed to download file: '%1'").arg(a->getRemotePath()));
    }
    completeRemoteAction(a, ok, QStringLiteral("Downloading ..."), false);
}

void Syncher::on_uploadFileFinished(Result<FilesafeObjectsTO_v2> result)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    bool ok = false;
    // The local pointer keeps the snapshot alive for the checks below, while the member is freed
    // for the next upload.
    const std::shared_ptr<UploadSourceFile::Snapshot> source = uploadSource;
    uploadSource.reset();
    const bool changedWhileRead = source && source->changed;
    if (result.isOk() && result.value().size() == 1) {
        const FilesafeObjectRecord &o = result.value().objects.first();
        qDebug("Syncher::on_uploadFileFinished: file upload ok. size: %lld checksum: '%s' file: '%s'",
               (long long)o.size, qUtf8Printable(o.checksum), qUtf8Printable(pathText(o.path)));
        // The file as it was read, not as the plan saw it.
        const bool read = source && source->taken && !source->sha256.isEmpty();
        // If the plan saw 100 bytes and the file had grown to 120 when it was read, 120 were sent.
        // Comparing the answer with 100 would then report a mismatch for a correct upload.
        const qint64 sentSize = read ? source->size : a->localSize;
        // What the service stored must be what was sent; otherwise the
        // recorded state would claim both sides agree when they do not.
        QString mismatch;
        if (o.size != sentSize) {
            qWarning("Syncher::on_uploadFileFinished: returned size does not match local size");
            mismatch = QStringLiteral("size %1, local %2").arg(o.size).arg(sentSize);
        }
        // Without a usable snapshot the digest comes from the file on disk, by way of the cache.
        const QString localSha256 =
            read ? source->sha256 : ChecksumCache::instance().checksum(QStringLiteral("sha256"), a->getLocalPath());
        // The digest of the bytes sent stands for the file while it is unchanged.
        if (read)
            ChecksumCache::instance().remember(a->getLocalPath(), source->sha256, source->size, source->mtimeNs,
                                               source->inode);
        // A missing checksum is no mismatch: the upload is then accepted on its size alone.
        if (FileUtil::isEmptyCheckSum(o.checksum)) {
            qWarning("Syncher::on_uploadFileFinished: returned checksum is empty");
        } else {
            // Digests compare only within one algorithm. If the service answers with another one
            // than sha256, the local digest is taken again in that algorithm, from the file and
            // not from the snapshot.
            QString local = localSha256;
            if (!FileUtil::isSameCheckSumAlgorithm(local, o.checksum))
                local = ChecksumCache::instance().checksum(FileUtil::checkSumAlgorithm(o.checksum), a->getLocalPath());
            // An empty local digest means that there is nothing to compare, so it does not fail
            // the upload. If size and checksum both differ, the checksum text replaces the size
            // text.
            if (!local.isEmpty() && local != o.checksum) {
                qWarning("Syncher::on_uploadFileFinished: returned checksum does not match local checksum (local: '%s' "
                         "remote: '%s')",
                         qUtf8Printable(local), qUtf8Printable(o.checksum));
                mismatch = QStringLiteral("checksum differs");
            }
        }
        if (mismatch.isEmpty()) {
            a->setRemoteMtime(parseServerDateTime(o.mtime));
            a->setRemoteSize(o.size);
            a->setRemoteChecksum(o.checksum);
            // The row must describe the bytes that were sent. An edit made after the reading then
            // differs from the row, and the next run can see it.
            if (read) {
                a->localSize = source->size;
                a->localMtime = source->mtime;
            }
            a->localChecksum.clear();
            a->setLocalChecksum(localSha256);
            a->objectId = o.objectId;
            progressInfo.bytesTransferred = sentSize;
            progressInfo.bytesUploaded += sentSize;
            ++progressInfo.filesUploaded;
            a->setExecuted(SyncAction::STATUS_OK, QString());
            ok = true;
        } else {
            a->setExecuted(SyncAction::ERR_FILE_UPLOAD,
                           QStringLiteral("Failed to upload correctly: '%1' (%2)").arg(a->getRemotePath(), mismatch));
            // The service holds something else than the local file: remember
            // what it holds, so that the next run uploads again instead of
            // taking the service's copy for a change made there.
            FileObject unconfirmed(o.objectId, a->getRelativePath(), o.size, SyncPlanner::unconfirmedUploadMark(),
                                   parseServerDateTime(o.mtime),
                                   QString(), QStringLiteral("f"), o.checksum);
            // The row has to be written here, because completeRemoteAction writes none for an
            // action that ended as ERR_FILE_UPLOAD. It also leaves this one standing.
            recordUnconfirmedUpload(a, unconfirmed);
        }
    } else if (result.isOk()) {
        // With no object or several in the answer, it is unclear what was stored for this file, so
        // nothing from it is taken over.
        qWarning("Syncher::on_uploadFileFinished: Error: answer holds %d objects", result.value().size());
        a->setExecuted(SyncAction::ERR_FILE_UPLOAD, QStringLiteral("Failed to upload file: '%1'").arg(a->getRemotePath()));
    } else if (changedWhileRead) {
        qWarning("Syncher::on_uploadFileFinished: file changed while it was read: %s",
                 qUtf8Printable(result.errorMessage()));
        a->setExecuted(SyncAction::ERR_FILE_UPLOAD,
                       QStringLiteral("File changed while it was uploaded: '%1'").arg(a->getRemotePath()));
    } else {
        qWarning("Syncher::on_uploadFileFinished: Error: %s", qUtf8Printable(result.errorMessage()));
        // Codes without a case below keep this general status; the others get one that names the
        // cause.
        SyncAction::ActionStatus status = SyncAction::ERR_FILE_UPLOAD;
        switch (result.errorCode()) {
        case EC_STATUS_10907:
            status = SyncAction::ERR_QUOTA_EXCEEDED;
            break;
        case EC_STATUS_10910:
            status = SyncAction::ERR_NO_MODULE;
            break;
        case EC_STATUS_10911:
            status = SyncAction::ERR_DEST_NOT_FOUND;
            break;
        case EC_UPLOAD_OPEN:
            status = SyncAction::ERR_FILE_NOT_READABLE;
            break;
        default:
            break;
        }
        a->setExecuted(status, QStringLiteral("Failed to upload file: '%1'").arg(a->getRemotePath()));
        if (result.errorCode() == EC_STATUS_10907) {
            QPointer<Syncher> self(this);
            // Sent after setExecuted, so that receivers see the quota status in the action, and
            // before the action is completed. A receiver may delete this object, and then nothing
            // more may be touched.
            emit quotaExceeded(*a);
            if (!self)
                return;
        }
    }
    completeRemoteAction(a, ok, QStringLiteral("Uploading ..."), false);
}

// Removes without asking lastStatus first, unlike updateSyncState, so an older row for the path
// cannot stay beside the new one.
void Syncher::recordUnconfirmedUpload(SyncAction *a, const FileObject &object)
{
    const QString path = a->getRelativePath();
    fileObjectDao->remove(path, syncSetting.id());
    fileObjectDao->store(object, syncSetting.id());
}

// The figures are stored on every call, even when no report is due, so the next report carries the
// latest ones.
void Syncher::on_downloadFileProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    SyncAction *a = currentAction();
    if (!a)
        return;
    progressInfo.bytesTransferred = bytesReceived;
    progressInfo.bytesToTransfer = bytesTotal;
    if (transferReportDue(bytesReceived, bytesTotal))
        reportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Progress, QStringLiteral("Downloading ..."), a);
}

void Syncher::on_uploadFileProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // A call with 0 of 0 tells of no progress and would only set the figures shown back to zero.
    if (bytesSent == 0 && bytesTotal == 0)
        return;
    SyncAction *a = currentAction();
    if (!a)
        return;
    progressInfo.bytesTransferred = bytesSent;
    progressInfo.bytesToTransfer = bytesTotal;
    if (transferReportDue(bytesSent, bytesTotal))
        reportProgress(true, ProgressInfo::Activity_ProcessSyncActions_Progress, QStringLiteral("Uploading ..."), a);
}

// A report is due at the first call, after transferReportMs, or when done equals total. The last
// case ignores the timer, so a transfer that ends shortly after a report still shows its full
// size. Each report that is due starts the interval anew.
bool Syncher::transferReportDue(qint64 done, qint64 total)
{
    // The network layer tells of every 16 KiB; a report a chunk would cost
    // a copy of the progress record each time and slow the transfer down.
    if (done != total && transferReportTimer.isValid() && transferReportTimer.elapsed() < transferReportMs)
        return false;
    transferReportTimer.start();
    return true;
}
