#pragma once

#include "connection/ErrorCode.h"
#include "connection/R9Session.h"
#include "connection/Result.h"
#include "database/FileSafeDao.h"
#include "database/SyncSetting.h"
#include "sync/ActionCounts.h"
#include "sync/ProgressInfo.h"
#include "sync/SyncAction.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AppLocations;
class FileObjectDao;
class FileSafeDao;
class FilesafeRI;
class IFileSystemDriverManager;
class QTimer;
class SyncHistoryDao;
class SyncSettingsDao;
class Syncher;

// Decides when synchronisation runs and in which order the settings are
// synchronised: one engine per run, one setting after another.
class MultiSyncher : public QObject
{
    Q_OBJECT
public:
    // Asked before a run deletes many remote files: safe name and count in,
    // true to go on.
    using DeletePrompt = std::function<bool(const QString &safeName, int count)>;

    static const int tooManyDeletes = 50;

    MultiSyncher(AppLocations *appLocations, FileObjectDao *fileObjectDao, SyncHistoryDao *syncHistoryDao,
                 IFileSystemDriverManager *driverManager, FileSafeDao *fileSafeDao, FilesafeRI *filesafeRI,
                 SyncSettingsDao *syncSettingsDao, QObject *parent = nullptr);

    // Without a prompt, a mass deletion is never confirmed.
    void setDeletePrompt(const DeletePrompt &prompt) { deletePrompt = prompt; }

public slots:
    void loggedIn();
    void loggedOut();
    void setSyncTimer(int minutes);
    void setSynchronize(bool synchronize);
    void startAutoSync();
    void startSync(int syncSettingId);
    void startSyncOf(QList<SyncSetting> settings);
    void startFullSync();
    void stopSync();
    bool isSyncing();

signals:
    void syncStarted();
    void startSyncSafe(SyncSetting setting);
    // A setting of the run that could not be synchronised at all (its local
    // folder is gone); the run counts it as failed.
    void syncSettingSkipped(SyncSetting setting, QString reason);
    void syncFinished(int nDone, int nFailed, QList<SyncAction> executedSyncActions);
    void syncProgress(bool ok, ProgressInfo pi);
    void syncExecutedOne(bool ok, QString msg, SyncAction sa);
    void syncCanceled();
    void quotaExceeded(SyncAction sa);
    void sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode);

private slots:
    void on_getFilesafesForStartSync(Result<FileSafes> fileSafes, QList<SyncSetting> settings);
    void on_syncAnalyzed(bool ok, QString msg, QList<SyncAction> syncActionList);
    void on_syncExecutedOne(bool ok, QString msg, SyncAction sa);
    void on_syncExecutedAll(int nTotal, int nDone, int nFailed, QList<SyncAction *> syncActionList);
    void on_syncProgress(bool ok, ProgressInfo pi);
    void on_quotaExceeded(SyncAction sa);
    void on_sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode);

private:
    bool nextSyncSettingAnalyze();
    bool shouldProceedWithSync(const QString &safeName, const ActionCounts &counts);
    void endRun(int nDone, int nFailed, const QList<SyncAction> &actions);

    FileObjectDao *fileObjectDao;
    SyncHistoryDao *syncHistoryDao;
    FilesafeRI *filesafeRI;
    IFileSystemDriverManager *driverManager;
    FileSafeDao *fileSafeDao;
    AppLocations *appLocations;
    QPointer<Syncher> syncher;
    QTimer *syncTimer = nullptr;
    SyncSetting currentSetting;
    SyncSettingsDao *syncSettingsDao;
    int nDoneTotal = 0;
    int nFailedTotal = 0;
    QList<SyncAction> executedSyncActions;
    QList<SyncSetting> settingsQueue;
    bool synchronize = true;
    DeletePrompt deletePrompt;
    // Start requests whose file-safe refresh has not answered yet; a stop
    // moves the generation on so that their answers are dropped.
    int refreshesPending = 0;
    int startGeneration = 0;
};
