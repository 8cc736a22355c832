#include "sync/FilesafeRI.h"

#include "core/CrashClient.h"

#include "connection/AesCryptDevice.h"
#include "connection/DownloadFile.h"
#include "connection/ISession.h"
#include "connection/Request.h"
#include "core/AppLocations.h"
#include "core/FileUtil.h"
#include "core/KeyDerivation.h"
#include "core/TextUtil.h"
#include "sync/LocalFileOperations.h"
#include "sync/SyncState.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QTemporaryFile>
#include <QUrl>
#include <QtConcurrent>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

namespace {

int registerRequestPointer()
{
    return qRegisterMetaType<Request *>("Request*");
}
const int requestPointerType = registerRequestPointer();

QByteArray percentEncoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// Ids from the service go into the request path; encoded, they cannot
// change which resource is addressed.
QString pathSegment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Why an upload source could not be opened, with what is known of its path.
QString openFailure(const QFile &file, const QString &localFilePath)
{
    return QStringLiteral("Failed to open file: [%1] %2 (details:%3)")
        .arg(int(file.error()))
        .arg(file.errorString(), describePath(localFilePath).join(QLatin1Char(',')));
}

// Renames from to to unless to exists; false with errno EEXIST when it does.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails on an existing name too.
    if (::link(f.constData(), t.constData()) != 0)
        return false;
    ::unlink(f.constData());
    return true;
}

// True when the destination is still what the plan saw.
bool targetUnchanged(const QString &path, const FilesafeRI::DownloadTarget &target)
{
    const QFileInfo info(path);
    if (target.expectAbsent)
        return !info.exists() && !info.isSymLink();
    return info.isFile() && !info.isSymLink() && info.size() == target.size
           && SyncState::modificationTime(info) == target.mtime;
}

// Moves a finished download beside its destination as a conflicted copy.
QString keepAsConflictedCopy(const QString &staging, const QString &destination)
{
    const QFileInfo info(destination);
    const QString host = QHostInfo::localHostName();
    const QDate today = QDate::currentDate();
    for (int counter = 0; counter < 1000; ++counter) {
        const QString copy = info.absolutePath() + QLatin1Char('/')
                             + LocalFileOperations::conflictedCopyName(info.fileName(), host, today, counter,
                                                                  LocalFileOperations::nameLimit(info.absolutePath()));
        if (renameNoReplace(staging, copy))
            return copy;
        if (errno != EEXIST)
            break;
    }
    return QString();
}

mode_t currentUmask()
{
    // Read, not set and reset: umask() would change it for every thread for
    // a moment.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(value);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The temporary file is made 0600; the download takes the mode of the file
// it replaces, or that of any new file of the user.
void giveDownloadItsMode(const QString &staging, const QString &destination, int modeOfMovedFile)
{
    struct stat st;
    const bool replaces = ::stat(QFile::encodeName(destination).constData(), &st) == 0 && S_ISREG(st.st_mode);
    const mode_t mode = replaces                ? (st.st_mode & 07777)
                        : modeOfMovedFile >= 0 ? mode_t(modeOfMovedFile)
                                               : (0666 & ~currentUmask());
    if (::chmod(QFile::encodeName(staging).constData(), mode) != 0)
        qWarning("FilesafeRI: cannot set the mode of '%s': %s", qUtf8Printable(escapeNonPrintable(staging)),
                 std::strerror(errno));
}

// A listing as the worker that parsed it hands it back.
struct ParsedListing
{
    FilesafeObjectsTO_v2 listing;
    ErrorCode code = EC_OK;
    QString message;
};

} // namespace

FilesafeRI::FilesafeRI(AppLocations *appLocations, ISession *session, QObject *parent)
    : GenericRI(session, parent)
    , appLocations(appLocations)
{
    Q_UNUSED(requestPointerType);
}

QString FilesafeRI::basePath() const
{
    if (appLocations && appLocations->apiVersion == 1)
        return QStringLiteral("/rest/loggedin/3/filesafe/");
    return QStringLiteral("/api/sync/1/files/");
}

void FilesafeRI::getFilesafes(Callback<FilesafesTO_v2> callback)
{
    Request *request = Request::get(basePath() + QStringLiteral("info"));
    request->sendWithCallback<FilesafesTO_v2>(m_session, callback);
}

QRegularExpression FilesafeRI::temporaryNamePattern(const QString &internalName)
{
    const QString name = QRegularExpression::escape(internalName);
    return QRegularExpression(QStringLiteral("^~\\$\\$%1_[A-Za-z0-9]{6}\\.(%1|part)$").arg(name));
}

void FilesafeRI::getObjectInfo(const QString &safeId, const QString &path, int depth, const QString &type,
                               Callback<FilesafeObjectsTO_v2> callback)
{
    if (m_listingHook)
        m_listingHook(path);
    Request *request = Request::get(basePath() + QStringLiteral("info/") + pathSegment(safeId));
    request->setQuery({{QStringLiteral("depth"), QString::number(depth)}, {QStringLiteral("type"), type}});
    request->setHeaders({{QByteArrayLiteral("X-Object-Path"), percentEncoded(path)}});
    // A listing of 100,000 objects takes most of a second to parse: the
    // worker gets the body, the callback runs back here on the watcher's
    // signal. The request is gone by then, so a failure is reported here.
    QPointer<ISession> session(m_session);
    const QString requestPath = request->path();
    connect(request, &Request::success, this, [this, request, callback, session, requestPath]() {
        QByteArray body;
        if (!request->takeJsonBody(&body))
            return;
        // The worker fills a holder rather than the future's result store,
        // which would keep its own copy of the listing until the watcher goes.
        auto parsed = std::make_shared<ParsedListing>();
        auto *watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [watcher, parsed, callback, session, requestPath]() {
            watcher->deleteLater();
            ParsedListing taken = std::move(*parsed);
            if (taken.code == EC_OK) {
                invokeCallback(callback, taken.listing);
                // The caller has let go of it by now (a whole run may have
                // gone by): 100,000 records hold the event loop for tens of
                // milliseconds to free, so a worker frees them.
                if (taken.listing.size() > 1000) {
                    QtConcurrent::run([listing = std::move(taken.listing)]() mutable {
                        orbelin::crash::protectThread();
                        listing.objects.clear();
                    });
                }
                return;
            }
            qWarning("Request '%s' failed: %s", qUtf8Printable(escapeNonPrintable(requestPath)),
                     qUtf8Printable(escapeNonPrintable(taken.message)));
            if (session)
                session->requestFailed(taken.code);
            invokeCallbackWithError(callback, taken.code, taken.message);
        });
        watcher->setFuture(QtConcurrent::run([body, parsed]() {
            orbelin::crash::protectThread();
            Request::parseResponse(body, &parsed->listing, &parsed->code, &parsed->message);
        }));
    }, Qt::DirectConnection);
    connect(request, &Request::error, this, [callback](ErrorCode code, const QString &message) {
        invokeCallbackWithError(callback, code, message);
    }, Qt::DirectConnection);
    request->send(m_session);
}

void FilesafeRI::downloadFile(const QString &objectId, const QString &localDestFilePath, qint64 bytesExpected,
                              Callback<qint64> callback, TransferProgress progress,
                              const QString &expectedChecksum, std::shared_ptr<DownloadTarget> target)
{
    const QString internalName = appLocations ? appLocations->appNameInternal : QString();
    QString pattern = tr("%1/~$$%2_XXXXXX.${APP_NAME_INTERNAL}");
    pattern.replace(QStringLiteral("${APP_NAME_INTERNAL}"), internalName);
    const QString pathTemplate = pattern.arg(QFileInfo(localDestFilePath).absolutePath(), internalName);

    DownloadFile *file = new DownloadFile(pathTemplate, m_session->sessionKey());
    // The expected checksum is checked on the bytes as they arrive.
    if (!FileUtil::isEmptyCheckSum(expectedChecksum))
        file->setDigest(FileUtil::digestOf(FileUtil::checkSumTypeFromName(FileUtil::checkSumAlgorithm(expectedChecksum))));
    Request *request = Request::get(basePath() + QStringLiteral("file/") + pathSegment(objectId));
    if (progress)
        request->setDownloadProgressCallback(progress);

    QPointer<FilesafeRI> self(this);
    QPointer<DownloadFile> guardedFile(file);
    request->setReadyReadCallback([self, guardedFile, request]() {
        if (self && guardedFile)
            self->on_readyReadDownloadFile(request, guardedFile);
    });
    connect(request, &Request::success, this,
            [this, request, bytesExpected, guardedFile, localDestFilePath, callback, expectedChecksum, target]() {
                if (!guardedFile)
                    return;
                // Bytes that arrived with the end of the reply.
                if (guardedFile->isOpen())
                    on_readyReadDownloadFile(request, guardedFile);
                m_expectedChecksum = expectedChecksum;
                on_finishedDownloadFile(bytesExpected, guardedFile, localDestFilePath, callback, target);
                m_expectedChecksum.clear();
                delete guardedFile.data();
            },
            Qt::DirectConnection);
    connect(request, &Request::error, this,
            [guardedFile, callback](ErrorCode code, const QString &message) {
                invokeCallbackWithError(callback, code, message);
                delete guardedFile.data();
            },
            Qt::DirectConnection);
    request->send(m_session);
}

void FilesafeRI::on_readyReadDownloadFile(Request *request, DownloadFile *file)
{
    if (!file->isOpen()) {
        const QByteArray iv = request->replyRawHeader(QByteArrayLiteral("X-Transport-Iv"));
        if (!file->open(iv)) {
            request->abortWithError(EC_DOWNLOAD, QStringLiteral("Unable to initiate download file decryption"));
            return;
        }
    }
    const QByteArray data = request->readAvailable();
    if (data.isEmpty())
        return;
    if (!file->update(data))
        request->abortWithError(EC_DOWNLOAD, QStringLiteral("Unable to decrypt download file."));
}

void FilesafeRI::on_finishedDownloadFile(qlonglong bytesExpected, DownloadFile *file, QString localDestFilePath,
                                         Callback<qint64> callback, std::shared_ptr<DownloadTarget> target)
{
    // A reply without any body never started the decryption.
    if (!file->isOpen()) {
        invokeCallbackWithError(callback, EC_DOWNLOAD, QStringLiteral("Unable to initiate download file decryption"));
        return;
    }
    if (!file->finish()) {
        invokeCallbackWithError(callback, EC_DOWNLOAD, QStringLiteral("Bad padding"));
        return;
    }
    const qint64 written = file->size();
    if (written != bytesExpected) {
        invokeCallbackWithError(callback, EC_DOWNLOAD,
                                QStringLiteral("Download size mismatch (expected: %1, received: %2)")
                                    .arg(bytesExpected)
                                    .arg(written));
        return;
    }

    // Move the finished file to a name of our own beside the destination, so
    // that it can replace the destination in one atomic rename: the old file
    // stays whole until the new one is complete, and stays if replacing fails.
    const QString dir = QFileInfo(localDestFilePath).absolutePath();
    const QString internalName = appLocations ? appLocations->appNameInternal : QString();
    QString staging;
    {
        QTemporaryFile probe(QStringLiteral("%1/~$$%2_XXXXXX.part").arg(dir, internalName));
        if (probe.open()) {
            staging = probe.fileName();
            probe.close();
        }
    }
    // The probe removed its file again; only the unique name is kept.
    if (!staging.isEmpty() && QFileInfo::exists(staging))
        QFile::remove(staging);
    if (staging.isEmpty() || !file->rename(staging)) {
        if (!staging.isEmpty())
            QFile::remove(staging);
        invokeCallbackWithError(callback, EC_DOWNLOAD, QStringLiteral("Could not rename file."));
        return;
    }
    giveDownloadItsMode(staging, localDestFilePath, target ? target->mode : -1);

    if (!m_expectedChecksum.isEmpty() && !FileUtil::isEmptyCheckSum(m_expectedChecksum)) {
        const QString algorithm = FileUtil::checkSumAlgorithm(m_expectedChecksum);
        const bool known = FileUtil::checkSumTypeFromName(algorithm) != FileUtil::CheckSumNone;
        const QString got = known && !file->digest().isEmpty()
                                ? algorithm + QLatin1Char(':') + QString::fromLatin1(file->digest().toHex())
                                : known ? FileUtil::calculateCheckSumByName(algorithm, staging) : QString();
        if (known && got != m_expectedChecksum) {
            QFile::remove(staging);
            invokeCallbackWithError(callback, EC_DOWNLOAD,
                                    QStringLiteral("Download checksum mismatch (expected: %1, received: %2)")
                                        .arg(m_expectedChecksum, got));
            return;
        }
    }

    // The user may have saved the file while it was downloaded: a
    // destination that is no longer what the plan saw is kept, and the
    // download goes beside it.
    if (m_beforeReplaceHook)
        m_beforeReplaceHook(localDestFilePath);
    if (target) {
        bool placed = false;
        if (targetUnchanged(localDestFilePath, *target)) {
            if (target->expectAbsent) {
                placed = renameNoReplace(staging, localDestFilePath);
                if (!placed && errno != EEXIST) {
                    QFile::remove(staging);
                    invokeCallbackWithError(callback, EC_DOWNLOAD, QStringLiteral("Could not rename file."));
                    return;
                }
            } else {
                placed = std::rename(QFile::encodeName(staging).constData(),
                                     QFile::encodeName(localDestFilePath).constData())
                         == 0;
                if (!placed) {
                    const int err = errno;
                    QFile::remove(staging);
                    invokeCallbackWithError(
                        callback, EC_DOWNLOAD,
                        err == EBUSY || err == ETXTBSY || err == EACCES || err == EPERM
                            ? QStringLiteral("Could not override file. File '%1' seems to be open.").arg(localDestFilePath)
                            : QStringLiteral("Could not rename file."));
                    return;
                }
            }
        }
        if (!placed) {
            target->keptAs = keepAsConflictedCopy(staging, localDestFilePath);
            if (target->keptAs.isEmpty()) {
                QFile::remove(staging);
                invokeCallbackWithError(callback, EC_DOWNLOAD, QStringLiteral("Could not rename file."));
                return;
            }
            qWarning("FilesafeRI: '%s' changed during its download; the download was kept as '%s'",
                     qUtf8Printable(escapeNonPrintable(localDestFilePath)),
                     qUtf8Printable(escapeNonPrintable(target->keptAs)));
        }
        invokeCallback(callback, written);
        return;
    }

    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(localDestFilePath).constData()) != 0) {
        const int err = errno;
        QFile::remove(staging);
        if (err == EBUSY || err == ETXTBSY || err == EACCES || err == EPERM)
            invokeCallbackWithError(callback, EC_DOWNLOAD,
                                    QStringLiteral("Could not override file. File '%1' seems to be open.")
                                        .arg(localDestFilePath));
        else
            invokeCallbackWithError(callback, EC_DOWNLOAD, QStringLiteral("Could not rename file."));
        return;
    }
    qDebug("Destination file: %s", qUtf8Printable(escapeNonPrintable(localDestFilePath)));
    invokeCallback(callback, written);
}

void FilesafeRI::sendRemoteFileAction(const QString &objectId, const QString &localFilePath,
                                      const QString &destinationId, Callback<FilesafeObjectsTO_v2> callback,
                                      TransferProgress progress, std::shared_ptr<UploadSourceFile::Snapshot> source)
{
    // A failing random source must end this upload, not the process: the
    // caller may be deep inside an event-loop callback.
    QByteArray iv;
    try {
        iv = randomBytes(16);
    } catch (const std::exception &e) {
        qWarning("R9Session::sendRemoteFileAction: no transport IV: %s", e.what());
        invokeCallbackWithError(callback, EC_UPLOAD_OPEN,
                                QStringLiteral("Failed to create transport IV: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    UploadSourceFile *file = new UploadSourceFile(localFilePath, source);
    if (m_uploadReadHook) {
        const auto hook = m_uploadReadHook;
        file->setFirstReadHook([hook, localFilePath]() { hook(localFilePath); });
    }
    const QString fileName = QFileInfo(localFilePath).fileName();
    if (!file->open(QIODevice::ReadOnly)) {
        qWarning("R9Session::sendRemoteFileAction: cannot open file '%s'",
                 qUtf8Printable(escapeNonPrintable(fileName)));
        const QString message = openFailure(*file, localFilePath);
        delete file;
        invokeCallbackWithError(callback, EC_UPLOAD_OPEN, message);
        return;
    }
    // The device sends from the file as opened here: a second open cost
    // as much as the rest of a small upload's reading.
    AesCryptDevice *device = new AesCryptDevice(m_session->sessionKey(), iv, file);
    file->setParent(device);
    if (!device->open(QIODevice::ReadOnly)) {
        qWarning("R9Session::sendRemoteFileAction: cannot open file to enc '%s'",
                 qUtf8Printable(escapeNonPrintable(fileName)));
        const QString message = openFailure(*file, localFilePath);
        delete device;
        invokeCallbackWithError(callback, EC_UPLOAD_OPEN, message);
        return;
    }
    qDebug("R9Session::sendRemoteFileAction: local source: '%s'",
           qUtf8Printable(escapeNonPrintable(QFileInfo(localFilePath).absoluteFilePath())));

    const QString path = objectId.isEmpty() ? basePath() + QStringLiteral("file")
                                            : basePath() + QStringLiteral("file/") + pathSegment(objectId);
    Request *request = Request::postDevice(path, device, QStringLiteral("application/octet-stream"));
    if (progress)
        request->setUploadProgressCallback(progress);
    request->setHeaders({{QByteArrayLiteral("X-Filename"), percentEncoded(fileName)},
                         {QByteArrayLiteral("X-Transport-Iv"), iv.toHex()},
                         {QByteArrayLiteral("X-Destination"), percentEncoded(destinationId)}});
    request->setTimeout(420000);
    // The worker that reads the file ahead stops before the callback reads
    // what it recorded of the file (connected first, so it runs first).
    connect(request, &Request::success, device, &AesCryptDevice::stopReading, Qt::DirectConnection);
    connect(request, &Request::error, device, &AesCryptDevice::stopReading, Qt::DirectConnection);
    request->sendWithCallback<FilesafeObjectsTO_v2>(m_session, callback);
}

void FilesafeRI::trashFile(const QString &objectId, bool toTrash, Callback<Nothing> callback)
{
    Request *request = Request::deleteResource(basePath() + QStringLiteral("file/") + pathSegment(objectId));
    request->setQuery({{QStringLiteral("mode"), toTrash ? QStringLiteral("trash") : QStringLiteral("trashToPrivate")}});
    request->sendWithCallback<Nothing>(m_session, callback);
}

void FilesafeRI::trashFolder(const QString &objectId, bool toTrash, Callback<Nothing> callback)
{
    Request *request = Request::deleteResource(basePath() + QStringLiteral("folder/") + pathSegment(objectId));
    request->setQuery({{QStringLiteral("mode"), toTrash ? QStringLiteral("trash") : QStringLiteral("trashToPrivate")}});
    request->sendWithCallback<Nothing>(m_session, callback);
}

void FilesafeRI::createFolder(const QString &parentId, const QString &folderName,
                              Callback<FilesafeObjectsTO_v2> callback)
{
    Request *request = Request::postData(basePath() + QStringLiteral("folder"), QByteArray(),
                                         QStringLiteral("text/plain; charset=UTF-8"));
    request->setHeaders({{QByteArrayLiteral("X-Foldername"), percentEncoded(folderName)},
                         {QByteArrayLiteral("X-Destination"), parentId.toUtf8()}});
    request->sendWithCallback<FilesafeObjectsTO_v2>(m_session, callback);
}
