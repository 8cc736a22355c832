#pragma once

#include "connection/ClientVersionTO_v1.h"

#include <QMainWindow>

class ApplicationLog;
class AppLocations;
class CredentialStore;
class DirUtil;
class FileSafeDao;
class IFileSystemDriverManager;
class ISession;
class LoginController;
class MultiSyncher;
class PasswordController;
class QLabel;
class QStackedWidget;
class ServerList;
class Storage;
class SyncHistoryDao;
class SyncSettingsDao;
class WifiController;

// The main window: a page stack whose first page is the login page, and a
// status line.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(ApplicationLog *log, LoginController *loginController, SyncHistoryDao *syncHistoryDao,
               IFileSystemDriverManager *driverManager, DirUtil *dirUtil, FileSafeDao *fileSafeDao,
               AppLocations *locations, CredentialStore *credentialStore, PasswordController *passwordController,
               WifiController *wifiController, MultiSyncher *multiSyncher, Storage *storage, ISession *session,
               ServerList *serverList, SyncSettingsDao *syncSettingsDao, QWidget *parent = nullptr);

    void switchToLoginPage();
    void setStatusMessage(const QString &text);
    QString statusMessage() const;

public slots:
    void loggedIn();
    void loggedOut();
    void connectionFailed();
    void connectionSucceeded();
    void on_newClientAvailable(ClientVersionTO_v1 clientVersion, bool upgradeRequired);
    void raiseApplication();

private:
    LoginController *m_loginController;
    QStackedWidget *m_pages;
    QLabel *m_status;
};
