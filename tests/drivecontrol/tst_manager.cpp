// The driver manager over a factory of recording daemons and a real
// settings store: which drives run when, and who gets which connection.

#include "TestMain.h"

#include "../database/DatabaseFixture.h"
#include "FakeDaemon.h"
#include "LogCapture.h"
#include "database/ISyncSettingKeyStore.h"
#include "database/SyncSettingsDao.h"
#include "drivecontrol/ClientConnection.h"
#include "drivecontrol/FileSystemDriverManager.h"

#include <QLocalSocket>
#include <QSignalSpy>

using namespace orbelin::daemon;

namespace {
// Runs the manager on a fresh database, with a factory that hands it FakeDaemon objects instead of
// real drives. The daemons write what is asked of them into the shared list calls and are also
// kept in made; the tests change login, options or settings and then compare these lists, the
// daemon states and the log. init sets up the database, the dao and empty lists for each test, and
// a test's manager has to be gone before cleanup takes the dao away. The key store is a plain
// hash, so an unknown id gives an empty key.
class KeyStore : public ISyncSettingKeyStore
{
public:
    QByteArray loadSyncSettingKey(int id) override { return keys.value(id); }
    void saveSyncSettingKey(int id, const QByteArray &key) override { keys.insert(id, key); }
    QHash<int, QByteArray> keys;
};
} // namespace

class ManagerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DatabaseFixture> fixture;
    TestUser user;
    std::unique_ptr<SyncSettingsDao> dao;
    // One list for all daemons, so that the order of calls across different daemons can be checked
    // too.
    QStringList calls;
    // In order of creation. The daemons belong to the parent the manager passes in, so these
    // pointers dangle once the manager has deleted them.
    QList<FakeDaemon *> made;

    FileSystemDriverManager::DaemonFactory factory()
    {
        return [this](const SyncSetting &setting, QObject *parent) {
            auto *daemon = new FakeDaemon(setting, &calls, parent);
            made << daemon;
            return daemon;
        };
    }

    // Returns the setting as stored; the tests build the expected calls from its id. The safe id
    // has to match the file_safe row that init inserts. qFatal is used because QVERIFY returns
    // without a value and does not compile in a function that returns one.
    SyncSetting add(const QString &folder, bool encrypted)
    {
        SyncSetting s;
        s.setSafeId(QStringLiteral("S1"));
        s.setLocalDir(fixture->path() + QStringLiteral("-") + folder);
        s.setRemoteDir(QStringLiteral("/") + folder);
        s.setRootFolderId(QStringLiteral("R"));
        s.setEncryption(encrypted ? 1 : 0);
        if (!dao->add(s))
            qFatal("cannot add a setting");
        return s;
    }

    // The manager gets a bare pointer to the dao. Each test holds its manager in a local variable,
    // so it is destroyed before cleanup resets the dao.
    std::unique_ptr<FileSystemDriverManager> manager(bool decryptWhenOffline)
    {
        return std::make_unique<FileSystemDriverManager>(dao.get(), factory(), decryptWhenOffline);
    }

private slots:
    void init()
    {
        fixture = std::make_unique<DatabaseFixture>();
        R9Database *db = fixture->open();
        // The ids in these rows belong together: user 1 is the TestUser filled in below, and safe
        // S1 belongs to that user.
        DatabaseFixture::run(QStringLiteral("INSERT INTO user (id, server_id, account_name) VALUES (1, 'EU', 'anna')"));
        DatabaseFixture::run(QStringLiteral("INSERT INTO file_safe (id, user_id, safe_id, safe_name, safe_type, access, "
                                            "role_type, expiry_date) VALUES (10, 1, 'S1', 'Private', 'PRIVATE', "
                                            "'rcud', 1, '2030-01-02 03:04:05')"));
        user.id = 1;
        user.account = QStringLiteral("anna");
        user.server = QStringLiteral("EU");
        dao = std::make_unique<SyncSettingsDao>(std::make_shared<KeyStore>(), db, &user);
        calls.clear();
        made.clear();
    }

    void cleanup()
    {
        // The dao works on the fixture's database, so it has to go first.
        dao.reset();
        fixture.reset();
    }

    void offlineStartsNothingUntilLogin()
    {
        add("a", true);
        add("b", true);
        add("c", true);
        auto m = manager(false);
        m->setOnline(false);
        calls.clear();
        LogCapture log;
        m->start();
        // One message for each of the three encrypted settings: start() looks at all of them, even
        // though it starts none.
        QCOMPARE(log.count("Encryption is not running as client is offline."), 3);
        QCOMPARE(calls.filter("start").size(), 0);
        m->setOnline(true);
        QCOMPARE(calls.filter("start").size(), 3);
    }

    void onlyEncryptedSettingsGetADrive()
    {
        const SyncSetting plain = add("a", false);
        const SyncSetting secret = add("b", true);
        auto m = manager(false);
        LogCapture log;
        m->start();
        // The count covers both stored settings, although a daemon is made for just one of them.
        QVERIFY(log.contains(QtInfoMsg, "Starting FS driver manager with 2 drives"));
        QCOMPARE(made.size(), 1);
        QCOMPARE(m->daemonStatus(plain), api::NO_DAEMON);
        // STARTING does not mean that a start was requested: the calls below contain no "start",
        // as nobody has logged in.
        QCOMPARE(m->daemonStatus(secret), api::STARTING);
        // Every new daemon is given the current level right away.
        QCOMPARE(calls, QStringList({QStringLiteral("made %1").arg(secret.id()),
                                     QStringLiteral("level 4 %1").arg(secret.id())}));
    }

    // The expected result is "online or decrypting offline" after the last step, beginning
    // offline. With the option on, "online, nodecrypt" still runs because of the login, while
    // "nodecrypt" alone leaves neither reason and stops the drives. The row without steps checks
    // what start() does by itself.
    void runningFollowsLoginAndOption_data()
    {
        QTest::addColumn<bool>("decryptWhenOffline");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("running");
        QTest::newRow("login") << false << QStringList{"online"} << true;
        QTest::newRow("logout") << false << QStringList{"online", "offline"} << false;
        QTest::newRow("logout while decrypting offline") << true << QStringList{"online", "offline"} << true;
        QTest::newRow("decrypting offline without login") << true << QStringList{} << true;
        QTest::newRow("option switched off while offline") << true << QStringList{"nodecrypt"} << false;
        QTest::newRow("option switched on while offline") << false << QStringList{"decrypt"} << true;
        QTest::newRow("option switched off while online") << true << QStringList{"online", "nodecrypt"} << true;
    }

    void runningFollowsLoginAndOption()
    {
        QFETCH(bool, decryptWhenOffline);
        QFETCH(QStringList, steps);
        QFETCH(bool, running);
        add("a", true);
        add("b", true);
        auto m = manager(decryptWhenOffline);
        m->start();
        for (const QString &step : steps) {
            if (step == "online" || step == "offline")
                m->setOnline(step == "online");
            else
                m->setDecryptWhenOffline(step == "decrypt");
        }
        // Both daemons exist in every row, running or not: a logout stops a daemon but does not
        // replace it by a new one.
        QCOMPARE(made.size(), 2);
        for (FakeDaemon *d : qAsConst(made))
            QCOMPARE(d->running, running);
    }

    void aRunningDaemonIsNotStartedAgain()
    {
        add("a", true);
        auto m = manager(false);
        m->start();
        m->setOnline(true);
        m->setOnline(true);
        m->setDecryptWhenOffline(true);
        // The first login starts the drive. The second login and the option each give a reason to
        // run that is already met, so the count stays at 1.
        QCOMPARE(calls.filter("start").size(), 1);
    }

    void logLevelGoesToEveryDaemonOnce()
    {
        add("a", true);
        add("b", true);
        auto m = manager(false);
        m->start();
        // Drops the level each daemon was given when it was made, which would otherwise be counted
        // below.
        calls.clear();
        m->setLogLevel(ApplicationLog::INFO);
        // INFO is already the current level, so nothing is sent. DBG then reaches both daemons,
        // and repeating it adds nothing to the two calls.
        QCOMPARE(calls, QStringList());
        m->setLogLevel(ApplicationLog::DBG);
        QCOMPARE(calls.filter("level 0").size(), 2);
        m->setLogLevel(ApplicationLog::DBG);
        QCOMPARE(calls.filter("level 0").size(), 2);
    }

    void settingsFollowTheStore()
    {
        auto m = manager(false);
        m->start();
        m->setOnline(true);
        QSignalSpy statuses(m.get(), &IFileSystemDriverManager::daemonStatusChanged);
        // The manager started with an empty store and is not told of the new settings here; it has
        // to learn of them from the dao.
        const SyncSetting a = add("a", true);
        const SyncSetting plain = add("p", false);
        QCOMPARE(made.size(), 1);
        QVERIFY(made.first()->running);
        made.first()->setStatus(api::RUNNING);
        QCOMPARE(statuses.size(), 1);
        QCOMPARE(statuses.first().at(0).value<SyncSetting>().id(), a.id());
        QCOMPARE(statuses.first().at(1).value<api::status>(), api::RUNNING);
        QCOMPARE(m->daemonStatus(a), api::RUNNING);
        // A repeated add keeps the one daemon.
        m->addSetting(a);
        QCOMPARE(made.size(), 1);
        // This setting never had a daemon, so its removal must do no harm.
        QVERIFY(dao->remove(plain));
        QVERIFY(dao->remove(a));
        QVERIFY(calls.contains(QStringLiteral("stop %1").arg(a.id())));
        QCOMPARE(m->daemonStatus(a), api::NO_DAEMON);
        // The removed daemon is deleted through deleteLater, and no event loop runs here to carry
        // that out. The manager already answers NO_DAEMON before the object is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(calls.contains(QStringLiteral("deleted %1").arg(a.id())));
    }

    void connectionGoesToTheDaemonOfItsPid()
    {
        const SyncSetting a = add("a", true);
        const SyncSetting b = add("b", true);
        auto m = manager(false);
        m->start();
        m->setOnline(true);
        // The connection owns its socket.
        ClientConnection connection(new QLocalSocket, nullptr);
        m->observeClient(&connection);
        // The fake daemons answer to pid 1000 plus the setting's id, so a setting with id 2 is
        // found by 1002. Nobody has 4711: the call returns false and no daemon is given the
        // connection.
        QVERIFY(!m->registerClient(&connection, 4711));
        QCOMPARE(calls.filter("connection").size(), 0);
        QVERIFY(m->registerClient(&connection, 1000 + b.id()));
        QCOMPARE(calls.filter("connection"), QStringList{QStringLiteral("connection %1").arg(b.id())});
        QCOMPARE(made.at(1)->connection, &connection);
        // Through the connection's own signal, as "ready" sends it.
        emit connection.clientConnected(&connection, int(1000 + a.id()));
        QCOMPARE(made.at(0)->connection, &connection);
    }

    void destructionStopsAndWaitsForEveryDrive()
    {
        add("a", true);
        add("b", true);
        auto m = manager(true);
        m->start();
        calls.clear();
        m.reset();
        QCOMPARE(calls.filter("stopAndWait 2000").size(), 2);
        // No events are processed after the reset, so the daemons must be deleted by the
        // destructor itself and not later by an event loop.
        QCOMPARE(calls.filter("deleted").size(), 2);
    }

    void quitStopsEveryDriveBeforeAnyIsDeleted()
    {
        // A stop reports a status, and the folder icons then ask the manager
        // about the drives: none of them may be freed by then.
        const QList<SyncSetting> settings{add("a", true), add("b", true), add("c", true)};
        auto m = manager(true);
        m->start();
        for (FakeDaemon *daemon : qAsConst(made))
            daemon->reportOnStop = true;
        QList<int> looked;
        // Asks about all three drives at each report, including those that have already stopped.
        connect(m.get(), &IFileSystemDriverManager::daemonStatusChanged, this, [&](const SyncSetting &) {
            for (const SyncSetting &setting : settings)
                looked << int(m->daemonStatus(setting));
        });
        calls.clear();
        m->stopAllAndWait();
        // Three stops, then three deletions. Deleting each daemon right after its own stop would
        // put a "deleted" in second place and fail the loop.
        QCOMPARE(calls.size(), 6);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(calls.at(i).startsWith("stopAndWait"), qPrintable(calls.join(", ")));
            QVERIFY2(calls.at(3 + i).startsWith("deleted"), qPrintable(calls.join(", ")));
        }
        // Three stops with one report each, and three questions per report, make 9 answers. A
        // single NO_DAEMON among them would mean that a drive was forgotten while others were
        // still stopping.
        QCOMPARE(looked.size(), 9);
        QVERIFY(!looked.contains(int(orbelin::daemon::api::NO_DAEMON)));
        // Afterwards the manager knows no drive any more.
        QCOMPARE(m->daemonStatus(settings.first()), orbelin::daemon::api::NO_DAEMON);
    }
};

CORVANE_TEST_MAIN(ManagerTest)
#include "tst_manager.moc"
