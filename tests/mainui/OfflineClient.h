/*
 * Wires the client's stores, controllers and scheduler together over a temporary database holding
 * one safe and its sync setting. The members are built first, the constructor then opens and fills
 * the database, newWindow() lends them all to a window, and logIn() brings that window to a page.
 * The application object must exist beforehand, because the members ask it for the server list.
 */
#pragma once

// The main window with the objects start-up gives it, without a service:
// every request fails at once, which still leads from a login to the main
// page. For the gallery and the benchmarks.

#include "../sync/SyncHarness.h"
#include "MemoryKeychain.h"
#include "MemoryStorage.h"

#include "connection/login/LoginController.h"
#include "connection/login/LoginRI.h"
#include "connection/R9Session.h"
#include "core/application/R9Application.h"
#include "core/CredentialStore.h"
#include "core/DirUtil.h"
#include "core/WifiController.h"
#include "database/DbInfo.h"
#include "database/UserDao.h"
#include "mainui/MainWindow.h"
#include "passwords/PasswordController.h"
#include "FakeWifiSource.h"
#include "RecordingPasswordRI.h"

#include <QStackedWidget>

// Members are initialised in the order of declaration and take pointers to earlier ones, so moving
// a line can hand out an object not yet built. Windows borrow these objects and must be destroyed
// first.
struct OfflineClient
{
    OfflineClient(AppLocations *locations, ApplicationLog *log)
        : locations(locations)
        , log(log)
    {
        // The window is given this shared session, while the stores work with the session member.
        R9Session::instance()->setUser(
            User(1, QStringLiteral("alice@example.org"), QStringLiteral("PROD"), QDateTime()));
        // Must come before the inserts below; the stores already hold the pointer but have no
        // opened database until now.
        db.init(data.filePath(QStringLiteral("client.db3")), locations->appName);
        safe.safeId = QStringLiteral("private-alice");
        safe.safeName = QStringLiteral("Private");
        safe.safeType = QStringLiteral("PRIVATE");
        safes.insert(safe);
        // The setting repeats the safe's id, name and type so that both describe the same safe.
        setting.setSafeId(safe.safeId);
        setting.setSafeName(safe.safeName);
        setting.setSafeType(safe.safeType);
        setting.setRemoteDir(QStringLiteral("/"));
        setting.setLocalDir(data.filePath(QStringLiteral("Private")));
        setting.setRootFolderId(QStringLiteral("0"));
        settings.add(setting);
        // Leaves one finished run in the history.
        history.finishSync(history.startSync().id());
    }

    std::unique_ptr<MainWindow> newWindow()
    {
        return std::make_unique<MainWindow>(log, &login, &history, &drives, &dirUtil, &safes, locations, &credentials,
                                             &passwords, &wifi, &scheduler, &storage, R9Session::instance(),
                                             R9Application::instance()->serverList(), &settings,
                                             R9Application::instance(), R9Application::instance());
    }

    // Plays the login controller's announcement and waits for the page.
    static void logIn(LoginController &login, MainWindow &window, int page = 1)
    {
        emit login.loggedIn();
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("mainStack"));
        // Stops after 500 rounds even if the page has not come, and processes nothing if it is
        // already current.
        for (int i = 0; i < 500 && stack->currentIndex() != page; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Borrowed from the caller, like the log, and must outlive this object.
    AppLocations *locations;
    ApplicationLog *log;
    // Declared before the database, so the folder is removed only after the database object is
    // gone.
    QTemporaryDir data;
    StandInSession session;
    R9Database db;
    UserDao users{&db};
    FilesafeRI filesafeRI{locations, &session};
    FileObjectDao fileObjects{&db};
    SyncHistoryDao history{&db, static_cast<ILoggedInUser *>(&session)};
    SyncSettingsDao settings{std::make_shared<MemorySyncSettingKeyStore>(), &db, static_cast<ILoggedInUser *>(&session)};
    FileSafeDao safes{&db, locations, &filesafeRI, static_cast<ILoggedInUser *>(&session)};
    FakeDrives drives;
    MultiSyncher scheduler{locations, &fileObjects, &history, &drives, &safes, &filesafeRI, &settings};
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>(locations);
    CredentialStore credentials{locations, keychain};
    LoginRI loginRI{&credentials, &users, locations, &session, DbInfo()};
    LoginController login{R9Application::instance()->serverList(), &safes, &loginRI};
    DirUtil dirUtil{locations, &settings};
    RecordingPasswordRI passwordRemote;
    PasswordController passwords{&session, &passwordRemote};
    WifiController wifi{locations->config, new FakeWifiSource};
    MemoryStorage storage;
    FilesafeTO_v2 safe;
    SyncSetting setting;
};
