#pragma once

#include "connection/Callback.h"
#include "connection/EmptyResult.h"
#include "connection/GenericRI.h"
#include "database/IFileSafeSource.h"
#include "sync/FilesafeObjectsTO_v2.h"
#include "sync/UploadSourceFile.h"

#include <QDateTime>

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class AppLocations;
class DownloadFile;
class ISession;
class Request;

using TransferProgress = std::function<void(qint64 done, qint64 total)>;

// The REST interface to the user's file safes: listings, encrypted transfers,
// trash and folder creation. Keeps no state between calls.
class FilesafeRI : public GenericRI, public IFileSafeSource
{
    Q_OBJECT
public:
    FilesafeRI(AppLocations *appLocations, ISession *session, QObject *parent = nullptr);

    QString basePath() const;

    // What the destination of a download must still be when the download
    // replaces it. When it changed meanwhile (or appeared where none was
    // expected), it stays and the download is kept beside it as a
    // conflicted copy, whose path is then set in keptAs.
    struct DownloadTarget
    {
        bool expectAbsent = false;
        qint64 size = -1;
        QDateTime mtime;
        QString keptAs;
        // The mode of the local file that the download stands in for when
        // that file was moved away before (a conflicted copy); -1: none.
        int mode = -1;
    };

    void getFilesafes(Callback<FilesafesTO_v2> callback) override;
    ISession *session() const override { return GenericRI::session(); }
    void getObjectInfo(const QString &safeId, const QString &path, int depth, const QString &type,
                       Callback<FilesafeObjectsTO_v2> callback);
    // The destination is replaced only once the whole download has arrived,
    // decrypted, and matched the expected size (and checksum, when given).
    void downloadFile(const QString &objectId, const QString &localDestFilePath, qint64 bytesExpected,
                      Callback<qint64> callback, TransferProgress progress,
                      const QString &expectedChecksum = QString(),
                      std::shared_ptr<DownloadTarget> target = nullptr);
    // The upload fails when the file changes while it is read; source (when
    // given) receives what was read.
    void sendRemoteFileAction(const QString &objectId, const QString &localFilePath, const QString &destinationId,
                              Callback<FilesafeObjectsTO_v2> callback, TransferProgress progress,
                              std::shared_ptr<UploadSourceFile::Snapshot> source = nullptr);
    // Seams for tests that play a user working during a transfer: called
    // with the local path once an upload has read its first bytes, and
    // once a download is complete, just before it replaces its destination.
    void setUploadReadHook(std::function<void(const QString &path)> hook) { m_uploadReadHook = std::move(hook); }
    void setBeforeReplaceHook(std::function<void(const QString &path)> hook) { m_beforeReplaceHook = std::move(hook); }
    // Called with the path of every object listing just before it is sent:
    // a test plays another device there, between a plan and its action.
    void setListingHook(std::function<void(const QString &path)> hook) { m_listingHook = std::move(hook); }

    // The names of the temporary files that downloads leave when they are
    // killed: the engine removes them, and nothing else, from the folders
    // it scans.
    static QRegularExpression temporaryNamePattern(const QString &internalName);

    void trashFile(const QString &objectId, bool toTrash, Callback<Nothing> callback);
    void trashFolder(const QString &objectId, bool toTrash, Callback<Nothing> callback);
    void createFolder(const QString &parentId, const QString &folderName, Callback<FilesafeObjectsTO_v2> callback);

private slots:
    void on_finishedDownloadFile(qlonglong bytesExpected, DownloadFile *file, QString localDestFilePath,
                                 Callback<qint64> callback, std::shared_ptr<DownloadTarget> target = nullptr);
    void on_readyReadDownloadFile(Request *request, DownloadFile *file);

private:
    AppLocations *appLocations;
    // Checksum the download in hand must have; empty when not checked.
    QString m_expectedChecksum;
    std::function<void(const QString &)> m_uploadReadHook;
    std::function<void(const QString &)> m_beforeReplaceHook;
    std::function<void(const QString &)> m_listingHook;
};
