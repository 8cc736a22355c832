/*
 * Brings up a locally run service and a complete client stack on top of it, with every file in one
 * temporary directory. start() seeds the service's data, starts it, logs in, and then builds
 * configuration, database, data-access objects, remote interface and scheduler, each after the
 * objects it is handed. One session object is shared by the remote interface and the data-access
 * objects, so its url and id count for all of them. sync() needs a start() that returned true,
 * because the scheduler does not exist before that.
 */
#pragma once

// The client's data side logged in to the stand-in service as alice, who has
// a private safe (with a folder "Docs" holding one file) and a team safe:
// database, data-access objects, remote interface and sync engine, for the
// views that add settings. Folders proposed go below a private home.

#include "../sync/SyncHarness.h"

#include "core/DirUtil.h"


class StandInClient
{
public:
    // Users go before what they use: dirUtil and the scheduler hold on to data-access objects, and
    // those were given db. The connection is removed last because Qt wants no open use of a
    // connection when its name is dropped.
    ~StandInClient()
    {
        dirUtil.reset();
        scheduler.reset();
        fileSafeDao.reset();
        syncSettingsDao.reset();
        syncHistoryDao.reset();
        fileObjectDao.reset();
        filesafeRI.reset();
        db.reset();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    bool start(bool encryption = true)
    {
        const QByteArray accounts =
            R"({"accounts":[{"username":"alice","password":"secret","fileModule":true}]})";
        // The safes and files are written before service.start(), so they are in place for
        // whatever it reads on starting.
        QDir().mkpath(service.dataDir());
        writeFile(service.dataDir() + QStringLiteral("/safes.json"),
                  R"({"safes":[{"safe_id":"private-alice","safe_type":"PRIVATE","safe_name":"Private",)"
                  R"("access":"rcud","storage_quota":10737418240,"has_trash":true,"role_type":1,)"
                  R"("expiry_date":"2099-12-31 23:59:59","members":["alice"]},)"
                  R"({"safe_id":"team-1","safe_type":"TEAMSAFE","safe_name":"Team One",)"
                  R"("access":"rcud","storage_quota":10737418240,"has_trash":true,"role_type":2,)"
                  R"("expiry_date":"2099-12-31 23:59:59","members":["alice"]}]})");
        writeFile(service.dataDir() + QStringLiteral("/private-alice/Docs/plan.txt"), "the plan");
        writeFile(service.dataDir() + QStringLiteral("/private-alice/top.txt"), "top");
        if (!service.start(accounts)) {
            qWarning("stand-in: %s", qPrintable(service.error()));
            return false;
        }
        // The address is taken from the running service, so login can only follow a successful
        // start.
        session.url = service.url();
        if (!session.login(QStringLiteral("alice"), QStringLiteral("secret")))
            return false;

        config.reset(new ConfigurationManager);
        config->setString(QStringLiteral("brand/localSyncDirName"), QStringLiteral("Corvane Sync"));
        config->setBool(QStringLiteral("feature/encryption"), encryption);
        locations.reset(new AppLocations(config.get()));
        db.reset(new R9Database);
        db->init(m_dir.path() + QStringLiteral("/db/test.db3"), QStringLiteral("Calvenor Corvane Client"));
        {
            // The session gets the id of its database row before the data-access objects receive
            // the session as their logged-in user.
            UserDao users(db.get());
            session.id = users.loadOrCreateUser(QStringLiteral("alice"), QStringLiteral("TEST")).id();
        }
        keys = std::make_shared<MemorySyncSettingKeyStore>();
        filesafeRI.reset(new FilesafeRI(locations.get(), &session));
        fileObjectDao.reset(new FileObjectDao(db.get()));
        syncHistoryDao.reset(new SyncHistoryDao(db.get(), static_cast<ILoggedInUser *>(&session)));
        syncSettingsDao.reset(new SyncSettingsDao(keys, db.get(), static_cast<ILoggedInUser *>(&session)));
        fileSafeDao.reset(
            new FileSafeDao(db.get(), locations.get(), filesafeRI.get(), static_cast<ILoggedInUser *>(&session)));
        scheduler.reset(new MultiSyncher(locations.get(), fileObjectDao.get(), syncHistoryDao.get(), &drives,
                                         fileSafeDao.get(), filesafeRI.get(), syncSettingsDao.get()));
        dirUtil.reset(new DirUtil(locations.get(), syncSettingsDao.get()));
        return true;
    }

    // One run of a setting; true when it ended.
    bool sync(int settingId, int timeoutMs = 60000)
    {
        // The spy is attached before startSync(), so a run that ends inside that call is still
        // recorded and the loop is skipped.
        QSignalSpy finished(scheduler.get(), &MultiSyncher::syncFinished);
        QEventLoop loop;
        // Queued, because a direct quit() before exec() has no effect: a cancel raised inside
        // startSync() would otherwise cost the full timeout.
        QObject::connect(scheduler.get(), &MultiSyncher::syncFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QObject::connect(scheduler.get(), &MultiSyncher::syncCanceled, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        scheduler->startSync(settingId);
        if (finished.isEmpty())
            loop.exec();
        // Objects released with deleteLater() are destroyed now instead of lingering until some
        // later event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A cancelled or timed-out run leaves the spy empty and gives false.
        return !finished.isEmpty();
    }

    // Declared first and so destroyed last, after the database file inside it has been let go.
    QTemporaryDir m_dir;
    DevService service;
    StandInSession session;
    FakeDrives drives;
    std::unique_ptr<ConfigurationManager> config;
    std::unique_ptr<AppLocations> locations;
    std::unique_ptr<R9Database> db;
    std::shared_ptr<MemorySyncSettingKeyStore> keys;
    std::unique_ptr<FilesafeRI> filesafeRI;
    std::unique_ptr<FileObjectDao> fileObjectDao;
    std::unique_ptr<SyncHistoryDao> syncHistoryDao;
    std::unique_ptr<SyncSettingsDao> syncSettingsDao;
    std::unique_ptr<FileSafeDao> fileSafeDao;
    std::unique_ptr<MultiSyncher> scheduler;
    std::unique_ptr<DirUtil> dirUtil;
};
