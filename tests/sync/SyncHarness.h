/*
 * Builds both sides of a sync: start() launches the service with one account and one private safe,
 * logs a client in and stores a setting that pairs the safe's folder in the service's data
 * directory with a local folder. Both are plain directories, so a test changes either with file
 * calls, runs sync() and compares snapshots of the two. start() has to succeed first, because the
 * paths, the engine and settingId are set there. sync() and refreshSafes() run the event loop
 * themselves, so a test calls them like blocking functions.
 */
#pragma once

// A logged-in session against the local stand-in service, a database and the
// stores of one user, and the sync engine wired to them: enough for a test to
// change either side, run one sync and compare the two.

#include "connection/ISession.h"

#include "connection/ISession.h"
#include "connection/SrpClientSteps.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "database/FileObjectDao.h"
#include "database/FileSafeDao.h"
#include "database/ILoggedInUser.h"
#include "database/ISyncSettingKeyStore.h"
#include "database/R9Database.h"
#include "database/SyncHistoryDao.h"
#include "database/SyncSettingsDao.h"
#include "database/UserDao.h"
#include "sync/FilesafeRI.h"
#include "sync/IFileSystemDriverManager.h"
#include "sync/MultiSyncher.h"
#include "sync/Syncher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QDirIterator>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkCookieJar>
#include "DevService.h"
#include "FakeSession.h"
#include "LoggedInSession.h"
#include "MemorySyncSettingKeyStore.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStandardPaths>

#include <map>
#include <memory>


inline bool writeFile(const QString &path, const QByteArray &content);

// The logged-in session of the shared helpers, plus the logged-in user the
// data-access objects ask for.
class StandInSession : public LoggedInSession, public ILoggedInUser
{
public:
    using FakeSession::serverId;

    // Replaced by connectClient() with the id of the user's database row.
    qint64 id = 1;
    qint64 userId() const override { return id; }
    QString accountName() const override { return QStringLiteral("alice"); }
    // The same text that connectClient() gives to loadOrCreateUser(), so the user row and the
    // session name one server.
    QString serverId() const override { return QStringLiteral("TEST"); }
};


// Snapshot of a folder tree: relative path to content ("/" for folders).
using Tree = std::map<QString, QByteArray>;

// Visits hidden entries too and drops them by relative path, so what lies below a hidden folder
// goes with it: ".cache/a" and "sub/.tmp/b" are left out, "sub/a.txt" stays. The map sorts the
// paths, so the order in which the file system lists them has no effect on a comparison.
inline Tree readTree(const QString &root, bool skipHidden = true)
{
    Tree tree;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = QDir(root).relativeFilePath(it.filePath());
        if (skipHidden && (rel.startsWith(QLatin1Char('.')) || rel.contains(QStringLiteral("/."))))
            continue;
        if (it.fileInfo().isDir()) {
            tree[rel] = "/";
        } else {
            QFile f(it.filePath());
            f.open(QIODevice::ReadOnly);
            tree[rel] = f.readAll();
        }
    }
    return tree;
}

// Gives one line such as "a.txt=hello; docs=/", so a failed QCOMPARE shows both sides in readable
// form. Contents are cut to their first 40 bytes here; the Tree itself holds them whole.
inline QString describeTree(const Tree &tree)
{
    QStringList lines;
    for (const auto &entry : tree)
        lines << entry.first + QLatin1Char('=') + QString::fromUtf8(entry.second.left(40));
    return lines.join(QStringLiteral("; "));
}

// Creates missing parent folders and replaces the content of an existing file. False when the file
// can't be opened or write() takes fewer bytes than given.
inline bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(content) == content.size();
}

// Reports one daemon state for every setting. A test assigns status to choose what the engine
// sees; the online and decrypt switches have no effect.
class FakeDrives : public IFileSystemDriverManager
{
public:
    int status = orbelin::daemon::api::NO_DAEMON;
    orbelin::daemon::api::status daemonStatus(const SyncSetting &) override
    {
        return orbelin::daemon::api::status(status);
    }
    void setDecryptWhenOffline(bool) override {}
    void setOnline(bool) override {}
};

class SyncHarness
{
public:
    ~SyncHarness()
    {
        // Released in reverse order of use, because the engine holds raw pointers to the objects
        // reset after it and these in turn point to the database. The connection is removed last:
        // Qt wants no open query or handle on it at that moment, and a later harness in the same
        // process can then open its own.
        scheduler.reset();
        fileSafeDao.reset();
        syncSettingsDao.reset();
        syncHistoryDao.reset();
        fileObjectDao.reset();
        filesafeRI.reset();
        db.reset();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    bool start()
    {
        const QByteArray accounts =
            R"({"accounts":[{"username":"alice","password":"secret","fileModule":true}]})";
        QDir().mkpath(service.dataDir());
        // The safe_id has to equal the safeId that connectClient() sets, since the sync setting
        // and the name of the remote folder are both built from that.
        writeFile(service.dataDir() + QStringLiteral("/safes.json"),
                  R"({"safes":[{"safe_id":"private-alice","safe_type":"PRIVATE","safe_name":"Private",)"
                  R"("access":"rcud","storage_quota":10737418240,"has_trash":true,"role_type":1,)"
                  R"("expiry_date":"2099-12-31 23:59:59","members":["alice"]}]})");
        if (!service.start(accounts)) {
            qWarning("stand-in: %s", qPrintable(service.error()));
            return false;
        }
        // Sets safeId and localRoot, which the paths and the setting below are built from, so
        // nothing after this line can move above it.
        if (!connectClient(service.url(), m_dir.path()))
            return false;
        remoteRoot = service.dataDir() + QLatin1Char('/') + safeId;
        QDir().mkpath(remoteRoot);
        QDir().mkpath(localRoot);

        SyncSetting setting;
        setting.setSafeId(safeId);
        setting.setSafeName(QStringLiteral("Private"));
        setting.setSafeType(QStringLiteral("PRIVATE"));
        setting.setRemoteDir(QStringLiteral("/"));
        setting.setLocalDir(localRoot);
        setting.setRootFolderId(QStringLiteral("0"));
        if (!syncSettingsDao->add(setting))
            return false;
        // Read after add(), which is where the setting gets its id; sync() and recorded() work on
        // this one.
        settingId = setting.id();
        return settingId > 0;
    }

    // The client half alone, against a service at url: a login, the database
    // and the local folder below folder. A second process attaches to the
    // service and the files of a harness this way.
    bool connectClient(const QString &url, const QString &folder)
    {
        session.url = url;
        if (!session.login(QStringLiteral("alice"), QStringLiteral("secret")))
            return false;

        // Later constructors take raw pointers to objects made earlier, so the order of these
        // lines matters.
        config.reset(new ConfigurationManager);
        locations.reset(new AppLocations(config.get()));
        db.reset(new R9Database);
        db->init(folder + QStringLiteral("/db/test.db3"), QStringLiteral("Calvenor Corvane Client"));
        {
            // The id of the user's row replaces the default 1 before the data-access objects below
            // are given the session, so that they work for this user.
            UserDao users(db.get());
            session.id = users.loadOrCreateUser(QStringLiteral("alice"), QStringLiteral("TEST")).id();
        }
        filesafeRI.reset(new FilesafeRI(locations.get(), &session));
        fileObjectDao.reset(new FileObjectDao(db.get()));
        syncHistoryDao.reset(new SyncHistoryDao(db.get(), static_cast<ILoggedInUser *>(&session)));
        syncSettingsDao.reset(new SyncSettingsDao(std::make_shared<MemorySyncSettingKeyStore>(), db.get(), static_cast<ILoggedInUser *>(&session)));
        fileSafeDao.reset(new FileSafeDao(db.get(), locations.get(), filesafeRI.get(), static_cast<ILoggedInUser *>(&session)));
        scheduler.reset(new MultiSyncher(locations.get(), fileObjectDao.get(), syncHistoryDao.get(), &drives,
                                         fileSafeDao.get(), filesafeRI.get(), syncSettingsDao.get()));
        // Takes the place of the question to the user about deletions: it notes the number asked
        // about and answers with confirmDeletes, which is false unless a test sets it. The field
        // is read at the time of the call, so the answer can change between two runs.
        scheduler->setDeletePrompt([this](const QString &, int count) {
            promptedDeletes = count;
            return confirmDeletes;
        });

        // The user's private safe, and one sync setting of its root.
        if (!refreshSafes())
            return false;
        safeId = QStringLiteral("private-alice");
        localRoot = folder + QStringLiteral("/local");
        return true;
    }

    QString folder() const { return m_dir.path(); }

    // Adds another setting on the same safe and returns its id, or 0 when it can't be stored.
    // settingId is left alone, so sync() keeps running the first setting until a test assigns the
    // new id.
    int addSetting(const QString &remoteDir, const QString &localDir, int encryption = 0)
    {
        QDir().mkpath(localDir);
        SyncSetting setting;
        setting.setSafeId(safeId);
        setting.setSafeName(QStringLiteral("Private"));
        setting.setSafeType(QStringLiteral("PRIVATE"));
        setting.setRemoteDir(remoteDir);
        setting.setLocalDir(localDir);
        setting.setRootFolderId(QStringLiteral("0"));
        setting.setEncryption(encryption);
        return syncSettingsDao->add(setting) ? setting.id() : 0;
    }

    // Turns the asynchronous request into a waiting call: events are processed until the callback
    // sets done, for at most 15 seconds. On a timeout ok still has its initial value, so the
    // result is false.
    bool refreshSafes()
    {
        bool done = false;
        bool ok = false;
        fileSafeDao->getFilesafes([&](const Result<FileSafes> &r) {
            ok = r.isOk();
            done = true;
        });
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return ok;
    }

    // One run of the setting; true when it ended (finished or cancelled).
    bool sync(int timeoutMs = 60000)
    {
        // The spies exist before startSync(), so a run that ends inside that call is noticed as
        // well and the event loop is then not entered.
        QSignalSpy finished(scheduler.get(), &MultiSyncher::syncFinished);
        QSignalSpy canceled(scheduler.get(), &MultiSyncher::syncCanceled);
        QSignalSpy executed(scheduler.get(), &MultiSyncher::syncExecutedOne);
        QEventLoop loop;
        QObject::connect(scheduler.get(), &MultiSyncher::syncFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QObject::connect(scheduler.get(), &MultiSyncher::syncCanceled, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // A run that takes too long ends the loop with both end spies empty, which makes sync()
        // return false.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        scheduler->startSync(settingId);
        if (finished.isEmpty() && canceled.isEmpty())
            loop.exec();
        // Let deferred deletions of the engine run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lastExecuted.clear();
        // The third argument of the signal carries the action; the list keeps the order in which
        // the signals came.
        for (const QList<QVariant> &args : executed)
            lastExecuted << args.at(2).value<SyncAction>();
        // Empty after a cancel or a timeout. As a cancel also returns true, this is how a test
        // tells it from a finished run.
        lastFinished = finished.isEmpty() ? QList<QVariant>() : finished.first();
        return !finished.isEmpty() || !canceled.isEmpty();
    }

    // Statuses of the executed actions by path.
    QMap<QString, int> statuses() const
    {
        // When a path occurs in several actions, the last one's status stays, because insert()
        // replaces the earlier entry.
        QMap<QString, int> map;
        for (const SyncAction &a : lastExecuted)
            map.insert(a.getRelativePath(), a.status);
        return map;
    }

    QString local(const QString &rel) const { return localRoot + QLatin1Char('/') + rel; }
    QString remote(const QString &rel) const { return remoteRoot + QLatin1Char('/') + rel; }
    Tree localTree() const { return readTree(localRoot); }
    Tree remoteTree() const { return readTree(remoteRoot); }
    FileObjectHash recorded() const { return fileObjectDao->getList(settingId); }

    DevService service;
    // The engine's parts keep pointers to session and drives, so these are plain members, which
    // live on until the destructor body has released those parts.
    StandInSession session;
    FakeDrives drives;
    std::unique_ptr<ConfigurationManager> config;
    std::unique_ptr<AppLocations> locations;
    std::unique_ptr<R9Database> db;
    std::unique_ptr<FilesafeRI> filesafeRI;
    std::unique_ptr<FileObjectDao> fileObjectDao;
    std::unique_ptr<SyncHistoryDao> syncHistoryDao;
    std::unique_ptr<SyncSettingsDao> syncSettingsDao;
    std::unique_ptr<FileSafeDao> fileSafeDao;
    std::unique_ptr<MultiSyncher> scheduler;
    QString safeId;
    QString remoteRoot;
    QString localRoot;
    // A test may switch this to an id from addSetting() to run that setting instead.
    int settingId = 0;
    bool confirmDeletes = false;
    int promptedDeletes = 0;
    QList<SyncAction> lastExecuted;
    QList<QVariant> lastFinished;

private:
    // Holds the database and the local folder when start() set the harness up. It is deleted after
    // the destructor body, when db has already been released.
    QTemporaryDir m_dir;
};

// Helpers of the two-sided runs.

// Both sides, without the conflicted copies (they stay local by design).
inline Tree withoutConflicts(Tree tree)
{
    // erase() returns the next valid position, so the iterator is advanced by hand just for
    // entries that stay. The tree is a copy, which leaves the caller's snapshot whole.
    for (auto it = tree.begin(); it != tree.end();) {
        if (it->first.contains(QStringLiteral("conflicted copy")))
            it = tree.erase(it);
        else
            ++it;
    }
    return tree;
}

// The "<missing>" text keeps a file that can't be opened apart from an empty one.
inline QByteArray fileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Returns relative paths in sorted order. Copies below hidden paths are not listed, as readTree()
// skips those by default.
inline QStringList conflictedCopies(const QString &root)
{
    QStringList names;
    for (const auto &entry : readTree(root)) {
        if (entry.first.contains(QStringLiteral("conflicted copy")))
            names << entry.first;
    }
    return names;
}

// Counts the entries whose endpoint matches exactly, over the whole log the service returns and
// not just the latest run. Each comparison adds 1 or 0.
inline int requestsTo(SyncHarness &h, const QString &endpoint)
{
    const QJsonObject log = h.service.control(QStringLiteral("/__control/requests"), QJsonObject(), false);
    int count = 0;
    for (const QJsonValue &v : log.value(QStringLiteral("requests")).toArray())
        count += v.toObject().value(QStringLiteral("endpoint")).toString() == endpoint;
    return count;
}



// A macro because QVERIFY has to return from the test function itself when the start fails, and h
// has to live in that function. It expands to two statements, so it needs braces after an if.
#define START(h)                                                                                                     \
    SyncHarness h;                                                                                                   \
    QVERIFY(h.start())

// Conflicted copies are taken out of the local side alone, so one that reached the service makes
// the comparison fail.
#define COMPARE_SIDES(h)                                                                                             \
    QCOMPARE(describeTree(withoutConflicts(h.localTree())), describeTree(h.remoteTree()))
