/*
 * Builds the application's main window and moves its stack between the login, main and wizard
 * pages as the session changes. A login builds a new MainView and requests the file safes; the
 * answer decides between wizard and main page, informs the syncher and arms the refresh timer. A
 * logout undoes this and returns to the login page. loginSerial ties answers to the login that
 * asked for them, so it has to change at both ends of a session. Closing and quitting are separate
 * paths, with quitting handled between the CleanupHandler and GlobalActions.
 */
#include "mainui/MainWindow.h"

#include "ui_MainWindow.h"

#include "connection/login/LoginController.h"
#include "connection/R9Session.h"
#include "core/AppLocations.h"
#include "core/ClientApplication.h"
#include "mainui/CleanupHandler.h"
#include "mainui/DebugDialog.h"
#include "mainui/GlobalActions.h"
#include "mainui/LoginView.h"
#include "mainui/MainView.h"
#include "mainui/StatusBarView.h"
#include "mainui/WizardView.h"
#include "passwords/PasswordsView.h"
#include "sync/MultiSyncher.h"
#include "syncui/FileSyncSettingsView.h"
#include "syncui/MainFileSafeView.h"
#include "syncui/MainSettingsView.h"
#include "syncui/NewFileSafeAvailableDialog.h"
#include "syncui/SettingsSyncSettingView.h"
#include "syncui/SyncHistoryView.h"

#include <QAction>
#include <QCloseEvent>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

const char *const geometryKey = "ui/main_window_geometry";

} // namespace

// The passed-in services are kept as pointers and not deleted by the destructor, so they must
// outlive the window. Children come before the connections that use them: m_statusBarView and
// m_globalActions are needed by many of the lines below.
MainWindow::MainWindow(ApplicationLog *log, LoginController *loginController, SyncHistoryDao *syncHistoryDao,
                       IFileSystemDriverManager *driverManager, DirUtil *dirUtil, FileSafeDao *fileSafeDao,
                       AppLocations *appLocations, CredentialStore *credentialStore,
                       PasswordController *passwordController, WifiController *wifiController,
                       MultiSyncher *multiSyncher, Storage *storage, R9Session *session, ServerList *serverList,
                       SyncSettingsDao *syncSettingsDao, IPasswordHashCheck *passwordCheck,
                       IAppStateSource *appState, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , log(log)
    , loginController(loginController)
    , syncHistoryDao(syncHistoryDao)
    , driverManager(driverManager)
    , dirUtil(dirUtil)
    , fileSafeDao(fileSafeDao)
    , appLocations(appLocations)
    , credentialStore(credentialStore)
    , passwordController(passwordController)
    , wifiController(wifiController)
    , multiSyncher(multiSyncher)
    , storage(storage)
    , session(session)
    , serverList(serverList)
    , syncSettingsDao(syncSettingsDao)
    , passwordCheck(passwordCheck)
    , appState(appState)
    , refreshTimer(new QTimer(this))
{
    qDebug("MainWindow::MainWindow: device pixel ratio: %d", devicePixelRatio());
    ui->setupUi(this);
    setWindowTitle(appLocations->appName);

    // Flags first: changing them later makes a new native window, which
    // takes the restored frame position for the client area and so opens
    // the window lower by its title bar at every start.
    setWindowFlags(windowFlags() & ~Qt::WindowFullscreenButtonHint);
    restoreGeometry(QSettings().value(QLatin1String(geometryKey)).toByteArray());
    // The geometry may have been saved in full screen and restoreGeometry brings that state back,
    // so it is reset to a normal window.
    if (windowState() & Qt::WindowFullScreen) {
        qDebug("MainWindow::MainWindow: loaded setting: Qt::WindowFullScreen");
        setWindowState(Qt::WindowNoState);
    }

    m_statusBarView = new StatusBarView(syncHistoryDao, this);
    connect(loginController, &LoginController::loggedIn, m_statusBarView, &StatusBarView::showAll);
    connect(loginController, &LoginController::loggedOut, m_statusBarView, &StatusBarView::hideAll);
    ui->statusbar->addWidget(m_statusBarView, 1);

    m_globalActions = new GlobalActions(log, this, multiSyncher, appLocations);
    m_debugDialog = new DebugDialog(log, m_globalActions, appLocations, serverList, session, this);
    connect(m_debugDialog, &DebugDialog::ignoreSslErrorsChanged, m_statusBarView,
            &StatusBarView::showIgnoringSslErrors);

    // One shortcut of four steps: Ctrl+D, Ctrl+E, Ctrl+B and Ctrl+U have to be pressed one after
    // the other.
    auto *debugShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_D, Qt::CTRL + Qt::Key_E,
                                                     Qt::CTRL + Qt::Key_B, Qt::CTRL + Qt::Key_U),
                                        this);
    connect(m_statusBarView, &StatusBarView::on_hiddenFeatureTriggered, this, &MainWindow::raiseDebugDialog);
    connect(debugShortcut, &QShortcut::activated, this, &MainWindow::raiseDebugDialog);

    m_newFileSafeDialog = new NewFileSafeAvailableDialog(dirUtil, appLocations, syncSettingsDao, this, Qt::Sheet);

    m_loginView = new LoginView(appLocations, loginController, credentialStore, serverList, ui->loginPage);
    // replaceWidget returns the layout item of the label, which is ours to delete; the label
    // itself is deleted separately.
    delete ui->loginPageContentFrame->layout()->replaceWidget(ui->dummyLoginPageLabel, m_loginView,
                                                               Qt::FindChildrenRecursively);
    delete ui->dummyLoginPageLabel;
    // The wizard's label can go now, since buildWizardPage simply adds its view to the layout. The
    // main page's label stays, because buildMainPage uses it at each login.
    delete ui->dummyWizardPageLabel;

    switchToLoginPage();

    // On this platform the standard Quit keys are the quit action's already;
    // a second shortcut on the same keys would make both ambiguous.
    const QKeySequence quitKeys(tr("Ctrl+Q", "Quit"), QKeySequence::NativeText);
    if (!QKeySequence::keyBindings(QKeySequence::Quit).contains(quitKeys)) {
        auto *quitShortcut = new QShortcut(quitKeys, this);
        connect(quitShortcut, &QShortcut::activated, this, &MainWindow::on_quitShortcut);
    }

    connect(m_globalActions, &GlobalActions::logoutRequested, loginController, &LoginController::doLogout);
    // Direct connections run in the order they were made. This one exists before any MainView
    // does, so at a logout the window's slot runs ahead of the view's own loggedOut slot.
    connect(loginController, &LoginController::loggedOut, this, &MainWindow::loggedOut);
    connect(loginController, &LoginController::loggedOut, m_globalActions, &GlobalActions::loggedOut);
    connect(loginController, &LoginController::loggedIn, m_globalActions, &GlobalActions::loggedIn);
    connect(loginController, &LoginController::loggedIn, this, &MainWindow::loggedIn);
    connect(multiSyncher, &MultiSyncher::syncProgress, m_statusBarView, &StatusBarView::on_syncProgress);
    connect(multiSyncher, &MultiSyncher::syncCanceled, m_statusBarView, &StatusBarView::on_syncCanceled);
    connect(multiSyncher, &MultiSyncher::syncFinished, m_statusBarView, &StatusBarView::on_syncFinished);

    m_cleanupHandler = new CleanupHandler(multiSyncher, this);
    // A filter on the application object sees the events of all objects in this thread before they
    // do, including the close event posted by on_quitShortcut.
    qApp->installEventFilter(m_cleanupHandler);
    // Quitting is a dialogue: the handler asks through tryQuit, GlobalActions answers with
    // quitRequested or quitAborted, and runQuit comes back from the handler.
    connect(m_cleanupHandler, &CleanupHandler::tryQuit, m_globalActions, &GlobalActions::tryQuit);
    connect(m_globalActions, &GlobalActions::quitRequested, m_cleanupHandler, &CleanupHandler::quitRequested);
    connect(m_globalActions, &GlobalActions::quitAborted, m_cleanupHandler, &CleanupHandler::quitAborted);
    connect(m_cleanupHandler, &CleanupHandler::runQuit, m_globalActions, &GlobalActions::runQuit);

    connect(ClientApplication::instance(), &ClientApplication::connectionFailed, this, &MainWindow::connectionFailed);
    connect(ClientApplication::instance(), &ClientApplication::connectionSucceeded, this,
            &MainWindow::connectionSucceeded);

    // Single shot, armed again after an answer has been handled. The interval thus counts from the
    // answer, and a slow server does not collect overlapping timer requests.
    refreshTimer->setSingleShot(true);
    connect(refreshTimer, &QTimer::timeout, this, [this] {
        fetchFileSafes([](MainWindow *w, const Result<FileSafes> &r) { w->on_periodicFilesafesRefresh(r); });
    });
}

MainWindow::~MainWindow()
{
    // Comes first, so that events sent while the window is torn down no longer pass through the
    // handler.
    qApp->removeEventFilter(m_cleanupHandler);
    delete ui;
}

MainView *MainWindow::mainView() const
{
    return m_mainView;
}

DebugDialog *MainWindow::debugDialog() const
{
    return m_debugDialog;
}

WizardView *MainWindow::wizardView() const
{
    return m_wizard;
}

// Asks for the file safes and passes the result on only if the window still exists and the same
// login is current. With loginSerial at 1 the request carries 1; a logout makes it 2 and the late
// answer is dropped. A dropped answer does not arm the timer either, which is left to the next
// login.
void MainWindow::fetchFileSafes(std::function<void(MainWindow *, const Result<FileSafes> &)> answer)
{
    QPointer<MainWindow> self(this);
    const int serial = loginSerial;
    fileSafeDao->getFilesafes([self, serial, answer](const Result<FileSafes> &result) {
        // An answer for a login that has ended since is dropped.
        if (self && self->loginSerial == serial)
            answer(self, result);
    });
}

// Starting a running timer restarts it, so there is at most one pending refresh.
void MainWindow::armRefresh()
{
    refreshTimer->start(refreshIntervalMs);
}

void MainWindow::setStatusMessage(const QString &text)
{
    m_statusBarView->showMessage(text);
}

void MainWindow::showLoginProgress(const QString &text, bool isError)
{
    if (m_loginView)
        m_loginView->showProgress(text, isError);
}

// A normal start shows and raises the window. A minimised start with a tray leaves it hidden, to
// be opened from there.
void MainWindow::showAtStartUp(bool startMinimized)
{
    switchToLoginPage();
    if (!startMinimized) {
        show();
        raiseApplication();
    } else if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray a hidden window could not be reached again.
        showMinimized();
    }
}

void MainWindow::raiseApplication()
{
    // Clears just the minimised bit, so a window that was maximised before comes back maximised.
    if (windowState() & Qt::WindowMinimized)
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    activateWindow();
    raise();
    qDebug("MainWindow::raiseApplication: Activate main window.");
}

void MainWindow::switchToMainPage()
{
    // The stack's indexes are used as numbers in this class: 0 is the login page, 1 the main page
    // and 2 the wizard page. Reordering the pages in the form would break them.
    ui->mainStack->setCurrentIndex(1);
}

void MainWindow::switchToLoginPage()
{
    ui->mainStack->setCurrentIndex(0);
}

// Prepares the session but leaves the login page in front; the page changes when the file safes
// have been answered.
void MainWindow::loggedIn()
{
    // Raised before the request below, which captures the new value. Raised afterwards, the answer
    // to this very login would be dropped.
    ++loginSerial;
    ClientApplication::instance()->setAppState(STATE_LOGGED_IN);
    buildMainPage();
    const bool localEncryptionFeature = appLocations->isEncryptionEnabled();
    const bool showEncryptionIntroduction =
        QSettings().value(QStringLiteral("ui/show_encryption_introduction"), true).toBool();
    // Having no file safes in the local list counts as a first login. This is decided before the
    // request is sent and carried along by value, so the answer cannot change it.
    const bool firstTimeLogin = fileSafeDao->getList().isEmpty();
    if (firstTimeLogin)
        showLoginProgress(tr("Getting Your file safes"), false);
    fetchFileSafes([=](MainWindow *w, const Result<FileSafes> &r) {
        w->on_getInitialFilesafes(r, localEncryptionFeature, showEncryptionIntroduction, firstTimeLogin);
    });
}

// Creates the session's MainView and the factories for its inner views. The members are copied
// into locals first, because a lambda using a member would capture this; with the copies, the
// factories hold the services and do not depend on the window.
void MainWindow::buildMainPage()
{
    AppLocations *locations = appLocations;
    MultiSyncher *syncher = multiSyncher;
    IFileSystemDriverManager *drives = driverManager;
    SyncSettingsDao *settingsDao = syncSettingsDao;
    SyncHistoryDao *historyDao = syncHistoryDao;
    Storage *stateStore = storage;
    PasswordController *passwords = passwordController;
    LoginController *login = loginController;
    WifiController *wifi = wifiController;

    SettingsSyncSettingViewFactory rowFactory = [syncher, drives](const SyncSetting &setting, QWidget *parent) {
        return new SettingsSyncSettingView(syncher, drives, setting, parent);
    };
    // Factories nest by value: the list factory holds a copy of the row factory, and the file-safe
    // factory below holds copies of the list and history factories. They stay valid after this
    // method returns.
    FileSyncSettingsViewFactory listFactory = [settingsDao, rowFactory](QWidget *parent) {
        return new FileSyncSettingsView(settingsDao, rowFactory, parent);
    };
    SyncHistoryViewFactory historyFactory = [historyDao](QWidget *parent) {
        return new SyncHistoryView(historyDao, parent);
    };
    MainFileSafeViewFactory fileSafeFactory = [=](QWidget *parent) {
        return new MainFileSafeView(syncher, stateStore, listFactory, historyFactory, parent);
    };
    MainSettingsViewFactory settingsFactory = [=](QWidget *parent) {
        return new MainSettingsView(locations, syncher, passwords, login, wifi, drives, parent);
    };
    IPasswordHashCheck *check = passwordCheck;
    IAppStateSource *states = appState;
    PasswordsViewFactory passwordsFactory = [passwords, stateStore, check, states](QWidget *parent) {
        return new PasswordsView(passwords, stateStore, check, states, parent);
    };

    m_mainView = new MainView(appLocations, loginController, storage, fileSafeFactory, settingsFactory,
                              passwordsFactory, ui->mainPage);
    // Runs at each login, so the label is hidden and kept, not deleted. Removing it from the
    // layout a second time has no effect.
    ui->mainPageLayout->removeWidget(ui->dummyMainPageLabel);
    ui->mainPageLayout->addWidget(m_mainView);
    ui->dummyMainPageLabel->hide();
}

void MainWindow::buildWizardPage()
{
    // A wizard left over from an earlier login, for example one not finished before the logout,
    // makes way for the new one.
    if (m_wizard)
        m_wizard->deleteLater();
    m_wizard = new WizardView(dirUtil, fileSafeDao, appLocations, syncSettingsDao, ui->wizardPage);
    ui->wizardPageLayout->addWidget(m_wizard);
    // Finishing the wizard starts automatic syncing, then shows the main page and disposes of the
    // wizard. deleteLater is needed because the wizard is still emitting the signal at that
    // moment.
    connect(m_wizard, &WizardView::wizardFinished, multiSyncher, &MultiSyncher::startAutoSync);
    connect(m_wizard, &WizardView::wizardFinished, this, &MainWindow::switchToMainPage);
    connect(m_wizard, &WizardView::wizardFinished, m_wizard, &QObject::deleteLater);
}

// Chooses what follows a login: the full wizard at a first login, the encryption pages alone if
// their introduction is still to be shown and the feature is on, otherwise the main page.
void MainWindow::on_getInitialFilesafes(const Result<FileSafes> &safes, bool localEncryptionFeature,
                                        bool showEncryptionIntroduction, bool firstTimeLogin)
{
    qInfo("R9Application::on_getInitialFilesafes (%d, %d, %d)", int(localEncryptionFeature),
          int(showEncryptionIntroduction), int(firstTimeLogin));
    if (firstTimeLogin) {
        buildWizardPage();
        // The encryption pages go in right after page 0: with the feature on the order is 0, 5, 6,
        // 7, 1, 2, 3, 4, without it 0, 1, 2, 3, 4.
        QList<int> pages{0};
        if (localEncryptionFeature)
            pages << 5 << 6 << 7;
        pages << 1 << 2 << 3 << 4;
        m_wizard->setPages(pages);
        ui->mainStack->setCurrentIndex(2);
        // Tab 2 is MainView's settings tab; it is selected behind the wizard and is what the user
        // sees once the wizard finishes.
        if (m_mainView)
            m_mainView->selectTab(2);
    } else if (showEncryptionIntroduction && localEncryptionFeature) {
        buildWizardPage();
        m_wizard->setPages({5, 6, 7});
        m_wizard->setPageCounterVisible(false);
        ui->mainStack->setCurrentIndex(2);
    } else {
        switchToMainPage();
        // New file safes are announced in this branch alone, so the dialog does not open on top of
        // a wizard.
        if (!safes.value().added.isEmpty())
            m_newFileSafeDialog->showForSafes(safes.value().added);
    }
    // Reached in all three cases, so the syncher learns of the login once the answer is in, even
    // while a wizard is open.
    multiSyncher->loggedIn();
    armRefresh();
}

void MainWindow::on_periodicFilesafesRefresh(const Result<FileSafes> &safes)
{
    if (!safes.value().added.isEmpty())
        m_newFileSafeDialog->showForSafes(safes.value().added);
    // The timer is single shot, so without this call the refresh would end after one round.
    armRefresh();
}

// Ends the session in a fixed order: outstanding answers are invalidated and the timer stopped,
// then the syncher is halted and informed, and the view goes last.
void MainWindow::loggedOut()
{
    // Stopping the timer does not recall a request already under way; the new serial makes
    // fetchFileSafes drop its answer.
    ++loginSerial;
    refreshTimer->stop();
    ClientApplication::instance()->setAppState(STATE_LOGGED_OUT);
    // The run must not go on without a session, into the next user's.
    multiSyncher->stopSync();
    multiSyncher->loggedOut();
    // The view's own loggedOut slot, which stores the selected tab, is still to run for this same
    // signal. deleteLater keeps the view alive until then; a plain delete would lose the tab.
    if (m_mainView)
        m_mainView->deleteLater();
    m_mainView = nullptr;
    switchToLoginPage();
}

void MainWindow::raiseDebugDialog()
{
    if (m_debugDialog)
        m_debugDialog->makeVisible();
}

// Reports the failure through the login controller's own signal, so listeners of loginFailed
// handle it like other failed logins. Codes other than EC_SSL are passed on as
// EC_CONNECTION_FAILED.
void MainWindow::connectionFailed(int errorCode)
{
    setStatusMessage(tr("Connection failed ..."));
    // A server that failed the certificate check is named as such: taken
    // for a time-out, it would invite switching the check off.
    if (errorCode == EC_SSL)
        emit loginController->loginFailed(EC_SSL, QStringLiteral("Server identity not verified"));
    else
        emit loginController->loginFailed(EC_CONNECTION_FAILED, QStringLiteral("Timeout"));
}

void MainWindow::connectionSucceeded()
{
    setStatusMessage(QString());
}

// A version that is still supported leaves the login controls enabled. If an upgrade is required
// they are disabled, the reason is shown and the session is ended.
void MainWindow::on_newClientAvailable(const ClientVersionTO_v1 &, bool upgradeRequired)
{
    m_loginView->setLoginControlsEnabled(!upgradeRequired);
    if (upgradeRequired) {
        m_loginView->showProgress(tr("Your ${APP_NAME} ${APP_VERSION} is not supported anymore."), true);
        loginController->doLogout();
    }
}

void MainWindow::on_quitShortcut()
{
    // Sent to the application, not to the window, so closeEvent below is not involved. postEvent
    // takes ownership of the event, which therefore has to be on the heap.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QCloseEvent);
}

// Called at every move, resize and close, so the stored geometry is current even if the program
// ends without a close event.
void MainWindow::saveWindowGeometry()
{
    QSettings().setValue(QLatin1String(geometryKey), saveGeometry());
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    saveWindowGeometry();
    QMainWindow::moveEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    saveWindowGeometry();
    QMainWindow::resizeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Saved before the window is minimised or closed, while it still has the place the user gave
    // it.
    saveWindowGeometry();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray nothing could bring a hidden window back; the
        // client keeps syncing in the minimised window.
        event->ignore();
        // Ignoring the event keeps the window open, so it can be minimised instead. With a tray,
        // the base class accepts the close and the window is hidden.
        showMinimized();
        return;
    }
    QMainWindow::closeEvent(event);
}
