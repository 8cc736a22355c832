/*
 * Builds the client's long-lived objects, connects them and steers the session from start to quit.
 * The constructor prepares settings and the server list, which initApp needs when it creates
 * database, session, drives, syncher, login and main window in that order. After that the work is
 * driven by signals: the version check repeats until the service answers, and a timed-out session
 * goes through on_sessionTimeout, loggedOut and a new version check. m_reloginPending and
 * m_reloginAwaited carry that path from one slot to the next. Slots that can run before initApp is
 * done test m_mainWindow first.
 */
#include "core/application/R9Application.h"

#include "connection/login/LoginController.h"
#include "connection/login/LoginRI.h"
#include "connection/NetProxy.h"
#include "connection/SslUtil.h"
#include "core/application/IconOverlay.h"
#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/ConfigurationManager.h"
#include "core/CredentialStore.h"
#include "core/DirUtil.h"
#include "core/KeyDerivation.h"
#include "core/ServerInfo.h"
#include "core/ServerList.h"
#include "core/SignalQuitter.h"
#include "core/SettingsStorage.h"
#include "core/StartOnStartup.h"
#include "core/TextUtil.h"
#include "core/TimingReport.h"
#include "core/WifiController.h"
#include "database/DbInfo.h"
#include "database/FileObjectDao.h"
#include "database/FileSafeDao.h"
#include "database/R9Database.h"
#include "database/SyncHistoryDao.h"
#include "database/SyncSettingsDao.h"
#include "database/UserDao.h"
#include "mainui/CrashReportDialog.h"
#include "mainui/GlobalActions.h"
#include "mainui/MainWindow.h"
#include "mainui/ProxyAuthDialog.h"
#include "mainui/QuotaExceededDialog.h"
#include "mainui/SessionTerminatedDialog.h"
#include "mainui/UpgradeClientDialog.h"
#include "passwords/PasswordController.h"
#include "passwords/PasswordRI.h"
#include "sync/FilesafeRI.h"
#include "sync/IFileSystemDriverManager.h"
#include "sync/MultiSyncher.h"
#include "syncui/AddSettingView.h"
#include "drivecontrol/ClientConnection.h"
#include "drivecontrol/DaemonProcess.h"
#include "drivecontrol/FileSystemDriverManager.h"
#include "drivecontrol/LocalServer.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTimer>

// The configuration manager of the network is deprecated in Qt 5.15 but is
// still the source of its online state.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QNetworkConfigurationManager>

namespace {

// Both values go into deriveKey. The length also sizes the buffers in derivePasswordHash and
// savePasswordHash, so it has to stay one shared constant.
const int passwordHashIterations = 100000;
const int passwordHashLength = 32;

// Window flags 5: a dialog that is a sheet (Qt::Dialog | Qt::Sheet & ~Qt::Window).
const Qt::WindowFlags sheetFlags = Qt::WindowFlags(5);

// The bytes are returned by value. Callers take constData() inside the qDebug call itself, where
// the temporary lives until the call returns; a pointer kept longer would dangle.
QByteArray local8(const QString &text)
{
    return text.toLocal8Bit();
}

} // namespace

R9Application::R9Application(ApplicationLog *log, AppLocations *locations, int &argc, char **argv)
    : ClientApplication(argc, argv, true)
    , m_locations(locations)
    , m_log(log)
    , m_credentialStore(new CredentialStore(locations))
    , m_appState(STATE_INITIAL)
{
    // Registered by name so that values of these types can be carried by queued connections, which
    // have to copy their arguments.
    qRegisterMetaType<AppState>("AppState");
    qRegisterMetaType<ClientVersionTO_v1>("ClientVersionTO_v1");
    // The QSettings object belongs to the application. The storage learns its server and account
    // later, in setAppState, when the state becomes STATE_LOGGED_IN.
    m_storage = new SettingsStorage(new QSettings(this), nullptr);

    qDebug("## R9Application startup: '%s' pid:%lld argc:%d isRunning:%s appId:'%s' ",
           qUtf8Printable(applicationName()), static_cast<long long>(applicationPid()), argc,
           isRunning() ? "yes" : "no", qUtf8Printable(escapeNonPrintable(id())));
    setObjectName(QStringLiteral("R9Application"));
    // From here on relative paths resolve against the home directory. A failure is only logged,
    // and the working directory then stays as it was.
    if (!QDir::setCurrent(QDir::homePath()))
        qWarning("R9Application: failed to cd $HOME");
    connect(this, &QGuiApplication::applicationStateChanged, this, &R9Application::on_applicationStateChanged);
    // Needed before initApp: the saved password is looked up by the prefix of the selected server,
    // and LoginController takes the list.
    m_serverList = new ServerList(locations, this);
    m_serverList->initSelectedServer();
    auto *quitter = new SignalQuitter(this);
    // Connected before initApp has built anything, which is why quitWithoutAsking has a path for a
    // missing main window.
    connect(quitter, &SignalQuitter::signalled, this, &R9Application::quitWithoutAsking);
}

// The cast gives null for a null pointer or for another kind of manager, and then there is nothing
// to stop. The manager is a child of the application and is itself deleted only later, by the
// QObject base class.
R9Application::~R9Application()
{
    // Before the base class ends the event dispatcher: stopping a daemon
    // starts timers.
    if (auto *manager = qobject_cast<FileSystemDriverManager *>(m_driverManager))
        manager->stopAllAndWait();
    TimingReport::report();
    qInfo("## R9Application shutdown\n");
}

// The static cast relies on the process creating its one application object as an R9Application.
// Before that the result is null.
R9Application *R9Application::instance()
{
    return static_cast<R9Application *>(QCoreApplication::instance());
}

// Creates the objects from the bottom up, since each constructor takes pointers to objects made
// earlier. Moving a block up can hand a pointer that is not yet set to a constructor that stores
// it. Most objects get the application as parent and live until it is destroyed.
void R9Application::initApp()
{
    qDebug("R9Application::initApp: start");
    QSettings settings;
    qDebug("R9Application::initApp: Location: Settings:   '%s'",
           qUtf8Printable(escapeNonPrintable(QDir::toNativeSeparators(settings.fileName()))));
    qDebug("R9Application::initApp: Location: Sync state: '%s'",
           qUtf8Printable(escapeNonPrintable(QDir::toNativeSeparators(m_locations->databaseFilePath()))));
    qDebug("R9Application::initApp: Location: Log:        '%s'",
           qUtf8Printable(escapeNonPrintable(QDir::toNativeSeparators(m_locations->logFilePath()))));
    settings.setValue(QStringLiteral("app/last_start"), QDateTime::currentDateTime());
    qDebug("R9Application::initApp: Autostart: %s", StartOnStartup::isEnabled() ? "enabled" : "disabled");

    auto *database = new R9Database(this);
    // Connected before init, so that a failure signalled while the database is being opened still
    // reaches the user.
    connect(database, &R9Database::unableToOpenDatabase, this, &R9Application::on_unableToOpenDatabase);
    connect(database, &R9Database::incompatibleDatabase, this, &R9Application::on_incompatibleDatabase);
    connect(database, &R9Database::sqlQueryFailure, this, &R9Application::on_sqlQueryFailure);
    database->init(m_locations);

    QList<DbInfo> dbInfos = database->getDbInfoList();
    if (dbInfos.isEmpty())
        qWarning("R9Application::initApp: db_info: is empty");
    // After sorting, the first entry is logged as the initial one and the last as the current one.
    // With a single entry both would be the same, so the first block asks for two and only the
    // current one is logged.
    std::sort(dbInfos.begin(), dbInfos.end());
    if (dbInfos.size() >= 2) {
        const DbInfo &first = dbInfos.first();
        qDebug("R9Application::initApp: initial db_info: id:%lld db_version:%s ts:'%s' (%d entries)",
               static_cast<long long>(first.id()), qUtf8Printable(first.dbVersion()),
               qUtf8Printable(first.creationTime()), int(dbInfos.size()));
    }
    if (!dbInfos.isEmpty()) {
        const DbInfo &last = dbInfos.last();
        qDebug("R9Application::initApp: current db_info: id:%lld db_version:%s ts:'%s' (%d entries)",
               static_cast<long long>(last.id()), qUtf8Printable(last.dbVersion()),
               qUtf8Printable(last.creationTime()), int(dbInfos.size()));
    }

    m_autoLogin = settings.value(QStringLiteral("app/auto_login"), false).toBool();
    qDebug("R9Application::initApp: autoLogin is %d", m_autoLogin ? 1 : 0);
    // Automatic login stays on only if both a user name and a password are found. An exception
    // from the credential store is logged and leaves the password empty, which switches
    // m_autoLogin off for this run; the stored setting is not changed. Without a selected server
    // the lookup uses an empty prefix.
    if (m_autoLogin) {
        const QString userName = settings.value(QStringLiteral("account/saved_username")).toString();
        QString password;
        try {
            ServerInfo *server = m_serverList->selectedServer();
            password = m_credentialStore->loadPassword(server ? server->prefix() : QString(), userName);
        } catch (const std::exception &e) {
            qWarning("Unable to restore saved password: %s", e.what());
        }
        if (userName.isEmpty() || password.isEmpty())
            m_autoLogin = false;
        // The password is only looked at here; the login view loads it again.
        password.fill(QLatin1Char(' '));
    }

    initNetworkConfig();
    // Comes before the first request of this method, the version check at its end, so that this
    // one already goes through the system's proxy.
    useSystemProxy();

    R9Session *session = R9Session::instance();
    R9Session::s_appLocations = m_locations;
    connect(session, &R9Session::serverAuthenticationRequired, this,
            &R9Application::on_serverAuthenticationRequired);
    // The slot answers through the pointers auth and canceled, so it must run during the emit.
    // With a queued connection the answer would come after the sender has read them.
    connect(session, &R9Session::proxyAuthenticationRequired, this, &R9Application::on_proxyAuthenticationRequired);

    m_filesafeRI = new FilesafeRI(m_locations, session, this);
    m_fileSafeDao = new FileSafeDao(database, m_locations, m_filesafeRI, this);
    m_syncSettingsDao = new SyncSettingsDao(m_locations, database, this);
    auto *userDao = new UserDao(database, this);
    auto *syncHistoryDao = new SyncHistoryDao(database, this);
    auto *fileObjectDao = new FileObjectDao(database, this);

    ConfigurationManager *config = m_locations->config;
    // The user's own setting wins, then the feature default, then false. With
    // app/decrypt_when_offline unset and feature/defaultDecryptWhenOffline true, the result is
    // true; an explicit false in the first key gives false whatever the second says.
    const bool decryptWhenOffline = config->getBool(
        QStringLiteral("app/decrypt_when_offline"),
        config->getBool(QStringLiteral("feature/defaultDecryptWhenOffline"), false));
    // A local copy lets the factory below capture just this pointer instead of the whole
    // application object.
    AppLocations *locations = m_locations;
    auto *driverManager = new FileSystemDriverManager(
        m_syncSettingsDao,
        [locations](SyncSetting setting, QObject *parent) -> IDaemonProcess * {
            return new DaemonProcess(locations, setting, parent);
        },
        decryptWhenOffline, this);
    m_driverManager = driverManager;
    connect(m_log, &ApplicationLog::logLevelChanged, driverManager, &FileSystemDriverManager::setLogLevel);
    // The connection reports later changes only, so the level in force now is handed over once by
    // hand.
    driverManager->setLogLevel(m_log->logLevel());

    auto *iconOverlay = new IconOverlay(m_driverManager, m_locations);
    // This is how an encrypted folder gets its icon: addOverlay does nothing until the drive runs,
    // and is called again with each status change. The lambda passes on the setting alone, and
    // addOverlay asks for the status itself.
    if (m_driverManager)
        connect(m_driverManager, &IFileSystemDriverManager::daemonStatusChanged, iconOverlay,
                [iconOverlay](SyncSetting setting) { iconOverlay->addOverlay(setting); });
    connect(m_syncSettingsDao, &SyncSettingsDao::settingAdded, iconOverlay, &IconOverlay::addOverlay);
    connect(m_syncSettingsDao, &SyncSettingsDao::settingRemoved, iconOverlay, &IconOverlay::removeOverlay);
    // Settings already stored are walked through once, for all users, as settingAdded is connected
    // only now. Encrypted ones whose drive is not running yet are skipped here and follow with
    // daemonStatusChanged.
    for (const SyncSetting &setting : m_syncSettingsDao->getListOfAllUsers())
        iconOverlay->addOverlay(setting);

    m_multiSyncher = new MultiSyncher(m_locations, fileObjectDao, syncHistoryDao, m_driverManager, m_fileSafeDao,
                                      m_filesafeRI, m_syncSettingsDao, this);
    // The callback's answer decides about the deletions: true lets them go ahead, false refuses
    // them.
    m_multiSyncher->setDeletePrompt([this](const QString &safeName, int count) {
        return promptForTooManyFilesDeleted(safeName, count);
    });

    m_dirUtil = new DirUtil(m_locations, m_syncSettingsDao);

    m_wifiController = new WifiController(config, this);
    connect(m_wifiController, &WifiController::autoSyncStateChanged, m_multiSyncher, &MultiSyncher::setSynchronize);

    auto *loginRI = new LoginRI(m_credentialStore, userDao, m_locations, session, database->getDbInfo(), this);
    m_loginController = new LoginController(m_serverList, m_fileSafeDao, loginRI);
    // The login state becomes the online state of the drives. With the manager as context object,
    // the connections end when it is destroyed.
    if (m_driverManager) {
        IFileSystemDriverManager *manager = m_driverManager;
        connect(m_loginController, &LoginController::loggedIn, manager, [manager] { manager->setOnline(true); });
        connect(m_loginController, &LoginController::loggedOut, manager, [manager] { manager->setOnline(false); });
    }
    // Qt calls slots in the order they were connected, so the manager has been told it is offline
    // before R9Application::loggedOut runs. Objects created further down hear of the logout after
    // it.
    connect(m_loginController, &LoginController::loggedOut, this, &R9Application::loggedOut);
    connect(m_loginController, &LoginController::sessionTimeout, this, &R9Application::on_sessionTimeout);
    // These two end the wait for a new login after a timeout. A failure counts only while
    // m_reloginAwaited is set, so a mistyped password in an ordinary login does not bring up the
    // session dialog.
    connect(m_loginController, &LoginController::loggedIn, this, [this] { m_reloginAwaited = false; });
    connect(m_loginController, &LoginController::loginFailed, this, [this] {
        if (m_reloginAwaited)
            reloginImpossible("the new login failed");
    });

    auto *passwordRI = new PasswordRI(m_locations, session, this);
    auto *passwordController = new PasswordController(session, passwordRI, this, this);

    // Created late because it takes nearly all the objects above. Until this line m_mainWindow
    // must not be used, which is why the slots test it.
    m_mainWindow = new MainWindow(m_log, m_loginController, syncHistoryDao, m_driverManager, m_dirUtil,
                                  m_fileSafeDao, m_locations, m_credentialStore, passwordController,
                                  m_wifiController, m_multiSyncher, m_storage, session, m_serverList,
                                  m_syncSettingsDao, this, this);
    connect(this, &R9Application::newClientAvailable, m_mainWindow, &MainWindow::on_newClientAvailable);

    auto *sessionTerminated = new SessionTerminatedDialog(m_mainWindow, sheetFlags);
    // This is the application's own sessionTimeout, not the one of LoginController. It is emitted
    // only when the user has to log in by hand, so a session renewed automatically shows no
    // dialog.
    connect(this, &R9Application::sessionTimeout, sessionTerminated, &QWidget::show);
    auto *quotaExceeded = new QuotaExceededDialog(m_mainWindow, sheetFlags);
    connect(m_multiSyncher, &MultiSyncher::quotaExceeded, quotaExceeded, &QuotaExceededDialog::showForAction);
    auto *upgrade = new UpgradeClientDialog(m_mainWindow, sheetFlags);
    connect(this, &R9Application::newClientAvailable, upgrade, &UpgradeClientDialog::showForUpgrade);

    // A message from another started instance brings this one's window to the front.
    connect(this, &QtSingleApplication::messageReceived, m_mainWindow, &MainWindow::raiseApplication,
            Qt::UniqueConnection);

    if (m_locations->isEncryptionEnabled()) {
        auto *localServer = new LocalServer(this);
        // The order matters: the manager must be listening for newClient before the server accepts
        // anyone, and the server must be up before the drives start and try to connect. If listen
        // throws, start is skipped.
        connect(localServer, &LocalServer::newClient, driverManager, &FileSystemDriverManager::observeClient);
        try {
            localServer->listen(QStringLiteral("qelo"));
            driverManager->start();
        } catch (const std::exception &e) {
            // The drives cannot reach the client: it runs on without them.
            qCritical("R9Application::initApp: encrypted drives are off: %s", e.what());
        }
    }

    // Closing the last window leaves the client running; it ends only through an explicit quit.
    setQuitOnLastWindowClosed(false);
    // Set after the window and dialogs exist, so that whoever registered during their construction
    // hears the first change away from STATE_INITIAL.
    setAppState(STATE_LOGGED_OUT);

    m_startedMinimized = settings.value(QStringLiteral("app/start_minimized"), false).toBool();
    // m_startedMinimized is read before the window is shown, because on_applicationStateChanged
    // uses it to decide whether an activation may raise the window.
    m_mainWindow->showAtStartUp(m_startedMinimized);

    // Needs the main window for its status text. The answer arrives through a callback, so the
    // start does not wait for the service.
    doGetClientVersion();
    QTimer::singleShot(1000, this, &R9Application::checkCrash);
    connect(this, &QCoreApplication::aboutToQuit, this, &R9Application::on_aboutToQuit, Qt::UniqueConnection);
    qDebug("R9Application::initApp: finished");
}

// The handler is called for later changes only; the present state is not reported on registering.
// The connection ends with the context object, or earlier through the returned handle.
QMetaObject::Connection R9Application::onAppStateChanged(QObject *context, std::function<void(AppState)> handler)
{
    return connect(this, &R9Application::appStateChanged, context, std::move(handler));
}

// Setting the same state again is silent, so listeners can count on a real change. The storage
// gets its user before the signal goes out; otherwise a listener reading settings on
// STATE_LOGGED_IN would find the storage still set to the previous user.
void R9Application::setAppState(AppState state)
{
    if (state == m_appState)
        return;
    if (state == STATE_LOGGED_IN) {
        R9Session *session = R9Session::instance();
        m_storage->setUser(session->server(), session->accountName());
    }
    m_appState = state;
    emit appStateChanged(state);
}

// One view at a time: an open one is deleted at once, together with anything typed into it, and a
// new one is built.
void R9Application::showAddSettingView()
{
    if (m_addSettingView) {
        delete m_addSettingView;
        m_addSettingView = nullptr;
    }
    m_addSettingView = new AddSettingView(m_dirUtil, m_fileSafeDao, m_locations, m_filesafeRI, m_syncSettingsDao,
                                          m_mainWindow, sheetFlags);
    m_addSettingView->show();
}

// The path for termination signals. Before the main window exists nothing needs winding down and
// quit() is enough. Later the running sync is stopped first and the quit action of the window does
// the rest.
void R9Application::quitWithoutAsking()
{
    if (!m_mainWindow) {
        quit();
        return;
    }
    if (m_multiSyncher)
        m_multiSyncher->stopSync();
    m_mainWindow->globalActions()->runQuit();
}

void R9Application::showStatusMessage(const QString &text)
{
    if (m_mainWindow)
        m_mainWindow->setStatusMessage(text);
}

// Timeouts that arrive when nobody is logged in are dropped, so several failing requests of one
// session lead to one logout.
void R9Application::on_sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode)
{
    qDebug("R9Application::on_sessionTimeout: errCode=%d netErrCode=%d", int(errCode), int(netErrCode));
    if (!m_loginController || !m_loginController->isLoggedIn())
        return;
    qDebug("R9Application::on_sessionTimeout: isLoggedIn (autoLogin:%d)", m_autoLogin ? 1 : 0);
    // Must be set before doLogout, because loggedOut reads it and can be called from within that
    // very call.
    m_reloginPending = true;
    m_loginController->doLogout();
    if (!m_autoLogin)
        emit sessionTimeout();
}

// Tells a logout after a timeout from one the user chose: only the first has m_reloginPending set.
// With automatic login the flag is turned into m_reloginAwaited, which stays until loggedIn or
// reloginImpossible clears it. Without automatic login the window comes to the front in either
// case.
void R9Application::loggedOut()
{
    if (m_reloginPending && m_autoLogin) {
        m_reloginPending = false;
        m_reloginAwaited = true;
        // After every other part has taken the logout: stopping a running
        // sync aborts the session's requests, and would take this one along.
        QTimer::singleShot(0, this, &R9Application::doGetClientVersion);
    }
    if (!m_autoLogin && m_mainWindow)
        m_mainWindow->raiseApplication();
}

// Matters only while a new login is awaited after a timeout. At an ordinary start the flag is not
// set and the call does nothing.
void R9Application::automaticLoginDeclined()
{
    if (m_reloginAwaited)
        reloginImpossible("no automatic login");
}

// The session ended and no new login follows by itself: the user is told,
// as without automatic login, and finds the login page in front.
void R9Application::reloginImpossible(const char *why)
{
    qDebug("R9Application::reloginImpossible: %s", why);
    // Cleared before the signal, so that a second report of the same failure finds no wait and the
    // user is told once.
    m_reloginAwaited = false;
    emit sessionTimeout();
    if (m_mainWindow)
        m_mainWindow->raiseApplication();
}

// After a minimised start, becoming active does not pull the window up; the user opens it some
// other way.
void R9Application::on_applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive && !m_startedMinimized && m_mainWindow)
        m_mainWindow->raiseApplication();
}

// The database is opened before the main window exists, so this box and the two below have no
// parent. Each blocks until it is closed, and then the start goes on.
void R9Application::on_incompatibleDatabase(QString currentVersion, QString expectedVersion)
{
    QMessageBox::information(nullptr, tr("Error"),
                             tr("Incompatible database version\n\n(current:'%1', expected:'%2')")
                                 .arg(currentVersion, expectedVersion),
                             QMessageBox::Ok);
}

void R9Application::on_unableToOpenDatabase(QString msg)
{
    QMessageBox::information(nullptr, tr("Error"), tr("Unable to open database (%1)").arg(msg), QMessageBox::Ok);
}

void R9Application::on_sqlQueryFailure(QString msg)
{
    QMessageBox::information(nullptr, tr("Error"), tr("SQL query failure. (%1)").arg(msg), QMessageBox::Ok);
}

// Only logged. Whether the service can be reached is decided by the version check, not by this
// state.
void R9Application::on_onlineStateChanged(bool isOnline)
{
    qDebug("R9Application::on_onlineStateChanged: is online: %s", isOnline ? "true" : "false");
}

// No credentials are filled into the authenticator; the user is only told that the connection
// failed. Logins at a proxy are handled separately below.
void R9Application::on_serverAuthenticationRequired(QNetworkReply *, QAuthenticator *)
{
    qDebug("R9Application::on_serverAuthenticationRequired: Authentication required for http call");
    QMessageBox::critical(nullptr, tr("Network Problem"),
                          tr("Failed to connect to server. \n(HTTP Authentication required)"), QMessageBox::Ok);
}

// Asks for the proxy login in a modal dialog, so the sender waits until it is closed. On
// acceptance the credentials go into auth and canceled becomes false. Closing the dialog any other
// way leaves auth as it is and sets canceled to true.
void R9Application::on_proxyAuthenticationRequired(QNetworkProxy proxy, QAuthenticator *auth, bool *canceled)
{
    qDebug("R9Application::on_proxyAuthenticationRequired: Proxy authentication required, proxy: %s",
           qUtf8Printable(NetProxy::proxyToString(proxy)));
    qDebug("R9Application::on_proxyAuthenticationRequired: Proxy authentication required, auth: %s",
           qUtf8Printable(NetProxy::authenticatorToString(auth)));
    ProxyAuthDialog dialog;
    dialog.setInfoText(tr("The web proxy server '%1' (port: %2 type: %3) requires authentication.")
                           .arg(proxy.hostName())
                           .arg(proxy.port())
                           .arg(NetProxy::proxyTypeName(proxy.type())));
    dialog.adjustSize();
    if (dialog.exec() == QDialog::Accepted) {
        auth->setUser(dialog.getUsername());
        auth->setPassword(dialog.getPassword());
        *canceled = false;
    } else {
        *canceled = true;
    }
}

// Creates the network manager that reports the online state and logs what it finds. Nothing here
// changes the network.
void R9Application::initNetworkConfig()
{
    m_networkConfigurationManager = new QNetworkConfigurationManager(this);
    connect(m_networkConfigurationManager, &QNetworkConfigurationManager::onlineStateChanged, this,
            &R9Application::on_onlineStateChanged, Qt::UniqueConnection);
    // The flags are single bits of the capabilities value, tested one by one. A value of 5, which
    // is 4 + 1, gives "CanStartAndStopInterfaces,SystemSessionSupport"; a value of 0 gives an
    // empty text.
    static const struct {
        int flag;
        const char *name;
    } capabilities[] = {{1, "CanStartAndStopInterfaces"}, {2, "DirectConnectionRouting"},
                        {4, "SystemSessionSupport"},      {8, "ApplicationLevelRoaming"},
                        {16, "ForcedRoaming"},            {32, "DataStatistics"},
                        {64, "NetworkSessionRequired"}};
    QStringList names;
    const int flags = int(m_networkConfigurationManager->capabilities());
    for (const auto &capability : capabilities) {
        if (flags & capability.flag)
            names << QLatin1String(capability.name);
    }
    qDebug("R9Application::initNetworkConfig: network capabilities: %s", qUtf8Printable(names.join(QLatin1Char(','))));
    const QNetworkConfiguration defaultConfig = m_networkConfigurationManager->defaultConfiguration();
    qDebug("R9Application::initNetworkConfig: online: %s  default net: %s[%s] (configs:%d)",
           m_networkConfigurationManager->isOnline() ? "true" : "false", qUtf8Printable(defaultConfig.identifier()),
           qUtf8Printable(defaultConfig.name()), int(m_networkConfigurationManager->allConfigurations().size()));
}

// Applies to the whole process: connections without a proxy of their own ask the system's
// settings.
void R9Application::useSystemProxy()
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

// The geometry is saved while the window still exists. The state change then lets listeners finish
// as they do after a logout; doLogout itself is not called here.
void R9Application::on_aboutToQuit()
{
    if (m_mainWindow)
        QSettings().setValue(QStringLiteral("ui/main_window_geometry"), m_mainWindow->saveGeometry());
    setAppState(STATE_LOGGED_OUT);
}

// --- services ---------------------------------------------------------------

void R9Application::doGetClientVersion()
{
    // Done only for a first check or a new login. Retries go straight to doGetClientVersionRetry,
    // so they neither preconnect again nor reset the status text.
    R9Session::instance()->preconnect(m_serverList->selectedServer());
    if (m_mainWindow)
        m_mainWindow->setStatusMessage(tr("Check version"));
    doGetClientVersionRetry();
}

void R9Application::doGetClientVersionRetry()
{
    // The reply may come after the application object is gone. The guarded pointer is null by then
    // and the result is dropped.
    QPointer<R9Application> self(this);
    R9Session::instance()->getClientVersion([self](const Result<ClientVersionTO_v1> &result) {
        if (self)
            self->on_getClientVersion(result);
    });
}

// Handles three outcomes: an aborted request during a new login is repeated at once, any other
// failure is counted and repeated after a delay, and an answer is compared with the client's own
// version. An abort with no login awaited counts as an ordinary failure.
void R9Application::on_getClientVersion(Result<ClientVersionTO_v1> clientVersion)
{
    if (!clientVersion.isOk() && clientVersion.errorCode() == EC_ABORTED && m_reloginAwaited) {
        // Taken along by the abort of a sync the logout stopped: not an
        // answer of the service, asked again at once.
        qDebug("R9Application::on_getClientVersion: aborted, asked again");
        QTimer::singleShot(0, this, &R9Application::doGetClientVersionRetry);
        return;
    }
    if (!clientVersion.isOk()) {
        // The first failure counts as 1 whether the counter stands at -1 or at 0. Plain adding
        // would turn -1 into 0, which is the value set after a success.
        m_versionCheckFailures = m_versionCheckFailures == -1 ? 1 : m_versionCheckFailures + 1;
        emit connectionFailed(clientVersion.errorCode());
        qDebug("R9Application::on_getClientVersion: failed to get remote version info (%d): %s",
               m_versionCheckFailures, qUtf8Printable(clientVersion.errorMessage()));
        // The delay is the same each time and there is no limit to the attempts, so the client
        // finds the service again by itself when the network returns.
        QTimer::singleShot(m_versionRetryMs, this, &R9Application::doGetClientVersionRetry);
        return;
    }
    m_versionCheckFailures = 0;
    emit connectionSucceeded();
    const ClientVersionTO_v1 version = clientVersion.value();
    const QString current = m_locations->appVersion;
    qDebug("R9Application::on_getClientVersion: current: '%s' latest: '%s' compatible: '%s'", qUtf8Printable(current),
           qUtf8Printable(version.versionLatest), qUtf8Printable(version.versionCompatible));
    // The compatible version is tested first, because a client too old for it is normally behind
    // the latest one too and would otherwise get the milder notice. With current 3.1, compatible
    // 3.0 and latest 3.2, the first test fails, the second holds and the signal carries false;
    // with compatible 3.2 it carries true.
    if (compareVersions(version.versionCompatible, current)) {
        qDebug("R9Application::on_getClientVersion: Version not supported");
        emit newClientAvailable(version, true);
    } else if (compareVersions(version.versionLatest, current)) {
        qDebug("R9Application::on_getClientVersion: New Version available");
        emit newClientAvailable(version, false);
    } else {
        showStatusMessage(tr("Client version is up to date"));
    }
    // Emitted for each answer of the service, whichever of the three branches was taken.
    emit serverConnectionConfirmed();
}

// Uses the salt in m_passwordSalt, so that has to be set first. The buffer is created at full
// length for deriveKey to fill. The returned bytes are a hash only if ok is true, and both callers
// test it before using them.
QByteArray R9Application::derivePasswordHash(const QString &password, bool *ok) const
{
    QByteArray hash(passwordHashLength, '\0');
    *ok = deriveKey(password.toUtf8(), m_passwordSalt, passwordHashIterations, hash) == 1;
    return hash;
}

bool R9Application::savePasswordHash(const QString &password)
{
    // The new salt must be in place before deriving. Drawing one each time means that the same
    // password gives another hash on the next call, and a hash derived with the former salt no
    // longer matches.
    m_passwordSalt = randomBytes(m_saltLength);
    m_passwordHash = QByteArray(passwordHashLength, '\0');
    bool ok = false;
    const QByteArray hash = derivePasswordHash(password, &ok);
    if (!ok)
        return false;
    m_passwordHash = hash;
    return true;
}

bool R9Application::checkPasswordHash(const QString &password)
{
    // An empty salt means that no password has been saved yet, so nothing can match and the costly
    // derivation is left out.
    if (m_passwordSalt.isEmpty())
        return false;
    bool ok = false;
    const QByteArray hash = derivePasswordHash(password, &ok);
    return ok && hash == m_passwordHash;
}

// Returns true if the deletions may go ahead. Once the user has switched the warning off, that is
// the answer without any question.
bool R9Application::promptForTooManyFilesDeleted(const QString &safeName, int numberOfFiles)
{
    QSettings settings;
    if (!settings.value(QStringLiteral("ui/show_delete_files_warning"), true).toBool())
        return true;
    if (m_mainWindow)
        m_mainWindow->raiseApplication();

    QMessageBox *box = createTooManyFilesDeletedBox(m_mainWindow, safeName, numberOfFiles);
    QCheckBox *checkBox = box->checkBox();
    box->exec();
    // Only a click on Yes confirms; leaving the box with Escape counts as No.
    const bool confirmed = box->clickedButton() == box->button(QMessageBox::Yes);
    // Read before the box is deleted, since the check box is its child and goes with it.
    const bool dontShowAgain = checkBox->isChecked();
    qDebug("R9Application::promptForTooManyFilesDeleted: safe name: %s deleted files: %d - %s",
           qUtf8Printable(safeName), numberOfFiles, confirmed ? "confirmed" : "canceled");
    delete box;
    // The choice not to be asked again is kept only together with a Yes. Stored after a No, it
    // would make the next call return true unasked, turning a refusal into consent.
    if (!confirmed)
        return false;
    settings.setValue(QStringLiteral("ui/show_delete_files_warning"), !dontShowAgain);
    return true;
}

// Only builds the box, without showing it. The caller runs it and deletes it.
QMessageBox *R9Application::createTooManyFilesDeletedBox(QWidget *parent, const QString &safeName, int numberOfFiles)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("About to delete a large amount of files"), QString(),
                                QMessageBox::Yes | QMessageBox::No, parent,
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setObjectName(QStringLiteral("tooManyFilesDeletedBox"));
    // The text below uses tags, so the format is fixed instead of being detected. The number is
    // put in first, replacing both %1, and the name second, replacing both %2. In this order a
    // safe whose name contains "%1" is shown as it is, because no further replacement follows.
    box->setTextFormat(Qt::RichText);
    // The safe name comes from the service: shown as text, never as markup.
    box->setText(tr("<p><b>If you proceed with this synchronisation, you will delete %1 of the files in your online "
                    "safe '%2'. This may happen because you unintentionally <ul><li>deleted these files from your "
                    "computer</li><li>renamed a synced folder containing a large amount of files</li><li>moved a "
                    "synced folder containing a large amount of files</li></ul></b></p><p>If you rename or move a "
                    "synced folder, the sync client will proceed to delete all files in it and then upload these to "
                    "the new location. You will find more information about how to move or rename synced folders on "
                    "our <a href=\"${URL_TOO_MANY_FILES}\">website</a>.</p><p>Are you sure that you want to proceed "
                    "with the synchronisation and delete %1 of your '%2' files?</p>")
                     .arg(numberOfFiles)
                     .arg(safeName.toHtmlEscaped()));
    auto *checkBox = new QCheckBox(tr("Do not show this dialog in the future"), box);
    box->setCheckBox(checkBox);
    return box;
}

// Finds crash dumps not yet reported, marks them by renaming and offers them to the user. The new
// name is the mark, so no separate list of reported files is kept.
void R9Application::checkCrash()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString prefix = m_locations->appNameInternal;
    QDir dir(folder);
    const QStringList all = dir.entryList({QStringLiteral("*.dmp")}, QDir::Files, QDir::Unsorted);
    // Files already renamed by an earlier run. They end in .dmp as well and are therefore in both
    // lists; what is only in the first is new.
    const QStringList seen =
        dir.entryList({prefix + QStringLiteral("_*crash_dump_*.dmp")}, QDir::Files, QDir::Unsorted);
    QStringList fresh;
    for (const QString &name : all) {
        if (!seen.contains(name))
            fresh << name;
    }
    if (fresh.isEmpty())
        return;
    for (const QString &name : fresh) {
        // With prefix "P", version "2.0" and file "a.dmp" the name becomes
        // "P_2.0_crash_dump_a.dmp", which fits the pattern above at the next start. Changing one
        // without the other would report old dumps again. A file that cannot be renamed stays new
        // and comes up again.
        const QString renamed =
            QStringLiteral("%1_%2_crash_dump_%3").arg(prefix, m_locations->appVersion, name);
        dir.rename(name, renamed);
    }
    auto *dialog = new CrashReportDialog(m_mainWindow, sheetFlags);
    dialog->setObjectName(QStringLiteral("crashReportDialog"));
    // The dialog gets the folder and not a single file, as several new dumps may have been found.
    dialog->setDumpFilePath(folder);
    dialog->show();
}

// Writes the surroundings of the client to the log for support. Paths and host names come from
// outside and may hold control characters, so they are escaped to keep each entry on its line.
void R9Application::logPlatformInfo()
{
    qDebug("Platform Name: %s", local8(QGuiApplication::platformName()).constData());
#ifdef CORVANE_RELEASE_BUILD
    qDebug("Build Type: %s", "Release");
#else
    qDebug("Build Type: %s", "Dev");
#endif
    qDebug("Qt Runtime Version: %s", qVersion());
    qDebug("Qt Library Build Date: %s", local8(QLibraryInfo::buildDate().toString(Qt::TextDate)).constData());
    qDebug("Qt Library is debug build: %s", QLibraryInfo::isDebugBuild() ? "true" : "false");
    qDebug("PATH=%s", local8(escapeNonPrintable(QString::fromLocal8Bit(qgetenv("PATH")))).constData());
    qDebug("LD_LIBRARY_PATH=%s",
           local8(escapeNonPrintable(QString::fromLocal8Bit(qgetenv("LD_LIBRARY_PATH")))).constData());
    qDebug("cwd: %s", local8(escapeNonPrintable(QDir::currentPath())).constData());
    qDebug("Computer Name: %s (domain: %s)", local8(escapeNonPrintable(QHostInfo::localHostName())).constData(),
           local8(escapeNonPrintable(QHostInfo::localDomainName())).constData());
    qDebug("SSL support: %s", QSslSocket::supportsSsl() ? "yes" : "no");
    // The pattern drops everything from the first " [" on: "Lib 1.0 [details]" is logged as "Lib
    // 1.0".
    qDebug("SSL library: %s",
           local8(SslUtil::sslLibraryInfo().remove(QRegularExpression(QStringLiteral(" \\[.*$")))).constData());
    qDebug("Display: Device Pixel Ratio: %.2f", devicePixelRatio());
    const QList<QScreen *> screens = QGuiApplication::screens();
    // One entry per screen, as size and scaling can differ between them; the ratio logged above is
    // that of the application as a whole.
    for (int i = 0; i < screens.size(); ++i) {
        QScreen *screen = screens.at(i);
        qDebug("Display: Screen[%d]: name:'%s' size:%dx%d depth:%d physical_dpi:%.0f logical_dpi:%.0f "
               "pixel_ratio:%.2f",
               i, local8(screen->name()).constData(), screen->size().width(), screen->size().height(),
               screen->depth(), screen->physicalDotsPerInch(), screen->logicalDotsPerInch(),
               screen->devicePixelRatio());
    }
}

QT_WARNING_POP
