#pragma once

#include "sync/SyncAction.h"

#include <QIcon>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QSystemTrayIcon>

class AppLocations;
class ApplicationLog;
class MainWindow;
class MultiSyncher;
class QAction;
class QMenu;
class QMenuBar;
class StatusAction;

// The application-wide commands: their actions in the tray menu and the menu
// bar, the tray icon that follows login and sync runs, the message after a
// run, and the confirmations before a logout or quit cuts a run off.
class GlobalActions : public QObject
{
    Q_OBJECT
public:
    enum TrayState { Initial = 0, LoggedOut = 1, Idle = 2, Syncing = 3, SyncEnded = 4, StopRequested = 5 };

    GlobalActions(ApplicationLog *log, MainWindow *mainWindow, MultiSyncher *multiSyncher,
                  AppLocations *appLocations);
    ~GlobalActions() override;

    int currentTrayState() const { return trayState; }
    QSystemTrayIcon *systemTrayIcon() const { return trayIcon; }
    QMenu *systemTrayMenu() const { return trayMenu; }
    QMessageBox *logoutConfirmation() { return &logoutBox; }
    QMessageBox *quitConfirmation() { return &quitBox; }

signals:
    void logoutRequested();
    void quitRequested();
    void quitAborted();

public slots:
    void syncOne(int syncSettingId);
    void syncAll();
    void requestToStopSync();
    void showLog();
    void loggedIn();
    void loggedOut();
    void tryLogout();
    void abortLogout();
    void tryQuit();
    void runQuit();

private slots:
    void on_loginAction();
    void on_settingsAction();
    void on_helpAction();
    void on_aboutAction();
    void on_activityAction();
    void on_showPasswordsAction();
    void on_logoutAction();
    void on_syncCanceled();
    void on_syncFinished(int nDone, int nFailed, QList<SyncAction> executedSyncActions);
    void animateTrayIconSyncing();
    void on_systrayActivated(QSystemTrayIcon::ActivationReason reason);

private:
    void initMessageBoxes();
    void createActions();
    void initSystray();
    void initAppMenu();
    void setTrayState(int state);
    void showSyncNotification(int nDone, int nFailed);

    int trayState = Initial;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QList<QIcon> syncingIcons;
    QIcon idleIcon;
    QIcon loggedOutIcon;
    unsigned int animationFrame = 0;
    QMenuBar *menuBar = nullptr;
    QMenu *fileMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QAction *loginAction = nullptr;
    QAction *logoutAction = nullptr;
    QAction *syncAllAction = nullptr;
    QAction *cancelSyncAction = nullptr;
    QAction *settingsAction = nullptr;
    QAction *activityAction = nullptr;
    QAction *showLogAction = nullptr;
    QAction *helpAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *quitAction = nullptr;
    QAction *showPasswordsAction = nullptr;
    StatusAction *statusAction = nullptr;
    AppLocations *appLocations;
    MultiSyncher *multiSyncher;
    MainWindow *mainWindow;
    QMessageBox logoutBox;
    QMessageBox quitBox;
    bool logoutPending = false;
    bool quitting = false;
    ApplicationLog *log;
};
