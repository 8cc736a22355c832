// The client as start-up builds it (the application object's initApp, the
// real window and views) against the stand-in service, driven the way a user
// drives it: the password safe unlocked after a lock, a late file-safe list
// after a logout, new folders inside an old one, and SIGTERM.

#include "DevService.h"
#include "LogCapture.h"
#include "MessageBoxScript.h"
#include "TestEnvironment.h"

#include "connection/login/LoginController.h"
#include "connection/R9Session.h"
#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/ConfigurationManager.h"
#include "core/DirUtil.h"
#include "core/application/R9Application.h"
#include "core/ServerList.h"
#include "database/R9Database.h"
#include "database/SyncSettingsDao.h"
#include "mainui/GlobalActions.h"
#include "mainui/LoginView.h"
#include "mainui/MainView.h"
#include "mainui/MainWindow.h"
#include "passwords/LockedOverlay.h"
#include "passwords/PasswordsView.h"
#include "sync/MultiSyncher.h"
#include "syncui/NewFileSafeAvailableDialog.h"

#include <QDir>
#include <QFrame>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QtTest>

#include <signal.h>

namespace {

const QByteArray kAccounts = R"({"accounts": [{"username": "alice", "password": "alice-pw", "fileModule": true},
                                              {"username": "bob", "password": "bob-pw", "fileModule": true}]})";

AppLocations *g_locations = nullptr;

QStringList column(const QString &sql)
{
    QStringList values;
    QSqlQuery query(sql);
    while (query.next())
        values << query.value(0).toString();
    values.sort();
    return values;
}

} // namespace

class TestAsUsersRunIt : public QObject
{
    Q_OBJECT
public:
    TestAsUsersRunIt(R9Application *app, ConfigurationManager *config)
        : app(app)
        , config(config)
    {
    }

private:
    R9Application *app;
    ConfigurationManager *config;
    DevService service;

    MainWindow *window() const { return app->mainWindow(); }
    LoginController *login() const { return app->loginController(); }
    int page() const { return window()->findChild<QStackedWidget *>(QStringLiteral("mainStack"))->currentIndex(); }

    // Through the login page, as a user logs in; then the page the file-safe
    // list chooses.
    bool logInThroughThePage(const QString &user, const QString &password)
    {
        LoginView *view = window()->loginView();
        auto *name = view->findChild<QLineEdit *>(QStringLiteral("usernameInput"));
        auto *secret = view->findChild<QLineEdit *>(QStringLiteral("passwordInput"));
        name->clear();
        QTest::keyClicks(name, user);
        secret->clear();
        QTest::keyClicks(secret, password);
        QSignalSpy in(login(), &LoginController::loggedIn);
        view->findChild<QPushButton *>(QStringLiteral("loginButton"))->click();
        return in.wait(20000) && QTest::qWaitFor([this] { return page() != 0; }, 20000);
    }

    bool logIn(const QString &user, const QString &password)
    {
        QSignalSpy in(login(), &LoginController::loggedIn);
        login()->doLogin(user, password);
        return in.wait(20000);
    }

    bool logOut()
    {
        if (!login()->isLoggedIn())
            return true;
        QSignalSpy out(login(), &LoginController::loggedOut);
        login()->doLogout();
        return out.wait(20000);
    }

    qint64 userId(const QString &account) const
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT id FROM user WHERE account_name = :name"));
        query.bindValue(QStringLiteral(":name"), account);
        return query.exec() && query.next() ? query.value(0).toLongLong() : -1;
    }

    QStringList safesOf(const QString &account) const
    {
        return column(QStringLiteral("SELECT safe_id FROM file_safe WHERE user_id = %1").arg(userId(account)));
    }

    void addTeamSafe(const QString &id, const QString &name) { service.addTeamSafe(id, name); }

    QStringList requests() { return service.requestedEndpoints(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(kAccounts), qPrintable(service.error()));
        addTeamSafe(QStringLiteral("team-x"), QStringLiteral("Team X"));
        addTeamSafe(QStringLiteral("team-y"), QStringLiteral("Team Y"));
        app->serverList()->setCustomServerUrl(service.url());
        config->setBool(QStringLiteral("feature/encryption"), false);
        QSettings().setValue(QStringLiteral("ui/show_encryption_introduction"), false);
        QSignalSpy confirmed(app, &R9Application::serverConnectionConfirmed);
        app->initApp();
        QVERIFY(confirmed.wait(20000));
        app->setVersionRetryInterval(60 * 60 * 1000);
        window()->setFileSafeRefreshInterval(60 * 60 * 1000);
    }

    void cleanup() { QVERIFY(logOut()); }

    // The lock is opened by the application object's own check of the
    // login password, handed to the page when the window builds it.
    void passwordSafeUnlocksAfterALock()
    {
        QVERIFY(logInThroughThePage(QStringLiteral("alice"), QStringLiteral("alice-pw")));
        window()->switchToMainPage();
        window()->mainView()->selectTab(MainView::MAIN_TAB_PASSWORDS);
        auto *safe = window()->mainView()->findChild<PasswordsView *>();
        QVERIFY(safe);
        auto *content = safe->findChild<QFrame *>(QStringLiteral("contentFrame"));
        safe->findChild<QPushButton *>(QStringLiteral("lockButton"))->click();
        QVERIFY(!content->isEnabled());
        auto *overlay = safe->findChild<LockedOverlay *>();
        QVERIFY(overlay);
        auto *field = overlay->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));

        QTest::keyClicks(field, QStringLiteral("not-it"));
        QTest::keyClick(field, Qt::Key_Return);
        // The shake's end selects the refused text; Return counts again.
        QTRY_COMPARE_WITH_TIMEOUT(field->selectedText(), QStringLiteral("not-it"), 15000);
        QVERIFY(!content->isEnabled());
        QVERIFY(safe->findChild<LockedOverlay *>());

        field->clear();
        QTest::keyClicks(field, QStringLiteral("alice-pw"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(content->isEnabled(), 5000);
        QTRY_VERIFY(!safe->findChild<LockedOverlay *>());
    }

    // A list asked for under one login and answered after it ended is not
    // merged into the rows of whoever logged in meanwhile.
    void lateFileSafeListLeavesTheNextUsersRows()
    {
        QVERIFY(logIn(QStringLiteral("bob"), QStringLiteral("bob-pw")));
        QTRY_VERIFY_WITH_TIMEOUT(page() != 0, 20000);
        const QStringList bobs = safesOf(QStringLiteral("bob"));
        QCOMPARE(bobs, QStringList{QStringLiteral("private-bob")});
        QVERIFY(logOut());

        // Alice's list is made at once and held back on its way.
        service.control(QStringLiteral("/__control/fault"), {{QStringLiteral("endpoint"), QStringLiteral("filesafes")},
                                                             {QStringLiteral("delayMs"), 3000},
                                                             {QStringLiteral("when"), QStringLiteral("after")},
                                                             {QStringLiteral("times"), 1}});
        LogCapture log;
        const int lists = requests().count(QStringLiteral("filesafes"));
        QVERIFY(logIn(QStringLiteral("alice"), QStringLiteral("alice-pw")));
        QVERIFY(logOut());
        QVERIFY(logIn(QStringLiteral("bob"), QStringLiteral("bob-pw")));
        // Until the service has sent alice's list and bob's, and the client has read them.
        QTRY_VERIFY_WITH_TIMEOUT(requests().count(QStringLiteral("filesafes")) == lists + 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.texts().contains("FileSafeDao::getFilesafes: the login that asked has ended; the list is dropped"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(safesOf(QStringLiteral("bob")), bobs, 15000);
        QVERIFY(!safesOf(QStringLiteral("alice")).isEmpty());
        service.control(QStringLiteral("/__control/faults/clear"));
    }

    // Two new folders inside one folder that is synchronised already, both
    // answered Yes: the old setting goes once and both new ones are stored.
    void twoNewFoldersReplaceOneSetting()
    {
        QVERIFY(logIn(QStringLiteral("alice"), QStringLiteral("alice-pw")));
        QTRY_VERIFY_WITH_TIMEOUT(page() != 0, 20000);
        QCOMPARE(safesOf(QStringLiteral("alice")),
                 (QStringList{QStringLiteral("private-alice"), QStringLiteral("team-x"), QStringLiteral("team-y")}));
        auto *database = app->findChild<R9Database *>();
        QVERIFY(database);
        SyncSettingsDao settings(g_locations, database);
        const QString root = app->dirUtil()->getSyncRootPath();
        QVERIFY(QDir().mkpath(root));
        SyncSetting old;
        old.setSafeId(QStringLiteral("private-alice"));
        old.setLocalDir(root);
        old.setRemoteDir(QStringLiteral("/"));
        old.setRootFolderId(QStringLiteral("0"));
        QVERIFY(settings.add(old));

        QList<FilesafeTO_v2> fresh;
        for (const auto &[id, name] : {std::pair<QString, QString>{"team-x", "Team X"}, {"team-y", "Team Y"}}) {
            FilesafeTO_v2 safe;
            safe.safeId = id;
            safe.safeName = name;
            safe.safeType = QStringLiteral("TEAMSAFE");
            safe.rootFolderId = QStringLiteral("0");
            fresh << safe;
        }
        NewFileSafeAvailableDialog *dialog = window()->newFileSafeDialog();
        dialog->showForSafes(fresh);
        MessageBoxScript script({QMessageBox::Yes, QMessageBox::Yes});
        dialog->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(script.titles, (QStringList{"Folder already used!", "Folder already used!"}));
        QStringList stored;
        for (const SyncSetting &s : settings.getList())
            stored << s.safeId() + QLatin1Char(' ') + QDir(root).relativeFilePath(s.localDir());
        stored.sort();
        QCOMPARE(stored, (QStringList{"team-x Team X", "team-y Team Y"}));
    }

    // SIGTERM takes the Quit action's way during a run: no question (nobody
    // is there to answer it), the run stopped, the logout sent, the loop
    // ended with 0. Last, since it ends the application's loop.
    void sigtermLogsOutAndQuits()
    {
        // A run that stays in progress: the remote listing never answers.
        service.control(QStringLiteral("/__control/fault"),
                        {{QStringLiteral("endpoint"), QStringLiteral("listing")}, {QStringLiteral("hang"), true}});
        QVERIFY(logIn(QStringLiteral("alice"), QStringLiteral("alice-pw")));
        QTRY_VERIFY_WITH_TIMEOUT(page() != 0, 20000);
        app->multiSyncher()->startFullSync();
        QTRY_VERIFY_WITH_TIMEOUT(app->multiSyncher()->isSyncing(), 15000);
        const int before = requests().count(QStringLiteral("logout"));
        MessageBoxScript script;
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window()->globalActions()->quitConfirmation()->isVisible());
        QCOMPARE(script.titles, QStringList());
        QVERIFY(!app->multiSyncher()->isSyncing());
        QVERIFY(!login()->isLoggedIn());
        QCOMPARE(requests().count(QStringLiteral("logout")), before + 1);
        service.control(QStringLiteral("/__control/faults/clear"));
    }
};

int main(int argc, char **argv)
{
    TestEnvironment environment;
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    QCoreApplication::setOrganizationName("Calvenor");
    QCoreApplication::setApplicationName("corvaneclient");
    AppLocations locations(&config);
    g_locations = &locations;
    QSettings settings;
    config.attachSettings(&settings);
    ApplicationLog log(locations);
    R9Application app(&log, &locations, argc, argv);
    int result = 0;
    {
        TestAsUsersRunIt test(&app, &config);
        result = QTest::qExec(&test, argc, argv);
    }
    qInstallMessageHandler(nullptr);
    return result;
}

#include "tst_asusersrunit.moc"
