#pragma once

#include "connection/ClientVersionTO_v1.h"
#include "connection/ErrorCode.h"
#include "connection/R9Session.h"
#include "connection/Result.h"
#include "core/ClientApplication.h"
#include "core/IAppStateSource.h"
#include "core/IPasswordHashCheck.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QPointer>

class AddSettingView;
class AppLocations;
class ApplicationLog;
class CredentialStore;
class DirUtil;
class FileSafeDao;
class FilesafeRI;
class IFileSystemDriverManager;
class LoginController;
class MainWindow;
class MultiSyncher;
class QAuthenticator;
class QMessageBox;
class QNetworkConfigurationManager;
class QNetworkReply;
class ServerList;
class SignalQuitter;
class Storage;
class SyncSettingsDao;
class WifiController;

// The client's application object: creates and wires every long-lived
// component, keeps the application state and answers process-wide events.
// Views reach it only through ClientApplication and the narrow interfaces
// it is handed in as.
class R9Application : public ClientApplication, public IAppStateSource, public IPasswordHashCheck
{
    Q_OBJECT
public:
    R9Application(ApplicationLog *log, AppLocations *locations, int &argc, char **argv);
    ~R9Application() override;

    static R9Application *instance();

    void initApp();
    AppState appState() const override { return m_appState; }
    QMetaObject::Connection onAppStateChanged(QObject *context, std::function<void(AppState)> handler) override;
    void setAppState(AppState state) override;
    ServerList *serverList() const { return m_serverList; }
    void showAddSettingView() override;
    void showStatusMessage(const QString &text) override;
    // The quit of SIGTERM and SIGINT: the Quit action's path without the
    // question about a running sync, which nobody is there to answer.
    void quitWithoutAsking();

    bool savePasswordHash(const QString &password) override;
    void automaticLoginDeclined() override;
    bool checkPasswordHash(const QString &password) override;
    bool promptForTooManyFilesDeleted(const QString &safeName, int numberOfFiles);
    // The warning box of promptForTooManyFilesDeleted, not yet shown.
    static QMessageBox *createTooManyFilesDeletedBox(QWidget *parent, const QString &safeName, int numberOfFiles);
    void logPlatformInfo();

    // Components, for the views that are handed them and for tests.
    MainWindow *mainWindow() const { return m_mainWindow; }
    LoginController *loginController() const { return m_loginController; }
    Storage *storage() const { return m_storage; }
    bool autoLogin() const { return m_autoLogin; }
    int versionCheckFailures() const { return m_versionCheckFailures; }
    IFileSystemDriverManager *driverManager() const { return m_driverManager; }
    WifiController *wifiController() const { return m_wifiController; }
    MultiSyncher *multiSyncher() const { return m_multiSyncher; }
    DirUtil *dirUtil() const { return m_dirUtil; }
    // For tests: automatic login on or off after initApp, and the pause
    // before a failed version check is repeated.
    void setAutoLogin(bool on) { m_autoLogin = on; }
    void setVersionRetryInterval(int ms) { m_versionRetryMs = ms; }

signals:
    void newClientAvailable(ClientVersionTO_v1 clientVersion, bool upgradeRequired);
    void appStateChanged(AppState newStatus);
    void sessionTimeout();

public slots:
    void on_sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode);

protected slots:
    void on_applicationStateChanged(Qt::ApplicationState state);

private slots:
    void loggedOut();
    void on_getClientVersion(Result<ClientVersionTO_v1> clientVersion);
    void on_incompatibleDatabase(QString currentVersion, QString expectedVersion);
    void on_unableToOpenDatabase(QString msg);
    void on_sqlQueryFailure(QString msg);
    void on_onlineStateChanged(bool isOnline);
    void on_serverAuthenticationRequired(QNetworkReply *reply, QAuthenticator *auth);
    void on_proxyAuthenticationRequired(QNetworkProxy proxy, QAuthenticator *auth, bool *canceled);
    void doGetClientVersion();
    void doGetClientVersionRetry();
    void checkCrash();
    void on_aboutToQuit();

private:
    void reloginImpossible(const char *why);
    void initNetworkConfig();
    void useSystemProxy();
    QByteArray derivePasswordHash(const QString &password, bool *ok) const;

    AppLocations *m_locations;
    ApplicationLog *m_log;
    CredentialStore *m_credentialStore;
    AppState m_appState;
    Storage *m_storage;
    FilesafeRI *m_filesafeRI = nullptr;
    FileSafeDao *m_fileSafeDao = nullptr;
    DirUtil *m_dirUtil = nullptr;
    SyncSettingsDao *m_syncSettingsDao = nullptr;
    LoginController *m_loginController = nullptr;
    bool m_autoLogin = false;
    MainWindow *m_mainWindow = nullptr;
    QPointer<AddSettingView> m_addSettingView;
    ServerList *m_serverList = nullptr;
    QNetworkConfigurationManager *m_networkConfigurationManager = nullptr;
    int m_versionCheckFailures = -1;
    int m_saltLength = 64;
    QByteArray m_passwordSalt;
    QByteArray m_passwordHash;
    bool m_startedMinimized = false;
    bool m_reloginPending = false;
    // After a time-out logged the user out: a new login is on its way until
    // it succeeds, or the user is told why it cannot.
    bool m_reloginAwaited = false;
    int m_versionRetryMs = 5000;

    IFileSystemDriverManager *m_driverManager = nullptr;
    WifiController *m_wifiController = nullptr;
    MultiSyncher *m_multiSyncher = nullptr;
};
