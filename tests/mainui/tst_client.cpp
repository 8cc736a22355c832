// The client end to end against the stand-in service, built as start-up
// builds it: a real login, the main page, a run in the status bar, and quit
// and logout around a running sync.
#include "MemoryKeychain.h"
#include "MemoryStorage.h"
#include "R9TestMain.h"
#include "../sync/SyncHarness.h"
#include "../database/DatabaseFixture.h"

#include "connection/login/LoginController.h"
#include "connection/login/LoginRI.h"
#include "connection/R9Session.h"
#include "core/CredentialStore.h"
#include "core/DirUtil.h"
#include "core/ServerList.h"
#include "core/WifiController.h"
#include "mainui/CleanupHandler.h"
#include "mainui/GlobalActions.h"
#include "mainui/MainTab.h"
#include "mainui/MainView.h"
#include "mainui/MainWindow.h"
#include "mainui/StatusBarView.h"
#include "passwords/PasswordController.h"
#include "FakeWifiSource.h"
#include "RecordingPasswordRI.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>

namespace {

// Assembles the whole client around a local service and drives it through its own actions and
// widgets. start() writes the server's files, starts the service, builds the database, data access
// objects, scheduler, login and window in the order they depend on each other, and stores an
// account as if it had been used here before. It has to return true before the other helpers are
// called, since they go through the pointers it fills. The tests then log in, trigger actions by
// their text, and judge the result by signals, visible labels and the service's request log.
struct Client
{
    bool start()
    {
        QDir().mkpath(service.dataDir() + QStringLiteral("/private-alice"));
        // The server's side of the safe. Its id, name, type and access are repeated in
        // safeRecord(), the client's stored copy, so that both describe the same safe. The quota
        // is 10 * 1024^3 bytes, far more than the test files need.
        writeFile(service.dataDir() + QStringLiteral("/safes.json"),
                  R"({"safes":[{"safe_id":"private-alice","safe_type":"PRIVATE","safe_name":"Private",)"
                  R"("access":"rcud","storage_quota":10737418240,"has_trash":true,"role_type":1,)"
                  R"("expiry_date":"2099-12-31 23:59:59","members":["alice"]}]})");
        // doc1.txt to doc4.txt have 2000 bytes each, filled with 'b', 'c', 'd' and 'e': equal in
        // size, different in content.
        for (int i = 1; i <= 4; ++i)
            writeFile(remote(QStringLiteral("doc%1.txt").arg(i)), QByteArray(2000, 'a' + i));
        if (!service.start(R"({"accounts":[{"username":"alice","password":"secret","fileModule":true}]})"))
            return false;
        servers()->setCustomServerUrl(service.url());
        R9Session::s_appLocations = R9TestContext::locations;
        // The session is one object for the whole process, shared by the tests, while the objects
        // below are new for each Client.
        R9Session *session = R9Session::instance();

        db.init(dir.filePath(QStringLiteral("client.db3")), R9TestContext::locations->appName);
        AppLocations *locations = R9TestContext::locations;
        // From here on each object gets raw pointers to earlier ones, so the order of creation
        // cannot be changed freely. Client keeps them all alive.
        users = std::make_unique<UserDao>(&db);
        filesafeRI = std::make_unique<FilesafeRI>(locations, session);
        fileObjects = std::make_unique<FileObjectDao>(&db);
        history = std::make_unique<SyncHistoryDao>(&db);
        settings = std::make_unique<SyncSettingsDao>(locations, &db);
        safes = std::make_unique<FileSafeDao>(&db, locations, filesafeRI.get());
        scheduler = std::make_unique<MultiSyncher>(locations, fileObjects.get(), history.get(), &drives, safes.get(),
                                                   filesafeRI.get(), settings.get());
        keychain = std::make_shared<MemoryKeychain>(locations);
        credentials = std::make_unique<CredentialStore>(locations, keychain);
        loginRI = std::make_unique<LoginRI>(credentials.get(), users.get(), locations, session, db.getDbInfo());
        login = std::make_unique<LoginController>(servers(), safes.get(), loginRI.get());
        dirUtil = std::make_unique<DirUtil>(locations, settings.get());
        passwords = std::make_unique<PasswordController>(session, &passwordRemote);
        wifi = std::make_unique<WifiController>(locations->config, new FakeWifiSource);

        // The account was here before: its safe and one sync setting.
        user.id = users->loadOrCreateUser(QStringLiteral("alice"), QStringLiteral("CUSTOM")).id();
        user.account = QStringLiteral("alice");
        user.server = QStringLiteral("CUSTOM");
        // The members "safes" and "settings" are built without a user, so the records of alice are
        // written through separate objects bound to "user".
        FileSafeDao(&db, locations, filesafeRI.get(), &user).insert(safeRecord());
        SyncSettingsDao userSettings(std::make_shared<MemorySyncSettingKeyStore>(), &db, &user);
        SyncSetting setting;
        setting.setSafeId(QStringLiteral("private-alice"));
        setting.setSafeName(QStringLiteral("Private"));
        setting.setSafeType(QStringLiteral("PRIVATE"));
        setting.setRemoteDir(QStringLiteral("/"));
        setting.setLocalDir(dir.filePath(QStringLiteral("local")));
        setting.setRootFolderId(QStringLiteral("0"));
        QDir().mkpath(setting.localDir());
        // Without a stored setting there is nothing to sync, so start() gives up here, before a
        // window exists.
        if (!userSettings.add(setting))
            return false;
        QSettings().setValue(QStringLiteral("ui/show_encryption_introduction"), false);
        // loginSyncAndQuit expects this recorded tab, 1, to come back as the selected
        // "fileSafeTab".
        storage.records[QStringLiteral("MainView")] = {{QStringLiteral("TAB_TO_SHOW"), 1}};

        // Built last, because it is handed pointers to nearly everything above.
        window = std::make_unique<MainWindow>(R9TestContext::log, login.get(), history.get(), &drives, dirUtil.get(),
                                              safes.get(), locations, credentials.get(), passwords.get(), wifi.get(),
                                              scheduler.get(), &storage, session, servers(), settings.get(),
                                              R9Application::instance(), R9Application::instance());
        // 3600000 ms is one hour, longer than any wait in these tests, so a periodic refresh does
        // not fall into them.
        window->setFileSafeRefreshInterval(3600000);
        return true;
    }

    // The window goes first because it holds the scheduler's pointer; then the sync is stopped and
    // the scheduler destroyed while the database and its access objects still exist. After a
    // start() that failed early the pointers are empty: reset() then does nothing, and the
    // scheduler is checked before use.
    ~Client()
    {
        window.reset();
        if (scheduler)
            scheduler->stopSync();
        scheduler.reset();
        // No event loop runs at this point, so objects given to deleteLater() would linger.
        // Sending the events now destroys them while the members they may use are still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearPendingQuit();
    }

    static FilesafeTO_v2 safeRecord()
    {
        FilesafeTO_v2 safe;
        safe.safeId = QStringLiteral("private-alice");
        safe.safeName = QStringLiteral("Private");
        safe.safeType = QStringLiteral("PRIVATE");
        safe.access = QStringLiteral("rcud");
        safe.rootFolderId = QStringLiteral("0");
        return safe;
    }
    static ServerList *servers() { return R9Application::instance()->serverList(); }
    QString remote(const QString &name) const { return service.dataDir() + QStringLiteral("/private-alice/") + name; }
    // 1 is the page logIn() waits for, and 0 the one the logout test expects at its end.
    int page() const { return window->findChild<QStackedWidget *>(QStringLiteral("mainStack"))->currentIndex(); }
    QString status() const { return window->statusBarView()->findChild<QLabel *>(QStringLiteral("statusLabel"))->text(); }
    // The text must match exactly, with placeholders such as "${APP_NAME}" left as they are.
    // Callers trigger the result directly, and without a match it is nullptr.
    QAction *action(const QString &text) const
    {
        for (QAction *a : window->globalActions()->findChildren<QAction *>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    // doLogin() starts the login, and the switch to the main page is taken as its end. qWaitFor
    // keeps events running meanwhile, for at most 20 seconds.
    bool logIn()
    {
        login->doLogin(QStringLiteral("alice"), QStringLiteral("secret"));
        return QTest::qWaitFor([this] { return page() == 1; }, 20000);
    }

    bool runOnce()
    {
        // The spy has to be connected before the action starts the run. wait() then returns true
        // when syncFinished arrives within 30 seconds.
        QSignalSpy finished(scheduler.get(), &MultiSyncher::syncFinished);
        action(QStringLiteral("Sync All"))->trigger();
        return finished.wait(30000);
    }

    void fault(const QJsonObject &fault) { service.control(QStringLiteral("/__control/fault"), fault); }

    // Endpoints of the service's request log, in order.
    QStringList requests() { return service.requestedEndpoints(); }

    // Members are destroyed from the last to the first, so the folder with the database file and
    // the local files is removed after everything that uses it.
    QTemporaryDir dir;
    DevService service;
    R9Database db;
    TestUser user;
    FakeDrives drives;
    std::unique_ptr<UserDao> users;
    std::unique_ptr<FilesafeRI> filesafeRI;
    std::unique_ptr<FileObjectDao> fileObjects;
    std::unique_ptr<SyncHistoryDao> history;
    std::unique_ptr<SyncSettingsDao> settings;
    std::unique_ptr<FileSafeDao> safes;
    std::unique_ptr<MultiSyncher> scheduler;
    std::shared_ptr<MemoryKeychain> keychain;
    std::unique_ptr<CredentialStore> credentials;
    std::unique_ptr<LoginRI> loginRI;
    std::unique_ptr<LoginController> login;
    std::unique_ptr<DirUtil> dirUtil;
    RecordingPasswordRI passwordRemote;
    std::unique_ptr<PasswordController> passwords;
    std::unique_ptr<WifiController> wifi;
    MemoryStorage storage;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Each test makes its own Client with a new folder, database and service. The session, the server
// list and the application settings are shared.
class TestClient : public QObject
{
    Q_OBJECT

private slots:
    void loginSyncAndQuit();
    void logoutDuringRunStopsTransfers();
};

void TestClient::loginSyncAndQuit()
{
    Client c;
    QVERIFY(c.start());
    QVERIFY(c.logIn());
    // The recorded tab, and the account in the status bar.
    QVERIFY(c.window->mainView()->findChild<MainTab *>(QStringLiteral("fileSafeTab"))->isSelected());
    QCOMPARE(c.window->statusBarView()->findChild<QLabel *>(QStringLiteral("lblUsername"))->text(),
             QStringLiteral("alice"));

    QStringList lines;
    // The label holds just its latest text, so a copy is taken at each progress signal and the
    // copies are searched after the run.
    connect(c.scheduler.get(), &MultiSyncher::syncProgress, this, [&] { lines << c.status(); });
    QVERIFY(c.runOnce());
    // Matches a line such as "Syncing  (5/5; 40%) - x: doc2.txt", with two spaces after the first
    // word. File and percentage vary from run to run, so one matching line is enough.
    const QRegularExpression executing(QStringLiteral("^Syncing  \\(5/5; \\d+%\\) - .+: doc\\d\\.txt"));
    QVERIFY2(!lines.filter(executing).isEmpty(), qPrintable(lines.join(QLatin1Char('|'))));
    QVERIFY2(c.status().startsWith(QStringLiteral("Last sync: ")), qPrintable(c.status()));

    // Quit during a slowed run, then Cancel: the end of the run does not quit.
    writeFile(c.remote(QStringLiteral("late.txt")), QByteArray(5000, 'z'));
    // The delay of 1500 ms keeps the run going long enough for Quit and Cancel to fall inside it.
    c.fault({{QStringLiteral("endpoint"), QStringLiteral("download")}, {QStringLiteral("delayMs"), 1500}});
    QSignalSpy finished(c.scheduler.get(), &MultiSyncher::syncFinished);
    QSignalSpy quits(c.window->cleanupHandler(), &CleanupHandler::runQuit);
    c.action(QStringLiteral("Sync All"))->trigger();
    // Triggering the action does not mean that the run has begun, and Quit has to meet a running
    // one.
    QVERIFY(QTest::qWaitFor([&] { return c.scheduler->isSyncing(); }, 15000));
    c.action(QStringLiteral("Quit ${APP_NAME}"))->trigger();
    QTRY_VERIFY(c.window->globalActions()->quitConfirmation()->isVisible());
    c.window->globalActions()->quitConfirmation()->button(QMessageBox::Cancel)->click();
    QVERIFY(finished.wait(30000));
    // Counted after syncFinished, since a quit that was still waiting for the run would be emitted
    // then.
    QCOMPARE(quits.count(), 0);

    // Quit with a run going, Ok: the logout goes out and the loop ends.
    c.service.control(QStringLiteral("/__control/faults/clear"));
    // An unanswered listing keeps this run from ending by itself, so the quit has to break it off.
    // The earlier download delay was cleared first, so that it does not add to the time measured
    // below.
    c.fault({{QStringLiteral("endpoint"), QStringLiteral("listing")}, {QStringLiteral("hang"), true}});
    writeFile(c.remote(QStringLiteral("third.txt")), "changed"); // so the run lists the safe again
    c.action(QStringLiteral("Sync All"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return c.scheduler->isSyncing(); }, 15000));
    // exec() below blocks, so both clicks are queued: Quit at 0 ms opens the question, Ok at 50 ms
    // answers it. A quit before the loop runs would have no loop to end.
    QTimer::singleShot(0, this, [&c] { c.action(QStringLiteral("Quit ${APP_NAME}"))->trigger(); });
    QTimer::singleShot(50, this, [&c] {
        c.window->globalActions()->quitConfirmation()->button(QMessageBox::Ok)->click();
    });
    QElapsedTimer loop;
    loop.start();
    QCOMPARE(QCoreApplication::exec(), 0);
    // The loop ended after the logout was answered, well before the last resort.
    QVERIFY(!c.login->isLoggedIn());
    // The clock starts before the timers fire, so the 50 ms before the click are included.
    QVERIFY(loop.elapsed() < 2000);
    QVERIFY(c.requests().contains(QStringLiteral("logout")));
}

void TestClient::logoutDuringRunStopsTransfers()
{
    Client c;
    QVERIFY(c.start());
    QVERIFY(c.logIn());
    c.fault({{QStringLiteral("endpoint"), QStringLiteral("download")}, {QStringLiteral("delayMs"), 800}});
    c.action(QStringLiteral("Sync All"))->trigger();
    // A logged download proves that transfers have begun, which isSyncing() alone would not show.
    QVERIFY(QTest::qWaitFor([&] { return c.requests().contains(QStringLiteral("download")); }, 15000));
    QSignalSpy out(c.login.get(), &LoginController::loggedOut);
    c.action(QStringLiteral("Logout"))->trigger();
    // Checked without waiting: the question must be open when trigger() returns, so it cannot be a
    // blocking dialog.
    QVERIFY(c.window->globalActions()->logoutConfirmation()->isVisible());
    c.window->globalActions()->logoutConfirmation()->button(QMessageBox::Ok)->click();
    QVERIFY(out.wait(20000));
    QVERIFY(!c.scheduler->isSyncing());
    QTest::qWait(2000); // longer than a delayed answer: any later transfer would be logged
    const QStringList log = c.requests();
    // Without a logout this is -1 and the loop below would start at the beginning of the log,
    // hence the check that follows.
    const int logout = log.lastIndexOf(QStringLiteral("logout"));
    QVERIFY(logout >= 0);
    // Transfers before the logout are allowed, later ones are not: download, logout passes, while
    // download, logout, download stops at index 2.
    for (int i = logout + 1; i < log.size(); ++i)
        QVERIFY2(log[i] != QLatin1String("download") && log[i] != QLatin1String("upload"), qPrintable(log.join(' ')));
    QCOMPARE(c.page(), 0);
}

CORVANE_R9_TEST_MAIN(TestClient)
#include "tst_client.moc"
