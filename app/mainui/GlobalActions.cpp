/*
 * Holds the client's user actions, the tray icon with its menu and the application menu, and turns
 * clicks into calls on the sync, the session and the windows. Both menus share the same QAction
 * objects; setTrayState shows or hides them and picks the tray icon, driven by login, logout and
 * the signals of the sync. Logout and quit follow one pattern: during a sync a message box asks
 * first, and either the user's consent or the end of the sync lets the request go on.
 */
#include "mainui/GlobalActions.h"

#include "connection/R9Session.h"
#include "core/AppLocations.h"
#include "core/BuildPlatform.h"
#include "core/ClientApplication.h"
#include "mainui/AboutDialog.h"
#include "mainui/LogDialog.h"
#include "mainui/MainView.h"
#include "mainui/MainWindow.h"
#include "mainui/StatusAction.h"
#include "sync/MultiSyncher.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

namespace {

const int animationStepMs = 175;
const int messageMs = 10000;

void setShown(QAction *action, bool shown)
{
    action->setVisible(shown);
    action->setEnabled(shown);
}

QIcon trayPicture(const QString &path)
{
    QIcon icon(path);
    icon.setIsMask(false);
    return icon;
}

} // namespace

GlobalActions::GlobalActions(ApplicationLog *log, MainWindow *mainWindow, MultiSyncher *multiSyncher,
                             AppLocations *appLocations)
    : QObject(mainWindow)
    , appLocations(appLocations)
    , multiSyncher(multiSyncher)
    , mainWindow(mainWindow)
    , log(log)
{
    // The boxes come first, as createActions connects to their buttons, and the actions come
    // before the two menus that take them in.
    initMessageBoxes();
    createActions();
    initSystray();
    initAppMenu();
    // With a tray, initSystray has already set this state and the call returns at once; without
    // one, initSystray left before its own call.
    setTrayState(LoggedOut);
    connect(multiSyncher, &MultiSyncher::syncStarted, this, [this] { setTrayState(Syncing); });
    connect(multiSyncher, &MultiSyncher::syncCanceled, this, &GlobalActions::on_syncCanceled);
    connect(multiSyncher, &MultiSyncher::syncFinished, this, &GlobalActions::on_syncFinished);
}

GlobalActions::~GlobalActions() = default;

void GlobalActions::initMessageBoxes()
{
    for (QMessageBox *box : {&logoutBox, &quitBox}) {
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Cancel);
        box->setIcon(QMessageBox::Warning);
        box->setInformativeText(tr("Do you really want to proceed?"));
    }
    logoutBox.setWindowTitle(tr("Logout?"));
    logoutBox.setText(tr("Logout will interrupt the synchronization process."));
    quitBox.setWindowTitle(tr("Quit?"));
    quitBox.setText(tr("Quitting will interrupt the synchronization process."));
}

void GlobalActions::createActions()
{
    statusAction = new StatusAction(this);
    connect(multiSyncher, &MultiSyncher::syncProgress, statusAction, &StatusAction::on_syncProgress);
    connect(multiSyncher, &MultiSyncher::syncStarted, statusAction, &StatusAction::show);
    connect(multiSyncher, &MultiSyncher::syncCanceled, statusAction, &StatusAction::hide);
    connect(multiSyncher, &MultiSyncher::syncFinished, statusAction, &StatusAction::hide);

    aboutAction = new QAction(tr("About ${APP_NAME}"), this);
    aboutAction->setToolTip(tr("${APP_NAME} ${APP_VERSION} ${APP_DEVSTAGE}"));
    connect(aboutAction, &QAction::triggered, this, &GlobalActions::on_aboutAction);
    loginAction = new QAction(tr("Login"), this);
    connect(loginAction, &QAction::triggered, this, &GlobalActions::on_loginAction);
    logoutAction = new QAction(tr("Logout"), this);
    connect(logoutAction, &QAction::triggered, this, &GlobalActions::on_logoutAction);

    connect(logoutBox.button(QMessageBox::Ok), &QAbstractButton::clicked, this, &GlobalActions::tryLogout);
    connect(logoutBox.button(QMessageBox::Cancel), &QAbstractButton::clicked, this, &GlobalActions::abortLogout);
    // The end of a sync settles the question too: a logout still pending goes ahead without the
    // user's OK. Syncs that end with no logout waiting also land here, and tryLogout tells them
    // apart by logoutPending.
    connect(multiSyncher, &MultiSyncher::syncCanceled, this, &GlobalActions::tryLogout);
    connect(multiSyncher, &MultiSyncher::syncFinished, this, &GlobalActions::tryLogout);

    syncAllAction = new QAction(tr("Sync All"), this);
    connect(syncAllAction, &QAction::triggered, this, &GlobalActions::syncAll);
    cancelSyncAction = new QAction(tr("Cancel Sync"), this);
    connect(cancelSyncAction, &QAction::triggered, this, &GlobalActions::requestToStopSync);
    settingsAction = new QAction(tr("Settings"), this);
    connect(settingsAction, &QAction::triggered, this, &GlobalActions::on_settingsAction);
    activityAction = new QAction(tr("File Sync Activities"), this);
    connect(activityAction, &QAction::triggered, this, &GlobalActions::on_activityAction);
    showLogAction = new QAction(tr("Show Log"), this);
    showLogAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    connect(showLogAction, &QAction::triggered, this, &GlobalActions::showLog);
    helpAction = new QAction(tr("Help"), this);
    connect(helpAction, &QAction::triggered, this, &GlobalActions::on_helpAction);

    // The quit goes through the event loop, so that the quit guard on the
    // application object can hold it while a run goes on.
    quitAction = new QAction(tr("Quit ${APP_NAME}"), this);
    quitAction->setShortcuts(QKeySequence::Quit);
    // postEvent takes ownership of the event, so it has to come from the heap.
    connect(quitAction, &QAction::triggered, QCoreApplication::instance(),
            [] { QCoreApplication::postEvent(QCoreApplication::instance(), new QCloseEvent); });

    // CleanupHandler, not this class, remembers a held quit, so the answers are only passed on as
    // signals.
    connect(quitBox.button(QMessageBox::Ok), &QAbstractButton::clicked, this, &GlobalActions::quitRequested);
    connect(quitBox.button(QMessageBox::Cancel), &QAbstractButton::clicked, this, &GlobalActions::quitAborted);

    showPasswordsAction = new QAction(tr("Password Safe"), this);
    connect(showPasswordsAction, &QAction::triggered, this, &GlobalActions::on_showPasswordsAction);

    auto *minimize = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), mainWindow, nullptr, nullptr,
                                   Qt::WindowShortcut);
    connect(minimize, &QShortcut::activated, mainWindow,
            [this] { mainWindow->setWindowState(Qt::WindowMinimized); });
}

void GlobalActions::initSystray()
{
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    qDebug("GlobalActions::initSystray: System Tray available: %s", available ? "yes" : "no");
    if (!available)
        return;
    // Makes the setTrayState call below count as a change, so that it sets icon and actions.
    trayState = Initial;
    trayIcon = new QSystemTrayIcon;
    connect(qApp, &QCoreApplication::aboutToQuit, trayIcon, &QSystemTrayIcon::hide);

    // The frames play in name order, compared character by character: syncing_10.png would come
    // before syncing_2.png, so numbers of different length need leading zeros.
    QDir frames(QStringLiteral(":/res/tray"), QStringLiteral("syncing_*.png"), QDir::Name, QDir::Files);
    for (const QString &name : frames.entryList())
        syncingIcons.append(trayPicture(QStringLiteral(":/res/tray/%1").arg(name)));
    idleIcon = trayPicture(QStringLiteral(":/res/tray/idle.png"));
    loggedOutIcon = trayPicture(QStringLiteral(":/res/tray/logged_out.png"));

    trayMenu = new QMenu;
    trayMenu->setTitle(appLocations->appName);
    trayMenu->addAction(statusAction);
    trayMenu->addSeparator();
    trayMenu->addAction(showPasswordsAction);
    trayMenu->addSeparator();
    trayMenu->addActions({cancelSyncAction, syncAllAction, activityAction});
    trayMenu->addSeparator();
    trayMenu->addActions({loginAction, logoutAction, settingsAction, helpAction, showLogAction});
    trayMenu->addSeparator();
    trayMenu->addAction(quitAction);
    connect(qApp, &QCoreApplication::aboutToQuit, trayMenu, &QMenu::hide);

    trayIcon->setContextMenu(trayMenu);
    setTrayState(LoggedOut);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &GlobalActions::on_systrayActivated);
    trayIcon->show();
}

void GlobalActions::initAppMenu()
{
    qDebug("GlobalActions::initAppMenu");
    // On macOS a menu bar without a parent is shared by the windows of the application instead of
    // belonging to the main window.
    menuBar = qstrcmp(buildPlatformName, "osx") == 0 ? new QMenuBar(nullptr) : mainWindow->menuBar();
    QString fileTitle;
    // The source text is the same three times, but the second argument of tr makes each a separate
    // entry for translators, so German can say Ablage on one system and Datei on the other.
    if (buildPlatform == 1)
        fileTitle = tr("&File", "the 'File' menu name for OSX (DE: Ablage)");
    else if (buildPlatform == 2)
        fileTitle = tr("&File", "the 'File' menu name for Windows (DE: Datei)");
    else
        fileTitle = tr("&File", "the 'File' menu name for other OSes");
    fileMenu = menuBar->addMenu(fileTitle);
    fileMenu->addActions({loginAction, logoutAction, settingsAction});
    fileMenu->addSeparator();
    fileMenu->addAction(showLogAction);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);
    menuBar->addSeparator();
    helpMenu = menuBar->addMenu(tr("&Help"));
    helpMenu->addActions({helpAction, aboutAction});
}

void GlobalActions::setTrayState(int state)
{
    // A repeated state must not pass: a second Syncing would start another chain of animation
    // timers beside the first, and the frames would run twice as fast.
    if (state == trayState)
        return;
    trayState = state;
    switch (state) {
    case LoggedOut:
        if (trayIcon) {
            trayIcon->setIcon(loggedOutIcon);
            trayIcon->setToolTip(QString());
        }
        setShown(loginAction, true);
        for (QAction *a : {logoutAction, syncAllAction, cancelSyncAction, settingsAction, activityAction,
                           showPasswordsAction})
            setShown(a, false);
        break;
    // The three states look the same to the user. Leaving Syncing for one of them also ends the
    // animation, which checks the state at its next step.
    case Idle:
    case SyncEnded:
    case StopRequested:
        if (trayIcon) {
            trayIcon->setIcon(idleIcon);
            trayIcon->setToolTip(QString());
        }
        setShown(loginAction, false);
        setShown(cancelSyncAction, false);
        for (QAction *a : {logoutAction, syncAllAction, settingsAction, activityAction, showPasswordsAction})
            setShown(a, true);
        break;
    // The activity and password actions are not touched and stay as the state before left them;
    // coming from Idle they are shown, unless the setting below hides the password safe.
    case Syncing:
        if (trayIcon) {
            animateTrayIconSyncing();
            trayIcon->setToolTip(tr("Syncing ..."));
        }
        setShown(loginAction, false);
        setShown(logoutAction, true);
        setShown(syncAllAction, false);
        setShown(cancelSyncAction, true);
        setShown(settingsAction, true);
        break;
    default:
        break;
    }
    // Comes after the switch, as that may just have shown the action. Without a stored value the
    // password safe is offered.
    if (!QSettings().value(QStringLiteral("app/show_pwd_safe"), true).toBool())
        setShown(showPasswordsAction, false);
}

void GlobalActions::animateTrayIconSyncing()
{
    // The chain of timers ends here once the state has changed, so no other method has to stop a
    // timer.
    if (trayState != Syncing || !trayIcon)
        return;
    // Without frames the icon stays as it is, and the modulo below cannot divide by zero. With 4
    // frames, a count of 5 gives frame 1; the count runs on from one sync to the next.
    if (!syncingIcons.isEmpty()) {
        const unsigned int frame = animationFrame % static_cast<unsigned int>(syncingIcons.size());
        ++animationFrame;
        trayIcon->setIcon(syncingIcons.at(int(frame)));
    }
    QTimer::singleShot(animationStepMs, this, &GlobalActions::animateTrayIconSyncing);
}

void GlobalActions::showSyncNotification(int nDone, int nFailed)
{
    // A run without a single change stays silent, whether or not something failed.
    if (!trayIcon || !QSystemTrayIcon::supportsMessages() || nDone < 1)
        return;
    const QString title = nFailed != 0 ? tr("Synchronisation with errors") : tr("Synchronisation successful");
    const QString message = tr("%n change(s) in your ${SERVICE_NAME}", nullptr, nDone);
    trayIcon->showMessage(title, message, QSystemTrayIcon::Information, messageMs);
}

void GlobalActions::syncOne(int syncSettingId)
{
    qDebug("GlobalActions::syncOne: sync setting id: %d", syncSettingId);
    multiSyncher->startSync(syncSettingId);
}

void GlobalActions::syncAll()
{
    qDebug("GlobalActions::syncAll");
    multiSyncher->startFullSync();
}

void GlobalActions::requestToStopSync()
{
    qDebug("GlobalActions::requestToStopSync");
    // The state is set before the call: should the sync end inside stopSync, SyncEnded follows
    // StopRequested and is not overwritten by it.
    setTrayState(StopRequested);
    multiSyncher->stopSync();
}

void GlobalActions::showLog()
{
    auto *dialog = new LogDialog(log, nullptr);
    dialog->setLogFile(appLocations->logFilePath());
    dialog->show();
}

void GlobalActions::loggedIn()
{
    setTrayState(Idle);
}

void GlobalActions::loggedOut()
{
    setTrayState(LoggedOut);
    statusAction->hide();
    // This is the logout answer that runQuit waits for; at other times the application runs on
    // without a login.
    if (quitting)
        QCoreApplication::quit();
}

void GlobalActions::tryLogout()
{
    if (!logoutPending)
        return;
    // Cleared before the signal goes out, so that a sync ending because of the logout does not
    // request it a second time.
    logoutPending = false;
    logoutBox.hide();
    emit logoutRequested();
}

void GlobalActions::abortLogout()
{
    logoutPending = false;
    logoutBox.hide();
}

void GlobalActions::tryQuit()
{
    // show() returns at once, so the sync runs on behind the question and may end before the user
    // answers.
    quitBox.show();
}

void GlobalActions::runQuit()
{
    // Aborting the requests ends a running sync, whose end asks for the quit
    // once more; a second pass would abort the logout just sent.
    if (quitting)
        return;
    quitting = true;
    emit R9Session::instance()->abort();
    // Delivers what the abort has queued, such as the end of a sync, before the login state is
    // read.
    QCoreApplication::processEvents();
    // From Idle this is true, and unless the logout is answered during processEvents the function
    // returns with the loop still running, to be ended by loggedOut or the timer. From LoggedOut
    // there is no answer to wait for, and quit follows directly.
    const bool loggedIn = trayState != Initial && trayState != LoggedOut;
    emit logoutRequested();
    QCoreApplication::processEvents();
    // Every request aborts when the loop ends: the loop waits for the
    // logout's answer (see loggedOut), and for 2000 ms at the most.
    if (!loggedIn || trayState == LoggedOut)
        QCoreApplication::quit();
    QTimer::singleShot(2000, this, [] { QCoreApplication::quit(); });
}

void GlobalActions::on_loginAction()
{
    if (ClientApplication::instance()->appState() == STATE_LOGGED_IN) {
        QMessageBox box(QMessageBox::Information, tr("Info"), tr("Already logged in"), QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::NoButton);
        box.exec();
        return;
    }
    mainWindow->raiseApplication();
}

void GlobalActions::on_settingsAction()
{
    mainWindow->raiseApplication();
    if (MainView *view = mainWindow->mainView())
        view->selectTab(MainView::MAIN_TAB_SETTINGS);
}

void GlobalActions::on_helpAction()
{
    QDesktopServices::openUrl(QUrl(tr("${URL_HELP}"), QUrl::TolerantMode));
}

void GlobalActions::on_aboutAction()
{
    AboutDialog *about = AboutDialog::instance();
    qDebug("GlobalActions::showAbout: aboutView hidden: %s", about->isHidden() ? "yes" : "no");
    if (about->isHidden())
        about->show();
}

void GlobalActions::on_activityAction()
{
    mainWindow->raiseApplication();
    if (MainView *view = mainWindow->mainView()) {
        view->selectTab(MainView::MAIN_TAB_FILESAFE);
        view->selectFileSafeTab(FILE_SAFE_TAB_ACTIVITY);
    }
}

void GlobalActions::on_showPasswordsAction()
{
    mainWindow->raiseApplication();
    if (MainView *view = mainWindow->mainView())
        view->selectTab(MainView::MAIN_TAB_PASSWORDS);
}

void GlobalActions::on_logoutAction()
{
    // Set first, as tryLogout does nothing without it. With no sync running the logout goes out at
    // once; during a sync it waits for the OK button or the end of the sync.
    logoutPending = true;
    if (multiSyncher->isSyncing())
        logoutBox.show();
    else
        tryLogout();
}

void GlobalActions::on_syncCanceled()
{
    setTrayState(SyncEnded);
}

void GlobalActions::on_syncFinished(int nDone, int nFailed, QList<SyncAction> executedSyncActions)
{
    qDebug("GlobalActions::on_syncFinished: nDone:%d nFailed:%d", nDone, nFailed);
    qDebug("GlobalActions::on_syncFinished: nTotal:%d nExecOk:%d nWarn:%d nErr:%d", executedSyncActions.size(),
           SyncAction::countDone(executedSyncActions), SyncAction::countWarnings(executedSyncActions),
           SyncAction::countErrors(executedSyncActions));
    showSyncNotification(nDone, nFailed);
    setTrayState(SyncEnded);
}

void GlobalActions::on_systrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a plain click opens the menu here; the context click is served by setContextMenu. A
    // menu already open is left alone.
    if (reason != QSystemTrayIcon::Trigger || trayMenu->isVisible())
        return;
    mainWindow->raiseApplication();
    // exec runs its own event loop until the menu closes, so signals, those of the sync among
    // them, still arrive while it is open.
    trayMenu->exec(QCursor::pos());
}
