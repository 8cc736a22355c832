#pragma once

// The client's window with the objects start-up gives it: a session logged in
// at the stand-in service, the database and its stores, the scheduler with one
// sync setting (from the sync tests' harness), and the window's own
// neighbours. The login controller's signals are played by the test.

#include "../sync/SyncHarness.h"
#include "MemoryKeychain.h"
#include "MemoryStorage.h"
#include "R9TestMain.h"

#include "connection/login/LoginController.h"
#include "connection/login/LoginRI.h"
#include "core/application/R9Application.h"
#include "database/DbInfo.h"
#include "database/UserDao.h"
#include "connection/R9Session.h"
#include "core/CredentialStore.h"
#include "core/DirUtil.h"
#include "core/WifiController.h"
#include "mainui/CleanupHandler.h"
#include "mainui/GlobalActions.h"
#include "mainui/MainWindow.h"
#include "passwords/PasswordController.h"
#include "FakeWifiSource.h"
#include "RecordingPasswordRI.h"

#include <QSqlQuery>
#include <QStackedWidget>

struct ClientFixture
{
    bool start()
    {
        if (!h.start())
            return false;
        users = std::make_unique<UserDao>(h.db.get());
        keychain = std::make_shared<MemoryKeychain>(h.locations.get());
        credentials = std::make_unique<CredentialStore>(h.locations.get(), keychain);
        loginRI = std::make_unique<LoginRI>(credentials.get(), users.get(), h.locations.get(), &h.session, DbInfo());
        login = std::make_unique<LoginController>(nullptr, h.fileSafeDao.get(), loginRI.get());
        dirUtil = std::make_unique<DirUtil>(h.locations.get(), h.syncSettingsDao.get());
        passwords = std::make_unique<PasswordController>(&h.session, &passwordRemote);
        wifi = std::make_unique<WifiController>(h.locations->config, new FakeWifiSource);
        window = std::make_unique<MainWindow>(R9TestContext::log, login.get(), h.syncHistoryDao.get(), &h.drives,
                                              dirUtil.get(), h.fileSafeDao.get(), h.locations.get(), credentials.get(),
                                              passwords.get(), wifi.get(), h.scheduler.get(), &storage, R9Session::instance(),
                                              R9Application::instance()->serverList(), h.syncSettingsDao.get(),
                                              R9Application::instance(), R9Application::instance());
        return true;
    }

    ~ClientFixture()
    {
        // The window first: its quit guard would take the end of the run
        // below for the end a pending quit waits for.
        window.reset();
        if (h.scheduler)
            h.scheduler->stopSync();
        login.reset();
        loginRI.reset();
        credentials.reset();
        users.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearPendingQuit();
    }

    int page() const { return window->findChild<QStackedWidget *>(QStringLiteral("mainStack"))->currentIndex(); }

    // Logs in as the login controller announces it and waits for the page
    // that the answer to the file-safe fetch chooses.
    bool logIn()
    {
        emit login->loggedIn();
        return QTest::qWaitFor([this] { return page() != 0; }, 15000);
    }

    // A run that stays in progress until it is stopped: the remote listing
    // never answers.
    bool startHangingRun()
    {
        h.service.control(QStringLiteral("/__control/fault"),
                          {{QStringLiteral("endpoint"), QStringLiteral("listing")}, {QStringLiteral("hang"), true}});
        h.scheduler->startSync(h.settingId);
        return QTest::qWaitFor([this] { return h.scheduler->isSyncing(); }, 15000);
    }

    void addRemoteSafe(const QString &id) { h.service.addTeamSafe(id, QStringLiteral("Team ") + id); }

    // The first login of a user: nothing stored yet.
    void forgetStoredSafes()
    {
        QSqlQuery query;
        query.exec(QStringLiteral("DELETE FROM sync_setting"));
        query.exec(QStringLiteral("DELETE FROM file_safe"));
    }

    LoginController &controller() { return *login; }

    SyncHarness h;
    std::unique_ptr<UserDao> users;
    std::shared_ptr<MemoryKeychain> keychain;
    std::unique_ptr<CredentialStore> credentials;
    std::unique_ptr<LoginRI> loginRI;
    std::unique_ptr<LoginController> login;
    MemoryStorage storage;
    RecordingPasswordRI passwordRemote;
    std::unique_ptr<PasswordController> passwords;
    std::unique_ptr<WifiController> wifi;
    std::unique_ptr<DirUtil> dirUtil;
    std::unique_ptr<MainWindow> window;
};
