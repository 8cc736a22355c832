#pragma once

#include "connection/ClientVersionTO_v1.h"
#include "connection/Result.h"
#include "database/FileSafeDao.h"

#include <QMainWindow>
#include <QPointer>

namespace Ui {
class MainWindow;
}

class AppLocations;
class ApplicationLog;
class CleanupHandler;
class CredentialStore;
class DebugDialog;
class DirUtil;
class GlobalActions;
class IAppStateSource;
class IPasswordHashCheck;
class IFileSystemDriverManager;
class LoginController;
class LoginView;
class MainView;
class MultiSyncher;
class NewFileSafeAvailableDialog;
class PasswordController;
class R9Session;
class ServerList;
class StatusBarView;
class Storage;
class SyncHistoryDao;
class SyncSettingsDao;
class QTimer;
class WifiController;
class WizardView;

// The client's one window: login page, main page and first-run wizard in a
// stack, the status bar, and the session objects that live as long as it.
// At login it fetches the file safes and picks the page from the answer;
// while logged in it refreshes them periodically.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static const int defaultRefreshIntervalMs = 420000;

    MainWindow(ApplicationLog *log, LoginController *loginController, SyncHistoryDao *syncHistoryDao,
               IFileSystemDriverManager *driverManager, DirUtil *dirUtil, FileSafeDao *fileSafeDao,
               AppLocations *appLocations, CredentialStore *credentialStore, PasswordController *passwordController,
               WifiController *wifiController, MultiSyncher *multiSyncher, Storage *storage, R9Session *session,
               ServerList *serverList, SyncSettingsDao *syncSettingsDao, IPasswordHashCheck *passwordCheck,
               IAppStateSource *appState, QWidget *parent = nullptr);
    ~MainWindow() override;

    MainView *mainView() const;
    void setStatusMessage(const QString &text);
    void showLoginProgress(const QString &text, bool isError);
    // How start-up shows the window: minimised to the tray when asked and a
    // tray exists, minimised to the task bar without a tray, else in front.
    void showAtStartUp(bool startMinimized);
    void setFileSafeRefreshInterval(int ms) { refreshIntervalMs = ms; }

    GlobalActions *globalActions() const { return m_globalActions; }
    StatusBarView *statusBarView() const { return m_statusBarView; }
    DebugDialog *debugDialog() const;
    NewFileSafeAvailableDialog *newFileSafeDialog() const { return m_newFileSafeDialog; }
    LoginView *loginView() const { return m_loginView; }
    WizardView *wizardView() const;
    CleanupHandler *cleanupHandler() const { return m_cleanupHandler; }

public slots:
    void raiseApplication();
    void switchToMainPage();
    void switchToLoginPage();
    void loggedIn();
    void loggedOut();
    void raiseDebugDialog();
    void connectionFailed(int errorCode = 0);
    void connectionSucceeded();
    void on_newClientAvailable(const ClientVersionTO_v1 &clientVersion, bool upgradeRequired);

private slots:
    void on_getInitialFilesafes(const Result<FileSafes> &safes, bool localEncryptionFeature,
                                bool showEncryptionIntroduction, bool firstTimeLogin);
    void on_periodicFilesafesRefresh(const Result<FileSafes> &safes);
    void on_quitShortcut();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMainPage();
    void buildWizardPage();
    void saveWindowGeometry();
    void armRefresh();
    void fetchFileSafes(std::function<void(MainWindow *, const Result<FileSafes> &)> answer);

    Ui::MainWindow *ui;
    ApplicationLog *log;
    LoginController *loginController;
    SyncHistoryDao *syncHistoryDao;
    IFileSystemDriverManager *driverManager;
    DirUtil *dirUtil;
    FileSafeDao *fileSafeDao;
    AppLocations *appLocations;
    CredentialStore *credentialStore;
    PasswordController *passwordController;
    WifiController *wifiController;
    MultiSyncher *multiSyncher;
    Storage *storage;
    R9Session *session;
    ServerList *serverList;
    SyncSettingsDao *syncSettingsDao;
    IPasswordHashCheck *passwordCheck;
    IAppStateSource *appState;

    StatusBarView *m_statusBarView = nullptr;
    GlobalActions *m_globalActions = nullptr;
    QPointer<DebugDialog> m_debugDialog;
    NewFileSafeAvailableDialog *m_newFileSafeDialog = nullptr;
    LoginView *m_loginView = nullptr;
    CleanupHandler *m_cleanupHandler = nullptr;
    QPointer<MainView> m_mainView;
    QPointer<WizardView> m_wizard;
    // Answers carry the login they belong to; a later login or a logout
    // makes them stale.
    int loginSerial = 0;
    QTimer *refreshTimer;
    int refreshIntervalMs = defaultRefreshIntervalMs;
};
