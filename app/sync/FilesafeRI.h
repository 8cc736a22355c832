#pragma once

#include "connection/Callback.h"
#include "connection/EmptyResult.h"
#include "connection/GenericRI.h"
#include "sync/FilesafeObjectsTO_v2.h"
#include "sync/FilesafesTO_v2.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class AppLocations;
class DownloadFile;
class ISession;
class Request;

using TransferProgress = std::function<void(qint64 done, qint64 total)>;

// The REST interface to the user's file safes: listings, encrypted transfers,
// trash and folder creation. Keeps no state between calls.
class FilesafeRI : public GenericRI
{
    Q_OBJECT
public:
    FilesafeRI(AppLocations *appLocations, ISession *session, QObject *parent = nullptr);

    QString basePath() const;

    void getFilesafes(Callback<FilesafesTO_v2> callback);
    void getObjectInfo(const QString &safeId, const QString &path, int depth, const QString &type,
                       Callback<FilesafeObjectsTO_v2> callback);
    // The destination is replaced only once the whole download has arrived,
    // decrypted, and matched the expected size (and checksum, when given).
    void downloadFile(const QString &objectId, const QString &localDestFilePath, qint64 bytesExpected,
                      Callback<qint64> callback, TransferProgress progress,
                      const QString &expectedChecksum = QString());
    void sendRemoteFileAction(const QString &objectId, const QString &localFilePath, const QString &destinationId,
                              Callback<FilesafeObjectsTO_v2> callback, TransferProgress progress);
    void trashFile(const QString &objectId, bool toTrash, Callback<Nothing> callback);
    void trashFolder(const QString &objectId, bool toTrash, Callback<Nothing> callback);
    void createFolder(const QString &parentId, const QString &folderName, Callback<FilesafeObjectsTO_v2> callback);

private slots:
    void on_finishedDownloadFile(qlonglong bytesExpected, DownloadFile *file, QString localDestFilePath,
                                 Callback<qint64> callback);
    void on_readyReadDownloadFile(Request *request, DownloadFile *file);

private:
    AppLocations *appLocations;
    // Checksum the download in hand must have; empty when not checked.
    QString m_expectedChecksum;
};
